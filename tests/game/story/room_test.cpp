// The test-story room: every story component is there and its trigger corner works with the player.
#include "room_fixture.h"
#include "story/crash_ride.h"
#include "story/demon_cutscene.h"
#include "story/overlays.h"
#include "story/weather.h"
#include "engine/core/random.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "story/intros.h"
#include "story/triggers.h"
#include "story/tutorial.h"

#include <functional>
#include <map>

namespace {

using story_test::StoryRoom;

// There is no SetUp here: each test opens the room itself, at the checkpoint it needs.
class Room : public StoryRoom {
protected:
    // Puts the player on the floor below or above the named object: x and z are taken from it, y
    // is forced to 0. The three steps let the volumes there answer, as well as the ones just left.
    void walk_to(const std::string& where) {
        const engine::Vec3 p = get(where).transform().position();
        jugador->transform().set_position({p.x, 0.0f, p.z});
        engine::Physics::sync_transforms();
        step(3);
    }
};

TEST_F(Room, HoldsEveryStoryComponent) {
    open_room(0);
    std::map<std::string, int> kinds;
    // Counts component types over an object and its children. It is a std::function held by
    // reference because the lambda has to call itself.
    std::function<void(engine::Object&)> count = [&](engine::Object& o) {
        for (const auto& c : o.components()) ++kinds[std::string(c->type_name())];
        for (engine::Transform* t : o.transform().children()) count(t->object());
    };
    for (engine::Object* r : world->scenes().active_scene()->root_objects()) count(*r);
    // Several names differ only in case, such as "limite" and "Limite", and are separate types. A
    // type that is missing from the room reads as 0 from the map and fails with its name.
    for (const char* k : {"TriggerEvent", "triggerEventControl", "TriggerInEvent", "TriggerOutEvent", "TriggerInOutEvent",
                          "TriggerPos", "triggerCar", "TriggerHouse", "OnVisible", "destruir", "limite", "Limite", "Inicio",
                          "WakeUp", "InicioUpdate", "inicio", "tutorial", "Cinematica", "cinematica", "triggerCasa",
                          "triggerDentro", "triggerFuera", "triggerFreezer", "rayo", "trueno", "Flicker", "LightFlicker",
                          "flare", "TextureVideo", "AnimatedTextureUVs", "intermediario", "LightMapSwitcher"})
        EXPECT_GE(kinds[k], 1) << k;
    EXPECT_EQ(comp<game::Cinematica>("cinematica").eventos.size(), 10u);
    EXPECT_EQ(comp<game::tutorial>("tutorial").MenuTutorial.size(), 4u);
}

TEST_F(Room, TheTriggerCornerAnswersThePlayer) {
    open_room(2);
    step();
    walk_to("t-in");
    EXPECT_TRUE(shown("aviso-in"));
    walk_to("t-inout");
    EXPECT_TRUE(shown("aviso-inout"));
    walk_to("t-out");
    EXPECT_FALSE(shown("aviso-inout")) << "left the in-and-out volume";
    walk_to("casa-a");
    EXPECT_TRUE(shown("aviso-casa-dentro"));
    walk_to("casa-b");
    // Going from casa-a to casa-b and then here leaves both house volumes, which the outside
    // notice needs. The exit notice of t-out has been due since the walk to casa-a.
    walk_to("t-in");
    EXPECT_TRUE(shown("aviso-casa-fuera")) << "left both volumes of the house";
    EXPECT_TRUE(shown("aviso-out"));
    walk_to("t-evento");
    EXPECT_GE(seconds_until([&] { return shown("aviso-evento"); }, 1.2f), 0.0f);
    // The volume removes itself after its event, so it is looked up with find, which gives null
    // for a missing object.
    EXPECT_GE(seconds_until([&] { return !find("t-evento"); }, 2.0f), 0.0f);
    walk_to("t-auto");
    step();
    EXPECT_TRUE(shown("aviso-auto"));
    EXPECT_EQ(find("t-auto"), nullptr);
}

TEST_F(Room, TheStormLampsRainBloodAndLightmapsRunInTheRoom) {
    // A fixed seed, set before the room opens, makes the random lamps and storm repeat from run to
    // run.
    engine::Random::seed(21);
    open_room(2);
    step();
    // Day and night sets in natural name order, each day map with its own direction map.
    auto& mapas = comp<game::LightMapSwitcher>("mapas-luz");
    std::vector<std::string> names;
    for (const auto& t : mapas.DayNear) names.push_back(t->name());
    // Plain text order would put "lm10" before "lm2".
    EXPECT_EQ(names, (std::vector<std::string>{"lm1", "lm2", "lm10"}));
    ASSERT_EQ(mapas.dayLightMaps.size(), 3u);
    EXPECT_EQ(mapas.dayLightMaps[2].direction->name(), "lm10_dir");
    EXPECT_EQ(mapas.nightLightMaps.size(), 3u);
    EXPECT_EQ(engine::LightmapSettings::lightmaps().size(), 3u);
    // The rain comes onto the screen half a second in; the lamps flicker; the storm flashes by itself.
    auto* l0 = get("lampara-0").get_component<engine::Light>();
    auto* l1 = get("lampara-1").get_component<engine::Light>();
    auto& storm = comp<game::rayo>("tormenta");
    float lo0 = 10, hi0 = 0, lo1 = 10, hi1 = 0, flash = 0;
    // 720 steps make 12 s, long enough for the rain to fade in and for the storm to flash. The
    // extremes are gathered on the way because a single sample could miss a flash or a flicker.
    for (int i = 0; i < 60 * 12; ++i) {
        step();
        lo0 = std::min(lo0, l0->intensity), hi0 = std::max(hi0, l0->intensity);
        lo1 = std::min(lo1, l1->intensity), hi1 = std::max(hi1, l1->intensity);
        flash = std::max(flash, get("tormenta-luz").get_component<engine::Light>()->intensity);
    }
    EXPECT_GE(alpha("lluvia"), 0.8f);
    EXPECT_TRUE(comp<game::TextureVideo>("lluvia").ejecutando);
    EXPECT_GT(hi0 - lo0, 0.1f);
    EXPECT_GT(hi1 - lo1, 0.1f);
    EXPECT_GT(flash, 1.0f) << "a flash lit the scene";
    // Exactly one storm loop is still running after 12 s: it has neither ended nor been started
    // twice.
    EXPECT_EQ(storm.running_count("EjecutarRayo"), 1);
    EXPECT_FLOAT_EQ(get("destello").get_component<engine::LensFlare>()->brightness, 0.8f);
    // A hit and a kit: the screen blood goes up, then away.
    auto* sangre = get("camara").get_component<engine::ScreenBlood>();
    walk_to("zona-golpe");
    EXPECT_TRUE(sangre->enabled());
    // The tolerance leaves room for the recovery that begins during the three steps of walk_to.
    // The resting value below is half the hit, 0.16.
    EXPECT_NEAR(engine::ScreenBlood::strength(), 0.32f, 0.005f);
    EXPECT_FLOAT_EQ(comp<game::intermediario>("camara").valorBloodAmount, 0.16f);
    walk_to("zona-cura");
    // The kit lowers the strength gradually, and the effect switches itself off once nothing is
    // left. That is why the wait is on the effect and the strength is checked afterwards.
    EXPECT_GE(seconds_until([&] { return !sangre->enabled(); }, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine::ScreenBlood::strength(), 0.0f);
}

}  // namespace
