// nivel-2 as a newcomer meets it: the crash heard as it happens, and the grab's swipe prompt that goes
// once the moment is over.
#include "nivel2_fixture.h"

#include "ads/hints.h"
#include "enemies/doctor.h"
#include "enemies/game_over.h"
#include "engine/core/log.h"
#include "player/pointer.h"
#include "story/crash_ride.h"
#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/input/replay.h"
#include "engine/audio/audio_system.h"
#include "engine/render/light.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

using levels_test::Nivel2;

// The ride from checkpoint 1: the Doctor's voice once the headlights reach it, the tyres as the car
// brakes, the crash and the windscreen at the impact, each played where it happens.
TEST_F(Nivel2, TheCrashIsHeardAsItHappens) {
    ASSERT_TRUE(enter(1));
    auto& audio = world->system<engine::AudioSystem>();
    std::map<std::string, float> started;   // clip -> scene time of its first start
    std::map<std::string, float> car_to_doctor;
    float braking = -1.0f, crashing = -1.0f;
    const float t0 = engine::Time::time();
    std::size_t seen = audio.recorded().size();
    until([&] {
        auto* body = get("player").get_component<engine::Animator>();
        const float now = engine::Time::time() - t0;
        if (braking < 0.0f && body->get_integer("amx") == 3) braking = now;
        if (crashing < 0.0f && body->get_integer("amx") == 4) crashing = now;
        const auto& r = audio.recorded();
        for (; seen < r.size(); ++seen) {
            if (r[seen].event != engine::AudioEvent::start || started.count(r[seen].clip)) continue;
            started[r[seen].clip] = now;
            if (engine::Object* car = find("auto"); car && find("doctor-carretera")) {
                engine::Vec3 a = car->transform().position(), d = get("doctor-carretera").transform().position();
                car_to_doctor[r[seen].clip] = std::hypot(a.x - d.x, a.z - d.z);
            }
        }
        return crashing >= 0.0f && now > crashing + 1.0f;
    }, 40.0f);
    ASSERT_GE(braking, 0.0f) << "the car never braked";
    ASSERT_GE(crashing, 0.0f) << "the car never crashed";
    for (const char* clip : {"voice-2", "brake", "crash", "glass"})  // the clips by name
        ASSERT_TRUE(started.count(clip)) << clip << " was never played";
    const float lights = comp<engine::Light>("auto-faros").range;
    EXPECT_LT(car_to_doctor["voice-2"], lights) << "the voice comes once the headlights reach the Doctor";
    EXPECT_GT(car_to_doctor["voice-2"], lights / 2) << "and well before the car is on it";
    EXPECT_LT(started["voice-2"], started["brake"]);
    EXPECT_NEAR(started["brake"], braking, 0.2f) << "the tyres as the car brakes";
    EXPECT_NEAR(started["crash"], crashing, 0.2f) << "the crash at the impact";
    EXPECT_NEAR(started["glass"], crashing, 0.3f);
}

// Loaded at checkpoint 2 (the back door, hurt), a player who goes straight in and hides in the back
// room's wardrobe makes it before the Doctor is on them, whichever way its round goes.
TEST_F(Nivel2, FromCheckpointTwoThereIsTimeToHide) {
    for (int seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        world.reset();
        world = std::make_unique<engine::World>();
        engine::Random::seed(seed);
        ASSERT_TRUE(enter(2));
        auto script = engine::parse_replay(std::string(in_by_the_back_door) + R"(
+0   walk-to ruta-2-4 0.4 10
+0   look-at ropero-frente 5
+0   key-down e
+0.1 key-up e
)");
        ASSERT_TRUE(script.ok()) << script.error;
        world->system<engine::ReplayPlayer>().play(std::move(script));
        auto& doc = comp<game::Doctor>("doctor");
        auto& ctl = comp<game::controlador>("player");
        const float restored = damage();
        bool chased = false;
        float hidden = until([&] {
            chased = chased || doc.running_count("Perseguir") + doc.running_count("Atacar") > 0;
            return ctl.escondido || world->quit_requested();
        }, 30.0f);
        EXPECT_FALSE(world->quit_requested()) << "the replay failed: exit code " << world->exit_code();
        EXPECT_GE(hidden, 0.0f) << "never got into the wardrobe";
        EXPECT_FALSE(chased) << "the Doctor was on the player before they could hide";
        EXPECT_FLOAT_EQ(restored, 30.0f) << "the restore's damage stands";
        EXPECT_LE(damage(), restored) << "not hit on the way";
    }
}

// Upstairs, the Doctor sees a player ahead of it on its own floor, not one on the floor below.
TEST_F(Nivel2, TheDoctorDoesNotSeeThroughTheFloor) {
    ASSERT_TRUE(enter(2));
    run_for(2.0f);
    struct Case {
        const char* where;
        engine::Vec3 player;
        bool seen;
    };
    for (Case c : {Case{"on the floor below", {57.0f, 27.63f, 162.4f}, false},
                   Case{"ahead on its floor", {58.0f, 30.63f, 162.4f}, true}}) {
        SCOPED_TRACE(c.where);
        auto& doc = comp<game::Doctor>("doctor");
        bool saw = false;
        for (int i = 0; i < 10; ++i) {
            get("doctor").transform().set_position({61.5f, 30.6f, 162.2f});
            get("doctor").transform().set_euler_angles({0.0f, 270.0f, 0.0f});
            get("player").transform().set_position(c.player);
            step(1);
            saw = saw || doc.canSeeTarget();
        }
        EXPECT_EQ(saw, c.seen);
    }
}

// The grab in the hall, reached from checkpoint 2: the prompt shows for the swipe's window and is gone
// after it, whether the player tore free or not, and does not come back.
TEST_F(Nivel2, TheSwipePromptGoesAtTheEscapeAndAtTheMiss) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escaped" : "missed");
        world.reset();
        world = std::make_unique<engine::World>();
        ASSERT_TRUE(enter(2));
        run_for(2.0f);
        get("player").transform().set_position(get("marca-agarre").transform().position());
        ASSERT_GE(until([&] { return shown("swipe-texto"); }, 20.0f), 0.0f) << "the grab never asked for the swipe";
        if (escape) {
            input().mouse_move({900.0f, 360.0f});
            input().mouse_button_event(0, true);
            for (float x = 780.0f; x >= 420.0f; x -= 120.0f) {
                step(4);
                input().mouse_move({x, 360.0f});
            }
            step(4);
            input().mouse_button_event(0, false);
            EXPECT_GE(until([&] { return !shown("swipe-texto"); }, 0.5f), 0.0f) << "the prompt stayed after the swipe";
        } else {
            EXPECT_GE(until([&] { return !shown("swipe-texto"); }, 2.0f), 0.0f) << "the prompt stayed after the window";
        }
        bool died = false;
        EXPECT_LT(until([&] {
            died = died || body().muerto;
            return shown("swipe-texto");
        }, 8.0f), 0.0f) << "the prompt came back";
        EXPECT_EQ(find("zona-agarre") == nullptr, escape) << "an escape ends the grab for good";
        EXPECT_EQ(died, !escape) << "a miss kills";
    }
}

// In the dark at the back door: a lamp burns by it, and outside the hint's arrow shows the door and the
// hint says to go in by it; once in, the arrow shows the wardrobe and the hint says to hide there, until
// the player is in it. The same whether the player came back by a load or by a revive.
TEST_F(Nivel2, TheArrowShowsTheBackDoorOutsideAndTheWardrobeInside) {
    for (bool revived : {false, true}) {
        SCOPED_TRACE(revived ? "revived" : "loaded");
        world.reset();
        world = std::make_unique<engine::World>();
        ASSERT_TRUE(enter(2));
        run_for(1.0f);
        if (revived) {
            auto& dead = comp<game::ManageDead>("control-muerte");
            dead.Check();
            ASSERT_GE(until([&] { return dead.revividos > 0; }, 10.0f), 0.0f) << "never revived";
            run_for(1.0f);
        }
        // A lamp, not what the player holds, within half its reach of the back door.
        engine::Vec3 door = get("respawn-2").transform().position(), eye = get("camara").transform().position();
        bool lit = false;
        for (engine::Light* l : world->find_objects_of_type<engine::Light>())
            if (l->is_active_and_enabled() && l->type == engine::LightType::point &&
                engine::vec::magnitude(l->transform().position() - eye) > 1.0f &&
                engine::vec::magnitude(l->transform().position() - door) < l->range * 0.5f)
                lit = true;
        EXPECT_TRUE(lit) << "the back door lies in the dark";

        auto& arrow = comp<game::pointer>("pista-flecha");
        struct Where {
            const char* name;
            const char* target;
            const char* words;
        };
        for (Where w : {Where{"outside", "puerta-atras-flecha", "BACK DOOR"}, Where{"inside", "ropero-flecha", "THIS ROOM'S WARDROBE"}}) {
            SCOPED_TRACE(w.name);
            if (std::string(w.name) == "inside") {
                auto script = engine::parse_replay(in_by_the_back_door);
                ASSERT_TRUE(script.ok()) << script.error;
                auto& replay = world->system<engine::ReplayPlayer>();
                replay.play(std::move(script));
                until([&] { return replay.finished(); }, 30.0f);
                ASSERT_TRUE(replay.finished());
            }
            // The hint asked (a revive clears the arrow until then): its words and its arrow fit the place.
            comp<game::MisionManage>("misiones").VerPublicidad();
            step(1);
            EXPECT_THAT(text("pista-texto"), testing::HasSubstr(w.words));
            click("pista-cerrar");
            step(1);
            EXPECT_EQ(arrow.target.get(), find(w.target)) << "the arrow shows " << w.target;
            EXPECT_TRUE(shown("pista-flecha-img"));
        }

        auto script = engine::parse_replay(R"(
+0   walk-to ruta-2-4 0.4 10
+0   look-at ropero-frente 5
+0   key-down e
+0.1 key-up e
)");
        ASSERT_TRUE(script.ok()) << script.error;
        world->system<engine::ReplayPlayer>().play(std::move(script));
        auto& ctl = comp<game::controlador>("player");
        ASSERT_GE(until([&] { return ctl.escondido; }, 30.0f), 0.0f) << "never got into the wardrobe";
        EXPECT_FALSE(shown("pista-flecha-img")) << "in the wardrobe the arrow has done its work";
    }
}

// The hint speaks the player's language: the wardrobe's line in English, German and Chinese.
TEST_F(Nivel2, TheHintIsInThePlayersLanguage) {
    struct Case {
        int idioma;
        const char* word;
    };
    for (Case c : {Case{0, "WARDROBE"}, Case{4, "SCHRANK"}, Case{7, "衣柜"}}) {
        SCOPED_TRACE(c.idioma);
        world.reset();
        world = std::make_unique<engine::World>();
        kv().set_int("idioma", c.idioma);
        ASSERT_TRUE(enter(2));
        run_for(1.0f);
        comp<game::MisionManage>("misiones").VerPublicidad();
        step(1);
        EXPECT_THAT(text("pista-texto"), testing::HasSubstr(c.word));
    }
}

// The wreck's way out answers a tap on the screen, not the action button: looking at the bonnet
// afterwards shows no hand, and E there sends nothing that nobody answers.
TEST_F(Nivel2, TheWrecksBonnetIsATapNotAnAction) {
    ASSERT_TRUE(enter(1));
    const engine::LayerMask tap = comp<game::WakeUp>("player").interactuar;
    world.reset();
    world = std::make_unique<engine::World>();
    ASSERT_TRUE(enter(2));
    run_for(1.0f);
    engine::Object& bonnet = get("salida");
    EXPECT_TRUE(tap.contains(bonnet.layer())) << "the tap cannot reach it";
    engine::Vec3 b = bonnet.transform().position();
    engine::Vec3 out = b + engine::Vec3(1.0f, 0.0f, 0.6f);
    get("player").transform().set_position({out.x, at().y + 0.3f, out.z});
    run_for(1.0f);
    auto& ctl = comp<game::controlador>("player");
    bool hand = false;
    for (int i = 0; i < 30; ++i) {
        look_at("salida");
        hand = hand || (ctl.PickUpDisponible && ctl.ray.collider_ref.get() && &ctl.ray.collider_ref.get()->object() == &bonnet);
    }
    engine::log::clear_captured();
    key("e");
    run_for(0.5f);
    EXPECT_FALSE(hand) << "the action button offers the bonnet";
    for (const auto& l : engine::log::captured())
        EXPECT_EQ(l.text.find("has no receiver"), std::string::npos) << l.text;
}

}  // namespace
