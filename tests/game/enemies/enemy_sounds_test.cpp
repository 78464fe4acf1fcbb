// The enemy sound service, the Doctor's footsteps by ground and the chase music's fades.
#include "house_fixture.h"

#include "engine/audio/clip.h"
#include "engine/physics/collider.h"

namespace {

using engine::Vec3;
using test::HouseTest;

class EnemySounds : public HouseTest {
protected:
    const std::shared_ptr<engine::AudioClip>& clip_of(engine::Object* o) {
        return o->get_component<engine::AudioSource>()->clip();
    }
};

TEST_F(EnemySounds, OneShotsNeverRepeatAClipOfASetOfTwoOrMoreAndPlayNothingFromAnEmptySet) {
    engine::Transform& at = find("Camara")->transform();
    ASSERT_EQ(sonido->HitPlayer.size(), 2u);
    auto last = clip_of(sonido->AudioClickAtPoint(sonido->HitPlayer, 1.0f, at, 20, 60));
    for (int i = 0; i < 20; ++i) {
        engine::Object* o = sonido->AudioClickAtPoint(sonido->HitPlayer, 1.0f, at, 20, 60);
        ASSERT_NE(o, nullptr);
        EXPECT_NE(clip_of(o), last) << "hit " << i;
        EXPECT_FLOAT_EQ(o->get_component<engine::AudioSource>()->max_distance, 60.0f);
        last = clip_of(o);
    }
    // One clip repeats; the general sounds keep their own memory and copy the reference's distances.
    game::EnemyClips one{sonido->Whoosh.front()};
    auto* ref = doc_obj->get_component<engine::AudioSource>();
    for (int i = 0; i < 3; ++i) {
        engine::Object* o = sonido->GeneralSound(one, at, ref, 0.8f);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->name(), "GeneralSound");
        EXPECT_EQ(clip_of(o), one.front());
        EXPECT_FLOAT_EQ(o->get_component<engine::AudioSource>()->max_distance, ref->max_distance);
    }
    EXPECT_EQ(sonido->AudioClickAtPoint({}, 1.0f, at, 1, 2), nullptr);
    EXPECT_EQ(sonido->GeneralSound({}, at, ref, 1.0f), nullptr);
    EXPECT_EQ(sonido->OneAudioClickAtPoint(nullptr, 1.0f, at, 1, 2), nullptr);
    engine::Object* o = sonido->OneAudioClickAtPoint(sonido->OutPlayerHide, 0.7f, at, 10, 20);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), "OneAudio");
    // The temporary object goes once its clip is over.
    engine::Ref<engine::Object> gone(o);
    run_for(sonido->OutPlayerHide->length() + 0.1f);
    EXPECT_FALSE(gone);
}

TEST_F(EnemySounds, FootstepsFollowTheGroundKeepTheLastKnownAndPauseForAttacksAndCadence) {
    auto* pasos = doc_obj->get_component<game::StepEnemiy>();
    ASSERT_NE(pasos, nullptr);
    doc->states().stop_all(*doc);
    agent->set_is_stopped(true);
    auto* src = doc_obj->get_component<engine::AudioSource>();
    anim->set_float("Forward", 0.0f);  // standing: no walk events of its own
    run_for(0.5f);

    put_doctor({3.5f, 0, 8.0f}, 0);  // the wooden floor of room B
    run_for(0.5f);
    EXPECT_EQ(pasos->sonido, pasos->madera);
    EXPECT_FLOAT_EQ(pasos->volumen, 0.8f);
    put_doctor({3.5f, 0, -6.0f}, 0);  // outside on the earth
    run_for(0.5f);
    EXPECT_EQ(pasos->sonido, pasos->tierra);

    // An untagged floor keeps the set of the last ground.
    put_doctor({3.5f, 0, 8.0f}, 0);
    run_for(0.5f);
    find("PisoB")->set_tag("Untagged");
    put_doctor({3.5f, 0, 8.5f}, 0);
    run_for(0.5f);
    EXPECT_EQ(pasos->sonido, pasos->madera);

    // Steps at most every 0.4 s, whatever the events, and none in the attack stance.
    int plays = 0;
    for (int i = 0; i < 60; ++i) {  // an event every frame for a second
        const float before = pasos->tiempo;
        pasos->Step();
        if (pasos->tiempo != before) {
            ++plays;
            EXPECT_TRUE(src->is_playing());
        }
        step();
    }
    EXPECT_EQ(plays, 3) << "at 0, 0.4 and 0.8 s";
    anim->set_bool("atacar", true);
    run_for(0.5f);
    const float before = pasos->tiempo;
    pasos->Step();
    EXPECT_EQ(pasos->tiempo, before) << "no steps while attacking";
}

TEST_F(EnemySounds, ChaseMusicStartsOnceFadesAtAThirdAndOnlyRetargetsWithinItsCooldown) {
    auto* fader = find("MusicaPersecucion")->get_component<game::SetVolume>();
    auto* track = chase->audioSource.get();
    ASSERT_TRUE(fader && track);
    int started = 0;
    chase->evento.add_listener([&](const engine::Value&) { ++started; });
    doc->states().stop_all(*doc);
    step();

    chase->velocidad = 1.0f;
    chase->StartSound(0.75f);
    EXPECT_EQ(started, 1);
    EXPECT_NEAR(chase->velocidad, 1.0f / 3.0f, 1e-6f) << "a fresh start fades in at a third";
    EXPECT_NEAR(fader->velocidad, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(chase->tiempo, engine::Time::time() + 25.0f, 1e-3f);
    run_for(1.0f);
    EXPECT_TRUE(track->is_playing());
    EXPECT_GT(track->volume(), 0.1f);
    EXPECT_LT(track->volume(), 0.75f);

    // Playing: only the target moves, at the caller's own speed.
    chase->velocidad = 1.0f;
    chase->StartSound(0.65f);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(chase->velocidad, 1.0f);

    // Faded out and stopped, but within 25 s of the last start: still no restart.
    chase->velocidad = 0.3f;
    chase->ControlSound(0.0f);
    run_for(5.0f);
    EXPECT_FALSE(track->is_playing());
    chase->velocidad = 1.0f;
    chase->StartSound(0.75f);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(chase->velocidad, 1.0f);

    // After the cooldown a silent track starts again.
    chase->ControlSound(0.0f);
    run_for(21.0f);
    EXPECT_FALSE(track->is_playing());
    chase->StartSound(0.75f);
    EXPECT_EQ(started, 2);
}

}  // namespace
