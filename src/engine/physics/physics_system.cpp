#include "engine/physics/physics_system.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/placed_bounds.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
const RegisterSystem<PhysicsSystem> physics_registration(10);
PhysicsSystem* g_newest = nullptr;
}  // namespace

namespace physics_detail {

namespace {

Vec3 abs3(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

int layer_of(const Handle& h) { return h.body ? h.body->layer : h.collider->layer; }

}  // namespace

// Pairs the broadphase keeps for the solver: only those with a dynamic body in them.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const Handle* h0 = handle_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Handle* h1 = handle_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!h0 || !h1) return false;
    // Triggers are found by their own overlap tests, never by contacts.
    if ((h0->collider && h0->collider->trigger) || (h1->collider && h1->collider->trigger)) return false;
    bool d0 = h0->body && h0->body->dynamic();
    bool d1 = h1->body && h1->body->dynamic();
    if (!d0 && !d1) return false;
    // A mesh collider riding on a body is that body's own part.
    if (h0->body && h1->collider && h1->collider->attached == h0->body) return false;
    if (h1->body && h0->collider && h0->collider->attached == h1->body) return false;
    return impl_.layers_collide(layer_of(*h0), layer_of(*h1));
}

namespace {

// Bullet's default pools hold 4,096 contact manifolds and collision algorithms and touch all of
// their memory when made (about 4 MB, a few milliseconds for every world). A room keeps far fewer
// pairs in contact (the menu journey none), and each page of pool a start touches costs a page
// fault; past the pool Bullet allocates from the heap.
btDefaultCollisionConstructionInfo small_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
}

}  // namespace

Impl::Impl(PhysicsSystem& s)
    : system(s),
      world(s.world()),
      config(small_pools()),
      dispatcher(&config),
      dynamics(&dispatcher, &broadphase, &solver, &config),
      filter(*this) {
    collides.fill(0xFFFFFFFFu);
    // Static colliders get their bounds refreshed when they move, not every step.
    dynamics.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    broadphase.pairs_possible = [this] { return dynamic_in_world > 0; };
    broadphase.pairs_possible_now = [this] {
        if (dynamic_in_world > 0) return true;
        for (const auto& b : bodies)
            if (b && b->in_world && b->dynamic()) return true;
        return false;
    };
    dynamics.setGravity(bt(gravity));
    // A scene's static tree, emptied by its unload, is freed off the frame.
    broadphase.discard_tree = [this](btDbvtNode* root) {
        world.scenes().disposer().dispose([root] { Broadphase::free_tree(root); });
    };
}

Impl::~Impl() {
    // Colliders unregister as the world destroys its objects, before its systems go; whatever is
    // left only needs to leave Bullet's world.
    for (auto& r : colliders) {
        if (!r) continue;
        if (r->object) dynamics.removeCollisionObject(r->object.get());
        r->collider->record_ = nullptr;
    }
    for (auto& b : bodies) {
        if (!b) continue;
        if (b->in_world) dynamics.removeRigidBody(b->body.get());
        b->rb->record_ = nullptr;
    }
}

// ---- settings -------------------------------------------------------------------------------

void Impl::apply_layer_matrix() {
    ++contact_stamp;
    // Re-adding a body drops its cached pairs, so the new matrix holds from the next step; a body
    // asleep on what it may now pass through must wake to notice.
    for (auto& b : bodies) {
        if (!b || !b->in_world) continue;
        dynamics.removeRigidBody(b->body.get());
        dynamics.addRigidBody(b->body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        apply_body_properties(*b);
        if (b->dynamic()) b->body->activate(true);
    }
}

void Impl::set_gravity(const Vec3& g) {
    gravity = g;
    dynamics.setGravity(bt(g));
    for (auto& b : bodies)
        if (b && b->rb->use_gravity() && b->dynamic()) {
            b->body->setGravity(bt(g));
            b->body->activate(true);
        }
}

// ---- registration ---------------------------------------------------------------------------

BodyRecord* Impl::nearest_body(const Object& o, const BodyRecord* skip) const {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        auto it = bodies_of.find(&t->object());
        if (it == bodies_of.end()) continue;
        const std::vector<BodyRecord*>& here = it->second;
        if (here.size() == 1) {
            if (here.front() != skip && here.front()->rb->alive()) return here.front();
            continue;
        }
        // Two bodies on one object: the first in component order.
        for (Rigidbody* rb : t->object().get_components<Rigidbody>())
            if (rb->record_ && rb->record_ != skip) return rb->record_;
    }
    return nullptr;
}

void Impl::build_shape(ColliderRecord& r) {
    ++shape_stamp;
    r.shape.reset();
    r.inner.reset();
    r.mesh.reset();
    const Transform& t = r.collider->transform();
    Vec3 lossy = t.lossy_scale();
    r.built_scale = lossy;
    Vec3 s = abs3(lossy);
    constexpr float tiny = 1e-4f;
    switch (r.kind) {
    case ShapeKind::box: {
        auto& b = static_cast<BoxCollider&>(*r.collider);
        Vec3 half = glm::max(abs3(b.size()) * 0.5f * s, Vec3(tiny));
        r.shape = std::make_unique<btBoxShape>(bt(half));
        break;
    }
    case ShapeKind::sphere: {
        auto& sp = static_cast<SphereCollider&>(*r.collider);
        float rad = std::max(std::fabs(sp.radius()) * std::max({s.x, s.y, s.z}), tiny);
        r.shape = std::make_unique<btSphereShape>(rad);
        break;
    }
    case ShapeKind::capsule: {
        auto& c = static_cast<CapsuleCollider&>(*r.collider);
        int d = mathf::clamp(c.direction(), 0, 2);
        float along = s[d];
        float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
        float rad = std::max(std::fabs(c.radius()) * across, tiny);
        float cyl = std::max(std::fabs(c.height()) * along - 2.0f * rad, 0.0f);
        if (d == 0) r.shape = std::make_unique<btCapsuleShapeX>(rad, cyl);
        else if (d == 2) r.shape = std::make_unique<btCapsuleShapeZ>(rad, cyl);
        else r.shape = std::make_unique<btCapsuleShape>(rad, cyl);
        break;
    }
    case ShapeKind::controller: {
        float rad = std::max(r.controller->world_radius(), tiny);
        float cyl = std::max(r.controller->world_height() - 2.0f * rad, 0.0f);
        r.shape = std::make_unique<btCapsuleShape>(rad, cyl);
        break;
    }
    case ShapeKind::mesh: {
        auto& m = static_cast<MeshCollider&>(*r.collider);
        std::vector<Vec3> verts;
        std::vector<int> tris;
        m.local_mesh(verts, tris);
        if (tris.empty()) return;  // nothing to collide with (yet)
        r.mesh_vertices.clear();
        r.mesh_vertices.reserve(verts.size() * 3);
        for (const Vec3& v : verts) {
            Vec3 p = v + m.center();
            r.mesh_vertices.insert(r.mesh_vertices.end(), {p.x, p.y, p.z});
        }
        r.mesh_indices = std::move(tris);
        r.mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(r.mesh_indices.size() / 3), r.mesh_indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(verts.size()), r.mesh_vertices.data(), static_cast<int>(3 * sizeof(float)));
        auto bvh = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true, true);
        if (lossy == Vec3(1.0f)) {
            r.shape = std::move(bvh);
        } else {
            auto* inner = bvh.get();
            r.inner = std::move(bvh);
            r.shape = std::make_unique<btScaledBvhTriangleMeshShape>(inner, bt(lossy));
        }
        break;
    }
    }
}

btTransform Impl::collider_pose(const ColliderRecord& r) const {
    const Transform& t = r.collider->transform();
    btTransform out;
    if (r.kind == ShapeKind::mesh) {
        out.setOrigin(bt(t.position()));
        out.setRotation(bt(t.rotation()));
    } else if (r.kind == ShapeKind::controller) {
        out.setOrigin(bt(t.transform_point(r.collider->center())));
        out.setRotation(btQuaternion::getIdentity());  // the controller's capsule stays upright
    } else {
        out.setOrigin(bt(t.transform_point(r.collider->center())));
        out.setRotation(bt(t.rotation()));
    }
    return out;
}

btTransform Impl::body_pose(const BodyRecord& b) const {
    const Transform& t = b.rb->transform();
    btTransform out;
    out.setOrigin(bt(t.position()));
    out.setRotation(bt(t.rotation()));
    return out;
}

void Impl::add_standalone(ColliderRecord& r) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(r.shape.get());
    obj->setUserPointer(&r.handle);
    int flags = (r.controller || r.attached) ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setWorldTransform(collider_pose(r));
    // The controller keeps bodies that touch it awake; the rest only move when we move them.
    obj->setActivationState(r.controller ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    broadphase.defer_next = !r.controller && !r.attached;
    dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    broadphase.defer_next = false;
    r.object = std::move(obj);
    r.child = -1;
    ++r.placed;
    if (r.trigger) ++still_placed;
    ++contact_stamp;
    roster_changed();
}

void Impl::insert(ColliderRecord& r) {
    if (!r.shape) return;
    bool child = r.attached && !r.trigger && r.kind != ShapeKind::mesh && r.kind != ShapeKind::controller;
    if (child) {
        r.attached->children.push_back(&r);
        rebuild_body(*r.attached);
    } else {
        add_standalone(r);
    }
}

void Impl::extract(ColliderRecord& r) {
    ++contact_stamp;
    roster_changed();
    if (r.object) {
        dynamics.removeCollisionObject(r.object.get());
        r.object.reset();
    } else if (r.attached && r.child >= 0) {
        auto& kids = r.attached->children;
        kids.erase(std::remove(kids.begin(), kids.end(), &r), kids.end());
        r.child = -1;
        rebuild_body(*r.attached);
    }
}

void Impl::add_collider(Collider& c) {
    if (c.record_) return;
    auto r = std::make_unique<ColliderRecord>();
    r->collider = &c;
    r->controller = dynamic_cast<CharacterController*>(&c);
    if (r->controller) r->kind = ShapeKind::controller;
    else if (dynamic_cast<BoxCollider*>(&c)) r->kind = ShapeKind::box;
    else if (dynamic_cast<SphereCollider*>(&c)) r->kind = ShapeKind::sphere;
    else if (dynamic_cast<CapsuleCollider*>(&c)) r->kind = ShapeKind::capsule;
    else if (dynamic_cast<MeshCollider*>(&c)) r->kind = ShapeKind::mesh;
    else {
        log::error("collider type {} on \"{}\" has no physics shape", c.type_name(), c.object().name());
        return;
    }
    r->id = next_id++;
    r->handle.collider = r.get();
    r->layer = c.object().layer();
    r->trigger = !r->controller && c.is_trigger();
    c.record_ = r.get();
    roster_changed();
    build_shape(*r);
    r->watch.capture(c.transform());
    attach(*r, r->controller ? nullptr : nearest_body(c.object()));
    ColliderRecord& ref = *r;
    ref.slot = colliders.size();
    colliders.push_back(std::move(r));
    seen.push_back({&c.transform(), PoseWatch::no_version});
    ++seen_stamp;
    if (ref.controller || ref.attached) make_hot(ref);
    if (!ref.hot) {
        c.transform().watch(true);
        ref.watched = true;
    }
    insert(ref);
    bump();
}

void Impl::remove_collider(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    roster_changed();
    extract(*r);
    attach(*r, nullptr);
    c.record_ = nullptr;
    if (r->watched) {
        c.transform().watch(false);
        r->watched = false;
    }
    ++seen_stamp;
    if (r->hot) {
        ++hot_stamp;
        // As below: the hot list keeps its order, its holes closed up now and then.
        hot[r->hot_slot] = nullptr;
        if (++hot_holes > 64 && hot_holes * 2 > hot.size()) {
            std::erase(hot, nullptr);
            for (std::size_t i = 0; i < hot.size(); ++i) hot[i]->hot_slot = i;
            hot_holes = 0;
        }
    }
    bump();
    ++shape_stamp;  // its shape goes with the record
    seen[r->slot] = Seen{};
    free_slot(colliders, collider_holes, r->slot, [&](std::size_t from, std::size_t to) { seen[to] = seen[from]; });
    seen.resize(colliders.size());
}

void Impl::collider_changed(ColliderRecord& r) {
    bump();
    roster_changed();
    extract(r);
    r.trigger = !r.controller && r.collider->is_trigger();
    build_shape(r);
    r.watch.capture(r.collider->transform());
    insert(r);
}

void Impl::add_body(Rigidbody& rb) {
    if (rb.record_) return;
    auto b = std::make_unique<BodyRecord>();
    b->rb = &rb;
    b->id = next_id++;
    b->handle.body = b.get();
    b->layer = rb.object().layer();
    b->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b->compound.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(&b->handle);
    btTransform pose = body_pose(*b);
    b->body->setWorldTransform(pose);
    b->body->setInterpolationWorldTransform(pose);
    b->watch.capture(rb.transform());
    rb.record_ = b.get();
    BodyRecord& ref = *b;
    ref.slot = bodies.size();
    bodies.push_back(std::move(b));
    bodies_of[&rb.object()].push_back(&ref);

    // Colliders below it that now move with it, in registration order. Only its own subtree can
    // hold them: a scene of many bodies does not look at every collider for each.
    std::vector<ColliderRecord*> below;
    std::vector<const Transform*> open{&rb.transform()};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (Collider* c : t->object().get_components<Collider>())
            if (c->record_) below.push_back(c->record_);
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
    std::sort(below.begin(), below.end(), [](const ColliderRecord* a, const ColliderRecord* b) { return a->slot < b->slot; });
    for (ColliderRecord* c : below) {
        if (c->controller || c->attached == &ref) continue;
        if (nearest_body(c->collider->object()) != &ref) continue;
        extract(*c);
        attach(*c, &ref);
        make_hot(*c);
        if (!c->shape) continue;
        if (!c->trigger && c->kind != ShapeKind::mesh) ref.children.push_back(c);
        else add_standalone(*c);
    }
    rebuild_body(ref);
    Vec3 lf = from_bt(ref.body->getLinearFactor()), af = from_bt(ref.body->getAngularFactor());
    if (ref.dynamic()) {
        ref.body->setLinearVelocity(bt(rb.velocity_ * lf));
        ref.body->setAngularVelocity(bt(rb.angular_velocity_ * af));
    }
}

void Impl::remove_body(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    ++contact_stamp;
    rb.velocity_ = from_bt(b->body->getLinearVelocity());
    rb.angular_velocity_ = from_bt(b->body->getAngularVelocity());
    if (b->in_world) dynamics.removeRigidBody(b->body.get());
    leave_world(*b);
    rb.record_ = nullptr;
    if (auto it = bodies_of.find(&rb.object()); it != bodies_of.end()) {
        std::erase(it->second, b);
        if (it->second.empty()) bodies_of.erase(it);
    }
    // Its riders in registration order, as they were attached.
    std::vector<ColliderRecord*> riders;
    riders.swap(b->riders);
    std::sort(riders.begin(), riders.end(), [](const ColliderRecord* x, const ColliderRecord* y) { return x->slot < y->slot; });
    for (ColliderRecord* c : riders) {
        if (c->object) {
            dynamics.removeCollisionObject(c->object.get());
            c->object.reset();
        }
        c->child = -1;
        roster_changed();
    }
    b->children.clear();
    for (ColliderRecord* c : riders) {
        c->attached = nullptr;  // b's list is gone already
        attach(*c, nearest_body(c->collider->object(), b));
        insert(*c);
    }
    free_slot(bodies, body_holes, b->slot, [](std::size_t, std::size_t) {});
}

void Impl::attach(ColliderRecord& c, BodyRecord* b) {
    ++contact_stamp;  // riders are on the rigid side
    roster_changed();
    if (c.attached) {
        auto& list = c.attached->riders;
        list[c.rider_slot] = list.back();
        list[c.rider_slot]->rider_slot = c.rider_slot;
        list.pop_back();
    }
    c.attached = b;
    if (b) {
        c.rider_slot = b->riders.size();
        b->riders.push_back(&c);
    }
}

void Impl::body_changed(BodyRecord& b) { rebuild_body(b); }

void Impl::apply_body_properties(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.is_kinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(flags);
        float m = std::max(rb.mass(), 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(m, inertia);
        else inertia = btVector3(1, 1, 1) * (0.1f * m);
        body.setMassProps(m, inertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    if (rb.use_gravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(rb.is_kinematic() ? btVector3(0, 0, 0) : bt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // Drag as a per-second fraction of speed lost, the way the fixed step applies it.
    const float dt = Time::fixed_delta_time;
    auto damping = [dt](float d) {
        d = std::max(d, 0.0f);
        return mathf::clamp01(1.0f - std::pow(1.0f / (1.0f + d * dt), 1.0f / dt));
    };
    body.setDamping(damping(rb.drag()), damping(rb.angular_drag()));
    int c = rb.constraints();
    body.setLinearFactor(btVector3(c & freeze_position_x ? 0.0f : 1.0f, c & freeze_position_y ? 0.0f : 1.0f,
                                   c & freeze_position_z ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3(c & freeze_rotation_x ? 0.0f : 1.0f, c & freeze_rotation_y ? 0.0f : 1.0f,
                                    c & freeze_rotation_z ? 0.0f : 1.0f));
    body.setSleepingThresholds(0.1f, 0.1f);
}

void Impl::rebuild_body(BodyRecord& b) {
    bump();
    if (b.in_world) {
        dynamics.removeRigidBody(b.body.get());
        leave_world(b);
    }
    auto compound = std::make_unique<btCompoundShape>();
    btTransform inv = body_pose(b).inverse();
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        ColliderRecord* c = b.children[i];
        c->child = static_cast<int>(i);
        compound->addChildShape(inv * collider_pose(*c), c->shape.get());
    }
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    apply_body_properties(b);
    dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    apply_body_properties(b);  // adding resets gravity to the world's
    b.in_world = true;
    b.counted = b.dynamic();
    if (b.counted) ++dynamic_in_world;
    b.body->activate(true);
}

void Impl::leave_world(BodyRecord& b) {
    b.in_world = false;
    if (b.counted) --dynamic_in_world;
    b.counted = false;
}

// ---- transforms -----------------------------------------------------------------------------

namespace {

// Bit for bit: a pose written again as it was changes no contact.
bool same_pose(const btTransform& a, const btTransform& b) {
    auto same = [](const btVector3& x, const btVector3& y) { return std::memcmp(x.m_floats, y.m_floats, 3 * sizeof(btScalar)) == 0; };
    return same(a.getOrigin(), b.getOrigin()) && same(a.getBasis()[0], b.getBasis()[0]) &&
           same(a.getBasis()[1], b.getBasis()[1]) && same(a.getBasis()[2], b.getBasis()[2]);
}

}  // namespace

void Impl::place(ColliderRecord& r) {
    if (r.object) {
        btTransform pose = collider_pose(r);
        if (!same_pose(pose, r.object->getWorldTransform())) ++contact_stamp;
        ++r.placed;
        if (r.trigger && !r.rigid_side()) ++still_placed;
        r.object->setWorldTransform(pose);
        place_bounds(r);
    } else if (r.attached && r.child >= 0) {
        btTransform rel = body_pose(*r.attached).inverse() * collider_pose(r);
        if (!same_pose(rel, r.attached->compound->getChildTransform(r.child))) ++contact_stamp;
        r.attached->compound->updateChildTransform(r.child, rel, true);
        if (r.attached->in_world) dynamics.updateSingleAabb(r.attached->body.get());
    }
}

// What the world's updateSingleAabb() does for a collision object that is not a rigid body, with
// the shape's bounds kept for the trigger test, which reads them again at this pose.
void Impl::place_bounds(ColliderRecord& r) {
    btCollisionObject& o = *r.object;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    r.bounds_lo = lo;
    r.bounds_hi = hi;
    r.bounds_placed = r.placed;
    const btVector3 grow(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= grow;
    hi += grow;
    // Bullet refuses a moving object of absurd bounds (it is taken out of the simulation); such
    // objects, and any near that size, are left to Bullet's own call.
    if (o.getInternalType() == btCollisionObject::CO_RIGID_BODY || !o.getBroadphaseHandle() ||
        (!o.isStaticObject() && !((hi - lo).length2() < btScalar(1e11)))) {
        dynamics.updateSingleAabb(&o);
        return;
    }
    broadphase.setAabb(o.getBroadphaseHandle(), lo, hi, dynamics.getDispatcher());
}

void Impl::make_hot(ColliderRecord& r) {
    if (r.hot) return;
    if (r.watched) {
        r.collider->transform().watch(false);
        r.watched = false;
    }
    ++hot_stamp;
    r.hot = true;
    r.hot_slot = hot.size();
    hot.push_back(&r);
}

void Impl::sync_body(BodyRecord& b) {
    int layer = b.rb->object().layer();
    if (layer != b.layer) {
        b.layer = layer;
        if (b.in_world) {
            dynamics.removeRigidBody(b.body.get());
            dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            apply_body_properties(b);
        }
        bump();
    }
    const Transform& t = b.rb->transform();
    if (!b.watch.recapture(t)) return;
    // A write to the transform is a teleport.
    btTransform pose = body_pose(b);
    b.body->setWorldTransform(pose);
    if (b.dynamic()) {
        b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
    }
    if (b.in_world) dynamics.updateSingleAabb(b.body.get());
    bump();
}

void Impl::sync_record(ColliderRecord& r) {
    int layer = r.collider->object().layer();
    if (layer != r.layer) {
        r.layer = layer;
        if (r.object) {
            dynamics.removeCollisionObject(r.object.get());
            dynamics.addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        }
        bump();
    }
    const Transform& t = r.collider->transform();
    if (!r.watch.recapture(t)) return;
    make_hot(r);
    bump();
    // The lossy scale walks the whole chain; while no scale in it changed, it reads as last checked.
    if (r.scale_checked != r.watch.scale_epoch()) {
        if (t.lossy_scale() != r.built_scale) {
            collider_changed(r);
            return;
        }
        r.scale_checked = r.watch.scale_epoch();
    }
    place(r);
}

void Impl::sync() {
    for (auto& b : bodies)
        if (b) sync_body(*b);
    bool same_structure = synced_structure == structure_version();
    if (!any_blind && synced_writes == Transform::writes() && same_structure) return;
    bool blind = false, untrusted = false;
    if (!any_untrusted && same_structure && synced_seen_stamp == seen_stamp &&
        synced_watched == Transform::watched_moves()) {
        if (hot_in_order_stamp != hot_stamp) {
            hot_in_order.clear();
            for (ColliderRecord* r : hot)
                if (r) hot_in_order.push_back(r);
            std::sort(hot_in_order.begin(), hot_in_order.end(),
                      [](const ColliderRecord* a, const ColliderRecord* b) { return a->slot < b->slot; });
            hot_in_order_stamp = hot_stamp;
        }
        for (ColliderRecord* r : hot_in_order) {
            Seen& s = seen[r->slot];
            if (s.t->pose_version() == s.version) continue;
            sync_record(*r);
            blind = blind || r->watch.blind();
            std::uint64_t v = r->watch.trusted_version();
            seen[r->slot].version = v;
            untrusted = untrusted || v == PoseWatch::no_version;
        }
        any_blind = blind;
        any_untrusted = untrusted;
        synced_writes = Transform::writes();
        return;
    }
    // With no change of structure (layers included) since the last full sync, a collider whose
    // pose version reads as then has nothing to sync.
    // The pass over the unchanged ones reads only the list (kept in registers: nothing it calls
    // can resize it); the list is read again after each sync_record().
    const Seen* list = seen.data();
    std::size_t n = seen.size();
    for (std::size_t i = 0;; ++i) {
        if (same_structure)
            while (i < n && (!list[i].t || list[i].t->pose_version() == list[i].version)) ++i;
        else
            while (i < n && !list[i].t) ++i;
        if (i >= n) break;
        ColliderRecord& r = *colliders[i];
        sync_record(r);
        blind = blind || r.watch.blind();
        seen[i].version = r.watch.trusted_version();
        untrusted = untrusted || seen[i].version == PoseWatch::no_version;
        list = seen.data();
        n = seen.size();
    }
    any_blind = blind;
    any_untrusted = untrusted;
    synced_writes = Transform::writes();
    synced_structure = structure_version();
    synced_watched = Transform::watched_moves();
    synced_seen_stamp = seen_stamp;
}

Impl::HotReading Impl::hot_reading() const {
    return {Transform::writes(), structure_version(), moved_stamp, contact_stamp, bodies.size(), hot.size()};
}

void Impl::sync_hot() {
    if (hot_quiet_known && hot_quiet == hot_reading()) return;
    // A watch that is not trusted (too deep, or a NaN in it) reads as moved at every look.
    bool trusted = true;
    for (auto& b : bodies)
        if (b) {
            sync_body(*b);
            trusted = trusted && b->watch.trusted_version() != PoseWatch::no_version;
        }
    for (ColliderRecord* r : hot)
        if (r) {
            sync_record(*r);
            trusted = trusted && r->watch.trusted_version() != PoseWatch::no_version;
        }
    hot_quiet = hot_reading();
    hot_quiet_known = trusted;
}

void Impl::writeback() {
    for (auto& bp : bodies) {
        if (!bp) continue;
        BodyRecord& b = *bp;
        if (!b.in_world || !b.dynamic() || !b.body->isActive()) continue;
        const btTransform& tr = b.body->getWorldTransform();
        Transform& t = b.rb->transform();
        t.set_position(from_bt(tr.getOrigin()));
        t.set_rotation(quat_of(tr.getRotation()));
        b.watch.capture(t);
        for (ColliderRecord* c : b.children) c->watch.capture(c->collider->transform());
    }
}

// With no dynamic body in the world, no pair in the cache, no manifold and no constraint, what
// Bullet's step changes is: the kinematic bodies' velocities from their last move, the bounds of
// whatever is awake (in the world's order), the broadphase's own upkeep, and the bodies' hit
// fractions, deactivation and forces. Its other passes (islands, contacts, the solver) visit every
// collision object to leave static and kinematic ones as they were, or write only what the next
// full step writes again before it reads it. (No actions or tick callbacks are ever added.)
bool Impl::step_without_dynamics(float dt) {
    if (btFuzzyZero(dt)) return false;
    if (broadphase.getOverlappingPairCache()->getNumOverlappingPairs() != 0 || dispatcher.getNumManifolds() != 0 ||
        dynamics.getNumConstraints() != 0)
        return false;
    for (const auto& b : bodies)
        if (b && b->in_world && !b->body->isStaticOrKinematicObject()) return false;
    btDispatcherInfo& info = dynamics.getDispatchInfo();
    info.m_timeStep = dt;
    info.m_stepCount = 0;
    info.m_debugDraw = dynamics.getDebugDrawer();
    dynamics.getSolverInfo().m_timeStep = dt;
    // saveKinematicState
    for (const auto& b : bodies)
        if (b && b->in_world && b->body->getActivationState() != ISLAND_SLEEPING && b->body->isKinematicObject())
            b->body->saveKinematicState(dt);
    // updateAabbs: only bodies, controllers and riders can be awake; static colliders are added
    // asleep and nothing wakes them (activate() leaves static and kinematic objects alone).
    std::vector<btCollisionObject*>& awake = awake_scratch;
    awake.clear();
    for (const auto& b : bodies)
        if (b && b->in_world && b->body->isActive()) awake.push_back(b->body.get());
    for (const ColliderRecord* r : hot)
        if (r && r->object && r->object->isActive()) awake.push_back(r->object.get());
    std::sort(awake.begin(), awake.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
        return x->getWorldArrayIndex() < y->getWorldArrayIndex();
    });
    for (btCollisionObject* o : awake) dynamics.updateSingleAabb(o);
    dynamics.computeOverlappingPairs();
    // integrateTransforms, updateActivationState (the kinematic branch) and clearForces.
    for (const auto& b : bodies) {
        if (!b || !b->in_world) continue;
        btRigidBody& body = *b->body;
        body.setHitFraction(1.0f);
        body.updateDeactivation(dt);
        if (body.wantsSleeping()) body.setActivationState(ISLAND_SLEEPING);
        else if (body.getActivationState() != DISABLE_DEACTIVATION) body.setActivationState(ACTIVE_TAG);
        body.clearForces();
    }
    return true;
}

void Impl::fixed_step(float dt) {
    sync();
    if (bodies.size() > body_holes) {
        if (!step_without_dynamics(dt)) dynamics.stepSimulation(dt, 0, dt);
        ++moved_stamp;
        // Only dynamic bodies move in a step; kinematic ones stay where they were put.
        for (const auto& b : bodies)
            if (b && b->in_world && b->dynamic()) {
                ++contact_stamp;
                break;
            }
        writeback();
        sync();  // colliders riding on bodies without being part of them (triggers, meshes)
    }
    update_triggers();
}

// ---- triggers -------------------------------------------------------------------------------

namespace {

using Found = Impl::TriggerHit;

struct TriggerCallback : btCollisionWorld::ContactResultCallback {
    TriggerCallback(const Impl& i, ColliderRecord& s, std::vector<Found>& o) : impl(i), self(s), out(o) {}
    const Impl& impl;
    ColliderRecord& self;
    std::vector<Found>& out;

    bool qualifies(const ColliderRecord& o) const {
        if (&o == &self) return false;
        if (!self.rigid_side() && !o.rigid_side()) return false;
        if (o.trigger && o.id < self.id) return false;  // that trigger's own test reports the pair
        return impl.layers_collide(self.layer, o.layer) && impl.heard(self, o);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Handle* h = handle_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!h) return false;
        if (h->collider) return qualifies(*h->collider);
        return h->body && !h->body->children.empty();
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > 0.0f) return 0;  // near, not touching
        bool self_first = w0->getCollisionObject() == self.object.get();
        const btCollisionObjectWrapper* other = self_first ? w1 : w0;
        int index = self_first ? i1 : i0;
        if (index < 0) index = other->m_index;
        touching(other->getCollisionObject(), index);
        return 0;
    }
    // `other` (its compound child `index`, or -1) touches this trigger.
    void touching(const btCollisionObject* other, int index) {
        ColliderRecord* o = impl.record_of(other, index);
        if (!o) return;
        if (o->attached && !o->object) {
            // A body's part: its own layer decides.
            if (&self == o || !impl.layers_collide(self.layer, o->collider->object().layer()) || !impl.heard(self, *o))
                return;
        } else if (!qualifies(*o)) {
            return;
        }
        if (self.id < o->id) out.push_back({self.id, o->id, &self, o});
        else out.push_back({o->id, self.id, o, &self});
    }
};

// A box and a body of round parts (an enemy's capsule), as Bullet's compound test would find them;
// false leaves the pair to Bullet.
bool body_parts_touch(const btCollisionObject& box, const btCollisionObject& body, TriggerCallback& cb) {
    const Handle* h = handle_of(&body);
    if (!h || !h->body) return false;
    thread_local std::vector<int> parts;
    bool decided = false;
    parts_touch_box(box, body, parts, decided);
    if (!decided) return false;
    for (int part : parts) cb.touching(&body, part);
    return true;
}

// What the world's contact test does for a trigger on the rigid side: every collider whose bounds
// meet its own, through the same callback. A pair of boxes is decided by boxes_touch(), as Bullet
// would decide it, without the penetration depth nobody reads.
struct TriggerProbe : btBroadphaseAabbCallback {
    TriggerProbe(Impl& i, btCollisionWorld& w, btCollisionObject& s, TriggerCallback& c)
        : impl(i), world(w), self(s), cb(c), box(s.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {}
    Impl& impl;
    btCollisionWorld& world;
    btCollisionObject& self;
    TriggerCallback& cb;
    bool box;

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == &self || !cb.needsCollision(o->getBroadphaseHandle())) return true;
        if (box && o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            // Another standalone box on the rigid side (a sensor beside it on the car): the bounds
            // of both were just found, and most such pairs are told apart by those alone.
            const Handle* h = handle_of(o);
            const ColliderRecord* other = h ? h->collider : nullptr;
            if (other && other->rigid_side()) {
                const auto& rigid = impl.rigid_bounds;
                std::size_t i = cb.self.rigid_at, j = other->rigid_at;
                if (i < rigid.size() && j < rigid.size() && rigid[i].object == &self && rigid[j].object == o &&
                    bounds_apart(static_cast<const btBoxShape&>(*self.getCollisionShape()), rigid[i].lo, rigid[i].hi,
                                 static_cast<const btBoxShape&>(*o->getCollisionShape()), rigid[j].lo, rigid[j].hi))
                    return true;
            }
            bool decided = false;
            bool touching = impl.touching_boxes(cb.self, *o, decided);
            if (decided) {
                if (touching) cb.touching(o, -1);
                return true;
            }
        } else if (handle_of(o) && handle_of(o)->collider) {
            // A box and a capsule or a sphere (a controller), as Bullet would find them.
            bool decided = false;
            bool touching = round_touches_box(self, *o, decided);
            if (decided) {
                if (touching) cb.touching(o, -1);
                return true;
            }
        } else if (box && body_parts_touch(self, *o, cb)) {
            return true;
        }
        world.contactPairTest(&self, o, cb);
        return true;
    }
};

// A still trigger and a standalone collider of the rigid side: boxes and round shapes against a box
// decided as Bullet would decide them, the rest by Bullet's own test.
void test_still_pair(btCollisionWorld& world, btCollisionObject& trigger, btCollisionObject& other, TriggerCallback& cb) {
    const Handle* h = handle_of(&other);
    if (h && h->collider) {
        bool decided = false, touching = false;
        if (trigger.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            other.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE)
            touching = boxes_touch(world, trigger, other, decided);
        else
            touching = round_touches_box(trigger, other, decided);
        if (decided) {
            if (touching) cb.touching(&other, -1);
            return;
        }
    } else if (trigger.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE && body_parts_touch(trigger, other, cb)) {
        return;
    }
    world.contactPairTest(&trigger, &other, cb);
}

using TriggerEvent = Impl::TriggerEvent;

// The live behaviours of `o` that take a trigger callback, in component order, after what `out`
// holds; the others' callbacks do nothing.
void behaviours_of(const Object& o, std::vector<Behaviour*>& out) {
    for (Behaviour* b : o.trigger_listeners())
        if (b->alive()) out.push_back(b);
}

// `receiver` hears about `other`; `self` is its collider when that still takes part (its body's
// object hears too). `receivers` is scratch.
void deliver(Object* receiver, Collider* self, Collider& other, TriggerEvent e,
             std::vector<Behaviour*>& receivers) {
    if (!receiver || !receiver->alive()) return;  // a destroyed side hears nothing
    receivers.clear();
    behaviours_of(*receiver, receivers);
    if (Rigidbody* rb = self ? self->attached_rigidbody() : nullptr; rb && &rb->object() != receiver)
        behaviours_of(rb->object(), receivers);
    for (Behaviour* b : receivers) {
        if (!b->alive() || !b->is_active_and_enabled()) continue;
        switch (e) {
        case TriggerEvent::enter: b->on_trigger_enter(other); break;
        case TriggerEvent::stay: b->on_trigger_stay(other); break;
        case TriggerEvent::exit: b->on_trigger_exit(other); break;
        }
    }
}

}  // namespace

void Impl::find_trigger_hits(std::vector<TriggerHit>& found) {
    found.clear();
    // A trigger only reports what is on the rigid side (controllers, bodies and what rides on
    // them) unless it is there itself; a box that meets none of theirs has nothing to report, and
    // most triggers sit still far from the few things that move.
    auto box_of = [](const btCollisionObject& o) {
        Bounds b;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), b.lo, b.hi);
        return b;
    };
    std::vector<Bounds>& rigid = rigid_bounds;
    rigid.clear();
    // The triggers in the world and the rigid side's standalone objects, in registration order:
    // the pass over every collider only when what takes part has changed.
    if (roster_built != roster_version) {
        trigger_roster.clear();
        rigid_roster.clear();
        rigid_trigger_roster.clear();
        still_trigger_roster.clear();
        for (const auto& p : colliders)
            if (p && p->object) {
                if (p->rigid_side()) rigid_roster.push_back(p.get());
                if (p->trigger) {
                    trigger_roster.push_back(p.get());
                    if (p->rigid_side()) {
                        rigid_trigger_roster.push_back(p.get());
                    } else {
                        still_trigger_roster.push_back(p.get());
                        p->box_memo.clear();  // kept only while on the rigid side
                    }
                }
            }
        roster_built = roster_version;
        still_bounds_placed = ~std::uint64_t{0};
    }
    const std::vector<ColliderRecord*>& triggers = trigger_roster;
    if (triggers.empty()) return;
    ++trigger_pass;
    for (ColliderRecord* p : rigid_roster) {
        p->rigid_at = rigid.size();
        // Bounds kept from the last placement are those of the pose it still has.
        if (p->bounds_placed == p->placed) rigid.push_back({p->bounds_lo, p->bounds_hi, nullptr});
        else rigid.push_back(box_of(*p->object));
        rigid.back().object = p->object.get();
    }
    bool any_trigger = !triggers.empty();
    if (any_trigger)
        for (const auto& b : bodies)
            if (b && b->in_world && !b->children.empty()) {
                rigid.push_back(box_of(*b->body));
                rigid.back().object = b->body.get();
            }
    // All of the rigid side in one box: a trigger outside it meets none of theirs. (A NaN bound
    // would fall out of the box while every test against it passes: no box then.)
    Bounds all{btVector3(0, 0, 0), btVector3(0, 0, 0)};
    bool whole = !rigid.empty();
    if (whole) {
        all.lo = rigid[0].lo;
        all.hi = rigid[0].hi;
    }
    for (const Bounds& b : rigid) {
        for (int k = 0; k < 3; ++k)
            if (b.lo[k] != b.lo[k] || b.hi[k] != b.hi[k]) whole = false;
        all.lo.setMin(b.lo);
        all.hi.setMax(b.hi);
    }
    auto apart = [](const Bounds& t, const Bounds& b) {
        return t.lo.x() > b.hi.x() || b.lo.x() > t.hi.x() || t.lo.y() > b.hi.y() || b.lo.y() > t.hi.y() ||
               t.lo.z() > b.hi.z() || b.lo.z() > t.hi.z();
    };
    // The triggers on the rigid side mostly ride together (a car's sensors): one walk of the
    // broadphase over the box around them all finds every leaf the walk for each would reach, as
    // the walk reaches exactly the leaves whose bounds meet the query.
    struct Leaves : btBroadphaseAabbCallback {
        std::vector<const btDbvtProxy*>* out;
        bool process(const btBroadphaseProxy* p) override {
            out->push_back(static_cast<const btDbvtProxy*>(p));
            return true;
        }
    };
    std::vector<btDbvtVolume>& rigid_triggers = rigid_trigger_bounds;
    rigid_triggers.clear();
    bool shared_walk = true;
    for (const ColliderRecord* r : rigid_trigger_roster) {
        // Its bounds as the pass over the rigid side just found them.
        const btVector3& lo = rigid[r->rigid_at].lo;
        const btVector3& hi = rigid[r->rigid_at].hi;
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) shared_walk = false;
        rigid_triggers.push_back(btDbvtVolume::FromMM(lo, hi));
    }
    std::vector<const btDbvtProxy*>& leaves = trigger_leaves;
    leaves.clear();
    if (shared_walk && rigid_triggers.size() > 1) {
        btVector3 lo = rigid_triggers[0].Mins(), hi = rigid_triggers[0].Maxs();
        for (const btDbvtVolume& v : rigid_triggers) {
            lo.setMin(v.Mins());
            hi.setMax(v.Maxs());
        }
        Leaves walk;
        walk.out = &leaves;
        broadphase.aabbTest(lo, hi, walk);
    } else {
        shared_walk = false;
    }
    // Each trigger's pairs go into `found`, sorted at the end: the order the triggers are taken in
    // changes nothing.
    for (std::size_t i = 0; i < rigid_trigger_roster.size(); ++i) {
        ColliderRecord& r = *rigid_trigger_roster[i];
        TriggerCallback cb(*this, r, found);
        const btDbvtVolume& bounds = rigid_triggers[i];
        TriggerProbe probe(*this, dynamics, *r.object, cb);
        if (shared_walk) {
            for (const btDbvtProxy* leaf : leaves)
                if (Intersect(leaf->leaf->volume, bounds)) probe.process(leaf);
        } else {
            broadphase.aabbTest(bounds.Mins(), bounds.Maxs(), probe);
        }
    }
    // The others: only the rigid side can touch them; those pairs alone are tested, as the world
    // test would. Their bounds are kept from one placement to the next, side by side.
    if (still_bounds_placed != still_placed) {
        still_bounds.resize(still_trigger_roster.size());
        for (std::size_t i = 0; i < still_trigger_roster.size(); ++i) {
            ColliderRecord& r = *still_trigger_roster[i];
            if (r.bounds_placed != r.placed) {
                Bounds b = box_of(*r.object);
                r.bounds_lo = b.lo;
                r.bounds_hi = b.hi;
                r.bounds_placed = r.placed;
            }
            still_bounds[i] = {r.bounds_lo, r.bounds_hi, r.object.get()};
        }
        still_bounds_placed = still_placed;
    }
    if (!rigid.empty())
        for (std::size_t i = 0; i < still_bounds.size(); ++i) {
            const Bounds& t = still_bounds[i];
            if (whole && apart(t, all)) continue;
            ColliderRecord& r = *still_trigger_roster[i];
            TriggerCallback cb(*this, r, found);
            for (const Bounds& b : rigid) {
                if (b.object == r.object.get()) continue;
                if (apart(t, b)) continue;
                if (!b.object->getBroadphaseHandle() || !cb.needsCollision(b.object->getBroadphaseHandle())) continue;
                test_still_pair(dynamics, *r.object, *b.object, cb);
            }
        }
    // A pair the broadphase no longer offers is tested afresh when it comes back.
    for (ColliderRecord* r : rigid_trigger_roster)
        if (!r->box_memo.empty())
            std::erase_if(r->box_memo, [this](const BoxMemo& m) { return m.pass != trigger_pass; });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

namespace {

bool same3(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0; }
bool same_scalar(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool Impl::heard(const ColliderRecord& a, const ColliderRecord& b) const {
    auto layers = [this](const ColliderRecord& r) {
        if (r.heard_pass != trigger_pass) {
            std::uint32_t bits = 0;
            auto add = [&bits](const Object& o) {
                for (Behaviour* b : o.trigger_listeners())
                    if (b->alive()) bits |= b->trigger_layers().bits;
            };
            // Whom deliver() tells: the collider's object, and its body's when that is another.
            const Object& own = r.collider->object();
            add(own);
            if (Rigidbody* rb = r.collider->attached_rigidbody(); rb && &rb->object() != &own) add(rb->object());
            r.heard = bits;
            r.heard_pass = trigger_pass;
        }
        return r.heard;
    };
    return LayerMask(layers(a)).contains(b.layer) || LayerMask(layers(b)).contains(a.layer);
}

bool Impl::touching_boxes(ColliderRecord& self, const btCollisionObject& other, bool& decided) {
    const btCollisionObject& a = *self.object;
    const auto& sa = static_cast<const btBoxShape&>(*a.getCollisionShape());
    const auto& sb = static_cast<const btBoxShape&>(*other.getCollisionShape());
    // Everything boxes_touch() reads of the pair: the poses, the core boxes and the margins (the
    // world's settings it reads never change). A pair of which neither box has moved since it was
    // last asked (a sensor of a player standing by a wall while the enemy walks) gets the answer
    // it got then.
    BoxMemo* slot = nullptr;
    for (BoxMemo& m : self.box_memo)
        if (m.other == &other) {
            slot = &m;
            break;
        }
    if (slot && !sa.getConvexPolyhedron() && !sb.getConvexPolyhedron() && same_pose(slot->self_pose, a.getWorldTransform()) &&
        same_pose(slot->other_pose, other.getWorldTransform()) &&
        same3(slot->self_half, sa.getHalfExtentsWithoutMargin()) &&
        same3(slot->other_half, sb.getHalfExtentsWithoutMargin()) && same_scalar(slot->self_margin, sa.getMargin()) &&
        same_scalar(slot->other_margin, sb.getMargin())) {
        slot->pass = trigger_pass;
        decided = slot->decided;
        return slot->touching;
    }
    // A pair that took Bullet's GJK at the last test and was found touching most likely still
    // overlaps: the quick test would only be done again for nothing.
    bool gjk = false;
    bool touching = boxes_touch(dynamics, a, other, decided, &gjk, slot && slot->gjk && slot->decided && slot->touching);
    if (!slot) slot = &self.box_memo.emplace_back();
    slot->other = &other;
    slot->self_pose = a.getWorldTransform();
    slot->other_pose = other.getWorldTransform();
    slot->self_half = sa.getHalfExtentsWithoutMargin();
    slot->other_half = sb.getHalfExtentsWithoutMargin();
    slot->self_margin = sa.getMargin();
    slot->other_margin = sb.getMargin();
    slot->pass = trigger_pass;
    slot->decided = decided;
    slot->touching = touching;
    slot->gjk = gjk;
    return touching;
}

void Impl::update_triggers() {
    // The overlaps depend only on poses, shapes, who takes part, layers and triggers: with none of
    // them changed since the last test, they are the ones it found, and only the stays are told.
    // A listener added may act on pairs left out so far.
    if (listeners_seen != trigger_listener_version()) {
        listeners_seen = trigger_listener_version();
        ++contact_stamp;
    }
    if (trigger_hits_stamp != contact_stamp) {
        find_trigger_hits(trigger_hits);
        trigger_hits_stamp = contact_stamp;
    }
    const std::vector<TriggerHit>& found = trigger_hits;

    auto live = [](Collider* c) { return Side{c, &c->object(), true}; };
    auto side = [this](const Ref<Collider>& r, Collider* tomb) {
        if (Collider* c = r.get()) return Side{c, &c->object(), true};
        Object* owner = nullptr;
        for (const Tomb& t : tombs)
            if (t.collider == tomb) owner = t.owner.get();
        return Side{tomb, owner, false};
    };
    // The scratch lists are taken for this pass (a callback that steps the world again gets
    // fresh ones) and handed back at the end.
    std::vector<Event> events, stays, enters;
    std::vector<Pair> next;
    std::vector<Behaviour*> receivers;
    events.swap(events_scratch);
    stays.swap(stays_scratch);
    enters.swap(enters_scratch);
    next.swap(pairs_scratch);
    receivers.swap(receivers_scratch);
    events.clear();
    stays.clear();
    enters.clear();
    next.clear();
    next.reserve(found.size());
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < found.size()) {
        bool old_only = j == found.size() ||
                        (i < pairs.size() && (pairs[i].a_id < found[j].a ||
                                              (pairs[i].a_id == found[j].a && pairs[i].b_id < found[j].b)));
        if (old_only) {
            Pair& p = pairs[i++];
            Side a = side(p.a, p.tomb_a), b = side(p.b, p.tomb_b);
            if (a.collider && b.collider) events.push_back({TriggerEvent::exit, a, b});
            continue;
        }
        const Found& f = found[j++];
        bool both = i < pairs.size() && pairs[i].a_id == f.a && pairs[i].b_id == f.b;
        if (both) ++i;
        Pair p;
        p.a_id = f.a;
        p.b_id = f.b;
        p.a = Ref<Collider>(f.ra->collider);
        p.b = Ref<Collider>(f.rb->collider);
        next.push_back(std::move(p));
        (both ? stays : enters).push_back({both ? TriggerEvent::stay : TriggerEvent::enter, live(f.ra->collider), live(f.rb->collider)});
    }
    pairs.swap(next);
    next.clear();  // the pairs of the last step
    events.insert(events.end(), enters.begin(), enters.end());
    events.insert(events.end(), stays.begin(), stays.end());

    // Callbacks may destroy or deactivate anything; what they destroy stays in memory this frame.
    for (const Event& e : events) {
        deliver(e.a.receiver, e.a.live ? e.a.collider : nullptr, *e.b.collider, e.kind, receivers);
        deliver(e.b.receiver, e.b.live ? e.b.collider : nullptr, *e.a.collider, e.kind, receivers);
    }
    events_scratch.swap(events);
    stays_scratch.swap(stays);
    enters_scratch.swap(enters);
    pairs_scratch.swap(next);
    receivers_scratch.swap(receivers);

    std::erase_if(tombs, [this](const Tomb& t) {
        for (const Pair& p : pairs)
            if (p.tomb_a == t.collider || p.tomb_b == t.collider) return false;
        return true;
    });
}

Collider* Impl::tomb_for(Collider& c) {
    for (const Tomb& t : tombs)
        if (t.source == &c) return t.collider;
    // An inactive, dead copy outside the world: name, tag, layer and pose of what was destroyed.
    Tomb t;
    t.source = &c;
    t.owner = Ref<Object>(&c.object());
    t.object = std::make_unique<Object>(world, c.object().name());
    Object& o = *t.object;
    o.set_active(false);
    o.set_tag(c.object().tag());
    o.set_layer(c.object().layer());
    o.transform().set_local_position(c.transform().position());
    o.transform().set_local_rotation(c.transform().rotation());
    o.transform().set_local_scale(c.transform().lossy_scale());
    Component* made = nullptr;
    if (c.type() && c.type()->create) made = o.add_component(c.type()->name);
    auto* copy = dynamic_cast<Collider*>(made);
    if (!copy) copy = &o.add_component<BoxCollider>();
    copy->center_ = c.center_;
    copy->is_trigger_ = c.is_trigger_;
    o.anchor()->alive = false;
    copy->anchor()->alive = false;
    t.collider = copy;
    tombs.push_back(std::move(t));
    return copy;
}

void Impl::collider_destroyed(Collider& c) {
    for (Pair& p : pairs) {
        if (p.a.get() == &c) p.tomb_a = tomb_for(c);
        if (p.b.get() == &c) p.tomb_b = tomb_for(c);
    }
}

std::vector<PlacedBounds> check_placed_bounds(PhysicsSystem& system) {
    Impl& im = system.impl();
    im.broadphase.flush();
    auto same = [](const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0; };
    std::vector<PlacedBounds> out;
    for (const auto& p : im.colliders) {
        if (!p || !p->object || !p->object->getBroadphaseHandle()) continue;
        btCollisionObject& o = *p->object;
        PlacedBounds b;
        b.name = p->collider->object().name();
        btBroadphaseProxy* proxy = o.getBroadphaseHandle();
        btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
        im.dynamics.updateSingleAabb(&o);
        b.proxy_as_bullet = same(lo, proxy->m_aabbMin) && same(hi, proxy->m_aabbMax);
        b.kept = p->bounds_placed == p->placed;
        if (b.kept) {
            btVector3 slo, shi;
            o.getCollisionShape()->getAabb(o.getWorldTransform(), slo, shi);
            b.kept_as_shape = same(slo, p->bounds_lo) && same(shi, p->bounds_hi);
        }
        out.push_back(b);
    }
    return out;
}

}  // namespace physics_detail

// ---- the system -------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& w) : System(w), impl_(std::make_unique<physics_detail::Impl>(*this)) { g_newest = this; }

PhysicsSystem::~PhysicsSystem() {
    if (g_newest == this) g_newest = nullptr;
}

PhysicsSystem* PhysicsSystem::newest() { return g_newest; }

void PhysicsSystem::fixed_step(float dt) { impl_->fixed_step(dt); }

namespace {
int layer_from_json(const Json& j) { return json_layer(j); }
}  // namespace

// The static colliders of a scene join the broadphase tree together once its objects are awake.
void PhysicsSystem::scene_loading(Scene&) { impl_->broadphase.begin_batch(); }

void PhysicsSystem::scene_loaded(Scene& s) {
    auto& im = *impl_;
    im.broadphase.end_batch();
    im.collides.fill(0xFFFFFFFFu);
    Vec3 g(0.0f, -9.81f, 0.0f);
    im.hit_triggers = true;
    const Json& settings = s.settings();
    if (settings.is_object() && settings.contains("physics")) {
        const Json& p = settings["physics"];
        if (!p.is_object()) {
            log::error("scene {}: \"physics\" settings must be an object", s.name());
        } else {
            if (p.contains("gravity")) {
                const Json& j = p["gravity"];
                if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number())
                    g = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
                else
                    log::error("scene {}: physics gravity must be [x, y, z]", s.name());
            }
            if (p.contains("ignore")) {
                const Json& list = p["ignore"];
                if (!list.is_array()) log::error("scene {}: physics ignore must be a list of layer pairs", s.name());
                else
                    for (const Json& pair : list) {
                        int a = pair.is_array() && pair.size() == 2 ? layer_from_json(pair[0]) : -1;
                        int b = pair.is_array() && pair.size() == 2 ? layer_from_json(pair[1]) : -1;
                        if (a < 0 || b < 0) {
                            log::error("scene {}: physics ignore entry {} does not name two layers", s.name(), pair.dump());
                            continue;
                        }
                        im.collides[a] &= ~(1u << b);
                        im.collides[b] &= ~(1u << a);
                    }
            }
            if (p.contains("queries_hit_triggers")) {
                if (p["queries_hit_triggers"].is_boolean()) im.hit_triggers = p["queries_hit_triggers"].get<bool>();
                else log::error("scene {}: physics queries_hit_triggers must be a bool", s.name());
            }
        }
    }
    im.set_gravity(g);
    im.apply_layer_matrix();
}

Vec3 PhysicsSystem::gravity() const { return impl_->gravity; }
void PhysicsSystem::set_gravity(const Vec3& g) { impl_->set_gravity(g); }

void PhysicsSystem::ignore_layer_collision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::warn("ignore_layer_collision: layers {} and {} are not both in 0..31", a, b);
        return;
    }
    auto& c = impl_->collides;
    if (ignore) {
        c[a] &= ~(1u << b);
        c[b] &= ~(1u << a);
    } else {
        c[a] |= 1u << b;
        c[b] |= 1u << a;
    }
    impl_->apply_layer_matrix();
}

bool PhysicsSystem::get_ignore_layer_collision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !impl_->layers_collide(a, b);
}

void PhysicsSystem::reset_layer_collisions() {
    impl_->collides.fill(0xFFFFFFFFu);
    impl_->apply_layer_matrix();
}

bool PhysicsSystem::queries_hit_triggers() const { return impl_->hit_triggers; }
void PhysicsSystem::set_queries_hit_triggers(bool on) { impl_->hit_triggers = on; }
bool PhysicsSystem::auto_sync_transforms() const { return impl_->auto_sync; }
void PhysicsSystem::set_auto_sync_transforms(bool on) { impl_->auto_sync = on; }
void PhysicsSystem::sync_transforms() { impl_->sync(); }

std::vector<Collider*> PhysicsSystem::colliders() const {
    std::vector<Collider*> out;
    out.reserve(impl_->colliders.size());
    for (auto& r : impl_->colliders)
        if (r) out.push_back(r->collider);
    return out;
}

}  // namespace engine
