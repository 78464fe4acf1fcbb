// The hint button shows the current mission's hint when the player is free and points the objective
// arrow; the tip note shows its paper while the player, near it, looks at it.
#include "ads_fixture.h"

#include "engine/anim/animator.h"
#include "engine/physics/character_controller.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/pointer.h"
#include "player/registry.h"

#include <gtest/gtest.h>

namespace {

using ads_test::AdsTest;
using game::Consejo;
using game::MisionManage;

// Opens the ads room before each test and keeps pointers into that scene, so they are valid until
// another scene or world replaces it.
class HintTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        ASSERT_TRUE(open("test-ads"));
        tick(30);
        mision = &comp<MisionManage>("misiones");
        control = &comp<game::controlador>("player");
    }
    bool idle() { return comp<engine::Animator>("player").get_bool("forceIdle"); }
    MisionManage* mision = nullptr;
    game::controlador* control = nullptr;
};

TEST_F(HintTest, TheRegistryHoldsTheLevelsMissionHints) {
    EXPECT_EQ(comp<game::libreria>("libreria").misiones.get(), mision);
    EXPECT_EQ(mision->control.get(), control) << "found through the registry's player";
    EXPECT_EQ(mision->misionID, 1);
}

TEST_F(HintTest, TheHintIsShownOnlyWhenThePlayerIsFreeAndARefusalLeavesForceIdleAlone) {
    auto& cm = comp<game::cam>("camara");
    auto& mot = comp<game::motor>("player");
    ASSERT_FALSE(cm.cinematica);
    struct Case {
        const char* name;
        bool haciendo, escalera, cinematica, mascara;
        bool shown;
    };
    // The five cases amount to one rule: no cinematic, no mascara, and either not haciendo or on a
    // ladder. The third row is the exception, busy but shown, because inLadder outweighs haciendo.
    const Case cases[] = {
        {"free", false, false, false, false, true},
        {"in a scripted action", true, false, false, false, false},
        {"busy on a ladder", true, true, false, false, true},
        {"in a camera cinematic", false, false, true, false, false},
        {"drinking or bandaging", false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->haciendo = c.haciendo;
        mot.inLadder = c.escalera;
        cm.cinematica = c.cinematica;
        control->mascara = c.mascara;
        // Cleared before each click, so a true afterwards comes from this click and not from the
        // case before.
        comp<engine::Animator>("player").set_bool("forceIdle", false);
        click("boton-pista");
        EXPECT_EQ(shown("pista-vista"), c.shown);
        EXPECT_EQ(idle(), c.shown) << "set only when the hint is shown";
        if (c.shown) { EXPECT_EQ(text("pista-texto"), "MISSION 1\nREAD THE NOTE AHEAD OF YOU"); }
        get("pista-vista").set_active(false);
    }
    control->haciendo = control->mascara = cm.cinematica = mot.inLadder = false;
}

TEST_F(HintTest, TheMissionNumberChoosesTheHintAndTheArrowPointsAtTheObjective) {
    click("boton-mision-2");
    EXPECT_EQ(mision->misionID, 2);
    click("boton-pista");
    // Mission 2 gives no text: the button aims the arrow at an object instead, and the view stays
    // closed.
    EXPECT_FALSE(shown("pista-vista"));
    auto& arrow = comp<game::pointer>("pista-flecha");
    EXPECT_EQ(arrow.target.get(), &get("objetivo"));
    EXPECT_TRUE(shown("pista-flecha-img"));
    tick(3);
    // The arrow is driven by one running routine; pressing the hint must not leave several, and
    // Reset has to stop it as well as hide the image.
    EXPECT_EQ(arrow.running_count("targetPoint"), 1);

    mision->Reset();
    EXPECT_FALSE(shown("pista-flecha-img")) << "death, revive and capture clear the arrow";
    EXPECT_EQ(arrow.running_count("targetPoint"), 0);
    mision->MisionID(1);
    click("boton-pista");
    ASSERT_TRUE(shown("pista-vista"));
    mision->Reset();
    EXPECT_FALSE(shown("pista-vista"));

    mision->MisionID(7);  // beyond the list
    // Numbers past either end of the list, 7 and -1, must leave the view closed instead of reading
    // outside it.
    click("boton-pista");
    mision->MisionID(-1);
    click("boton-pista");
    EXPECT_FALSE(shown("pista-vista"));
}

TEST_F(HintTest, OnlyItsOwnRewardIdShowsTheHint) {
    // CatchReward is called directly, without an ad: 3 is ignored, while 2 opens the view with
    // mission 1 still current.
    mision->CatchReward(3);
    EXPECT_FALSE(shown("pista-vista"));
    mision->CatchReward(2);
    EXPECT_TRUE(shown("pista-vista"));
}

class TipTest : public HintTest {
protected:
    // Stands the player in the note's zone with the camera `gap` metres in front of the note.
    void stand(float gap) {
        // The camera rides on the player, so the body is moved by the distance the camera is short
        // of its goal.
        engine::Transform& eye = comp<game::controlador>("player").camaraObj->transform();
        engine::Transform& body = get("player").transform();
        const float front = 6.0f - 0.025f;
        engine::Vec3 at = body.position();
        // The gap is measured back from z 5.975. For a gap of 1.4 the camera belongs at 4.575; if
        // it stood at 4.0 the body would move forward by 0.575.
        at.z += (front - gap) - eye.position().z;
        body.set_position(at);
        tick(3);
    }
    void leave() {
        engine::Vec3 at = get("player").transform().position();
        get("player").transform().set_position({at.x, at.y, -1.0f});
        tick(3);
    }
    std::string state() { return comp<engine::Animator>("papel-consejo").get_current_state_info(0).name; }
};

TEST_F(TipTest, ThePaperShowsWhileTheNoteIsLookedAtFromWithinReach) {
    auto& note = comp<Consejo>("zona-consejo");
    // Being in the zone isn't enough: the ray's reach ends between 1.4 and 1.6 m.
    stand(1.6f);
    ASSERT_TRUE(note.dentro) << "inside the note's zone";
    EXPECT_FALSE(note.mostrado()) << "1.6 m: beyond the ray";
    // The state before the paper has ever been shown is "fuera"; once shown and put away it is
    // "off", so the two tell the cases apart.
    EXPECT_EQ(state(), "fuera");
    stand(1.4f);
    EXPECT_TRUE(note.mostrado());
    EXPECT_EQ(state(), "on");
    EXPECT_EQ(text("hoja-consejo-txt"), note.texto[0]);
    tick_for(0.5f);
    EXPECT_NEAR(get("hoja-consejo").transform().local_position().y, 0.0f, 1.0f) << "slid into view";

    // Off to the side the ray passes the note by; back in front of it the paper returns.
    engine::Transform& body = get("player").transform();
    const engine::Vec3 front = body.position();
    body.set_position(front + engine::Vec3(1.5f, 0, 0));
    tick(3);
    ASSERT_TRUE(note.dentro);
    EXPECT_FALSE(note.mostrado());
    EXPECT_EQ(state(), "off");
    body.set_position(front);
    tick(3);
    EXPECT_TRUE(note.mostrado());

    leave();
    EXPECT_FALSE(note.dentro);
    EXPECT_FALSE(note.mostrado()) << "walking off puts the paper away";
    EXPECT_EQ(state(), "off");
}

TEST_F(TipTest, TheTipIsInTheStoredLanguage) {
    struct Case {
        int stored;  // -1 absent
        int entry;
    };
    // Stored numbers with an entry of their own select it, as 5 and 7 do; 12, beyond the texts,
    // and a missing key both fall back to entry 0.
    for (const Case c : {Case{5, 5}, Case{12, 0}, Case{-1, 0}, Case{7, 7}}) {
        SCOPED_TRACE(c.stored);
        if (c.stored < 0)
            kv().delete_key("idioma");
        else
            kv().set_int("idioma", c.stored);
        // Walking off and back makes the note show its text again after the language was changed.
        leave();
        stand(1.0f);
        EXPECT_EQ(text("hoja-consejo-txt"), comp<Consejo>("zona-consejo").texto[static_cast<std::size_t>(c.entry)]);
    }
}

TEST_F(TipTest, EndingTheNotePutsThePaperAwayAndRemovesItsObjects) {
    auto& note = comp<Consejo>("zona-consejo");
    note.objToDestroy = {engine::Ref<engine::Object>(&get("nota"))};
    stand(1.0f);
    ASSERT_TRUE(note.mostrado());
    note.HandleDestruir();
    tick(2);
    EXPECT_TRUE(note.terminar);
    EXPECT_FALSE(note.mostrado());
    EXPECT_EQ(find("nota"), nullptr);
}

}  // namespace

namespace {

using RoomTest = ads_test::AdsTest;

TEST_F(RoomTest, TheAdsRoomPassesTheSceneCheckAndEveryButtonRunsWithoutErrors) {
    auto check = world->scenes().check_scene("test-ads");
    EXPECT_TRUE(check.ok);
    for (const auto& e : check.errors) ADD_FAILURE() << e;
    // The old world is destroyed before the new one is built; assigning directly would have both
    // alive for a moment.
    world.reset();
    world = std::make_unique<engine::World>();
    kv().set_int("concentimiento", 1);
    // Messages logged up to here, including those of the scene check, are not counted.
    engine::log::clear_captured();
    ASSERT_TRUE(open("test-ads"));
    tick_for(1.0f);
    // The presses build on each other: boton-pista comes first with mission 1 and again after
    // boton-mision-2 has changed the mission.
    for (const char* b : {"boton-pista", "pista-cerrar", "boton-mision-2", "boton-pista", "boton-pista-anuncio",
                          "anuncio-ver", "anuncio-cerrar", "boton-tienda", "oferta-venda", "anuncio-cerrar",
                          "tienda-cerrar", "boton-video", "video-ver", "video-cerrar", "boton-revivir",
                          "anuncio-cerrar"}) {
        SCOPED_TRACE(b);
        click(b);
        tick_for(0.2f);
    }
    // Gives ads, loads and timers set off by the last presses time to report an error.
    tick_for(5.0f);
    for (const auto& l : engine::log::captured())
        EXPECT_NE(l.level, engine::log::Level::error) << l.text;
}

}  // namespace
