/*
 * Turns anchors, pivot and size_delta into a size and a local position on the Transform. refresh()
 * finds the parent's rectangle, bringing the ancestors up to date first, and refresh_from() does
 * the arithmetic unless its inputs are unchanged. Queries refresh before they read the rectangle
 * or a matrix, since a refresh may move the Transform. Moves made directly on the Transform flow
 * back into anchored_position.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/object.h"
#include "engine/reflect/registry.h"
#include "engine/ui/canvas.h"

#include <cmath>
#include <cstddef>

namespace engine {

namespace detail {
std::uint64_t rect_refreshes = 0;
}

namespace {
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

RectTransform& ensure_rect(Object& o) {
    if (auto* rt = o.get_component<RectTransform>()) return *rt;
    return o.add_component<RectTransform>();
}

void RectTransform::awake() { refresh(); }

// fields_seen() (and the layout's check of every rectangle) compares the public fields as one block with seen_.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void RectTransform::check_layout() {
    // Fields must mirror the public fields in order and spacing: a field moved or inserted on one
    // side alone stops the build here instead of comparing the wrong bytes.
    static_assert(offsetof(RectTransform, anchor_max) == offsetof(RectTransform, anchor_min) + offsetof(Fields, anchor_max));
    static_assert(offsetof(RectTransform, pivot) == offsetof(RectTransform, anchor_min) + offsetof(Fields, pivot));
    static_assert(offsetof(RectTransform, anchored_position) ==
                  offsetof(RectTransform, anchor_min) + offsetof(Fields, anchored_position));
    static_assert(offsetof(RectTransform, size_delta) == offsetof(RectTransform, anchor_min) + offsetof(Fields, size_delta));
    static_assert(sizeof(Fields) == 5 * sizeof(Vec2));
    // Both blocks are read with aligned loads.
    static_assert(offsetof(RectTransform, anchor_min) % 16 == 0 && offsetof(RectTransform, seen_) % 16 == 0);
}
#pragma GCC diagnostic pop

void RectTransform::refresh() {
    // An enabled root canvas sets its own rectangle; a nested or disabled one is laid out from its
    // parent like any other.
    if (Canvas* c = object().get_component<Canvas>(); c && c->enabled() && c->is_root()) {
        c->drive(*this);
        return;
    }
    // Stays all zero without a parent rectangle, so the size is then size_delta and the position
    // anchored_position.
    Rect parent_rect;
    if (Transform* p = transform().parent())
        if (auto* prt = p->object().get_component<RectTransform>()) parent_rect = prt->rect();
    refresh_from(parent_rect);
}

void RectTransform::refresh_from(const Rect& parent_rect) {
    Transform& t = transform();
    Vec3 lp = t.local_position();
    if (unchanged(parent_rect, lp)) return;  // the same inputs give the same rectangle and position
    ++detail::rect_refreshes;
    seen_parent_ = parent_rect;
    seen_.anchor_min = anchor_min;
    seen_.anchor_max = anchor_max;
    seen_.pivot = pivot;
    seen_.size_delta = size_delta;
    seen_valid_ = true;
    Vec2 psize = parent_rect.size();
    // With a parent 800 wide, anchors 0 and 1 and a size_delta of -20, the width is 800 * 1 - 20 =
    // 780.
    size_ = psize * (anchor_max - anchor_min) + size_delta;
    Vec2 reference = parent_rect.min() + psize * (anchor_min + (anchor_max - anchor_min) * pivot);

    // Someone moved the Transform itself (a set_position, a re-parent): keep that place.
    if (synced_ && anchored_position == seen_.anchored_position && (lp.x != written_.x || lp.y != written_.y))
        anchored_position = Vec2(lp.x, lp.y) - reference;
    Vec3 want(reference + anchored_position, lp.z);
    if (want != lp) t.set_local_position(want);
    written_ = want;
    seen_.anchored_position = anchored_position;
    synced_ = true;
}

Rect RectTransform::rect() {
    refresh();
    return local_rect();
}

void RectTransform::set_size_with_current_anchors(int axis, float size) {
    Vec2 parent_size(0.0f);
    if (Transform* p = transform().parent())
        if (auto* prt = p->object().get_component<RectTransform>()) parent_size = prt->rect().size();
    int a = axis == 0 ? 0 : 1;
    // Solves the size formula of refresh_from() for size_delta: a width of 300 in a parent of 800
    // with anchors 0 and 1 needs -500.
    size_delta[a] = size - parent_size[a] * (anchor_max[a] - anchor_min[a]);
    refresh();
}

void RectTransform::set_size(Vec2 size) {
    set_size_with_current_anchors(0, size.x);
    set_size_with_current_anchors(1, size.y);
}

std::array<Vec3, 4> RectTransform::world_corners() {
    Rect r = rect();
    glm::mat4 m = transform().local_to_world();
    auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0.0f, 1.0f)); };
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

Rect RectTransform::screen_rect() {
    auto c = world_corners();
    Vec2 lo(c[0]), hi(c[0]);
    for (const Vec3& p : c) {
        lo = glm::min(lo, Vec2(p));
        hi = glm::max(hi, Vec2(p));
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 RectTransform::local_to_screen(Vec2 local) {
    refresh();
    return Vec2(transform().local_to_world() * Vec4(local, 0.0f, 1.0f));
}

Vec2 RectTransform::screen_center() { return local_to_screen(rect().center()); }

bool RectTransform::screen_to_local(Vec2 screen, Vec2& out) {
    refresh();
    Vec3 s = transform().lossy_scale();
    // A zero scale leaves the matrix without an inverse.
    if (s.x == 0.0f || s.y == 0.0f) return false;
    // The screen ray runs along +Z; meet it with the rectangle's plane.
    glm::mat4 inv = transform().world_to_local();
    // The fourth component makes o a point, which takes translation, and d a direction, which does
    // not. Local z is 0 on the plane, so the ray meets it at -o.z / d.z: o (10, 5, -8) and d (0.5,
    // 0, 1) give 8 and the point (14, 5). A ray parallel to the plane counts only when it lies in
    // it.
    Vec4 o = inv * Vec4(screen, 0.0f, 1.0f);
    Vec4 d = inv * Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    Vec2 p;
    if (std::fabs(d.z) > 1e-6f)
        p = Vec2(o) + Vec2(d) * (-o.z / d.z);
    else if (std::fabs(o.z) < 1e-4f)
        p = Vec2(o);
    else
        return false;
    if (!finite(p)) return false;
    out = p;
    return true;
}

bool RectTransform::contains_screen_point(Vec2 screen) {
    Vec2 local;
    return screen_to_local(screen, local) && rect().contains(local);
}

ENGINE_COMPONENT(RectTransform, Component, [](auto& t) {
    t.field("anchor_min", &RectTransform::anchor_min)
        .field("anchor_max", &RectTransform::anchor_max)
        .field("pivot", &RectTransform::pivot)
        .field("anchored_position", &RectTransform::anchored_position)
        .field("size_delta", &RectTransform::size_delta);
});

}  // namespace engine
