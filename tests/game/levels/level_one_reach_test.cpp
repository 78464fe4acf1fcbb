// nivel-1's pick-ups as a player meets them: each is taken from where one stands beside it, without a
// close, exact aim; and the house's fence reads in the dark, lit and in sight from the track's last lantern.
#include "nivel2_fixture.h"

#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "player/controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kGround = 27.6f;
constexpr float kDeg = 57.29578f;

class LevelOneReach : public levels_test::Nivel2 {
protected:
    // Turns the view to a point (from the eye as it stands) and holds it a few frames.
    void aim_at(engine::Vec3 p) {
        for (int i = 0; i < 10; ++i) {
            engine::Vec3 eye = get("camara").transform().position();
            view().xAngle = std::atan2(p.x - eye.x, p.z - eye.z) * kDeg;
            view().yAngle = std::atan2(eye.y - p.y, std::hypot(p.x - eye.x, p.z - eye.z)) * kDeg;
            step(1);
        }
    }
    std::string aimed_at() {
        engine::Collider* c = comp<game::controlador>("player").ray.collider_ref.get();
        return c ? c->object().scene_id() : "";
    }
};

// For each pick-up on the way: standing round it at arm's length and a step back, the hand shows
// aiming at its middle and a hand's width to either side, above or below it, and E takes it.
TEST_F(LevelOneReach, EachPickUpIsTakenFromWhereAPlayerStands) {
    struct Case {
        const char* item;
        const char* facing;          // the stand points are round the line from this to the item
        std::vector<float> turns;    // degrees off that line
    };
    const std::vector<Case> cases = {
        // Out of the open door: the door's leaf stands behind the seat.
        {"final-vela", "auto-final", {-15.0f, 0.0f, 30.0f}},
        {"final-encendedor", "auto-final", {-15.0f, 0.0f, 30.0f}},
        {"vela-camino-1", "farol-1-poste", {-50.0f, 0.0f, 50.0f}},
        {"vela-camino-3", "farol-3-poste", {-50.0f, 0.0f, 50.0f}},
        {"vela-porche", "puerta-frente", {-50.0f, 0.0f, 50.0f}},
    };
    beside_the_car();
    auto& ctl = comp<game::controlador>("player");
    const float hand = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(find(c.item), nullptr);
        const engine::Vec3 p = get(c.item).transform().position();
        engine::Vec3 from = get(c.facing).transform().position();
        if (std::string(c.facing) == "auto-final") from = p - get("auto-final").transform().right();
        const float base = std::atan2(p.x - from.x, p.z - from.z);
        for (float distance : {0.6f, 1.0f})
            for (float turn : c.turns) {
                const float a = base + turn / kDeg;
                get("player").transform().set_position({p.x + std::sin(a) * distance, kGround + 0.1f,
                                                        p.z + std::cos(a) * distance});
                run_for(0.5f);
                const engine::Vec3 side{std::cos(a) * hand, 0.0f, -std::sin(a) * hand};
                for (engine::Vec3 off : {engine::Vec3{0, 0, 0}, side, side * -1.0f, engine::Vec3{0, hand, 0},
                                         engine::Vec3{0, -hand, 0}}) {
                    aim_at(p + off);
                    EXPECT_TRUE(ctl.interactuar && aimed_at() == c.item)
                        << "standing " << distance << " m off at " << turn << " degrees, aiming (" << off.x << ", "
                        << off.y << ", " << off.z << ") off its middle: the aim finds '" << aimed_at() << "'";
                }
            }
        aim_at(p);
        key("e");
        run_for(3.0f);
        EXPECT_EQ(find(c.item), nullptr) << "E did not take it";
    }
}

// Coming down the track at night: from beside its last lantern the gate's opening and the fence to
// either side of it, as far as a walker could run into it there, are lit by a lamp and in plain sight.
TEST_F(LevelOneReach, FromTheLastLanternTheFenceAndTheOpenGateShow) {
    beside_the_car();
    const engine::Vec3 lantern = get("farol-4-pie").transform().position();
    const engine::Vec3 gate = (get("porton-poste-0").transform().position() +
                               get("porton-poste-1").transform().position()) * 0.5f;
    const engine::Vec3 eye{lantern.x + 0.8f, kGround + 1.7f, lantern.z + 1.5f};
    std::vector<std::string> places{"gate"};
    std::vector<engine::Vec3> points{gate};
    for (int k = 0; find("cerca-casa-" + std::to_string(k)); ++k) {
        const engine::Vec3 p = get("cerca-casa-" + std::to_string(k)).transform().position();
        if (std::abs(p.x - gate.x) > 9.0f) continue;
        places.push_back("cerca-casa-" + std::to_string(k));
        points.push_back({p.x, kGround + 0.9f, p.z});  // its top rail
    }
    ASSERT_GE(places.size(), 5u) << "no fence by the gate";
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(places[i]);
        const engine::Vec3 p = points[i];
        int lamps = 0;
        for (engine::Light* l : world->find_objects_of_type<engine::Light>())
            if (l->is_active_and_enabled() && l->type == engine::LightType::point && l->intensity > 0.0f &&
                engine::vec::magnitude(l->transform().position() - p) < l->range * 0.8f)
                ++lamps;
        EXPECT_GE(lamps, 1) << "it lies in the dark";
        const engine::Vec3 d = p - eye;
        const float length = engine::vec::magnitude(d) - 0.2f;
        for (const engine::RaycastHit& h : engine::Physics::raycast_all(
                 eye, engine::vec::normalized(d), length, engine::Physics::default_raycast_layers(), engine::QueryTriggers::ignore)) {
            const std::string id = h.collider_ref.get() ? h.collider_ref->object().scene_id() : "";
            if (id != places[i]) ADD_FAILURE() << "hidden behind " << id << " at " << h.distance << " m";
        }
    }
}

}  // namespace
