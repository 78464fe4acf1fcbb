/*
 * Derives a camera's matrices, frustum planes and point conversions from its transform, lens
 * fields and viewport rectangle. The view and projection matrices are cached in mutable members
 * and remade only when their inputs change; the frustum is remade once either matrix's counter has
 * moved. Conversions between world and screen pass through viewport coordinates, so both
 * directions use the same clipped pixel rectangle. Enabling a camera registers it with the world's
 * RenderSystem, which main() and all() query.
 */
#include "engine/render/camera.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/render_system.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>

namespace engine {

ENGINE_COMPONENT(Camera, Component, [](auto& t) {
    t.field("field_of_view", &Camera::field_of_view)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("viewport", &Camera::viewport)
        .field("depth", &Camera::depth)
        .field("clear_color", &Camera::clear_color)
        .field("culling_mask", &Camera::culling_mask);
});

// Clip space keeps -w <= x <= w, so r3 + r0 >= 0 is the left edge and r3 - r0 >= 0 the right; y
// and z work alike. glm indexes columns first, hence m[column][i] for a row. Taking r3 + r2 as the
// near plane needs a -1..1 depth range, which projection_for() produces.
Frustum Frustum::from_matrix(const glm::mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Frustum f;
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : f.planes) {
        float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Unit normals make n . p + d a distance in world units; a zero normal is left alone
        // rather than divided by zero.
        if (len > 0) p /= len;
    }
    return f;
}

bool Frustum::contains(const Vec3& p) const {
    for (const Vec4& pl : planes)
        if (pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w < 0) return false;
    return true;
}

bool Frustum::intersects(const Bounds& b) const {
    for (const Vec4& pl : planes) {
        // The corner furthest along the plane's normal.
        Vec3 p(pl.x >= 0 ? b.max.x : b.min.x, pl.y >= 0 ? b.max.y : b.min.y, pl.z >= 0 ? b.max.z : b.min.z);
        // When even this corner is behind one plane, the whole box is outside. For plane (1, 0, 0,
        // 5), a box with max.x = -6 gives -1 and is rejected, while max.x = -4 gives 1 and passes.
        if (pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w < 0) return false;
    }
    return true;
}

namespace {
RenderSystem* render_system() {
    World* w = World::current();
    return w ? w->find_system<RenderSystem>() : nullptr;
}
}  // namespace

Camera* Camera::main() {
    RenderSystem* rs = render_system();
    return rs ? rs->main_camera() : nullptr;
}

std::vector<Camera*> Camera::all() {
    RenderSystem* rs = render_system();
    return rs ? rs->cameras() : std::vector<Camera*>{};
}

Vec2 Camera::screen_size() const {
    if (auto* rs = world().find_system<RenderSystem>()) return rs->screen_size();
    return Vec2(world().config().screen_width, world().config().screen_height);
}

Rect Camera::pixel_rect() const {
    Vec2 s = screen_size();
    // Clipped to the screen, as a viewport partly off screen draws only its visible part.
    float x0 = mathf::clamp01(viewport.x), y0 = mathf::clamp01(viewport.y);
    float x1 = mathf::clamp01(viewport.x + viewport.z), y1 = mathf::clamp01(viewport.y + viewport.w);
    // Clamping edges rather than the size trims the hidden part: x = -0.25 and width 0.5 on an
    // 800-pixel screen give edges 0 and 0.25, so 200 pixels. The max turns a negative width or
    // height into an empty rectangle.
    return Rect{x0 * s.x, y0 * s.y, std::max(0.0f, x1 - x0) * s.x, std::max(0.0f, y1 - y0) * s.y};
}

float Camera::aspect() const {
    Rect r = pixel_rect();
    // An empty rectangle reads as square, which keeps the projection free of a division by zero.
    return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

// The returned reference points at the cache, so a later call with another pose changes what it
// refers to.
const glm::mat4& Camera::view_for(const Vec3& position, const Quat& rotation) const {
    if (!view_made_ || std::memcmp(&position, &view_position_, sizeof position) != 0 ||
        std::memcmp(&rotation, &view_rotation_, sizeof rotation) != 0) {
        // Only position and rotation enter the pose, so the object's scale does not affect the
        // view.
        glm::mat4 pose = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
        view_ = glm::inverse(pose);
        view_position_ = position;
        view_rotation_ = rotation;
        view_made_ = true;
        ++view_count_;
    }
    return view_;
}

Camera::Lens Camera::lens() const {
    Lens l;
    // The near plane stays above zero and the far plane beyond it, or the projection would divide
    // by zero: near 0.3 with far 0.1 gives far 0.301. The public fields keep their own values.
    l.near = std::max(near_clip, 1e-4f);
    l.far = std::max(far_clip, l.near + 1e-3f);
    l.fov = mathf::clamp(field_of_view, 0.01f, 179.0f);
    l.aspect = aspect();
    return l;
}

// The aspect ratio is part of the key, so resizing the screen to another shape also remakes the
// projection.
const glm::mat4& Camera::projection_for(const Lens& l) const {
    if (!projection_made_ || std::memcmp(&l, &projection_lens_, sizeof l) != 0) {
        projection_ = glm::perspectiveLH_NO(l.fov * mathf::deg2rad, l.aspect, l.near, l.far);
        projection_lens_ = l;
        projection_made_ = true;
        ++projection_count_;
    }
    return projection_;
}

glm::mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    return view_for(t.position(), t.rotation());
}

glm::mat4 Camera::projection_matrix() const { return projection_for(lens()); }

Frustum Camera::frustum() const {
    const glm::mat4& p = projection_for(lens());
    const Transform& t = transform();
    const glm::mat4& v = view_for(t.position(), t.rotation());
    // Comparing two counters stands in for comparing two matrices. Both matrices must be fetched
    // first, as fetching is what advances the counters.
    if (!frustum_made_ || frustum_view_ != view_count_ || frustum_projection_ != projection_count_) {
        frustum_ = Frustum::from_matrix(p * v);
        frustum_view_ = view_count_;
        frustum_projection_ = projection_count_;
        frustum_made_ = true;
    }
    return frustum_;
}

Vec3 Camera::world_to_viewport_point(const Vec3& p) const {
    glm::mat4 view = view_matrix();
    Vec4 cam = view * Vec4(p, 1.0f);
    Vec4 clip = projection_matrix() * cam;
    float w = clip.w;
    // A point in the camera's own plane has w near 0; a tiny value of the same sign keeps the
    // result finite.
    if (std::fabs(w) < 1e-6f) w = w < 0 ? -1e-6f : 1e-6f;
    return Vec3((clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, cam.z);
}

Vec3 Camera::viewport_to_screen_point(const Vec3& v) const {
    Rect r = pixel_rect();
    return Vec3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vec3 Camera::screen_to_viewport_point(const Vec3& s) const {
    Rect r = pixel_rect();
    return Vec3(r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z);
}

Vec3 Camera::world_to_screen_point(const Vec3& p) const { return viewport_to_screen_point(world_to_viewport_point(p)); }

Vec3 Camera::viewport_to_world_point(const Vec3& v) const {
    // The half extents are those of the view one unit in front of the camera, so multiplying by
    // v.z scales them to the wanted depth. With a 60 degree lens and aspect 1, (1, 0.5, 10)
    // becomes about (5.77, 0, 10) in camera space.
    float half_h = std::tan(mathf::clamp(field_of_view, 0.01f, 179.0f) * 0.5f * mathf::deg2rad);
    float half_w = half_h * aspect();
    Vec3 local((v.x * 2.0f - 1.0f) * half_w * v.z, (v.y * 2.0f - 1.0f) * half_h * v.z, v.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 Camera::screen_to_world_point(const Vec3& s) const { return viewport_to_world_point(screen_to_viewport_point(s)); }

Ray Camera::viewport_point_to_ray(const Vec3& v) const {
    Vec3 on_near = viewport_to_world_point(Vec3(v.x, v.y, near_clip));
    // Two points one unit of depth apart give the direction, so it does not shrink to zero with a
    // tiny near_clip.
    Vec3 on_far = viewport_to_world_point(Vec3(v.x, v.y, near_clip + 1.0f));
    return Ray(on_near, on_far - on_near);
}

Ray Camera::screen_point_to_ray(const Vec3& s) const { return viewport_point_to_ray(screen_to_viewport_point(s)); }

void Camera::on_enable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->add(*this);
}

void Camera::on_disable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->remove(*this);
}

}  // namespace engine
