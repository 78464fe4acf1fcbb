// nivel-1 as a newcomer meets it beside the parked car: the valley's edge that stops a wanderer and says
// why, and the walk down the track by candle light, the arrow going on from lantern to lantern.
#include "nivel2_fixture.h"

#include "ads/hints.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "items/candle.h"
#include "player/controller.h"
#include "player/pointer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kGround = 27.6f;

class LevelOneWay : public levels_test::Nivel2 {
protected:
    bool message_up(const std::string& id) {
        engine::Object* m = find(id);
        return m && m->active_in_hierarchy();
    }
    engine::Object* arrow_target() { return comp<game::pointer>("pista-flecha").target.get(); }
    bool arrow_shown() { return shown("pista-flecha-img"); }
    // What the hint button shows now (and the hint closed again).
    std::string hint() {
        comp<game::MisionManage>("misiones").VerPublicidad();
        step(1);
        std::string s = shown("pista-vista") ? text("pista-texto") : "";
        click("pista-cerrar");
        step(1);
        return s;
    }
};

// Walking straight at the edge from inside the valley: the player is held at it (no fall off the
// world), and its hint shows: the roadblock's line on the road, the bank's look-in elsewhere.
TEST_F(LevelOneWay, TheValleysEdgeStopsThePlayerAndSaysWhy) {
    struct Case {
        const char* where;
        float x, z, yaw;
        float limit;  // the coordinate the player must not pass (x for east/west, z for north/south)
        float held;   // how far before it the player may be held (the road's fallen trees stand before it)
        bool along_x;
        const char* message;
    };
    const Case cases[] = {
        {"north along the road", -10.0f, 458.0f, 0.0f, 480.0f, 10.0f, false, "mensaje-corte"},
        {"south along the road", -10.0f, -95.0f, 180.0f, -115.0f, 10.0f, false, "mensaje-corte"},
        {"west across the field", -31.0f, 300.0f, 270.0f, -40.0f, 1.5f, true, "mensaje-borde"},
        {"east across the field", 172.0f, 250.0f, 90.0f, 185.0f, 1.5f, true, "mensaje-borde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        world.reset();
        world = std::make_unique<engine::World>();
        beside_the_car();
        get("player").transform().set_position({c.x, kGround + 0.1f, c.z});
        view().xAngle = c.yaw;
        view().yAngle = 0.0f;
        step(2);
        input().key_event("w", true);
        float lowest = at().y, farthest = c.along_x ? at().x : at().z;
        bool hinted = false;
        for (int i = 0; i < 60 * 14; ++i) {
            view().xAngle = c.yaw;
            view().yAngle = 0.0f;
            step(1);
            lowest = std::min(lowest, at().y);
            float v = c.along_x ? at().x : at().z;
            farthest = c.limit > 0 ? std::max(farthest, v) : std::min(farthest, v);
            hinted = hinted || message_up(c.message);
        }
        input().key_event("w", false);
        EXPECT_GT(lowest, kGround - 0.5f) << "fell off the world";
        if (c.limit > 0) {
            EXPECT_LT(farthest, c.limit) << "walked past the edge";
            EXPECT_GT(farthest, c.limit - c.held) << "stopped short of the edge, not by it";
        } else {
            EXPECT_GT(farthest, c.limit) << "walked past the edge";
            EXPECT_LT(farthest, c.limit + c.held) << "stopped short of the edge, not by it";
        }
        EXPECT_TRUE(hinted) << c.message << " never showed";
    }
}

// From the car to the porch at walking speed, the way a newcomer goes: the candle and the lighter from
// the seat, the candle lit, the spares on the way taken, crouching under the fallen tree. The candle
// must never go out, and the objective arrow goes on from lantern to lantern and stops at the gate.
TEST_F(LevelOneWay, TheCandleLastsTheWalkToTheHouseAndTheArrowShowsTheWay) {
    beside_the_car();
    auto& ctl = comp<game::controlador>("player");
    const auto take = [&](const std::string& item) {
        ASSERT_TRUE(walk_to(item, 1.0f, 10.0f)) << "could not reach " << item;
        look_at(item);
        key("e");
        run_for(3.0f);
        EXPECT_EQ(find(item), nullptr) << item << " was not taken";
    };
    take("final-vela");
    look_at("final-encendedor");
    key("e");
    run_for(1.5f);
    EXPECT_TRUE(arrow_shown()) << "the arrow shows the way at once";
    EXPECT_EQ(hint(), "FOLLOW THE LANTERNS DOWN THE TRACK TO THE HOUSE") << "the lighter moves the hint to the track";
    click("boton-vela");
    ASSERT_GE(until([&] { return ctl.velaOn; }, 5.0f), 0.0f) << "the candle was never lit";

    std::vector<std::string> targets;
    bool went_out = false;
    const auto watch = [&] {
        went_out = went_out || !ctl.velaOn;
        if (engine::Object* t = arrow_target(); t && arrow_shown() && (targets.empty() || targets.back() != t->scene_id()))
            targets.push_back(t->scene_id());
    };
    const auto walk = [&](const std::string& to, float radius, float seconds) {
        input().key_event("w", true);
        float t = until([&] {
            watch();
            if (!find(to)) return false;
            face(to);
            return flat_distance(to) < radius;
        }, seconds);
        input().key_event("w", false);
        EXPECT_GE(t, 0.0f) << "never reached " << to;
    };
    const auto pick_spare = [&](const std::string& spare) {
        if (!find(spare)) return;  // nothing left on the way to take
        walk(spare, 1.0f, 20.0f);
        look_at(spare);
        key("e");
        for (int i = 0; i < 180; ++i) {
            step(1);
            watch();
        }
    };
    // Out past the end of the open door (solid as it is drawn), round the parked car's tail, then down
    // the track.
    for (engine::Vec3 p : {engine::Vec3(-17.3f, 0.0f, 371.0f), engine::Vec3(-17.0f, 0.0f, 367.0f), engine::Vec3(-11.0f, 0.0f, 367.0f)}) {
        input().key_event("w", true);
        float t = until([&] {
            watch();
            view().xAngle = std::atan2(p.x - at().x, p.z - at().z) * 57.29578f;
            return std::hypot(p.x - at().x, p.z - at().z) < 1.0f;
        }, 10.0f);
        input().key_event("w", false);
        ASSERT_GE(t, 0.0f) << "could not walk round the car";
    }
    walk("ruta-camino-0", 1.5f, 20.0f);
    pick_spare("vela-camino-1");
    walk("ruta-camino-1", 1.5f, 30.0f);
    key("c");
    walk("ruta-camino-2", 1.2f, 20.0f);
    key("c");
    walk("ruta-camino-3", 2.0f, 60.0f);
    walk("ruta-camino-4", 2.0f, 60.0f);
    pick_spare("vela-camino-3");
    walk("ruta-camino-5", 2.0f, 60.0f);
    walk("vista-casa", 1.0f, 20.0f);
    for (int i = 0; i < 240; ++i) {  // the house shows itself
        step(1);
        watch();
    }
    walk("ruta-puerta", 0.5f, 20.0f);

    EXPECT_FALSE(went_out) << "the candle went out on the way";
    EXPECT_TRUE(ctl.velaOn) << "no light at the front door";
    EXPECT_EQ(targets, (std::vector<std::string>{"farol-0-pie", "farol-1-pie", "farol-2-pie", "farol-3-pie",
                                                 "farol-4-pie", "guia-esquina"}));
    EXPECT_TRUE(arrow_shown()) << "past the gate the arrow shows the way round to the ladder that leads in";
    EXPECT_THAT(hint(), testing::HasSubstr("A LADDER LEANS BY THE LAMP"))
        << "at the gate the hint turns to the way into the house";
}

// With the candle lit in the hand the spares are taken as without one: each goes onto the stack, and
// the candle burns on.
TEST_F(LevelOneWay, ASpareIsTakenWithTheCandleLitInTheHand) {
    beside_the_car();
    auto& ctl = comp<game::controlador>("player");
    auto& vela = comp<game::VelaInventarioUpdate>("vela");
    for (const char* item : {"final-vela", "final-encendedor"}) {
        ASSERT_TRUE(walk_to(item, 1.0f, 10.0f));
        look_at(item);
        key("e");
        run_for(3.0f);
    }
    click("boton-vela");
    ASSERT_GE(until([&] { return ctl.velaOn && !ctl.mascara; }, 5.0f), 0.0f) << "the candle was never lit";
    ASSERT_EQ(vela.cantidad, 0) << "the lit candle is the only one";
    struct Case {
        const char* spare;
        float dx, dz;  // where the player stands, from the spare
    };
    int held = 0;
    for (Case c : {Case{"vela-camino-1", -1.0f, 0.0f}, Case{"vela-camino-3", 0.0f, 1.0f}, Case{"vela-porche", 0.0f, 0.9f}}) {
        SCOPED_TRACE(c.spare);
        engine::Vec3 p = get(c.spare).transform().position();
        get("player").transform().set_position({p.x + c.dx, p.y - 0.5f, p.z + c.dz});
        run_for(1.0f);
        look_at(c.spare);
        EXPECT_TRUE(ctl.interactuar) << "the hand shows at the spare";
        key("e");
        run_for(3.0f);
        EXPECT_EQ(find(c.spare), nullptr) << "not taken";
        EXPECT_EQ(vela.cantidad, ++held) << "not on the stack";
        EXPECT_TRUE(ctl.velaOn) << "the candle in the hand went out";
    }
}

// From the gate in, as a newcomer finds it in the dark: the hint names the ladder by the lamp, a lamp
// lights the ladder and its spot by the window, and the arrow goes on round the corner to the ladder,
// back round it to the spot, then the window, then off once inside.
TEST_F(LevelOneWay, FromTheGateTheLightsAndTheArrowLeadInByTheLadder) {
    beside_the_car();
    // The lamps that light a place (the player, and the candle in the hand, are far off at the car; the
    // spot's own glow does not count).
    const auto lamps_at = [&](const std::string& place) {
        engine::Vec3 p = get(place).transform().position();
        int n = 0;
        for (engine::Light* l : world->find_objects_of_type<engine::Light>()) {
            if (!l->is_active_and_enabled() || l->type != engine::LightType::point || l->intensity <= 0.0f) continue;
            const std::string& id = l->object().scene_id();
            if (id.rfind("punto-escalera", 0) == 0) continue;
            if (engine::vec::magnitude(l->transform().position() - p) < l->range * 0.8f) ++n;
        }
        return n;
    };
    for (const char* place : {"escalera-suelta", "punto-escalera-pos", "ventana-fuera"})
        EXPECT_GE(lamps_at(place), 1) << place << " lies in the dark";

    get("player").transform().set_position({59.0f, kGround + 0.1f, 192.0f});
    view().xAngle = 180.0f;
    run_for(0.5f);
    ASSERT_TRUE(walk_to("vista-casa", 1.0f, 10.0f));
    run_for(5.0f);  // the house shows itself
    EXPECT_EQ(arrow_target(), find("guia-esquina")) << "the arrow leads round the house's corner";
    EXPECT_TRUE(arrow_shown());
    EXPECT_THAT(hint(), testing::HasSubstr("A LADDER LEANS BY THE LAMP")) << "the hint says what to look for";

    const auto act_at = [&](const std::vector<std::string>& way, const std::string& look, float after) {
        for (const std::string& m : way) ASSERT_TRUE(walk_to(m, 0.6f, 20.0f)) << "could not reach " << m;
        look_at(look);
        key("e");
        run_for(after);
    };
    act_at({"ruta-frente-0", "ruta-esquina", "ruta-escalera"}, "mira-escalera", 6.0f);
    ASSERT_TRUE(comp<game::controlador>("player").cargando) << "the ladder was not taken";
    EXPECT_EQ(arrow_target(), find("guia-esquina")) << "the way to the spot is back round the corner";
    EXPECT_TRUE(arrow_shown());
    ASSERT_TRUE(walk_to("ruta-esquina", 0.6f, 20.0f));
    EXPECT_EQ(arrow_target(), find("punto-escalera")) << "at the corner the arrow turns to the ladder's spot";
    act_at({"punto-escalera-pos"}, "punto-escalera", 5.0f);
    ASSERT_TRUE(shown("ventana")) << "the ladder was not set down";
    EXPECT_EQ(arrow_target(), find("ventana")) << "once the ladder stands the arrow shows the window";
    EXPECT_TRUE(arrow_shown());
    act_at({"ventana-fuera"}, "ventana", 5.0f);
    ASSERT_LT(at().z, 171.5f) << "not through the window";
    EXPECT_FALSE(arrow_shown()) << "inside, the arrow has done its work";
}

// A newcomer who only follows the arrow round the house, from the gate: holding W toward whatever it
// points at gets to the loose ladder and, carrying it, to its spot, and on the way the straight line
// from the eye to the arrow's target never runs through the house's walls.
TEST_F(LevelOneWay, FollowingTheArrowLeadsRoundTheHouseNotThroughIt) {
    beside_the_car();
    get("player").transform().set_position({59.0f, kGround + 0.1f, 192.0f});
    view().xAngle = 180.0f;
    run_for(0.5f);
    ASSERT_TRUE(walk_to("vista-casa", 1.0f, 10.0f));
    run_for(5.0f);  // the house shows itself
    // The house's outer walls on the ground floor (and their pieces round the openings).
    const auto through_a_wall = [&](engine::Vec3 from, engine::Vec3 to) -> std::string {
        const engine::Vec3 d = to - from;
        const float length = engine::vec::magnitude(d) - 0.3f;  // a target on the wall's face is fine
        if (length <= 0.0f) return "";
        for (const engine::RaycastHit& h : engine::Physics::raycast_all(from, engine::vec::normalized(d), length)) {
            const std::string id = h.collider_ref.get() ? h.collider_ref->object().scene_id() : "";
            for (const char* wall : {"casa-n", "casa-o", "casa-e", "casa-s"})
                if (id.rfind(wall, 0) == 0 && (id.size() == 6 || id[6] == '-')) return id;
        }
        return "";
    };
    const auto follow = [&](const std::string& goal, float radius) {
        SCOPED_TRACE("following the arrow to " + goal);
        input().key_event("w", true);
        int crossings = 0;
        float t = until([&] {
            engine::Object* target = arrow_target();
            if (!target) return false;
            const engine::Vec3 p = target->transform().position();
            view().xAngle = std::atan2(p.x - at().x, p.z - at().z) * 57.29578f;
            view().yAngle = 0.0f;
            const std::string wall = through_a_wall(get("camara").transform().position(), p);
            if (!wall.empty() && crossings++ == 0)
                ADD_FAILURE() << "at (" << at().x << ", " << at().z << ") the arrow points at " << target->scene_id()
                              << " through " << wall;
            return target->scene_id() == goal && std::hypot(p.x - at().x, p.z - at().z) < radius;
        }, 40.0f);
        input().key_event("w", false);
        step(2);
        EXPECT_GE(t, 0.0f) << "never reached " << goal << "; at (" << at().x << ", " << at().z << ") the arrow on "
                           << (arrow_target() ? arrow_target()->scene_id() : "nothing");
        return t >= 0.0f;
    };
    ASSERT_TRUE(follow("escalera-suelta", 1.0f));
    ASSERT_TRUE(walk_to("escalera-suelta-pos", 0.3f, 5.0f));
    look_at("mira-escalera");
    key("e");
    run_for(6.0f);
    ASSERT_TRUE(comp<game::controlador>("player").cargando) << "the ladder was not taken";
    ASSERT_TRUE(follow("punto-escalera", 1.6f));
    look_at("punto-escalera");
    key("e");
    run_for(5.0f);
    EXPECT_TRUE(shown("escalera-parada")) << "the ladder was not set down";
}

}  // namespace
