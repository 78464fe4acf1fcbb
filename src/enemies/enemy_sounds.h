#pragma once
// The enemies' sounds: the level's enemy sound service (one-shots of the Doctor's actions on
// temporary sources), an enemy's footsteps by the ground under its foot, and the chase music
// faded in and out with a restart cooldown.
#include "engine/audio/clip.h"
#include "engine/audio/source.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/event/event_list.h"
#include "engine/physics/physics.h"

#include <memory>
#include <vector>

namespace game {

class SetVolume;

using EnemyClips = std::vector<std::shared_ptr<engine::AudioClip>>;

class SonidoEnemigo : public engine::Behaviour {
public:
    int lastNumber = 0;
    int NumeroAnterio = 0;
    EnemyClips DoorHit;
    std::shared_ptr<engine::AudioClip> DoorOpenHit;
    EnemyClips HitPlayer;
    std::shared_ptr<engine::AudioClip> OutPlayerHide;
    EnemyClips RoperoOpen, RoperoClose;
    EnemyClips Whoosh;

    // Each plays once on a temporary object at `pos`, removed after the clip; an empty set plays
    // nothing and returns nullptr.
    engine::Object* AudioClickAtPoint(const EnemyClips& clips, float volumen, engine::Transform& pos, float minDistance,
                                      float maxDistance);
    engine::Object* OneAudioClickAtPoint(const std::shared_ptr<engine::AudioClip>& clip, float volumen,
                                         engine::Transform& pos, float minDistance, float maxDistance);
    engine::Object* GeneralSound(const EnemyClips& clips, engine::Transform& pos, engine::AudioSource* referenciaSource,
                                 float volumen);
    engine::Object* GeneralSoundOneClip(const std::shared_ptr<engine::AudioClip>& clip, float volumen,
                                        engine::Transform& pos, engine::AudioSource* referenciaSource);

    // A random index of a set of n, redrawn (a bounded number of times) while it equals `last`
    // when n > 1; stored back into `last`.
    static int draw(int n, int& last);

private:
    engine::Object* one_shot(const char* name, const std::shared_ptr<engine::AudioClip>& clip, engine::Transform& pos,
                             float volumen);
};

class StepEnemiy : public engine::Behaviour {
public:
    EnemyClips madera, concreto, tierra, agua;
    engine::Ref<engine::Object> enemigo;
    engine::RaycastHit hit;
    engine::LayerMask layer = engine::LayerMask(1u << 8);
    engine::Ref<engine::Transform> start, end;
    float tiempo = 0.0f;
    EnemyClips sonido;
    int lastNumber = 0;
    float volumen = 0.0f;

    void update() override;
    void Step();
};

class ChaseSound : public engine::Behaviour {
public:
    float velocidad = 1.0f;
    float tiempo = 0.0f;
    engine::Ref<SetVolume> source;
    engine::EventList evento;
    engine::Ref<engine::AudioSource> audioSource;

    static constexpr float cooldown = 25.0f;

    void StartSound(float volumen);
    void ControlSound(float volumen);
    void UpDownVelSound(float amount) { velocidad = amount; }
};

}  // namespace game
