// The story's smaller pieces as the levels place them: each is looked for in its level and made to
// do its thing there, wired to what it needs.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/anim/animator.h"
#include "enemies/fatality.h"
#include "enemies/game_over.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/source.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "engine/core/mathf.h"
#include "engine/platform/ik.h"
#include "engine/input/input.h"
#include "player/controller.h"
#include "player/motor.h"
#include "story/weather.h"
#include "player/joystick.h"
#include "player/look_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

struct Place {
    const char* scene;
    int level, checkpoint;
};

class Placements : public level_test::LevelRun {
protected:
    void arrive(const char* scene, int level, int checkpoint, int idioma = 0) {
        arrive_at(scene, level, checkpoint, 3.0f, idioma);
    }
    // The player stood at (x, z) on the ground of the level, looking along yaw and pitch.
    void stand(float x, float y, float z, float yaw, float pitch = 0.0f) {
        get("player").transform().set_position({x, y, z});
        auto& view = comp<game::cam>("camara");
        view.xAngle = yaw;
        view.yAngle = pitch;
    }
    std::string state(const std::string& id) { return comp<engine::Animator>(id).get_current_state_info(0).name; }
    // The level's rewarded ad loaded, and shown briefly when asked for.
    void ads_loaded() {
        service->set_show_duration(0.1);
        ASSERT_GE(tick_until([&] { return ads() && ads()->videoisReady(); }, 10.0f), 0.0) << "the level's ad loads";
    }
};

constexpr float G = 27.6f;  // the valley's ground

// Level 2's note by the back door tells, in the player's language, where to hide; looking away puts
// the paper away again.
TEST_F(Placements, LevelTwosTipNoteShowsWhileLookedAt) {
    arrive("nivel-2", 2, 2, 3);  // Portuguese
    stand(53.6f, G, 161.4f, 180.0f, 5.0f);
    run_for(1.0f);
    EXPECT_EQ(text("hoja-consejo-txt"), "ESCONDA-SE NO ARMÁRIO SE O DOUTOR ESTIVER PERTO.\nSAIA SÓ QUANDO ELE TIVER IDO.");
    stand(53.6f, G, 161.4f, 0.0f, 5.0f);
    run_for(1.0f);
    EXPECT_EQ(state("papel-consejo"), "off");
}

// The game over in level 2 offers the revive for a video and waits on the answer: a watched video
// revives the player at the checkpoint, a refused one starts the level again.
TEST_F(Placements, AFatalityInLevelTwoOffersTheReviveAndTheGameWaitsOnTheAnswer) {
    for (bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "watched" : "refused");
        fresh_world();
        arrive("nivel-2", 2, 2, 1);  // Spanish
        ads_loaded();
        comp<game::Kill>("doctor").Killer();  // the lethal hit
        tick(3);
        ASSERT_TRUE(shown("anuncio-panel")) << "the offer is up";
        EXPECT_EQ(text("anuncio-info"), "¿VER UN VIDEO PARA\nSEGUIR?");
        EXPECT_EQ(text("anuncio-ver-txt"), "VER VIDEO");
        EXPECT_EQ(engine::Time::time_scale(), 0.0f) << "the fatality waits";
        auto& dead = comp<game::ManageDead>("control-muerte");
        if (watch) {
            click("anuncio-ver");
            ASSERT_GE(tick_until([&] { return dead.revividos > 0; }, 20.0f), 0.0) << "never revived";
            EXPECT_FALSE(shown("anuncio-panel"));
            EXPECT_EQ(engine::Time::time_scale(), 1.0f);
            engine::Vec3 at = player_at(), r = get("respawn-2").transform().position();
            EXPECT_LT(std::hypot(at.x - r.x, at.z - r.z), 0.5f) << "at the back door";
            EXPECT_EQ(dead.reinicios, 0);
        } else {
            click("anuncio-cerrar");
            tick(2);
            EXPECT_EQ(dead.reinicios, 1) << "the level starts again";
            EXPECT_EQ(dead.revividos, 0);
            EXPECT_EQ(engine::Time::time_scale(), 1.0f);
        }
    }
}

// The free items beside the hint: a video for a bottle of water through the rewarded-ad panel, one for
// a candle through the video dialog; each gift lands in the inventory and the game goes on.
TEST_F(Placements, TheFreeItemsBesideTheHintGiveWaterAndACandleForAVideo) {
    arrive("nivel-2", 2, 3, 4);  // German
    ads_loaded();
    EXPECT_FALSE(shown("tienda")) << "the offers stay hidden until asked for";
    ASSERT_TRUE(shown("boton-tienda")) << "beside the hint button";
    EXPECT_EQ(text("boton-tienda-txt"), "GRATIS");

    click("boton-tienda");
    tick(1);
    ASSERT_TRUE(shown("tienda"));
    EXPECT_EQ(engine::Time::time_scale(), 0.0f) << "the game waits while the offers are up";
    click("oferta-agua");
    tick(1);
    ASSERT_TRUE(shown("anuncio-panel"));
    EXPECT_EQ(text("anuncio-info"), "EIN VIDEO ANSEHEN FÜR\nEINE FLASCHE WASSER?");
    auto& agua = comp<game::AguaInventario>("entrada-agua");
    const int before = agua.cantidad;
    click("anuncio-ver");
    ASSERT_GE(tick_until([&] { return agua.cantidad == before + 1; }, 10.0f), 0.0) << "the water is given";
    tick(1);
    EXPECT_TRUE(get("icono-agua").active_self()) << "on its slot in the panel";
    EXPECT_FALSE(shown("anuncio-panel"));
    EXPECT_FALSE(shown("tienda"));
    EXPECT_EQ(engine::Time::time_scale(), 1.0f);

    click("boton-tienda");
    tick(1);
    click("oferta-vela");
    tick(1);
    ASSERT_TRUE(shown("video-pregunta")) << "the video dialog asks";
    EXPECT_FALSE(shown("anuncio-panel"));
    EXPECT_EQ(text("video-pregunta-caja-txt"), "MÖCHTEST DU EIN VIDEO ANSEHEN FÜR\nEINE KERZE?");
    auto& vela = comp<game::VelaInventarioUpdate>("vela");
    const int velas = vela.cantidad;
    click("video-ver");
    ASSERT_GE(tick_until([&] { return vela.cantidad == velas + 1; }, 10.0f), 0.0) << "the candle is given";
    tick(1);
    EXPECT_FALSE(shown("dialogo-video"));
    EXPECT_FALSE(shown("tienda"));
    EXPECT_EQ(engine::Time::time_scale(), 1.0f);
}

// The flickering lamps of the house: the corridor upstairs in level 1, the living room in level 2.
TEST_F(Placements, TheHousesFlickeringLampsChangeTheirLightOnTheirOwn) {
    struct Lamp {
        const char* scene;
        int level, checkpoint;
        const char* id;
        float low;  // the least of its base intensity it falls to
    };
    for (Lamp l : {Lamp{"nivel-1", 1, 1, "lampara-pasillo", 0.15f}, Lamp{"nivel-2", 2, 3, "lampara-casa-2", 0.3f}}) {
        SCOPED_TRACE(l.id);
        fresh_world();
        arrive(l.scene, l.level, l.checkpoint);
        auto& light = comp<engine::Light>(l.id);
        std::set<float> seen;
        float lo = 1e9f, hi = 0.0f;
        for (int i = 0; i < 120; ++i) {
            step(1);
            seen.insert(light.intensity);
            lo = std::min(lo, light.intensity);
            hi = std::max(hi, light.intensity);
        }
        EXPECT_GE(seen.size(), 8u) << "a new brightness every few frames";
        EXPECT_GT(lo, 0.0f);
        EXPECT_LT(lo, hi * 0.8f) << "it dims noticeably";
    }
}

// The living room lamp's glare comes with the switch and goes when the power fails.
TEST_F(Placements, TheLampsGlareComesWithTheSwitchAndGoesWithThePower) {
    arrive("nivel-1", 1, 1);
    auto& glare = comp<engine::LensFlare>("destello-sala");
    EXPECT_EQ(glare.brightness, 0.0f) << "dark until the switch";
    get("interruptor-placa").send_message("Interactuar");
    float most = 0.0f;
    for (int i = 0; i < 120; ++i) {
        step(1);
        most = std::max(most, glare.brightness);
    }
    EXPECT_NEAR(most, 0.9f, 0.01f) << "up to its own brightness, never above";
    run_for(3.0f);  // the power cut at 2.5 s, then the fade
    EXPECT_EQ(glare.brightness, 0.0f);
    EXPECT_FALSE(shown("lampara-sala")) << "the lamp itself went out with it";
}

// Inside the house, now and then, a creak, a step upstairs or a knock plays where the player is; outside
// the house keeps quiet.
TEST_F(Placements, TheHouseMakesItsOwnSoundsOnlyWhileThePlayerIsInside) {
    for (const Place& p : {Place{"nivel-1", 1, 1}, Place{"nivel-2", 2, 3}}) {
        SCOPED_TRACE(p.scene);
        fresh_world();
        arrive(p.scene, p.level, p.checkpoint);
        auto noises = [&] {
            std::vector<engine::AudioRecord> out;
            for (const auto& r : world->system<engine::AudioSystem>().recorded())
                for (const char* c : {"creak-open-2", "step-2", "step-4", "knock-1"})
                    if ((r.event == engine::AudioEvent::start || r.event == engine::AudioEvent::one_shot) && r.clip == c)
                        out.push_back(r);
            return out;
        };
        stand(59.0f, G, 168.5f, 0.0f);  // the hall
        world->system<engine::AudioSystem>().clear_recorded();
        run_for(30.0f);
        auto inside = noises();
        EXPECT_GE(inside.size(), 1u) << "a noise within 30 s";
        EXPECT_LE(inside.size(), 3u) << "now and then, not all the time";
        const engine::Vec3 eye = get("camara").transform().position();
        for (const auto& r : inside) EXPECT_LT(std::hypot(r.position.x - eye.x, r.position.z - eye.z), 1.0f) << r.clip;
        stand(59.0f, G, 180.0f, 0.0f);  // out past the porch
        run_for(1.0f);
        world->system<engine::AudioSystem>().clear_recorded();
        run_for(30.0f);
        if (std::string(p.scene) == "nivel-1") EXPECT_TRUE(noises().empty()) << "outside, nothing";
        else {
            // Level 2's Doctor walks the house: its steps are its own, at the Doctor.
            const engine::Vec3 me = get("camara").transform().position();
            for (const auto& r : noises()) EXPECT_GT(std::hypot(r.position.x - me.x, r.position.z - me.z), 1.0f) << r.clip;
        }
    }
}

// The rain running off the broken gutter: its water runs while it is in sight, with its splash.
TEST_F(Placements, TheGutterStreamRunsWhileInSight) {
    for (const Place& p : {Place{"nivel-1", 1, 1}, Place{"nivel-2", 2, 3}}) {
        SCOPED_TRACE(p.scene);
        fresh_world();
        arrive(p.scene, p.level, p.checkpoint);
        auto offset = [&] { return comp<engine::MeshRenderer>("chorro-1").material().get_texture_offset("_MainTex"); };
        engine::Vec3 c = get("chorro-1").transform().position();
        stand(c.x - 6.0f, G, c.z + 6.0f, std::atan2(6.0f, -6.0f) * 57.29578f, -10.0f);
        run_for(0.5f);
        EXPECT_TRUE(shown("chorro-1-sonido")) << "its splash is heard while it is seen";
        std::set<float> xs;
        for (int i = 0; i < 30; ++i) {
            step(1);
            xs.insert(offset().x);
        }
        EXPECT_GE(xs.size(), 10u) << "the water runs through its frames";
        EXPECT_NEAR(comp<engine::MeshRenderer>("chorro-1").material().get_texture_scale("_MainTex").x, 1.0f / 24.0f, 1e-4f);
        stand(c.x - 6.0f, G, c.z + 6.0f, std::atan2(-6.0f, 6.0f) * 57.29578f, 0.0f);  // the other way
        run_for(0.5f);
        EXPECT_FALSE(shown("chorro-1-sonido"));
        const float still = offset().x;
        run_for(0.5f);
        EXPECT_EQ(offset().x, still) << "out of sight it stops";
    }
}

// Someone among the trees by the track: seen, a start; looked away from, gone.
TEST_F(Placements, TheWatcherInTheWoodsGoesOnceThePlayerLooksAway) {
    arrive("nivel-1", 1, 1);
    EXPECT_FALSE(shown("figura-bosque")) << "nobody there before the bend";
    const engine::Vec3 f = get("figura-bosque").transform().position();
    stand(24.0f, G, 268.0f, std::atan2(f.x - 24.0f, f.z - 268.0f) * 57.29578f);
    run_for(0.5f);
    ASSERT_TRUE(shown("figura-bosque")) << "he stands there once the player comes down the track";
    EXPECT_TRUE(get("figura-bosque-susto").active_self()) << "seen: the start plays";
    bool heard = false;
    for (const auto& r : world->system<engine::AudioSystem>().recorded()) heard |= r.clip == "scare";
    EXPECT_TRUE(heard);
    stand(24.0f, G, 268.0f, std::atan2(24.0f - f.x, 268.0f - f.z) * 57.29578f);  // turned around
    run_for(0.5f);
    EXPECT_FALSE(shown("figura-bosque")) << "gone once out of sight";
    stand(24.0f, G, 268.0f, std::atan2(f.x - 24.0f, f.z - 268.0f) * 57.29578f);
    run_for(0.5f);
    EXPECT_FALSE(shown("figura-bosque")) << "and he does not come back";
}

// The first glimpse of the Doctor in the yard: the view is drawn to him for a moment while his head
// turns to the player, then the player has the controls back.
TEST_F(Placements, TheDoctorsGlimpseDrawsTheViewAndHisHeadTurnsToThePlayer) {
    arrive("nivel-1", 1, 1);
    auto& control = comp<game::controlador>("player");
    auto& view = comp<game::cam>("camara");
    const engine::Vec3 d = get("doctor-vistazo").transform().position();
    stand(63.5f, G, 168.0f, 270.0f);  // in the living room, facing away from the yard's window
    step(3);
    ASSERT_TRUE(shown("doctor-vistazo")) << "the glimpse";
    EXPECT_TRUE(control.haciendo) << "the look takes the controls";
    run_for(1.2f);
    const float bearing = std::atan2(d.x - 63.5f, d.z - 168.0f) * 57.29578f;
    EXPECT_LT(std::fabs(engine::mathf::delta_angle(view.xAngle, bearing)), 25.0f) << "the view turned to the Doctor";
    EXPECT_GT(comp<engine::LookAtIK>("doctor-vistazo").head_weight, 0.9f) << "his head turned to the player";
    EXPECT_LE(comp<engine::LookAtIK>("doctor-vistazo").body_weight, 0.5f);
    run_for(1.5f);
    EXPECT_FALSE(control.haciendo) << "the controls come back";
    EXPECT_FALSE(comp<game::myJoystick>("joy-area").bloqueado) << "the joystick is free again";
}

// The gate creaks as the player goes through it; going back and forth during the creak adds nothing,
// and once the wind has settled it creaks again.
TEST_F(Placements, TheGateCreaksAsThePlayerGoesThroughItEachTimeAfterAWhile) {
    arrive("nivel-1", 1, 1);
    auto creaks = [&] {
        int n = 0;
        for (const auto& r : world->system<engine::AudioSystem>().recorded())
            n += r.clip == "creak-open-1" && r.event == engine::AudioEvent::start;
        return n;
    };
    auto through = [&] {
        stand(59.0f, G, 189.5f, 180.0f);
        run_for(0.3f);
        stand(59.0f, G, 186.0f, 180.0f);
        run_for(0.3f);
    };
    world->system<engine::AudioSystem>().clear_recorded();
    through();
    EXPECT_EQ(creaks(), 1);
    through();
    EXPECT_EQ(creaks(), 1) << "not again while it runs";
    run_for(8.0f);
    through();
    EXPECT_EQ(creaks(), 2) << "again, once it has settled";
}

// While the Doctor is in the back room, by the wardrobe, the player hears a heartbeat.
TEST_F(Placements, TheDoctorByTheWardrobeBringsAHeartbeat) {
    arrive("nivel-2", 2, 2);
    stand(53.1f, G, 162.5f, 90.0f);  // in by the back door: the Doctor is in the house from here
    step(3);
    EXPECT_FALSE(shown("latido"));
    engine::Object& doctor = get("doctor");
    const engine::Vec3 away = doctor.transform().position();
    doctor.transform().set_position({55.0f, G, 163.5f});
    step(3);
    EXPECT_TRUE(shown("latido")) << "the Doctor is in the back room";
    EXPECT_TRUE(comp<engine::AudioSource>("latido").is_playing());
    stand(53.6f, G, 161.4f, 0.0f);  // the player's own coming and going changes nothing
    step(3);
    EXPECT_TRUE(shown("latido"));
    doctor.transform().set_position(away);
    step(3);
    EXPECT_FALSE(shown("latido")) << "he has gone";
}

// Half way down the road the ride passes under a flash of sheet lightning, once.
TEST_F(Placements, TheRidePassesUnderAFlashOfLightning) {
    arrive("nivel-1", 1, 0);  // a new game: the ride
    auto& sky = comp<engine::Light>("trueno-luz");
    float at = -1.0f, brightest = 0.0f;
    for (int i = 0; i < 60 * 60 && at < 0.0f; ++i) {
        step(1);
        if (!find("rayo-carretera")) {
            at = get("auto").transform().position().z;
            for (int k = 0; k < 6; ++k) {
                step(1);
                brightest = std::max(brightest, sky.intensity);
            }
        }
    }
    ASSERT_GE(at, 0.0f) << "the car never reached the flash";
    EXPECT_NEAR(at, 410.0f, 4.0f) << "where the road's volume is";
    EXPECT_GT(brightest, 0.5f) << "the sky lights up as the car passes";
}

// From the barn's loft, the bar across the ladder's head takes the player onto the ladder as the
// ladder itself does.
TEST_F(Placements, TheBarAtTheLaddersHeadTakesThePlayerOntoTheLadder) {
    arrive("nivel-2", 2, 3);
    const engine::Vec3 bar = get("escalera-asidero").transform().position();
    const float x = 123.2f, y = G + 3.0f, z = bar.z;
    stand(x, y, z, 90.0f);
    run_for(0.5f);
    const engine::Vec3 eye = get("camara").transform().position();
    stand(x, y, z, 90.0f, std::atan2(eye.y - bar.y, bar.x - eye.x) * 57.29578f);
    run_for(0.3f);
    auto& control = comp<game::controlador>("player");
    ASSERT_TRUE(control.escaleraDisponible) << "at the ladder's head";
    ASSERT_EQ(control.ray1.collider_ref ? &control.ray1.collider_ref->object() : nullptr, &get("escalera-asidero"))
        << "the view is on the bar";
    world->system<engine::InputSystem>().key_event("e", true);
    step(2);
    world->system<engine::InputSystem>().key_event("e", false);
    auto& body = comp<game::motor>("player");
    float on = -1.0f;
    for (int i = 0; i < 60 * 6 && on < 0.0f; ++i) {
        step(1);
        if (body.inLadder) on = i / 60.0f;
    }
    EXPECT_GE(on, 0.0f) << "the player is on the ladder";
}

// The back door's message in level 1 is typed out letter by letter in the player's language, in
// another wording at each showing.
TEST_F(Placements, TheBackDoorsMessageIsTypedOutInANewWordingEachTime) {
    arrive("nivel-1", 1, 1, 1);  // Spanish
    const std::set<std::string> wordings = {"CERRADA. DEBE HABER UNA LLAVE", "NO ABRE. ¿DÓNDE ESTÁ LA LLAVE?",
                                            "SIGUE CERRADA. LA LLAVE DEBE ESTAR EN LA CASA"};
    std::vector<std::string> shown_texts;
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        get("mensaje-trasera").set_active(true);  // what the locked door does
        step(1);
        EXPECT_EQ(find("mensaje-trasera-ing"), nullptr) << "the other languages' lines are gone";
        size_t shortest = 1000, longest = 0;
        for (int i = 0; i < 240; ++i) {
            step(1);
            if (!shown("mensaje-trasera-esp")) continue;
            size_t n = text("mensaje-trasera-esp").size();
            shortest = std::min(shortest, n);
            longest = std::max(longest, n);
            if (wordings.count(text("mensaje-trasera-esp"))) break;
        }
        ASSERT_TRUE(wordings.count(text("mensaje-trasera-esp"))) << text("mensaje-trasera-esp");
        EXPECT_LT(shortest, longest / 2) << "typed out, not shown at once";
        shown_texts.push_back(text("mensaje-trasera-esp"));
        run_for(5.0f);
        ASSERT_FALSE(shown("mensaje-trasera")) << "the message is over";
    }
    EXPECT_NE(shown_texts[1], shown_texts[0]) << "never the same wording twice in a row";
    EXPECT_NE(shown_texts[2], shown_texts[1]);
}

// The kitchen mouse: nothing while the player is not close; coming in by the window, it squeaks at
// the player, runs off under the counter and is gone.
TEST_F(Placements, TheKitchenMouseRunsOffAsThePlayerComesIn) {
    arrive("nivel-1", 1, 1);
    const engine::Vec3 m = get("raton").transform().position();
    stand(m.x + 1.45f, G, m.z + 1.45f, 180.0f);  // in its corner of the room, but not within reach
    run_for(0.5f);
    EXPECT_FALSE(get("raton-cuerpo").active_self()) << "too far to startle it";
    world->system<engine::AudioSystem>().clear_recorded();
    stand(m.x - 0.4f, G, m.z + 0.8f, 180.0f);  // in through the window
    step(3);
    ASSERT_TRUE(shown("raton-cuerpo")) << "it shows itself";
    bool squeak = false;
    for (const auto& r : world->system<engine::AudioSystem>().recorded()) squeak |= r.clip == "mouse";
    EXPECT_TRUE(squeak);
    run_for(0.9f);
    const engine::Vec3 run = get("raton-figura").transform().position();
    EXPECT_GT(std::hypot(run.x - m.x, run.z - m.z), 2.0f) << "it ran off";
    run_for(2.0f);
    EXPECT_EQ(find("raton"), nullptr) << "and is gone";
}

// The doorbell: it lights up when the player comes onto the porch; a tap beside it does nothing, a tap
// on it rings it and nobody answers; a second tap needs the porch again.
TEST_F(Placements, TheDoorbellRingsWhenTappedOnFromThePorch) {
    arrive("nivel-1", 1, 1);
    EXPECT_FALSE(shown("timbre-luz"));
    const engine::Vec3 b = get("timbre").transform().position();
    stand(b.x - 0.3f, G, b.z + 1.2f, 180.0f);
    run_for(0.5f);
    ASSERT_TRUE(shown("timbre-luz")) << "armed on the porch";
    auto& view = comp<game::cam>("camara");
    const engine::Vec3 eye = get("camara").transform().position();
    view.xAngle = std::atan2(b.x - eye.x, b.z - eye.z) * 57.29578f;
    view.yAngle = std::atan2(eye.y - b.y, std::hypot(b.x - eye.x, b.z - eye.z)) * 57.29578f;
    run_for(0.3f);
    engine::Camera* c = get("camara").get_component<engine::Camera>();
    const engine::Vec3 s = c->world_to_screen_point(b);
    auto rings = [&] {
        int n = 0;
        for (const auto& r : world->system<engine::AudioSystem>().recorded())
            n += r.clip == "bell" && r.event == engine::AudioEvent::start;
        return n;
    };
    world->system<engine::AudioSystem>().clear_recorded();
    tap_at({s.x + 200.0f, s.y});  // beside it
    run_for(0.3f);
    EXPECT_EQ(rings(), 0);
    tap_at({s.x, s.y});
    run_for(0.3f);
    EXPECT_EQ(rings(), 1) << "it rings";
    EXPECT_TRUE(shown("mensaje-knock")) << "and nobody answers";
    EXPECT_FALSE(shown("timbre-luz"));
    run_for(1.0f);
    tap_at({s.x, s.y});
    run_for(0.3f);
    EXPECT_EQ(rings(), 1) << "not armed again until the porch is come onto again";
}

// Level 2 ends at the barn's far gate: it is shut, and acting on it the player is caught (the capture
// pose, held looking down, the controls gone) before the level goes on into the next.
TEST_F(Placements, AtTheBarnsFarGateThePlayerIsCaughtAndTheLevelEnds) {
    arrive("nivel-2", 2, 3);
    const engine::Vec3 g = get("porton-granero").transform().position();
    stand(g.x, G, g.z - 0.9f, 0.0f, -10.0f);
    run_for(0.5f);
    auto& body = *get("player").get_component<engine::Animator>();
    world->system<engine::InputSystem>().key_event("e", true);
    step(2);
    world->system<engine::InputSystem>().key_event("e", false);
    bool caught = false;
    for (int i = 0; i < 60 * 3 && !caught; ++i) {
        step(1);
        caught = body.get_integer("accion") == 17;
    }
    ASSERT_TRUE(caught) << "the capture pose plays";
    EXPECT_FALSE(shown("boton-accion")) << "the controls are gone";
    EXPECT_TRUE(comp<game::cam>("camara").lookDown || comp<game::cam>("camara").lookMoreDown) << "held looking down";
    EXPECT_GE(until_scene("Cargando-3", 8.0f), 0) << "on into the next level";
}

TEST_F(Placements, TheBarnsFarGateIsShutToWalkingThrough) {
    arrive("nivel-2", 2, 3);
    const engine::Vec3 g = get("porton-granero").transform().position();
    stand(g.x, G, g.z - 1.5f, 0.0f);
    world->system<engine::InputSystem>().key_event("w", true);
    run_for(3.0f);
    world->system<engine::InputSystem>().key_event("w", false);
    EXPECT_LT(player_at().z, g.z) << "the gate holds";
    EXPECT_EQ(scene(), "nivel-2");
}

}  // namespace
