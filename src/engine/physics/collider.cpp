/*
 * Turns box, sphere, capsule and mesh colliders into world-space triangles and passes their
 * changes on to the physics world. Enabling, disabling and destroying a component go through the
 * Impl of the world's PhysicsSystem, and record_ tells whether the collider has a record there.
 * Shape setters store the new value first and then call shape_changed(), which does nothing
 * without a record. The triangles come from the transform and the fields alone, so they can be
 * built for a collider that is not registered. Spheres and capsules share append_capsule(), boxes
 * and the "box" primitive share append_box().
 */
#include "engine/physics/collider.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/registry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Null when the collider's world has no PhysicsSystem; the callers then skip the physics step
// instead of failing.
physics_detail::Impl* physics_of(const Component& c) {
    auto* s = c.world().find_system<PhysicsSystem>();
    return s ? &s->impl() : nullptr;
}

Vec3 abs3(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Convex solids only: flips every triangle whose normal points towards the centre.
void orient_outward(const std::vector<Vec3>& v, std::vector<int>& idx, std::size_t first, const Vec3& centre) {
    // Starting at `first` leaves triangles that were in the list before this shape untouched,
    // since they belong to another solid with another centre.
    for (std::size_t i = first; i + 2 < idx.size(); i += 3) {
        const Vec3& a = v[static_cast<std::size_t>(idx[i])];
        const Vec3& b = v[static_cast<std::size_t>(idx[i + 1])];
        const Vec3& c = v[static_cast<std::size_t>(idx[i + 2])];
        // The normal is compared with the direction from the solid's centre to the triangle's
        // centroid. Swapping two corners reverses the winding without moving a vertex.
        if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre) < 0.0f) std::swap(idx[i + 1], idx[i + 2]);
    }
}

// The corners are transformed before the winding is settled, so a mirroring matrix needs no
// special case here, unlike in MeshCollider::world_triangles().
void append_box(std::vector<Vec3>& v, std::vector<int>& idx, const glm::mat4& m, const Vec3& center, const Vec3& size) {
    const int base = static_cast<int>(v.size());
    const std::size_t first = idx.size();
    for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k choose the side on x, y and z: k = 5 gives (+0.5, -0.5, +0.5). The
        // face table below depends on this numbering.
        Vec3 corner(k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f);
        v.push_back(Vec3(m * Vec4(center + corner * size, 1.0f)));
    }
    // Each row walks round the rim of one face, so corners 0-1-2 and 0-2-3 of a row split it in
    // two. The rows do not share one winding; orient_outward() settles that afterwards.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        for (int t : {f[0], f[1], f[2], f[0], f[2], f[3]}) idx.push_back(base + t);
    orient_outward(v, idx, first, Vec3(m * Vec4(center, 1.0f)));
}

}  // namespace

// Builds a pole, rings of 12 vertices from bottom to top, and a second pole. The caller passes
// radius and half_cylinder already scaled, because only rotation and translation are applied here.
// A half_cylinder of 0 gives a sphere.
void physics_detail::append_capsule(std::vector<Vec3>& v, std::vector<int>& idx, const Vec3& centre, const Quat& rot, int axis,
                    float radius, float half_cylinder) {
    constexpr int segments = 12;
    constexpr int rings_per_cap = 3;
    Vec3 a(0.0f), u(0.0f), w(0.0f);
    // u and w are the next two axes in cyclic order, so the three stay perpendicular for any axis
    // from 0 to 2; axis 2 gives u = x and w = y.
    a[axis] = 1.0f;
    u[(axis + 1) % 3] = 1.0f;
    w[(axis + 2) % 3] = 1.0f;
    const int base = static_cast<int>(v.size());
    const std::size_t first = idx.size();
    v.push_back(centre + rot * (-a * (half_cylinder + radius)));
    int rings = 0;
    auto ring = [&](float latitude_deg, float offset) {
        float phi = latitude_deg * mathf::deg2rad;
        float along = std::sin(phi) * radius + offset, across = std::cos(phi) * radius;
        for (int s = 0; s < segments; ++s) {
            float th = 2.0f * mathf::pi * static_cast<float>(s) / segments;
            v.push_back(centre + rot * (a * along + (u * std::cos(th) + w * std::sin(th)) * across));
        }
        ++rings;
    };
    for (int r = 1; r <= rings_per_cap; ++r) ring(-90.0f + 90.0f * r / rings_per_cap, -half_cylinder);
    // With a cylinder the equator is emitted twice, once at each end, and the band between the two
    // rings forms the side: 6 rings. A sphere starts at r = 1, because a second equator would
    // coincide with the first and add triangles of no area: 5 rings.
    for (int r = half_cylinder > 0.0f ? 0 : 1; r < rings_per_cap; ++r) ring(90.0f * r / rings_per_cap, half_cylinder);
    v.push_back(centre + rot * (a * (half_cylinder + radius)));
    const int top = static_cast<int>(v.size()) - 1;
    // Index of vertex s on ring r, after the bottom pole at `base`. The modulo closes the ring: s
    // = 12 returns to vertex 0.
    auto at = [&](int r, int s) { return base + 1 + r * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) {
        for (int t : {base, at(0, s), at(0, s + 1)}) idx.push_back(t);
        for (int r = 0; r + 1 < rings; ++r)
            for (int t : {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)}) idx.push_back(t);
        for (int t : {top, at(rings - 1, s + 1), at(rings - 1, s)}) idx.push_back(t);
    }
    orient_outward(v, idx, first, centre);
}

// ---- Collider -----------------------------------------------------------------------------------

Collider::~Collider() {
    // A record still held at this point has to be given up here, or the physics world would keep a
    // pointer to a dead collider. Without a record the world is not even looked up.
    if (record_)
        if (auto* p = physics_of(*this)) p->remove_collider(*this);
}

void Collider::on_enable() {
    if (auto* p = physics_of(*this)) p->add_collider(*this);
}

void Collider::on_disable() {
    if (auto* p = physics_of(*this)) p->remove_collider(*this);
}

void Collider::on_destroy() {
    if (auto* p = physics_of(*this)) p->collider_destroyed(*this);
}

// Without a record there is no shape to rebuild; the stored fields are simply there to be read
// when the collider is added.
void Collider::shape_changed() {
    if (!record_) return;
    if (auto* p = physics_of(*this)) p->collider_changed(*record_);
}

void Collider::set_center(const Vec3& c) {
    center_ = c;
    shape_changed();
}

void Collider::set_is_trigger(bool on) {
    if (is_trigger_ == on) return;
    is_trigger_ = on;
    shape_changed();
}

Rigidbody* Collider::attached_rigidbody() const {
    // A registered collider answers from the attachment held in its record. An unregistered one
    // has no such record, so its object and ancestors are searched on each call.
    if (record_) return record_->attached ? record_->attached->rb : nullptr;
    return object().get_component_in_parent<Rigidbody>();
}

// ---- shapes ---------------------------------------------------------------------------------

void BoxCollider::set_size(const Vec3& s) {
    size_ = s;
    shape_changed();
}

void BoxCollider::world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    append_box(vertices, indices, transform().local_to_world(), center_, size_);
}

void SphereCollider::set_radius(float r) {
    radius_ = r;
    shape_changed();
}

void SphereCollider::world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    Vec3 s = abs3(transform().lossy_scale());
    // A sphere cannot become an ellipsoid, so the largest scale axis decides: radius 0.5 under
    // scale (1, 2, -3) gives 1.5.
    float r = std::fabs(radius_) * std::max({s.x, s.y, s.z});
    physics_detail::append_capsule(vertices, indices, transform().transform_point(center_), transform().rotation(), 1, r, 0.0f);
}

void CapsuleCollider::set_radius(float r) {
    radius_ = r;
    shape_changed();
}

void CapsuleCollider::set_height(float h) {
    height_ = h;
    shape_changed();
}

void CapsuleCollider::set_direction(int axis) {
    // An axis outside the enum is pulled to the nearest valid one, so 7 becomes z_axis.
    direction_ = mathf::clamp(axis, 0, 2);
    shape_changed();
}

void CapsuleCollider::world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    Vec3 s = abs3(transform().lossy_scale());
    // Clamped again because "direction" is also registered by member pointer, and a value written
    // that way does not pass through set_direction(). It is used as a vector index below.
    int d = mathf::clamp(direction_, 0, 2);
    float r = std::fabs(radius_) * std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
    // The height includes both hemispheres, so the radius comes off each half. Height 2, radius
    // 0.5 and scale (1, 2, 3) along y give r = 1.5 and half = 2 - 1.5 = 0.5. A height too short
    // for its radius ends at 0, a sphere.
    float half = std::max(std::fabs(height_) * s[d] * 0.5f - r, 0.0f);
    physics_detail::append_capsule(vertices, indices, transform().transform_point(center_), transform().rotation(), d, r, half);
}

void MeshCollider::set_mesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    // A named primitive takes precedence in local_mesh(), so it must be cleared for the explicit
    // mesh to be used.
    primitive_.clear();
    shape_changed();
}

void MeshCollider::set_primitive(std::string name) {
    primitive_ = std::move(name);
    shape_changed();
}

// Both outputs are replaced, not appended to. An unknown primitive name is logged and the explicit
// mesh is used instead.
void MeshCollider::local_mesh(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
    vertices.clear();
    triangles.clear();
    if (primitive_ == "plane") {
        vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        triangles = {0, 3, 2, 0, 2, 1};
        return;
    }
    if (primitive_ == "box") {
        append_box(vertices, triangles, glm::mat4(1.0f), Vec3(0.0f), Vec3(1.0f));
        return;
    }
    if (!primitive_.empty()) log::warn("MeshCollider on \"{}\": unknown primitive \"{}\"", object().name(), primitive_);
    vertices = vertices_;
    const int n = static_cast<int>(vertices_.size());
    std::size_t dropped = 0;
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            ++dropped;
            continue;
        }
        // Only triangles are filtered. The vertices are kept whole, so the surviving indices still
        // refer to the right ones.
        triangles.insert(triangles.end(), {a, b, c});
    }
    if (dropped || triangles_.size() % 3)
        log::warn("MeshCollider on \"{}\": {} triangles with bad indices dropped", object().name(),
                  dropped + (triangles_.size() % 3 ? 1 : 0));
}

void MeshCollider::world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    std::vector<Vec3> local;
    std::vector<int> tris;
    local_mesh(local, tris);
    const int base = static_cast<int>(vertices.size());
    glm::mat4 m = transform().local_to_world();
    // center_ is added before the matrix is applied, so the offset scales and rotates with the
    // object.
    for (const Vec3& p : local) vertices.push_back(Vec3(m * Vec4(p + center_, 1.0f)));
    Vec3 s = transform().lossy_scale();
    bool mirrored = s.x * s.y * s.z < 0.0f;  // a mirror turns the winding inside out
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        indices.push_back(base + tris[i]);
        indices.push_back(base + tris[mirrored ? i + 2 : i + 1]);
        indices.push_back(base + tris[mirrored ? i + 1 : i + 2]);
    }
}

// ---- registration -----------------------------------------------------------------------------

namespace physics_detail {

// Fields is a friend of the collider classes, which lets these builders take pointers to their
// non-public members.
template <> struct Fields<Collider> {
    static void build(TypeBuilder<Collider>& t) {
        t.field("center", &Collider::center_)
            .field("is_trigger", &Collider::is_trigger_)
            .field("navigation_static", &Collider::navigation_static_)
            .field("navigation_area", &Collider::navigation_area_)
            .method("set_is_trigger", &Collider::set_is_trigger);
    }
};
template <> struct Fields<BoxCollider> {
    static void build(TypeBuilder<BoxCollider>& t) { t.field("size", &BoxCollider::size_); }
};
template <> struct Fields<SphereCollider> {
    static void build(TypeBuilder<SphereCollider>& t) { t.field("radius", &SphereCollider::radius_); }
};
template <> struct Fields<CapsuleCollider> {
    static void build(TypeBuilder<CapsuleCollider>& t) {
        t.field("radius", &CapsuleCollider::radius_)
            .field("height", &CapsuleCollider::height_)
            .field("direction", &CapsuleCollider::direction_);
    }
};
template <> struct Fields<MeshCollider> {
    static void build(TypeBuilder<MeshCollider>& t) {
        t.field("vertices", &MeshCollider::vertices_)
            .field("triangles", &MeshCollider::triangles_)
            .field("primitive", &MeshCollider::primitive_);
    }
};

}  // namespace physics_detail

// Collider is named as the parent of the four shapes below, so its fields are declared once, here.
ENGINE_COMPONENT(Collider, Component, &physics_detail::Fields<Collider>::build);
ENGINE_COMPONENT(BoxCollider, Collider, &physics_detail::Fields<BoxCollider>::build);
ENGINE_COMPONENT(SphereCollider, Collider, &physics_detail::Fields<SphereCollider>::build);
ENGINE_COMPONENT(CapsuleCollider, Collider, &physics_detail::Fields<CapsuleCollider>::build);
ENGINE_COMPONENT(MeshCollider, Collider, &physics_detail::Fields<MeshCollider>::build);

}  // namespace engine
