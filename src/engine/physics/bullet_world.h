#pragma once
// Inside the physics module only: the Bullet world behind PhysicsSystem. Public headers never
// include this (Bullet is linked privately into the engine).
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/box_contact.h"
#include "engine/physics/broadphase.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace engine {
class PhysicsSystem;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 from_bt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat quat_of(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct BodyRecord;
struct ColliderRecord;

// A box shape where the world has it, for box_contact().
BoxPose box_pose(const btBoxShape& s, const btTransform& t);
// Whether Bullet's contact test of two standalone boxes reports them touching (a contact at a
// distance of zero or less), without its penetration depth where only the sign is read. `decided`
// is false when the pair is left to Bullet's own test. `gjk`, when given, tells whether the answer
// took Bullet's GJK (the pair was not plainly apart). `straight_to_gjk` leaves the quick test out,
// for a pair that most likely overlaps: the answer is the same.
bool boxes_touch(btCollisionWorld& world, const btCollisionObject& a, const btCollisionObject& b, bool& decided,
                 bool* gjk = nullptr, bool straight_to_gjk = false);

// Whether Bullet's contact test of a standalone box and a standalone capsule or sphere (either way
// round) reports them touching, told in closed form where that is plain; `decided` is false when
// the pair is left to Bullet's own test (other shapes, a hair from touching, small and deep).
bool round_touches_box(const btCollisionObject& a, const btCollisionObject& b, bool& decided);
// The same for a box and a round shape placed apart from any collision object (a body's part).
bool round_touches_box(const btCollisionShape& box, const btTransform& box_at, const btCollisionShape& round,
                       const btTransform& round_at, bool& decided);
// Whether Bullet's contact test of a standalone box and a body's compound finds a part touching it;
// `parts` gets the indices of those that do. Told in closed form only when every part whose bounds
// meet the box's is round and plainly in or out of it; else `decided` is false.
bool parts_touch_box(const btCollisionObject& box, const btCollisionObject& body, std::vector<int>& parts, bool& decided);

// Whether two boxes' bounds, as Bullet's getAabb() gives them, are so far apart that Bullet's
// contact test cannot find them touching.
bool bounds_apart(const btBoxShape& sa, const btVector3& lo_a, const btVector3& hi_a, const btBoxShape& sb,
                  const btVector3& lo_b, const btVector3& hi_b);

// Appends a capsule along local `axis` (a sphere when half_cylinder is 0), outward winding.
void append_capsule(std::vector<Vec3>& v, std::vector<int>& idx, const Vec3& centre, const Quat& rot, int axis,
                    float radius, float half_cylinder);

// What a btCollisionObject's user pointer names: a standalone collider or a body's compound.
struct Handle {
    ColliderRecord* collider = nullptr;
    BodyRecord* body = nullptr;
};

inline const Handle* handle_of(const btCollisionObject* o) { return static_cast<const Handle*>(o->getUserPointer()); }

// Local poses of a transform and its ancestors at the last capture: "did it move" without
// computing world matrices. Reads only live parent links, never stale pointers. The transform's
// pose version answers first: while it reads the same, nothing in the chain was written.
class PoseWatch {
public:
    bool changed(const Transform& t) const {
        if (trusted_ && t.pose_version() == version_) return false;
        const Transform* cur = &t;
        for (int i = 0; i < count_; ++i) {
            const Link& l = links_[i];
            if (cur != l.t || differs(l, *cur)) return true;
            cur = cur->parent();
        }
        return cur != nullptr || count_ < 0;
    }
    // As changed(), and when the pose was written back to what it was, the version is taken so
    // the next look is short again.
    bool moved(const Transform& t) {
        if (!changed(t)) {
            if (count_ >= 0 && !has_nan_) {
                version_ = t.pose_version();
                trusted_ = true;
            }
            return false;
        }
        return true;
    }
    // moved(), and capture() when it answers true, in one walk: the links that still read as they
    // were are only compared (they hold no NaN, or they would not), the rest taken afresh.
    bool recapture(const Transform& t) {
        if (trusted_ && t.pose_version() == version_) return false;
        const Transform* cur = &t;
        int n = 0;
        for (; n < count_; ++n) {
            const Link& l = links_[n];
            if (cur != l.t || differs(l, *cur)) break;
            cur = cur->parent();
        }
        if (n == count_ && !cur) {
            if (!has_nan_) {
                version_ = t.pose_version();
                trusted_ = true;
            }
            return false;
        }
        bool nan = false;
        // Whether the chain and its scales read bit for bit as before (then so does the lossy scale).
        bool same_scales = true;
        const int before = count_;
        for (; cur; cur = cur->parent()) {
            if (n == max_depth) {
                count_ = -1;
                trusted_ = false;
                has_nan_ = false;
                ++scales_;
                return true;
            }
            Link& l = links_[n];
            if (n >= before || l.t != cur || std::memcmp(&l.s, &cur->local_scale(), sizeof(Vec3)) != 0) same_scales = false;
            ++n;
            l = {cur, cur->local_position(), cur->local_rotation(), cur->local_scale()};
            if (l.p != l.p || l.r != l.r || l.s != l.s) nan = true;
        }
        if (n != before) same_scales = false;
        if (!same_scales) ++scales_;
        count_ = n;
        has_nan_ = nan;
        version_ = t.pose_version();
        trusted_ = !nan;
        return true;
    }
    void capture(const Transform& t) {
        ++scales_;
        trusted_ = false;
        has_nan_ = false;
        int n = 0;
        for (const Transform* cur = &t; cur; cur = cur->parent()) {
            if (n == max_depth) {
                count_ = -1;  // too deep to watch: treated as moved at every sync
                return;
            }
            links_[n++] = {cur, cur->local_position(), cur->local_rotation(), cur->local_scale()};
            // A NaN never equals itself, so the comparison reads it as moved every time: the
            // version must not say otherwise.
            const Link& l = links_[n - 1];
            if (l.p != l.p || l.r != l.r || l.s != l.s) has_nan_ = true;
        }
        count_ = n;
        version_ = t.pose_version();
        trusted_ = !has_nan_;
    }
    // Too deep to watch: it reads as moved at every look.
    bool blind() const { return count_ < 0; }
    // The pose version that answers "not moved" without a look at the links; no_version when none does.
    static constexpr std::uint64_t no_version = ~std::uint64_t{0};
    std::uint64_t trusted_version() const { return trusted_ ? version_ : no_version; }
    // Changes whenever the watched chain or a scale in it may read otherwise than before: while it
    // reads the same, the transform's lossy scale is what it was.
    std::uint64_t scale_epoch() const { return scales_; }

private:
    struct Link {
        const Transform* t;
        Vec3 p;
        Quat r;
        Vec3 s;
    };
    // The position, rotation or scale reads otherwise than the link has it, as glm's != sees it: a
    // component not equal, or a NaN.
    static bool differs(const Link& l, const Transform& t) {
#if defined(__SSE2__)
        // The position's loads take the rotation's first component along (both are followed by
        // it), left out of the answer.
        auto three = [](const Vec3& v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); };
        const int p = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&l.p.x), _mm_loadu_ps(&t.local_position().x)));
        const int r = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&l.r.x), _mm_loadu_ps(&t.local_rotation().x)));
        const int s = _mm_movemask_ps(_mm_cmpneq_ps(three(l.s), three(t.local_scale())));
        return ((p | s) & 7) != 0 || r != 0;
#else
        return t.local_position() != l.p || t.local_rotation() != l.r || t.local_scale() != l.s;
#endif
    }
    static constexpr int max_depth = 6;
    Link links_[max_depth];
    int count_ = -1;
    std::uint64_t version_ = 0;
    std::uint64_t scales_ = 0;
    bool trusted_ = false;  // version_ was read with the links as they are
    bool has_nan_ = false;  // a NaN in the links: the version is never trusted
};

enum class ShapeKind { box, sphere, capsule, mesh, controller };

// A trigger box's last answer from boxes_touch() for one other box, kept with everything that
// answer was computed from: it serves again only while both poses and both boxes read bit for bit
// as they did, so a reused address or a new shape can never be answered from it.
struct BoxMemo {
    const btCollisionObject* other = nullptr;  // only compared, never followed
    btTransform self_pose, other_pose;
    btVector3 self_half, other_half;  // without the margins
    btScalar self_margin = 0, other_margin = 0;
    std::uint64_t pass = 0;  // the trigger test that last asked
    bool decided = false, touching = false;
    bool gjk = false;  // the answer took Bullet's GJK
};

struct ColliderRecord {
    Collider* collider = nullptr;
    CharacterController* controller = nullptr;
    ShapeKind kind = ShapeKind::box;
    std::uint64_t id = 0;
    Handle handle;
    int layer = 0;
    bool trigger = false;

    std::unique_ptr<btCollisionShape> shape;     // what the object or the compound child uses
    std::unique_ptr<btCollisionShape> inner;     // the unscaled mesh below a scaled wrapper
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> mesh_vertices;
    std::vector<int> mesh_indices;
    Vec3 built_scale{1.0f};
    std::uint64_t scale_checked = ~std::uint64_t{0};  // the watch's scale epoch when the lossy scale last read as built

    std::unique_ptr<btCollisionObject> object;   // standalone; null while a compound child
    BodyRecord* attached = nullptr;              // the body it moves with (see Impl::attach)
    std::size_t rider_slot = 0;                  // index in attached->riders
    int child = -1;                              // index in attached->compound when a child
    PoseWatch watch;
    bool hot = false;                            // watched at every query (see Impl::sync_for_query)
    bool watched = false;                        // counted in its transform's watch (see Impl::sync)
    std::size_t hot_slot = 0;                    // index in Impl::hot
    std::size_t slot = 0;                        // index in Impl::colliders
    std::uint64_t clean_stamp = 0;               // controllers: world stamp after their last move
    // Standalone objects: counts every pose given to it; the trigger test keeps its bounds by it
    // (the shape's own, as getAabb() gives them, set where the pose is given or first read).
    std::uint64_t placed = 0;
    std::uint64_t bounds_placed = ~std::uint64_t{0};
    btVector3 bounds_lo{0, 0, 0}, bounds_hi{0, 0, 0};
    std::vector<BoxMemo> box_memo;  // triggers on the rigid side: their box pairs (see Impl::touching_boxes)
    std::size_t rigid_at = 0;       // on the rigid side: index in Impl::rigid_bounds at the last trigger test
    // The layers some trigger listener of this collider's side acts on, as of trigger pass heard_pass.
    mutable std::uint32_t heard = 0;
    mutable std::uint64_t heard_pass = 0;

    bool rigid_side() const { return controller != nullptr || attached != nullptr; }
};

struct BodyRecord {
    Rigidbody* rb = nullptr;
    std::uint64_t id = 0;
    Handle handle;
    int layer = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRecord*> children;
    std::vector<ColliderRecord*> riders;  // every collider attached to it, in no order
    PoseWatch watch;
    bool in_world = false;
    bool counted = false;  // in Impl::dynamic_in_world: dynamic when it last joined the world
    std::size_t slot = 0;  // index in Impl::bodies

    bool dynamic() const { return !rb->is_kinematic(); }
};

struct QueryFilter {
    LayerMask mask = LayerMask::everything();
    bool triggers = true;
    const Object* exclude = nullptr;  // this object and its descendants are skipped
    const std::vector<const ColliderRecord*>* skip = nullptr;
};

struct QueryHit {
    ColliderRecord* record = nullptr;
    float fraction = 1.0f;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
};

class OverlapFilter : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(const struct Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    const struct Impl& impl_;
};

// Empties a record's slot; once the list is half holes it is closed up, in order (`moved(from, to)`
// hears of each record that changes slot), so removing stays constant time and a scene of thousands
// unloads in linear time.
template <class R, class Moved>
void free_slot(std::vector<std::unique_ptr<R>>& list, std::size_t& holes, std::size_t slot, Moved moved) {
    list[slot].reset();
    if (++holes <= 64 || holes * 2 <= list.size()) return;
    std::size_t n = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (auto& p = list[i]) {
            moved(i, n);
            p->slot = n;
            list[n++] = std::move(p);
        }
    list.resize(n);
    holes = 0;
}

struct Impl {
    explicit Impl(PhysicsSystem& s);
    ~Impl();

    PhysicsSystem& system;
    World& world;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    Broadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics;
    OverlapFilter filter;

    std::array<std::uint32_t, 32> collides{};
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    bool hit_triggers = true;
    bool auto_sync = true;

    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // registration order; empty slots left by removals
    std::size_t collider_holes = 0;
    // Beside each slot of colliders: its transform and the pose version at which it was last seen
    // where the physics world has it (PoseWatch::no_version: look at it every time). A full sync
    // passes over these; only a changed version sends it to sync_record.
    struct Seen {
        const Transform* t = nullptr;
        std::uint64_t version = PoseWatch::no_version;
    };
    std::vector<Seen> seen;
    // What a full sync last saw: with no transform written and nothing relayered since (and no
    // collider too deep to watch), the next full sync has nothing to find among the colliders.
    std::uint64_t synced_writes = ~std::uint64_t{0};
    std::uint64_t synced_structure = 0;
    bool any_blind = true;
    // The colliders not yet seen moving are watched on their transforms: while no watched pose
    // version has changed since the last pass over all of them (no collider came or went, every
    // watch trusted), only the hot ones can have moved, and they are looked at alone, in
    // registration order as the full pass would.
    std::uint64_t synced_watched = ~std::uint64_t{0};
    std::uint64_t seen_stamp = 0, synced_seen_stamp = ~std::uint64_t{0};
    bool any_untrusted = true;
    std::vector<ColliderRecord*> hot_in_order;  // hot, by slot, as of hot_stamp
    std::uint64_t hot_stamp = 0, hot_in_order_stamp = ~std::uint64_t{0};
    std::vector<std::unique_ptr<BodyRecord>> bodies;  // registration order; empty slots left by removals
    std::size_t body_holes = 0;
    // The registered bodies on each object, in registration order: nearest_body asks only about
    // a collider's object and those above it, whatever else they hold (a tree of thousands of
    // colliders).
    std::unordered_map<const Object*, std::vector<BodyRecord*>> bodies_of;
    int dynamic_in_world = 0;  // bodies in the world that were dynamic when they joined it
    std::vector<ColliderRecord*> hot;  // controllers, bodies' parts and riders, and whatever has moved; holes
    std::size_t hot_holes = 0;
    std::uint64_t next_id = 1;
    // Changes whenever a collider or body moves or changes shape outside a controller's own move.
    std::uint64_t moved_stamp = 1;
    // What the last pass of sync_hot ended on. With the same readings (nothing written, nothing
    // restructured, no stamp moved) and every watch it looked at trusted, a new pass would find
    // nothing to do.
    struct HotReading {
        std::uint64_t writes, structure, moved, contact;
        std::size_t bodies, hot;
        bool operator==(const HotReading&) const = default;
    };
    HotReading hot_reading() const;
    HotReading hot_quiet{};
    bool hot_quiet_known = false;
    void bump() {
        ++moved_stamp;
        ++contact_stamp;
    }
    long synced_frame = -1;

    // Trigger overlaps reported at the last fixed step, sorted by (a_id, b_id).
    struct Pair {
        std::uint64_t a_id = 0, b_id = 0;
        Ref<Collider> a, b;
        Collider* tomb_a = nullptr;
        Collider* tomb_b = nullptr;
    };
    std::vector<Pair> pairs;
    // What the last trigger test found, sorted by ids, and the contact stamp it was made at.
    struct TriggerHit {
        std::uint64_t a, b;
        ColliderRecord* ra;
        ColliderRecord* rb;
        bool operator<(const TriggerHit& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const TriggerHit& o) const { return a == o.a && b == o.b; }
    };
    std::vector<TriggerHit> trigger_hits;
    std::uint64_t trigger_hits_stamp = 0;
    // Changes whenever anything a trigger test reads may have changed: a pose or shape in the
    // physics world, what takes part in it, layers, the layer matrix, trigger flags, riders.
    std::uint64_t contact_stamp = 1;
    struct Bounds {
        btVector3 lo, hi;
        btCollisionObject* object = nullptr;
    };
    std::vector<Bounds> rigid_bounds;  // scratch of the trigger test
    std::vector<btDbvtVolume> rigid_trigger_bounds;
    std::vector<const btDbvtProxy*> trigger_leaves;
    // The standalone triggers and the standalone colliders on the rigid side, in registration
    // order, as of roster_version: anything that adds or takes a collision object, attaches a
    // collider to a body or changes a trigger flag moves it on.
    std::vector<ColliderRecord*> trigger_roster, rigid_roster;
    // The triggers of trigger_roster on the rigid side, and the others, in the same order.
    std::vector<ColliderRecord*> rigid_trigger_roster, still_trigger_roster;
    std::uint64_t roster_version = 1, roster_built = 0;
    // Counts the poses given to standalone triggers off the rigid side; still_bounds holds the
    // bounds of still_trigger_roster as of still_bounds_placed.
    std::uint64_t still_placed = 0, still_bounds_placed = ~std::uint64_t{0};
    std::vector<Bounds> still_bounds;
    void roster_changed() { ++roster_version; }
    std::uint64_t trigger_pass = 0;  // counts trigger tests, for BoxMemo::pass
    std::uint64_t listeners_seen = 0;  // trigger_listener_version() at the last trigger test
    // Whether a trigger contact of the two is acted on by a listener of either side (the
    // collider's object's behaviours and its body's): a pair none acts on is not tested.
    bool heard(const ColliderRecord& a, const ColliderRecord& b) const;
    // boxes_touch() of a trigger's box and another box, from the trigger's memo when nothing it
    // reads has changed.
    bool touching_boxes(ColliderRecord& self, const btCollisionObject& other, bool& decided);
    // Scratch of update_triggers, kept for its capacity.
    struct Side {
        Collider* collider;  // what the other side is told about
        Object* receiver;
        bool live;
    };
    enum class TriggerEvent { enter, stay, exit };
    struct Event {
        TriggerEvent kind;
        Side a, b;
    };
    std::vector<Event> events_scratch, stays_scratch, enters_scratch;
    std::vector<Pair> pairs_scratch;
    std::vector<Behaviour*> receivers_scratch;
    // Stand-ins for destroyed colliders, so the surviving side still gets its exit.
    struct Tomb {
        const Collider* source = nullptr;
        Ref<Object> owner;  // the object that had the collider, while it lives
        std::unique_ptr<Object> object;
        Collider* collider = nullptr;
    };
    std::vector<Tomb> tombs;

    bool layers_collide(int a, int b) const { return (collides[a & 31] >> (b & 31)) & 1u; }
    void apply_layer_matrix();
    void set_gravity(const Vec3& g);

    // Registration.
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void collider_destroyed(Collider& c);
    void collider_changed(ColliderRecord& r);
    void add_body(Rigidbody& rb);
    void remove_body(Rigidbody& rb);
    void body_changed(BodyRecord& b);

    // Transforms to Bullet. A full sync compares every collider's pose version with the last one
    // seen (and its transform only when that changed); the fixed step and the first query of each
    // frame do one. Later queries in the frame check only bodies and the hot colliders:
    // controllers, bodies' parts and riders, and every collider that has been seen moving before.
    void sync();
    void sync_hot();
    void sync_for_query() {
        broadphase.flush();
        if (!auto_sync) return;
        if (world.frame() != synced_frame) {
            synced_frame = world.frame();
            sync();
        } else {
            sync_hot();
        }
    }
    void place(ColliderRecord& r);
    void place_bounds(ColliderRecord& r);  // after a new pose of a standalone object
    void fixed_step(float dt);
    // Bullet's step for a world with nothing dynamic in it, done without its passes over every
    // collision object; false (nothing done) when the world holds more than that.
    bool step_without_dynamics(float dt);
    std::vector<btCollisionObject*> awake_scratch;

    // Queries. `to` is the end of the ray or sweep.
    struct WalkEntry {
        const btDbvtNode* node;
        btScalar tmin;
    };
    mutable std::vector<WalkEntry> walk_stack;
    // Bullet's convex cast of a capsule (or sphere) against a convex shape is a function of the
    // shapes and transforms alone: its last answers, kept while no shape was built or freed (so a
    // shape's address still names the same shape), serve a cast asked again bit for bit (a
    // controller standing still while others move).
    struct CastMemo {
        std::uint64_t stamp = 0;
        const btConvexShape* shape = nullptr;
        float radius = 0.0f, length = 0.0f;  // length < 0: a sphere
        btTransform from, to, at;
        bool hit = false;
        float fraction = 0.0f;
        btVector3 normal, point;
    };
    mutable std::array<CastMemo, 4> cast_memo{};
    std::uint64_t shape_stamp = 1;  // bumped whenever a collider's shape is built or freed
    mutable unsigned cast_memo_next = 0;
    // The colliders a filter of a mask and the trigger switch takes, as of the roster (what takes
    // part, trigger flags) and the structure version (layers); none listed past `most`.
    struct RayCandidates {
        static constexpr std::size_t most = 24;
        std::uint64_t roster = 0, structure = 0;
        std::size_t slots = 0;
        std::uint32_t mask = 0;
        bool triggers = false;
        bool few = false;
        std::vector<const ColliderRecord*> records;
    };
    mutable std::array<RayCandidates, 16> ray_candidates{};
    mutable unsigned ray_candidates_next = 0;
    mutable unsigned ray_candidates_last = 0;  // the one handed out last
    // Those of a filter of a mask and the trigger switch (its exclude and skip are not read).
    const RayCandidates& candidates(const QueryFilter& f) const;
    ColliderRecord* record_of(const btCollisionObject* o, int child) const;
    bool accepts(const ColliderRecord& r, const QueryFilter& f) const;
    bool accepts_object(const btCollisionObject* o, const QueryFilter& f) const;
    bool ray_closest(const Vec3& from, const Vec3& to, const QueryFilter& f, QueryHit& hit) const;
    void ray_all(const Vec3& from, const Vec3& to, const QueryFilter& f, std::vector<QueryHit>& hits) const;
    // A capsule, segment a..b with `radius` (a == b: a sphere), moved by `motion`. The normal faces
    // the capsule; something it already overlaps counts (at fraction 0) only if it moves into it.
    bool sweep(const Vec3& a, const Vec3& b, float radius, const Vec3& motion, const QueryFilter& f, QueryHit& hit) const;
    // Contacts of `probe` (not in the world) with colliders: fn(record, point on the probe's
    // surface... normal pushing the probe out, signed distance (negative inside)).
    void contacts(btCollisionObject& probe, const QueryFilter& f,
                  const std::function<bool(ColliderRecord&, const Vec3& normal, float distance)>& fn);
    // Whether the collider touches or lies inside the sphere, as the contact test of a sphere would
    // find it (a collider out of the world touches nothing).
    bool sphere_touches(const ColliderRecord& r, const Vec3& centre, float radius);
    // Distance from `origin` along unit `dir` to where it leaves everything registered (+1);
    // negative when the ray misses the world's bounds.
    float world_extent(const Vec3& origin, const Vec3& dir, float pad) const;

private:
    void make_hot(ColliderRecord& r);
    void attach(ColliderRecord& c, BodyRecord* b);  // keeps the body's list of riders
    void leave_world(BodyRecord& b);
    void sync_body(BodyRecord& b);
    void sync_record(ColliderRecord& r);
    BodyRecord* nearest_body(const Object& o, const BodyRecord* skip = nullptr) const;
    void build_shape(ColliderRecord& r);
    btTransform collider_pose(const ColliderRecord& r) const;
    btTransform body_pose(const BodyRecord& b) const;
    void insert(ColliderRecord& r);   // into the world or its body
    void extract(ColliderRecord& r);  // out of the world or its body
    void add_standalone(ColliderRecord& r);
    void rebuild_body(BodyRecord& b);
    void apply_body_properties(BodyRecord& b);
    void writeback();
    void update_triggers();
    void find_trigger_hits(std::vector<TriggerHit>& found);
    Collider* tomb_for(Collider& c);
};

}  // namespace engine::physics_detail
