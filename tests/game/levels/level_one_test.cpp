// Level 1 played from outside: a new game from the menu through the ride, the tutorial, the track,
// the house and the demon to the next loading scene; and the game loaded at checkpoint 1.
#include "../shell_flow/flow_fixture.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/ref.h"
#include "items/car.h"
#include "engine/input/replay.h"
#include "items/door.h"
#include "items/furniture.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "story/demon_cutscene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using flow_test::FlowTest;

// What a run went through, frame by frame.
struct Seen {
    std::vector<std::string> scenes;            // each scene once, in the order they became active
    std::vector<std::string> lines;             // each message text once, in the order it first showed
    std::vector<int> panels;                    // tutorial panels in the order they first showed
    std::map<int, std::string> panel_text;      // what each panel said when it showed
    bool candle_lit = false, kitchen_by_candle = false, outside_then_inside = false, was_outside = false;
    bool fridge_opened = false, kitchen_door_opened = false, drawer_opened = false, photo_viewed = false;
    bool key_shown = false, key_taken = false;
    bool cutscene_ran = false;
    // The cutscene held the camera, and let it go again before the level ended.
    bool cutscene_held_view = false, view_back_after_cutscene = false;
    // The ride car's parts: every "part:state" they played; the door's state as the player came out.
    std::set<std::string> car_states;
    std::string door_as_player_out;
    // The ride's sounds, counted when DriveCar hands over.
    std::map<std::string, int> ride_clips;
    bool ride_over = false;
};

class LevelOne : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("candlelight-level1-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store_path = dir / "store.sqlite3";
    }
    void TearDown() override {
        FlowTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The level's own script, as the whole-game run chains it, after the menu's NEW GAME.
    std::string new_game_script() const {
        return std::string(R"(
0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
)") + read(world->assets().parent_path() / "tests" / "game" / "levels" / "replays" / "nivel-1.replay") +
               "+1 quit\n";
    }

    // Plays the script in a fresh world from the menu, as a new run of the game would, watching it.
    int play(const std::string& script, float max_seconds, Seen* seen = nullptr) {
        world.reset();
        use_store(store_path);  // reopened: only what was flushed survives
        game::SaveLoad::reset_defaults();
        world = std::make_unique<engine::World>();
        auto parsed = engine::parse_replay(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error << " (line " << parsed.error_line << ")";
        EXPECT_TRUE(open("menu"));
        world->system<engine::ReplayPlayer>().play(std::move(parsed));
        const int frames = static_cast<int>(max_seconds * 60.0f);
        for (int i = 0; i < frames && !world->quit_requested(); ++i) {
            step(1);
            if (seen) watch(*seen);
        }
        EXPECT_TRUE(world->quit_requested()) << "the script runs to its quit";
        for (const auto& l : engine::log::captured())
            if (l.level == engine::log::Level::error) ADD_FAILURE() << "error logged: " << l.text;
        return world->exit_code();
    }

    void watch(Seen& s) {
        const std::string name = scene();
        if (s.scenes.empty() || s.scenes.back() != name) {
            s.scenes.push_back(name);
            watched.clear();
        }
        if (name != "nivel-1") return;
        auto at = [&](const std::string& id) -> engine::Object* {
            auto it = watched.find(id);
            if (it == watched.end()) it = watched.emplace(id, engine::Ref<engine::Object>(find(id))).first;
            return it->second.get();
        };
        for (int k = 0; k < 4; ++k) {
            engine::Object* p = at("panel-tutorial-" + std::to_string(k));
            if (p && p->active_in_hierarchy() && std::find(s.panels.begin(), s.panels.end(), k) == s.panels.end()) {
                s.panels.push_back(k);
                s.panel_text[k] = text("panel-tutorial-" + std::to_string(k) + "-texto");
            }
        }
        for (const char* id : {"mensaje-tutorial", "guardando", "mensaje-encendedor", "mensaje-casa", "mensaje-knock-texto",
                               "mensaje-lock-texto", "mensaje-ventana", "mensaje-luz"}) {
            engine::Object* m = at(id);
            if (!m || !m->active_in_hierarchy()) continue;
            std::string t = m->get_component<engine::Text>()->text;
            if (!t.empty() && std::find(s.lines.begin(), s.lines.end(), t) == s.lines.end()) s.lines.push_back(t);
        }
        if (engine::Object* p = at("player")) {
            if (p->get_component<game::controlador>()->velaOn) s.candle_lit = true;
            engine::Vec3 q = p->transform().position();
            bool in_kitchen = q.x > 52.0f && q.x < 57.0f && q.z > 166.0f && q.z < 172.0f && q.y < 29.0f;
            if (q.z > 172.3f && q.z < 176.0f && q.x < 57.0f) s.was_outside = true;
            if (s.was_outside && in_kitchen) s.outside_then_inside = true;
            if (s.outside_then_inside && in_kitchen && p->get_component<game::controlador>()->velaOn) s.kitchen_by_candle = true;
        }
        if (engine::Object* f = at("heladera-puerta"); f && f->get_component<game::heladeraDoor>()->openDoor)
            s.fridge_opened = true;
        if (engine::Object* d = at("hoja-cocina"); d && d->get_component<game::Door1>()->is_open()) s.kitchen_door_opened = true;
        if (engine::Object* d = at("cajon-arriba-cajon"); d && !d->get_component<game::Drawers>()->cajonCerrado)
            s.drawer_opened = true;
        if (engine::Object* f = at("foto"); f && f->layer() == 17) s.photo_viewed = true;
        engine::Object* key = at("llave-trasera");
        if (key && key->active_in_hierarchy()) s.key_shown = true;
        if (s.key_shown && !key) s.key_taken = true;
        if (engine::Object* c = at("cinematica"); c && c->active_in_hierarchy() && c->get_component<game::Cinematica>()->ejecutar)
            s.cutscene_ran = true;
        if (engine::Object* c = at("camara"); c && s.cutscene_ran) {
            const bool held = c->get_component<game::cam>()->cinematica;
            s.cutscene_held_view = s.cutscene_held_view || held;
            if (s.cutscene_held_view && !held) s.view_back_after_cutscene = true;
        }
        watch_ride(s, at("player"), at);
    }
    void watch_ride(Seen& s, engine::Object* p, const std::function<engine::Object*(const std::string&)>& at) {
        engine::Object* car = at("auto");
        if (!car || !p) return;
        for (const char* part : {"auto-palanca", "auto-llave", "auto-puerta-anim", "auto-embrague", "auto-freno", "auto-interior"})
            if (engine::Object* o = at(part); o && o->get_component<engine::Animator>())
                s.car_states.insert(std::string(part) + ":" + o->get_component<engine::Animator>()->get_current_state_info(0).name);
        // Out past the driver's door, on the car's left.
        if (s.door_as_player_out.empty() && car->transform().inverse_transform_point(p->transform().position()).x < -1.0f) {
            engine::Object* door = at("auto-puerta-anim");
            engine::Animator* anim = door ? door->get_component<engine::Animator>() : nullptr;
            auto info = anim ? anim->get_current_state_info(0) : engine::AnimatorStateInfo{};
            s.door_as_player_out = info.valid() ? info.name : "no door";
        }
        if (!s.ride_over && !s.door_as_player_out.empty() && !p->get_component<game::DriveCar>()) {
            s.ride_over = true;
            auto& audio = world->system<engine::AudioSystem>();
            // Clips are recorded by their file's stem.
            for (const char* clip : {"switch", "creak-open-1", "crouch-1", "crouch-2"})
                s.ride_clips[clip] = audio.count(engine::AudioEvent::start, clip) + audio.count(engine::AudioEvent::one_shot, clip);
        }
    }

    std::filesystem::path dir, store_path;
    std::map<std::string, engine::Ref<engine::Object>> watched;
};

TEST_F(LevelOne, ANewGamePlaysTheWholeLevelIntoTheNextLoadingScene) {
    Seen seen;
    ASSERT_EQ(play(new_game_script(), 420.0f, &seen), 0);
    EXPECT_EQ(seen.scenes, (std::vector<std::string>{"menu", "Cargando-1", "nivel-1", "Cargando-2"}));

    // The tutorial's panels in turn: look (during the ride), walk, then the crouch and inventory steps.
    EXPECT_EQ(seen.panels, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(seen.panel_text[0], "SWIPE ON THE RIGHT SIDE OF THE\nSCREEN TO LOOK AROUND");
    EXPECT_EQ(seen.panel_text[1], "PRESS AND DRAG ON THE LEFT SIDE\nOF THE SCREEN TO WALK");
    EXPECT_EQ(seen.panel_text[2], "CLICK TO CROUCH");
    EXPECT_EQ(seen.panel_text[3], "PRESS TO OPEN OR\nCLOSE INVENTORY");

    // The messages on the way, in the order the story shows them.
    const std::vector<std::string> story = {"SAVING...", "TUTORIAL COMPLETE", "A LIGHTER. NOW THE CANDLE CAN BE LIT",
                                            "A HOUSE... MAYBE SOMEONE CAN HELP", "NOBODY ANSWERS", "IT'S LOCKED",
                                            "SOMETHING MOVED INSIDE", "THE POWER IS GOING OUT..."};
    EXPECT_EQ(seen.lines, story);

    EXPECT_TRUE(seen.candle_lit) << "the candle from the glovebox was lit";
    EXPECT_TRUE(seen.outside_then_inside) << "in through the kitchen window";
    EXPECT_TRUE(seen.kitchen_by_candle) << "the candle lit again inside";
    EXPECT_TRUE(seen.fridge_opened);
    EXPECT_TRUE(seen.kitchen_door_opened);
    EXPECT_TRUE(seen.drawer_opened);
    EXPECT_TRUE(seen.photo_viewed);
    EXPECT_TRUE(seen.key_shown) << "the cabinet opened on the back door's key";
    EXPECT_TRUE(seen.key_taken);
    EXPECT_TRUE(seen.cutscene_ran);
    EXPECT_TRUE(seen.cutscene_held_view);
    EXPECT_TRUE(seen.view_back_after_cutscene) << "the level ends after the cutscene's camera moves, not during them";

    // The ride: the brake, the lever and the key as the car stops; the driver's door open (all the way)
    // before the player is carried out past it; each with its sound.
    for (const char* st : {"auto-freno:frenar", "auto-freno:desfrenar", "auto-embrague:embreague",
                           "auto-palanca:palancaAtras", "auto-llave:llaveOff", "auto-puerta-anim:abrir",
                           "auto-interior:middle"})
        EXPECT_TRUE(seen.car_states.count(st)) << st;
    EXPECT_EQ(seen.door_as_player_out, "abierta") << "the door stood fully open";
    ASSERT_TRUE(seen.ride_over);
    EXPECT_GE(seen.ride_clips["switch"], 2) << "the lever and the key";
    for (const char* clip : {"creak-open-1", "crouch-1", "crouch-2"})
        EXPECT_GE(seen.ride_clips[clip], 1) << clip;

    // The loading scene after the level stores level 2; the level itself saved no checkpoint above 1.
    EXPECT_EQ(kv().get_int("escena"), 2);
    EXPECT_EQ(kv().get_int("juego"), 1);
    EXPECT_TRUE(kv().has_key("tutorial")) << "the tutorial is done for good";
    EXPECT_GT(kv().get_float("duracionVela"), 1.5f) << "the lit candle goes on burning in the next level";
    EXPECT_TRUE(kv().has_key("cantidadAgua")) << "so does the water";
}

// The first run saves checkpoint 1 as the player steps out of the car; loading the game then skips the
// ride and puts the player beside the parked car, with the walking tutorial (not done yet) or the
// controls at once (done).
TEST_F(LevelOne, LoadingCheckpointOneStartsBesideTheParkedCar) {
    const std::string first = R"(0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
+0   wait-scene nivel-1 20
+0   wait-text "SAVING..." 45
+0.5 quit
)";
    ASSERT_EQ(play(first, 70.0f), 0);
    ASSERT_EQ(kv().get_int("juego"), 1);

    const std::string load = R"(1.0  click-text "PLAY"
1.5  click-text "LOAD GAME"
+0   wait-scene nivel-1 20
+3.0 quit
)";
    struct Case {
        bool tutorial_done;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.tutorial_done ? "tutorial done" : "tutorial not done");
        if (c.tutorial_done) {
            use_store(store_path);
            kv().set_int("tutorial", 1);
            kv().save();
        }
        ASSERT_EQ(play(load, 30.0f), 0);
        ASSERT_EQ(scene(), "nivel-1");
        engine::Vec3 at = get("player").transform().position();
        EXPECT_NEAR(at.x, -16.485f, 0.3f);
        EXPECT_NEAR(at.z, 370.705f, 0.3f);
        EXPECT_EQ(find("auto"), nullptr) << "no ride: its car is gone";
        EXPECT_EQ(find("intro"), nullptr) << "nor its intro";
        EXPECT_TRUE(shown("auto-final")) << "the parked car stands beside the player";
        EXPECT_FALSE(comp<game::cam>("camara").cinematica) << "the view is free";
        EXPECT_FALSE(comp<game::GuiBotones>("player").block) << "the controls are free";
        EXPECT_TRUE(shown("hud"));
        EXPECT_EQ(shown("panel-tutorial-1"), !c.tutorial_done) << "the walking step runs while the tutorial is not done";
        EXPECT_EQ(shown("boton-inventario"), c.tutorial_done);
        if (c.tutorial_done) { EXPECT_TRUE(shown("mensaje-regreso")); }
        engine::Vec3 candle = get("final-vela").transform().position();
        EXPECT_LT(std::hypot(candle.x - at.x, candle.z - at.z), 1.5f) << "the glovebox's candle is on the seat beside";

        // The controls answer: a second of w walks the player away from the car.
        engine::Object& p = get("player");
        engine::Vec3 before = p.transform().position();
        const double now = engine::Time::unscaled_time();
        world->system<engine::ReplayPlayer>().play(engine::parse_replay(
            std::to_string(now + 0.1) + " key-down w\n" + std::to_string(now + 1.1) + " key-up w\n"));
        run_for(1.5f);
        engine::Vec3 after = p.transform().position();
        EXPECT_GT(std::hypot(after.x - before.x, after.z - before.z), 0.5f);
    }
}

// The scene check passes, and ten seconds of play log no error: on the ride (a new game) and beside
// the parked car (checkpoint 1).
TEST_F(LevelOne, TenSecondsOfEitherOpeningLogNoError) {
    auto check = world->scenes().check_scene("nivel-1");
    EXPECT_TRUE(check.ok);
    for (const auto& e : check.errors) ADD_FAILURE() << e;
    for (int checkpoint : {0, 1}) {
        SCOPED_TRACE(checkpoint);
        world.reset();
        world = std::make_unique<engine::World>();
        kv().set_int("concentimiento", 1);
        kv().set_int("juego", checkpoint);
        game::SaveLoad::reset_defaults();
        engine::log::clear_captured();
        ASSERT_TRUE(open("nivel-1"));
        run_for(10.0f);
        for (const auto& l : engine::log::captured())
            if (l.level == engine::log::Level::error) ADD_FAILURE() << l.text;
        EXPECT_EQ(find("auto") != nullptr, checkpoint == 0) << "the ride runs only on a new game";
    }
}

}  // namespace
