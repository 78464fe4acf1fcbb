#pragma once
// Screen-space overlay canvases and canvas groups.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Canvas : public Component {
public:
    // "scale_with_screen_size" (default) or "constant_pixel_size".
    std::string scale_mode = "scale_with_screen_size";
    Vec2 reference_resolution{1280.0f, 720.0f};
    // 0 follows the width ratio, 1 the height ratio; between them a log-lerp of the two.
    float match_width_or_height = 0.0f;
    // Used by constant_pixel_size.
    float scale_factor_constant = 1.0f;
    // Higher draws in front and is hit first.
    int sort_order = 0;

    // Screen pixels per canvas unit.
    float scale_factor() const;
    // Pixels of the whole screen: (0, 0, width, height).
    Rect pixel_rect() const;
    // The canvas rectangle in canvas units (screen size / scale factor).
    Vec2 size() const;
    // A canvas below another enabled canvas is laid out as a plain rectangle of its parent.
    bool is_root() const;
    // The root canvas an object belongs to, or nullptr.
    static Canvas* root_of(const Object& o);

    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    friend class RectTransform;
    friend class UISystem;
    void drive(RectTransform& rt) { drive(rt, screen_of(world())); }
    // With the screen size already read (the layout reads it once for every canvas).
    void drive(RectTransform& rt, Vec2 screen);
    // The whole of it, when something it reads changed.
    [[gnu::noinline]] void drive_again(RectTransform& rt, Vec2 screen);
    static Vec2 screen_of(const World& w);
    // scale_factor() reads no more of the mode than this.
    bool constant_pixel_size() const { return std::string_view(scale_mode) == std::string_view("constant_pixel_size"); }
    // What the last drive read, when it wrote no transform: the same again leaves everything as
    // it is, so the next drive only looks (every query and every frame drives a root canvas).
    struct Driven {
        std::uint64_t pose = 0;  // the transform's pose_version()
        const Transform* parent = nullptr;
        Vec2 screen{0.0f};
        // reference_resolution, match_width_or_height and scale_factor_constant, one block.
        struct Scaling {
            Vec2 reference{0.0f};
            float match = 0.0f, constant = 0.0f;
        } scaling;
        RectTransform::Fields fields;  // what it gave the rectangle's public fields
        Vec2 size{0.0f};               // and its size
        bool constant_mode = false;
        bool valid = false;
    };
    Driven driven_;
};

// Fades and switches a whole subtree; the groups of the ancestors combine.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocks_raycasts = true;
    // Stops the combination at this group.
    bool ignore_parent_groups = false;

    // Combined over the enabled groups of the object and its ancestors.
    static float combined_alpha(const Object& o);
    static bool combined_interactable(const Object& o);
    static bool combined_blocks_raycasts(const Object& o);

    void set_alpha(float a) { alpha = a; }
};

}  // namespace engine
