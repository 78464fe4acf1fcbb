// The content generator: `candlelight_content sounds|textures|meshes OUT` writes that kind of
// content under OUT (audio/, textures/, meshes/), the same bytes on every run.
#include "common.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " sounds|textures|meshes OUTDIR\n";
        return 2;
    }
    std::filesystem::path out = argv[2];
    if (!std::strcmp(argv[1], "sounds")) return content::make_sounds(out);
    if (!std::strcmp(argv[1], "textures")) return content::make_textures(out);
    if (!std::strcmp(argv[1], "meshes")) return content::make_meshes(out);
    std::cerr << "unknown kind " << argv[1] << "\n";
    return 2;
}
