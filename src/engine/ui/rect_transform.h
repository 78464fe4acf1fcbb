#pragma once
// Rectangles of UI objects: anchors in the parent's rectangle, a pivot, a size. Parenting, rotation
// and scale come from the object's Transform; the layout writes the Transform's local position, so a
// UI object's world position is its pivot in screen pixels (origin bottom-left) under a root canvas.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool overlaps(const Rect& o) const {
        return x <= o.x + o.width && o.x <= x + width && y <= o.y + o.height && o.y <= y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Canvas;

namespace detail {
extern std::uint64_t rect_refreshes;
}

// Bit for bit the same: the same inputs always give the same layout, and this is cheaper than
// comparing as floats.
template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

class RectTransform : public Component {
public:
    // Fractions of the parent's rectangle; equal anchors pin a point, different ones stretch.
    // (Aligned: the layout compares the five fields as one block with what it last took.)
    alignas(16) Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    // The point of this rectangle that anchored_position places and that rotation and scale turn about.
    Vec2 pivot{0.5f, 0.5f};
    // The pivot relative to the anchors' reference point, in the parent's units.
    Vec2 anchored_position{0.0f, 0.0f};
    // Size minus the stretched part given by the anchors.
    Vec2 size_delta{100.0f, 100.0f};

    // The rectangle in local units, relative to the pivot.
    Rect rect();
    Vec2 size() { return rect().size(); }
    // Keeps the anchors; changes size_delta so the rectangle gets this size.
    void set_size(Vec2 size);
    // axis 0 horizontal, 1 vertical.
    void set_size_with_current_anchors(int axis, float size);

    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> world_corners();
    // Axis-aligned screen bounds of the corners.
    Rect screen_rect();
    Vec2 screen_center();
    Vec2 local_to_screen(Vec2 local);
    // The point in this rectangle's local units under a screen pixel; false when the rectangle is
    // degenerate (zero scale) or seen edge-on.
    bool screen_to_local(Vec2 screen, Vec2& out);
    bool contains_screen_point(Vec2 screen);

    // Recomputes this rectangle and the Transform's local position from the parent. Queries call it;
    // the UI system also runs it over every canvas each frame.
    void refresh();

    void awake() override;

    // Counts every refresh that recomputed a rectangle (a query's as well as the layout's), so the
    // layout can tell that none happened behind its back.
    static std::uint64_t refreshes() { return detail::rect_refreshes; }

private:
    friend class Canvas;
    friend class UISystem;
    // refresh() with the parent's rectangle already known (the layout walks top-down).
    void refresh_from(const Rect& parent_rect);
    // True when refresh_from(parent_rect) would change nothing, `local_position` being the Transform's.
    bool unchanged(const Rect& parent_rect, const Vec3& local_position) const {
        return seen_valid_ && synced_ && same_bits(local_position, written_) && fields_seen() &&
               same_bits(parent_rect, seen_parent_);
    }
    // As unchanged(), for a Transform nobody has written since the last refresh (so it still holds
    // what that refresh wrote or found).
    bool unchanged_in_place(const Rect& parent_rect) const { return unchanged(parent_rect, written_); }
    // The public fields still hold what the last refresh took: word by word with one test at the
    // end, as the layout asks this of every rectangle every frame.
    bool fields_seen() const {
        auto differ = [](const Vec2& a, const Vec2& b) {
            std::uint64_t x, y;
            std::memcpy(&x, &a, sizeof(x));
            std::memcpy(&y, &b, sizeof(y));
            return x ^ y;
        };
        return (differ(anchor_min, seen_.anchor_min) | differ(anchor_max, seen_.anchor_max) | differ(pivot, seen_.pivot) |
                differ(anchored_position, seen_.anchored_position) | differ(size_delta, seen_.size_delta)) == 0;
    }
    Rect local_rect() const { return Rect{-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y}; }
    Vec2 size_{100.0f, 100.0f};
    // The public fields in the order they are declared in, as the last refresh_from took them
    // (anchored_position as it left it), to skip it when none changed.
    struct Fields {
        Vec2 anchor_min{0.0f}, anchor_max{0.0f}, pivot{0.0f}, anchored_position{0.0f}, size_delta{0.0f};
    };
    alignas(16) Fields seen_;
    static void check_layout();
    // The rest of what the last refresh_from read.
    Rect seen_parent_;
    bool seen_valid_ = false;
    // What the last refresh wrote, to tell a move made through the Transform from one made here.
    Vec3 written_{0.0f};
    bool synced_ = false;
};

// The rectangle of an object; added when missing (objects built in code).
RectTransform& ensure_rect(Object& o);

}  // namespace engine
