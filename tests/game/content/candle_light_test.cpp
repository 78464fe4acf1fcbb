// In the house at night the candle is the light: the floor at the player's feet is lit warm, and a
// few metres off it is dark (the moon stays outside); stepping out, the moon lights the yard again.
#include "../levels/level_run.h"

#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "items/candle.h"
#include "player/controller.h"
#include "player/look_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using engine::Vec3;

class CandleLight : public level_test::LevelRun {
protected:
    // What falls on an upward-facing point of the floor from every light on, and the ambient: the
    // brightest channel, as the shader adds them up (no shadows).
    float light_on_floor(const Vec3& p) {
        Vec3 sum = Vec3(engine::RenderSettings::ambient_light());
        std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
            if (!o.active_in_hierarchy()) return;
            if (auto* l = o.get_component<engine::Light>(); l && l->enabled()) sum += l->illuminance(p, {0, 1, 0});
            for (engine::Transform* c : o.transform().children()) walk(c->object());
        };
        for (engine::Object* r : world->scenes().active_scene()->root_objects()) walk(*r);
        return std::max({sum.x, sum.y, sum.z});
    }
    // Where the player's feet are, `metres` ahead along the view, on the floor.
    Vec3 ahead(float metres) {
        const engine::Transform& t = get("player").transform();
        Vec3 f = t.forward();
        f.y = 0;
        f = glm::normalize(f);
        return t.position() + f * metres;
    }
};

TEST_F(CandleLight, TheHouseIsDarkBeyondAFewMetresOfTheCandle) {
    kv().set_int("concentimiento", 1);
    kv().set_int("escena", 1);
    kv().set_int("juego", 1);
    kv().set_int("tutorial", 1);
    kv().save();
    ASSERT_TRUE(open("nivel-1"));
    run_for(2.0f);
    // Into the kitchen, facing its far wall to the east (4 m of floor ahead), and the candle lit.
    engine::Object& player = get("player");
    player.transform().set_position(get("ruta-cocina-centro").transform().position() + Vec3(0, 0.1f, 0));
    player.transform().set_rotation(glm::quat(glm::radians(Vec3(0, 90, 0))));
    run_for(3.0f);
    auto& vela = comp<game::VelaInventarioUpdate>("vela");
    vela.RecargarVela();
    step(1);
    vela.handleVelaBoton();
    run_for(4.0f);
    ASSERT_TRUE(comp<game::controlador>("player").velaOn) << "the candle burns in the hand";
    // Lighting the candle swings the view round; the body follows the look camera's yaw, east again.
    comp<game::cam>("camara").xAngle = 90.0f;
    step(2);

    const float near = light_on_floor(ahead(0.8f)), far = light_on_floor(ahead(3.8f));
    EXPECT_GT(near, 0.45f) << "the floor at the feet shows by the candle";
    EXPECT_LT(far, 0.2f) << "four metres off the house is dark";
    EXPECT_GT(near, far * 5.0f);

    // Outside again the moon is back over the yard.
    player.transform().set_position({66.0f, 27.75f, 178.0f});
    run_for(4.0f);
    vela.handleVelaBoton();
    run_for(3.0f);
    EXPECT_GT(light_on_floor(ahead(2.0f)), 0.15f) << "moonlight outdoors";
}

}  // namespace
