/*
 * Loads the ad key and unit identifiers from a JSON file, starting from built-in placeholders and
 * replacing each one only when a usable value is found. Failures end in a warning and a returned
 * settings object, so the caller gets no error signal.
 */
#include "engine/platform/settings.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace engine {

AdSettings load_ad_settings(const std::filesystem::path& assets_dir) {
    AdSettings settings;
    const std::filesystem::path path = assets_dir / "settings.json";
    std::ifstream in(path);
    if (!in) {
        log::warn("settings: cannot read {}; ad settings use placeholders", path.string());
        return settings;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's message quotes the text around the error, which may be the key.
        log::warn("settings: {} is not valid JSON (byte {}); ad settings use placeholders", path.string(), e.byte);
        return settings;
    } catch (const nlohmann::json::exception&) {
        // A number too large for a double ("1e309") is an out_of_range error, not a parse_error.
        log::warn("settings: {} holds a number out of range; ad settings use placeholders", path.string());
        return settings;
    }
    // The order matters: contains is false for a non-object, and indexing a missing key on a
    // non-const document would insert a null.
    if (!doc.is_object() || !doc.contains("ads") || !doc["ads"].is_object()) {
        log::warn("settings: {} has no \"ads\" object; ad settings use placeholders", path.string());
        return settings;
    }
    const nlohmann::json& ads = doc["ads"];
    // Leaves the field untouched on failure, so one bad entry does not affect the others. The type
    // is checked before get_ref, which throws on a mismatch.
    const auto read = [&](const char* name, std::string& field) {
        auto it = ads.find(name);
        if (it == ads.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
            // Names the entry and the file but not the value found.
            log::warn("settings: \"ads.{}\" is missing or not a non-empty string in {}; using the placeholder",
                      name, path.string());
            return;
        }
        field = it->get<std::string>();
    };
    read("key", settings.key);
    read("banner", settings.banner_id);
    read("interstitial", settings.interstitial_id);
    read("rewarded", settings.rewarded_id);
    return settings;
}

}  // namespace engine
