// The sound-effect service, the master volume and the ambient one-shots.
#include "engine/audio/listener.h"
#include "engine/audio/source.h"
#include "engine/render/camera.h"
#include "probes.h"
#include "player/controller.h"
#include "shell/sound_service.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::NoteProbe;
using shell_test::ShellTest;

namespace {

// One frame at 60 fps, the unit for the timing tolerance below.
constexpr float dt = 1.0f / 60.0f;

class SoundGameTest : public ShellTest {
protected:
    // The base setup comes first because object() needs the world it creates.
    void SetUp() override {
        ShellTest::SetUp();
        auto& at = object("SoundPoint");
        at.transform().set_position({1, 2, 3});
        service = &object("Sounds").add_component<game::soundGame>();
        service->posSound = &at;
    }
    // Clip names in the order they started, so a test can compare a whole sequence at once.
    std::vector<std::string> started() {
        std::vector<std::string> out;
        for (auto& r : records(AudioEvent::start)) out.push_back(r.clip);
        return out;
    }
    game::soundGame* service = nullptr;
};

TEST_F(SoundGameTest, GeneralSoundAlternatesOverTwoClips) {
    game::Clips two{clip("a"), clip("b")};
    auto& at = object("Can");
    for (int i = 0; i < 6; ++i) service->GeneralSound(two, 0.8f, &at, true);
    // Avoiding the last index leaves one choice out of two, so the order is fixed whatever the
    // seed: 0 leads to 1, 1 back to 0. Six calls end on index 0 again.
    EXPECT_EQ(started(), (std::vector<std::string>{"b", "a", "b", "a", "b", "a"}))
        << "the last index starts at 0, so the first call plays the second clip";
    EXPECT_EQ(service->numeroAnterior, 0);
}

TEST_F(SoundGameTest, GeneralSoundRepeatsASingleClipAndSharesItsMemory) {
    game::Clips one{clip("only")};
    game::Clips three{clip("x"), clip("y"), clip("z")};
    auto& at = object("Doctor");
    for (int i = 0; i < 3; ++i) service->GeneralSound(one, 0.5f, &at, false);
    EXPECT_EQ(started(), (std::vector<std::string>{"only", "only", "only"}));
    // After the single clip the memory holds 0, so the next array avoids its own index 0.
    for (int i = 0; i < 30; ++i) {
        // Read before the call because GeneralSound overwrites it with the index it has just
        // picked.
        int before = service->numeroAnterior;
        service->GeneralSound(three, 0.5f, &at, false);
        EXPECT_NE(service->numeroAnterior, before);
    }
    service->GeneralSound({}, 0.5f, &at, false);  // an empty array plays nothing
    // Three plays of the single clip plus thirty from the array of three; the empty array adds
    // none.
    EXPECT_EQ(started().size(), 33u);
}

TEST_F(SoundGameTest, CategoryMethodsPlayAtTheSoundPoint) {
    service->OpenSound = {clip("open1"), clip("open2")};
    service->SoundOpen(0.3f);
    EXPECT_FLOAT_EQ(service->volume, 0.3f);
    auto rec = records(AudioEvent::start);
    ASSERT_EQ(rec.size(), 1u);
    // The picked index is read back from the service, so the check holds whichever of the two
    // clips was chosen.
    EXPECT_EQ(rec[0].clip, service->OpenSound[service->clip]->name());
    EXPECT_EQ(rec[0].object, "One shot audio");
    EXPECT_FLOAT_EQ(rec[0].position.y, 2.0f);

    service->SoundCloseFridge(0.8f);  // an empty category: nothing, the volume still noted
    EXPECT_FLOAT_EQ(service->volume, 0.8f);
    EXPECT_EQ(records(AudioEvent::start).size(), 1u);

    auto& other = object("Elsewhere");
    other.transform().set_position({0, 9, 0});
    // Pos replaces the sound point for later plays, so the next record lies at y 9 and no longer
    // at y 2.
    service->Pos(&other);
    service->Volumen(0.25f);
    service->FreeSoundWithVol(clip("free"));
    service->FreeSound(clip("free07"));
    rec = records(AudioEvent::start);
    // One start from SoundOpen and one from each free sound; the empty category added nothing.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_FLOAT_EQ(rec[1].position.y, 9.0f);
}

TEST_F(SoundGameTest, PlayClickAtPointMakesATemporarySoundGameObject) {
    auto& player = object("Player");
    player.transform().set_position({4, 0, 0});
    Object* o = service->PlayClickAtPoint(clip("squeak", 0.5f), player.transform(), 0.4f, 10.0f, 20.0f);
    ASSERT_NE(o, nullptr);
    // The raw pointer dangles once the object is removed; the Ref turns false, which is how the
    // removal is seen.
    Ref<Object> temp(o);
    EXPECT_EQ(o->name(), "SoundGame");
    EXPECT_FLOAT_EQ(o->transform().position().x, 4.0f);
    auto* s = o->get_component<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->volume(), 0.4f);
    EXPECT_FLOAT_EQ(s->min_distance, 10.0f);
    EXPECT_FLOAT_EQ(s->max_distance, 20.0f);
    EXPECT_FLOAT_EQ(s->spatial_blend, 1.0f);
    EXPECT_FLOAT_EQ(s->spread, 180.0f);
    EXPECT_EQ(records(AudioEvent::one_shot, "squeak").size(), 1u);
    // The clip lasts 0.5 s: at 0.45 s the object must still exist, at 0.55 s it must be gone.
    run_for(0.45f);
    EXPECT_TRUE(temp);
    run_for(0.1f);
    EXPECT_FALSE(temp) << "removed after the clip's length";
}

TEST_F(SoundGameTest, PlayClickPointUsesTheStoredSettings) {
    auto& at = object("Point");
    at.transform().set_position({0, 0, 7});
    service->SetPosAudioSource(&at);
    service->SetVolume(0.6f);
    service->SetMinDistance(2.0f);
    service->SetMaxDistance(8.0f);
    // PlayClickPoint takes only the clip; place, volume and both distances come from the four
    // setters above, which therefore have to run first.
    Ref<Object> temp(service->PlayClickPoint(clip("click", 0.2f)));
    ASSERT_TRUE(temp);
    auto* s = temp->get_component<AudioSource>();
    EXPECT_EQ(s->rolloff, AudioRolloff::linear);
    EXPECT_FLOAT_EQ(s->spatial_blend, 0.0f) << "a new source's 2D default";
    EXPECT_FLOAT_EQ(s->volume(), 0.6f);
    EXPECT_FLOAT_EQ(s->max_distance, 8.0f);
    EXPECT_FLOAT_EQ(temp->transform().position().z, 7.0f);
    run_for(0.3f);
    EXPECT_FALSE(temp);
}

// ---- ListenerControl ----------------------------------------------------------------------------

TEST_F(ShellTest, ListenerControlFadesToTheExactTarget) {
    AudioListener::set_volume(0.3f);
    auto& l = object("Listener").add_component<game::ListenerControl>();
    // The 0.3 set above is overwritten when the component is created.
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f) << "1 at creation";
    l.velocidad = 2.0f;
    l.SetVolume(0.0f);
    // At rate 2 a full fade takes half a second: about 0.5 is left after 0.25 s, about 0.1 after
    // 0.45 s, and at 0.55 s the volume must be exactly 0, hence the comparison without tolerance.
    run_for(0.25f);
    EXPECT_NEAR(AudioListener::volume(), 0.5f, 0.05f);
    run_for(0.2f);
    EXPECT_GT(AudioListener::volume(), 0.0f);
    run_for(0.1f);
    EXPECT_EQ(AudioListener::volume(), 0.0f);

    // The revive fades back fast; it must land on 1, not one step short.
    for (float fps : {30.0f, 60.0f, 47.0f}) {
        AudioListener::set_volume(0.0f);
        l.velocidad = 6.0f;
        l.SetVolume(1.0f);
        step(static_cast<int>(fps), 1.0f / fps);
        EXPECT_EQ(AudioListener::volume(), 1.0f) << fps;
    }
}

TEST_F(ShellTest, ListenerControlRestartsFromTheVolumeReached) {
    auto& l = object("Listener").add_component<game::ListenerControl>();
    l.velocidad = 1.0f;
    l.SetVolume(0.0f);
    run_for(0.5f);
    float reached = AudioListener::volume();
    ASSERT_NEAR(reached, 0.5f, 0.05f);
    l.SetVolume(1.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), reached) << "the first step writes the start value";
    // A count of one shows that the new fade replaced the old one; two running together would pull
    // the volume both ways.
    EXPECT_EQ(l.running_count("Volume"), 1);
    step();
    EXPECT_GT(AudioListener::volume(), reached);
    Time::set_time_scale(0.0f);
    float held = AudioListener::volume();
    run_for(1.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), held) << "at time scale 0 it stands still";
}

// ---- RandomSound --------------------------------------------------------------------------------

class RandomSoundTest : public ShellTest {
protected:
    // Builds a player with a camera child 1.6 above it, so a record's height tells which object
    // the sound was played at. The event is bound to the probe, whose notes give the time of each
    // sound.
    game::RandomSound& make(bool exact, float interval) {
        auto& player = object("Player");
        auto& cam = world->create_object("Camera", &player.transform());
        cam.transform().set_local_position({0, 1.6f, 0});
        cam.add_component<Camera>();
        auto& target = object("Target");
        probe = &target.add_component<NoteProbe>();
        auto& o = object("Ambient");
        auto& own = o.add_component<AudioSource>();
        own.play_on_awake = false;
        auto& r = o.add_component<game::RandomSound>();
        r.jugador = &player;
        r.sonido = {clip("crow", 0.1f)};
        r.volume = 0.5f;
        r.timeInterval = interval;
        r.noRandomTimeInterval = exact;
        r.evento.add_binding(&target, "Note", Value(1));
        return r;
    }
    NoteProbe* probe = nullptr;
};

TEST_F(RandomSoundTest, ExactIntervalsAtTheCamera) {
    auto& r = make(true, 2.0f);
    r.HandleEjecutar();
    EXPECT_FLOAT_EQ(r.extraTime, 0.0f);
    // The wait comes before the sound: nothing at 1.9 s, the first by 2.1 s and the second by 4.1
    // s.
    run_for(1.9f);
    EXPECT_TRUE(records(AudioEvent::start, "crow").empty());
    run_for(0.2f);
    auto rec = records(AudioEvent::start, "crow");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_NEAR(rec[0].position.y, 1.6f, 1e-4f) << "played at the player's camera";
    EXPECT_EQ(probe->notes.size(), 1u) << "the event follows each sound";
    EXPECT_EQ(r.get_component<AudioSource>(), nullptr) << "its own source is removed";
    run_for(2.0f);
    EXPECT_EQ(records(AudioEvent::start, "crow").size(), 2u);
    // A wait can only end on a frame, so the gap may miss 2 s by about a frame.
    EXPECT_NEAR(probe->notes[1].time - probe->notes[0].time, 2.0f, 1.5f * dt);
}

// A player with more than one camera (here one on the player itself, found before the head's): the
// sounds play at the controller's camera object.
TEST_F(RandomSoundTest, PlaysAtTheControllersCameraObject) {
    auto& r = make(true, 1.0f);
    Object& player = *r.jugador;
    Object& eyes = player.transform().child(0)->object();
    // This camera sits at the player's own height, 0. Choosing it would give y 0 where the test
    // expects 1.6, so the check separates the two.
    player.add_component<Camera>();
    player.add_component<game::controlador>().camaraObj = &eyes;
    r.HandleEjecutar();
    run_for(1.1f);
    auto rec = records(AudioEvent::start, "crow");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_NEAR(rec[0].position.y, 1.6f, 1e-4f);
}

TEST_F(RandomSoundTest, RandomWaitsStayWithinFiveSecondsOfTheMean) {
    auto& r = make(false, 6.0f);
    r.HandleEjecutar();
    EXPECT_FLOAT_EQ(r.extraTime, 5.0f);
    // With a mean of 6 and a spread of 5, waits run from 1 to 11 s. Even five of the longest take
    // 55 s, so a minute must hold at least five sounds.
    run_for(60.0f, 1.0f / 30.0f);
    ASSERT_GE(probe->notes.size(), 5u);
    float prev = probe->notes[0].time;
    for (std::size_t i = 1; i < probe->notes.size(); ++i) {
        float gap = probe->notes[i].time - prev;
        // The 0.05 allows for a wait ending a frame late; a frame here is about 0.033 s.
        EXPECT_GE(gap, 1.0f - 0.05f);
        EXPECT_LE(gap, 11.0f + 0.05f);
        prev = probe->notes[i].time;
    }
}

TEST_F(RandomSoundTest, ClearingEjecutarLetsThePendingSoundPlayThenEnds) {
    auto& r = make(true, 1.0f);
    r.HandleEjecutar();
    run_for(0.5f);
    // The flag is cleared halfway through the wait. The loop looks at it only after the pending
    // sound, so one sound still comes at about 1 s and then the coroutine ends.
    r.ejecutar = false;
    run_for(0.6f);
    EXPECT_EQ(records(AudioEvent::start, "crow").size(), 1u);
    run_for(3.0f);
    EXPECT_EQ(records(AudioEvent::start, "crow").size(), 1u);
    EXPECT_EQ(r.running_count("Ejecutar"), 0);

    r.ejecutar = true;
    r.HandleEjecutar();
    // Stopping cancels the wait itself, unlike clearing the flag, so the pending sound is dropped
    // and the count stays at one.
    r.StopHandleEjecutar();
    run_for(2.0f);
    EXPECT_EQ(records(AudioEvent::start, "crow").size(), 1u);
}

}  // namespace
