#pragma once
// Where asset files are looked for. The assets directory of the world comes first; content the build
// generates (clips, textures, meshes) lives in a second root in the build tree, so scenes name both
// kinds alike ("foot/wood-1.wav", "wood-planks.png", "meshes/bed.obj").
#include <filesystem>

namespace engine {

// The generated-content root: CANDLELIGHT_GENERATED_ASSETS from the environment, else the build
// tree's, else empty.
std::filesystem::path generated_assets();

// `assets / relative` when that exists, else the same path under the generated root when that
// exists, else `assets / relative` (so the caller's "missing file" message names the main root).
// An absolute `relative` is returned as it is.
std::filesystem::path find_asset(const std::filesystem::path& assets, const std::filesystem::path& relative);

}  // namespace engine
