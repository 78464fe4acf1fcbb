/*
 * Answers scene queries and settings calls for the current world by finding its PhysicsSystem and
 * handing the work to that system's Impl. A query first brings the physics world in line with the
 * transforms, then turns its mask and trigger choice into a QueryFilter. Casts also cut their
 * distance to the world's bounds, run in fractions of that length, and are converted to RaycastHit
 * by fill(). Without a physics system, queries report nothing, getters return defaults and setters
 * do nothing.
 */
#include "engine/physics/physics.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_system.h"

#include <algorithm>

namespace engine {

using physics_detail::Impl;
using physics_detail::QueryFilter;
using physics_detail::QueryHit;

Transform* RaycastHit::transform() const { return object ? &object->transform() : nullptr; }

namespace {

// The newest system is tried first, as it spares the search when it belongs to the current world.
// The comparison matters with several worlds alive: the newest system may then serve another one,
// and the lookup goes through the current world instead.
PhysicsSystem* system_now() {
    World* w = World::current();
    if (PhysicsSystem* s = PhysicsSystem::newest(); s && w == &s->world()) return s;
    PhysicsSystem* s = w ? w->find_system<PhysicsSystem>() : nullptr;
    if (!s) log::warn("physics query without a world");
    return s;
}

Impl* impl_now() {
    PhysicsSystem* s = system_now();
    return s ? &s->impl() : nullptr;
}

// An explicit collide or ignore overrides the world's setting; use_global alone reads
// hit_triggers. `exclude` and `skip` are not set here, which keeps the filter usable with
// Impl::candidates().
QueryFilter filter_for(const Impl& im, LayerMask mask, QueryTriggers t) {
    QueryFilter f;
    f.mask = mask;
    f.triggers = t == QueryTriggers::collide || (t == QueryTriggers::use_global && im.hit_triggers);
    return f;
}

void fill(RaycastHit& out, const QueryHit& q, float length) {
    Collider* c = q.record->collider;
    out.point = q.point;
    out.normal = q.normal;
    // The fraction is relative to the length actually cast, not to the caller's max_distance, so
    // `length` must be the one given to the query: 0.25 of 40 is a distance of 10.
    out.distance = q.fraction * length;
    out.collider = c;
    out.collider_ref = Ref<Collider>(c);
    out.object = &c->object();
    out.rigidbody = c->attached_rigidbody();
    out.tag = c->object().tag();
    out.name = c->object().name();
}

// How far a query along `dir` needs to look: the wanted distance, cut where it leaves the world.
bool query_length(const Impl& im, const Vec3& origin, const Vec3& dir, float max_distance, float pad, float& length) {
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (!(max_distance > 0.0f) || dir == Vec3(0.0f)) return false;
    float extent = im.world_extent(origin, dir, pad);
    if (extent < 0.0f) return false;
    // An infinite max_distance becomes finite here. The end point origin + dir * length could not
    // be computed otherwise.
    length = std::min(max_distance, extent);
    return true;
}

}  // namespace

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float max_distance, LayerMask mask,
                      QueryTriggers triggers) {
    Impl* im = impl_now();
    if (!im) return false;
    // Must come before query_length(), which reads the world's bounds: a collider that has moved
    // outside the old bounds would be cut off.
    im->sync_for_query();
    Vec3 dir = vec::normalized(direction);
    float length;
    if (!query_length(*im, origin, dir, max_distance, 0.0f, length)) return false;
    QueryHit q;
    if (!im->ray_closest(origin, origin + dir * length, filter_for(*im, mask, triggers), q)) return false;
    fill(hit, q, length);
    return true;
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float max_distance, LayerMask mask, QueryTriggers triggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, max_distance, mask, triggers);
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float max_distance, LayerMask mask, QueryTriggers triggers) {
    return raycast(ray.origin, ray.direction, hit, max_distance, mask, triggers);
}

bool Physics::raycast(const Ray& ray, float max_distance, LayerMask mask, QueryTriggers triggers) {
    RaycastHit hit;
    return raycast(ray.origin, ray.direction, hit, max_distance, mask, triggers);
}

std::vector<RaycastHit> Physics::raycast_all(const Vec3& origin, const Vec3& direction, float max_distance,
                                             LayerMask mask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    Impl* im = impl_now();
    if (!im) return out;
    im->sync_for_query();
    Vec3 dir = vec::normalized(direction);
    float length;
    if (!query_length(*im, origin, dir, max_distance, 0.0f, length)) return out;
    std::vector<QueryHit> hits;
    // Fractions refer to the same `length` for the whole list, so the order the hits arrive in is
    // also their order by distance.
    im->ray_all(origin, origin + dir * length, filter_for(*im, mask, triggers), hits);
    out.resize(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) fill(out[i], hits[i], length);
    return out;
}

std::vector<RaycastHit> Physics::raycast_all(const Ray& ray, float max_distance, LayerMask mask, QueryTriggers triggers) {
    return raycast_all(ray.origin, ray.direction, max_distance, mask, triggers);
}

bool Physics::linecast(const Vec3& a, const Vec3& b, RaycastHit& hit, LayerMask mask, QueryTriggers triggers) {
    float d = vec::distance(a, b);
    // Coinciding points give no direction to cast along.
    if (d <= 0.0f) return false;
    // b - a needs no normalizing, since raycast() does it; d carries the segment's length as the
    // limit.
    return raycast(a, b - a, hit, d, mask, triggers);
}

bool Physics::linecast(const Vec3& a, const Vec3& b, LayerMask mask, QueryTriggers triggers) {
    RaycastHit hit;
    return linecast(a, b, hit, mask, triggers);
}

bool Physics::sphere_cast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit, float max_distance,
                          LayerMask mask, QueryTriggers triggers) {
    Impl* im = impl_now();
    if (!im || !(radius > 0.0f)) return false;
    im->sync_for_query();
    Vec3 dir = vec::normalized(direction);
    float length;
    // The radius pads the bounds, because a sphere can touch a collider while its centre passes
    // outside them.
    if (!query_length(*im, origin, dir, max_distance, radius, length)) return false;
    btSphereShape sphere(radius);
    QueryFilter f = filter_for(*im, mask, triggers);

    // What the sphere overlaps where it starts is not something it runs into.
    std::vector<const physics_detail::ColliderRecord*> inside;
    // The probe lives on the stack and is not added to the world; it only lends its shape and
    // position to the contact test.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::bt(origin)));
    im->contacts(probe, f, [&](physics_detail::ColliderRecord& r, const Vec3&, float d) {
        // Only real penetration counts, so a collider exactly touched at the start (distance 0)
        // can still be hit. One collider may report several contact points, hence the search
        // before adding.
        if (d < 0.0f && std::find(inside.begin(), inside.end(), &r) == inside.end()) inside.push_back(&r);
        return true;
    });
    // Set after the contact test, which must still see these colliders. The filter keeps a
    // pointer, so `inside` has to outlive the sweep.
    f.skip = &inside;

    QueryHit q;
    // Passing the origin as both ends of the capsule makes it a sphere.
    if (!im->sweep(origin, origin, radius, dir * length, f, q)) return false;
    fill(hit, q, length);
    return true;
}

std::vector<Collider*> Physics::overlap_sphere(const Vec3& center, float radius, LayerMask mask, QueryTriggers triggers) {
    std::vector<Collider*> out;
    Impl* im = impl_now();
    if (!im || !(radius > 0.0f)) return out;
    im->sync_for_query();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::bt(center)));
    im->contacts(probe, filter_for(*im, mask, triggers), [&](physics_detail::ColliderRecord& r, const Vec3&, float d) {
        // Touching counts as overlap here. A collider with several contact points is listed once.
        if (d <= 0.0f && std::find(out.begin(), out.end(), r.collider) == out.end()) out.push_back(r.collider);
        return true;
    });
    return out;
}

bool Physics::check_sphere(const Vec3& center, float radius, LayerMask mask, QueryTriggers triggers) {
    Impl* im = impl_now();
    if (!im || !(radius > 0.0f)) return false;
    im->sync_for_query();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::bt(center)));
    bool any = false;
    im->contacts(probe, filter_for(*im, mask, triggers), [&](physics_detail::ColliderRecord&, const Vec3&, float d) {
        if (d <= 0.0f) any = true;
        // Returning false ends the contact test at the first overlap, as the remaining colliders
        // cannot change the answer.
        return !any;
    });
    return any;
}

bool Physics::check_sphere_tagged(const Vec3& center, float radius, std::string_view tag, LayerMask mask,
                                  QueryTriggers triggers) {
    Impl* im = impl_now();
    if (!im || !(radius > 0.0f)) return false;
    im->sync_for_query();
    const physics_detail::Impl::RayCandidates& c = im->candidates(filter_for(*im, mask, triggers));
    // When `few` is false the record list stops at its cap and is incomplete, so it must not be
    // used; the general overlap query decides instead.
    if (!c.few) {
        for (Collider* col : overlap_sphere(center, radius, mask, triggers))
            if (col->object().compare_tag(tag)) return true;
        return false;
    }
    for (const physics_detail::ColliderRecord* r : c.records)
        if (r->collider->object().compare_tag(tag) && im->sphere_touches(*r, center, radius)) return true;
    return false;
}

Vec3 Physics::gravity() {
    PhysicsSystem* s = system_now();
    // Without a physics system the caller still gets a usable default, 9.81 downwards along y.
    return s ? s->gravity() : Vec3(0.0f, -9.81f, 0.0f);
}

void Physics::set_gravity(const Vec3& g) {
    if (PhysicsSystem* s = system_now()) s->set_gravity(g);
}

void Physics::ignore_layer_collision(int a, int b, bool ignore) {
    if (PhysicsSystem* s = system_now()) s->ignore_layer_collision(a, b, ignore);
}

bool Physics::get_ignore_layer_collision(int a, int b) {
    PhysicsSystem* s = system_now();
    return s && s->get_ignore_layer_collision(a, b);
}

bool Physics::queries_hit_triggers() {
    PhysicsSystem* s = system_now();
    // Defaults to true when there is no system to ask.
    return !s || s->queries_hit_triggers();
}

void Physics::set_queries_hit_triggers(bool on) {
    if (PhysicsSystem* s = system_now()) s->set_queries_hit_triggers(on);
}

void Physics::sync_transforms() {
    if (PhysicsSystem* s = system_now()) s->sync_transforms();
}

}  // namespace engine
