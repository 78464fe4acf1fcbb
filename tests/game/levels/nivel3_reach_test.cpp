// Level 3's station within a player's reach, on the level's own scene: the knife on the counter, the
// station's two doors from either side, and the lit pump with the big can in the hand, each from where
// a player stands at it rather than pressed against it.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "items/door.h"
#include "items/fuel.h"
#include "player/controller.h"
#include "player/look_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

class Nivel3Reach : public level_test::LevelRun {
protected:
    engine::InputSystem& input() { return world->system<engine::InputSystem>(); }
    game::cam& view() { return comp<game::cam>("camara"); }
    // Steps until `done` holds; the seconds it took, or -1 when it did not within `seconds`.
    float until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i <= static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return i / 60.0f;
            step(1);
        }
        return -1.0f;
    }
    void key(const std::string& k) {
        input().key_event(k, true);
        run_for(0.1f);
        input().key_event(k, false);
        step(1);
    }
    // Into level 3 through its loading scene at `checkpoint`, the tutorial done, and a moment to settle.
    void enter3(int checkpoint) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 3);
        kv().set_int("juego", checkpoint);
        kv().set_string("tutorial", "tutorial");
        kv().save();
        ASSERT_TRUE(open("Cargando-3"));
        ASSERT_GT(until([&] { return scene() == "nivel-3" && find("player"); }, 20.0f), -0.5f) << replay_errors();
        run_for(2.0f);
    }
    game::controlador& ctl() { return comp<game::controlador>("player"); }
    float ground() { return get("piso-gasolinera").transform().position().y; }
    // The player put down at `p` (on the station's floor), settled.
    void stand(engine::Vec3 p) {
        get("player").transform().set_position({p.x, ground() + 0.1f, p.z});
        step(5);
    }
    // The view turned onto a point from the camera, or level toward it.
    void look_toward(engine::Vec3 p, bool level = false) {
        for (int i = 0; i < 10; ++i) {
            engine::Vec3 eye = get("camara").transform().position();
            view().xAngle = std::atan2(p.x - eye.x, p.z - eye.z) * 57.29578f;
            view().yAngle = level ? 0.0f : std::atan2(eye.y - p.y, std::hypot(p.x - eye.x, p.z - eye.z)) * 57.29578f;
            step(1);
        }
    }
    bool idle() { return !ctl().haciendo && !ctl().haciendo1; }
};

// The knife on the counter, from where a player stands at the counter (a step or two back from its
// front, opposite the knife or along it, or at its end) aiming at it: the hand shows, and E puts it in
// the inventory.
TEST_F(Nivel3Reach, TheKnifeIsTakenFromWhereAPlayerStandsAtTheCounter) {
    struct Stand {
        const char* where;
        float along, back;  // metres along the counter from the knife (east), and back from its front
    };
    const Stand stands[] = {{"opposite, 0.6 m back", 0.0f, 0.6f}, {"opposite, 0.8 m back", 0.0f, 0.8f},
                            {"opposite, 1.0 m back", 0.0f, 1.0f}, {"0.8 m west, 1.0 m back", -0.8f, 1.0f},
                            {"0.8 m east, 1.0 m back", 0.8f, 1.0f}, {"at its west end", -1.6f, -0.2f}};
    for (const Stand& s : stands) {
        SCOPED_TRACE(s.where);
        fresh_world();
        enter3(4);
        const engine::Transform& counter = get("mostrador").transform();
        const float front = counter.position().z - 0.5f * counter.local_scale().z;  // the shop floor's side
        const engine::Vec3 knife = get("cuchillo-malla").transform().position();
        stand({knife.x + s.along, 0.0f, front - s.back});
        look_toward(knife);
        // Nothing solid but the knife stands between the eye and the knife.
        const engine::Vec3 eye = get("camara").transform().position();
        engine::RaycastHit hit;
        const bool blocked = engine::Physics::raycast(eye, engine::vec::normalized(knife - eye), hit,
                                                      engine::vec::magnitude(knife - eye) - 0.05f,
                                                      engine::Physics::default_raycast_layers(), engine::QueryTriggers::ignore);
        const std::string by = blocked ? hit.collider_ref->object().scene_id() : "";
        EXPECT_TRUE(!blocked || by == "cuchillo") << "the view is blocked by " << by;
        EXPECT_TRUE(ctl().interactuar) << "no hand at the knife";
        key("e");
        EXPECT_GT(until([&] { return find("cuchillo") == nullptr && idle(); }, 5.0f), -0.5f) << "the knife was not taken";
        EXPECT_TRUE(get("icono-cuchillo").active_self()) << "the knife is not in the inventory";
    }
}

// The station's doors, with the power on, from a step or a stride and a half before either side,
// looking level at the door: the hand shows and E opens it; once open the doorway is clear to walk through.
TEST_F(Nivel3Reach, TheStationDoorsOpenFromAStepBeforeEitherSide) {
    for (float side : {-1.5f, -1.0f, 1.0f, 1.5f}) {
        fresh_world();
        enter3(4);
        for (const char* key_ : {"frente", "trasera"}) {
            const std::string id = std::string("puerta-") + key_, leaf = id + "-hoja";
            SCOPED_TRACE(leaf + (side < 0 ? ", outside " : ", inside ") + std::to_string(std::fabs(side)) + " m");
            auto& door = comp<game::Door1>(leaf);
            ASSERT_FALSE(door.is_open());
            // The door's local -z is the side it opens out to.
            const engine::Vec3 middle = get(id + "-centro").transform().position();
            const engine::Vec3 normal = get(id).transform().forward();
            const engine::Vec3 p = middle + normal * side;
            stand(p);
            look_toward({middle.x, 0.0f, middle.z}, true);
            EXPECT_TRUE(ctl().interactuar) << "no hand at the door";
            key("e");
            const bool opened = until([&] { return door.is_open() && idle(); }, 8.0f) >= 0.0f;
            EXPECT_TRUE(opened) << "E did not open the door";
            if (!opened) continue;
            // Nothing solid but the player is left across the doorway, at a walker's knee, waist and head.
            const engine::Vec3 out = middle + normal * side, in = middle - normal * side;
            for (float h : {0.4f, 1.0f, 1.6f}) {
                const engine::Vec3 from{out.x, ground() + h, out.z}, to{in.x, ground() + h, in.z};
                for (const engine::RaycastHit& hit :
                     engine::Physics::raycast_all(from, engine::vec::normalized(to - from), engine::vec::magnitude(to - from),
                                                  engine::Physics::default_raycast_layers(), engine::QueryTriggers::ignore)) {
                    const engine::Object& o = hit.collider_ref->object();
                    if (o.transform().is_child_of(get("player").transform()) || &o == &get("player")) continue;
                    ADD_FAILURE() << h << " m up the doorway is blocked by " << o.scene_id();
                }
            }
        }
    }
}

// Loaded (or revived) at the station's checkpoint, the player stands where a look at the front door
// finds it: the hand shows without a step closer.
TEST_F(Nivel3Reach, TheStationsCheckpointLeavesTheFrontDoorInReach) {
    enter3(4);
    const engine::Vec3 middle = get("puerta-frente-centro").transform().position();
    look_toward({middle.x, 0.0f, middle.z}, true);
    EXPECT_TRUE(ctl().interactuar) << "no hand at the front door from the checkpoint's place";
}

// The lit pump fills the big can in the hand from a stride and a half before it, on either of its
// long sides, aimed at its middle or at its head.
TEST_F(Nivel3Reach, TheLitPumpFillsTheCanFromAStrideBeforeIt) {
    for (float side : {-1.0f, 1.0f}) for (float up : {0.0f, 0.5f}) {
        SCOPED_TRACE(std::string(side < 0 ? "west of the pump, " : "east of the pump, ") +
                     (up > 0 ? "at its head" : "at its middle"));
        fresh_world();
        enter3(4);
        // The can, taken as a player takes it.
        const engine::Vec3 crate = get("bidon").transform().position();
        stand(crate + engine::Vec3{0.0f, 0.0f, -0.9f});
        look_toward(get("bidon-centro").transform().position());
        key("e");
        auto& can = comp<game::TakeGas>("bidon");
        ASSERT_GT(until([&] { return can.enMano && idle(); }, 10.0f), -0.5f) << "the can was never in the hand";
        const engine::Transform& pump = get("surtidor-0").transform();
        const engine::Vec3 at = pump.position() + engine::Vec3(side * (0.5f * pump.local_scale().x + 1.5f), 0.0f, 0.0f);
        stand(at);
        look_toward(pump.position() + engine::Vec3(0.0f, up, 0.0f));
        EXPECT_TRUE(ctl().interactuar) << "no hand at the pump";
        key("e");
        EXPECT_GT(until([&] { return shown("texto-lleno"); }, 3.0f), -0.5f) << "the pump said nothing";
    }
}

}  // namespace
