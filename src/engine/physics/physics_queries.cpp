// Queries of the physics world. Rays walk Bullet's broadphase trees themselves, nearest hit so far
// pruning the walk, and meet boxes, spheres and capsules in closed form (Bullet's general convex
// ray cast is both slower and a few millimetres off); meshes use Bullet's triangle tree.
// Sweeps are always of a capsule (or a sphere): against triangles they are solved exactly here,
// many times faster than Bullet's iterative convex cast, which still handles the convex shapes.
// Overlaps are Bullet's.
#include "engine/physics/bullet_world.h"

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace engine::physics_detail {

// Maps a Bullet object back to a collider. An object made for one collider names it directly. A
// body's object holds several in a compound shape, and the child index selects one, which relies
// on `children` and the compound's child shapes having the same order. An index out of range gives
// null.
ColliderRecord* Impl::record_of(const btCollisionObject* o, int child) const {
    const Handle* h = handle_of(o);
    if (!h) return nullptr;
    if (h->collider) return h->collider;
    if (h->body && child >= 0 && child < static_cast<int>(h->body->children.size())) return h->body->children[child];
    return nullptr;
}

// Tests one collider against the filter, cheapest conditions first. `exclude` rejects the named
// object and everything below it, which is why the parents are walked; `skip` rejects individual
// records.
bool Impl::accepts(const ColliderRecord& r, const QueryFilter& f) const {
    if (r.trigger && !f.triggers) return false;
    const Object& o = r.collider->object();
    if (!f.mask.contains(o.layer())) return false;
    if (f.exclude)
        for (const Transform* t = &o.transform(); t; t = t->parent())
            if (&t->object() == f.exclude) return false;
    if (f.skip && std::find(f.skip->begin(), f.skip->end(), &r) != f.skip->end()) return false;
    return true;
}

bool Impl::accepts_object(const btCollisionObject* o, const QueryFilter& f) const {
    const Handle* h = handle_of(o);
    if (!h) return false;
    if (h->collider) return accepts(*h->collider, f);
    // A body passes as soon as it has children, whatever their layers, since layers and trigger
    // flags can differ between parts. Users of this test therefore still have to run accepts() on
    // the part that was hit.
    return h->body && !h->body->children.empty();
}

namespace {

// ---- rays against single shapes, in the shape's space; `d` is unit length ----------------------
// A ray that starts inside a solid does not hit it.

bool ray_box(const btVector3& o, const btVector3& d, const btVector3& h, float tmax, float& t, btVector3& n) {
    // Slab test: the ray is inside the box while it is between the two planes of all three axes,
    // so the entry is the latest near crossing and the exit the earliest far one. From (-3, 0, 0)
    // along +x against half extents of 1, x gives 2 to 4, hence t = 2 and normal (-1, 0, 0).
    float tnear = -mathf::infinity, tfar = mathf::infinity;
    int axis = -1;
    float side = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to these planes crosses neither, and dividing would give infinities or
        // NaN. It is between them for its whole length or not at all.
        if (std::fabs(d[k]) < 1e-12f) {
            if (o[k] < -h[k] || o[k] > h[k]) return false;
            continue;
        }
        float inv = 1.0f / d[k];
        float a = (-h[k] - o[k]) * inv, b = (h[k] - o[k]) * inv;
        // The near plane is the negative one unless the ray runs the other way along this axis;
        // the swap then makes the positive face the entry side.
        float s = -1.0f;
        if (a > b) {
            std::swap(a, b);
            s = 1.0f;
        }
        if (a > tnear) {
            tnear = a;
            axis = k;
            side = s;
        }
        tfar = std::min(tfar, b);
        if (tnear > tfar) return false;
    }
    // A negative tnear means the entry lies behind the start: the ray begins inside, or the box is
    // behind it. axis stays -1 if the ray was parallel to all three axes, as with a zero
    // direction.
    if (axis < 0 || tnear < 0.0f || tnear > tmax) return false;
    t = tnear;
    n = btVector3(0, 0, 0);
    n[axis] = side;
    return true;
}

// Sphere of radius r at `c`.
bool ray_sphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float tmax, float& t, btVector3& n) {
    btVector3 m = o - c;
    float b = m.dot(d);
    float cc = m.length2() - r * r;
    if (cc <= 0.0f || b > 0.0f) return false;  // inside, or pointing away
    // The usual factor a is missing because d has unit length. With the start 3 from the centre, r
    // = 1 and the ray aimed at the centre, b = -3 and cc = 8, so disc = 1 and the hit is at 3 - 1
    // = 2.
    float disc = b * b - cc;
    if (disc < 0.0f) return false;
    float hit = -b - std::sqrt(disc);
    if (hit < 0.0f || hit > tmax) return false;
    t = hit;
    n = (m + d * hit) / r;
    return true;
}

// Capsule along axis `k` from -half to +half, radius r.
bool ray_capsule(const btVector3& o, const btVector3& d, int k, float half, float r, float tmax, float& t, btVector3& n) {
    // Inside: closer to the segment than r.
    float ok = std::clamp(o[k], -half, half);
    // `seg` is the point of the core segment nearest to the start, so this one distance test
    // covers the cylinder and both caps.
    btVector3 seg(0, 0, 0);
    seg[k] = ok;
    if ((o - seg).length2() <= r * r) return false;
    bool found = false;
    float best = tmax;
    // Dropping the axis component turns the side test into a ray against a circle in the plane
    // across the axis. d2 is then no longer unit length, so the quadratic keeps its factor a; when
    // a is nearly zero the ray runs along the axis and can only enter through a cap.
    btVector3 o2 = o, d2 = d;
    o2[k] = 0.0f;
    d2[k] = 0.0f;
    float a = d2.length2();
    if (a > 1e-12f) {
        float b = o2.dot(d2), c = o2.length2() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0.0f) {
            float hit = (-b - std::sqrt(disc)) / a;
            float along = o[k] + d[k] * hit;
            // The circle test treats the cylinder as endless; `along` limits it to the real side
            // between the cap centres.
            if (hit >= 0.0f && hit <= best && along >= -half && along <= half) {
                best = hit;
                n = (o2 + d2 * hit) / r;
                found = true;
            }
        }
    }
    for (float end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[k] = end;
        float hit;
        btVector3 cn;
        // Passing `best` as the limit means a cap is accepted only when it is no farther than what
        // was found before.
        if (!ray_sphere(o, d, c, r, best, hit, cn)) continue;
        float along = o[k] + d[k] * hit;
        if (end > 0.0f ? along < half : along > -half) continue;  // that part of the sphere is inside the capsule
        best = hit;
        n = cn;
        found = true;
    }
    if (found) t = best;
    return found;
}

// Records the nearest triangle of one mesh. Bullet takes the returned fraction as its new limit,
// so later reports are closer and may simply overwrite earlier ones. With flags of 0 triangles are
// hit from both sides, and the normal is turned towards the start of the ray.
struct MeshRay : btTriangleRaycastCallback {
    MeshRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        hit = true;
        best_normal = normal;
        best_fraction = fraction;
        return fraction;
    }
    bool hit = false;
    btVector3 best_normal{0, 0, 0};
    btScalar best_fraction = 1;
};

bool ray_mesh(btBvhTriangleMeshShape* mesh, const btVector3& o, const btVector3& d, const btVector3& s, float tmax,
              float& t, btVector3& n) {
    // Dividing both end points by the scale maps the ray into the unscaled mesh along a straight
    // line, so a point halfway along stays halfway. That is why best_fraction * tmax is a distance
    // in the scaled space.
    btVector3 a = o / s, b = (o + d * tmax) / s;  // into the unscaled mesh: fractions carry over
    MeshRay cb(a, b);
    mesh->performRaycast(&cb, a, b);
    if (!cb.hit) return false;
    t = cb.best_fraction * tmax;
    // Normals scale inversely to positions: under scale (2, 1, 1) the direction (1, 1, 0) becomes
    // (0.5, 1, 0) before normalizing. Using the scale itself would tilt the normal off the
    // surface.
    n = (cb.best_normal / s).normalized();
    return true;
}

// The ray against one shape placed at `tr`: distance along the ray and world normal.
bool ray_shape(const btCollisionShape* shape, const btTransform& tr, const btVector3& from, const btVector3& dir,
               float tmax, float& t, btVector3& n) {
    const btMatrix3x3& basis = tr.getBasis();
    btVector3 o = tr.invXform(from);
    // The transpose serves as the inverse because the basis is a pure rotation. It also keeps d at
    // unit length, which the shape tests rely on, so t needs no conversion back.
    btVector3 d = basis.transpose() * dir;
    btVector3 ln;
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        if (!ray_box(o, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), tmax, t, ln)) return false;
        break;
    case SPHERE_SHAPE_PROXYTYPE:
        if (!ray_sphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), tmax, t, ln))
            return false;
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        auto* c = static_cast<const btCapsuleShape*>(shape);
        if (!ray_capsule(o, d, c->getUpAxis(), c->getHalfHeight(), c->getRadius(), tmax, t, ln)) return false;
        break;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
        if (!ray_mesh(const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape)), o, d,
                      btVector3(1, 1, 1), tmax, t, ln))
            return false;
        break;
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        auto* scaled = const_cast<btScaledBvhTriangleMeshShape*>(static_cast<const btScaledBvhTriangleMeshShape*>(shape));
        btVector3 s = scaled->getLocalScaling();
        // ray_mesh() divides by the scale, so a mesh flattened along an axis is treated as not
        // hit.
        if (std::fabs(s.x()) < 1e-6f || std::fabs(s.y()) < 1e-6f || std::fabs(s.z()) < 1e-6f) return false;
        if (!ray_mesh(scaled->getChildShape(), o, d, s, tmax, t, ln)) return false;
        break;
    }
    default:
        // Shape types without a test here are passed through by rays.
        return false;
    }
    n = basis * ln;
    return true;
}

// btRayAabb2() with the near and far sides picked once for the ray (as offsets into a node's
// bounds, max right after min): the same products and comparisons, no copy of the bounds.
struct RaySlab {
    // Offsets of `far` and beyond reach from the minimum vector into the maximum one, which works
    // only if the bounds are exactly two vectors side by side.
    static_assert(sizeof(btDbvtAabbMm) == 2 * sizeof(btVector3));
    static constexpr int far = sizeof(btVector3) / sizeof(btScalar);
    int nx, ny, nz, fx, fy, fz;
    btScalar ox, oy, oz, ix, iy, iz;

    RaySlab(const btVector3& from, const btVector3& dir) {
        // A zero component gets a huge finite inverse instead of infinity, because infinity times
        // a zero distance would be NaN and spoil the comparisons.
        btVector3 inv(dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(), dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
                      dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z());
        // With four scalars to a vector, a positive x direction gives near 0 and far 4, a negative
        // one near 4 and far 0. In y the pair is 1 and 5, in z 2 and 6, so `far + 2 - ny` and `far
        // + 4 - nz` yield the opposite side.
        nx = inv.x() < 0 ? far : 0;
        ny = (inv.y() < 0 ? far : 0) + 1;
        nz = (inv.z() < 0 ? far : 0) + 2;
        fx = far - nx;
        fy = far + 2 - ny;
        fz = far + 4 - nz;
        ox = from.x(), oy = from.y(), oz = from.z();
        ix = inv.x(), iy = inv.y(), iz = inv.z();
    }
    // Whether the ray meets the node's bounds before `limit`; `tmin` is where it enters them.
    bool enter(const btDbvtNode* node, btScalar limit, btScalar& tmin) const {
        const btScalar* b = node->volume.Mins().m_floats;
        btScalar t0 = (b[nx] - ox) * ix, t1 = (b[fx] - ox) * ix;
        btScalar y0 = (b[ny] - oy) * iy, y1 = (b[fy] - oy) * iy;
        if (t0 > y1 || y0 > t1) return false;
        if (y0 > t0) t0 = y0;
        if (y1 < t1) t1 = y1;
        btScalar z0 = (b[nz] - oz) * iz, z1 = (b[fz] - oz) * iz;
        if (t0 > z1 || z0 > t1) return false;
        if (z0 > t0) t0 = z0;
        if (z1 < t1) t1 = z1;
        tmin = t0;
        // The bounds must begin before the limit and must not lie wholly behind the start. tmin is
        // negative when the start is inside them, which puts such a node ahead of others in the
        // walk.
        return t0 < limit && t1 > btScalar(0);
    }
};

// Walks both broadphase trees along the ray, nearer branches first; `leaf` gets each object whose
// bounds the ray meets before `limit()`, which it may lower as it finds hits.
template <class Leaf, class Limit>
void walk(const Broadphase& broadphase, std::vector<Impl::WalkEntry>& stack, const RaySlab& slab, Limit&& limit,
          Leaf&& leaf) {
    const_cast<Broadphase&>(broadphase).flush();  // colliders still waiting to join the tree
    auto enter = [&](const btDbvtNode* node, btScalar& tmin) { return slab.enter(node, limit(), tmin); };
    auto visit = [&](const btDbvtNode* node) {
        leaf(static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject));
    };
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        btScalar t0;
        if (!enter(tree.m_root, t0)) continue;
        // The stack is borrowed from the caller to save allocations and is reused for each tree.
        // `leaf` must therefore not start another walk on the same stack.
        stack.clear();
        stack.push_back({tree.m_root, t0});
        while (!stack.empty()) {
            Impl::WalkEntry e = stack.back();
            stack.pop_back();
            // Checked again on removal, because a hit found since this node was pushed may have
            // lowered the limit below its entry. If a node enters at 8 and a hit has been found at
            // 5, the whole branch is dropped.
            if (e.tmin > limit()) continue;
            if (e.node->isleaf()) {
                visit(e.node);
                continue;
            }
            btScalar ta = 0, tb = 0;
            bool a = enter(e.node->childs[0], ta), b = enter(e.node->childs[1], tb);
            if (a && b) {
                // The stack returns the last entry first, so the farther child is pushed before
                // the nearer one. Reaching near hits early is what lets the check above discard
                // far branches.
                bool a_first = ta <= tb;
                stack.push_back(a_first ? Impl::WalkEntry{e.node->childs[1], tb} : Impl::WalkEntry{e.node->childs[0], ta});
                stack.push_back(a_first ? Impl::WalkEntry{e.node->childs[0], ta} : Impl::WalkEntry{e.node->childs[1], tb});
            } else if (a) {
                stack.push_back({e.node->childs[0], ta});
            } else if (b) {
                stack.push_back({e.node->childs[1], tb});
            }
        }
    }
}

// Every collider part of `obj` the ray meets within `tmax`: fn(record, t, normal).
template <class Fn>
void ray_object(const Impl& impl, const btCollisionObject* obj, const QueryFilter& f, const btVector3& from,
                const btVector3& dir, float tmax, Fn&& fn) {
    const Handle* h = handle_of(obj);
    if (!h) return;
    float t;
    btVector3 n;
    // An object with its own collider is one shape placed by the object's transform; a body is a
    // compound whose parts are filtered and tested one by one.
    if (h->collider) {
        if (impl.accepts(*h->collider, f) && ray_shape(obj->getCollisionShape(), obj->getWorldTransform(), from, dir, tmax, t, n))
            fn(*h->collider, t, n);
        return;
    }
    if (!h->body) return;
    const btCompoundShape& compound = *h->body->compound;
    const btTransform& tr = obj->getWorldTransform();
    for (int i = 0; i < compound.getNumChildShapes() && i < static_cast<int>(h->body->children.size()); ++i) {
        ColliderRecord& rec = *h->body->children[static_cast<std::size_t>(i)];
        if (!impl.accepts(rec, f)) continue;
        // The child transform is relative to the body, so the two are multiplied to place the part
        // in the world.
        if (ray_shape(compound.getChildShape(i), tr * compound.getChildTransform(i), from, dir, tmax, t, n)) {
            fn(rec, t, n);
            tmax = std::min(tmax, t);
        }
    }
}

// Bridges Bullet's contact test to a callback that can stop it by returning false. It holds
// references only, so filter, probe and function must outlive the test.
struct ContactAll : btCollisionWorld::ContactResultCallback {
    using Fn = std::function<bool(ColliderRecord&, const Vec3&, float)>;
    ContactAll(const Impl& i, const QueryFilter& fl, const btCollisionObject& p, const Fn& fn_)
        : impl(i), f(fl), probe(p), fn(fn_) {}
    const Impl& impl;
    const QueryFilter& f;
    const btCollisionObject& probe;
    const Fn& fn;
    bool done = false;

    bool needsCollision(btBroadphaseProxy* p) const override {
        return !done && impl.accepts_object(static_cast<const btCollisionObject*>(p->m_clientObject), f);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet may still deliver points of a pair it has already begun after needsCollision()
        // starts to refuse; they are ignored.
        if (done) return 0;
        // Bullet may put the probe on either side of a pair, so its place has to be found before
        // reading the other side's part index or the direction of the normal.
        bool probe_first = w0->getCollisionObject() == &probe;
        const btCollisionObjectWrapper* other = probe_first ? w1 : w0;
        int index = probe_first ? i1 : i0;
        if (index < 0) index = other->m_index;
        ColliderRecord* rec = impl.record_of(other->getCollisionObject(), index);
        // For a compound body this is where layer, trigger flag and skip list are applied to the
        // part touched; needsCollision() let the body through as a whole.
        if (!rec || !impl.accepts(*rec, f)) return 0;
        // The normal on B points at A: out of the other collider when the probe is A.
        Vec3 n = from_bt(cp.m_normalWorldOnB);
        if (!probe_first) n = -n;
        if (!fn(*rec, n, cp.getDistance())) done = true;
        return 0;
    }
};

// ---- a moving capsule against triangles and convex shapes --------------------------------------

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
Vec3 closest_on_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // The dot products tell which region of the triangle p lies over: the corners and edges are
    // ruled out in turn, and the face is what remains. For corners (0,0,0), (1,0,0), (0,1,0) and p
    // = (0.5, -1, 0), d1 = 0.5, d3 = -0.5 and vc = -1, so the answer is on edge ab at 0.5 / (0.5 +
    // 0.5), the point (0.5, 0, 0).
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    Vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Closest points of segments p1q1 and p2q2 (ibid., 5.1.9); the squared distance.
float closest_segments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    constexpr float eps = 1e-12f;
    // Both segments are points: s and t stay 0 and the start points are the answer. The next two
    // cases keep a zero length out of a divisor.
    if (a <= eps && e <= eps) {
    } else if (a <= eps) {
        t = mathf::clamp01(f / e);
    } else {
        float c = glm::dot(d1, r);
        if (e <= eps) {
            s = mathf::clamp01(-c / a);
        } else {
            float b = glm::dot(d1, d2), denom = a * e - b * b;
            // Parallel segments have no unique closest pair, so s = 0 is taken and t follows from
            // it.
            s = denom > 0.0f ? mathf::clamp01((b * f - c * e) / denom) : 0.0f;
            // t is computed unclamped first. If it leaves its segment it is pinned to that end,
            // and s has to be computed anew for the pinned point, since the earlier s belonged to
            // a point off the segment.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = mathf::clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = mathf::clamp01((b - c) / a);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    return vec::sqr_magnitude(c1 - c2);
}

// Where segment pq passes through triangle abc, if it does.
bool segment_through_triangle(const Vec3& p, const Vec3& q, const Vec3* tri, Vec3& at) {
    Vec3 d = q - p, e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
    Vec3 h = glm::cross(d, e2);
    float det = glm::dot(e1, h);
    // The segment is parallel to the plane, or the triangle has no area. A segment lying in the
    // plane is also turned away here; closest_segment_triangle() still finds its distance through
    // the corner and edge tests.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vec3 s = p - tri[0];
    // u and v are the weights of the second and third corner. The point is inside when neither is
    // negative and their sum is at most 1; t is the place along the segment.
    float u = glm::dot(s, h) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    Vec3 qv = glm::cross(s, e1);
    float v = glm::dot(d, qv) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    float t = glm::dot(e2, qv) * inv;
    if (t < 0.0f || t > 1.0f) return false;
    at = p + d * t;
    return true;
}

// Returns the squared distance. If the segment does not pierce the triangle, the closest pair
// involves a segment end or a triangle edge, so two end tests and three edge tests are enough.
float closest_segment_triangle(const Vec3& a, const Vec3& b, const Vec3* tri, Vec3& on_segment, Vec3& on_triangle) {
    Vec3 at;
    if (segment_through_triangle(a, b, tri, at)) {
        on_segment = on_triangle = at;
        return 0.0f;
    }
    on_segment = a;
    on_triangle = closest_on_triangle(a, tri[0], tri[1], tri[2]);
    float best = vec::sqr_magnitude(a - on_triangle);
    Vec3 pt = closest_on_triangle(b, tri[0], tri[1], tri[2]);
    if (float d = vec::sqr_magnitude(b - pt); d < best) {
        best = d;
        on_segment = b;
        on_triangle = pt;
    }
    for (int i = 0; i < 3; ++i) {
        Vec3 c1, c2;
        if (float d = closest_segments(a, b, tri[i], tri[(i + 1) % 3], c1, c2); d < best) {
            best = d;
            on_segment = c1;
            on_triangle = c2;
        }
    }
    return best;
}

// First t in [0, tmax] where o + n t reaches the capsule p..q of radius r (o outside it); the
// normal leaves the capsule there.
bool ray_vs_capsule(const Vec3& o, const Vec3& n, const Vec3& p, const Vec3& q, float r, float tmax, float& t, Vec3& normal) {
    // n is a motion and not a unit vector, so th is a share of that motion. To avoid a division
    // the side's quadratic is multiplied through by dd. From (3, 0, 1) moving (-4, 0, 0) towards
    // the segment (0,0,0) to (0,0,2) with r = 1: a = 64, b = -48, c = 32, so th = (48 - 16) / 64 =
    // 0.5.
    Vec3 d = q - p, m = o - p;
    float dd = glm::dot(d, d), md = glm::dot(m, d), nd = glm::dot(n, d), nn = glm::dot(n, n), mn = glm::dot(m, n);
    if (nn < 1e-14f) return false;
    float best = tmax;
    bool found = false;
    if (dd > 1e-12f) {
        float a = dd * nn - nd * nd;
        // The threshold is relative to both lengths, so it measures the angle alone. Motion almost
        // along the axis cannot be solved reliably against the side and is left to the end
        // spheres.
        if (a > 1e-9f * dd * nn) {
            float b = dd * mn - nd * md, c = dd * (glm::dot(m, m) - r * r) - md * md;
            float disc = b * b - a * c;
            if (disc >= 0.0f) {
                float th = (-b - std::sqrt(disc)) / a;
                float axial = md + th * nd;
                // `axial` runs from 0 at p to dd at q, as it is not divided by the axis length;
                // outside that range the hit is on the endless cylinder beyond the capsule.
                if (th >= 0.0f && th <= best && axial >= 0.0f && axial <= dd) {
                    best = th;
                    normal = (o + n * th - (p + d * (axial / dd))) / r;
                    found = true;
                }
            }
        }
    }
    for (const Vec3* c : {&p, &q}) {
        Vec3 mm = o - *c;
        float b = glm::dot(mm, n), cc = glm::dot(mm, mm) - r * r;
        // Starting within this sphere or moving away from its centre gives no first contact with
        // it.
        if (cc < 0.0f || b >= 0.0f) continue;
        float disc = b * b - nn * cc;
        if (disc < 0.0f) continue;
        float th = (-b - std::sqrt(disc)) / nn;
        if (th >= 0.0f && th <= best) {
            best = th;
            normal = (mm + n * th) / r;
            found = true;
        }
    }
    if (found) t = best;
    return found;
}

bool inside_triangle(const Vec3& q, const Vec3* tri, const Vec3& normal) {
    // q must lie on the inner side of all three edges. That holds only if `normal` follows the
    // triangle's own winding; the small tolerance keeps points on a shared edge from slipping
    // between two triangles.
    for (int i = 0; i < 3; ++i)
        if (glm::dot(glm::cross(tri[(i + 1) % 3] - tri[i], q - tri[i]), normal) < -1e-7f) return false;
    return true;
}

// The capsule a..b of radius r moved by v (t from 0 to 1) against a triangle, double-sided: the
// first t up to tmax at which they touch, the normal towards the capsule and the touching point.
// Already within reach at the start: t = 0 if it moves further in, no hit if it moves out.
bool sweep_triangle(const Vec3& a, const Vec3& b, float r, const Vec3& v, const Vec3* tri, float tmax, float& t_out,
                    Vec3& n_out, Vec3& p_out) {
    Vec3 normal = glm::cross(tri[1] - tri[0], tri[2] - tri[0]);
    float area = vec::magnitude(normal);
    // A triangle with almost no area has no usable normal, and the division below needs one.
    if (area < 1e-10f) return false;
    normal /= area;
    // Distances of the end spheres' centres from the plane, at the start and at tmax. An end that
    // never comes within r of the plane touches neither the face nor its edges; when neither end
    // does, nothing of the capsule can.
    float vn = glm::dot(v, normal);
    float sa = glm::dot(a - tri[0], normal), sb = glm::dot(b - tri[0], normal);
    auto reaches = [&](float s0) {
        // Distance from the plane changes linearly with t, so an end that stays beyond r on one
        // side at both times was beyond it throughout.
        float s1 = s0 + vn * tmax;
        return !((s0 > r && s1 > r) || (s0 < -r && s1 < -r));
    };
    bool reach_a = reaches(sa), reach_b = reaches(sb);
    // The ends lie on opposite sides of the plane, so the middle may cut the triangle even when
    // both ends are too far away to touch it.
    bool crossing = (sa > 0.0f) != (sb > 0.0f);
    if (!reach_a && !reach_b && !crossing) return false;

    // The costly distance test is run only when the capsule can be within r of the plane at the
    // start.
    if (std::min(std::fabs(sa), std::fabs(sb)) < r || crossing) {
        Vec3 on_seg, on_tri;
        if (closest_segment_triangle(a, b, tri, on_seg, on_tri) < r * r) {
            Vec3 n = on_seg - on_tri;
            float l = vec::magnitude(n);
            // When the axis passes through the triangle the two points coincide and give no
            // direction. The face normal on the side of the capsule's middle is used instead.
            if (l > 1e-6f) n /= l;
            else n = glm::dot((a + b) * 0.5f - tri[0], normal) >= 0.0f ? normal : -normal;
            // Moving away or sliding along counts as no hit, so a capsule that starts in slight
            // contact is not held in place by it.
            if (glm::dot(v, n) >= 0.0f) return false;
            t_out = 0.0f;
            n_out = n;
            p_out = on_tri;
            return true;
        }
    }
    float best = tmax;
    bool found = false;
    // Keeps the earliest contact. The tests below pass `best` as their limit, so each success
    // narrows those that follow.
    auto take = [&](float t, const Vec3& n, const Vec3& p) {
        if (t < 0.0f || t > best) return;
        best = t;
        n_out = n;
        p_out = p;
        found = true;
    };
    const Vec3* ends[2] = {&a, &b};
    const float dist[2] = {sa, sb};
    const bool reach[2] = {reach_a, reach_b};
    // An end sphere on the face.
    if (std::fabs(vn) > 1e-12f)
        for (int k = 0; k < 2; ++k) {
            if (!reach[k]) continue;
            // The triangle is met from either side, so the sphere stops at +r or -r from the
            // plane, whichever side it starts on. A centre 3 above the plane with r = 1 and vn =
            // -4 touches at t = (1 - 3) / -4 = 0.5.
            float side = dist[k] >= 0.0f ? 1.0f : -1.0f;
            if (vn * side >= 0.0f) continue;
            float t = (side * r - dist[k]) / vn;
            if (t < 0.0f || t > best) continue;
            // The point of the sphere nearest to the plane at time t. If it falls outside the
            // triangle, the sphere can only meet an edge or a corner, which the loop below tests.
            Vec3 q = *ends[k] + v * t - normal * (side * r);
            if (inside_triangle(q, tri, normal)) take(t, normal * side, q);
        }
    Vec3 axis = b - a;
    float axis_len = vec::magnitude(axis);
    // With the two ends in one place the capsule is a sphere and the end tests already cover it.
    bool side_reaches = axis_len > 1e-6f;
    for (int i = 0; i < 3; ++i) {
        const Vec3& p = tri[i];
        const Vec3& q = tri[(i + 1) % 3];
        float t;
        Vec3 n;
        // An end sphere on an edge (or a corner).
        for (int k = 0; k < 2; ++k)
            if (reach[k] && ray_vs_capsule(*ends[k], v, p, q, r, best, t, n)) take(t, n, *ends[k] + v * t - n * r);
        if (!side_reaches) continue;
        // A corner on the capsule's side: the corner moves by -v as the capsule sees it.
        if (ray_vs_capsule(p, -v, a, b, r, best, t, n)) take(t, -n, p);
        // The capsule's side on an edge.
        Vec3 edge = q - p;
        // w is perpendicular to both the capsule's axis and the edge, so along it the gap between
        // the two lines can be read as one number. Parallel lines give no such direction; the end
        // and corner tests handle them.
        Vec3 w = glm::cross(axis, edge);
        float wl = vec::magnitude(w);
        if (wl > 1e-6f * axis_len * vec::magnitude(edge)) {
            w /= wl;
            float f0 = glm::dot(a - p, w), fv = glm::dot(v, w);
            // The lines must start at least r apart and be closing in for the side to come into
            // contact from this direction.
            if (std::fabs(f0) >= r && f0 * fv < 0.0f) {
                float side = f0 > 0.0f ? 1.0f : -1.0f;
                float th = (side * r - f0) / fv;
                if (th >= 0.0f && th <= best) {
                    // At time th the two lines are r apart. s and u are where they come closest,
                    // on the axis and on the edge, and both must be within 0 to 1 for the contact
                    // to lie on the real pieces.
                    Vec3 r0 = a + v * th - p;
                    float aa = glm::dot(axis, axis), bb = glm::dot(axis, edge), cc = glm::dot(edge, edge);
                    float dd = glm::dot(axis, r0), ee = glm::dot(edge, r0);
                    float den = aa * cc - bb * bb;
                    if (den > 1e-12f) {
                        float s = (bb * ee - cc * dd) / den, u = (aa * ee - bb * dd) / den;
                        if (s >= 0.0f && s <= 1.0f && u >= 0.0f && u <= 1.0f) take(th, w * side, p + edge * u);
                    }
                }
            }
        }
    }
    if (found) t_out = best;
    return found;
}

// One sweep of a capsule through the world. run() collects objects by bounds, object() splits
// bodies into parts, shape() picks the solver, and take() keeps the earliest contact in `best`.
// Its fraction starts at 1, the full motion, and serves as the limit for later shapes.
struct CapsuleSweep {
    CapsuleSweep(const Impl& i, const QueryFilter& fl, const Vec3& a_, const Vec3& b_, float r_, const Vec3& v_)
        : impl(i), f(fl), a(a_), b(b_), r(r_), v(v_) {
        best.fraction = 1.0f;
        Vec3 axis = b - a;
        float len = vec::magnitude(axis);
        btQuaternion turn = btQuaternion::getIdentity();
        if (len < 1e-6f) {
            cast = std::make_unique<btSphereShape>(r);
            // A length of -1 marks the sphere in the memo key, as no capsule can have it.
            cast_length = -1.0f;
        } else {
            // Bullet's capsule stands along y and its height is the distance between the end
            // centres, so len is passed as it is and `turn` lays the y axis along the real one.
            cast = std::make_unique<btCapsuleShape>(r, len);
            cast_length = len;
            turn = shortestArcQuat(btVector3(0, 1, 0), bt(axis / len));
        }
        Vec3 c = (a + b) * 0.5f;
        from = btTransform(turn, bt(c));
        to = btTransform(turn, bt(c + v));
    }

    void run(const btDbvtBroadphase& broadphase) {
        // The box covers the capsule at both ends of its motion, and so everywhere between them. A
        // sphere of radius 1 at the origin moving by (5, 0, 0) gives x from -1 to 6 and y and z
        // from -1 to 1.
        Vec3 lo = glm::min(a, b) - Vec3(r), hi = glm::max(a, b) + Vec3(r);
        lo = glm::min(lo, lo + v);
        hi = glm::max(hi, hi + v);
        struct Found : btBroadphaseAabbCallback {
            explicit Found(CapsuleSweep& s) : sweep(s) {}
            CapsuleSweep& sweep;
            bool process(const btBroadphaseProxy* p) override {
                sweep.object(static_cast<const btCollisionObject*>(p->m_clientObject));
                return true;
            }
        } found_cb(*this);
        const_cast<btDbvtBroadphase&>(broadphase).aabbTest(bt(lo), bt(hi), found_cb);
    }

    void object(const btCollisionObject* obj) {
        const Handle* h = handle_of(obj);
        if (!h) return;
        if (h->collider) {
            if (impl.accepts(*h->collider, f)) shape(*h->collider, obj->getCollisionShape(), obj->getWorldTransform());
            return;
        }
        if (!h->body) return;
        const btCompoundShape& compound = *h->body->compound;
        for (int i = 0; i < compound.getNumChildShapes() && i < static_cast<int>(h->body->children.size()); ++i) {
            ColliderRecord& rec = *h->body->children[static_cast<std::size_t>(i)];
            if (impl.accepts(rec, f))
                shape(rec, compound.getChildShape(i), obj->getWorldTransform() * compound.getChildTransform(i));
        }
    }

    void shape(ColliderRecord& rec, const btCollisionShape* s, const btTransform& tr) {
        int type = s->getShapeType();
        if (type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
            mesh(rec, static_cast<const btConcaveShape*>(s), tr);
        else if (s->isConvex())
            convex(rec, static_cast<const btConvexShape*>(s), tr);
    }

    // Triangles are met in the mesh's own space (its scale applied by the shape).
    void mesh(ColliderRecord& rec, const btConcaveShape* s, const btTransform& tr) {
        struct Triangles : btTriangleCallback {
            Triangles(CapsuleSweep& sw, ColliderRecord& rc, const btTransform& t, const Vec3& la_, const Vec3& lb_, const Vec3& lv_)
                : sweep(sw), rec(rc), tr(t), la(la_), lb(lb_), lv(lv_) {}
            CapsuleSweep& sweep;
            ColliderRecord& rec;
            const btTransform& tr;
            Vec3 la, lb, lv;
            void processTriangle(btVector3* t, int, int) override {
                Vec3 tri[3] = {from_bt(t[0]), from_bt(t[1]), from_bt(t[2])};
                float at;
                Vec3 n, p;
                if (sweep_triangle(la, lb, sweep.r, lv, tri, sweep.best.fraction, at, n, p))
                    sweep.take(rec, at, from_bt(tr.getBasis() * bt(n)), from_bt(tr * bt(p)));
            }
        };
        // The transform is rigid, so lengths, the radius and the time fraction stay the same in
        // mesh space. The motion is a direction and is only rotated; hits are brought back to
        // world space in processTriangle().
        Vec3 la = from_bt(tr.invXform(bt(a))), lb = from_bt(tr.invXform(bt(b)));
        Vec3 lv = from_bt(tr.getBasis().transpose() * bt(v));
        Vec3 lo = glm::min(la, lb) - Vec3(r), hi = glm::max(la, lb) + Vec3(r);
        lo = glm::min(lo, lo + lv);
        hi = glm::max(hi, hi + lv);
        Triangles cb(*this, rec, tr, la, lb, lv);
        s->processAllTriangles(&cb, bt(lo), bt(hi));
    }

    void convex(ColliderRecord& rec, const btConvexShape* s, const btTransform& tr) {
        const Impl::CastMemo* m = remembered(s, tr);
        if (!m) m = &remember(s, tr);
        if (!m->hit) return;
        // A hit with hardly any normal gives no direction to push or slide along, so it is
        // dropped. The comparison with `best` is made after the lookup, which lets the memo serve
        // any later sweep with equal inputs.
        if (m->normal.length2() <= 1e-4f || m->fraction > best.fraction) return;
        take(rec, m->fraction, vec::normalized(from_bt(m->normal)), from_bt(m->point));
    }

    static bool same(const btTransform& x, const btTransform& y) {
        // Compares bits, and only three of the four scalars, as the last one is padding. Values
        // that are equal but differ in bits, such as 0 and -0, merely cause a new cast.
        auto eq = [](const btVector3& p, const btVector3& q) { return std::memcmp(p.m_floats, q.m_floats, 3 * sizeof(btScalar)) == 0; };
        return eq(x.getOrigin(), y.getOrigin()) && eq(x.getBasis()[0], y.getBasis()[0]) &&
               eq(x.getBasis()[1], y.getBasis()[1]) && eq(x.getBasis()[2], y.getBasis()[2]);
    }
    static bool same(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

    // Looks for an earlier cast with exactly the same inputs. The shape's address alone would not
    // be enough, so the stamp must match too: entries stored under an older shape_stamp are not
    // used.
    const Impl::CastMemo* remembered(const btConvexShape* s, const btTransform& tr) const {
        for (const Impl::CastMemo& m : impl.cast_memo)
            if (m.shape == s && m.stamp == impl.shape_stamp && same(m.radius, r) && same(m.length, cast_length) &&
                same(m.from, from) && same(m.to, to) && same(m.at, tr))
                return &m;
        return nullptr;
    }

    const Impl::CastMemo& remember(const btConvexShape* s, const btTransform& tr) {
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver penetration;
        btContinuousConvexCollision caster(cast.get(), s, &simplex, &penetration);
        btConvexCast::CastResult res;
        // Slots are filled in rotation, so the oldest entry is overwritten. The returned reference
        // is good only until its slot comes round again, which is why convex() reads it at once.
        Impl::CastMemo& m = impl.cast_memo[impl.cast_memo_next++ % impl.cast_memo.size()];
        // The target has the same start and end transform: it stands still while the capsule
        // moves.
        m.hit = caster.calcTimeOfImpact(from, to, tr, tr, res);
        m.stamp = impl.shape_stamp;
        m.shape = s;
        m.radius = r;
        m.length = cast_length;
        m.from = from;
        m.to = to;
        m.at = tr;
        m.fraction = res.m_fraction;
        m.normal = res.m_normal;
        m.point = res.m_hitPoint;
        return m;
    }

    void take(ColliderRecord& rec, float t, const Vec3& n, const Vec3& p) {
        if (found && t > best.fraction) return;
        found = true;
        best = {&rec, t, p, n};
    }

    const Impl& impl;
    const QueryFilter& f;
    Vec3 a, b;
    float r;
    Vec3 v;
    std::unique_ptr<btConvexShape> cast;
    float cast_length = -1.0f;
    btTransform from, to;
    bool found = false;
    QueryHit best;
};

// False when no object that the filter can take has bounds the ray meets within `len`: the walk
// would then visit none of them and hit nothing. Only for filters of a mask and the trigger
// switch, whose colliders are listed once per roster and structure version; with many of them
// the walk is the cheaper test.
bool may_hit(const Impl& impl, const RaySlab& slab, float len, const QueryFilter& f) {
    // The candidate lists are not keyed by these two fields, so such filters must not reach
    // candidates().
    if (f.exclude || f.skip) return true;
    const_cast<Broadphase&>(impl.broadphase).flush();
    const Impl::RayCandidates* c = &impl.candidates(f);
    if (!c->few) return true;
    for (const ColliderRecord* r : c->records) {
        // A collider has an object of its own or is part of the body it is attached to; a body's
        // bounds enclose all its parts, which is enough for a test that may only rule hits out.
        const btCollisionObject* o = r->object ? r->object.get() : r->attached ? r->attached->body.get() : nullptr;
        const btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
        if (!proxy) continue;  // out of the world: in neither tree
        const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
        btScalar t;
        if (!leaf || slab.enter(leaf, len, t)) return true;
    }
    return false;
}

}  // namespace

// Returns the colliders matching the filter's mask and trigger switch, from a small cache.
// accepts() also looks at `exclude` and `skip`, which are not part of the key, so the filter
// passed in must leave them unset. The reference may be refilled by a later call with another
// filter.
const Impl::RayCandidates& Impl::candidates(const QueryFilter& f) const {
    // Most queries in a row take the same filter: the list last handed out is tried first.
    const std::uint64_t structure = structure_version();
    // An entry is valid only while the roster, the structure version and the number of slots are
    // those it was built with, so stale lists are rejected here without having to be cleared.
    auto fits = [&](const RayCandidates& k) {
        return k.roster == roster_version && k.structure == structure && k.slots == colliders.size() &&
               k.mask == f.mask.bits && k.triggers == f.triggers;
    };
    if (fits(ray_candidates[ray_candidates_last])) return ray_candidates[ray_candidates_last];
    for (std::size_t i = 0; i < ray_candidates.size(); ++i)
        if (fits(ray_candidates[i])) {
            ray_candidates_last = static_cast<unsigned>(i);
            return ray_candidates[i];
        }
    ray_candidates_last = ray_candidates_next++ % ray_candidates.size();
    RayCandidates& c = ray_candidates[ray_candidates_last];
    c.roster = roster_version;
    c.structure = structure;
    c.slots = colliders.size();
    c.mask = f.mask.bits;
    c.triggers = f.triggers;
    c.records.clear();
    c.few = true;
    for (const auto& p : colliders)
        if (p && p->collider && accepts(*p, f)) {
            // One match beyond the cap ends the search. The list then holds only part of the
            // matches, and `few` tells users not to rely on it.
            if (c.records.size() == RayCandidates::most) {
                c.few = false;
                break;
            }
            c.records.push_back(p.get());
        }
    return c;
}

bool Impl::ray_closest(const Vec3& from, const Vec3& to, const QueryFilter& f, QueryHit& hit) const {
    btVector3 a = bt(from), span = bt(to - from);
    float len = span.length();
    // Equal end points, or a NaN, leave no direction to divide out.
    if (!(len > 0.0f)) return false;
    btVector3 dir = span / len;
    float best = len;
    bool found = false;
    RaySlab slab(a, dir);
    if (!may_hit(*this, slab, len, f)) return false;
    // `best` is both the walk's limit and the length given to the shape tests, so each hit
    // shortens the rest of the search. Distances become fractions of the full length only when a
    // hit is stored.
    walk(
        broadphase, walk_stack, slab, [&] { return best; },
        [&](const btCollisionObject* obj) {
            ray_object(*this, obj, f, a, dir, best, [&](ColliderRecord& rec, float t, const btVector3& n) {
                if (t > best) return;
                best = t;
                found = true;
                hit = {&rec, t / len, from_bt(a + dir * t), vec::normalized(from_bt(n))};
            });
        });
    return found;
}

void Impl::ray_all(const Vec3& from, const Vec3& to, const QueryFilter& f, std::vector<QueryHit>& hits) const {
    btVector3 a = bt(from), span = bt(to - from);
    float len = span.length();
    if (!(len > 0.0f)) return;
    btVector3 dir = span / len;
    // The limit stays at the full length, since a hit on one object must not hide the objects
    // behind it.
    walk(
        broadphase, walk_stack, RaySlab(a, dir), [&] { return len; },
        [&](const btCollisionObject* obj) {
            ray_object(*this, obj, f, a, dir, len, [&](ColliderRecord& rec, float t, const btVector3& n) {
                QueryHit h{&rec, t / len, from_bt(a + dir * t), vec::normalized(from_bt(n))};
                // A collider already in the list keeps its nearer hit. The list is not cleared
                // first, so entries the caller left in it take part in this and in the sort.
                for (QueryHit& e : hits)
                    if (e.record == &rec) {
                        if (h.fraction < e.fraction) e = h;
                        return;
                    }
                hits.push_back(h);
            });
        });
    // The walk's order follows bounds and goes tree by tree, so it does not give the hits by
    // distance.
    std::sort(hits.begin(), hits.end(), [](const QueryHit& x, const QueryHit& y) { return x.fraction < y.fraction; });
}

bool Impl::sweep(const Vec3& a, const Vec3& b, float radius, const Vec3& motion, const QueryFilter& f, QueryHit& hit) const {
    // Without motion there is no direction to hit anything from.
    if (vec::sqr_magnitude(motion) < 1e-14f) return false;
    CapsuleSweep s(*this, f, a, b, radius, motion);
    s.run(broadphase);
    if (!s.found) return false;
    hit = s.best;
    return true;
}

void Impl::contacts(btCollisionObject& probe, const QueryFilter& f,
                    const std::function<bool(ColliderRecord&, const Vec3&, float)>& fn) {
    // The callback object can live on the stack because contactTest() finishes before it returns.
    ContactAll cb(*this, f, probe, fn);
    dynamics.contactTest(&probe, cb);
}

// Distance at which a ray leaves the bounds of all colliders, or -1 if it misses them or there are
// none. From the origin along +x with bounds from -50 to 50 and no pad, the padded exit is at
// 50.01 and the result 51.01.
float Impl::world_extent(const Vec3& origin, const Vec3& dir, float pad) const {
    if (colliders.size() == collider_holes) return -1.0f;
    btVector3 lo, hi;
    const_cast<Broadphase&>(broadphase).flush();
    broadphase.getBroadphaseAabb(lo, hi);
    Vec3 mn = from_bt(lo) - Vec3(pad + 0.01f), mx = from_bt(hi) + Vec3(pad + 0.01f);
    // Starting t0 at 0 makes bounds that lie wholly behind the origin count as missed.
    float t0 = 0.0f, t1 = mathf::infinity;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(dir[k]) < 1e-12f) {
            if (origin[k] < mn[k] || origin[k] > mx[k]) return -1.0f;
            continue;
        }
        float a = (mn[k] - origin[k]) / dir[k], b = (mx[k] - origin[k]) / dir[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return -1.0f;
    }
    // The extra unit keeps a surface right at the edge of the bounds well inside the cast.
    return t1 + 1.0f;
}

}  // namespace engine::physics_detail
