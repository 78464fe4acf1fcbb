/*
 * Plays enemy sounds in three ways. SonidoEnemigo creates a temporary object for each one-shot and
 * has it destroyed after the clip's length. StepEnemiy keeps the clip set of the ground in update,
 * and Step plays from that set on the enemy's own source. ChaseSound fires an event to start the
 * music, at most once per cooldown, and passes volume changes to a fader. The clip picks of the
 * first two go through draw, which avoids repeating the last index.
 */
#include "enemies/enemy_sounds.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "shell/volume_fades.h"

namespace game {

using engine::AudioClip;
using engine::Object;

// ---- the enemy sound service

int SonidoEnemigo::draw(int n, int& last) {
    // An empty set gives -1 and leaves `last` as it was; callers test for it before indexing.
    if (n <= 0) return -1;
    int i = engine::Random::range(0, n);
    // Bounded: a generator that keeps repeating cannot hang the frame; the next index is as good.
    for (int tries = 0; n > 1 && i == last && tries < 16; ++tries) i = engine::Random::range(0, n);
    // Reached when all 16 redraws repeat; the index wraps, so with n 3 and last 2 it gives 0.
    if (n > 1 && i == last) i = (last + 1) % n;
    last = i;
    return i;
}

Object* SonidoEnemigo::one_shot(const char* name, const std::shared_ptr<AudioClip>& clip, engine::Transform& pos,
                                float volumen) {
    if (!clip) return nullptr;
    Object& o = world().create_object(name);
    o.transform().set_position(pos.position());
    auto& s = o.add_component<engine::AudioSource>();
    // Playback is started by the play call below, once volume and clip are set.
    s.play_on_awake = false;
    s.set_volume(volumen);
    s.set_clip(clip);
    s.play();
    // The world destroys the object after the clip's length, so the returned pointer must not be
    // kept beyond that.
    world().destroy(o, clip->length());
    return &o;
}

Object* SonidoEnemigo::AudioClickAtPoint(const EnemyClips& clips, float volumen, engine::Transform& pos,
                                         float minDistance, float maxDistance) {
    // This history is separate from the NumeroAnterio that GeneralSound uses, so picks in one do
    // not affect the other.
    int i = draw(static_cast<int>(clips.size()), lastNumber);
    if (i < 0) return nullptr;
    Object* o = one_shot("AudioClickAtPoint", clips[static_cast<std::size_t>(i)], pos, volumen);
    // one_shot returns null when the drawn slot holds no clip.
    if (auto* s = o ? o->get_component<engine::AudioSource>() : nullptr) {
        s->min_distance = minDistance;
        s->max_distance = maxDistance;
    }
    return o;
}

Object* SonidoEnemigo::OneAudioClickAtPoint(const std::shared_ptr<AudioClip>& clip, float volumen,
                                            engine::Transform& pos, float minDistance, float maxDistance) {
    Object* o = one_shot("OneAudio", clip, pos, volumen);
    if (auto* s = o ? o->get_component<engine::AudioSource>() : nullptr) {
        s->min_distance = minDistance;
        s->max_distance = maxDistance;
    }
    return o;
}

namespace {
void copy_distances(engine::AudioSource& to, const engine::AudioSource* from) {
    // Without a reference source the new one keeps the distances and rolloff it was created with.
    if (!from) return;
    to.min_distance = from->min_distance;
    to.max_distance = from->max_distance;
    to.copy_rolloff_from(*from);
}
}  // namespace

Object* SonidoEnemigo::GeneralSound(const EnemyClips& clips, engine::Transform& pos,
                                    engine::AudioSource* referenciaSource, float volumen) {
    int i = draw(static_cast<int>(clips.size()), NumeroAnterio);
    if (i < 0) return nullptr;
    Object* o = one_shot("GeneralSound", clips[static_cast<std::size_t>(i)], pos, volumen);
    if (auto* s = o ? o->get_component<engine::AudioSource>() : nullptr) copy_distances(*s, referenciaSource);
    return o;
}

Object* SonidoEnemigo::GeneralSoundOneClip(const std::shared_ptr<AudioClip>& clip, float volumen,
                                           engine::Transform& pos, engine::AudioSource* referenciaSource) {
    Object* o = one_shot("GeneralSound", clip, pos, volumen);
    if (auto* s = o ? o->get_component<engine::AudioSource>() : nullptr) copy_distances(*s, referenciaSource);
    return o;
}

// ---- footsteps

void StepEnemiy::update() {
    if (!start || !end) return;
    // When the line meets no ground, the previous clip set stays in use.
    if (!engine::Physics::linecast(start->position(), end->position(), hit, layer)) return;
    // For 0.4 s after a step the set is left alone, as Step would not play in that time either.
    if (engine::Time::time() < tiempo) return;
    const std::string& t = hit.tag;
    // An enemy has no gravel or carpet steps of its own: gravel sounds as earth, carpet as wood.
    const EnemyClips* set = t == "wood" || t == "alfombra" ? &madera : t == "concreto" ? &concreto
                          : t == "tierra" || t == "grava" ? &tierra : t == "agua" ? &agua : nullptr;
    // An unknown ground tag also keeps the previous set.
    if (!set) return;
    sonido = *set;
    volumen = 0.8f;
}

void StepEnemiy::Step() {
    // `sonido` is empty until update has met a known ground, so there are no steps before that.
    if (engine::Time::time() < tiempo || sonido.empty()) return;
    Object* e = enemigo.get();
    if (!e) return;
    // No footsteps while the animator's "atacar" is set; the pause is not restarted either.
    if (auto* a = e->get_component<engine::Animator>(); a && a->get_bool("atacar")) return;
    int i = SonidoEnemigo::draw(static_cast<int>(sonido.size()), lastNumber);
    if (auto* s = e->get_component<engine::AudioSource>()) {
        s->set_volume(volumen);
        s->play_one_shot(sonido[static_cast<std::size_t>(i)]);
    }
    // The earliest time of the next step, which limits steps to one per 0.4 s however often Step
    // is called.
    tiempo = engine::Time::time() + 0.4f;
}

// ---- chase music

void ChaseSound::StartSound(float volumen) {
    engine::AudioSource* a = audioSource.get();
    // The event fires only when the cooldown is over and the music is not already playing; a
    // missing audio source counts as not playing. The volume is passed on in either case.
    if (tiempo < engine::Time::time() && !(a && a->is_playing())) {
        evento.invoke();
        // Divided in place: from 1 the fade speed drops to about 0.33, and it stays there for
        // later ControlSound calls until UpDownVelSound or another start changes it.
        velocidad /= 3.0f;
        tiempo = engine::Time::time() + cooldown;
    }
    ControlSound(volumen);
}

void ChaseSound::ControlSound(float volumen) {
    SetVolume* f = source.get();
    if (!f) return;
    // The fader gets the current speed on each call, so a change by UpDownVelSound takes effect at
    // the next volume request.
    f->velocidad = velocidad;
    f->SetVolumeTo(volumen);
}

// ---- registration

ENGINE_COMPONENT(SonidoEnemigo, engine::Behaviour, [](auto& t) {
    t.field("lastNumber", &SonidoEnemigo::lastNumber)
        .field("NumeroAnterio", &SonidoEnemigo::NumeroAnterio)
        .field("DoorHit", &SonidoEnemigo::DoorHit)
        .field("DoorOpenHit", &SonidoEnemigo::DoorOpenHit)
        .field("HitPlayer", &SonidoEnemigo::HitPlayer)
        .field("OutPlayerHide", &SonidoEnemigo::OutPlayerHide)
        .field("RoperoOpen", &SonidoEnemigo::RoperoOpen)
        .field("RoperoClose", &SonidoEnemigo::RoperoClose)
        .field("Whoosh", &SonidoEnemigo::Whoosh);
});
// `hit` and `sonido` are not registered, as update fills them while running.
ENGINE_COMPONENT(StepEnemiy, engine::Behaviour, [](auto& t) {
    t.field("madera", &StepEnemiy::madera)
        .field("concreto", &StepEnemiy::concreto)
        .field("tierra", &StepEnemiy::tierra)
        .field("agua", &StepEnemiy::agua)
        .field("enemigo", &StepEnemiy::enemigo)
        .field("layer", &StepEnemiy::layer)
        .field("start", &StepEnemiy::start)
        .field("end", &StepEnemiy::end)
        .field("tiempo", &StepEnemiy::tiempo)
        .field("lastNumber", &StepEnemiy::lastNumber)
        .field("volumen", &StepEnemiy::volumen)
        .method("Step", &StepEnemiy::Step);
});
ENGINE_COMPONENT(ChaseSound, engine::Behaviour, [](auto& t) {
    t.field("velocidad", &ChaseSound::velocidad)
        .field("tiempo", &ChaseSound::tiempo)
        .field("source", &ChaseSound::source)
        .field("evento", &ChaseSound::evento)
        .field("audioSource", &ChaseSound::audioSource)
        .method("StartSound", &ChaseSound::StartSound)
        .method("ControlSound", &ChaseSound::ControlSound)
        .method("UpDownVelSound", &ChaseSound::UpDownVelSound);
});

}  // namespace game
