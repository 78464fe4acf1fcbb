// The van intros up to the tutorial's look step, the skip, and the tutorial's four steps waiting for
// the player to look, walk, crouch and open the inventory, its texts by language and its mark.
#include "engine/core/log.h"
#include "engine/render/environment.h"
#include "items/car.h"
#include "room_fixture.h"
#include "shell/fades.h"
#include "story/intros.h"
#include "story/tutorial.h"

#include <array>

namespace {

using story_test::StoryRoom;

// Every helper looks its object up by id at the moment of the call, so a test has to open the room
// first, normally through open_free. Some objects are destroyed along the way, and only tuto()
// copes with that by returning null.
class Tutorial : public StoryRoom {
protected:
    // The room without the crash ride (checkpoint 2), the camera free as the checkpoint restore leaves it.
    void open_free(bool tutorial_done = false) {
        open_room(2, tutorial_done);
        step();
        // Cleared after the first frame, so that a value set while the room starts does not
        // outlast it.
        cm->cinematica = false;
    }
    // Looked up anew on each call, because the tutorial object is destroyed once the last step is
    // done; keep no pointer across that point.
    game::tutorial* tuto() { return find("tutorial") ? get("tutorial").get_component<game::tutorial>() : nullptr; }
    std::string panel_text(int k) { return text("panel-tutorial-" + std::to_string(k) + "-texto"); }
    // Asks the animator's layer 0 which state it is in. This differs from shown(): a panel can be
    // active while its "on" animation has not begun.
    bool playing(int panel, const char* state) {
        return animator("panel-tutorial-" + std::to_string(panel))->get_current_state_info(0).is_name(state);
    }
    // A left-button drag on the right part of the screen.
    void drag(int frames) {
        // The pointer is placed and one frame runs before the press, so the jump to the start
        // point is not part of the drag.
        engine::Vec2 at{1000, 300};
        input().mouse_move(at);
        step();
        input().mouse_button_event(0, true);
        step();
        for (int i = 0; i < frames; ++i) {
            // Eight units a frame: drag(6) moves x from 1000 to 1048 with the button held.
            at.x += 8;
            input().mouse_move(at);
            step();
        }
        input().mouse_button_event(0, false);
        step();
    }
};

// ---- the intros

TEST_F(Tutorial, TheAnimatedIntroRunsItsEventsAndStartsTheLookStepThreeSecondsLater) {
    open_free();
    get("intro-a").set_active(true);
    // The second argument limits the wait, and the check passes on any result from zero up. EXPECT
    // is used where the test can go on without the event, ASSERT where later checks build on it.
    EXPECT_GE(seconds_until([&] { return shown("marca-cam-intro-a"); }, 1.0f), 0.0f) << "CamStart: eventos[5]";
    ASSERT_GE(seconds_until([&] { return shown("van-a"); }, 1.0f), 0.0f);
    EXPECT_TRUE(animator("van-a-anim")->get_current_state_info(0).is_name("introduccion"));
    EXPECT_GE(seconds_until([&] { return shown("sonido-van-a"); }, 1.0f), 0.0f) << "sonidoVan: eventos[3]";
    ASSERT_GE(seconds_until([&] { return shown("marca-click-intro-a"); }, 1.5f), 0.0f);
    // This compares the absolute clock, not the time since the intro was activated, so the
    // tolerance of 0.1 s also has to absorb the frames spent opening the room.
    EXPECT_NEAR(engine::Time::time(), 1.2f + 1.0f / 60, 0.1f) << "eventos[6] 1.2 s after start";
    ASSERT_GE(seconds_until([&] { return shown("marca-fin-intro-a"); }, 6.0f), 0.0f);
    // The reference for the rest of the chain: the van is gone at end + 1.7 s, the intro's mark
    // shows at end + 2.7 s and the look hint starts at end + 5.7 s.
    const float end = engine::Time::time();
    EXPECT_TRUE(shown("boton-conducir"));
    ASSERT_GE(seconds_until([&] { return !find("van-a"); }, 2.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - end, 1.7f, 0.04f);
    ASSERT_GE(seconds_until([&] { return shown("marca-intro-a"); }, 2.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - end, 2.7f, 0.04f);
    // At checkpoint 2 the opening drive hands over when the level starts and removes itself, so
    // there is no drive whose button the intro could hide.
    EXPECT_EQ(jugador->get_component<game::DriveCar>(), nullptr);
    EXPECT_TRUE(shown("boton-conducir"));
    EXPECT_TRUE(ctl->enTutorial);
    EXPECT_TRUE(shown("panel-tutorial-0"));
    // The panel object is already active, but its animation waits for the 3 s delay, so being
    // shown does not yet mean that the step runs.
    EXPECT_FALSE(playing(0, "on"));
    // The intro shows its mark first and is gone from the scene a frame later.
    step();
    EXPECT_EQ(find("intro-a"), nullptr);
    ASSERT_GE(seconds_until([&] { return playing(0, "on"); }, 4.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - end, 2.7f + 3.0f, 0.05f) << "the look step 3 s later";
    EXPECT_EQ(panel_text(0), "SWIPE ON THE RIGHT SIDE OF THE\nSCREEN TO LOOK AROUND");
    // Lets the "on" animation, 0.7 s long, finish before the player looks around.
    run_for(1.0f);
    drag(6);
    // Two stages: the "off" animation plays first and the panel is hidden after it.
    ASSERT_GE(seconds_until([&] { return playing(0, "off"); }, 1.0f), 0.0f);
    ASSERT_GE(seconds_until([&] { return !shown("panel-tutorial-0"); }, 1.0f), 0.0f);
    EXPECT_TRUE(ctl->enTutorial) << "the look step ends alone";
    // The look step does not lead into the walk step. Three idle seconds would reveal a panel 1
    // that followed by itself, while enTutorial stays set.
    run_for(3.0f);
    EXPECT_FALSE(shown("panel-tutorial-1"));
}

TEST_F(Tutorial, TheAnimatedIntroHidesTheOpeningDrivesButtonAtItsEnd) {
    open_free();
    // A drive still on the player (idle here), as on a level whose opening drive has not ended.
    auto& drive = jugador->add_component<game::DriveCar>();
    // Disabled so that the drive does nothing of its own; the intro has to find the component and
    // its button all the same.
    drive.set_enabled(false);
    drive.botonObj = engine::Ref<engine::Object>(&get("boton-conducir"));
    step();
    ASSERT_TRUE(shown("boton-conducir"));
    get("intro-a").set_active(true);
    ASSERT_GE(seconds_until([&] { return !find("intro-a"); }, 10.0f), 0.0f);
    // The counterpart of the test above, where no drive is left on the player and the button stays
    // visible after the intro.
    EXPECT_FALSE(shown("boton-conducir"));
}

TEST_F(Tutorial, TheLookStepWithoutLookingEndsEightSecondsAfterItsOnAnimation) {
    open_free();
    // A delay of zero starts the step within the call itself: the state is checked with no frame
    // in between.
    tuto()->HandleTutorialCamara(0.0f);
    ASSERT_TRUE(playing(0, "on"));
    // The "on" animation takes 0.7 s and the wait 8 s, so the step ends at 8.7 s. At 8.6 s the
    // panel is still visible, and 0.2 s later, at 8.8 s, it is going off.
    run_for(0.7f + 7.9f);
    EXPECT_TRUE(playing(0, "visible"));
    run_for(0.2f);
    EXPECT_TRUE(playing(0, "off"));
}

TEST_F(Tutorial, TheSkippableIntroShowsItsButtonOnATapAndTheSkipEndsIt) {
    open_free();
    get("intro-b").set_active(true);
    get("toque-intro").set_active(true);
    get("fade-intro").set_active(true);
    // Starts fully opaque, so that a lower alpha further down can only come from the fade.
    comp<engine::Image>("fade-intro").color.w = 1.0f;
    // This reference dies with intro-b, which the skip destroys; it must not be read after the
    // long waits below.
    auto& in = comp<game::inicio>("intro-b");
    ASSERT_GE(seconds_until([&] { return shown("sonido-van-b"); }, 2.0f), 0.0f);
    EXPECT_TRUE(shown("sonido-intro"));
    EXPECT_TRUE(shown("van-b"));
    EXPECT_LT(alpha("fade-intro"), 1.0f) << "comenzar fades the picture in";
    // A tap shows the skip button for 3 s; a second tap meanwhile does not extend it.
    click("toque-intro");
    EXPECT_TRUE(shown("boton-saltar-intro"));
    // disponible is false while a tap's timer runs, and that is what makes the second tap have no
    // effect.
    EXPECT_FALSE(in.disponible);
    run_for(1.0f);
    click("toque-intro");
    // About 3.05 s after the first tap. Had the second tap restarted the 3 s, the timer would run
    // until about 4 s and disponible would still be false.
    run_for(2.05f);
    EXPECT_TRUE(in.disponible);
    // disponible turns true before the button is gone, as the fade out still has to play.
    ASSERT_GE(seconds_until([&] { return !shown("boton-saltar-intro"); }, 2.0f), 0.0f) << "faded out and hidden";
    click("toque-intro");
    EXPECT_TRUE(shown("boton-saltar-intro")) << "a tap after the fade shows it again";
    // The skip.
    click("boton-saltar-intro");
    step();
    EXPECT_EQ(find("boton-saltar-intro"), nullptr);
    EXPECT_EQ(find("van-b"), nullptr);
    EXPECT_EQ(find("cosas-intro"), nullptr);
    EXPECT_TRUE(in.terminando);
    // The skip works in stages: the intro's objects go at once, the background within 1.8 s, and
    // the level's van, camera and character appear by 2.3 s.
    run_for(1.8f);
    EXPECT_EQ(find("fondo-intro"), nullptr);
    EXPECT_FALSE(shown("van-nivel"));
    run_for(0.5f);
    EXPECT_TRUE(shown("van-nivel"));
    EXPECT_TRUE(shown("camara-b"));
    EXPECT_TRUE(shown("personaje-b"));
    EXPECT_FALSE(shown("toque-intro"));
    EXPECT_EQ(find("fade-intro"), nullptr) << "the scene's way back from black";
    EXPECT_EQ(find("intro-b"), nullptr);
    EXPECT_TRUE(shown("panel-tutorial-0"));
    // The skip leads to the same look step as the animated intro, so the limit of 3.5 s leaves
    // room for its 3 s delay.
    ASSERT_GE(seconds_until([&] { return playing(0, "on"); }, 3.5f), 0.0f);
}

TEST_F(Tutorial, OnceTheSkipHasBegunATapNoLongerReachesTheDestroyedButton) {
    open_free();
    get("intro-b").set_active(true);
    auto& in = comp<game::inicio>("intro-b");
    step();
    // A tap whose timer runs out after the skip: it ends without fading anything.
    in.HandleActivarBoton(1.0f);
    // Half of the 1 s timer passes before the skip. The 0.7 s after it bring the total to 1.2 s,
    // so the timer runs out while the skip is under way.
    run_for(0.5f);
    // Drops earlier messages, so that the check below sees only what is logged from the skip
    // onwards.
    engine::log::clear_captured();
    in.HandleTerminar();
    run_for(0.7f);
    EXPECT_TRUE(in.disponible);
    EXPECT_FALSE(engine::log::contains("empty reference", engine::log::Level::warn));
    // A tap after the skip has begun starts nothing.
    in.HandleActivarBoton(3.0f);
    // The refused tap must also leave disponible true, as no timer is running that could set it
    // back.
    EXPECT_EQ(in.running_count("ActivarBoton"), 0);
    EXPECT_TRUE(in.disponible);
    // The intro's own end after the skip is the same skip.
    in.HandleTerminar();
    EXPECT_EQ(in.running_count("terminar"), 1);
    // 2.35 s after the first call. A second call that restarted the skip would push its end 0.7 s
    // further out, and intro-b would still be there.
    run_for(1.65f);
    EXPECT_EQ(find("intro-b"), nullptr);
    // The skip starts the look step when it ends, so two skips running side by side would show up
    // here as two.
    EXPECT_EQ(tuto()->running_count("TutorialCamara"), 1) << "one look step";
}

// ---- the tutorial's four steps

TEST_F(Tutorial, TheFourStepsWaitForThePlayerAndTheMarkIsStored) {
    open_free();
    ASSERT_NE(tuto(), nullptr);
    EXPECT_FALSE(shown("boton-agachar")) << "hidden until the crouch step";
    // Enters at the walk step without the look step; from here each step starts the next one.
    tuto()->HandleTutorialCaminar();
    EXPECT_TRUE(ctl->enTutorial);
    EXPECT_TRUE(shown("panel-tutorial-1"));
    EXPECT_EQ(panel_text(1), "PRESS AND DRAG ON THE LEFT SIDE\nOF THE SCREEN TO WALK");
    // Walking during the "on" animation does not end the step early.
    input().key_event("w", true);
    // 0.3 s lies inside the 0.7 s "on" animation. The key is up again before the step begins to
    // wait, so the early walk must not be remembered.
    run_for(0.3f);
    input().key_event("w", false);
    run_for(1.0f);
    EXPECT_TRUE(shown("panel-tutorial-1"));
    EXPECT_FALSE(shown("panel-tutorial-2"));
    input().key_event("w", true);
    // Once the step is waiting, a few frames of walking are enough.
    step(3);
    input().key_event("w", false);
    ASSERT_GE(seconds_until([&] { return shown("panel-tutorial-2"); }, 1.0f), 0.0f);
    EXPECT_FALSE(shown("panel-tutorial-1"));
    EXPECT_TRUE(shown("boton-agachar"));
    EXPECT_FALSE(bt->forceToStand);
    EXPECT_EQ(panel_text(2), "CLICK TO CROUCH") << "the crouch step shows the crouch text";
    // The crouch step has no time limit that ends it within these 2 s; only the crouch moves it
    // on.
    run_for(2.0f);
    EXPECT_TRUE(shown("panel-tutorial-2"));
    bt->Agacharse();
    ASSERT_GE(seconds_until([&] { return shown("panel-tutorial-3"); }, 1.5f), 0.0f);
    EXPECT_FALSE(shown("panel-tutorial-2"));
    EXPECT_TRUE(shown("boton-inventario"));
    EXPECT_EQ(panel_text(3), "PRESS TO OPEN OR\nCLOSE INVENTORY") << "the inventory step shows the inventory text";
    run_for(2.0f);
    click("boton-inventario");
    EXPECT_TRUE(shown("panel-inventario"));
    // The hint goes once the inventory has been opened, but the tutorial is not over until the
    // panel is closed again.
    ASSERT_GE(seconds_until([&] { return !shown("panel-tutorial-3"); }, 1.5f), 0.0f);
    run_for(1.0f);
    EXPECT_FALSE(game::SaveLoad::tutorial) << "waits while the inventory panel is open";
    click("cerrar-inventario");
    step(2);
    EXPECT_TRUE(game::SaveLoad::tutorial);
    // The mark is kept twice: as a flag in memory and as a string in the store under the key
    // "tutorial".
    EXPECT_EQ(kv().get_string("tutorial", ""), "tutorial");
    EXPECT_TRUE(shown("boton-pista"));
    EXPECT_FALSE(ctl->enTutorial);
    EXPECT_FALSE(shown("mensaje-tutorial"));
    // The closing message comes about a second after the mark is stored, and the tutorial object
    // is gone by then.
    run_for(1.05f);
    EXPECT_TRUE(shown("mensaje-tutorial"));
    EXPECT_TRUE(shown("marca-tutorial")) << "finishTutorial";
    EXPECT_EQ(find("tutorial"), nullptr);
}

TEST_F(Tutorial, AnInventoryPressBeforeItsStepEndsTheWaitAtOnce) {
    open_free();
    tuto()->HandleTutorialCaminar();
    // Reports the inventory press two steps early; the inventory step has to find it when its own
    // wait begins.
    tuto()->ClearTutorialInventario(true);
    input().key_event("w", true);
    // Held for longer than the 0.7 s "on" animation, so the key is still down when the walk step
    // starts to wait.
    run_for(1.0f);
    input().key_event("w", false);
    ASSERT_GE(seconds_until([&] { return shown("panel-tutorial-2"); }, 1.0f), 0.0f);
    bt->Agacharse();
    ASSERT_GE(seconds_until([&] { return shown("panel-tutorial-3"); }, 1.5f), 0.0f);
    // "on" (0.5 + 0.2 s), "off" at once (0.4 + 0.2 s), the panel closed: saved at once.
    run_for(1.35f);
    // The two animations add up to 1.3 s, which leaves 0.05 s, or three frames, for the save.
    EXPECT_TRUE(game::SaveLoad::tutorial);
}

TEST_F(Tutorial, ADoneTutorialIsNeverShownAgain) {
    open_free(true);
    step();
    EXPECT_EQ(find("tutorial"), nullptr);
    EXPECT_TRUE(shown("boton-agachar")) << "the crouch button keeps the scene's state";
    get("intro-a").set_active(true);
    // Longer than the 10 s the drive test allows for the whole intro. Panel 0 normally appears as
    // the intro ends, so an unwanted one would show by now.
    run_for(12.0f);
    EXPECT_EQ(find("intro-a"), nullptr) << "the intro ends normally";
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(shown("panel-tutorial-" + std::to_string(k)));
    EXPECT_FALSE(ctl->enTutorial);
}

TEST_F(Tutorial, TheTextsFollowTheStoredLanguageAndAnyOtherValueReadsEnglish) {
    // The hints as written, panel by panel in the order of the steps: look, walk, crouch, inventory.
    using Hints = std::array<const char*, 4>;
    // Kept apart from the table because it is also the expected result for an absent or unknown
    // language. The comparison is exact, line breaks included.
    const Hints en = {"SWIPE ON THE RIGHT SIDE OF THE\nSCREEN TO LOOK AROUND",
                      "PRESS AND DRAG ON THE LEFT SIDE\nOF THE SCREEN TO WALK", "CLICK TO CROUCH",
                      "PRESS TO OPEN OR\nCLOSE INVENTORY"};
    // The position in this table is the stored value of "idioma", so the rows must not be
    // reordered.
    const Hints lang[] = {
        en,
        {"DESLIZA EN EL LADO DERECHO\nDE LA PANTALLA PARA MIRAR A TU\nALREDEDOR",
         "PRESIONA Y ARRASTRA EN EL LADO\nIZQUIERDO DE LA PANTALLA PARA\nCAMINAR", "PULSA PARA\nAGACHARTE",
         "PULSA PARA ABRIR O\nCERRAR TU INVENTARIO"},
        {"СМАХНИТЕ ПО ПРАВОЙ СТОРОНЕ ЭКРАНА\nЧТОБЫ ПОСМОТРЕТЬ ВОКРУГ",
         "НАЖМИТЕ И ПЕРЕТАПИВАЙТЕ НА ЛЕВУЮ\nСТОРОНУ ЭКРАНА, ЧТОБЫ ХОДИТЬ", "НАЖМИТЕ ДЛЯ\nУДАЛЕНИЯ",
         "НАЖМИТЕ, ЧТОБЫ ОТКРЫТЬ\nИЛИ ЗАКРЫТЬ ИНВЕНТАРЬ"},
        {"DESLIZE PARA O LADO\nDIREITO DA TELA PARA\nOLHAR À SUA VOLTA",
         "PRESSIONE E ARRASTE NO\nLADO ESQUERDO DA TELA\nPARA CAMINHAR", "PRESSIONE\nPARA DROP",
         "PRESSIONE PARA ABRIR OU\nFECHAR SEU INVENTÁRIO"},
        {"WISCHEN SIE AUF DER RECHTEN\nSEITE DES BILDSCHIRMS\nUM SICH UMZUSEHEN",
         "DRÜCKEN UND ZIEHEN SIE AUF\nDER LINKEN SEITE DES BILDSCHIRMS\nUM ZU GEHEN", "DRÜCKEN SIE\nUM ZU TROPFEN",
         "DRÜCKEN SIE, UM IHREN\nLAGER ZU ÖFFNEN ODER\nZU SCHLIESSEN"},
        {"SCORRI SUL LATO DESTRO DELLO\nSCHERMO PER GUARDARTI INTORNO",
         "PREMERE E TRASCINARE SUL\nLATO SINISTRO DELLO SCHERMO\nPER CAMMINARE", "PREMERE PER DROP",
         "PREMERE PER APRIRE O\nCHIUDERE IL TUO INVENTARIO"},
        {"FAITES GLISSER DU CÔTÉ DROIT\nDE L'ÉCRAN POUR REGARDER\nAUTOUR DE VOUS",
         "APPUYEZ ET FAITES GLISSER\nSUR LE CÔTÉ GAUCHE DE L'ÉCRAN\nPOUR MARCHER", "APPUYER POUR DROP",
         "APPUYEZ POUR OUVRIR OU\nFERMER VOTRE INVENTAIRE"},
        {"在屏幕右侧滑动以查看周围的环境", "在屏幕的左侧按压并拖曳", "按下降", "按下以打开或关闭您的库存"},
        {"GESEK DI SISI KANAN LAYAR\nUNTUK MELIHAT DI SEKITAR ANDA", "TEKAN DAN SERET DI SISI KIRI\nLAYAR UNTUK BERJALAN",
         "TEKAN UNTUK\nMENGHAPUS", "TEKAN UNTUK MEMBUKA ATAU\nMENUTUP INVENTARISASI ANDA"},
    };
    struct Case {
        int idioma;  // -1: absent
        // Refers to en or to a row of lang, both of which outlive the cases.
        const Hints& want;
    };
    // 0 to 8 select their own row; 9 is the first value past the table, and -3 and 42 lie well
    // outside it. As -1 means that nothing is stored, -3 stands for the negative values.
    const Case cases[] = {{-1, en},     {0, lang[0]}, {1, lang[1]}, {2, lang[2]}, {3, lang[3]},
                          {4, lang[4]}, {5, lang[5]}, {6, lang[6]}, {7, lang[7]}, {8, lang[8]},
                          {9, en},      {-3, en},     {42, en}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        // A new world and an empty store for each case, so that no language or object carries over
        // from the one before.
        world = std::make_unique<engine::World>();
        use_store(":memory:");
        // Stored before the room opens, since the tutorial takes its texts while starting.
        if (c.idioma != -1) kv().set_int("idioma", c.idioma);
        open_free();
        // All four texts are in place after the opening frame, although no step has been started.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(panel_text(k), c.want[static_cast<std::size_t>(k)]) << "panel " << k;
    }
}

}  // namespace
