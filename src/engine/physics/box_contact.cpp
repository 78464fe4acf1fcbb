#include "engine/physics/box_contact.h"

#include "engine/physics/bullet_world.h"

#include <cmath>

namespace engine::physics_detail {

namespace {

using D3 = glm::dvec3;

// Bullet works in single precision on these poses: its supports, transforms and GJK steps are
// off by well under a tenth of a millimetre at the sizes and distances of a level. Pairs closer
// than this to the boundary are left to Bullet.
double clearance(const BoxPose& a, const BoxPose& b) {
    double reach = glm::length(D3(a.centre)) + glm::length(D3(b.centre));
    for (int k = 0; k < 3; ++k) reach += std::fabs(double(a.core[k])) + std::fabs(double(b.core[k]));
    return 2e-3 + 1e-5 * reach;
}

}  // namespace

// The separating axis test of the two cores (the 15 axes of box against box). An axis needs no
// normalising: a projection radius of a box along L is the sum of its half extents times |L.axis|,
// which holds for any L (and for the very slightly skewed axes Bullet's float matrices have).
BoxContact box_contact(const BoxPose& a, const BoxPose& b) {
    for (int k = 0; k < 3; ++k)
        if (!(a.core[k] >= 0.0f) || !(b.core[k] >= 0.0f)) return BoxContact::unsure;  // NaN too
    double clear = clearance(a, b);
    if (!std::isfinite(clear) || !(a.margin >= 0.0f) || !(b.margin >= 0.0f)) return BoxContact::unsure;
    D3 A[3], B[3];
    double ea[3], eb[3];
    for (int k = 0; k < 3; ++k) {
        A[k] = D3(a.axis[k]);
        B[k] = D3(b.axis[k]);
        ea[k] = a.core[k];
        eb[k] = b.core[k];
    }
    D3 d = D3(b.centre) - D3(a.centre);
    // Bullet's distance is that of the cores less both margins; a gap wider than the margins and
    // the clearance along any axis is a positive distance, however its GJK ends.
    double apart_by = double(a.margin) + double(b.margin) + clear;
    auto separates = [&](const D3& L, double len) {
        double ra = ea[0] * std::fabs(glm::dot(L, A[0])) + ea[1] * std::fabs(glm::dot(L, A[1])) +
                    ea[2] * std::fabs(glm::dot(L, A[2]));
        double rb = eb[0] * std::fabs(glm::dot(L, B[0])) + eb[1] * std::fabs(glm::dot(L, B[1])) +
                    eb[2] * std::fabs(glm::dot(L, B[2]));
        return std::fabs(glm::dot(L, d)) - ra - rb > apart_by * len;
    };
    for (int k = 0; k < 3; ++k)
        if (separates(A[k], glm::length(A[k])) || separates(B[k], glm::length(B[k]))) return BoxContact::apart;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            D3 L = glm::cross(A[i], B[j]);
            double len = glm::length(L);
            if (len > 1e-6 && separates(L, len)) return BoxContact::apart;
        }
    return BoxContact::unsure;
}

namespace {

struct Decision : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (!(cp.getDistance() > 0.0f)) touching = true;
        return 0;
    }
};

}  // namespace

BoxPose box_pose(const btBoxShape& s, const btTransform& t) {
    BoxPose p;
    p.centre = from_bt(t.getOrigin());
    for (int k = 0; k < 3; ++k) p.axis[k] = from_bt(t.getBasis().getColumn(k));
    p.core = from_bt(s.getHalfExtentsWithoutMargin());
    p.margin = s.getMargin();
    return p;
}

std::vector<BoxContactCheck> check_box_contacts(const std::vector<BoxCase>& cases) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    std::vector<BoxContactCheck> out;
    out.reserve(cases.size());
    for (const BoxCase& c : cases) {
        btBoxShape sa(bt(c.half_a)), sb(bt(c.half_b));
        btCollisionObject oa, ob;
        oa.setCollisionShape(&sa);
        ob.setCollisionShape(&sb);
        oa.setWorldTransform(btTransform(bt(c.rot_a), bt(c.centre_a)));
        ob.setWorldTransform(btTransform(bt(c.rot_b), bt(c.centre_b)));
        world.addCollisionObject(&oa);
        world.addCollisionObject(&ob);
        BoxContactCheck r;
        r.quick = box_contact(box_pose(sa, oa.getWorldTransform()), box_pose(sb, ob.getWorldTransform()));
        Decision cb;
        world.contactPairTest(&oa, &ob, cb);
        r.bullet_touching = cb.touching;
        world.removeCollisionObject(&oa);
        world.removeCollisionObject(&ob);
        out.push_back(r);
    }
    return out;
}

}  // namespace engine::physics_detail
