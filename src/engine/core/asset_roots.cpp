/*
 * Finds an asset under the main root first, then under the root for generated content.
 */
#include "engine/core/asset_roots.h"

#include <cstdlib>

namespace engine {

std::string_view generated_assets_text() {
    // A variable set to an empty string counts as unset.
    if (const char* e = std::getenv("CANDLELIGHT_GENERATED_ASSETS"); e && *e) return e;
#ifdef CANDLELIGHT_BUILD_ASSETS
    return CANDLELIGHT_BUILD_ASSETS;
#else
    return {};
#endif
}

std::filesystem::path generated_assets() { return generated_assets_text(); }

std::filesystem::path find_asset(const std::filesystem::path& assets, const std::filesystem::path& relative) {
    if (relative.is_absolute()) return relative;
    std::error_code ec;
    std::filesystem::path first = assets / relative;
    if (std::filesystem::exists(first, ec)) return first;
    std::filesystem::path gen = generated_assets();
    // Joining onto an empty root would search the working directory instead.
    if (!gen.empty()) {
        std::filesystem::path second = gen / relative;
        if (std::filesystem::exists(second, ec)) return second;
    }
    return first;
}

}  // namespace engine
