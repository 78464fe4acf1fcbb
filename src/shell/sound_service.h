#pragma once
// The level's sound-effect service, the master-volume fader and the ambient one-shots.
#include "engine/audio/clip.h"
#include "engine/audio/source.h"
#include "engine/core/component.h"
#include "engine/event/event_list.h"

#include <memory>
#include <vector>

namespace game {

using Clips = std::vector<std::shared_ptr<engine::AudioClip>>;

class soundGame : public engine::Behaviour {
public:
    Clips LockSound, KnockSound, OpenSound, CloseSound, OpenFridge, CloseFridge, OpenCupRope, CloseCupRope,
        OpenDrawer, CloseDrawer, PickSound, TakePhotoSound, LeavePhotoSound;
    engine::Ref<engine::Object> posSound;
    int clip = 0;
    float volume = 0.0f;
    float volume1 = 0.0f;
    int numeroAnterior = 0;
    float volAudioSource = 1.0f;
    float minAudioSource = 1.0f;
    float maxAudioSource = 500.0f;
    engine::Ref<engine::Transform> posAudioSource;

    void SoundBlock(float vol) { category(LockSound, vol); }
    void SoundKnock(float vol) { category(KnockSound, vol); }
    void SoundOpen(float vol) { category(OpenSound, vol); }
    void SoundClose(float vol) { category(CloseSound, vol); }
    void SoundOpenFridge(float vol) { category(OpenFridge, vol); }
    void SoundCloseFridge(float vol) { category(CloseFridge, vol); }
    void SoundOpenCupRope(float vol) { category(OpenCupRope, vol); }
    void SoundCloseCupRope(float vol) { category(CloseCupRope, vol); }
    void SoundOpenDrawer(float vol) { category(OpenDrawer, vol); }
    void SoundCloseDrawer(float vol) { category(CloseDrawer, vol); }
    void SoundPick(float vol) { category(PickSound, vol); }
    void SoundLookPicture(float vol) { category(TakePhotoSound, vol); }
    void SoundLookPicture1(float vol) { category(LeavePhotoSound, vol); }

    // Never the index played last, whichever array that was, when the array holds two or more.
    void GeneralSound(const Clips& sonidoGeneral, float vol, engine::Ref<engine::Object> pos, bool s3D);
    // The clip once on a temporary "SoundGame" object, fully 3D, removed after the clip's length.
    engine::Object* PlayClickAtPoint(const std::shared_ptr<engine::AudioClip>& clip, engine::Transform& pos,
                                     float volume, float minDistance, float maxDistance);
    engine::Object* PlayClickPoint(std::shared_ptr<engine::AudioClip> clip);
    void SetVolume(float v) { volAudioSource = v; }
    void SetMinDistance(float d) { minAudioSource = d; }
    void SetMaxDistance(float d) { maxAudioSource = d; }
    void SetPosAudioSource(engine::Ref<engine::Object> o);
    void FreeSound(std::shared_ptr<engine::AudioClip> sonido);
    void FreeSoundWithVol(std::shared_ptr<engine::AudioClip> sonido);
    void Volumen(float vol) { volume1 = vol; }
    void Pos(engine::Ref<engine::Object> posReceived) { posSound = posReceived; }

private:
    void category(const Clips& clips, float vol);
    void one_shot_at(const std::shared_ptr<engine::AudioClip>& c, const engine::Ref<engine::Object>& at, float vol);
};

// Owns the master volume: 1 at creation, faded on request.
class ListenerControl : public engine::Behaviour {
public:
    float velocidad = 0.5f;

    void awake() override;
    void SetVolume(float vol);
    void SetVelocidad(float amount) { velocidad = amount; }
    engine::Routine Volume(float target);
};

// Ambient one-shots at the player's camera at random intervals.
class RandomSound : public engine::Behaviour {
public:
    float timeInterval = 10.0f;
    bool noRandomTimeInterval = false;
    float extraTime = 5.0f;
    float volume = 1.0f;
    Clips sonido;
    bool ejecutar = true;
    engine::Ref<engine::Object> jugador;
    engine::EventList evento;

    void HandleEjecutar();
    void StopHandleEjecutar();
    void IntervaloTiempo(float tiempo) { timeInterval = tiempo; }
    engine::Routine Ejecutar();

    // Where the sounds play: the player controller's camera object (else a camera under the player, else
    // the player itself).
    engine::Object* camera_object() const;
};

}  // namespace game
