// The shell's test scene: a message panel with a message, the screen fade and an ambience zone.
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "shell/fades.h"
#include "shell/messages.h"
#include "shell/volume_fades.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::ShellTest;

namespace {

class ShellSceneTest : public ShellTest {
protected:
    // Returns the first living object of that name, passing over destroyed ones still in the list.
    // A miss is recorded as a failure and the first object is returned, so the reference is valid
    // and the test runs on. This needs a world with at least one object.
    Object& find(const std::string& name) {
        for (auto& o : world->objects())
            if (o->alive() && o->name() == name) return *o;
        ADD_FAILURE() << "no object " << name;
        return *world->objects().front();
    }
};

TEST_F(ShellSceneTest, LoadsWithoutErrors) {
    SceneCheck check = world->scenes().check_scene("test-shell");
    EXPECT_TRUE(check.ok);
    // Reports each error as its own failure, so one run lists them all before the load is tried.
    for (auto& e : check.errors) ADD_FAILURE() << e;
    ASSERT_TRUE(world->scenes().load_scene_now("test-shell"));
    EXPECT_EQ(world->scenes().active_scene_name(), "test-shell");
}

TEST_F(ShellSceneTest, TheScreenFadeOpensTheLevel) {
    ASSERT_TRUE(world->scenes().load_scene_now("test-shell"));
    auto* screen = find("ScreenFade").get_component<Image>();
    step();
    // A single step has already lowered the alpha, and 1.1 seconds more are enough for the fade to
    // end.
    EXPECT_LT(screen->alpha(), 1.0f);
    run_for(1.1f);
    EXPECT_FALSE(screen->enabled()) << "faded out and disabled";
}

TEST_F(ShellSceneTest, TheMessageShowsOnThePanelInTheStoredLanguage) {
    // Stored before the load, so the language is already there when the scene's objects come up.
    kv().set_int("idioma", 1);
    ASSERT_TRUE(world->scenes().load_scene_now("test-shell"));
    Object& hint = find("HintLocked");
    Object& english = find("LineEnglish");
    Object& spanish = find("LineSpanish");
    EXPECT_FALSE(hint.active_self());
    EXPECT_FALSE(spanish.active_self()) << "a typewriter waits for its message";
    auto* papel = find("PanelState").get_component<game::Papel>();
    hint.set_active(true);
    EXPECT_TRUE(papel->ocupado);
    // After 1.5 seconds the Spanish line is complete and the bar's alpha is near 0.7. The further
    // 2.5 bring it to 4.0, when the panel is free again and both line and hint are inactive.
    run_for(1.5f);
    EXPECT_TRUE(spanish.active_self());
    EXPECT_FALSE(english.active_self());
    EXPECT_EQ(spanish.get_component<Text>()->text, "La puerta está cerrada.");
    EXPECT_NEAR(find("MessageBar").get_component<Image>()->alpha(), 0.7f, 0.04f);
    run_for(2.5f);
    EXPECT_FALSE(papel->ocupado);
    EXPECT_FALSE(spanish.active_self());
    EXPECT_FALSE(hint.active_self());
}

TEST_F(ShellSceneTest, WalkingIntoTheZoneSwitchesTheAmbience) {
    ASSERT_TRUE(world->scenes().load_scene_now("test-shell"));
    Object& house = find("HouseAmbience");
    Object& storm = find("StormAmbience");
    Object& player = find("Player");
    // Steps of the fixed length give the zone time to notice where the player stands before the
    // check.
    step(3, Time::fixed_delta_time);
    EXPECT_FALSE(house.active_self());
    player.transform().set_position({0, 0, 0});
    step(3, Time::fixed_delta_time);
    EXPECT_TRUE(house.active_self());
    // Six seconds cover the whole change of ambience: the old source is off and the new one has
    // reached its volume, 0.6 for the house and 0.8 for the storm after the way back.
    run_for(6.0f);
    EXPECT_FLOAT_EQ(house.get_component<AudioSource>()->volume(), 0.6f);
    EXPECT_FALSE(storm.active_self());
    player.transform().set_position({20, 0, 0});
    step(3, Time::fixed_delta_time);
    EXPECT_TRUE(storm.active_self());
    run_for(6.0f);
    EXPECT_FALSE(house.active_self());
    EXPECT_FLOAT_EQ(storm.get_component<AudioSource>()->volume(), 0.8f);
}

TEST_F(ShellSceneTest, TextFilesComeInlineOrFromAssets) {
    // An object with "text" carries the words inline, while a plain string, as in the second
    // scene, is a path. With TypeInterval 0 the whole text is there after one step.
    const char* inline_text = R"({"objects": [{"id": "w", "name": "Writer", "components": [
        {"type": "Text"},
        {"type": "AutoWriter", "fields": {"TextMeshLink": {"id": "w", "component": "Text"},
                                          "MyTextFile": {"text": "Hola, mundo"}, "TypeInterval": 0}}]}]})";
    ASSERT_TRUE(load(inline_text));
    step();
    EXPECT_EQ(find("Writer").get_component<Text>()->text, "Hola, mundo");

    const char* missing = R"({"objects": [{"id": "w", "name": "Writer", "components": [
        {"type": "AutoWriter", "fields": {"MyTextFile": "no/such/file.txt"}}]}]})";
    // A text file that cannot be found makes the whole load fail, and the log names its path.
    EXPECT_FALSE(world->scenes().load_scene_from_string("missing", missing));
    EXPECT_TRUE(log::contains("no/such/file.txt"));
}

}  // namespace
