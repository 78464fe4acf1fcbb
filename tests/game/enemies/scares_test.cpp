// The scares and the scripted looks east of the house: each fires once from its trigger, runs its
// timeline, and gives the player back; the look-at weights rise gradually.
#include "house_fixture.h"

#include "enemies/look_at.h"
#include "enemies/scares.h"
#include "engine/render/environment.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec3;

class Scares : public test::HouseTest {
protected:
    void SetUp() override {
        HouseTest::SetUp();
        // The Doctor out of the way and not patrolling.
        doc->states().stop_all(*doc);
        doc->stop_routine("Destino");
        agent->reset_path();
        put_doctor({3.5f, 0, 8.5f}, 0);
        place({6.0f, 0, -12.0f}, 0, 10);
    }
    template <class T>
    T* comp(const char* name) {
        engine::Object* o = find(name);
        return o ? o->get_component<T>() : nullptr;
    }
    game::VelaInventarioUpdate* vela() { return comp<game::VelaInventarioUpdate>("VelaInventario"); }
    game::myJoystick* joystick() { return ctl->joy.get(); }
};

TEST_F(Scares, TheDemonApparitionLightsTheLastCandleWalksThePlayerUpAndRunsOnce) {
    auto* susto = comp<game::jumpscare>("ZonaSusto");
    engine::Object* demonio = susto->demon.get();
    ASSERT_TRUE(susto && demonio);
    EXPECT_FALSE(demonio->active_self());
    vela()->cantidad = 0;
    vela()->duracion = 0.0f;
    const engine::Color before = engine::RenderSettings::ambient_light();
    place({9.0f, 0, -4.5f}, 180, 1);
    ASSERT_TRUE(step_until([&] { return susto->cantidad == 1; }, 60));
    EXPECT_TRUE(demonio->active_self());
    EXPECT_TRUE(vela()->stopDuracion) << "the candle stops burning down";
    EXPECT_NEAR(vela()->duracion, 5.0f, 1e-4f) << "no candle left: one of 5 units";
    EXPECT_FALSE(susto->botones[3]->active_self()) << "the HUD is hidden";
    // The light grows to its range in a little over a second; the ambient turns to the scare's colour.
    run_for(1.2f);
    EXPECT_NEAR(susto->luz->range, 2.27f, 0.02f);
    const engine::Color now = engine::RenderSettings::ambient_light();
    EXPECT_NEAR(now.x, susto->color.x, 0.01f);
    EXPECT_NE(now.x, before.x);
    EXPECT_TRUE(ctl->velaOn) << "the candle is taken up and lit";
    // Walked onto the stand point and looking at the demon, which walks.
    ASSERT_TRUE(step_until([&] { return susto->animDemon && susto->animDemon->get_bool("walk"); }, 60 * 5));
    EXPECT_LT(engine::vec::horizontal_distance(pos(), find("PieSusto")->transform().position()), 0.7f);
    EXPECT_TRUE(joystick()->bloqueado);
    // The player is given back, then the demon is removed.
    run_for(4.1f);
    EXPECT_TRUE(susto->botones[3]->active_self());
    run_for(1.6f);
    EXPECT_EQ(find("DemonioSusto"), nullptr);
    // A second entry does nothing.
    place({9.0f, 0, -9.0f}, 0, 10);
    place({9.0f, 0, -4.5f}, 180, 10);
    EXPECT_EQ(susto->cantidad, 1);
    EXPECT_EQ(susto->running_count("Asustar"), 0);
}

TEST_F(Scares, TheFallingObjectPlaysItsSoundsOnceAndThenScaresTheSteps) {
    auto* cae = comp<game::jumpScare>("ObjetoCae");
    ASSERT_NE(cae, nullptr);
    place({12.0f, 0, 2.0f}, 0, 2);  // into its zone
    EXPECT_EQ(cae->cantidad, 1);
    cae->Intermediario();  // a second call plays nothing more
    step();
    EXPECT_EQ(started("slam-1"), 1);
    EXPECT_EQ(started("scare"), 1);
    run_for(1.8f);
    EXPECT_EQ(comp<game::jumpScare>("ObjetoCae"), nullptr) << "it removes itself at the end";
    EXPECT_EQ(started("slam-1"), 1);
}

TEST_F(Scares, TheWindShakesTheDoorOnItsTimelineAndASecondCallDuringItIsIgnored) {
    auto* viento = comp<game::WindScare>("VientoPuerta");
    ASSERT_NE(viento, nullptr);
    game::Door1* hoja = door("Frente");
    ASSERT_EQ(viento->comandoPuerta.get(), hoja);
    ASSERT_NE(viento->animatorDoor.get(), nullptr);
    const std::string tag = hoja->object().tag();
    engine::Object* o[5];
    for (int k = 0; k < 5; ++k) o[k] = viento->objToActive[static_cast<std::size_t>(k)].get();
    const float t0 = engine::Time::time();
    place({-2.0f, 0, -2.5f}, 0, 1);  // into the zone: the wind in 1 s
    auto at = [&](float t) { run_for(t0 + t - engine::Time::time()); };
    at(0.95f);
    EXPECT_FALSE(o[0]->active_self());
    at(1.1f);
    EXPECT_TRUE(o[0]->active_self());
    EXPECT_EQ(hoja->object().tag(), "Untagged") << "the player's door ray ignores it";
    const int numero = viento->numero;
    at(3.4f);
    EXPECT_NE(viento->animatorDoor->get_integer("estado"), 5);
    at(3.6f);
    EXPECT_EQ(viento->animatorDoor->get_integer("estado"), 5);
    EXPECT_TRUE(o[2]->active_self());
    // Ignored while the timeline runs: a second one would save the wind state as the door's own.
    viento->HandleEjecutar(0.0f);
    at(6.1f);
    EXPECT_EQ(viento->animatorDoor->get_integer("estado"), numero);
    EXPECT_EQ(hoja->object().tag(), tag);
    EXPECT_EQ(find("Viento4"), nullptr);
    at(7.4f);
    EXPECT_FALSE(o[1]->active_self());
    at(7.7f);
    EXPECT_TRUE(o[1]->active_self());
    EXPECT_FALSE(o[3]->active_self());
    at(11.5f);
    EXPECT_TRUE(o[3]->active_self());
    EXPECT_EQ(viento->animatorDoor->get_integer("estado"), numero) << "no second timeline put the wind back";
    at(15.6f);
    EXPECT_EQ(find("VientoPuerta"), nullptr);
}

TEST_F(Scares, TheDemonFigureShowsOnlyFromAfarInItsWindowAndHidesWhenThePlayerLooksAway) {
    auto* m = comp<game::demonManage>("FiguraDemonio");
    ASSERT_NE(m, nullptr);
    engine::Object* malla = m->transform().find("Malla") ? &m->transform().find("Malla")->object() : nullptr;
    ASSERT_NE(malla, nullptr);
    auto* look = m->get_component<engine::LookAtIK>();
    // Before it is armed nothing shows, even in its window.
    const Vec3 ahead = m->transform().position() + m->transform().forward() * 8.0f;
    place(ahead, 0, 5);
    EXPECT_FALSE(malla->active_self());
    // Armed: shown from afar in the window, its look fading in.
    m->Mostrarse();
    step(2);
    EXPECT_TRUE(malla->active_self());
    EXPECT_TRUE(m->esconder);
    run_for(0.5f);
    EXPECT_GT(look->head_weight, 0.3f);
    EXPECT_LT(look->head_weight, 0.7f);
    // Out of the window, however near: hidden.
    place(m->transform().position() + m->transform().right() * 2.0f, 0, 2);
    EXPECT_FALSE(malla->active_self());
    EXPECT_TRUE(m->mostrarse);
    // Near and in the window: not shown.
    place(m->transform().position() + m->transform().forward() * 3.0f, 0, 3);
    EXPECT_FALSE(malla->active_self());
    // Far again: shown; held hidden by Esconder.
    place(ahead, 0, 2);
    EXPECT_TRUE(malla->active_self());
    m->Esconder();
    step(3);
    EXPECT_FALSE(malla->active_self());
}

TEST_F(Scares, TheWatchersLookFadesInGraduallyAndThePlayersCameraIsHeldOnIt) {
    auto* ik = comp<engine::LookAtIK>("Vigia");
    auto* mirar = comp<game::PlayerLookAt>("MirarVigia");
    ASSERT_TRUE(ik && mirar);
    place({10.0f, 0, 3.5f}, 0, 1);  // into the zone: the look fades in at 1, the camera is held for 2 s
    std::vector<float> head, body;
    for (int f = 0; f < 90; ++f) {
        step();
        if (f == 2) {  // the head moves aside once the look has begun: the camera follows it
            engine::Transform& h = find("Vigia")->transform().find("Cabeza")->object().transform();
            h.set_position(h.position() + engine::Vec3(1.0f, 0, 0));
        }
        head.push_back(ik->head_weight);
        body.push_back(ik->body_weight);
    }
    for (std::size_t k = 1; k < head.size(); ++k) {
        EXPECT_GE(head[k], head[k - 1]) << "rises, frame " << k;
        EXPECT_LE(head[k] - head[k - 1], 1.0f / 60.0f + 1e-4f) << "gradually, frame " << k;
        EXPECT_LE(body[k], 0.5f + 1e-4f);
    }
    EXPECT_NEAR(head[29], 0.5f, 0.05f) << "half way after half a second";
    EXPECT_NEAR(head.back(), 1.0f, 1.0f / 60.0f + 1e-4f);
    EXPECT_NEAR(ik->eyes_weight, head.back(), 1e-4f);
    EXPECT_NEAR(body.back(), 0.5f, 0.01f);
    // The camera has come round onto the watcher's head.
    ASSERT_NE(mirar->targetToLook.get(), nullptr);
    const engine::Vec3 to = engine::vec::normalized(mirar->targetToLook->transform().position() - cm->transform().position());
    EXPECT_GT(glm::dot(to, cm->transform().forward()), std::cos(2.0f * engine::mathf::deg2rad)) << "looking at it";
    // The camera: held with the controls taken for 2 s, plus 0.5 s of settling, from the trigger.
    EXPECT_TRUE(mirar->mensaje->active_self());
    EXPECT_TRUE(ctl->haciendo);
    EXPECT_TRUE(joystick()->bloqueado);
    EXPECT_TRUE(cm->reset4);
    run_for(2.5f - 1.5f - 0.05f);
    EXPECT_TRUE(joystick()->bloqueado);
    run_for(0.1f);
    EXPECT_FALSE(joystick()->bloqueado);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->reset4);
    EXPECT_TRUE(mirar->mensaje->active_self()) << "never put away by the look";
    // A second look has no delay and does not follow.
    EXPECT_FALSE(mirar->mirar);
    mirar->Ejecutar(find("Vigia"));
    step();
    EXPECT_TRUE(ctl->haciendo);
    EXPECT_EQ(mirar->running_count("Seguir"), 0);
}

}  // namespace
