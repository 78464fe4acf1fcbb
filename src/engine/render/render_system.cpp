#include "engine/render/render_system.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/font.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

#include <stb_image_write.h>

#include <algorithm>
#include <bit>
#include <chrono>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>

namespace engine {

namespace {

const RegisterSystem<RenderSystem> registration(90);

const Material& default_material() {
    static const Material m;
    return m;
}

template <class T>
void add_ref(std::vector<Ref<T>>& v, T& c) {
    for (auto& r : v)
        if (r.get() == &c) return;
    v.emplace_back(&c);
}

template <class T>
void remove_ref(std::vector<Ref<T>>& v, T& c) {
    std::erase_if(v, [&](const Ref<T>& r) { return r.get() == &c || !r; });
}

template <class T>
std::vector<T*> live(const std::vector<Ref<T>>& v) {
    std::vector<T*> out;
    out.reserve(v.size());
    for (const auto& r : v)
        if (T* c = r.get())
            if (c->is_active_and_enabled()) out.push_back(c);
    return out;
}

void tell_visibility(Object& o, bool visible) {
    const std::vector<Behaviour*>& listeners = o.visibility_listeners();
    if (listeners.empty()) return;
    // Held by reference: a handler may add or destroy components, and the list is made again.
    std::vector<Ref<Behaviour>> targets;
    targets.reserve(listeners.size());
    for (Behaviour* b : listeners)
        if (b->alive() && b->enabled()) targets.emplace_back(b);
    for (auto& t : targets) {
        Behaviour* b = t.get();
        if (!b || !b->enabled()) continue;
        if (visible)
            b->on_became_visible();
        else
            b->on_became_invisible();
    }
}

// What choosing a renderer's lights needs of each light, read once a frame.
struct LightPick {
    LightType type;
    float intensity;
    float range;
    Vec3 position;
};

struct Ranked {
    int index;
    float key;
};

// Keeps the `max` lowest keys seen so far in order, a later one after an equal earlier one (as a
// stable sort would leave them).
void insert_ranked(Ranked* slots, int& n, int max, Ranked c) {
    int at = n;
    while (at > 0 && c.key < slots[at - 1].key) --at;
    if (at >= max) return;
    if (n < max) ++n;
    for (int j = n - 1; j > at; --j) slots[j] = slots[j - 1];
    slots[at] = c;
}

// Indices into `all` of the lights a box is drawn with: directional lights by intensity, then
// point and spot lights that reach it, nearest first; at most the quality level's number. A
// handful of slots filled in order: no sort and no allocation per renderer.
int pick_lights(const Bounds& b, const std::vector<LightPick>& all, int* out) {
    int max = std::min(Quality::current().max_lights, kMaxLightsPerDraw);
    if (max <= 0) return 0;
    Vec3 centre = b.center();
    Ranked dir[kMaxLightsPerDraw], local[kMaxLightsPerDraw];
    int ndir = 0, nlocal = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const LightPick& l = all[i];
        if (l.intensity <= 0.0f) continue;
        if (l.type == LightType::directional) {
            insert_ranked(dir, ndir, max, {static_cast<int>(i), -l.intensity});
        } else {
            if (b.sqr_distance(l.position) >= l.range * l.range) continue;
            insert_ranked(local, nlocal, max, {static_cast<int>(i), vec::distance(l.position, centre)});
        }
    }
    int n = 0;
    for (int i = 0; i < ndir; ++i) out[n++] = dir[i].index;
    for (int i = 0; i < nlocal && n < max; ++i) out[n++] = local[i].index;
    return n;
}

// The frame's lights and what choosing them reads of each.
void gather_lights(const std::vector<Light*>& lights, FrameData& f, std::vector<LightPick>& picks) {
    picks.reserve(lights.size());
    for (Light* l : lights) {
        picks.push_back({l->type, l->intensity, l->range, l->transform().position()});
        DrawLight d;
        d.type = l->type;
        d.position = l->transform().position();
        d.direction = l->transform().forward();
        d.color = Vec3(l->color) * l->intensity;
        d.range = l->range;
        d.spot_angle = l->spot_angle;
        f.lights.push_back(d);
    }
}

// Frustum::intersects with each plane's nearest-corner choice made once, starting from the plane
// that turned the box away last time (usually the one that does again). Planes are tested with
// the same arithmetic, so the answer is the same.
class CullPlanes {
public:
    explicit CullPlanes(const Frustum& f) {
        for (int k = 0; k < 6; ++k) {
            const Vec4& pl = f.planes[static_cast<std::size_t>(k)];
            planes_[k] = pl;
            pick_[k][0] = pl.x >= 0 ? 3 : 0;
            pick_[k][1] = pl.y >= 0 ? 4 : 1;
            pick_[k][2] = pl.z >= 0 ? 5 : 2;
        }
    }
    bool intersects(const Bounds& b, std::uint8_t& first) const {
        const float c[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
        if (outside(c, first)) return false;
        for (int k = 0; k < 6; ++k)
            if (k != first && outside(c, k)) {
                first = static_cast<std::uint8_t>(k);
                return false;
            }
        return true;
    }

    const Vec4& plane(int k) const { return planes_[k]; }
    // The row (min x, y, z, max x, y, z) of plane k's corner furthest along its normal, on axis a.
    std::uint8_t far_row(int k, int a) const { return pick_[k][a]; }

private:
    bool outside(const float* c, int k) const {
        const Vec4& pl = planes_[k];
        return pl.x * c[pick_[k][0]] + pl.y * c[pick_[k][1]] + pl.z * c[pick_[k][2]] + pl.w < 0;
    }
    Vec4 planes_[6];
    std::uint8_t pick_[6][3];
};

// Whether the tree's nodes may answer for their boxes: planes unit-sized and finite with a bounded
// offset, so that no sum over a box in the tree overflows or meets a NaN. Then rounding keeps
// order (a box inside a node never sums past the node's corner), and a node's corner tested with
// a box's own arithmetic decides every box in it as that box's test would.
bool node_planes_hold(const Frustum& f) {
    for (const Vec4& pl : f.planes)
        if (!(std::fabs(pl.x) <= 2.0f && std::fabs(pl.y) <= 2.0f && std::fabs(pl.z) <= 2.0f && std::fabs(pl.w) <= 1e18f))
            return false;
    return true;
}

// A stable sort of the draws by distance done on (distance, index) keys: each draw is copied
// once instead of being moved about by the sort.
template <class Before>
void sort_draws(std::vector<DrawMesh>& draws, std::vector<DrawMesh>& scratch,
                std::vector<std::pair<float, std::uint32_t>>& keys, Before before) {
    keys.clear();
    for (std::size_t i = 0; i < draws.size(); ++i) keys.emplace_back(draws[i].distance, static_cast<std::uint32_t>(i));
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    scratch.clear();
    scratch.reserve(draws.size());
    for (const auto& k : keys) scratch.push_back(draws[k.second]);
    draws.swap(scratch);
}

// Renderers join the tree once their bounds have held this many passes.
constexpr std::uint8_t kSettled = 16;
constexpr std::uint32_t kLeafSize = 8;
// Boxes further out than this, inside out or not finite stay out of the tree, so that a node's
// test can neither overflow nor meet a NaN.
constexpr float kTreeReach = 1e15f;

bool fits_tree(const Bounds& b) {
    for (int a = 0; a < 3; ++a)
        if (!(b.min[a] <= b.max[a] && b.min[a] >= -kTreeReach && b.max[a] <= kTreeReach)) return false;
    return true;
}

// Bounds::transformed with each of the eight corners' products taken once: a corner through the
// matrix is (m0 x + m1 y) + (m2 z + m3 1), and each product is one of two, so every corner comes
// out bit for bit as there, from seven products of a column instead of thirty-two.
Bounds carried(const Bounds& b, const glm::mat4& m) {
#if defined(__SSE2__)
    // The same sums a column at a time; the minimum and maximum taken as glm's, (w < lo ? w : lo)
    // and (hi < w ? w : hi), which is what these instructions do, NaN and signed zero alike.
    __m128 c0 = _mm_loadu_ps(&m[0].x), c1 = _mm_loadu_ps(&m[1].x), c2 = _mm_loadu_ps(&m[2].x), c3 = _mm_loadu_ps(&m[3].x);
    const __m128 xs[2] = {_mm_mul_ps(c0, _mm_set1_ps(b.min.x)), _mm_mul_ps(c0, _mm_set1_ps(b.max.x))};
    const __m128 ys[2] = {_mm_mul_ps(c1, _mm_set1_ps(b.min.y)), _mm_mul_ps(c1, _mm_set1_ps(b.max.y))};
    const __m128 zs[2] = {_mm_mul_ps(c2, _mm_set1_ps(b.min.z)), _mm_mul_ps(c2, _mm_set1_ps(b.max.z))};
    const __m128 t = _mm_mul_ps(c3, _mm_set1_ps(1.0f));
    // Corner i takes x from bit 0, y from bit 1 and z from bit 2, folded in in that order; the
    // sums (z + t) shared by four corners each are the same operation either way.
    const __m128 zt[2] = {_mm_add_ps(zs[0], t), _mm_add_ps(zs[1], t)};
    const __m128 xy[4] = {_mm_add_ps(xs[0], ys[0]), _mm_add_ps(xs[1], ys[0]), _mm_add_ps(xs[0], ys[1]),
                          _mm_add_ps(xs[1], ys[1])};
    __m128 lo = _mm_add_ps(xy[0], zt[0]), hi = lo;
    auto fold = [&](__m128 w) {
        lo = _mm_min_ps(w, lo);
        hi = _mm_max_ps(w, hi);
    };
    fold(_mm_add_ps(xy[1], zt[0]));
    fold(_mm_add_ps(xy[2], zt[0]));
    fold(_mm_add_ps(xy[3], zt[0]));
    fold(_mm_add_ps(xy[0], zt[1]));
    fold(_mm_add_ps(xy[1], zt[1]));
    fold(_mm_add_ps(xy[2], zt[1]));
    fold(_mm_add_ps(xy[3], zt[1]));
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    Bounds out;
    out.min = Vec3(l[0], l[1], l[2]);
    out.max = Vec3(h[0], h[1], h[2]);
    return out;
#else
    const Vec4 xs[2] = {m[0] * b.min.x, m[0] * b.max.x};
    const Vec4 ys[2] = {m[1] * b.min.y, m[1] * b.max.y};
    const Vec4 zs[2] = {m[2] * b.min.z, m[2] * b.max.z};
    const Vec4 t = m[3] * 1.0f;
    Bounds out;
    for (int i = 0; i < 8; ++i) {
        Vec3 w = Vec3((xs[i & 1] + ys[(i >> 1) & 1]) + (zs[(i >> 2) & 1] + t));
        if (i == 0)
            out.min = out.max = w;
        else
            out.encapsulate(w);
    }
    return out;
#endif
}

bool g_owns_measurer = false;
bool g_owns_hook = false;

}  // namespace

// Complete before the constructor and destructor, which make and free views_.
struct RenderSystem::View {
    Frustum frustum;
    LayerMask mask;
    CullPlanes cull;
    View(const Frustum& f, LayerMask m) : frustum(f), mask(m), cull(f) {}
};

RenderSystem::RenderSystem(World& w) : System(w), backend_(std::make_unique<NullBackend>()) {
    RenderSettings::reset();
    LightmapSettings::reset();
    ScreenBlood::set_strength(0.0f);
    Quality::set_level(Quality::count - 1);
    // The UI lays text out with the same metrics the renderer draws with.
    if (FontLibrary::get().available()) {
        Text::width_measurer() = [](const Text& t) {
            return FontLibrary::get().measure(t.text, static_cast<float>(t.font_size), t.font);
        };
        g_owns_measurer = true;
    }
    if (!w.config().headless) {
        screenshot_hook() = [this](const std::string& path) { return screenshot(path); };
        g_owns_hook = true;
    }
}

RenderSystem::~RenderSystem() {
    if (g_owns_measurer) {
        Text::width_measurer() = nullptr;
        g_owns_measurer = false;
    }
    if (g_owns_hook) {
        screenshot_hook() = nullptr;
        g_owns_hook = false;
    }
}

bool RenderSystem::attach_gl_context(int width, int height, unsigned framebuffer) {
    std::string why;
    auto gl = make_gl_backend(width, height, framebuffer, &why);
    if (!gl) {
        log::error("render: cannot draw with OpenGL: {}", why);
        return false;
    }
    backend_ = std::move(gl);
    gl_ = true;
    width_ = width;
    height_ = height;
    if (auto* in = world().find_system<InputSystem>()) in->set_screen_size(width, height);
    screenshot_hook() = [this](const std::string& path) { return screenshot(path); };
    g_owns_hook = true;
    log::info("render: OpenGL backend, {}x{}", width, height);
    return true;
}

void RenderSystem::detach_gl_context() {
    backend_ = std::make_unique<NullBackend>();
    gl_ = false;
}

void RenderSystem::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    backend_->resize(width, height);
    if (auto* in = world().find_system<InputSystem>()) in->set_screen_size(width, height);
}

Vec2 RenderSystem::screen_size() const {
    if (gl_) return Vec2(width_, height_);
    if (auto* in = world().find_system<InputSystem>()) return Vec2(in->state().width, in->state().height);
    return Vec2(world().config().screen_width, world().config().screen_height);
}

void RenderSystem::scene_loaded(Scene&) {
    RenderSettings::sync_with_scene();
    if (gl_) prepare_variants();
}

namespace {
// What the scene's settings and the quality give every frame: its scale, fog and ambient light.
void scene_look(FrameData& f, const QualityLevel& q) {
    f.resolution_scale = q.resolution_scale;
    f.fog = RenderSettings::fog();
    f.fog_color = RenderSettings::fog_color();
    f.fog_start = RenderSettings::fog_start();
    f.fog_end = RenderSettings::fog_end();
    f.ambient = RenderSettings::ambient_light();
}
}  // namespace

// Built on first use, a shader variant stalls the frame that first draws with it (the software
// renderer compiles its pixel code then): at a scene's load, while its loading screen still
// shows, every renderer of the scene is offered with the lights it has now, and particles, the UI
// and the post pass likewise. Not with the lights that are dark now lit as well: every order of
// kinds that could make was hundreds of variants, seconds of a first load on a fresh machine.
void RenderSystem::prepare_variants() {
    Camera* cam = main_camera();
    if (!cam) return;
    ++pass_;
    FrameData w;
    Vec2 screen = screen_size();
    w.width = static_cast<int>(screen.x);
    w.height = static_cast<int>(screen.y);
    const QualityLevel& q = Quality::current();
    scene_look(w, q);
    w.has_camera = true;
    w.view = cam->view_matrix();
    w.projection = cam->projection_matrix();
    w.camera_position = cam->transform().position();
    w.viewport = cam->pixel_rect();
    if (auto* dv = cam->object().get_component<DoubleVision>(); dv && dv->enabled()) w.double_vision = mathf::clamp01(dv->amount);
    if (auto* sb = cam->object().get_component<ScreenBlood>(); sb && sb->enabled())
        w.blood = std::min(ScreenBlood::strength(), 1.0f);

    std::vector<LightPick> picks;
    gather_lights(lights(), w, picks);
    for (std::size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i]) continue;
        MeshRenderer* r = slots_[i].mesh_renderer;
        if (!r || !r->mesh || !r->is_active_and_enabled() || !cam->culling_mask.contains(r->object().layer())) continue;
        DrawMesh d;
        d.mesh = r->mesh.get();
        d.material = r->shared_material() ? r->shared_material().get() : &default_material();
        d.model = r->transform().local_to_world();
        auto& list = d.material->blend == BlendMode::opaque ? w.opaque : w.see_through;
        if (!d.material->lit) {
            list.push_back(d);
            continue;
        }
        LightmapSample lm = LightmapSettings::for_renderer(*r);
        d.lightmap_tint = lm.tint;
        d.lightmap = lm.texture.get();
        d.lightmap_scale_offset = r->lightmap_scale_offset;
        d.light_count = pick_lights(bounds_of(i), picks, d.lights.data());
        list.push_back(d);
    }
    for (ParticleSystem* p : world().find_objects_of_type<ParticleSystem>(true)) {
        DrawParticles d;
        d.texture = p->texture.get();
        d.blend = p->blend;
        d.positions.push_back(w.camera_position + cam->transform().forward());
        d.sizes.push_back(p->size);
        d.colors.push_back(Color(1.0f));
        w.particles.push_back(std::move(d));
    }
    // Every picture and text of the UI, shown or not yet, in one pixel of a canvas.
    for (Graphic* g : world().find_objects_of_type<Graphic>(true)) {
        if (!dynamic_cast<Image*>(g) && !dynamic_cast<Text*>(g)) continue;
        Canvas* canvas = nullptr;
        for (Transform* t = &g->transform(); t && !canvas; t = t->parent()) canvas = t->object().get_component<Canvas>();
        if (!canvas) continue;
        UISystem::DrawItem item{g, canvas, {Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(1, 0, 0)}, 1.0f, false};
        w.ui.push_back(item);
    }
    const auto t0 = std::chrono::steady_clock::now();
    backend_->prepare(w);
    log::debug("render: {} draws readied in {:.0f} ms", w.opaque.size() + w.see_through.size() + w.particles.size() + w.ui.size(),
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

void RenderSystem::render() {
    ++pass_;
    simulate_particles();
    update_visibility();
    in_render_ = true;
    draw_frame();
    in_render_ = false;
}

void RenderSystem::draw_frame() {
    if (!in_render_) ++pass_;  // drawn on request: bounds are taken afresh
    if (!skip_frame_data_) build_frame();
    backend_->draw(frame_);
}

bool RenderSystem::screenshot(const std::string& png_path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!backend_->read_pixels(w, h, rgba)) {
        log::info("screenshot {}: nothing drawn ({} backend)", png_path, backend_->name());
        return false;
    }
    // Files store the top row first. The window shows no alpha: what blending left in the target's
    // would show as see-through holes in the file.
    std::vector<std::uint8_t> flipped(rgba.size());
    std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&flipped[(h - 1 - y) * row], &rgba[y * row], row);
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (!stbi_write_png(png_path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
        log::warn("screenshot: cannot write {}", png_path);
        return false;
    }
    return true;
}

void RenderSystem::add(Camera& c) { add_ref(cameras_, c); }
void RenderSystem::remove(Camera& c) { remove_ref(cameras_, c); }
void RenderSystem::add(Light& l) { add_ref(lights_, l); }
void RenderSystem::remove(Light& l) { remove_ref(lights_, l); }
void RenderSystem::add(ParticleSystem& p) { add_ref(particles_, p); }
void RenderSystem::remove(ParticleSystem& p) { remove_ref(particles_, p); }
void RenderSystem::add(LensFlare& f) { add_ref(flares_, f); }
void RenderSystem::remove(LensFlare& f) { remove_ref(flares_, f); }
void RenderSystem::add(Renderer& r) {
    if (r.slot_ >= 0 && static_cast<std::size_t>(r.slot_) < renderers_.size() && renderers_[r.slot_].get() == &r) return;
    r.slot_ = static_cast<int>(renderers_.size());
    renderers_.emplace_back(&r);
    Slot c;
    c.mesh_renderer = dynamic_cast<MeshRenderer*>(&r);
    c.transform = &r.transform();
    c.visible = r.visible_;
    slots_.push_back(c);
    poses_.emplace_back();
    structure_seen_ = 0;  // its flags are read at the next walk
    listened_stale_ = true;
}

// Inline: every walk asks it of every renderer.
inline const Bounds& RenderSystem::bounds_of(std::size_t i) {
    Slot& c = slots_[i];
    if (c.pass != pass_) {
        c.pass = pass_;
        // A mesh renderer whose transform has not moved, with the mesh as it was, keeps its bounds.
        MeshRenderer* mr = c.mesh_renderer;
        const Mesh* mesh = mr ? mr->mesh.get() : nullptr;
        if (!mesh || c.mesh != mesh || c.mesh_version != mesh->version() || c.pose_version != c.transform->pose_version())
            remake_bounds(i, mesh);
    }
    return c.bounds;
}

void RenderSystem::remake_bounds(std::size_t i, const Mesh* mesh) {
    Slot& c = slots_[i];
    if (!mesh) {
        c.mesh = nullptr;
        if (c.in_tree) {
            leave_tree(c);  // tree members have a mesh (the walk reads it)
            ++tree_left_;
        }
        set_bounds(i, renderers_[i].get()->bounds());
        return;
    }
    Pose& p = poses_[i];
    const Transform& t = *c.transform;
    bool same_mesh = c.mesh == mesh && c.mesh_version == mesh->version();
    if (same_mesh && c.pose_version == t.pose_version()) return;
    bool root = !t.parent();
    // A root one written back to the same pose keeps them too.
    if (same_mesh && c.root && root && p.position == t.local_position() && p.rotation == t.local_rotation() &&
        p.scale == t.local_scale()) {
        c.pose_version = t.pose_version();
        return;
    }
    c.mesh = mesh;
    c.mesh_version = mesh->version();
    c.root = root;
    // Read back only while it stays a root (c.root): one riding a parent skips the copy.
    if (root) {
        p.position = t.local_position();
        p.rotation = t.local_rotation();
        p.scale = t.local_scale();
    }
    // As MeshRenderer::bounds().
    set_bounds(i, carried(mesh->bounds(), t.local_to_world()));
    c.pose_version = t.pose_version();
}

void RenderSystem::set_bounds(std::size_t i, const Bounds& b) {
    Slot& c = slots_[i];
    if (!(c.bounds.min == b.min && c.bounds.max == b.max)) {
        c.still = 0;
        if (c.in_tree) {
            leave_tree(c);  // answered box by box until the tree is built again
            ++tree_left_;
        }
    }
    c.bounds = b;
}

void RenderSystem::compact_renderers() {
    drop_tree();  // it holds slot numbers
    std::size_t n = 0;
    for (std::size_t i = 0; i < renderers_.size(); ++i)
        if (Renderer* r = renderers_[i].get()) {
            r->slot_ = static_cast<int>(n);
            slots_[n] = slots_[i];
            poses_[n] = poses_[i];
            renderers_[n++] = renderers_[i];
        }
    renderers_.resize(n);
    slots_.resize(n);
    poses_.resize(n);
    renderer_holes_ = 0;
    listened_stale_ = true;
}

void RenderSystem::remove(Renderer& r) {
    // The slot is emptied, and the list closed up once it is half holes: a scene of thousands
    // unloads in linear time.
    if (r.slot_ >= 0 && static_cast<std::size_t>(r.slot_) < renderers_.size() && renderers_[r.slot_].get() == &r) {
        renderers_[r.slot_].reset();
        Slot& s = slots_[r.slot_];
        s.live = false;
        if (s.in_tree) {
            leave_tree(s);
            ++tree_left_;
        }
        r.slot_ = -1;
        if (++renderer_holes_ > 64 && renderer_holes_ * 2 > renderers_.size() && !walking_) compact_renderers();
    }
    // Switched off or deactivated while seen: it leaves the view at the next render phase, unless
    // it is back by then. A destroyed one reads empty there and its object hears nothing.
    if (r.visible_) leaving_.emplace_back(&r);
}

namespace {

// Enabled cameras on active objects by depth, stable: an insertion sort of the handful there are,
// into a list whose room is kept.
void live_cameras(const std::vector<Ref<Camera>>& all, std::vector<Camera*>& out) {
    out.clear();
    for (const auto& r : all)
        if (Camera* c = r.get())
            if (c->is_active_and_enabled()) {
                std::size_t at = out.size();
                out.push_back(c);
                for (; at > 0 && c->depth < out[at - 1]->depth; --at) out[at] = out[at - 1];
                out[at] = c;
            }
}

}  // namespace

std::vector<Camera*> RenderSystem::cameras() const {
    std::vector<Camera*> out;
    live_cameras(cameras_, out);
    return out;
}

Camera* RenderSystem::main_camera() const {
    for (const auto& r : cameras_)
        if (Camera* c = r.get())
            if (c->is_active_and_enabled() && c->object().compare_tag("MainCamera")) return c;
    return nullptr;
}

std::vector<Light*> RenderSystem::lights() const { return live(lights_); }

std::vector<Light*> RenderSystem::lights_for(const Renderer& r) const {
    std::vector<Light*> all = lights();
    std::vector<LightPick> picks;
    picks.reserve(all.size());
    for (Light* l : all) picks.push_back({l->type, l->intensity, l->range, l->transform().position()});
    std::array<int, kMaxLightsPerDraw> chosen{};
    int n = pick_lights(r.bounds(), picks, chosen.data());
    std::vector<Light*> out;
    for (int i = 0; i < n; ++i) out.push_back(all[static_cast<std::size_t>(chosen[i])]);
    return out;
}

void RenderSystem::simulate_particles() {
    float dt = Time::delta();
    for (ParticleSystem* p : live(particles_)) p->simulate(dt);
}

// Renderer by renderer, as the frame camera's view first: whether any view that has its layer sees it.
bool RenderSystem::sees(std::size_t i, const std::vector<View>& views, bool keep_hits) {
    Slot& s = slots_[i];
    const Bounds& b = bounds_of(i);
    for (std::size_t v = 0; v < views.size(); ++v) {
        if (!views[v].mask.contains(s.layer)) continue;
        std::uint8_t other_first = 0;
        bool hit = views[v].cull.intersects(b, v == 0 ? s.first_plane : other_first);
        if (v == 0 && keep_hits) {
            s.hit = hit;
            s.hit_pass = pass_;
        }
        if (hit) return true;
    }
    return false;
}

void RenderSystem::drop_tree() {
    ++tree_version_;
    for (std::uint32_t i : tree_slots_)
        if (i < slots_.size() && slots_[i].in_tree) leave_tree(slots_[i]);
    tree_.clear();
    wide_.clear();
    tree_slots_.clear();
    for (auto& a : tree_box_) a.clear();
    tree_hits_.clear();
    tree_visible_.clear();
    tree_masks_.clear();
    tree_masks_stale_ = true;
    tree_members_ = tree_left_ = 0;
}

void RenderSystem::build_tree() {
    drop_tree();
    tree_pass_ = pass_;
    ++tree_version_;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        // Only mesh renderers: the walk's check that their bounds hold needs the mesh.
        if (!s.live || !s.mesh || s.still < kSettled || !fits_tree(s.bounds)) continue;
        tree_slots_.push_back(static_cast<std::uint32_t>(i));
        s.in_tree = true;
        s.transform->watch_settled(true, Transform::settled_render);
    }
    tree_members_ = tree_slots_.size();
    if (tree_slots_.empty()) return;
    tree_.reserve(2 * tree_slots_.size() / kLeafSize + 2);
    // Halves at the median of the centres along their widest spread, depth first.
    auto centre = [&](std::uint32_t i, int a) { return slots_[i].bounds.min[a] + slots_[i].bounds.max[a]; };
    struct Todo {
        std::uint32_t first, count, parent;
    };
    std::vector<Todo> todo{{0, static_cast<std::uint32_t>(tree_slots_.size()), ~0u}};
    while (!todo.empty()) {
        Todo t = todo.back();
        todo.pop_back();
        auto index = static_cast<std::uint32_t>(tree_.size());
        if (t.parent != ~0u) tree_[t.parent].right = index;
        TreeNode n;
        n.first = t.first;
        n.count = t.count;
        const Bounds& b0 = slots_[tree_slots_[t.first]].bounds;
        n.box = b0;
        Vec3 lo(centre(tree_slots_[t.first], 0), centre(tree_slots_[t.first], 1), centre(tree_slots_[t.first], 2)), hi = lo;
        for (std::uint32_t k = t.first; k < t.first + t.count; ++k) {
            const Bounds& b = slots_[tree_slots_[k]].bounds;
            n.box.min = glm::min(n.box.min, b.min);
            n.box.max = glm::max(n.box.max, b.max);
            Vec3 c(centre(tree_slots_[k], 0), centre(tree_slots_[k], 1), centre(tree_slots_[k], 2));
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        tree_.push_back(n);
        if (t.count <= kLeafSize) continue;
        Vec3 spread = hi - lo;
        int a = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
        std::uint32_t half = t.count / 2;
        auto* base = tree_slots_.data() + t.first;
        std::nth_element(base, base + half, base + t.count, [&](std::uint32_t x, std::uint32_t y) {
            float cx = centre(x, a), cy = centre(y, a);
            return cx < cy || (cx == cy && x < y);
        });
        // The first half next (it follows its parent), the second once that is done.
        todo.push_back({t.first + half, t.count - half, index});
        todo.push_back({t.first, half, ~0u});
    }
    wide_.reserve(tree_.size() / 2 + 1);
    widen(0);
    std::size_t padded = tree_slots_.size() + kTreePad;
    for (auto& a : tree_box_) a.assign(padded, 0.0f);
    tree_hits_.assign(padded, 0);
    tree_visible_.assign(padded, 0);
    tree_masks_.assign(padded, 0);
    tree_masks_stale_ = true;
    turning_.reserve(tree_slots_.size());
    for (std::size_t k = 0; k < tree_slots_.size(); ++k) {
        Slot& s = slots_[tree_slots_[k]];
        s.tree_pos = static_cast<std::uint32_t>(k);
        tree_visible_[k] = s.visible;
        for (int a = 0; a < 3; ++a) {
            tree_box_[a][k] = s.bounds.min[a];
            tree_box_[3 + a][k] = s.bounds.max[a];
        }
    }
}

namespace {

// Sets `bit` in hits[first, first + count), eight at a time (hits padded by at least eight).
void mark_all(std::uint8_t* hits, std::uint8_t bit, std::uint32_t first, std::uint32_t count) {
    const std::uint64_t spread = 0x0101010101010101ull * bit;
    std::uint8_t* p = hits + first;
    std::uint8_t* const end = p + count;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        w |= spread;
        std::memcpy(p, &w, sizeof w);
    }
    // The rest in one word too: the arrays are padded past their last member, and the bytes
    // beyond the range are or'ed with nothing.
    if (p != end) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        w |= spread & (~std::uint64_t{0} >> (64 - 8 * (end - p)));
        std::memcpy(p, &w, sizeof w);
    }
}

// Bit j of a four-bit mask as byte j of a word: the hits of four members set at once.
constexpr std::uint32_t spread_bits(unsigned m) {
    return (m & 1u) | (m >> 1 & 1u) << 8 | (m >> 2 & 1u) << 16 | (m >> 3 & 1u) << 24;
}
constexpr std::uint32_t kSpread[16] = {
    spread_bits(0),  spread_bits(1),  spread_bits(2),  spread_bits(3),  spread_bits(4),  spread_bits(5),
    spread_bits(6),  spread_bits(7),  spread_bits(8),  spread_bits(9),  spread_bits(10), spread_bits(11),
    spread_bits(12), spread_bits(13), spread_bits(14), spread_bits(15)};

// The tree's boxes from tree_box_ tested against a frustum's planes: for each plane the arrays
// its corner furthest along the normal is read from, and the plane itself.
struct BoxPlanes {
    const float* c[6][3];
    float n[6][4];
    // For each plane the rows of a box (min x, y, z, max x, y, z) of its corner furthest along the
    // normal, and of the nearest one.
    std::uint8_t far[6][3], near[6][3];
#if defined(__SSE2__)
    __m128 nv[6][4];  // n spread over four lanes
#endif
    BoxPlanes(const CullPlanes& cull, const std::array<std::vector<float>, 6>& box) {
        for (int k = 0; k < 6; ++k) {
            const Vec4& pl = cull.plane(k);
            // The choice CullPlanes made already; the near corner is on the other side.
            for (int a = 0; a < 3; ++a) {
                const std::uint8_t f = cull.far_row(k, a);
                far[k][a] = f;
                near[k][a] = static_cast<std::uint8_t>(f < 3 ? f + 3 : f - 3);
            }
            for (int a = 0; a < 3; ++a) c[k][a] = box[far[k][a]].data();
            for (int a = 0; a < 4; ++a) n[k][a] = pl[a];
#if defined(__SSE2__)
            for (int a = 0; a < 4; ++a) nv[k][a] = _mm_set1_ps(pl[a]);
#endif
        }
    }

    // The four children's boxes of a node against each plane in `cuts`, with the boxes' own sums:
    // bit j of `out`, child j's far corner lies behind one of them (so does every box in it);
    // bit k of in[j], child j's near corner lies in front of plane k (so does every box in it).
    template <class Node>
    void test_children(const Node& node, unsigned cuts, unsigned& out, unsigned* in) const {
#if defined(__SSE2__)
        auto rows = [&](std::uint8_t r) { return _mm_load_ps(node.box[r]); };
        __m128 behind = _mm_setzero_ps();
        __m128i front = _mm_setzero_si128();
        for (unsigned m = cuts; m != 0; m &= m - 1) {
            const int q = std::countr_zero(m);
            __m128 d = _mm_add_ps(_mm_mul_ps(nv[q][0], rows(far[q][0])), _mm_mul_ps(nv[q][1], rows(far[q][1])));
            d = _mm_add_ps(_mm_add_ps(d, _mm_mul_ps(nv[q][2], rows(far[q][2]))), nv[q][3]);
            __m128 e = _mm_add_ps(_mm_mul_ps(nv[q][0], rows(near[q][0])), _mm_mul_ps(nv[q][1], rows(near[q][1])));
            e = _mm_add_ps(_mm_add_ps(e, _mm_mul_ps(nv[q][2], rows(near[q][2]))), nv[q][3]);
            behind = _mm_or_ps(behind, _mm_cmplt_ps(d, _mm_setzero_ps()));
            front = _mm_or_si128(front, _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(e, _mm_setzero_ps())),
                                                      _mm_set1_epi32(1 << q)));
        }
        out = static_cast<unsigned>(_mm_movemask_ps(behind));
        alignas(16) std::uint32_t f[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(f), front);
        for (int j = 0; j < 4; ++j) in[j] = f[j];
#else
        out = 0;
        for (int j = 0; j < 4; ++j) {
            in[j] = 0;
            for (unsigned m = cuts; m != 0; m &= m - 1) {
                const int q = std::countr_zero(m);
                float d = n[q][0] * node.box[far[q][0]][j] + n[q][1] * node.box[far[q][1]][j] +
                          n[q][2] * node.box[far[q][2]][j] + n[q][3];
                float e = n[q][0] * node.box[near[q][0]][j] + n[q][1] * node.box[near[q][1]][j] +
                          n[q][2] * node.box[near[q][2]][j] + n[q][3];
                if (d < 0) out |= 1u << j;
                if (e >= 0) in[j] |= 1u << q;
            }
        }
#endif
    }

    // test() for a leaf's at most eight boxes: both groups of four at once, the second worked out
    // even when empty (the arrays are padded; lanes past the leaf are dropped).
    void test_leaf(std::uint8_t* hits, std::uint8_t bit, std::uint32_t first, std::uint32_t count, unsigned cuts) const {
#if defined(__SSE2__)
        __m128 out0 = _mm_setzero_ps(), out1 = _mm_setzero_ps();
        for (unsigned m = cuts; m != 0; m &= m - 1) {
            const int q = std::countr_zero(m);
            const float* x = c[q][0] + first;
            const float* y = c[q][1] + first;
            const float* z = c[q][2] + first;
            __m128 d0 = _mm_add_ps(_mm_mul_ps(nv[q][0], _mm_loadu_ps(x)), _mm_mul_ps(nv[q][1], _mm_loadu_ps(y)));
            __m128 d1 = _mm_add_ps(_mm_mul_ps(nv[q][0], _mm_loadu_ps(x + 4)), _mm_mul_ps(nv[q][1], _mm_loadu_ps(y + 4)));
            d0 = _mm_add_ps(_mm_add_ps(d0, _mm_mul_ps(nv[q][2], _mm_loadu_ps(z))), nv[q][3]);
            d1 = _mm_add_ps(_mm_add_ps(d1, _mm_mul_ps(nv[q][2], _mm_loadu_ps(z + 4))), nv[q][3]);
            out0 = _mm_or_ps(out0, _mm_cmplt_ps(d0, _mm_setzero_ps()));
            out1 = _mm_or_ps(out1, _mm_cmplt_ps(d1, _mm_setzero_ps()));
        }
        const unsigned lanes = (1u << count) - 1u;  // count <= 8
        const unsigned in = lanes & ~(static_cast<unsigned>(_mm_movemask_ps(out0)) |
                                      static_cast<unsigned>(_mm_movemask_ps(out1)) << 4);
        for (unsigned g = 0; g < 2; ++g) {
            const unsigned part = in >> (4 * g) & 0xfu;
            if (part == 0) continue;
            std::uint32_t word;
            std::memcpy(&word, hits + first + 4 * g, sizeof word);
            word |= kSpread[part] * bit;
            std::memcpy(hits + first + 4 * g, &word, sizeof word);
        }
#else
        test(hits, bit, first, count, cuts);
#endif
    }

    // Sets `bit` in hits[k] for each k in [first, first + count) whose box is in front of every
    // plane in `cuts`, four boxes at a time: Frustum::intersects's sum for each plane, the same
    // products added in the same order, so each answer is that test's. Planes not in `cuts` have
    // a node holding these boxes wholly in front of them, which no box's own test could find
    // otherwise.
    void test(std::uint8_t* hits, std::uint8_t bit, std::uint32_t first, std::uint32_t count, unsigned cuts) const {
        int ks[6], np = 0;
        for (int k = 0; k < 6; ++k)
            if (cuts >> k & 1u) ks[np++] = k;
        const std::uint32_t end = first + count;
        for (std::uint32_t k = first; k < end; k += 4) {
            unsigned in = end - k >= 4 ? 0xfu : (1u << (end - k)) - 1u;
#if defined(__SSE2__)
            __m128 outside = _mm_setzero_ps();
            for (int j = 0; j < np; ++j) {
                const int q = ks[j];
                __m128 d = _mm_add_ps(_mm_mul_ps(nv[q][0], _mm_loadu_ps(c[q][0] + k)),
                                      _mm_mul_ps(nv[q][1], _mm_loadu_ps(c[q][1] + k)));
                d = _mm_add_ps(d, _mm_mul_ps(nv[q][2], _mm_loadu_ps(c[q][2] + k)));
                d = _mm_add_ps(d, nv[q][3]);
                outside = _mm_or_ps(outside, _mm_cmplt_ps(d, _mm_setzero_ps()));
            }
            in &= ~static_cast<unsigned>(_mm_movemask_ps(outside));
#else
            for (unsigned l = 0; l < 4; ++l) {
                if (!(in >> l & 1u)) continue;
                for (int j = 0; j < np; ++j) {
                    const int q = ks[j];
                    if (n[q][0] * c[q][0][k + l] + n[q][1] * c[q][1][k + l] + n[q][2] * c[q][2][k + l] + n[q][3] < 0) {
                        in &= ~(1u << l);
                        break;
                    }
                }
            }
#endif
            if (in == 0) continue;
            std::uint32_t word;
            std::memcpy(&word, hits + k, sizeof word);
            word |= kSpread[in] * bit;
            std::memcpy(hits + k, &word, sizeof word);
        }
    }
};

}  // namespace

// Sets bit v of the hits of every renderer in the tree whose bounds touch the view's frustum (the
// hits were cleared before the first view). Nodes wholly behind a plane, or wholly in front of
// every plane, settle their renderers at once; a node wholly in front of some planes leaves only
// the others to its children; leaves are tested box by box. Hits of members that have left the
// tree since are worked out too, and never read.
void RenderSystem::classify(const View& view, int v) {
    if (wide_.empty()) return;
    auto bit = static_cast<std::uint8_t>(1u << v);
    std::uint8_t* hits = tree_hits_.data();
    const BoxPlanes boxes(view.cull, tree_box_);
    if (!node_planes_hold(view.frustum)) {
        boxes.test(hits, bit, 0, static_cast<std::uint32_t>(tree_slots_.size()), 0x3fu);
        return;
    }
    struct Item {
        std::uint32_t node;
        unsigned cuts;  // bit k: plane k may cut the node
    };
    constexpr int kStack = 64;
    Item stack[kStack];
    int top = 0;
    stack[top++] = {0, 0x3fu};
    while (top > 0) {
        const Item it = stack[--top];
        const WideNode& n = wide_[it.node];
        unsigned out, in[4];
        boxes.test_children(n, it.cuts, out, in);
        for (unsigned m = n.lanes & ~out; m != 0; m &= m - 1) {
            const int j = std::countr_zero(m);
            const unsigned cuts = it.cuts & ~in[j];
            const std::uint32_t first = n.first[j], count = n.count[j];
            if (cuts == 0)
                mark_all(hits, bit, first, count);
            else if (n.node[j] == kLeaf && count <= kLeafSize)
                boxes.test_leaf(hits, bit, first, count, cuts);
            else if (n.node[j] == kLeaf || top == kStack)
                boxes.test(hits, bit, first, count, cuts);
            else
                stack[top++] = {n.node[j], cuts};
        }
    }
}

// The wide node for binary node b and those below it: b's children, or those of a child that is
// not a leaf (a leaf root is the only child of its node).
std::uint32_t RenderSystem::widen(std::uint32_t b) {
    auto index = static_cast<std::uint32_t>(wide_.size());
    wide_.emplace_back();
    std::uint32_t kids[4];
    int count = 0;
    if (tree_[b].right == 0) {
        kids[count++] = b;
    } else {
        for (std::uint32_t c : {b + 1, tree_[b].right}) {
            if (tree_[c].right == 0) {
                kids[count++] = c;
            } else {
                kids[count++] = c + 1;
                kids[count++] = tree_[c].right;
            }
        }
    }
    WideNode w{};
    for (int j = 0; j < count; ++j) {
        const TreeNode& t = tree_[kids[j]];
        for (int a = 0; a < 3; ++a) {
            w.box[a][j] = t.box.min[a];
            w.box[3 + a][j] = t.box.max[a];
        }
        w.first[j] = t.first;
        w.count[j] = t.count;
        w.node[j] = t.right == 0 ? kLeaf : widen(kids[j]);
        w.lanes |= 1u << j;
    }
    wide_[index] = w;
    return index;
}

// Inline: the walk asks it of every renderer in the tree.
// A slot has a mesh only when it is a mesh renderer's (remake_bounds takes it from there).
inline bool RenderSystem::bounds_hold(const Slot& s) const {
    const Mesh* mesh = s.mesh;
    return mesh && s.mesh_renderer->mesh.get() == mesh && mesh->version() == s.mesh_version &&
           s.transform->pose_version() == s.pose_version;
}

inline bool RenderSystem::member_holds(const Slot& s) {
    const Mesh* mesh = s.mesh;
    return s.mesh_renderer->mesh.get() == mesh && mesh->version() == s.mesh_version &&
           s.transform->pose_version() == s.pose_version;
}

// From p, the live tree members whose bounds hold are marked seen this pass (and, with KeepHits,
// their frame-camera hit kept), dead slots skipped; returns the first slot that is neither.
template <bool KeepHits, bool Quiet>
RenderSystem::Slot* RenderSystem::holding_run(Slot* p, Slot* end, std::uint64_t pass,
                                              const std::array<std::uint8_t, 33>& layer_views) {
    for (; p != end; ++p) {
        if (!live_member(*p)) {
            if (!p->live) continue;
            break;
        }
        // Quiet: no member's pose or mesh changed and no renderer was given another: it holds.
        if (!Quiet && !member_holds(*p)) break;
        p->pass = pass;
        if constexpr (KeepHits)
            if (layer_views[p->layer] & 1u) p->hit_pass = pass;
    }
    return p;
}

void RenderSystem::gather_views() {
    live_cameras(cameras_, cams_);
    // The frame is drawn from this camera: its view is tested first and what it found kept, so
    // build_frame need not test every renderer again. The answer is the same in any order.
    Camera* frame_cam = main_camera();
    if (!frame_cam && !cams_.empty()) frame_cam = cams_.back();
    views_.clear();
    for (Camera* c : cams_)
        if (c == frame_cam) views_.emplace_back(c->frustum(), c->culling_mask);
    bool keep_hits = !views_.empty();
    for (Camera* c : cams_)
        if (c != frame_cam) views_.emplace_back(c->frustum(), c->culling_mask);
    frame_camera_ = keep_hits ? frame_cam : nullptr;
    frame_camera_pass_ = pass_;
    if (keep_hits) frame_planes_ = views_.front().frustum.planes;
}

void RenderSystem::set_visible(std::size_t i, bool seen) {
    Slot& s = slots_[i];
    s.visible = seen;
    if (s.in_tree) tree_visible_[s.tree_pos] = seen;
}

// Lists in turning_, by slot, the tree members whose hits in the views that have their layer
// say otherwise than their visible flag: the only ones in the tree a walk can tell anything,
// unless their bounds have changed.
void RenderSystem::find_turning(const std::array<std::uint8_t, 33>& layer_views) {
    const std::size_t n = tree_slots_.size();
    if (tree_masks_stale_ || tree_masks_for_ != layer_views) {
        for (std::size_t k = 0; k < n; ++k) {
            std::uint32_t i = tree_slots_[k];
            tree_masks_[k] = i < slots_.size() ? layer_views[slots_[i].layer] : 0;
        }
        tree_masks_for_ = layer_views;
        tree_masks_stale_ = false;
    }
    turning_.clear();
    const std::uint8_t* hits = tree_hits_.data();
    const std::uint8_t* masks = tree_masks_.data();
    const std::uint8_t* vis = tree_visible_.data();
    // The arrays are padded with zeros to whole groups of sixteen: the padding never turns.
    for (std::size_t k = 0; k < n; k += 16) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        __m128i h = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hits + k)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + k)));
        __m128i unseen = _mm_cmpeq_epi8(h, zero);
        __m128i hidden = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vis + k)), zero);
        auto d = static_cast<unsigned>(_mm_movemask_epi8(_mm_xor_si128(unseen, hidden)));
#else
        unsigned d = 0;
        for (unsigned j = 0; j < 16; ++j)
            d |= static_cast<unsigned>(((hits[k + j] & masks[k + j]) != 0) != (vis[k + j] != 0)) << j;
#endif
        for (; d != 0; d &= d - 1) turning_.push_back(tree_slots_[k + static_cast<std::size_t>(std::countr_zero(d))]);
    }
    std::sort(turning_.begin(), turning_.end());
}

// Lists in outsiders_, by slot, the live renderers out of the tree: the only ones a quiet walk
// that keeps nothing for the frame has to answer besides the turning members. Made again once
// a renderer left the tree, the tree was built or the structure read again.
void RenderSystem::find_outsiders() {
    if (outsiders_for_tree_ == tree_version_ && outsiders_left_ == tree_left_ && outsiders_structure_ == structure_seen_ &&
        outsiders_slots_ == slots_.size())
        return;
    outsiders_.clear();
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live && !slots_[i].in_tree) outsiders_.push_back(static_cast<std::uint32_t>(i));
    outsiders_for_tree_ = tree_version_;
    outsiders_left_ = tree_left_;
    outsiders_structure_ = structure_seen_;
    outsiders_slots_ = slots_.size();
}

void RenderSystem::read_slot_flags(Slot& s, const Renderer* r) {
    s.live = r && r->is_active_and_enabled();
    tree_masks_stale_ = true;
    if (s.live) {
        int layer = r->object().layer();
        s.layer = layer >= 0 && layer < 32 ? layer : 32;
    }
}

// Those switched off while seen, told they are out of view (unless they are back on).
void RenderSystem::tell_leaving() {
    std::vector<Ref<Renderer>> leaving;
    leaving.swap(leaving_);
    for (auto& ref : leaving) {
        Renderer* r = ref.get();
        if (!r || !r->visible_ || r->is_active_and_enabled()) continue;
        r->visible_ = false;
        if (r->slot_ >= 0 && static_cast<std::size_t>(r->slot_) < slots_.size() && renderers_[r->slot_].get() == r)
            set_visible(static_cast<std::size_t>(r->slot_), false);
        tell_visibility(r->object(), false);
    }
    leaving.clear();
    if (leaving_.empty()) leaving.swap(leaving_);  // its room kept for the next
}

// Each listened renderer box by box against every view, as the whole walk would answer it: no
// tree, no frame camera's hits (no frame is gathered).
void RenderSystem::update_listened() {
    if (listened_stale_ || listened_version_ != visibility_listener_version()) {
        listened_.clear();
        for (std::size_t i = 0; i < renderers_.size(); ++i)
            if (Renderer* r = renderers_[i].get(); r && !r->object().visibility_listeners().empty())
                listened_.push_back(static_cast<std::uint32_t>(i));
        listened_version_ = visibility_listener_version();
        listened_stale_ = false;
    }
    gather_views();
    const std::vector<View>& views = views_;
    tell_leaving();
    ++walking_;
    // By index over those listed at the start: renderers added by a handler wait for the next
    // frame. A handler that changes the structure has the flags of the rest read again.
    const std::size_t count = renderers_.size();
    // (The list is only made again at the start of a walk.)
    const std::vector<std::uint32_t>& listened = listened_;
    std::uint64_t structure = structure_version();
    bool reread = structure != structure_seen_;
    structure_seen_ = structure;
    for (std::uint32_t i : listened) {
        if (i >= count) break;
        Renderer* r = renderers_[i].get();
        if (!r) continue;
        Slot& s = slots_[i];
        if (reread) read_slot_flags(s, r);
        if (!s.live) continue;
        bool seen = !views.empty() && sees(i, views, false);
        if (seen == s.visible) continue;
        set_visible(i, seen);
        r->visible_ = seen;
        tell_visibility(r->object(), seen);
        if (structure_version() != structure) {
            structure = structure_version();
            structure_seen_ = structure;
            reread = true;
        }
    }
    --walking_;
}

void RenderSystem::listened_only(bool on) { listened_only_ = on; }

void RenderSystem::update_visibility() {
    ++walks_;
    if (listened_only_ && skip_frame_data_) {
        update_listened();
        walked_listened_ = true;
        return;
    }
    // The others' flags were left as they were: all are read again.
    if (walked_listened_) structure_seen_ = 0;
    walked_listened_ = false;
    // No watched member moved, no mesh changed and no renderer was given a mesh since the last
    // walk began, through a walk that neither saw them change nor built the tree anew (new
    // members' poses are read once first): every member's bounds still hold.
    const std::uint64_t moves = Transform::settled_moves(Transform::settled_render), assets = detail::asset_versions();
    const std::uint64_t meshes = MeshRef::assignments();
    bool quiet = quiet_walk_ == walks_ - 1 && quiet_moves_ == moves && quiet_assets_ == assets &&
                 quiet_meshes_ == meshes && quiet_tree_ == tree_version_;
    auto still_quiet = [&] {
        return Transform::settled_moves(Transform::settled_render) == moves && detail::asset_versions() == assets &&
               MeshRef::assignments() == meshes;
    };
    gather_views();
    const std::vector<View>& views = views_;
    bool keep_hits = frame_camera_ != nullptr;
    // Only a frame that is gathered reads the hits; one that skips that but is drawn after all
    // (a handler asked for it) tests its renderers itself.
    bool store_hits = keep_hits && !skip_frame_data_;
    tell_leaving();
    // By index over the count at the start: renderers enabled by a handler wait for the next
    // frame, and the list is not closed up while this runs.
    ++walking_;
    std::size_t count = renderers_.size();
    // Whether a renderer is on and its layer change only with the structure: read again after a
    // change (a handler's too), kept otherwise.
    std::uint64_t structure = structure_version();
    bool reread = structure != structure_seen_;
    structure_seen_ = structure;
    auto read_flags = [&](Slot& s, std::size_t i) { read_slot_flags(s, renderers_[i].get()); };
    auto tell = [&](std::size_t i, bool seen) {
        Renderer* r = renderers_[i].get();
        set_visible(i, seen);
        r->visible_ = seen;
        tell_visibility(r->object(), seen);
        if (structure_version() != structure) reread = true;
        if (!still_quiet()) quiet = false;
    };
    if (views.empty()) {
        // Nothing sees anything: those still seen are told so.
        for (std::size_t i = 0; i < count; ++i) {
            Slot& s = slots_[i];
            if (reread) read_flags(s, i);
            if (s.live && s.visible) tell(i, false);
        }
        --walking_;
        return;
    }
    // The tree answers for up to eight views at once, from the bounds its renderers had. Each
    // renderer's bounds are still taken when its turn comes, so what a handler of an earlier one
    // changed (a pose, a mesh) shows: one whose bounds are not those any more leaves the tree and
    // is tested box by box. A layer changed, or a renderer switched off, is read again as above.
    bool use_tree = views.size() <= 8;
    if (use_tree && !tree_.empty()) {
        // The same planes bit for bit in the same tree: the hits found last time stand.
        bool same = classified_tree_ == tree_version_ && classified_planes_.size() == views.size();
        for (std::size_t v = 0; same && v < views.size(); ++v)
            same = std::memcmp(classified_planes_[v].data(), views[v].frustum.planes.data(), sizeof(classified_planes_[v])) == 0;
        if (!same) {
            ++hits_epoch_;
            std::fill(tree_hits_.begin(), tree_hits_.end(), std::uint8_t{0});
            classified_planes_.clear();
            for (std::size_t v = 0; v < views.size(); ++v) {
                classify(views[v], static_cast<int>(v));
                classified_planes_.push_back(views[v].frustum.planes);
            }
            classified_tree_ = tree_version_;
        }
    }
    // Bit v: view v has the layer (none for a layer out of range, kept as 32); worked out again
    // when the views' masks change.
    bool masks_same = layer_masks_.size() == views.size();
    for (std::size_t v = 0; masks_same && v < views.size(); ++v) masks_same = layer_masks_[v] == views[v].mask.bits;
    if (!masks_same) {
        layer_masks_.clear();
        layer_views_.fill(0);
        for (std::size_t v = 0; v < views.size(); ++v) {
            std::uint32_t bits = views[v].mask.bits;
            layer_masks_.push_back(bits);
            if (v >= 8) continue;
            for (int l = 0; l < 32; ++l)
                if (bits >> l & 1u) layer_views_[l] = static_cast<std::uint8_t>(layer_views_[l] | 1u << v);
        }
    }
    const std::array<std::uint8_t, 33>& layer_views = layer_views_;
    std::uint64_t epoch = hits_epoch_;
    // As the last walk: a member still where the tree has it is seen as it was then (and was told
    // so then), and its hit for the frame camera is the one kept then. Only while nothing is read
    // again.
    bool alike = use_tree && tree_walk_ + 1 == walks_ && walked_epoch_ == epoch && walked_layers_ == layer_views &&
                 (walked_hits_ || !store_hits);
    if (reread) alike = false;
    std::size_t waiting = 0;
    const std::uint64_t pass = pass_;
    const std::uint8_t* member_hits = tree_hits_.data();
    // Runs of tree members that did not move and are told nothing go in a loop of their own; it
    // stops at the first that is not such (the walk goes on from there as below). Each member's
    // flags and bounds are read there as they are when its turn comes, and the tree's hits stay
    // those of this walk's views, so runs go on after something is told, unless that changed
    // the structure (then everything is read again).
    bool runs = use_tree && !reread;
    // Without the frame camera's hits to keep, the runs stop only where a member's answer is not
    // its flag (found for all of them at once, the first time a run needs it) or its bounds do
    // not hold. Only a member's own turn tells it anything, so the list holds for the walk.
    bool turning_found = false;
    const std::uint32_t* turn = nullptr;
    const std::uint32_t* turn_end = nullptr;
    // Quiet and nothing kept for the frame: the members between those the walk has to answer
    // (the renderers out of the tree and, unless alike, the turning ones) are not even looked
    // at, until something told changes the structure or breaks the quiet. What a pass marks on
    // them is read only by a frame gathered in the same pass, which a skipped one is not (see
    // the end of the walk for a handler that turns that off).
    bool leaping = (alike || runs) && quiet && !store_hits;
    std::size_t leapt = 0;  // the members before this slot were leapt over, or answered
    if (leaping) find_outsiders();
    const std::uint32_t* out_p = outsiders_.data();
    const std::uint32_t* const out_end = out_p + outsiders_.size();
    // The turning members are found the first time a walk needs them; `turn` then points at the
    // first one at or after member i.
    auto turning_from = [&](std::size_t i) {
        if (!turning_found) {
            find_turning(layer_views);
            turn = turning_.data();
            turn_end = turn + turning_.size();
            turning_found = true;
        }
        while (turn != turn_end && *turn < i) ++turn;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (leaping && (reread || !quiet)) {
            leaping = false;
            leapt = i;
        }
        if (leaping) {
            while (out_p != out_end && *out_p < i) ++out_p;
            std::size_t stop = out_p != out_end ? *out_p : count;
            if (!alike) {
                turning_from(i);
                if (turn != turn_end) stop = std::min<std::size_t>(stop, *turn);
            }
            i = std::min(stop, count);
            if (i == count) break;
        } else if (alike) {
            // As the last walk: nothing to work out.
            Slot* slot = slots_.data();
            Slot* p = slot + i;
            Slot* const end = slot + count;
            if (store_hits)
                p = quiet ? holding_run<true, true>(p, end, pass, layer_views) : holding_run<true, false>(p, end, pass, layer_views);
            else
                p = quiet ? holding_run<false, true>(p, end, pass, layer_views)
                          : holding_run<false, false>(p, end, pass, layer_views);
            i = static_cast<std::size_t>(p - slot);
            if (i == count) break;
        } else if (runs) {
            Slot* slot = slots_.data();
            if (store_hits) {
                for (; i < count; ++i) {
                    Slot& s = slot[i];
                    if (!s.live) continue;
                    if (!s.in_tree || !bounds_hold(s)) break;
                    std::uint8_t layer = layer_views[s.layer];
                    auto hits = static_cast<std::uint8_t>(member_hits[s.tree_pos] & layer);
                    if ((hits != 0) != s.visible) break;
                    if (layer & 1u) {
                        s.hit = hits & 1u;
                        s.hit_pass = pass;
                    }
                    s.pass = pass;
                }
            } else {
                turning_from(i);
                const std::size_t stop = turn != turn_end ? std::min<std::size_t>(*turn, count) : count;
                Slot* p = slot + i;
                Slot* const end = slot + stop;
                p = quiet ? holding_run<false, true>(p, end, pass, layer_views)
                          : holding_run<false, false>(p, end, pass, layer_views);
                i = static_cast<std::size_t>(p - slot);
            }
            if (i == count) break;
        }
        Slot& s = slots_[i];
        if (reread) {
            read_flags(s, i);
            alike = runs = false;
        }
        if (!s.live) continue;
        // A tree member's hits are those its node found for the bounds the tree holds.
        auto tree_hits = [&] {
            std::uint8_t layer = layer_views[s.layer];
            auto hits = static_cast<std::uint8_t>(member_hits[s.tree_pos] & layer);
            if (store_hits && (layer & 1u)) {
                s.hit = hits & 1u;
                s.hit_pass = pass_;
            }
            return hits != 0;
        };
        bool seen;
        if (s.in_tree && use_tree && bounds_hold(s)) {
            s.pass = pass_;
            seen = tree_hits();
        } else {
            const Bounds& b = bounds_of(i);
            if (s.in_tree && use_tree) {
                seen = tree_hits();
            } else {
                seen = sees(i, views, store_hits);
                if (s.still < 255) ++s.still;
                if (!s.in_tree && s.mesh && s.still >= kSettled && fits_tree(b)) ++waiting;
            }
        }
        if (seen != s.visible) {
            tell(i, seen);
            alike = false;
            if (reread) runs = false;  // the rest is read slot by slot
        }
    }
    --walking_;
    if (leaping) leapt = count;
    // A handler turned the skipping of frames off: the members leapt over are marked as the walk
    // would have marked them at their turn, where they all held.
    if (!store_hits && !skip_frame_data_)
        for (std::size_t i = 0; i < leapt && i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (live_member(s) && s.pass < pass) s.pass = pass;
        }
    // Every member's pose and mesh have been read (or stood) in this walk, and none changed since.
    if (still_quiet()) {
        quiet_walk_ = walks_;
        quiet_moves_ = moves;
        quiet_assets_ = assets;
        quiet_meshes_ = meshes;
        quiet_tree_ = tree_version_;
    }
    if (use_tree) {
        tree_walk_ = walks_;
        walked_epoch_ = epoch;
        walked_layers_ = layer_views;
        walked_hits_ = store_hits;
    }
    // Built again (for the next walk) once enough settled renderers wait outside it, or have left
    // it; a big tree less often, so that renderers that keep settling and moving off cannot make
    // the building cost more than the walks it saves.
    if (use_tree && (waiting > 0 || tree_left_ > 0) && (waiting + tree_left_) * 4 >= tree_members_ + 16 &&
        pass_ - tree_pass_ >= kSettled + tree_members_ / 16 && !walking_)
        build_tree();
}

void RenderSystem::build_frame() {
    FrameData& f = frame_;
    Vec2 screen = screen_size();
    f.width = static_cast<int>(screen.x);
    f.height = static_cast<int>(screen.y);
    f.lights.clear();
    f.opaque.clear();
    f.see_through.clear();
    f.particles.clear();
    f.flares.clear();
    f.double_vision = 0.0f;
    f.blood = 0.0f;

    const QualityLevel& q = Quality::current();
    scene_look(f, q);

    Camera* cam = main_camera();
    if (!cam) {
        live_cameras(cameras_, cams_);
        if (!cams_.empty()) cam = cams_.back();
    }
    f.has_camera = cam != nullptr;
    if (cam) {
        f.view = cam->view_matrix();
        f.projection = cam->projection_matrix();
        f.camera_position = cam->transform().position();
        f.camera_right = cam->transform().right();
        f.camera_up = cam->transform().up();
        f.viewport = cam->pixel_rect();
        f.clear_color = cam->clear_color;
        Frustum frustum = cam->frustum();
        // What update_visibility found for this camera holds while it has not moved since.
        bool reuse_hits = cam == frame_camera_ && frame_camera_pass_ == pass_ && frustum.planes == frame_planes_;

        std::vector<LightPick> picks;
        gather_lights(lights(), f, picks);

        for (std::size_t i = 0; i < renderers_.size(); ++i) {
            if (!renderers_[i]) continue;
            MeshRenderer* r = slots_[i].mesh_renderer;
            if (!r || !r->mesh || !r->is_active_and_enabled()) continue;
            if (!cam->culling_mask.contains(r->object().layer())) continue;
            const Bounds& b = bounds_of(i);
            const Slot& c = slots_[i];
            if (!(reuse_hits && c.hit_pass == pass_ ? c.hit : frustum.intersects(b))) continue;
            DrawMesh d;
            d.mesh = r->mesh.get();
            d.material = r->shared_material() ? r->shared_material().get() : &default_material();
            d.model = r->transform().local_to_world();
            if (d.material->lit) {
                d.light_count = pick_lights(b, picks, d.lights.data());
                LightmapSample lm = LightmapSettings::for_renderer(*r);
                d.lightmap_tint = lm.tint;
                d.lightmap = lm.texture.get();
                d.lightmap_scale_offset = r->lightmap_scale_offset;
            }
            d.distance = vec::distance(b.center(), f.camera_position);
            (d.material->blend == BlendMode::opaque ? f.opaque : f.see_through).push_back(d);
        }
        // Opaque front to back, so the depth test throws away what is hidden before it is shaded.
        sort_draws(f.opaque, scratch_draws_, draw_keys_, [](float a, float b) { return a < b; });
        sort_draws(f.see_through, scratch_draws_, draw_keys_, [](float a, float b) { return a > b; });

        for (ParticleSystem* p : live(particles_)) {
            if (p->particles().empty() || !cam->culling_mask.contains(p->object().layer())) continue;
            DrawParticles d;
            d.texture = p->texture.get();
            d.blend = p->blend;
            for (const auto& pt : p->particles()) {
                d.positions.push_back(pt.position);
                d.sizes.push_back(p->size);
                d.colors.push_back(p->particle_color(pt));
            }
            f.particles.push_back(std::move(d));
        }

        if (q.lens_flares)
            for (const auto& ref : flares_) {
                LensFlare* fl = ref.get();
                if (!fl || !fl->is_active_and_enabled() || fl->brightness <= 0.0f) continue;
                Vec3 v = cam->world_to_viewport_point(fl->transform().position());
                if (v.z <= cam->near_clip || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
                DrawFlare d;
                d.position = Vec2(v);
                d.size = 0.35f * std::min(fl->brightness, 3.0f);
                d.color = fl->color;
                d.color.w = mathf::clamp01(fl->brightness);
                f.flares.push_back(d);
            }

        if (auto* dv = cam->object().get_component<DoubleVision>(); dv && dv->enabled())
            f.double_vision = mathf::clamp01(dv->amount);
        if (auto* sb = cam->object().get_component<ScreenBlood>(); sb && sb->enabled())
            f.blood = std::min(ScreenBlood::strength(), 1.0f);
    }

    // The UI's list is copied only when it changed.
    if (auto* ui = world().find_system<UISystem>()) {
        // In the frame loop the UI's render phase has just built it.
        const auto& list = in_render_ ? ui->frame_draw_list() : ui->current_draw_list();
        if (ui->draw_list_version() != ui_version_ || list.size() != f.ui.size()) {
            f.ui = list;
            ui_version_ = ui->draw_list_version();
        }
    } else {
        f.ui.clear();
    }
}

}  // namespace engine
