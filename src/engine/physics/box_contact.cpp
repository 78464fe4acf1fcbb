#include "engine/physics/box_contact.h"

#include "engine/physics/bullet_world.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine::physics_detail {

namespace {

using D3 = glm::dvec3;

// One box of the test in double precision, read from single-precision values.
struct Core {
    D3 c;
    D3 axis[3];
    double e[3];
    double m;
};

inline double dot(const D3& x, const D3& y) { return glm::dot(x, y); }

// The separating axis test of the two cores (the 15 axes of box against box). An axis needs no
// normalising: a projection radius of a box along L is the sum of its half extents times |L.axis|,
// which holds for any L (and for the very slightly skewed axes Bullet's float matrices have).
// Which axis separates does not matter, so the face axes go first, with their projections
// shared between them; most pairs that are apart end there.
BoxContact decide(const Core& a, const Core& b) {
    // NaN too.
    if (!(a.e[0] >= 0.0) || !(b.e[0] >= 0.0) || !(a.e[1] >= 0.0) || !(b.e[1] >= 0.0) || !(a.e[2] >= 0.0) ||
        !(b.e[2] >= 0.0))
        return BoxContact::unsure;
    // Bullet works in single precision on these poses: its supports, transforms and GJK steps are
    // off by well under a tenth of a millimetre at the sizes and distances of a level. Pairs closer
    // than this to the boundary are left to Bullet.
    double reach = glm::length(a.c) + glm::length(b.c);
    reach += std::fabs(a.e[0]) + std::fabs(b.e[0]);
    reach += std::fabs(a.e[1]) + std::fabs(b.e[1]);
    reach += std::fabs(a.e[2]) + std::fabs(b.e[2]);
    const double clear = 2e-3 + 1e-5 * reach;
    if (!std::isfinite(clear) || !(a.m >= 0.0) || !(b.m >= 0.0)) return BoxContact::unsure;
    const D3* A = a.axis;
    const D3* B = b.axis;
    const double* ea = a.e;
    const double* eb = b.e;
    const D3 d = b.c - a.c;
    // Bullet's distance is that of the cores less both margins; a gap wider than the margins and
    // the clearance along any axis is a positive distance, however its GJK ends.
    const double apart_by = a.m + b.m + clear;
    // Along every axis the cores overlap by more than the clearance: they overlap at least that
    // deep (the least overlap of two boxes over all directions is along one of these axes).
    bool deep = true;
    // L.A[j], L.B[j] and L.d for an axis L of length len.
    auto separates = [&](double a0, double a1, double a2, double b0, double b1, double b2, double along, double len) {
        double ra = ea[0] * std::fabs(a0) + ea[1] * std::fabs(a1) + ea[2] * std::fabs(a2);
        double rb = eb[0] * std::fabs(b0) + eb[1] * std::fabs(b1) + eb[2] * std::fabs(b2);
        double gap = std::fabs(along) - ra - rb;
        if (!(gap < -clear * len)) deep = false;
        return gap > apart_by * len;
    };
    // The face axes: the dot products of the axes with each other are worked out once, each
    // as the test of one axis alone would (a product and its mirror are the same bits).
    double R[3][3];  // A[i].B[j]
    double GA[3][3], GB[3][3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) GA[i][j] = GA[j][i] = dot(A[i], A[j]);
        for (int j = 0; j < 3; ++j) R[i][j] = dot(A[i], B[j]);
        if (separates(GA[i][0], GA[i][1], GA[i][2], R[i][0], R[i][1], R[i][2], dot(A[i], d), std::sqrt(GA[i][i])))
            return BoxContact::apart;
    }
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) GB[i][j] = GB[j][i] = dot(B[i], B[j]);
        if (separates(R[0][i], R[1][i], R[2][i], GB[i][0], GB[i][1], GB[i][2], dot(B[i], d), std::sqrt(GB[i][i])))
            return BoxContact::apart;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            D3 L = glm::cross(A[i], B[j]);
            double len = glm::length(L);
            // Parallel edges make no axis; nearly parallel ones still do (and count for deep).
            if (!(len > 1e-12)) continue;
            bool apart = separates(dot(L, A[0]), dot(L, A[1]), dot(L, A[2]), dot(L, B[0]), dot(L, B[1]), dot(L, B[2]),
                                   dot(L, d), len);
            if (apart && len > 1e-6) return BoxContact::apart;
        }
    return deep ? BoxContact::deep : BoxContact::unsure;
}

Core core_of(const BoxPose& p) {
    Core c;
    c.c = D3(p.centre);
    for (int k = 0; k < 3; ++k) {
        c.axis[k] = D3(p.axis[k]);
        c.e[k] = p.core[k];
    }
    c.m = p.margin;
    return c;
}

// The same values box_pose() reads, without making one.
Core core_of(const btBoxShape& s, const btTransform& t) {
    Core c;
    const btVector3& o = t.getOrigin();
    c.c = D3(o.x(), o.y(), o.z());
    const btMatrix3x3& m = t.getBasis();
    const btVector3& h = s.getHalfExtentsWithoutMargin();
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        c.axis[k] = D3(m[0][k], m[1][k], m[2][k]);
        c.e[k] = h[k];
    }
    c.m = s.getMargin();
    return c;
}

}  // namespace

BoxContact box_contact(const BoxPose& a, const BoxPose& b) { return decide(core_of(a), core_of(b)); }

// Bullet's bounds of a box are those of its core grown by the margin on every side, around the
// rounded box. Apart along a world axis by more than the clearance box_contact() allows for Bullet's
// rounding, the rounded boxes are that far apart too: a positive distance, as box_contact() would
// conclude from an axis of its own. The clearance is taken from a bound on what it reads (each
// |lo| + |hi| is at least twice the centre and twice the extent), doubled for the rounding here.
bool bounds_apart(const btBoxShape& sa, const btVector3& lo_a, const btVector3& hi_a, const btBoxShape& sb,
                  const btVector3& lo_b, const btVector3& hi_b) {
    double gap = -1.0;  // the widest, along the world's axes
    for (int k = 0; k < 3; ++k) {
        gap = std::max(gap, double(lo_b[k]) - double(hi_a[k]));
        gap = std::max(gap, double(lo_a[k]) - double(hi_b[k]));
    }
    if (!(gap > 2e-3)) return false;  // NaN too
    const btVector3& ea = sa.getHalfExtentsWithoutMargin();
    const btVector3& eb = sb.getHalfExtentsWithoutMargin();
    if (!(ea.x() >= 0.0f) || !(ea.y() >= 0.0f) || !(ea.z() >= 0.0f) || !(eb.x() >= 0.0f) || !(eb.y() >= 0.0f) ||
        !(eb.z() >= 0.0f) || !(sa.getMargin() >= 0.0f) || !(sb.getMargin() >= 0.0f))
        return false;
    double reach = 0.0;
    for (int k = 0; k < 3; ++k)
        reach += std::fabs(double(lo_a[k])) + std::fabs(double(hi_a[k])) + std::fabs(double(lo_b[k])) +
                 std::fabs(double(hi_b[k]));
    return gap > 2e-3 + 2e-5 * reach;
}

namespace {

// A box as Bullet's penetration test sees it, its margin included, offered as a shape without one:
// the same support points, computed by the same Bullet code.
class Rounded : public btConvexInternalShape {
public:
    explicit Rounded(const btConvexShape& s) : s_(s) { m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE; }
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& v) const override {
        return s_.localGetSupportVertexNonVirtual(v);
    }
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* v, btVector3* out, int n) const override {
        for (int i = 0; i < n; ++i) out[i] = s_.localGetSupportVertexNonVirtual(v[i]);
    }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "Rounded"; }
    int getNumPreferredPenetrationDirections() const override { return 0; }
    void getPreferredPenetrationDirection(int, btVector3& v) const override { v.setValue(0, 0, 0); }

private:
    const btConvexShape& s_;
};

// Bullet's GJK-EPA penetration solver as the pair detector uses it, short of EPA where only the
// sign of the result is read. Penetration() is a GJK with margins and, when that finds the origin
// inside, an EPA that never fails, whose depth becomes the contact distance: zero or less. When the
// detector had a distance of its own (method 1) it keeps the smaller, and may then take the gap
// along its own normal instead; with the cores overlapping deep that gap is negative too, so the
// answer is "touching" either way. Otherwise EPA runs in full.
class PenetrationSign : public btConvexPenetrationDepthSolver {
public:
    const btGjkPairDetector* detector = nullptr;
    bool deep = false;  // box_contact() found the cores overlapping deep
    // When box_contact() was not asked beforehand: the boxes where the world has them, to ask it
    // here, only where its answer is read.
    const btBoxShape* box_a = nullptr;
    const btBoxShape* box_b = nullptr;
    const btTransform* world_a = nullptr;
    const btTransform* world_b = nullptr;
    btGjkEpaPenetrationDepthSolver full;

    bool calcPenDepth(btSimplexSolverInterface& simplex, const btConvexShape* a, const btConvexShape* b,
                      const btTransform& ta, const btTransform& tb, btVector3& v, btVector3& wa, btVector3& wb,
                      btIDebugDraw* draw) override {
        bool own_distance = detector->m_lastUsedMethod == 1;
        if (own_distance && box_a) {
            deep = decide(core_of(*box_a, *world_a), core_of(*box_b, *world_b)) == BoxContact::deep;
            box_a = nullptr;
        }
        if (own_distance && !deep) return full.calcPenDepth(simplex, a, b, ta, tb, v, wa, wb, draw);
        btVector3 guesses[] = {
            btVector3(tb.getOrigin() - ta.getOrigin()).safeNormalize(),
            btVector3(ta.getOrigin() - tb.getOrigin()).safeNormalize(),
            btVector3(0, 0, 1),
            btVector3(0, 1, 0),
            btVector3(1, 0, 0),
            btVector3(1, 1, 0),
            btVector3(1, 1, 1),
            btVector3(0, 1, 1),
            btVector3(1, 0, 1),
        };
        Rounded ra(*a), rb(*b);
        for (const btVector3& guess : guesses) {
            simplex.reset();
            btGjkEpaSolver2::sResults results;
            // Penetration(guess) starts its GJK from -guess.
            if (!btGjkEpaSolver2::Distance(&ra, ta, &rb, tb, -guess, results) &&
                results.status == btGjkEpaSolver2::sResults::Penetrating) {
                v.setValue(1, 0, 0);
                wa = wb = ta.getOrigin();
                return true;
            }
            if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, results)) {
                wa = results.witnesses[0];
                wb = results.witnesses[1];
                v = results.normal;
                return false;
            }
        }
        wa.setValue(0, 0, 0);
        wb.setValue(0, 0, 0);
        v.setValue(0, 0, 0);
        return false;
    }
};

struct Touch : btDiscreteCollisionDetectorInterface::Result {
    bool touching = false;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (!(depth > 0.0f)) touching = true;
    }
};

// The contact breaking threshold a manifold of the pair gets from the dispatcher: a function of
// the two shapes (their bounding spheres), the dispatcher's flags and Bullet's global setting.
// The last few answers are kept with all of that.
btScalar breaking_threshold(btCollisionWorld& world, const btCollisionObject& a, const btCollisionObject& b) {
    struct Kept {
        const btCollisionShape *sa = nullptr, *sb = nullptr;
        btVector3 ha, hb;
        btScalar ma = 0, mb = 0, global = 0;
        int flags = 0;
        btScalar breaking = 0;
    };
    thread_local std::array<Kept, 4> kept{};
    thread_local unsigned next = 0;
    auto* dispatcher = dynamic_cast<btCollisionDispatcher*>(world.getDispatcher());
    const auto* sa = static_cast<const btBoxShape*>(a.getCollisionShape());
    const auto* sb = static_cast<const btBoxShape*>(b.getCollisionShape());
    auto same = [](const void* x, const void* y, std::size_t n) { return std::memcmp(x, y, n) == 0; };
    btVector3 ha = sa->getHalfExtentsWithMargin(), hb = sb->getHalfExtentsWithMargin();
    btScalar ma = sa->getMargin(), mb = sb->getMargin();
    int flags = dispatcher ? dispatcher->getDispatcherFlags() : 0;
    if (dispatcher)
        for (const Kept& k : kept)
            if (k.sa == sa && k.sb == sb && k.flags == flags && same(&k.global, &gContactBreakingThreshold, sizeof(btScalar)) &&
                same(k.ha.m_floats, ha.m_floats, 3 * sizeof(btScalar)) && same(k.hb.m_floats, hb.m_floats, 3 * sizeof(btScalar)) &&
                same(&k.ma, &ma, sizeof ma) && same(&k.mb, &mb, sizeof mb))
                return k.breaking;
    btDispatcher& d = *world.getDispatcher();
    btPersistentManifold* manifold = d.getNewManifold(&a, &b);
    btScalar breaking = manifold->getContactBreakingThreshold();
    d.releaseManifold(manifold);
    if (dispatcher) kept[next++ % kept.size()] = {sa, sb, ha, hb, ma, mb, gContactBreakingThreshold, flags, breaking};
    return breaking;
}

bool finite(const btTransform& t) {
    const btMatrix3x3& m = t.getBasis();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(m[i][k])) return false;
    return std::isfinite(t.getOrigin().x()) && std::isfinite(t.getOrigin().y()) && std::isfinite(t.getOrigin().z());
}

}  // namespace

bool sturdy_pair(const btBoxShape& a, const btBoxShape& b) {
    auto least = [](const btBoxShape& s) {
        const btVector3& h = s.getHalfExtentsWithMargin();
        return std::min({h.x(), h.y(), h.z()});
    };
    return std::max(least(a), least(b)) >= kSturdyHalf;  // false for NaN too
}

bool boxes_touch(btCollisionWorld& world, const btCollisionObject& a, const btCollisionObject& b, bool& decided,
                 bool* gjk, bool straight_to_gjk) {
    decided = false;
    if (gjk) *gjk = false;
    const auto* sa = static_cast<const btBoxShape*>(a.getCollisionShape());
    const auto* sb = static_cast<const btBoxShape*>(b.getCollisionShape());
    const bool sturdy = sturdy_pair(*sa, *sb);
    // Skipped, the quick test can only have saved Bullet's GJK the work of finding what it finds
    // anyway; what else it tells is asked where it is read. For a sturdy pair it tells it all.
    BoxContact quick = straight_to_gjk && !sturdy
                           ? BoxContact::unsure
                           : decide(core_of(*sa, a.getWorldTransform()), core_of(*sb, b.getWorldTransform()));
    if (quick == BoxContact::apart) {
        decided = true;
        return false;
    }
    if (quick == BoxContact::deep && sturdy) {
        decided = true;
        return true;
    }
    if (gjk) *gjk = true;
    if (!finite(a.getWorldTransform()) || !finite(b.getWorldTransform())) return false;
    // As the default configuration's convex algorithm runs it for a box pair in a contact test:
    // GJK-EPA, no polyhedral features or SAT, its manifold's breaking threshold, no extra distance.
    if (sa->getConvexPolyhedron() || sb->getConvexPolyhedron() || world.getDispatchInfo().m_enableSatConvex) return false;
    btScalar breaking = breaking_threshold(world, a, b);
    btGjkPairDetector::ClosestPointInput input;
    btVoronoiSimplexSolver simplex;
    PenetrationSign depth;
    btGjkPairDetector detector(sa, sb, &simplex, &depth);
    depth.detector = &detector;
    depth.deep = quick == BoxContact::deep;
    if (straight_to_gjk) {
        depth.box_a = sa;
        depth.box_b = sb;
        depth.world_a = &a.getWorldTransform();
        depth.world_b = &b.getWorldTransform();
    }
    detector.setMinkowskiA(sa);
    detector.setMinkowskiB(sb);
    input.m_maximumDistanceSquared = sa->getMargin() + sb->getMargin() + breaking + btScalar(0);
    input.m_maximumDistanceSquared *= input.m_maximumDistanceSquared;
    input.m_transformA = a.getWorldTransform();
    input.m_transformB = b.getWorldTransform();
    Touch touch;
    detector.getClosestPoints(input, touch, world.getDispatchInfo().m_debugDraw);
    decided = true;
    return touch.touching;
}

namespace {

// Squared distance from p to the box of half extents e at the origin.
double box_distance2(const D3& p, const double* e) {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) {
        double out = std::fabs(p[k]) - e[k];
        if (out > 0.0) s += out * out;
    }
    return s;
}

}  // namespace

bool round_touches_box(const btCollisionObject& a, const btCollisionObject& b, bool& decided) {
    const btCollisionObject* box = &a;
    const btCollisionObject* round = &b;
    if (box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) std::swap(box, round);
    return round_touches_box(*box->getCollisionShape(), box->getWorldTransform(), *round->getCollisionShape(),
                             round->getWorldTransform(), decided);
}

bool round_touches_box(const btCollisionShape& box_shape, const btTransform& box_at, const btCollisionShape& round,
                       const btTransform& rt, bool& decided) {
    decided = false;
    const btCollisionShape* rs = &round;
    if (box_shape.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    double radius = 0.0, half = 0.0;
    int up = 1;
    if (rs->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        radius = static_cast<const btSphereShape*>(rs)->getRadius();
    } else if (rs->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* c = static_cast<const btCapsuleShape*>(rs);
        radius = c->getRadius();
        half = c->getHalfHeight();
        up = c->getUpAxis();
    } else {
        return false;
    }
    if (!finite(box_at) || !finite(rt)) return false;
    const auto& bs = static_cast<const btBoxShape&>(box_shape);
    Core core = core_of(bs, box_at);
    if (!(core.e[0] >= 0.0) || !(core.e[1] >= 0.0) || !(core.e[2] >= 0.0) || !(radius >= 0.0) || !(half >= 0.0)) return false;
    // The round shape's segment in the box's frame.
    const D3 centre(rt.getOrigin().x(), rt.getOrigin().y(), rt.getOrigin().z());
    const D3 axis(rt.getBasis()[0][up], rt.getBasis()[1][up], rt.getBasis()[2][up]);
    auto local = [&](const D3& w) {
        D3 d = w - core.c;
        return D3(dot(d, core.axis[0]), dot(d, core.axis[1]), dot(d, core.axis[2]));
    };
    const D3 p0 = local(centre - axis * half), p1 = local(centre + axis * half);
    auto f = [&](double t) { return box_distance2(p0 + (p1 - p0) * t, core.e); };
    // Bullet works in single precision: this close to the surface the answer is left to it.
    const double reach = glm::length(core.c) + glm::length(centre) + half + radius + core.e[0] + core.e[1] + core.e[2];
    const double hair = 2e-3 + 1e-5 * reach;
    const double least_half = std::min({bs.getHalfExtentsWithMargin().x(), bs.getHalfExtentsWithMargin().y(),
                                        bs.getHalfExtentsWithMargin().z()});
    const bool sturdy = radius >= kSturdyHalf && least_half >= kSturdyHalf;
    // Most pairs are told without the search below, by what bounds its answer: no point of the
    // segment is nearer than its middle's distance less half its length, and the search's least is
    // no more than at either end.
    const double f0 = f(0.0), f1_end = f(1.0);
    if (std::sqrt(std::min(f0, f1_end)) - core.m - radius < -hair && sturdy) {
        decided = true;
        return true;
    }
    if (std::sqrt(f(0.5)) - 0.5 * glm::length(p1 - p0) - core.m - radius > hair + 1e-9 * (1.0 + reach)) {
        decided = true;
        return false;
    }
    // The squared distance along the segment is convex: a golden-section search finds its least.
    double lo = 0.0, hi = 1.0;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo), f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 60 && hi - lo > 1e-9; ++i) {
        if (f1 <= f2) {
            hi = x2, x2 = x1, f2 = f1;
            x1 = hi - g * (hi - lo), f1 = f(x1);
        } else {
            lo = x1, x1 = x2, f1 = f2;
            x2 = lo + g * (hi - lo), f2 = f(x2);
        }
    }
    const double least = std::min({f0, f1_end, f1, f2});
    const double gap = std::sqrt(least) - core.m - radius;
    if (gap > hair) {
        decided = true;
        return false;
    }
    // Deep in: touching, when both are sturdy (Bullet's GJK can call a small or thin box apart from
    // a ball deep in it).
    if (gap < -hair && sturdy) {
        decided = true;
        return true;
    }
    return false;
}

bool parts_touch_box(const btCollisionObject& box, const btCollisionObject& body, std::vector<int>& parts, bool& decided) {
    decided = false;
    parts.clear();
    const btCollisionShape* bs = box.getCollisionShape();
    if (bs->getShapeType() != BOX_SHAPE_PROXYTYPE || body.getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
        return false;
    if (!finite(box.getWorldTransform())) return false;
    const auto& compound = static_cast<const btCompoundShape&>(*body.getCollisionShape());
    btVector3 box_lo, box_hi;
    bs->getAabb(box.getWorldTransform(), box_lo, box_hi);
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        const btCollisionShape& part = *compound.getChildShape(i);
        // Each part where the compound test puts it, and only where its bounds meet the box's.
        const btTransform at = body.getWorldTransform() * compound.getChildTransform(i);
        btVector3 lo, hi;
        part.getAabb(at, lo, hi);
        if (!TestAabbAgainstAabb2(lo, hi, box_lo, box_hi)) {
            // NaN bounds fail every test too, and Bullet's own test would make of them what it does.
            if (!finite(at)) return false;
            continue;
        }
        bool told = false;
        if (round_touches_box(*bs, box.getWorldTransform(), part, at, told)) parts.push_back(i);
        if (!told) {
            parts.clear();
            return false;
        }
    }
    decided = true;
    return !parts.empty();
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

// The parts of `body` reported touching, each once, in order.
struct PartsFound : btCollisionWorld::ContactResultCallback {
    explicit PartsFound(const btCollisionObject* b) : body(b) {}
    const btCollisionObject* body;
    std::vector<int> parts;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > 0.0f) return 0;
        bool first = w0->getCollisionObject() == body;
        int index = first ? i0 : i1;
        if (index < 0) index = (first ? w0 : w1)->m_index;
        if (std::find(parts.begin(), parts.end(), index) == parts.end()) {
            parts.push_back(index);
            std::sort(parts.begin(), parts.end());
        }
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

std::vector<RoundContactCheck> check_round_contacts(const std::vector<RoundCase>& cases) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    std::vector<RoundContactCheck> out;
    out.reserve(cases.size());
    for (const RoundCase& c : cases) {
        btBoxShape box(bt(c.half));
        std::unique_ptr<btConvexShape> round;
        if (c.length > 0.0f) round = std::make_unique<btCapsuleShape>(c.radius, c.length);
        else round = std::make_unique<btSphereShape>(c.radius);
        btCollisionObject ob, orr;
        ob.setCollisionShape(&box);
        orr.setCollisionShape(round.get());
        ob.setWorldTransform(btTransform(bt(c.box_rot), bt(c.box_centre)));
        orr.setWorldTransform(btTransform(bt(c.round_rot), bt(c.round_centre)));
        world.addCollisionObject(&ob);
        world.addCollisionObject(&orr);
        RoundContactCheck r;
        r.touching = round_touches_box(ob, orr, r.decided);
        Decision cb;
        world.contactPairTest(&ob, &orr, cb);
        r.bullet_touching = cb.touching;
        world.removeCollisionObject(&orr);
        // The same shape as a body's part, where the body's pose and the part's put it.
        btCompoundShape compound;
        const btTransform part(bt(c.part_rot), bt(c.part_at));
        compound.addChildShape(part, round.get());
        compound.addChildShape(part * btTransform(btQuaternion::getIdentity(), bt(c.second_at)), round.get());
        btCollisionObject body;
        body.setCollisionShape(&compound);
        body.setWorldTransform(orr.getWorldTransform() * part.inverse());
        world.addCollisionObject(&body);
        parts_touch_box(ob, body, r.parts, r.parts_decided);
        PartsFound parts(&body);
        world.contactPairTest(&ob, &body, parts);
        r.bullet_parts = std::move(parts.parts);
        world.removeCollisionObject(&body);
        world.removeCollisionObject(&ob);
        out.push_back(r);
    }
    return out;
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
        btVector3 lo_a, hi_a, lo_b, hi_b;
        sa.getAabb(oa.getWorldTransform(), lo_a, hi_a);
        sb.getAabb(ob.getWorldTransform(), lo_b, hi_b);
        r.bounds_apart = bounds_apart(sa, lo_a, hi_a, sb, lo_b, hi_b);
        r.touching = boxes_touch(world, oa, ob, r.decided, &r.took_gjk);
        r.straight_touching = boxes_touch(world, oa, ob, r.straight_decided, nullptr, true);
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
