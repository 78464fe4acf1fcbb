#pragma once
// Configuration the game ships in assets/settings.json.
#include <filesystem>
#include <string>

namespace engine {

// Ad-mediation key and unit identifiers. Secrets in spirit: never logged, never shown.
struct AdSettings {
    std::string key = "placeholder-key";
    std::string banner_id = "banner-unit";
    std::string interstitial_id = "interstitial-unit";
    std::string rewarded_id = "rewarded-unit";
};

// Reads {"ads": {"key", "banner", "interstitial", "rewarded"}} from
// <assets_dir>/settings.json. A missing or malformed file, or a missing or non-string
// entry, logs a warning and keeps the placeholder for what it could not read.
AdSettings load_ad_settings(const std::filesystem::path& assets_dir);

}  // namespace engine
