#pragma once
// Scene-wide look: fog and ambient light (RenderSettings), lightmap sets (LightmapSettings),
// quality levels (Quality) and the target frame rate (Render). Each scene's "render" and
// "lightmaps" settings set them at load; scripts change them at run time.
#include "engine/core/mathf.h"
#include "engine/reflect/codec.h"
#include "engine/render/texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Renderer;

// Scene settings "render": {"fog": true, "fog_color": [r,g,b], "fog_start": 0, "fog_end": 50,
// "ambient": [r,g,b]}. Fog is linear in the distance from the camera.
class RenderSettings {
public:
    static bool fog();
    static void set_fog(bool on);
    static Color fog_color();
    static void set_fog_color(const Color& c);
    static float fog_start();
    static void set_fog_start(float d);
    static float fog_end();
    static void set_fog_end(float d);
    static Color ambient_light();
    static void set_ambient_light(const Color& c);

    // How much of a surface's own colour survives fog at this distance: 1 near, 0 past the end.
    static float fog_factor(float distance);
    // Back to the defaults: no fog, grey fog colour, 0..300 m, ambient 0.2 grey.
    static void reset();
    // Brings fog, ambient and lightmaps to the active scene's settings the first time anything asks
    // after a scene switch, so components reading them in awake see the new scene's values. Every
    // getter and setter here and in LightmapSettings calls it.
    static void sync_with_scene();
    // Applies a "render" settings block; unknown keys and bad values are logged errors.
    static bool apply(const Json& block, std::string* error);
    // The same reading without applying anything: the scene loader's check.
    static bool check(const Json& block, std::string* error);
};

// One entry of the scene's lightmap array: a colour map and a direction map.
struct LightmapData {
    std::shared_ptr<Texture> color;
    std::shared_ptr<Texture> direction;
};

// What a renderer's lit colour is multiplied by.
struct LightmapSample {
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Texture> texture;  // sampled with the mesh uvs through the renderer's scale/offset
};

// A named set ("day", "night"): a tint for everything, per-object tints or textures, and the
// lightmap array it installs.
struct LightmapSet {
    std::string name;
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::map<std::string, LightmapSample, std::less<>> renderers;  // by scene object id
    std::vector<LightmapData> maps;
};

// Scene settings "lightmaps": {"day": {"tint": [r,g,b], "renderers": {"objectId": [r,g,b] or
// "texture path"}, "maps": ["texture path", ...]}, "night": {...}} (or an array of such records,
// each with a "name", to fix the index order; an object's sets are indexed in name order).
// The first set is active after a load.
class LightmapSettings {
public:
    // The scene's lightmap array, indexed by Renderer::lightmap_index.
    static const std::vector<LightmapData>& lightmaps();
    static void set_lightmaps(std::vector<LightmapData> maps);

    static const std::vector<LightmapSet>& sets();
    static void set_sets(std::vector<LightmapSet> sets);
    // Makes a set active and installs its maps (when it has any); false, logged, for an unknown one.
    static bool set_active(std::string_view name);
    static bool set_active(int index);
    static int active_index();  // -1 when there are no sets
    static std::string active_name();

    // The tint and texture that multiply a renderer's lit colour: the active set's tint, times
    // the set's entry for the renderer's object when it has one, else the lightmap array entry
    // of the renderer's lightmap_index.
    static LightmapSample for_renderer(const Renderer& r);

    static void reset();
    static bool apply(const Json& block, const std::filesystem::path& assets, std::string* error);
};

// Quality levels 0 (lowest) to 5 (highest).
//   level  resolution  lights/object  particles  lens flares
//     0      0.50           1           25 %        off
//     1      0.67           2           50 %        off
//     2      0.75           2           50 %        on
//     3      0.75           4           75 %        on
//     4      1.00           6          100 %        on
//     5      1.00           8          100 %        on
// Fog, screen blood and double vision are part of the game and stay at every level. Level 3 is
// what a new player's setting (MEDIUM) draws with: its 3D image is drawn smaller, so that a slow
// device still holds its frame rate.
struct QualityLevel {
    const char* name;
    float resolution_scale;  // of the 3D image; the UI is always drawn at full resolution
    int max_lights;          // pixel lights per renderer (directional and nearest first)
    float particle_fraction; // of each system's max_particles
    bool lens_flares;
};

class Quality {
public:
    static constexpr int count = 6;
    // Clamped to 0..5.
    static void set_level(int level);
    static int level();
    static const QualityLevel& current() { return describe(level()); }
    static const QualityLevel& describe(int level);
    static std::vector<std::string> names();
};

class Render {
public:
    // Frames per second the windowed run loop paces itself to (30 or 60 in the game).
    static void set_target_frame_rate(int fps);
    static int target_frame_rate();
};

}  // namespace engine
