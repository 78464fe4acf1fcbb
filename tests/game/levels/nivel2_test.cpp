// nivel-2 "The house" played through: the crash, the house and the Doctor, the tools, the barn, the end.
#include "nivel2_fixture.h"

#include "player/quick_time.h"
#include "story/crash_ride.h"
#include "items/door.h"
#include "items/tool_scenes.h"
#include "engine/physics/physics.h"
#include "engine/physics/collider.h"
#include "enemies/hiding.h"
#include "story/grab_sequence.h"
#include "enemies/doctor.h"
#include "player/positioning.h"
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using levels_test::Nivel2;

TEST_F(Nivel2, Probe) {
    ASSERT_TRUE(enter(1));
    for (int s = 0; s < 40; ++s) {
        engine::Vec3 p = at();
        std::printf("t=%d player %.2f %.2f %.2f  tiempo=%d wreck=%d\n", s, p.x, p.y, p.z,
                    find("boton-tiempo") && shown("boton-tiempo"), find("choque") && shown("choque"));
        if (find("boton-tiempo") && shown("boton-tiempo")) {
            for (int i = 0; i < 200; ++i) { step(1); if (i % 4 == 0) comp<game::BotonTimeEvents>("boton-tiempo").click(); }
        }
        if (find("aviso-salir") && shown("aviso-salir")) { tap_on("salida"); std::printf("tapped salir=%d\n", comp<game::WakeUp>("player").salir); }
        run_for(1.0f);
    }
    for (const char* m : {"ruta-2-0", "ruta-2-1", "ruta-2-2"}) {
        walk_to(m, 0.2f, 60.0f);
    }
    face("hoja-atras-malla");
    step(5);
    std::printf("accion shown=%d\n", shown("boton-accion"));
    key("e");
    for (int i = 0; i < 8; ++i) {
        run_for(0.5f);
        engine::Vec3 p = at();
        auto* an = get("player").get_component<engine::Animator>();
        std::printf("door open=%d haciendo=%d at %.2f %.2f state=%s PE=%d listo=%d used=%d\n", comp<game::Door1>("hoja-atras").is_open(),
                    comp<game::controlador>("player").haciendo, p.x, p.z, an->get_current_state_info(0).name.c_str(),
                    an->get_integer("PuertaEstado"), comp<game::PosicionarEstatico>("posicionar").listo, comp<game::Door1>("hoja-atras").isUsed);
    }
    for (const char* m : {"ruta-2-3", "ruta-2-4"}) {
        bool ok = walk_to(m, 0.6f, 60.0f);
        engine::Vec3 p = at();
        std::printf("%s ok=%d at %.2f %.2f %.2f juego=%d vida=%.1f\n", m, ok, p.x, p.y, p.z, kv().get_int("juego"), damage());
    }
    face("ropero");
    step(3);
    key("e");
    auto& doc = comp<game::Doctor>("doctor");
    auto dist = [&](const char* a) { engine::Vec3 d = get("doctor").transform().position(), p = get(a).transform().position();
        return std::hypot(d.x - p.x, d.z - p.z); };
    float near = until([&] { return dist("ropero") < 2.0f; }, 200.0f);
    std::printf("doctor near wardrobe after %.1f hidden=%d\n", near, comp<game::controlador>("player").escondido);
    float away = until([&] { return get("doctor").transform().position().x > 61.5f; }, 300.0f);
    std::printf("doctor away after %.1f hidden=%d vida=%.0f\n", away, comp<game::controlador>("player").escondido, damage());
    std::printf("salir=%d\n", click_text("SALIR"));
    std::printf("accion=%d\n", comp<game::botonRopero>("boton-salir").accion);
    run_for(4.0f);
    std::printf("hidden=%d at %.2f %.2f\n", comp<game::controlador>("player").escondido, at().x, at().z);
    walk_to("ruta-2-5", 0.2f, 20.0f);
    open_door("hoja-pasillo");
    std::printf("hall door open=%d\n", comp<game::Door1>("hoja-pasillo").is_open());
    walk_to("ruta-2-6", 0.3f, 20.0f);
    std::printf("grab ejec=%d at %.2f %.2f\n", find("zona-agarre") != nullptr, at().x, at().z);
    auto* g = find("zona-agarre") ? get("zona-agarre").get_component<game::cinematica>() : nullptr;
    if (g) {
        float w = until([&] { return g->ventana >= 0.0f; }, 15.0f);
        std::printf("window after %.1f\n", w);
        step(20);
        swipe_left();
        run_for(6.0f);
        std::printf("grab gone=%d vida=%.0f doctor shown=%d\n", find("zona-agarre") == nullptr, damage(), shown("doctor"));
    }
    for (const char* m : {"ruta-2-7", "ruta-2-8", "ruta-2-9"}) walk_to(m, 0.25f, 20.0f);
    for (const char* m : {"ruta-2-10", "ruta-2-11", "ruta-2-12", "ruta-2-13", "ruta-2-14"}) {
        bool ok = walk_to(m, 0.3f, 30.0f);
        std::printf("%s ok=%d at %.2f %.2f vida=%.0f\n", m, ok, at().x, at().z, damage());
    }
    // The axe.
    look_at("hacha-clavada"); key("e");
    float meter = until([&] { return shown("boton-tiempo"); }, 8.0f);
    std::printf("meter shown after %.1f\n", meter);
    until([&] {
        if (find("hacha-clavada") == nullptr) return true;
        comp<game::BotonTimeEvents>("boton-tiempo").click();
        step(3);
        return false;
    }, 30.0f);
    run_for(2.0f);
    std::printf("axe out=%d icon=%d haciendo=%d\n", find("hacha-clavada") == nullptr, shown("icono-hacha"), comp<game::controlador>("player").haciendo);
    for (const char* m : {"ruta-2-15", "ruta-2-16", "ruta-2-17"}) {
        bool ok = walk_to(m, 0.25f, 30.0f);
        std::printf("%s ok=%d at %.2f %.2f vida=%.0f\n", m, ok, at().x, at().z, damage());
    }
    look_at("madera");
    std::printf("inv=%d\n", click_text("INVENTORY")); step(10);
    std::printf("axe=%d\n", click_text("AXE")); step(5);
    std::printf("use=%d\n", click_text("USE")); 
    run_for(6.0f);
    std::printf("cantidad=%d forzar=%d\n", comp<game::BreakWood>("madera").Cantidad, comp<game::controlador>("player").forzarPickUp);
    key("e");
    run_for(6.0f);
    std::printf("cantidad=%d tablas=%d haciendo=%d\n", comp<game::BreakWood>("madera").Cantidad, shown("madera-tablas"), comp<game::controlador>("player").haciendo);
    bool in = walk_to("ruta-2-18", 0.3f, 20.0f);
    std::printf("in cellar=%d at %.2f %.2f\n", in, at().x, at().z);
}

}  // namespace
