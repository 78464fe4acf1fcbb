/*
 * Plays the game's sounds at points in the world and controls how loud the listener hears them.
 * soundGame plays clips either through the engine's one-shot call or through a temporary object
 * with its own source, configured and then destroyed after the clip's length. ListenerControl
 * fades the global listener volume over several frames. RandomSound loops on a timer, playing a
 * random clip at the player's camera and firing an event each round. Both routines are stopped by
 * name before a restart, so a second request replaces the first.
 */
#include "shell/sound_service.h"

#include "engine/audio/listener.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "player/controller.h"

#include <algorithm>

namespace game {

using engine::AudioClip;
using engine::Object;
using engine::Ref;

// ---- soundGame ----------------------------------------------------------------------------------

void soundGame::one_shot_at(const std::shared_ptr<AudioClip>& c, const Ref<Object>& at, float vol) {
    // The place is looked up at play time. If its object is gone, the sound is skipped with a
    // warning.
    Object* o = at.get();
    if (!o) {
        engine::log::warn("soundGame on \"{}\": no position to play \"{}\" at", name(), c ? c->name() : "");
        return;
    }
    engine::play_clip_at_point(c, o->transform().position(), vol);
}

void soundGame::category(const Clips& clips, float vol) {
    // Stored before the empty check, so the volume field changes even when the list has nothing to
    // play.
    volume = vol;
    if (clips.empty()) return;
    clip = engine::Random::range(0, static_cast<int>(clips.size()));
    one_shot_at(clips[clip], posSound, volume);
}

// Plays a random clip but not the same index twice running. With three clips and a previous index
// of 1, a draw of 1 is thrown away and 0 or 2 is played. The previous index is kept per component,
// not per list, so alternating between lists also avoids the index last used in the other.
void soundGame::GeneralSound(const Clips& sonidoGeneral, float vol, Ref<Object> pos, bool s3D) {
    const int n = static_cast<int>(sonidoGeneral.size());
    if (n == 0) return;
    int index = 0;
    // A single clip must skip the redraw loop: once index 0 had been played, the loop would never
    // end.
    if (n > 1) {
        do {
            index = engine::Random::range(0, n);
        } while (index == numeroAnterior);
    }
    numeroAnterior = index;
    one_shot_at(sonidoGeneral[index], pos, vol);
}

// Builds a throwaway source at the given position, with the distances and volume set before the
// clip starts. The returned pointer is for short use only, since the object is already scheduled
// for destruction.
Object* soundGame::PlayClickAtPoint(const std::shared_ptr<AudioClip>& c, engine::Transform& pos, float vol,
                                     float minDistance, float maxDistance) {
    Object& o = world().create_object("SoundGame");
    o.transform().set_position(pos.position());
    auto& s = o.add_component<engine::AudioSource>();
    s.play_on_awake = false;
    s.set_volume(vol);
    s.min_distance = minDistance;
    s.max_distance = maxDistance;
    s.spatial_blend = 1.0f;
    s.spread = 180.0f;
    if (c) s.play_one_shot(c);
    // The clip's length is the delay, so a 2.5 s clip keeps its object for 2.5 s. Without a clip
    // the delay is 0.
    world().destroy(o, c ? c->length() : 0.0f);
    return &o;
}

// Like PlayClickAtPoint, but position, volume and distances come from this component's fields,
// which must be set beforehand, and the rolloff is linear. Returns null when no position is set,
// so callers must check the result.
Object* soundGame::PlayClickPoint(std::shared_ptr<AudioClip> c) {
    engine::Transform* at = posAudioSource.get();
    if (!at) {
        engine::log::warn("soundGame on \"{}\": PlayClickPoint without posAudioSource", name());
        return nullptr;
    }
    Object& o = world().create_object("SoundGame");
    o.transform().set_position(at->position());
    auto& s = o.add_component<engine::AudioSource>();
    s.play_on_awake = false;
    s.set_volume(volAudioSource);
    s.min_distance = minAudioSource;
    s.max_distance = maxAudioSource;
    s.rolloff = engine::AudioRolloff::linear;
    if (c) s.play_one_shot(c);
    world().destroy(o, c ? c->length() : 0.0f);
    return &o;
}

// An empty reference clears the position, after which PlayClickPoint warns and plays nothing until
// a new one is set.
void soundGame::SetPosAudioSource(Ref<Object> o) {
    if (Object* p = o.get())
        posAudioSource = &p->transform();
    else
        posAudioSource.reset();
}

// Plays at posSound with a fixed volume of 0.7, where FreeSoundWithVol uses the volume1 field.
// Both ignore a null clip silently.
void soundGame::FreeSound(std::shared_ptr<AudioClip> sonido) {
    if (sonido) one_shot_at(sonido, posSound, 0.7f);
}

void soundGame::FreeSoundWithVol(std::shared_ptr<AudioClip> sonido) {
    if (sonido) one_shot_at(sonido, posSound, volume1);
}

// ---- ListenerControl ----------------------------------------------------------------------------

void ListenerControl::awake() { engine::AudioListener::set_volume(1.0f); }

void ListenerControl::SetVolume(float vol) {
    // Without this stop, two fades would both write the listener volume every frame. The new fade
    // starts from the volume reached so far, so there is no jump.
    stop_routine("Volume");
    start_routine(Volume(vol), "Volume");
}

// t runs from 0 to 1 at velocidad per second, so 0.5 gives a fade of about two seconds. Going from
// 1.0 to 0.2, t = 0.25 gives 0.8. velocidad must be above zero, or the loop never reaches its end.
engine::Routine ListenerControl::Volume(float target) {
    const float from = engine::AudioListener::volume();
    float t = 0.0f;
    while (t < 1.0f) {
        engine::AudioListener::set_volume(engine::mathf::lerp(from, target, t));
        co_await engine::next_frame();
        t += velocidad * engine::Time::delta();
    }
    // The exact target: a revive must not leave the world at 0.9.
    engine::AudioListener::set_volume(target);
}

// ---- RandomSound --------------------------------------------------------------------------------

void RandomSound::HandleEjecutar() {
    // Keeps a single loop running. The restart also begins a new wait, dropping what was left of
    // the old one.
    stop_routine("Ejecutar");
    start_routine(Ejecutar(), "Ejecutar");
}

void RandomSound::StopHandleEjecutar() { stop_routine("Ejecutar"); }

// Finds where the sound should come from: the controller's camera object first, then a camera
// among the player's children, then the player itself. Null only when there is no player.
Object* RandomSound::camera_object() const {
    Object* p = jugador.get();
    if (!p) return nullptr;
    // The controller's camera object: the player carries other cameras (the examine view's, the
    // second one) that need not be where the ears are.
    if (auto* c = p->get_component<controlador>(); c && c->camaraObj) return c->camaraObj.get();
    if (auto* cam = p->get_component_in_children<engine::Camera>(true)) return &cam->object();
    return p;
}

engine::Routine RandomSound::Ejecutar() {
    // Set once per start, so changing noRandomTimeInterval takes effect at the next
    // HandleEjecutar. timeInterval is read again each round.
    extraTime = noRandomTimeInterval ? 0.0f : 5.0f;
    // Tested only between rounds: clearing ejecutar during a wait still lets that round play and
    // fire its event. StopHandleEjecutar is the way to cut the wait short.
    while (ejecutar) {
        // An interval of 20 gives waits of 15 to 25 seconds. An interval of 3 gives -2 to 8, and
        // the negative part is raised to 0.
        float wait = engine::Random::range(timeInterval - extraTime, timeInterval + extraTime);
        co_await engine::wait_seconds(std::max(wait, 0.0f));
        if (!sonido.empty()) {
            const auto& c = sonido[engine::Random::range(0, static_cast<int>(sonido.size()))];
            // Looked up after the wait, so the clip plays where the camera is now, not where it
            // was when the round began.
            if (Object* at = camera_object())
                engine::play_clip_at_point(c, at->transform().position(), volume);
            else
                engine::log::warn("RandomSound on \"{}\": no player to play at", name());
        }
        // Its sounds never play through a source of its own.
        if (auto* s = get_component<engine::AudioSource>()) world().destroy(*s);
        // Fires every round, even when the clip list is empty or no player was found.
        evento.invoke();
    }
}

// ---- registration -------------------------------------------------------------------------------

ENGINE_COMPONENT(soundGame, engine::Behaviour, [](auto& t) {
    t.field("LockSound", &soundGame::LockSound)
        .field("KnockSound", &soundGame::KnockSound)
        .field("OpenSound", &soundGame::OpenSound)
        .field("CloseSound", &soundGame::CloseSound)
        .field("OpenFridge", &soundGame::OpenFridge)
        .field("CloseFridge", &soundGame::CloseFridge)
        .field("OpenCupRope", &soundGame::OpenCupRope)
        .field("CloseCupRope", &soundGame::CloseCupRope)
        .field("OpenDrawer", &soundGame::OpenDrawer)
        .field("CloseDrawer", &soundGame::CloseDrawer)
        .field("PickSound", &soundGame::PickSound)
        .field("TakePhotoSound", &soundGame::TakePhotoSound)
        .field("LeavePhotoSound", &soundGame::LeavePhotoSound)
        .field("posSound", &soundGame::posSound)
        .field("clip", &soundGame::clip)
        .field("volume", &soundGame::volume)
        .field("volume1", &soundGame::volume1)
        .field("numeroAnterior", &soundGame::numeroAnterior)
        .field("volAudioSource", &soundGame::volAudioSource)
        .field("minAudioSource", &soundGame::minAudioSource)
        .field("maxAudioSource", &soundGame::maxAudioSource)
        .field("posAudioSource", &soundGame::posAudioSource)
        .method("SoundBlock", &soundGame::SoundBlock)
        .method("SoundKnock", &soundGame::SoundKnock)
        .method("SoundOpen", &soundGame::SoundOpen)
        .method("SoundClose", &soundGame::SoundClose)
        .method("SoundOpenFridge", &soundGame::SoundOpenFridge)
        .method("SoundCloseFridge", &soundGame::SoundCloseFridge)
        .method("SoundOpenCupRope", &soundGame::SoundOpenCupRope)
        .method("SoundCloseCupRope", &soundGame::SoundCloseCupRope)
        .method("SoundOpenDrawer", &soundGame::SoundOpenDrawer)
        .method("SoundCloseDrawer", &soundGame::SoundCloseDrawer)
        .method("SoundPick", &soundGame::SoundPick)
        .method("SoundLookPicture", &soundGame::SoundLookPicture)
        .method("SoundLookPicture1", &soundGame::SoundLookPicture1)
        .method("PlayClickPoint", &soundGame::PlayClickPoint)
        .method("SetVolume", &soundGame::SetVolume)
        .method("SetMinDistance", &soundGame::SetMinDistance)
        .method("SetMaxDistance", &soundGame::SetMaxDistance)
        .method("SetPosAudioSource", &soundGame::SetPosAudioSource)
        .method("FreeSound", &soundGame::FreeSound)
        .method("FreeSoundWithVol", &soundGame::FreeSoundWithVol)
        .method("Volumen", &soundGame::Volumen)
        .method("Pos", &soundGame::Pos);
});

ENGINE_COMPONENT(ListenerControl, engine::Behaviour, [](auto& t) {
    t.field("velocidad", &ListenerControl::velocidad)
        .method("SetVolume", &ListenerControl::SetVolume)
        .method("SetVelocidad", &ListenerControl::SetVelocidad)
        .routine("Volume", &ListenerControl::Volume);
});

// The routine is registered under the same name that HandleEjecutar and StopHandleEjecutar use to
// start and stop it; keep them in step.
ENGINE_COMPONENT(RandomSound, engine::Behaviour, [](auto& t) {
    t.field("timeInterval", &RandomSound::timeInterval)
        .field("noRandomTimeInterval", &RandomSound::noRandomTimeInterval)
        .field("extraTime", &RandomSound::extraTime)
        .field("volume", &RandomSound::volume)
        .field("sonido", &RandomSound::sonido)
        .field("ejecutar", &RandomSound::ejecutar)
        .field("jugador", &RandomSound::jugador)
        .field("evento", &RandomSound::evento)
        .method("HandleEjecutar", &RandomSound::HandleEjecutar)
        .method("StopHandleEjecutar", &RandomSound::StopHandleEjecutar)
        .method("IntervaloTiempo", &RandomSound::IntervaloTiempo)
        .routine("Ejecutar", &RandomSound::Ejecutar);
});

}  // namespace game
