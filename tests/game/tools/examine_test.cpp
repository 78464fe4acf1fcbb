// Examining: the reach, the flight to the view, turning by dragging, reading, and the way back
// that resumes the hand and releases the player.
#include "tools_fixture.h"

#include "engine/core/time.h"
#include "engine/platform/ik.h"

namespace {

using engine::Vec3;
using test::ToolsRoomTest;

// The helpers work as a pair: examine() leaves the view open with the player still taken over, and
// close() must follow before the next examine() or before anything is checked at rest. Their waits
// are bounded in frames, so a sequence that stalls fails the test instead of hanging it.
class Examine : public ToolsRoomTest {
protected:
    game::LookObject* look(const char* name) { return component<game::LookObject>(name); }
    // Walks up to the object, presses the action key and waits for the view.
    void examine(const char* name) {
        engine::Object* o = find(name);
        ASSERT_NE(o, nullptr);
        face(o, 0.7f);
        act();
        // A failed ASSERT returns from this helper only, not from the test that called it, so
        // later failures in the same test may just follow from this one. The object's name is
        // printed to tell which call it was.
        ASSERT_TRUE(step_until([&] { return find("VistaBotones")->active_self(); }, 600)) << name;
    }
    void close() {
        press("Cerrar");
        // Both conditions are needed: haciendo clearing shows the player is released, and the Lupa
        // returning shows the hand is usable again. While the view is open both are the other way
        // round, so the wait cannot pass on the state it started from.
        ASSERT_TRUE(step_until([&] { return !ctl->haciendo && find("Lupa")->active_self(); }, 900));
    }
    float yaw_of(const char* name) { return find(name)->transform().euler_angles().y; }
};

TEST_F(Examine, ThePhotographFliesToTheViewTurnsWithTheDragAndGoesBack) {
    auto* lo = look("Fotografia");
    engine::Object* foto = find("Fotografia");
    Vec3 home = foto->transform().position();
    ASSERT_TRUE(hud_shown());

    examine("Fotografia");
    EXPECT_TRUE(find("CamaraVista")->active_self());
    EXPECT_FALSE(find("Lupa")->active_self());
    EXPECT_FALSE(hud_shown()) << "the HUD buttons are hidden while the object is examined";
    EXPECT_FALSE(find("TextoLectura")->active_self()) << "a photograph has nothing to read";
    EXPECT_LT(engine::vec::distance(foto->transform().position(), find("PuntoVista")->transform().position()), 0.002f);
    EXPECT_EQ(foto->layer(), game::LookObject::view_layer);
    EXPECT_TRUE(ctl->haciendo);
    auto* sys = jugador->get_component<engine::InteractionSystem>();
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->is_paused()) << "the hand waits at the touch";

    // Dragging across the screen turns it, never more than 15 degrees, never about its depth axis.
    Vec3 at_arrival = lo->limite;
    // Moves the pointer in 20 steps from the point (640, 360), calling Drag by hand once per
    // frame: drag(30, 0) ends at x = 640 + 30 * 20 = 1240. Each call starts again from that same
    // point, so the second drag's first move also brings the pointer 600 back in x. The checks
    // after it look at the x and z angles, not at y.
    auto drag = [&](float dx, float dy) {
        for (int k = 0; k < 20; ++k) {
            input().mouse_move({640.0f + dx * static_cast<float>(k + 1), 360.0f + dy * static_cast<float>(k + 1)});
            step();
            component<game::CloseLookObject>("VistaBotones")->Drag();
        }
    };
    // Puts the pointer on the drag's origin first, so the first step is a move of 30 and not a
    // jump from wherever the pointer was.
    input().mouse_move({640.0f, 360.0f});
    step();
    drag(30.0f, 0.0f);
    EXPECT_GT(std::abs(engine::mathf::delta_angle(at_arrival.y, lo->angulo.y)), 1.0f) << "a horizontal drag turns it";
    // The difference goes through delta_angle because a yaw may cross 0/360 on the way: 350 and 5
    // are 15 apart, not 345.
    EXPECT_NEAR(std::abs(engine::mathf::delta_angle(at_arrival.y, lo->angulo.y)), 15.0f, 0.01f) << "held at 15";
    drag(0.0f, -30.0f);
    EXPECT_NEAR(std::abs(lo->angulo.x - at_arrival.x), 15.0f, 0.01f);
    EXPECT_FLOAT_EQ(lo->angulo.z, at_arrival.z);

    close();
    EXPECT_LT(engine::vec::distance(foto->transform().position(), home), 0.002f);
    EXPECT_NEAR(std::abs(engine::mathf::delta_angle(yaw_of("Fotografia"), 350.0f)), 0.0f, 0.5f);
    EXPECT_FALSE(find("CamaraVista")->active_self());
    EXPECT_FALSE(find("VistaBotones")->active_self());
    EXPECT_TRUE(hud_shown());
    EXPECT_EQ(foto->layer(), engine::Layers::index("PickUp")) << "its own layer back";
    EXPECT_FALSE(sys->is_paused()) << "the paused hand movement resumed";
    EXPECT_FALSE(ctl->haciendo) << "the player is released";
    EXPECT_TRUE(find("Fotografia")->compare_tag("Look")) << "it can be examined again";
}

TEST_F(Examine, TheObjectTurnsTheShortWayThereAndBack) {
    // At 350 and viewed at 10: the turn stays within the 20 degrees between, both ways.
    find("PuntoVista")->transform().set_euler_angles({0.0f, 10.0f, 0.0f});
    float worst = 0.0f;
    // Keeps the largest distance from yaw 0 seen on the way. The short turn from 350 to 10 passes
    // through 0 and stays within 10 of it, while the long way round would pass 180.
    auto watch = [&] { worst = std::max(worst, std::abs(engine::mathf::delta_angle(yaw_of("Fotografia"), 0.0f))); };
    face(find("Fotografia"), 0.7f);
    act();
    // The yaw is sampled inside the condition, so it is read at each check during the flight and
    // not just at its ends. That is why this test waits by itself instead of using examine() and
    // close().
    ASSERT_TRUE(step_until([&] { watch(); return find("VistaBotones")->active_self(); }, 600));
    EXPECT_NEAR(yaw_of("Fotografia"), 10.0f, 0.5f);
    press("Cerrar");
    ASSERT_TRUE(step_until([&] { watch(); return !ctl->haciendo && find("Lupa")->active_self(); }, 900));
    EXPECT_LE(worst, 10.5f) << "no spin the long way round";
    EXPECT_NEAR(std::abs(engine::mathf::delta_angle(yaw_of("Fotografia"), 350.0f)), 0.0f, 0.5f);

    // Angles outside 0..360 come in the same way.
    EXPECT_FLOAT_EQ(game::LookObject::wrap360(-20.0f), 340.0f);
    EXPECT_FLOAT_EQ(game::LookObject::wrap360(725.0f), 5.0f);
    // near_to shifts the first angle by whole turns until it lies closest to the second: 350
    // becomes -10 beside 10, and 10 becomes 370 beside 350. Either way the two ends are 20 apart,
    // so a plain interpolation between them takes the short way.
    EXPECT_FLOAT_EQ(game::LookObject::near_to(350.0f, 10.0f), -10.0f);
    EXPECT_FLOAT_EQ(game::LookObject::near_to(10.0f, 350.0f), 370.0f);
}

TEST_F(Examine, TheNoteShowsItsTextInTheCurrentLanguage) {
    struct Case {
        int idioma;
        const char* start;
    };
    for (Case c : {Case{0, "Do not go out"}, Case{1, "No salgas"}, Case{4, "Geh nach"}, Case{7, "天黑后"}}) {
        SCOPED_TRACE(c.idioma);
        store->set_int("idioma", c.idioma);
        examine("Nota");
        engine::Object* t = find("TextoLectura");
        ASSERT_TRUE(t->active_self()) << "a readable object shows its text";
        // rfind with position 0 can match only at the very start, so a result of 0 means the text
        // begins with the expected words.
        EXPECT_EQ(t->get_component<engine::Text>()->text.rfind(c.start, 0), 0u) << t->get_component<engine::Text>()->text;
        close();
        // Hidden by hand so that the next language's check can pass only if its own view shows the
        // text again.
        find("TextoLectura")->set_active(false);
    }
}

TEST_F(Examine, WithTheLitCandleTheCandleIsHeldAsideAndDoesNotBurn) {
    take("Vela0");
    if (!ctl->velaOn) {
        press("BotonVela");
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
    }
    ASSERT_TRUE(ctl->velaOn && ctl->manoDerechaEnUso);
    examine("Fotografia");
    // Read once the view is open, so what burned during the approach does not count.
    float left = vela->duracion;
    run_for(2.0f);
    EXPECT_FLOAT_EQ(vela->duracion, left) << "the candle's burning pauses during the view";
    close();
}

TEST_F(Examine, AnInteractuarObjetoIsUsableAgainOnceItsTextCloses) {
    engine::Object* o = find("Nota");
    auto* io = &o->add_component<game::InteractuarObjeto>();
    io->texto = engine::Ref<engine::Object>(find("TextoBarrilNada"));
    io->thisObj = engine::Ref<engine::Object>(o);
    step();
    // id holds the same tag that is expected back on the object when its text closes.
    EXPECT_EQ(io->id, "Look");
    io->Interactuar();
    step(2);
    EXPECT_TRUE(o->compare_tag("Untagged")) << "the player's rays ignore it while its text shows";
    find("TextoBarrilNada")->set_active(false);
    step(2);
    EXPECT_TRUE(o->compare_tag("Look"));
    io->Destruir = true;
    io->Interactuar();
    find("TextoBarrilNada")->set_active(false);
    step(3);
    // Looked up again by name, since the pointer o must not be used once the object is destroyed.
    EXPECT_EQ(find("Nota"), nullptr) << "Destruir: gone when its text closes";
}

}  // namespace
