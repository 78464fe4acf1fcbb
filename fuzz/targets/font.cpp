// Font files as the game reads them, a system font or one a scene names under assets/fonts: the
// file is opened as the only font, and the letters of every script the game speaks, and some the
// input picks, are measured, kerned, laid out and drawn.
#include "fuzz_support.h"

#include "engine/core/utf8.h"
#include "engine/render/font.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    // In memory where the machine has it, as the settings target does: a stalled disk says
    // nothing about the reader.
    struct File {
        std::filesystem::path path;
        File() {
            std::error_code ec;
            const bool shm = std::filesystem::is_directory("/dev/shm", ec);
            path = (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
                   ("candlelight-fuzz-font-" + std::to_string(getpid()) + ".ttf");
        }
        ~File() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    };
    static const File file;
    {
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::FontLibrary fonts({file.path.string()});
    if (!fonts.available()) return 0;

    std::vector<char32_t> letters = engine::utf8::decode("AVa Ww.é ñüßЖжя蜡烛ろう\xEF\xBF\xBD");
    // Code points the input itself names, from its last bytes: maps are searched where they hold.
    for (std::size_t i = size >= 16 ? size - 16 : 0; i + 2 <= size; i += 2)
        letters.push_back(static_cast<char32_t>(data[i] << 8 | data[i + 1]));
    engine::FontLibrary::Glyph previous;
    std::vector<engine::FontLibrary::Glyph> drawn;
    for (char32_t cp : letters) {
        engine::FontLibrary::Glyph g = fonts.find(cp);
        (void)fonts.advance(g, 24.0f);
        (void)fonts.kerning(previous, g, 24.0f);
        previous = g;
        // Each glyph drawn once, as the atlas keeps what it drew.
        if (std::find(drawn.begin(), drawn.end(), g) != drawn.end()) continue;
        drawn.push_back(g);
        engine::FontLibrary::Bitmap b = fonts.rasterize(g, 24.0f);
        if (b.alpha.size() != static_cast<std::size_t>(b.width) * b.height) __builtin_trap();
    }
    const engine::Rect box{0, 0, 200, 100};
    engine::TextLayout laid =
        engine::layout_text(fonts, "THE DOOR IS LOCKED\nСВЕЧА 蜡烛", 20.0f, box, engine::TextAnchor::upper_left, 1.0f, true);
    if (laid.lines < 2) __builtin_trap();
    return 0;
}
