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
        if (find("aviso-salir") && shown("aviso-salir")) {
            engine::Vec3 sc = get("camara").get_component<engine::Camera>()->world_to_screen_point(get("salida").transform().position());
            std::printf("hood on screen %.1f %.1f\n", sc.x, sc.y);
            tap_on("salida"); std::printf("tapped salir=%d\n", comp<game::WakeUp>("player").salir); }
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
    look_at("barril"); key("e");
    float msg = until([&] { return shown("texto-barril-0"); }, 6.0f);
    std::printf("barrel message after %.1f\n", msg);
    run_for(3.0f);
    look_at("bocina-suelta"); key("e");
    float got = until([&] { return find("bocina-suelta") == nullptr && !comp<game::controlador>("player").haciendo; }, 8.0f);
    std::printf("horn taken after %.1f icon=%d\n", got, shown("icono-bocina"));
    walk_to("bocina-pos", 0.3f, 10.0f);
    look_at("bocina");
    {
        const engine::Transform& cam = get("camara").transform();
        engine::RaycastHit hit;
        bool hay = engine::Physics::raycast(cam.position(), cam.forward(), hit, 1.5f, comp<game::controlador>("player").layerPickUp);
        std::printf("haciendo=%d tag=%s hay=%d hit=%s at %.2f %.2f\n", comp<game::controlador>("player").haciendo, get("bocina").tag().c_str(), hay,
                    hay && hit.object ? hit.object->name().c_str() : "-", at().x, at().z);
    }
    click_text("INVENTORY"); step(10);
    std::printf("horn=%d\n", click_text("HORN")); step(5);
    std::printf("usar-bocina=%d usar-hacha=%d desc=%s\n", shown("usar-bocina"), shown("usar-hacha"), text("descripcion").c_str());
    std::printf("use=%d\n", click_text("USE"));
    for (int i = 0; i < 10; ++i) {
        run_for(0.5f);
        std::printf("  haciendo=%d puesta=%d usos=%d panel=%d at %.2f %.2f\n", comp<game::controlador>("player").haciendo, shown("bocina-puesta"),
                    get("bocina").get_component<game::ToolScene>()->usos, shown("panel"), at().x, at().z);
    }
    float set = until([&] { return shown("bocina-puesta") && !comp<game::controlador>("player").haciendo; }, 10.0f);
    std::printf("horn set after %.1f\n", set);
    for (const char* m : {"ruta-2-19", "ruta-2-20", "ruta-2-21", "ruta-2-22", "ruta-2-23", "ruta-2-24", "ruta-2-25", "ruta-2-26", "ruta-2-27", "ruta-2-28"}) {
        bool ok = walk_to(m, 0.4f, 60.0f);
        std::printf("%s ok=%d at %.2f %.2f vida=%.0f juego=%d\n", m, ok, at().x, at().z, damage(), kv().get_int("juego"));
    }
    walk_to("ruta-2-29", 0.15f, 10.0f);
    face("escalera"); view().yAngle = 0; step(5);
    std::printf("ladder available=%d\n", comp<game::controlador>("player").escaleraDisponible);
    {
        const engine::Transform& cam = get("camara").transform();
        engine::RaycastHit hit;
        bool hay = engine::Physics::raycast(cam.position(), cam.forward(), hit, 3.0f, engine::Physics::default_raycast_layers(), engine::QueryTriggers::ignore);
        engine::Vec3 f = cam.forward(), e = cam.position(), l = get("escalera").transform().position();
        std::printf("ray hay=%d hit=%s d=%.2f fwd %.2f %.2f %.2f eye %.2f %.2f %.2f ladder %.2f %.2f %.2f\n", hay, hay && hit.object ? hit.object->scene_id().c_str() : "-", hit.distance,
                    f.x, f.y, f.z, e.x, e.y, e.z, l.x, l.y, l.z);
    }
    key("e");
    float on = until([&] { return body().inLadder; }, 8.0f);
    std::printf("on ladder after %.1f\n", on);
    input().key_event("w", true);
    float off = until([&] { return !body().inLadder && at().y > 29.5f; }, 20.0f);
    input().key_event("w", false);
    float free = until([&] { return !comp<game::controlador>("player").haciendo; }, 10.0f);
    std::printf("off at top after %.1f free %.1f at %.2f %.2f %.2f\n", off, free, at().x, at().y, at().z);
    for (const char* m : {"ruta-2-30", "ruta-2-31"}) {
        bool ok = walk_to(m, 0.4f, 30.0f);
        std::printf("%s ok=%d at %.2f %.2f %.2f vida=%.0f\n", m, ok, at().x, at().y, at().z, damage());
    }
    float scare = until([&] { return shown("susto-demonio"); }, 5.0f);
    std::printf("demon after %.1f\n", scare);
    float done = until([&] { return !comp<game::controlador>("player").haciendo; }, 30.0f);
    std::printf("scare over after %.1f demon gone=%d\n", done, find("susto-demonio") == nullptr);
    walk_to("ruta-2-32", 0.2f, 20.0f);
    look_at("ruta-2-escalera-arriba");
    key("e");
    on = until([&] { return body().inLadder; }, 8.0f);
    std::printf("on ladder (down) after %.1f at %.2f %.2f %.2f\n", on, at().x, at().y, at().z);
    input().key_event("s", true);
    off = until([&] { return !body().inLadder; }, 20.0f);
    input().key_event("s", false);
    free = until([&] { return !comp<game::controlador>("player").haciendo; }, 10.0f);
    std::printf("off at foot after %.1f free %.1f at %.2f %.2f %.2f\n", off, free, at().x, at().y, at().z);
    for (const char* m : {"ruta-2-33", "ruta-2-34"}) {
        bool ok = walk_to(m, 0.4f, 30.0f);
        std::printf("%s ok=%d at %.2f %.2f %.2f vida=%.0f scene=%s\n", m, ok, at().x, at().y, at().z, damage(), scene().c_str());
    }
    std::printf("next=%d\n", until_scene("Cargando-3", 10.0f));
}

}  // namespace
