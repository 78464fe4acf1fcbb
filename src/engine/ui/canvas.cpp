/*
 * Works out how many screen pixels one canvas unit covers and pins a driven canvas's rectangle and
 * transform to the middle of the screen at that scale. drive() compares its inputs with the
 * snapshot in driven_ and returns early when they match. Otherwise drive_again() recomputes
 * everything, and it marks the snapshot valid only when it wrote no transform. The group queries
 * walk from an object up through its ancestors and combine the enabled groups until one of them
 * ignores its parents.
 */
#include "engine/ui/canvas.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/reflect/registry.h"
#include "engine/ui/ui_system.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {
// The input system's current size wins; the configured size serves a world that has no input
// system.
Vec2 screen_size(const World& w) {
    if (auto* in = w.find_system<InputSystem>()) return Vec2(in->state().width, in->state().height);
    return Vec2(w.config().screen_width, w.config().screen_height);
}
}  // namespace

float Canvas::scale_factor() const {
    // A zero or negative constant counts as 1, because size() and drive_again() divide by the
    // result.
    if (constant_pixel_size()) return scale_factor_constant > 0 ? scale_factor_constant : 1.0f;
    Vec2 screen = screen_size(world());
    // Keeps the divisions and logarithms below away from zero and negative sizes.
    if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // Interpolating the logarithms keeps the scale fair when width and height ratios differ a lot.
    float log_w = std::log2(screen.x / reference_resolution.x);
    float log_h = std::log2(screen.y / reference_resolution.y);
    float m = mathf::clamp01(match_width_or_height);
    // Screen 2560x360 against 1280x720 gives log_w = 1 and log_h = -1. A match of 0.5 lands on 0,
    // so the scale is 1, where averaging the ratios 2 and 0.5 directly would give 1.25.
    return std::exp2(log_w + (log_h - log_w) * m);
}

Rect Canvas::pixel_rect() const {
    Vec2 s = screen_size(world());
    return Rect{0, 0, s.x, s.y};
}

Vec2 Canvas::size() const { return screen_size(world()) / scale_factor(); }

bool Canvas::is_root() const {
    // Starts at the parent, so the canvas's own enabled state plays no part in the answer.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->object().get_component<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas* Canvas::root_of(const Object& o) {
    Canvas* found = nullptr;
    // Keeps overwriting the result on the way up, so the topmost enabled canvas wins over nearer
    // ones. The object's own canvas counts too.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->object().get_component<Canvas>(); c && c->enabled()) found = c;
    return found;
}

Vec2 Canvas::screen_of(const World& w) { return screen_size(w); }

namespace {
// Two blocks of five Vec2 hold the same bits: three loads each side and one test.
bool same_fields(const void* a, const void* b) {
#if defined(__SSE2__)
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    // XOR leaves zero bits where both sides agree, and OR folds the first 32 bytes into one
    // register. The last 8 of the 40 bytes are compared as one integer below.
    const __m128i head = _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(y))),
                                      _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16))));
    std::uint64_t s, t;
    std::memcpy(&s, x + 32, sizeof(s));
    std::memcpy(&t, y + 32, sizeof(t));
    // Each zero byte of head sets one mask bit, so 0xFFFF means that all 16 bytes agreed.
    // Comparing bits treats 0.0 and -0.0 as different, which costs a full drive but never a stale
    // result.
    return s == t && _mm_movemask_epi8(_mm_cmpeq_epi8(head, _mm_setzero_si128())) == 0xFFFF;
#else
    return std::memcmp(a, b, 5 * sizeof(Vec2)) == 0;
#endif
}
}  // namespace

void Canvas::drive(RectTransform& rt, Vec2 screen) {
    // The scaling fields are read as one block against what the last drive read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Canvas, match_width_or_height) == offsetof(Canvas, reference_resolution) + sizeof(Vec2) &&
                  offsetof(Canvas, scale_factor_constant) == offsetof(Canvas, match_width_or_height) + sizeof(float) &&
                  sizeof(Driven::Scaling) == sizeof(Vec2) + 2 * sizeof(float) &&
                  sizeof(RectTransform::Fields) == 5 * sizeof(Vec2));
#pragma GCC diagnostic pop
    Transform& t = transform();
    const Driven& d = driven_;
    // The rectangle's own fields are compared too, so a canvas whose anchors or size were changed
    // from outside falls through to the full drive, which puts them back.
    if (d.valid && same_bits(screen, d.screen) && t.pose_version() == d.pose && t.parent() == d.parent &&
        std::memcmp(&reference_resolution, &d.scaling, sizeof(d.scaling)) == 0 &&
        same_fields(&rt.anchor_min, &d.fields) && same_bits(rt.size_, d.size) &&
        constant_pixel_size() == d.constant_mode) {
        // What the full drive below would find and leave.
        rt.written_ = t.local_position();
        // These bookkeeping writes repeat the ones in drive_again(), so both paths leave the
        // rectangle in the same state. Change them together.
        rt.seen_.anchored_position = rt.anchored_position;
        rt.synced_ = true;
        rt.seen_valid_ = false;
        return;
    }
    drive_again(rt, screen);
}

void Canvas::drive_again(RectTransform& rt, Vec2 screen) {
    Transform& t = transform();
    // Must be read before the first setter below, since the comparison near the end decides
    // whether this drive wrote anything.
    const std::uint64_t writes = Transform::writes();
    float s = scale_factor();
    rt.anchor_min = rt.anchor_max = Vec2(0.0f);
    rt.pivot = Vec2(0.5f);
    // The size is in canvas units while the position is in pixels: a 1920x1080 screen at scale 1.5
    // gives a size of 1280x720 and a position of (960, 540).
    rt.size_delta = rt.size_ = screen / s;
    rt.anchored_position = screen * 0.5f;
    // Overlay canvases ignore whatever 3D object they hang under.
    Vec3 centre(screen * 0.5f, 0.0f);
    if (t.position() != centre) t.set_position(centre);
    if (t.rotation() != quat::identity()) t.set_rotation(quat::identity());
    Vec3 parent_scale = t.parent() ? t.parent()->lossy_scale() : Vec3(1.0f);
    auto safe = [](float a) { return a != 0.0f ? a : 1.0f; };
    // Divides the parent's scale out, so the canvas ends up at s whatever it hangs under: s = 1.5
    // below a parent scaled by 2 gives a local scale of 0.75. A parent axis of zero counts as 1 to
    // avoid an infinite scale.
    Vec3 scale(s / safe(parent_scale.x), s / safe(parent_scale.y), 1.0f / safe(parent_scale.z));
    // Written only when it changes, so a still canvas leaves the transform write count alone.
    if (!same_bits(t.local_scale(), scale)) t.set_local_scale(scale);
    rt.written_ = t.local_position();
    rt.seen_.anchored_position = rt.anchored_position;
    rt.synced_ = true;
    rt.seen_valid_ = false;
    // Only a drive that wrote nothing is sure to write nothing again from the same inputs.
    driven_.valid = Transform::writes() == writes;
    // After a drive that wrote, the snapshot stays invalid and the next call runs in full again.
    // The fields are recorded once such a run finds nothing left to write.
    if (driven_.valid) {
        driven_.pose = t.pose_version();
        driven_.parent = t.parent();
        driven_.screen = screen;
        driven_.scaling = {reference_resolution, match_width_or_height, scale_factor_constant};
        // The order must follow the public fields from anchor_min onwards, because same_fields()
        // compares the two blocks byte by byte.
        driven_.fields = {rt.anchor_min, rt.anchor_max, rt.pivot, rt.anchored_position, rt.size_delta};
        driven_.size = rt.size_;
        driven_.constant_mode = constant_pixel_size();
    }
}

void Canvas::awake() { ensure_rect(object()); }

void Canvas::on_enable() {
    if (auto* ui = world().find_system<UISystem>()) ui->add_canvas(*this);
}

void Canvas::on_disable() {
    if (auto* ui = world().find_system<UISystem>()) ui->remove_canvas(*this);
}

// Alphas multiply: 0.5 below a parent of 0.5 gives 0.25. A group that ignores its parents still
// contributes its own alpha before the walk stops. A disabled group is skipped along with its
// ignore flag, and with no groups the result is 1.
float CanvasGroup::combined_alpha(const Object& o) {
    float a = 1.0f;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        auto* g = t->object().get_component<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        a *= g->alpha;
        if (g->ignore_parent_groups) break;
    }
    return a;
}

// One enabled group that refuses is enough, and a nearer group that allows interaction does not
// override it unless it also ignores its parents.
bool CanvasGroup::combined_interactable(const Object& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        auto* g = t->object().get_component<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        if (!g->interactable) return false;
        if (g->ignore_parent_groups) break;
    }
    return true;
}

// Same walk as combined_interactable(), on the raycast flag: the first refusal decides, and an
// object without groups blocks.
bool CanvasGroup::combined_blocks_raycasts(const Object& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        auto* g = t->object().get_component<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        if (!g->blocks_raycasts) return false;
        if (g->ignore_parent_groups) break;
    }
    return true;
}

// The registered name "scale_factor" is the constant used by constant_pixel_size, not the computed
// result of scale_factor().
ENGINE_COMPONENT(Canvas, Component, [](auto& t) {
    t.field("scale_mode", &Canvas::scale_mode)
        .field("reference_resolution", &Canvas::reference_resolution)
        .field("match_width_or_height", &Canvas::match_width_or_height)
        .field("scale_factor", &Canvas::scale_factor_constant)
        .field("sort_order", &Canvas::sort_order);
});

ENGINE_COMPONENT(CanvasGroup, Component, [](auto& t) {
    t.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocks_raycasts", &CanvasGroup::blocks_raycasts)
        .field("ignore_parent_groups", &CanvasGroup::ignore_parent_groups)
        .method("set_alpha", &CanvasGroup::set_alpha);
});

}  // namespace engine
