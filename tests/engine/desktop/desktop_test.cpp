// This program links the desktop module, as the pixel and sound tests do; when the engine then
// loads it too, both must be the one copy (one prefetched sound device, one SDL).
#include "engine/platform/desktop.h"

#include <gtest/gtest.h>

#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

int mapped_copies() {
    int copies = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name && fs::path(info->dlpi_name).filename() == "libcandlelight_desktop.so")
                ++*static_cast<int*>(data);
            return 0;
        },
        &copies);
    return copies;
}

TEST(LinkedDesktopModule, IsTheOneTheEngineLoadsHoweverThePathIsSpelt) {
    const DesktopApi* linked = candlelight_desktop_api();
    ASSERT_EQ(mapped_copies(), 1);
    const fs::path beside = desktop_module_path();
    const fs::path links = fs::temp_directory_path() / ("candlelight_desktop_link_" + std::to_string(getpid()));
    fs::remove_all(links);
    fs::create_directories(links);
    fs::create_symlink(beside, links / "libcandlelight_desktop.so");
    const std::string spellings[] = {
        "",  // the usual place
        (beside.parent_path() / "." / beside.filename()).string(),
        (links / "libcandlelight_desktop.so").string(),
    };
    for (const std::string& path : spellings) {
        SCOPED_TRACE(path);
        set_desktop_module_path(path);
        EXPECT_EQ(desktop(), linked) << desktop_error();
        EXPECT_EQ(mapped_copies(), 1);
    }
    set_desktop_module_path("");
    fs::remove_all(links);
}

}  // namespace
}  // namespace engine
