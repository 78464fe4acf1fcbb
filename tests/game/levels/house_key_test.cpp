// The back door's key in level 1: its USE in the inventory opens the back door and no other, and a
// refused press leaves every lock of the house as it was.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "items/door.h"
#include "player/look_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using level_test::LevelRun;

class HouseKey : public LevelRun {
protected:
    // Level 1 beside the parked car, the tutorial done, with the key in the inventory's first slot.
    void arrive_with_the_key() {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 1);
        kv().set_int("juego", 1);
        kv().set_int("tutorial", 1);
        kv().set_int("casillaLlaveGaso", 0);
        kv().set_float("posLlaveGasoX", -165.0f);
        kv().set_float("posLlaveGasoY", 110.0f);
        kv().save();
        fresh_world();
        ASSERT_TRUE(open("nivel-1"));
        run_for(2.0f);
        ASSERT_TRUE(get("icono-llave").active_self()) << "the key is in the inventory";
    }
    // Stands on a door's outer opening marker and looks at the middle of its doorway (or away).
    void stand_at(const std::string& door, bool facing) {
        engine::Object& p = get("player");
        p.transform().set_position(get("puerta-" + door + "-m2").transform().position());
        run_for(0.3f);
        auto& view = comp<game::cam>("camara");
        for (int i = 0; i < 20; ++i) {
            engine::Vec3 at = get("mira-" + door).transform().position(), eye = get("camara").transform().position();
            view.xAngle = std::atan2(at.x - eye.x, at.z - eye.z) * 57.29578f + (facing ? 0.0f : 180.0f);
            view.yAngle = std::atan2(eye.y - at.y, std::hypot(at.x - eye.x, at.z - eye.z)) * 57.29578f;
            tick();
        }
    }
    // The inventory opened, the key's icon tapped, its USE pressed: as a player does it.
    void use_the_key() {
        click("boton-inventario");
        tick(2);
        click("icono-llave");
        tick(2);
        ASSERT_TRUE(shown("usar-llave-boton"));
        click("usar-llave-boton");
        tick();
    }
};

TEST_F(HouseKey, TheKeyOpensTheBackDoorAloneAndARefusalArmsNoLock) {
    struct Case {
        const char* door;
        bool facing;
        bool accepted;
    };
    for (Case c : {Case{"frente", false, false}, Case{"frente", true, false}, Case{"cocina", true, false},
                   Case{"atras", true, true}}) {
        SCOPED_TRACE(std::string(c.door) + (c.facing ? " faced" : " behind the player"));
        arrive_with_the_key();
        stand_at(c.door, c.facing);
        use_the_key();
        auto& back = comp<game::Door1>("hoja-atras");
        if (!c.accepted) {
            EXPECT_TRUE(shown("texto-no-llave")) << "the key does not fit here";
            EXPECT_TRUE(get("icono-llave").active_self()) << "the key stays in the inventory";
            EXPECT_TRUE(kv().has_key("posLlaveGasoX"));
            EXPECT_FALSE(back.unlock || back.openKey) << "the back door stays locked for its key";
            run_for(4.0f);
            EXPECT_FALSE(comp<game::Door1>("hoja-" + std::string(c.door)).is_open());
            continue;
        }
        EXPECT_FALSE(shown("texto-no-llave"));
        EXPECT_FALSE(get("icono-llave").active_self()) << "the key is used up at its door";
        EXPECT_FALSE(shown("panel")) << "the panel closes for the door";
        float opened = -1.0f;
        for (int i = 0; i < 8 * 60 && opened < 0.0f; ++i) {
            tick();
            if (back.is_open()) opened = i / 60.0f;
        }
        EXPECT_GE(opened, 0.0f) << "the key unlocks the back door and it swings open";
        run_for(1.5f);
        const float swung = std::acos(std::clamp(glm::dot(get("hoja-atras").transform().forward(),
                                                          get("puerta-atras").transform().forward()), -1.0f, 1.0f));
        EXPECT_GT(swung * 57.29578f, 45.0f) << "the animator swings the leaf by its fixed child path";
        EXPECT_FALSE(back.isLock);
        EXPECT_FALSE(kv().has_key("posLlaveGasoX")) << "a used key is not restored at the next load";
        EXPECT_FALSE(comp<game::Door1>("hoja-frente").is_open());
    }
}

}  // namespace
