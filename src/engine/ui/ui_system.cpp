#include "engine/ui/ui_system.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {

namespace {
// Right after input (0), so this frame's touches reach handlers before any update.
RegisterSystem<UISystem> reg_ui(5);

UISystem* g_locator_owner = nullptr;

bool usable(const Object* o) { return o && o->alive() && o->active_in_hierarchy(); }

template <class H>
std::vector<H*> handlers_on(Object& o) {
    std::vector<H*> out;
    for (auto& c : o.components())
        if (c->alive() && c->is_active_and_enabled())
            if (auto* h = dynamic_cast<H*>(c.get())) out.push_back(h);
    return out;
}

// Runs fn on every active handler H of the object; false when it has none.
template <class H, class F>
bool send(Object* o, F&& fn) {
    if (!usable(o)) return false;
    auto hs = handlers_on<H>(*o);
    for (H* h : hs)
        if (auto* c = dynamic_cast<Component*>(h); c && c->is_active_and_enabled()) fn(*h);
    return !hs.empty();
}

// The first object from o up through its parents with an active handler H.
template <class H>
Object* find_handler(Object* o) {
    for (; usable(o); o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        if (!handlers_on<H>(*o).empty()) return o;
    return nullptr;
}

struct Entry {
    Graphic* graphic;
    Canvas* canvas;
    bool raycastable;
};

void visit(Object& o, Canvas* canvas, bool blocks, std::vector<Entry>& out) {
    if (!usable(&o)) return;
    if (auto* nested = o.get_component<Canvas>(); nested && nested != canvas && !nested->enabled()) return;
    if (auto* g = o.get_component<CanvasGroup>(); g && g->enabled())
        blocks = (g->ignore_parent_groups || blocks) && g->blocks_raycasts;
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->alive() && g->enabled())
            out.push_back({g, canvas, blocks && g->raycast_target});
    auto children = o.transform().children();
    for (Transform* t : children) visit(t->object(), canvas, blocks, out);
}

}  // namespace

UISystem::UISystem(World& w) : System(w) {
    g_locator_owner = this;
    ui_text_locator() = [this](std::string_view s) { return find_visible_text(s); };
}

UISystem::~UISystem() {
    for (Flat& f : flats_) release(f);
    if (g_locator_owner == this) {
        ui_text_locator() = nullptr;
        g_locator_owner = nullptr;
    }
}

// ---- Canvases and layout ---------------------------------------------------------------------

void UISystem::add_canvas(Canvas& c) {
    for (auto& r : canvases_)
        if (r.get() == &c) return;
    canvases_.push_back(Ref<Canvas>(&c));
    ++registrations_;
}

void UISystem::remove_canvas(Canvas& c) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
    ++registrations_;
}

std::vector<Canvas*> UISystem::canvases() const {
    std::vector<Canvas*> out;
    for (auto& r : canvases_)
        if (Canvas* c = r.get(); c && c->is_active_and_enabled() && c->is_root()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
    return out;
}

void UISystem::layout() { layout_pass(false); }

bool UISystem::flatten() {
    // The same hierarchy, registrations and sort orders give the same canvases in the same order.
    if (flat_version_ == structure_version() && flat_registrations_ == registrations_) {
        bool same = true;
        for (std::size_t i = 0; i < flat_canvases_.size() && same; ++i)
            same = flat_canvases_[i]->sort_order == flat_sort_orders_[i];
        if (same) return false;
    }
    std::vector<Canvas*> cs = canvases();
    flat_registrations_ = registrations_;
    flat_sort_orders_.clear();
    for (Canvas* c : cs) flat_sort_orders_.push_back(c->sort_order);
    if (flat_version_ == structure_version() && cs == flat_canvases_) return false;
    flat_version_ = structure_version();
    bool reordered = cs != flat_canvases_;
    flat_canvases_ = cs;
    // A canvas whose own part of the hierarchy is as it was keeps its flattened nodes and all it
    // kept from its last pass; the others are built again.
    std::vector<Flat> old = std::move(flats_);
    flats_.clear();
    bool rebuilt = false;
    for (Canvas* c : cs) {
        auto it = std::find_if(old.begin(), old.end(), [&](const Flat& f) { return f.canvas == c; });
        if (it != old.end() && same_shape(*it)) {
            flats_.push_back(std::move(*it));
            it->canvas = nullptr;
            continue;
        }
        build(flats_.emplace_back(), c);
        rebuilt = true;
    }
    for (Flat& f : old)
        if (f.canvas) release(f);
    if (rebuilt || reordered) ++layout_epoch_;
    return rebuilt || reordered;
}

void UISystem::build(Flat& f, Canvas* c) {
    f.canvas = c;
    f.drives = c->object().get_component<Canvas>() == c;
    for (Transform* t = c->transform().parent(); t; t = t->parent())
        if (auto* g = t->object().get_component<CanvasGroup>(); g && g->enabled()) f.above.push_back(g);
    auto add = [&](auto& self, Object& o, int parent, bool parent_drawn) -> void {
        if (!o.alive()) return;
        Node n{};
        n.object = &o;
        n.rect = o.get_component<RectTransform>();
        n.slider = o.get_component<Slider>();
        n.parent = parent;
        bool drawn = parent_drawn && usable(&o);
        if (auto* nested = o.get_component<Canvas>(); drawn && nested && nested != c && !nested->enabled()) drawn = false;
        n.drawn = drawn;
        if (auto* g = o.get_component<CanvasGroup>(); g && g->enabled()) n.group = g;
        n.group_up = parent < 0 ? -1 : f.nodes[parent].group ? parent : f.nodes[parent].group_up;
        n.graphic_begin = static_cast<int>(f.graphics.size());
        int index = static_cast<int>(f.nodes.size());
        if (drawn)
            for (auto& comp : o.components())
                if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->alive() && g->enabled()) {
                    f.graphics.push_back(g);
                    f.graphic_node.push_back(index);
                    if (auto* text = dynamic_cast<Text*>(g)) f.texts.push_back(text);
                }
        n.graphic_end = static_cast<int>(f.graphics.size());
        // A graphic always has a rectangle (the draw list would add it otherwise).
        if (n.graphic_end > n.graphic_begin && !n.rect) n.rect = &ensure_rect(o);
        f.nodes.push_back(n);
        const auto& comps = o.components();
        f.shapes.push_back({o.anchor(), static_cast<std::uint32_t>(comps.size()), o.active_in_hierarchy()});
        for (const auto& comp : comps) f.components.push_back({comp.get(), comp->anchor(), comp->alive(), comp->enabled()});
        const auto& children = o.transform().children();
        for (std::size_t i = 0; i < children.size(); ++i) self(self, children[i]->object(), index, drawn);
    };
    add(add, c->object(), -1, true);
    for (bool drawn : {true, false}) {
        for (std::size_t i = 1; i < f.nodes.size(); ++i) {
            const Node& n = f.nodes[i];
            if (n.drawn != drawn) continue;
            if (n.rect) f.rects.push_back(n.rect);
            if (n.rect || n.drawn) {
                f.watch.push_back({&n.object->transform(), kNoPose, static_cast<int>(i)});
                n.object->transform().watch_settled(true, Transform::settled_ui);
            }
        }
        if (drawn) {
            f.drawn_rects = f.rects.size();
            f.drawn_watch = f.watch.size();
        }
    }
    for (const Node& n : f.nodes) {
        if (n.slider) f.sliders.push_back(n.slider);
        if (n.group) f.groups.push_back({n.group, 0.0f, false, false});
    }
    for (CanvasGroup* g : f.above) f.groups.push_back({g, 0.0f, false, false});
    f.graphics_seen.resize(f.graphics.size());
}

// What build() would find again: the same objects in the same places, as active as they were, with
// the same components as alive and enabled as they were (everything a node holds follows from those).
bool UISystem::same_shape(const Flat& f) const {
    std::size_t above = 0;
    for (Transform* t = f.canvas->transform().parent(); t; t = t->parent())
        if (auto* g = t->object().get_component<CanvasGroup>(); g && g->enabled()) {
            if (above == f.above.size() || f.above[above] != g) return false;
            ++above;
        }
    if (above != f.above.size()) return false;
    std::size_t k = 0, ci = 0;
    auto walk = [&](auto& self, const Object& o, int parent) -> bool {
        if (!o.alive()) return true;  // skipped by the build too
        if (k == f.nodes.size()) return false;
        const Node& n = f.nodes[k];
        const Shape& shape = f.shapes[k];
        if (n.object != &o || shape.anchor != o.anchor() || n.parent != parent || shape.active != o.active_in_hierarchy())
            return false;
        const auto& comps = o.components();
        if (comps.size() != shape.components) return false;
        for (const auto& comp : comps) {
            const ComponentSeen& seen = f.components[ci++];
            if (seen.component != comp.get() || seen.anchor != comp->anchor() || seen.alive != comp->alive() ||
                seen.enabled != comp->enabled())
                return false;
        }
        const int index = static_cast<int>(k++);
        for (Transform* t : o.transform().children())
            if (!self(self, t->object(), index)) return false;
        return true;
    };
    return walk(walk, f.canvas->object(), -1) && k == f.nodes.size();
}

// The groups from the node up, nearest first, as CanvasGroup::combined_alpha takes them.
float UISystem::group_alpha(const Flat& f, int node) {
    const Node* nodes = f.nodes.data();
    float groups = 1.0f;
    bool stop = false;
    for (int gi = nodes[node].group ? node : nodes[node].group_up; gi >= 0 && !stop; gi = nodes[gi].group_up) {
        groups *= nodes[gi].group->alpha;
        stop = nodes[gi].group->ignore_parent_groups;
    }
    for (std::size_t a = 0; a < f.above.size() && !stop; ++a) {
        groups *= f.above[a]->alpha;
        stop = f.above[a]->ignore_parent_groups;
    }
    return groups;
}

// Where the node's transform is as the last pass left it (and found it).
bool UISystem::as_left(const Node& n) {
    const Transform& t = n.object->transform();
    if (n.rect && !same_bits(t.local_position(), n.rect->written_)) return false;
    return !n.drawn || (same_bits(t.local_position(), n.position) && same_bits(t.local_rotation(), n.rotation) &&
                        same_bits(t.local_scale(), n.scale));
}

// RectTransform::fields_seen() of every rectangle, with one test at the end: the public fields and
// what the last refresh took of them are two aligned blocks of five Vec2.
#if defined(__SSE2__)
namespace {
// `then` is where a rectangle keeps what its last refresh took, that many bytes after its fields
// (the same for every rectangle).
const char* fields_now(const RectTransform* r) { return reinterpret_cast<const char*>(&r->anchor_min); }

std::uint64_t tail_differs(const char* now, const char* seen) {
    std::uint64_t a, b;
    std::memcpy(&a, now + 32, sizeof(a));
    std::memcpy(&b, seen + 32, sizeof(b));
    return a ^ b;
}

template <std::ptrdiff_t then>
bool fields_seen_sse2(const RectTransform* const* begin, const RectTransform* const* end) {
    // The first 32 bytes in two vector accumulators, the last 8 in a plain one.
    __m128i head = _mm_setzero_si128(), middle = _mm_setzero_si128();
    std::uint64_t tail = 0;
    for (const RectTransform* const* r = begin; r != end; ++r) {
        const char* now = fields_now(*r);
        const char* seen = now + then;
        head = _mm_or_si128(head, _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(now)),
                                                _mm_load_si128(reinterpret_cast<const __m128i*>(seen))));
        middle = _mm_or_si128(middle, _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(now + 16)),
                                                    _mm_load_si128(reinterpret_cast<const __m128i*>(seen + 16))));
        tail |= tail_differs(now, seen);
    }
    const __m128i differ = _mm_or_si128(head, middle);
    return tail == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CANDLE_FIELDS_AVX2 1
// The same with the first 32 bytes in one register, four rectangles a turn: the layout asks this
// of every rectangle of every canvas each frame, the hidden ones included.
template <std::ptrdiff_t then>
__attribute__((target("avx2"), always_inline)) inline __m256i head_differs(const RectTransform* r) {
    const char* now = fields_now(r);
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(now)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + then)));
}

template <std::ptrdiff_t then>
__attribute__((target("avx2"))) bool fields_seen_avx2(const RectTransform* const* begin, const RectTransform* const* end) {
    constexpr auto head = head_differs<then>;
    auto tail = [](const RectTransform* r) { return tail_differs(fields_now(r), fields_now(r) + then); };
    __m256i differ = _mm256_setzero_si256();
    std::uint64_t rest = 0;
    const RectTransform* const* r = begin;
    for (; end - r >= 4; r += 4) {
        differ = _mm256_or_si256(differ, _mm256_or_si256(_mm256_or_si256(head(r[0]), head(r[1])),
                                                         _mm256_or_si256(head(r[2]), head(r[3]))));
        rest |= (tail(r[0]) | tail(r[1])) | (tail(r[2]) | tail(r[3]));
    }
    for (; r != end; ++r) {
        differ = _mm256_or_si256(differ, head(*r));
        rest |= tail(*r);
    }
    return rest == 0 && _mm256_testz_si256(differ, differ);
}

const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif
}  // namespace
#endif

bool UISystem::fields_seen(const RectTransform* const* begin, const RectTransform* const* end) {
#if defined(__SSE2__)
    static_assert(sizeof(RectTransform::Fields) == 40 && alignof(RectTransform) >= 16);  // offsets: check_layout()
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::ptrdiff_t then = offsetof(RectTransform, seen_) - offsetof(RectTransform, anchor_min);
#pragma GCC diagnostic pop
#if defined(CANDLE_FIELDS_AVX2)
    if (has_avx2) return fields_seen_avx2<then>(begin, end);
#endif
    return fields_seen_sse2<then>(begin, end);
#else
    for (const RectTransform* const* r = begin; r != end; ++r)
        if (!(*r)->fields_seen()) return false;
    return true;
#endif
}

void UISystem::release(Flat& f) {
    // Only transforms still there: a destroyed object's may be gone already.
    for (const Watch& w : f.watch)
        if (f.shapes[static_cast<std::size_t>(w.node)].anchor->alive) w.transform->watch_settled(false, Transform::settled_ui);
    f.watch.clear();
}

bool UISystem::poses_left(const Flat& f, Watch* begin, Watch* end) {
    const Node* nodes = f.nodes.data();
    for (Watch* w = begin; w != end; ++w) {
        const std::uint64_t pose = w->transform->pose_version();
        if (pose == w->pose) continue;
        // Written (or a parent was): what counts is whether it holds what it held.
        if (!as_left(nodes[w->node])) return false;
        w->pose = pose;
    }
    return true;
}

bool UISystem::inputs_stand(Flat& f, std::size_t base, std::size_t watched, std::size_t rects) {
    if (!f.noted || f.item_base != base) return false;
    Node* nodes = f.nodes.data();
    // The canvas follows the screen and its own fields; a change shows in its rectangle or its
    // transform.
    if (RectTransform* rt = nodes[0].rect) {
        // An enabled root canvas (the flattening says so): what refresh() would find and call.
        if (f.drives)
            f.canvas->drive(*rt, screen_);
        else
            rt->refresh();
        if (!same_bits(rt->local_rect(), nodes[0].local)) return false;
    }
    if (RectTransform::refreshes() != drawn_refreshes_) return false;
    // Transforms moved somewhere (a level's objects): see that none of this canvas's did.
    if (Transform::writes() != drawn_writes_) {
        if (nodes[0].drawn) {
            const Transform& t = nodes[0].object->transform();
            // The same pose version, the same matrix; another may still hold it.
            if (const std::uint64_t pose = t.pose_version(); pose != f.root_pose) {
                if (!same_bits(t.local_to_world(), nodes[0].world)) return false;
                f.root_pose = pose;
            }
        }
        // None of the watched transforms moved since every one of them was last seen as left.
        const std::uint64_t moves = Transform::settled_moves(Transform::settled_ui);
        if (f.poses_seen != moves) {
            if (!poses_left(f, f.watch.data(), f.watch.data() + watched)) return false;
            if (watched == f.watch.size()) f.poses_seen = moves;
        }
    }
    if (!fields_seen(f.rects.data(), f.rects.data() + rects)) return false;
    for (const GroupSeen& g : f.groups)
        if (!same_bits(g.group->alpha, g.alpha) || g.group->ignore_parent_groups != g.ignore_parent_groups ||
            g.group->blocks_raycasts != g.blocks_raycasts)
            return false;
    return true;
}

namespace {
// A graphic's colour alpha and raycast flag as one word: they sit side by side.
std::uint64_t seen(const Graphic& g) {
    static_assert(sizeof(g.color.w) == 4 && sizeof(g.raycast_target) == 1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Graphic, raycast_target) == offsetof(Graphic, color) + sizeof(Color));
#pragma GCC diagnostic pop
    // The alpha's bits and the flag's byte; the three bytes after it are not the graphic's own.
    std::uint64_t word;
    std::memcpy(&word, &g.color.w, sizeof(word));
    if constexpr (std::endian::native == std::endian::little)
        return word & 0xFF'FFFF'FFFFull;
    else
        return word & ~std::uint64_t{0xFF'FFFF};
}
}  // namespace

bool UISystem::graphics_seen(const Flat& f) {
    std::uint64_t differ = 0;
    const std::uint64_t* seen_then = f.graphics_seen.data();
    for (std::size_t i = 0, n = f.graphics.size(); i < n; ++i) differ |= seen(*f.graphics[i]) ^ seen_then[i];
    return differ == 0;
}

bool UISystem::still(Flat& f, std::size_t base, bool& changed) {
    if (!inputs_stand(f, base, f.watch.size(), f.rects.size())) return false;
    if (graphics_seen(f)) return true;
    // Only a colour's alpha or a raycast flag changed (a fade, a flicker): those items alone take it.
    DrawItem* item = items_.data() + base;
    for (std::size_t i = 0; i < f.graphics.size(); ++i) {
        Graphic* g = f.graphics[i];
        std::uint64_t& now = f.graphics_seen[i];
        if (seen(*g) == now) continue;
        const int node = f.graphic_node[i];
        float alpha = g->color.w * group_alpha(f, node);
        bool raycastable = f.nodes[node].blocks && g->raycast_target;
        if (!same_bits(item[i].alpha, alpha) || item[i].raycastable != raycastable) {
            item[i].alpha = alpha;
            item[i].raycastable = raycastable;
            changed = true;
        }
        now = seen(*g);
    }
    return true;
}

bool UISystem::drawn_still(Flat& f, std::size_t base) {
    return inputs_stand(f, base, f.drawn_watch, f.drawn_rects) && graphics_seen(f);
}

bool UISystem::hits_still() {
    if (flatten()) return false;
    // What layout_pass() runs first.
    for (Flat& f : flats_)
        for (Slider* s : f.sliders) s->update_visuals();
    screen_ = Canvas::screen_of(world());
    std::size_t base = 0;
    for (Flat& f : flats_) {
        if (!drawn_still(f, base)) return false;
        base += f.graphics.size();
    }
    return base == items_.size();
}

bool UISystem::note(Flat& f, std::size_t base) {
    for (GroupSeen& g : f.groups) {
        g.alpha = g.group->alpha;
        g.ignore_parent_groups = g.group->ignore_parent_groups;
        g.blocks_raycasts = g.group->blocks_raycasts;
    }
    for (std::size_t i = 0; i < f.graphics.size(); ++i)
        f.graphics_seen[i] = seen(*f.graphics[i]);
    bool all = true;
    for (Watch& w : f.watch) {
        const bool left = as_left(f.nodes[w.node]);
        w.pose = left ? w.transform->pose_version() : kNoPose;
        all = all && left;
    }
    f.item_base = base;
    f.noted = all;
    f.poses_seen = all ? Transform::settled_moves(Transform::settled_ui) : kNoPose;
    return all;
}

// Rectangles top-down from each root canvas that is not still; with `draw`, also what the draw
// list holds, each from the node above it, recomputed only where something moved.
void UISystem::layout_pass(bool draw) {
    flatten();
    bool changed = false;
    if (draw) {
        std::size_t total = 0;
        for (const Flat& f : flats_) total += f.graphics.size();
        if (total != items_.size()) {
            items_.resize(total);
            changed = true;
        }
    }
    // Sliders drive their fill and handle, which may sit anywhere: all of them first, so every
    // canvas below sees what they write.
    for (Flat& f : flats_)
        for (Slider* s : f.sliders) s->update_visuals();
    walk_.assign(flats_.size(), 0);
    bool any = false;
    {
        screen_ = Canvas::screen_of(world());
        std::size_t base = 0;
        for (std::size_t fi = 0; fi < flats_.size(); ++fi) {
            Flat& f = flats_[fi];
            if (!still(f, base, changed)) walk_[fi] = any = true;
            base += f.graphics.size();
        }
    }
    if (changed || any) ++layout_epoch_;
    if (!any) {
        if (changed) ++items_version_;
        // The canvases are as if nothing had moved since.
        laid_writes_ = drawn_writes_ = Transform::writes();
        if (draw) items_structure_ = structure_version();
        return;
    }
    std::size_t base = 0;
    // Asked afresh at each node, as the pass's own refreshes and sliders may move transforms.
    auto still_laid = [this] { return Transform::writes() == laid_writes_; };
    auto still_drawn = [this] { return Transform::writes() == drawn_writes_; };
    for (std::size_t fi = 0; fi < flats_.size(); ++fi) {
        Flat& f = flats_[fi];
        DrawItem* item = draw ? items_.data() + base : nullptr;
        base += f.graphics.size();
        if (!walk_[fi]) continue;
        Node* nodes = f.nodes.data();
        const std::size_t count = f.nodes.size();
        Graphic* const* graphics = f.graphics.data();
        constexpr std::size_t ahead = 16;  // the components live all over the heap: ask for them early
        for (std::size_t i = 0; i < count; ++i) {
            if (i + ahead < count) {
                const Node& next = nodes[i + ahead];
                if (next.rect) {
                    const char* r = reinterpret_cast<const char*>(next.rect);
                    for (std::size_t at = 0; at < sizeof(RectTransform); at += 64) __builtin_prefetch(r + at);
                }
                if (!still_drawn()) __builtin_prefetch(&next.object->transform().local_position());
                if (next.graphic_begin < next.graphic_end) __builtin_prefetch(&graphics[next.graphic_begin]->color);
            }
            Node& n = nodes[i];
            Transform& t = n.object->transform();
            if (RectTransform* rt = n.rect) {
                if (n.parent < 0) {
                    rt->refresh();
                } else {
                    const Node& p = nodes[n.parent];
                    const Rect& parent_rect = p.rect ? p.local : Rect{};
                    if (still_laid() ? !rt->unchanged_in_place(parent_rect) : !rt->unchanged(parent_rect, t.local_position()))
                        rt->refresh_from(parent_rect);
                }
                n.local = rt->local_rect();
            }
            // Sliders drive their fill and handle, which are usually their children.
            if (n.slider) n.slider->update_visuals();
            if (!draw || !n.drawn) continue;
            bool moved;
            if (n.parent < 0) {
                if (!n.fresh && still_drawn()) {
                    moved = false;
                } else {
                    glm::mat4 w = t.local_to_world();
                    moved = n.fresh || !same_bits(w, n.world);
                    n.world = w;
                    f.root_pose = t.pose_version();
                }
                n.blocks = true;
            } else {
                const Node& p = nodes[n.parent];
                moved = n.fresh || p.moved ||
                        (!still_drawn() && (!same_bits(t.local_position(), n.position) ||
                                          !same_bits(t.local_rotation(), n.rotation) || !same_bits(t.local_scale(), n.scale)));
                if (moved) {
                    n.position = t.local_position();
                    n.rotation = t.local_rotation();
                    n.scale = t.local_scale();
                    n.world = p.world * t.local_matrix();
                }
                n.blocks = p.blocks;
            }
            n.moved = moved;
            n.fresh = false;
            if (n.group) n.blocks = (n.group->ignore_parent_groups || n.blocks) && n.group->blocks_raycasts;
            if (n.graphic_begin == n.graphic_end) continue;
            bool corners = moved || !same_bits(n.local, n.corners_rect);
            if (corners) {
                const Rect& r = n.local;
                const glm::mat4& m = n.world;
                auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0.0f, 1.0f)); };
                n.corners = {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
                n.corners_rect = r;
            }
            float groups = group_alpha(f, static_cast<int>(i));
            for (int gi = n.graphic_begin; gi < n.graphic_end; ++gi) {
                Graphic* g = graphics[gi];
                DrawItem& old = item[gi];
                float alpha = g->color.w * groups;
                bool raycastable = n.blocks && g->raycast_target;
                if (corners || old.graphic != g || old.canvas != f.canvas) {
                    if (old.graphic != g || old.canvas != f.canvas || !same_bits(old.corners, n.corners)) {
                        old.graphic = g;
                        old.canvas = f.canvas;
                        old.corners = n.corners;
                        changed = true;
                    }
                }
                if (!same_bits(old.alpha, alpha) || old.raycastable != raycastable) {
                    old.alpha = alpha;
                    old.raycastable = raycastable;
                    changed = true;
                }
            }
        }
    }
    laid_writes_ = Transform::writes();
    if (!draw) {
        if (changed) ++items_version_;
        return;
    }
    drawn_writes_ = laid_writes_;
    items_structure_ = structure_version();
    if (changed) ++items_version_;
    base = 0;
    bool as_left_all = true;
    for (std::size_t fi = 0; fi < flats_.size(); ++fi) {
        if (walk_[fi] && !note(flats_[fi], base)) as_left_all = false;
        base += flats_[fi].graphics.size();
    }
    drawn_refreshes_ = RectTransform::refreshes();
    // Something moved a node behind the pass: the next one reads every transform again.
    if (!as_left_all) laid_writes_ = drawn_writes_ = ~std::uint64_t{0};
}

Object* UISystem::hit_test(Vec2 screen) {
    // Only what the hit reads needs to be as it is now; the render phase lays out the rest.
    if (!hits_still()) layout_pass(true);
    // A pointer resting on a still UI hits what it hit.
    if (hit_epoch_ == layout_epoch_ && same_bits(hit_screen_, screen)) return hit_object_;
    hit_epoch_ = layout_epoch_;
    hit_screen_ = screen;
    hit_object_ = find_hit(screen);
    return hit_object_;
}

Object* UISystem::find_hit(Vec2 screen) const {
    std::size_t base = items_.size();
    for (auto f = flats_.rbegin(); f != flats_.rend(); ++f) {
        base -= f->graphics.size();
        for (std::size_t gi = f->graphics.size(); gi-- > 0;) {
            const DrawItem& item = items_[base + gi];
            if (!item.raycastable) continue;
            // Outside the corners' box (a pixel of slack for rounding) it cannot be inside.
            const auto& k = item.corners;
            float x0 = std::min({k[0].x, k[1].x, k[2].x, k[3].x}), x1 = std::max({k[0].x, k[1].x, k[2].x, k[3].x});
            float y0 = std::min({k[0].y, k[1].y, k[2].y, k[3].y}), y1 = std::max({k[0].y, k[1].y, k[2].y, k[3].y});
            if (screen.x < x0 - 1.0f || screen.x > x1 + 1.0f || screen.y < y0 - 1.0f || screen.y > y1 + 1.0f) continue;
            // RectTransform::contains_screen_point, with the world matrix this pass already made.
            const Node& n = f->nodes[f->graphic_node[gi]];
            Vec3 s = n.object->transform().lossy_scale();
            if (s.x == 0.0f || s.y == 0.0f) continue;
            glm::mat4 inv = glm::inverse(n.world);
            Vec4 o = inv * Vec4(screen, 0.0f, 1.0f);
            Vec4 d = inv * Vec4(0.0f, 0.0f, 1.0f, 0.0f);
            Vec2 p;
            if (std::fabs(d.z) > 1e-6f)
                p = Vec2(o) + Vec2(d) * (-o.z / d.z);
            else if (std::fabs(o.z) < 1e-4f)
                p = Vec2(o);
            else
                continue;
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            if (n.local.contains(p)) return &item.graphic->object();
        }
    }
    return nullptr;
}

const std::vector<UISystem::DrawItem>& UISystem::current_draw_list() {
    layout_pass(true);
    return items_;
}

const std::vector<UISystem::DrawItem>& UISystem::frame_draw_list() {
    // Something was switched off, destroyed or moved in the hierarchy since: build it again.
    if (items_structure_ != structure_version()) layout_pass(true);
    return items_;
}

namespace {
std::vector<Entry> collect(const std::vector<Canvas*>& canvases) {
    std::vector<Entry> out;
    for (Canvas* c : canvases) visit(c->object(), c, true, out);
    return out;
}
}  // namespace

std::vector<UISystem::DrawItem> UISystem::draw_list() const {
    std::vector<DrawItem> out;
    for (const Entry& e : collect(canvases()))
        out.push_back({e.graphic, e.canvas, e.graphic->rect_transform().world_corners(), e.graphic->effective_alpha(),
                       e.raycastable});
    return out;
}

Object* UISystem::raycast(Vec2 screen) const {
    auto entries = collect(canvases());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->raycastable && it->graphic->rect_transform().contains_screen_point(screen))
            return &it->graphic->object();
    return nullptr;
}

Object* UISystem::pointer_target(int pointer_id) const {
    auto it = pointers_.find(pointer_id);
    return it == pointers_.end() ? nullptr : it->second.enter.get();
}

std::optional<Vec2> UISystem::find_visible_text(std::string_view s) {
    // The flattened canvases hold the draw list's graphics in its order; a replay waiting for a
    // text asks every frame, and walking the hierarchy each time cost more than the frame.
    // Only the texts are looked at, listed when the canvas was flattened.
    flatten();
    for (auto f = flats_.rbegin(); f != flats_.rend(); ++f)
        for (auto g = f->texts.rbegin(); g != f->texts.rend(); ++g) {
            Text* text = *g;
            if (text->text != s || text->effective_alpha() <= 0.0f) continue;
            RectTransform& rt = text->rect_transform();
            Rect r = rt.rect();
            if (r.width <= 0.0f || r.height <= 0.0f) continue;
            Vec2 centre = rt.screen_center();
            if (!f->canvas->pixel_rect().contains(centre)) continue;
            return centre;
        }
    return std::nullopt;
}

// ---- Frame -----------------------------------------------------------------------------------

void UISystem::begin_frame() {
    // No layout here: the one of the render phase stands, and the queries pointers make (hit
    // tests) bring the rectangles they read up to date themselves.
    // Kept between frames, so a frame with the mouse alone allocates nothing.
    std::vector<Sample>& samples = samples_;
    samples.clear();
    gather(samples);
    for (const Sample& s : samples) process(s);
    // A finger that vanished without lifting (it should not) still lets go of what it held.
    std::vector<int> gone;
    for (auto& [id, p] : pointers_)
        if (id >= 0 && std::none_of(samples.begin(), samples.end(), [&, id = id](const Sample& s) { return s.id == id; }))
            gone.push_back(id);
    for (int id : gone) {
        Pointer& p = pointers_[id];
        PointerEventData e = event_for(p, Vec2(0.0f));
        release(p, nullptr, e, true);
        hover(p, nullptr, e);
        pointers_.erase(id);
    }
}

void UISystem::render() { layout_pass(true); }

void UISystem::gather(std::vector<Sample>& out) {
    auto* in = world().find_system<InputSystem>();
    if (!in) return;
    const InputSystem::State& st = in->state();
    if (!st.touches.empty()) {
        // The mouse is only the first finger's mirror now.
        mouse_live_ = false;
        for (const Touch& t : st.touches) {
            bool ended = t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled;
            out.push_back({t.finger_id, t.position, t.phase == TouchPhase::began, ended,
                           t.phase == TouchPhase::canceled, !ended});
        }
    } else if (!st.touch_platform) {
        if (st.mouse != last_mouse_ || st.mouse_pressed[0]) mouse_live_ = true;
        if (mouse_live_)
            out.push_back({-1, st.mouse, st.mouse_pressed[0], st.mouse_released[0], false, st.mouse_held[0]});
    }
    last_mouse_ = st.mouse;
}

PointerEventData UISystem::event_for(const Pointer& p, Vec2 delta) const {
    PointerEventData e;
    e.pointer_id = p.id;
    e.position = p.position;
    e.delta = delta;
    e.press_position = p.press_position;
    e.button = 0;
    return e;
}

void UISystem::process(const Sample& s) {
    auto [it, fresh] = pointers_.try_emplace(s.id);
    Pointer& p = it->second;
    p.id = s.id;
    Vec2 delta = fresh ? Vec2(0.0f) : s.position - p.position;
    p.position = s.position;
    Object* target = hit_test(s.position);
    PointerEventData e = event_for(p, delta);

    if (s.down) {
        hover(p, target, e);
        press(p, target, e);
    }
    if (s.up) {
        release(p, target, e, s.canceled);
        if (s.id >= 0) {
            // A lifted finger is over nothing.
            hover(p, nullptr, e);
            pointers_.erase(s.id);
        } else {
            hover(p, target, e);
        }
        return;
    }
    if (p.pressed && !s.held) release(p, target, e, true);  // its release was never seen
    hover(p, target, e);
    if (p.pressed) drag(p, e, delta != Vec2(0.0f));
}

void UISystem::hover(Pointer& p, Object* target, const PointerEventData& e) {
    if (target == p.enter.get() && (target || p.hovered.empty())) return;
    std::vector<Object*> chain;
    for (Object* o = target; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        chain.push_back(o);
    auto old = p.hovered;
    auto in_old = [&](Object* o) {
        return std::any_of(old.begin(), old.end(), [&](const Ref<Object>& r) { return r.get() == o; });
    };
    for (auto& r : old)
        if (Object* o = r.get(); o && std::find(chain.begin(), chain.end(), o) == chain.end())
            send<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.on_pointer_exit(e); });
    for (Object* o : chain)
        if (!in_old(o)) send<PointerEnterHandler>(o, [&](PointerEnterHandler& h) { h.on_pointer_enter(e); });
    p.hovered.clear();
    for (Object* o : chain) p.hovered.push_back(Ref<Object>(o));
    p.enter = Ref<Object>(target);
}

void UISystem::press(Pointer& p, Object* target, PointerEventData& e) {
    p.pressed = true;
    p.dragging = false;
    p.eligible_for_click = true;
    p.press_position = e.press_position = p.position;
    Object* down = find_handler<PointerDownHandler>(target);
    send<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.on_pointer_down(e); });
    // Nothing takes downs: whatever takes the click still owns the press.
    Object* owner = down ? down : find_handler<PointerClickHandler>(target);
    p.press = Ref<Object>(owner);
    Object* dragger = find_handler<DragHandler>(target);
    p.drag = Ref<Object>(dragger);
    p.use_threshold = true;
    if (dragger)
        for (DragHandler* h : handlers_on<DragHandler>(*dragger))
            if (!h->use_drag_threshold()) p.use_threshold = false;
}

void UISystem::release(Pointer& p, Object* target, PointerEventData& e, bool canceled) {
    if (!p.pressed) return;
    Object* owner = p.press.get();
    send<PointerUpHandler>(owner, [&](PointerUpHandler& h) { h.on_pointer_up(e); });
    Object* clicked = find_handler<PointerClickHandler>(target);
    if (!canceled && p.eligible_for_click && owner && owner == clicked) {
        e.click_count = 1;
        send<PointerClickHandler>(owner, [&](PointerClickHandler& h) { h.on_pointer_click(e); });
    }
    if (p.dragging) send<EndDragHandler>(p.drag.get(), [&](EndDragHandler& h) { h.on_end_drag(e); });
    p.pressed = p.dragging = p.eligible_for_click = false;
    p.press.reset();
    p.drag.reset();
}

void UISystem::drag(Pointer& p, PointerEventData& e, bool moved) {
    Object* d = p.drag.get();
    if (!moved || !d) return;
    if (!p.dragging) {
        if (p.use_threshold && vec::distance(p.position, p.press_position) < drag_threshold) return;
        send<BeginDragHandler>(d, [&](BeginDragHandler& h) { h.on_begin_drag(e); });
        p.dragging = true;
    }
    // Dragging something else than what took the press cancels that press.
    if (p.press.get() != d) {
        send<PointerUpHandler>(p.press.get(), [&](PointerUpHandler& h) { h.on_pointer_up(e); });
        p.eligible_for_click = false;
        p.press.reset();
    }
    send<DragHandler>(p.drag.get(), [&](DragHandler& h) { h.on_drag(e); });
}

// ---- Cross-fades -----------------------------------------------------------------------------

void UISystem::start_fade(Graphic& g, float target, float duration, bool ignore_time_scale) {
    stop_fade(g);
    fades_.push_back({Ref<Graphic>(&g), g.color.w, target, duration, 0.0f, ignore_time_scale});
}

void UISystem::stop_fade(const Graphic& g) {
    std::erase_if(fades_, [&](const Fade& f) { return !f.graphic || f.graphic.get() == &g; });
}

bool UISystem::is_fading(const Graphic& g) const {
    return std::any_of(fades_.begin(), fades_.end(), [&](const Fade& f) { return f.graphic.get() == &g; });
}

void UISystem::animation(float dt) {
    auto running = fades_;
    fades_.clear();
    for (Fade& f : running) {
        Graphic* g = f.graphic.get();
        if (!g) continue;
        f.elapsed += f.unscaled ? Time::unscaled_delta() : dt;
        float t = mathf::clamp01(f.elapsed / f.duration);
        g->write_alpha(mathf::lerp(f.from, f.to, t));
        if (t < 1.0f) fades_.push_back(f);
    }
}

}  // namespace engine
