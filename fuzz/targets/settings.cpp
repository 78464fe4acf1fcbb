// The settings file the game ships (assets/settings.json), read from a folder of its own.
#include "fuzz_support.h"

#include "engine/platform/settings.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    // In memory where the machine has it: a disk stalled by other work once held an open() past
    // the fuzzer's 1 s limit, which says nothing about the reader.
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::error_code ec;
            const bool shm = std::filesystem::is_directory("/dev/shm", ec);
            path = (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
                   ("candlelight-fuzz-settings-" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    const std::filesystem::path& dir = folder.path;
    {
        std::ofstream out(dir / "settings.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::AdSettings s = engine::load_ad_settings(dir);
    // Every field is either what the file said or the placeholder: never empty.
    if (s.key.empty() || s.banner_id.empty() || s.interstitial_id.empty() || s.rewarded_id.empty()) __builtin_trap();
    return 0;
}
