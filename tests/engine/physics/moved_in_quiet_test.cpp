// After steps in which nothing moved, the physics world answers from what it saw last: one change
// of any kind must still reach queries and trigger overlaps.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"
#include "trigger_log.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using test::TriggerLog;

class MovedInQuietTest : public test::WorldTest {
protected:
    void fixed(int n = 1) { step(n, Time::fixed_delta_time); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        std::sort(out.begin(), out.end());
        return out;
    }
    void fresh() {
        world.reset();
        world = std::make_unique<World>();
        log.clear();
    }
    std::vector<std::string> log;
};

}  // namespace

// A 2 m wall off the ray (at x = 30, or beside it) is brought to x = 3 by one change, after quiet frames.
TEST_F(MovedInQuietTest, QueriesSeeAColliderMovedByAnyLinkOfItsChain) {
    struct Case {
        const char* label;
        int depth;         // empty parents above the wall
        Vec3 local;        // the wall's local position
        std::function<void(World& w, Object& wall, std::vector<Object*>& chain)> bring;
    };
    const Vec3 far(30, 0, 0);
    std::vector<Case> cases = {
        {"its own position", 0, far, [](World&, Object& w, std::vector<Object*>&) { w.transform().set_position({3, 0, 0}); }},
        {"its parent", 1, far, [](World&, Object&, std::vector<Object*>& c) { c[0]->transform().set_position({-27, 0, 0}); }},
        {"its grandparent", 2, far, [](World&, Object&, std::vector<Object*>& c) { c[0]->transform().set_position({-27, 0, 0}); }},
        {"the top of a chain too deep to watch link by link", 8, far,
         [](World&, Object&, std::vector<Object*>& c) { c[0]->transform().set_position({-27, 0, 0}); }},
        {"its parent turned", 1, Vec3(0, 0, 30),
         [](World&, Object&, std::vector<Object*>& c) {
             c[0]->transform().set_position({-27, 0, 0});
             c[0]->transform().set_rotation(quat::euler({0, 90, 0}));
         }},
        {"its parent scaled", 1, far, [](World&, Object&, std::vector<Object*>& c) { c[0]->transform().set_local_scale(Vec3(0.1f)); }},
        {"a new parent", 0, far,
         [](World& w, Object& wall, std::vector<Object*>&) {
             Object& holder = w.create_object("Holder");
             holder.transform().set_position({-27, 0, 0});
             wall.transform().set_parent(&holder.transform(), false);
         }},
    };
    // Quiet, or with another collider (off the ray) moved at every frame: the wall has not moved
    // before, so it is not among the colliders looked at on their own.
    for (bool busy : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SCOPED_TRACE(busy ? "something else moving" : "quiet");
        fresh();
        std::vector<Object*> chain;
        Transform* parent = nullptr;
        for (int i = 0; i < c.depth; ++i) {
            chain.push_back(&world->create_object("Link" + std::to_string(i), parent));
            parent = &chain.back()->transform();
        }
        Object& wall = world->create_object("Wall", parent);
        wall.transform().set_local_position(c.local);
        wall.add_component<BoxCollider>().set_size(Vec3(2.0f));
        Object& mover = world->create_object("Mover");
        mover.transform().set_position({0, 10, 0});
        mover.add_component<BoxCollider>();
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                if (busy) {
                    mover.transform().set_position(mover.transform().position() + Vec3(0.1f, 0, 0));
                    ASSERT_TRUE(Physics::raycast(mover.transform().position() + Vec3(0, 5, 0), {0, -1, 0}, 20.0f));
                }
                step();
            }
        };
        frames(3);
        ASSERT_FALSE(Physics::raycast({-10, 0, 0}, {1, 0, 0}, 20.0f));
        frames(3);  // quiet frames, or the mover alone moving
        c.bring(*world, wall, chain);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({-10, 0, 0}, {1, 0, 0}, hit, 20.0f));
        EXPECT_EQ(hit.object, &wall);
        EXPECT_GT(hit.point.x, 1.9f);
        EXPECT_LT(hit.point.x, 3.0f);
        step();
        EXPECT_TRUE(Physics::raycast({-10, 0, 0}, {1, 0, 0}, 20.0f));
    }
}

// A player (a controller that is never moved) at the origin and a zone apart from it at x = 20;
// quiet steps, then one change makes something overlap the zone: the enter is heard at the next
// step, and a stay at every quiet step after it.
TEST_F(MovedInQuietTest, TriggersSeeAnOverlapMadeByOneChange) {
    struct Scene {
        World& world;
        PhysicsSystem& physics;
        Object& holder;  // the zone's parent
        Object& zone;
        Object& player;
    };
    auto cart = [](Scene& s) -> Object& {  // a kinematic body with a box part, the player away
        s.player.set_active(false);
        Object& cart = s.world.create_object("Cart");
        cart.transform().set_position({10, 0, 0});
        cart.add_component<Rigidbody>().set_is_kinematic(true);
        s.world.create_object("Bumper", &cart.transform()).add_component<BoxCollider>();
        return cart;
    };
    struct Case {
        const char* label;
        std::function<void(Scene&)> setup;
        std::function<void(Scene&)> make;
        std::vector<std::string> enter;  // sorted
    };
    const std::vector<std::string> both{"Player:enter:Zone", "Zone:enter:Player"};
    std::vector<Case> cases = {
        {"the zone's parent moves it onto the player", nullptr,
         [](Scene& s) { s.holder.transform().set_position({0, 0, 0}); }, both},
        {"the player is written onto the zone", nullptr,
         [](Scene& s) { s.player.transform().set_position({20, 0, 0}); }, both},
        {"the zone's collider is enabled over the player",
         [](Scene& s) {
             s.zone.get_component<BoxCollider>()->set_enabled(false);
             s.holder.transform().set_position({0, 0, 0});
         },
         [](Scene& s) { s.zone.get_component<BoxCollider>()->set_enabled(true); }, both},
        {"the player leaves an ignored layer",
         [](Scene& s) {
             s.physics.ignore_layer_collision(0, 12);
             s.player.set_layer(12);
             s.holder.transform().set_position({0, 0, 0});
         },
         [](Scene& s) { s.player.set_layer(0); }, both},
        {"the zone's layer stops being ignored",
         [](Scene& s) {
             s.physics.ignore_layer_collision(0, 12);
             s.zone.set_layer(12);
             s.holder.transform().set_position({0, 0, 0});
         },
         [](Scene& s) { s.physics.ignore_layer_collision(0, 12, false); }, both},
        {"the zone grows to the player", nullptr,
         [](Scene& s) { s.zone.get_component<BoxCollider>()->set_size({44, 2, 2}); }, both},
        {"a kinematic body's part moves within it onto the zone", [&cart](Scene& s) { cart(s); },
         [](Scene& s) { s.world.find("Bumper")->transform().set_local_position({10, 0, 0}); },
         {"Zone:enter:Bumper"}},
        {"a kinematic body is moved by its parent onto the zone",
         [&cart](Scene& s) {
             Object& rail = s.world.create_object("Rail");
             cart(s).transform().set_parent(&rail.transform());
         },
         [](Scene& s) { s.world.find("Rail")->transform().set_position({10, 0, 0}); }, {"Zone:enter:Bumper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        Object& holder = world->create_object("Holder");
        holder.transform().set_position({20, 0, 0});
        Object& zone = world->create_object("Zone", &holder.transform());
        auto& box = zone.add_component<BoxCollider>();
        box.set_size(Vec3(2.0f));
        box.set_is_trigger(true);
        zone.add_component<TriggerLog>().log = &log;
        Object& player = world->create_object("Player");
        player.add_component<CharacterController>();
        player.add_component<TriggerLog>().log = &log;
        Scene s{*world, world->system<PhysicsSystem>(), holder, zone, player};
        if (c.setup) c.setup(s);
        fixed(3);
        ASSERT_TRUE(log.empty());
        fixed(3);  // quiet steps
        c.make(s);
        fixed();
        EXPECT_EQ(take(), c.enter);
        fixed(4);
        std::vector<std::string> stays = take();
        EXPECT_EQ(stays.size(), 4 * c.enter.size());
        for (const std::string& e : c.enter) {
            std::string stay = e;
            stay.replace(stay.find(":enter:"), 7, ":stay:");
            EXPECT_EQ(std::count(stays.begin(), stays.end(), stay), 4);
        }
    }
}

// A wall moved at every frame, by one link of its chain after another, while the chain itself
// changes under it (shorter, longer, too deep to watch link by link, back again): each frame a ray
// from above must find it where its transform has it, and miss where it was.
TEST_F(MovedInQuietTest, AColliderMovedByChangingLinksIsAlwaysWhereItsChainPutsIt) {
    std::vector<Object*> deep;
    Transform* parent = nullptr;
    for (int i = 0; i < 8; ++i) {
        deep.push_back(&world->create_object("Deep" + std::to_string(i), parent));
        parent = &deep.back()->transform();
    }
    Object& root = world->create_object("Root");
    Object& middle = world->create_object("Middle", &root.transform());
    Object& wall = world->create_object("Wall", &middle.transform());
    wall.add_component<BoxCollider>().set_size(Vec3(2.0f));
    Transform& w = wall.transform();
    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const Change changes[] = {
        {"the root moves", [&] { root.transform().set_position({5, 0, 0}); }},
        {"the middle moves", [&] { middle.transform().set_local_position({0, 0, 5}); }},
        {"the wall moves", [&] { w.set_local_position({3, 1, 0}); }},
        {"the root moves again", [&] { root.transform().set_position({-6, 0, 2}); }},
        {"the middle moves back", [&] { middle.transform().set_local_position({0, 0, -4}); }},
        {"the wall goes under the root", [&] { w.set_parent(&root.transform(), false); }},
        {"the root turns", [&] { root.transform().set_rotation(quat::euler({0, 90, 0})); }},
        {"the wall goes under a deep chain", [&] { w.set_parent(&deep.back()->transform(), false); }},
        {"the top of the deep chain moves", [&] { deep[0]->transform().set_position({12, 0, 0}); }},
        {"a link inside it moves", [&] { deep[4]->transform().set_local_position({0, 0, -7}); }},
        {"the wall comes back under the middle", [&] { w.set_parent(&middle.transform(), false); }},
        {"the middle moves last", [&] { middle.transform().set_local_position({0, 0, 9}); }},
    };
    auto top_at = [&](const Vec3& p, RaycastHit& hit) { return Physics::raycast(p + Vec3(0, 10, 0), {0, -1, 0}, hit, 30.0f); };
    step();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Vec3 was = w.position();
        c.act();
        Vec3 now = w.position();
        ASSERT_GT(vec::distance(was, now), 2.5f);  // each change takes the wall off its old place
        RaycastHit hit;
        ASSERT_TRUE(top_at(now, hit));
        EXPECT_EQ(hit.object, &wall);
        EXPECT_NEAR(hit.point.y, now.y + 1.0f, 1e-3f);
        EXPECT_FALSE(top_at(was, hit));
        step();
        // Stepped, with nothing changed: where it is still.
        ASSERT_TRUE(top_at(now, hit));
        EXPECT_EQ(hit.object, &wall);
    }
}
