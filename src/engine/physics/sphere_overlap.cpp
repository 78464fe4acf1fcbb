// Whether a few colliders touch a sphere, without a walk of the broadphase: boxes, spheres and
// capsules in closed form, as Bullet's own contact test measures them (the box's core rounded by
// its margin), and Bullet's pair test for the rest and for the rare pair within a hair of touching.
#include "engine/physics/bullet_world.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

enum class Touch { apart, touching, unsure };

// Signed distance from `c` (in the shape's space) to the shape's surface, as Bullet takes it;
// false for shapes it has no closed form for.
bool distance_to(const btCollisionShape& shape, const btVector3& c, double& d) {
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const auto& box = static_cast<const btBoxShape&>(shape);
        const btVector3& core = box.getHalfExtentsWithoutMargin();
        double s = 0.0;
        for (int k = 0; k < 3; ++k) {
            double v = c[k], e = core[k];
            double out = v - std::clamp(v, -e, e);
            s += out * out;
        }
        d = std::sqrt(s) - box.getMargin();
        return true;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        d = c.length() - static_cast<const btSphereShape&>(shape).getRadius();
        return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& cap = static_cast<const btCapsuleShape&>(shape);
        const int up = cap.getUpAxis();
        const double half = cap.getHalfHeight();
        double s = 0.0;
        for (int k = 0; k < 3; ++k) {
            double v = c[k];
            if (k == up) v -= std::clamp(v, -half, half);
            s += v * v;
        }
        d = std::sqrt(s) - cap.getRadius();
        return true;
    }
    default:
        return false;
    }
}

struct PairTouch : btCollisionWorld::ContactResultCallback {
    PairTouch(const Impl& i, const ColliderRecord& r) : impl(i), rec(r) {}
    const Impl& impl;
    const ColliderRecord& rec;
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        for (auto [w, i] : {std::pair{w0, i0}, std::pair{w1, i1}}) {
            int index = i < 0 ? w->m_index : i;
            if (impl.record_of(w->getCollisionObject(), index) == &rec && !(cp.getDistance() > 0.0f)) touching = true;
        }
        return 0;
    }
};

}  // namespace

bool Impl::sphere_touches(const ColliderRecord& r, const Vec3& centre, float radius) {
    btCollisionObject* obj = nullptr;
    const btCollisionShape* shape = nullptr;
    btTransform pose;
    if (r.object) {
        obj = r.object.get();
        shape = obj->getCollisionShape();
        pose = obj->getWorldTransform();
    } else if (r.attached && r.attached->in_world && r.child >= 0 && r.child < r.attached->compound->getNumChildShapes()) {
        obj = r.attached->body.get();
        shape = r.attached->compound->getChildShape(r.child);
        pose = obj->getWorldTransform() * r.attached->compound->getChildTransform(r.child);
    }
    // Out of the world: in no contact test.
    if (!obj || !obj->getBroadphaseHandle() || !shape) return false;
    const btVector3 c = bt(centre);
    double d = 0.0;
    if (distance_to(*shape, pose.invXform(c), d)) {
        d -= radius;
        // Bullet works in single precision: answers this close to the surface are left to it.
        const double hair = 1e-4 + 1e-6 * (std::fabs(double(c.x())) + std::fabs(double(c.y())) + std::fabs(double(c.z())) +
                                           std::fabs(double(pose.getOrigin().x())) + std::fabs(double(pose.getOrigin().y())) +
                                           std::fabs(double(pose.getOrigin().z())) + radius);
        if (d > hair) return false;
        if (d < -hair) return true;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    PairTouch cb(*this, r);
    dynamics.contactPairTest(&probe, obj, cb);
    return cb.touching;
}

}  // namespace engine::physics_detail
