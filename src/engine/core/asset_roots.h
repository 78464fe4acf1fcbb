#pragma once
// Where asset files are looked for. The assets directory of the world comes first; content the build
// generates (clips, textures, meshes) lives in a second root in the build tree, so scenes name both
// kinds alike ("foot/wood-1.wav", "wood-planks.png", "meshes/bed.obj").
#include <filesystem>
#include <string_view>

namespace engine {

// The generated-content root: CANDLELIGHT_GENERATED_ASSETS from the environment, else the build
// tree's, else empty.
std::filesystem::path generated_assets();
// The same root as text, not made into a path (caches key on it for every asset a scene names).
std::string_view generated_assets_text();

// `assets / relative` when that exists, else the same path under the generated root when that
// exists, else `assets / relative` (so the caller's "missing file" message names the main root).
// An absolute `relative` is returned as it is.
std::filesystem::path find_asset(const std::filesystem::path& assets, const std::filesystem::path& relative);

}  // namespace engine
