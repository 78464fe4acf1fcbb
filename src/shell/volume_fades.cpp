/*
 * Fades the volume of audio sources with coroutines that take one step, wait and look at their
 * source again, since it may be destroyed in between. Four components do this in different ways: a
 * timed tween, per-frame steps between two limits, 0.1 s steps that can switch the object off, and
 * per-frame steps that a newer request cuts short. On top of them sits a switch that raises one
 * set of faders and lowers another when the player enters the first of its zones, and swaps them
 * back on leaving the last. Limits are clamped to what a source can hold before a fade starts,
 * because the loops run until the source reaches them.
 */
#include "shell/volume_fades.h"

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"

#include <algorithm>

namespace game {

using engine::AudioSource;
using engine::Ref;
using engine::Time;
using engine::mathf::clamp01;
using engine::mathf::lerp;

namespace {
// From the source's volume to `target`, linearly, at `speed` (read each frame, so a new speed set
// while it runs takes effect) of the way per second.
engine::Routine tween(Ref<AudioSource> src, float target, const float& speed) {
    // The start volume is read once and t runs from 0 to 1, so the duration depends on speed alone
    // and not on the distance. From 0.2 to 1.0 at speed 0.5 the fade takes about two seconds and
    // stands at 0.6 after the first. The speed is a reference into the calling component, which
    // has to outlive the routine.
    const float from = src->volume();
    float t = 0.0f;
    while (t < 1.0f) {
        src->set_volume(lerp(from, target, t));
        co_await engine::next_frame();
        if (!src) co_return;
        t += speed * Time::delta();
    }
}
}  // namespace

// ---- SetVolume ----------------------------------------------------------------------------------

void SetVolume::awake() {
    // Unlocks before the automatic fade on the next line, which SetVolumeTo1 would otherwise
    // refuse.
    block = false;
    if (autoSetVol) SetVolumeTo(volume);
}

// Stops the tween by its routine name before starting the next, so two tweens never write the same
// source and the latest request wins. The name has to match the one given to start_routine.
void SetVolume::SetVolumeTo(float v) {
    stop_routine("SetVolumeTo1");
    start_routine(SetVolumeTo1(v), "SetVolumeTo1");
}

engine::Routine SetVolume::SetVolumeTo1(float target) {
    // While blocked a request still ends the running tween: the volume stays where it was left.
    if (block) co_return;
    Ref<AudioSource> src = get_component<AudioSource>();
    if (!src) co_return;
    // Already at the target, nothing else happens either: no play, no stop and no destroy.
    if (src->volume() == target) co_return;
    // A silent source has to be started before it can be heard rising. A request for zero doesn't
    // start one.
    if (target > 0.0f && !src->is_playing()) src->play();
    co_await tween(src, target, velocidad);
    if (!src) co_return;
    // Only a fade to zero ends the sound. With destruir set the whole object goes, otherwise the
    // source just stops; a fade to 0.3 leaves both alone.
    if (target <= 0.0f && src->is_playing()) {
        if (destruir)
            world().destroy(object());
        else
            src->stop();
    }
}

// ---- fadeSonidoUpdate ---------------------------------------------------------------------------

void fadeSonidoUpdate::awake() {
    // Limits past what a source can hold would keep a fade running for ever.
    volMin = clamp01(volMin);
    volMax = clamp01(volMax);
    // Comes after the clamping because the raise compares the source with volMax.
    if (autoSubir) Subir(velocidad);
}

// With cantidad at its default of 0 the first enabling is merely counted, which leaves that raise
// to autoSubir in awake. Each later enabling raises again at the last speed used, since Subir and
// Bajar both store theirs in velocidad.
void fadeSonidoUpdate::on_enable() {
    if (cantidad > 0) Subir(velocidad);
    ++cantidad;
}

// Clamped for the same reason as in awake. The loops compare with the limit on every frame, so a
// fade that is already running heads for the new one.
void fadeSonidoUpdate::MaxVol(float v) { volMax = clamp01(v); }
void fadeSonidoUpdate::MinVol(float v) { volMin = clamp01(v); }

// The speed is stored before the running check, so repeating the request during a raise changes
// its pace without starting a second routine. Two of them would each add their step and double the
// rate.
void fadeSonidoUpdate::Subir(float v) {
    velocidad = v;
    if (ejecutandoSubir) return;
    ejecutandoSubir = true;
    ejecutandoBajar = false;
    start_routine(SubirVolume(), "SubirVolume");
}

// Mirror of Subir. Swapping the flags lets a later Subir through, while the opposite routine is
// stopped by BajarVolume itself when it begins.
void fadeSonidoUpdate::Bajar(float v) {
    velocidad = v;
    if (ejecutandoBajar) return;
    ejecutandoBajar = true;
    ejecutandoSubir = false;
    start_routine(BajarVolume(), "BajarVolume");
}

void fadeSonidoUpdate::SetVolumeTo(float amount) {
    // The running flags stay as they are: a raise stopped here still counts as running.
    stop_routine("SubirVolume");
    // All three routines write the same source, so each is stopped before the tween takes over.
    stop_routine("BajarVolume");
    stop_routine("SetVolume1");
    start_routine(SetVolume1(amount), "SetVolume1");
}

engine::Routine fadeSonidoUpdate::SubirVolume() {
    stop_routine("BajarVolume");
    Ref<AudioSource> src = get_component<AudioSource>();
    if (!src) {
        // Without a source the flag is cleared again, or every later Subir would return early as
        // if a raise were under way.
        ejecutandoSubir = false;
        co_return;
    }
    if (!src->is_playing()) src->play();
    while (src->volume() < volMax) {
        // The speed is volume per second: at 0.25 a raise from 0 to 1 takes about four seconds,
        // whatever the frame rate.
        src->set_volume(src->volume() + velocidad * Time::delta());
        co_await engine::next_frame();
        if (!src) co_return;
    }
    ejecutandoSubir = false;
}

engine::Routine fadeSonidoUpdate::BajarVolume() {
    stop_routine("SubirVolume");
    Ref<AudioSource> src = get_component<AudioSource>();
    if (!src) {
        ejecutandoBajar = false;
        co_return;
    }
    while (src->volume() > volMin) {
        src->set_volume(src->volume() - velocidad * Time::delta());
        co_await engine::next_frame();
        if (!src) co_return;
    }
    // A lowering that ends at a volMin above zero leaves the source playing quietly. The destroy
    // below doesn't depend on the level reached, and it comes last because it takes this component
    // with it.
    if (src->volume() <= 0.0f) src->stop();
    ejecutandoBajar = false;
    if (destruir) world().destroy(object());
}

// Unlike SetVolumeTo1 it has no early return when the volume already matches. A request for zero
// on a source that is playing at zero still runs its course, half a second at speed 2, and then
// stops it.
engine::Routine fadeSonidoUpdate::SetVolume1(float target) {
    Ref<AudioSource> src = get_component<AudioSource>();
    if (!src) co_return;
    if (target > 0.0f && !src->is_playing()) src->play();
    co_await tween(src, target, velocidad);
    if (!src) co_return;
    if (target <= 0.0f && src->is_playing()) src->stop();
    if (destruir) world().destroy(object());
}

// ---- fadeSonido ---------------------------------------------------------------------------------

void fadeSonido::awake() {
    volMin = clamp01(volMin);
    volMax = clamp01(volMax);
    if (autoSubir) Subir(velocidad);
}

// The ambience switch relies on this: raise() stores a speed in velocidad and activates the
// object, and the fade starts from here. The first enabling only counts when cantidad starts at 0.
void fadeSonido::on_enable() {
    if (cantidad > 0) Subir(velocidad);
    ++cantidad;
}

void fadeSonido::MaxVol(float volumeMaximo) { volMax = clamp01(volumeMaximo); }

// The rate of the current fade is kept in vel, apart from velocidad, which stays the rate for the
// next enabling. The flags are set before the routine starts because its loop runs only while
// subir is set and bajar is clear.
void fadeSonido::Subir(float velocity) {
    vel = velocity;
    stop_routine("BajarVolume");
    bajar = false;
    subir = true;
    start_routine(SubirVolume(), "SubirVolume");
}

void fadeSonido::Bajar(float velocity) {
    vel = velocity;
    stop_routine("SubirVolume");
    bajar = true;
    subir = false;
    // Switched off once silent: there is nothing left to lower.
    if (object().active_in_hierarchy()) start_routine(BajarVolume(), "BajarVolume");
}

// Each 0.1 s step adds vel times one frame's duration, not vel per second. A step that passes
// the limit finishes the fade at the limit: stopping short would leave the ambience one step off
// its limit, and a lowering that stops short never switches its silent object off.
engine::Routine fadeSonido::SubirVolume() {
    Ref<AudioSource> s = source;
    if (!s) co_return;
    // The level is summed up in a local and not read back from the source at each step. With vel
    // at 1 and frames of 0.016 s a step adds 0.016, so rising from 0 to 1 takes about 63 steps, a
    // little over six seconds.
    float a = s->volume();
    if (!(a < volMax)) co_return;
    while (subir && !bajar) {
        s->set_volume(std::min(a, volMax));
        if (s->volume() >= volMax) {
            s->set_volume(volMax);
            subir = false;
            co_return;
        }
        // Bajar can flip the flags during this wait; the loop condition then ends the raise before
        // it writes again.
        co_await engine::wait_seconds(0.1f);
        if (!s) co_return;
        a += vel * Time::delta();
    }
}

engine::Routine fadeSonido::BajarVolume() {
    Ref<AudioSource> s = source;
    if (!s) co_return;
    float a = s->volume();
    if (!(a > volMin)) co_return;
    while (bajar && !subir) {
        s->set_volume(std::max(a, volMin));
        // Within 0.01 of the limit the fade snaps to it. With volMin 0 and steps of 0.016, a level
        // of 0.024 drops to 0.008, is set to 0 and the object is switched off. With volMin 0.1 it
        // settles at 0.1 and the object stays active, as only levels up to 0.02 count as silent.
        if (s->volume() <= volMin + 0.01f) {
            s->set_volume(volMin);
            if (s->volume() <= 0.02f) object().set_active(false);
            bajar = false;
            co_return;
        }
        co_await engine::wait_seconds(0.1f);
        if (!s) co_return;
        a -= vel * Time::delta();
    }
}

// ---- fadeVolume ---------------------------------------------------------------------------------

void fadeVolume::awake() {
    MaxVolume = clamp01(MaxVolume);
    MinVolume = clamp01(MinVolume);
}

void fadeVolume::start() {
    if (In) fadeIn();
}

void fadeVolume::fadeIn() {
    detener = true;
    start_routine(Sumar(), "Sumar");
}

// The flag goes up before the new routine starts, to end whichever fade is running, a raise or an
// earlier lowering.
void fadeVolume::fadeOut() {
    detener = true;
    start_routine(Restar(), "Restar");
}

// Removes the object in DestroyObj, which need not be the one carrying this component. An empty
// reference is ignored.
void fadeVolume::destroy() {
    if (engine::Object* o = DestroyObj.get()) world().destroy(*o);
}

// A request sets `detener`; the new fade clears it after its one-frame wait, so an older fade
// still running sees it after its next step and ends.
engine::Routine fadeVolume::Sumar() {
    co_await engine::next_frame();
    detener = false;
    while (true) {
        AudioSource* s = sonido.get();
        if (!s) co_return;
        // A step may pass the limit, and the next pass corrects it: with MaxVolume 0.8, a volume
        // of 0.79 plus 0.02 gives 0.81, which is then set to 0.8. A source that starts above the
        // limit is brought down to it at once.
        if (!(s->volume() < MaxVolume)) {
            s->set_volume(MaxVolume);
            co_return;
        }
        s->set_volume(s->volume() + velocidad * Time::delta());
        if (detener) co_return;
        co_await engine::next_frame();
    }
}

engine::Routine fadeVolume::Restar() {
    co_await engine::next_frame();
    detener = false;
    while (true) {
        AudioSource* s = sonido.get();
        if (!s) co_return;
        if (!(s->volume() > MinVolume)) {
            s->set_volume(MinVolume);
            // Reached only when the lowering gets to its limit. One that is cut short by a newer
            // request returns below and destroys nothing.
            if (autoDestroy) destroy();
            co_return;
        }
        s->set_volume(s->volume() - velocidad * Time::delta());
        if (detener) co_return;
        co_await engine::next_frame();
    }
}

// ---- ambience switch ----------------------------------------------------------------------------

namespace {
// Raises a fader; an inactive ambience object is switched on instead, and its fader raises it as
// every re-enabling does.
void raise(const Ref<engine::Object>& obj, const Ref<fadeSonido>& fader, float rate) {
    engine::Object* o = obj.get();
    fadeSonido* f = fader.get();
    if (!o || !f) {
        engine::log::warn("ambience switch: an object or its fader is missing");
        return;
    }
    if (o->active_self()) {
        f->Subir(rate);
    } else {
        // The speed has to be in place before the activation, because on_enable reads it while the
        // object is being switched on.
        f->velocidad = rate;
        o->set_active(true);
    }
}
}  // namespace

// Clears the slots but keeps their number, which is the number of zones the player can be inside
// at once.
void triggerSoundChange::awake() { std::fill(ocupadoTrigger.begin(), ocupadoTrigger.end(), false); }

void triggerSoundChange::Secuencia() {
    // Acts only on the first entry and the last exit.
    if (cantidad != 0) return;
    // The slots tell an entry from an exit. Entering A switches, as its slot is taken while the
    // count is still 0; entering B and then leaving A do nothing, with the count at 1 both times;
    // leaving B finds count 0 and no slot taken, and switches back.
    if (std::find(ocupadoTrigger.begin(), ocupadoTrigger.end(), true) != ocupadoTrigger.end())
        CambiarSonido();
    else
        VolverSonido();
}

void triggerSoundChange::CambiarSonido() {
    // sonidoSubir and soundUp are parallel lists, so an object and its fader share an index. An
    // object without a matching fader gets an empty reference, which raise() logs and skips.
    for (std::size_t k = 0; k < sonidoSubir.size(); ++k)
        raise(sonidoSubir[k], k < soundUp.size() ? soundUp[k] : Ref<fadeSonido>(), rate(0));
    for (auto& f : soundDown)
        if (fadeSonido* d = f.get()) d->Bajar(rate(1));
}

// Each set keeps its own rate in both directions: rate(0) for the raised set, rate(1) for the
// other. A missing entry counts as 1.
void triggerSoundChange::VolverSonido() {
    for (auto& f : soundUp)
        if (fadeSonido* u = f.get()) u->Bajar(rate(0));
    for (std::size_t k = 0; k < sonidoBajar.size(); ++k)
        raise(sonidoBajar[k], k < soundDown.size() ? soundDown[k] : Ref<fadeSonido>(), rate(1));
}

void triggerSound::on_trigger_enter(engine::Collider& other) {
    if (!other.compare_tag("Player") || inside_) return;
    triggerSoundChange* c = control.get();
    if (!c) return;
    for (i = 0; i < static_cast<int>(c->ocupadoTrigger.size()); ++i)
        if (!c->ocupadoTrigger[i]) break;
    // The zone then stays uncounted: inside_ is still false, so its exit is ignored as well and
    // the count remains balanced.
    if (i >= static_cast<int>(c->ocupadoTrigger.size())) return;  // every slot taken
    c->ocupadoTrigger[i] = true;
    // Must run before the count goes up, since Secuencia acts only at 0. The slot is marked first
    // so that it sees an entry.
    c->Secuencia();
    ++c->cantidad;
    id = i;
    inside_ = true;
}

void triggerSound::on_trigger_exit(engine::Collider& other) {
    if (!other.compare_tag("Player") || !inside_) return;
    inside_ = false;
    triggerSoundChange* c = control.get();
    if (!c) return;
    // Count and slot are both released before Secuencia runs, the reverse of the order on entry,
    // so that the last exit finds 0 and no taken slot.
    c->cantidad = std::max(0, c->cantidad - 1);
    if (id >= 0 && id < static_cast<int>(c->ocupadoTrigger.size())) c->ocupadoTrigger[id] = false;
    c->Secuencia();
}

// The three lists are matched by index and the first object with the name is the one acted on; a
// duplicate further down is never reached. A missing speed counts as 1.
void ControlSonido::SonidoRecibir(const std::string& nombre, bool subir) {
    for (std::size_t k = 0; k < sonidos.size(); ++k) {
        engine::Object* o = sonidos[k].get();
        if (!o || o->name() != nombre) continue;
        Ref<fadeSonido> f = k < sonidoComando.size() ? sonidoComando[k] : Ref<fadeSonido>();
        float v = k < Velocidad.size() ? Velocidad[k] : 1.0f;
        if (subir)
            raise(sonidos[k], f, v);
        else if (fadeSonido* d = f.get())
            d->Bajar(v);
        return;
    }
}

// ---- registration -------------------------------------------------------------------------------

ENGINE_COMPONENT(SetVolume, engine::Behaviour, [](auto& t) {
    t.field("velocidad", &SetVolume::velocidad)
        .field("volume", &SetVolume::volume)
        .field("destruir", &SetVolume::destruir)
        .field("autoSetVol", &SetVolume::autoSetVol)
        .field("block", &SetVolume::block)
        .method("SetVolumeTo", &SetVolume::SetVolumeTo)
        .method("SetVelocidad", &SetVolume::SetVelocidad)
        .method("Block", &SetVolume::Block)
        .routine("SetVolumeTo1", &SetVolume::SetVolumeTo1);
});

ENGINE_COMPONENT(fadeSonidoUpdate, engine::Behaviour, [](auto& t) {
    t.field("volMin", &fadeSonidoUpdate::volMin)
        .field("volMax", &fadeSonidoUpdate::volMax)
        .field("velocidad", &fadeSonidoUpdate::velocidad)
        .field("autoSubir", &fadeSonidoUpdate::autoSubir)
        .field("cantidad", &fadeSonidoUpdate::cantidad)
        .field("ejecutandoSubir", &fadeSonidoUpdate::ejecutandoSubir)
        .field("ejecutandoBajar", &fadeSonidoUpdate::ejecutandoBajar)
        .field("destruir", &fadeSonidoUpdate::destruir)
        .method("Subir", &fadeSonidoUpdate::Subir)
        .method("Bajar", &fadeSonidoUpdate::Bajar)
        .method("SetVolumeTo", &fadeSonidoUpdate::SetVolumeTo)
        .method("Velocidad", &fadeSonidoUpdate::Velocidad)
        .method("MaxVol", &fadeSonidoUpdate::MaxVol)
        .method("MinVol", &fadeSonidoUpdate::MinVol)
        .routine("SubirVolume", &fadeSonidoUpdate::SubirVolume)
        .routine("BajarVolume", &fadeSonidoUpdate::BajarVolume)
        .routine("SetVolume1", &fadeSonidoUpdate::SetVolume1);
});

ENGINE_COMPONENT(fadeSonido, engine::Behaviour, [](auto& t) {
    t.field("volMin", &fadeSonido::volMin)
        .field("volMax", &fadeSonido::volMax)
        .field("velocidad", &fadeSonido::velocidad)
        .field("vel", &fadeSonido::vel)
        .field("source", &fadeSonido::source)
        .field("autoSubir", &fadeSonido::autoSubir)
        .field("bajar", &fadeSonido::bajar)
        .field("subir", &fadeSonido::subir)
        .field("cantidad", &fadeSonido::cantidad)
        .method("Subir", &fadeSonido::Subir)
        .method("Bajar", &fadeSonido::Bajar)
        .method("MaxVol", &fadeSonido::MaxVol)
        .routine("SubirVolume", &fadeSonido::SubirVolume)
        .routine("BajarVolume", &fadeSonido::BajarVolume);
});

ENGINE_COMPONENT(fadeVolume, engine::Behaviour, [](auto& t) {
    t.field("sonido", &fadeVolume::sonido)
        .field("velocidad", &fadeVolume::velocidad)
        .field("MaxVolume", &fadeVolume::MaxVolume)
        .field("MinVolume", &fadeVolume::MinVolume)
        .field("DestroyObj", &fadeVolume::DestroyObj)
        .field("In", &fadeVolume::In)
        .field("detener", &fadeVolume::detener)
        .field("autoDestroy", &fadeVolume::autoDestroy)
        .method("fadeIn", &fadeVolume::fadeIn)
        .method("fadeOut", &fadeVolume::fadeOut)
        .method("destroy", &fadeVolume::destroy)
        .method("Velocidad", &fadeVolume::Velocidad)
        .routine("Sumar", &fadeVolume::Sumar)
        .routine("Restar", &fadeVolume::Restar);
});

ENGINE_COMPONENT(triggerSoundChange, engine::Behaviour, [](auto& t) {
    // Plain bools in a growable list: std::vector<bool> has no element references to load into.
    t.info().fields["ocupadoTrigger"] = engine::FieldInfo{
        "ocupadoTrigger", [](void* self, const engine::Json& j, engine::LoadContext& ctx) {
            // The flags are read as numbers and converted, nonzero becoming true. The length of
            // the list sets the number of slots, so five entries allow five overlapping zones. On
            // a failed load the existing slots stay untouched.
            std::vector<int> flags;
            if (!engine::Codec<std::vector<int>>::load(flags, j, ctx)) return false;
            auto& out = static_cast<triggerSoundChange*>(self)->ocupadoTrigger;
            out.assign(flags.begin(), flags.end());
            return true;
        }};
    t.field("sonidoSubir", &triggerSoundChange::sonidoSubir)
        .field("soundUp", &triggerSoundChange::soundUp)
        .field("sonidoBajar", &triggerSoundChange::sonidoBajar)
        .field("soundDown", &triggerSoundChange::soundDown)
        .field("velocidad", &triggerSoundChange::velocidad)
        .field("cantidad", &triggerSoundChange::cantidad)
        .method("Secuencia", &triggerSoundChange::Secuencia)
        .method("CambiarSonido", &triggerSoundChange::CambiarSonido)
        .method("VolverSonido", &triggerSoundChange::VolverSonido);
});

// inside_ isn't registered: it is live state that the trigger callbacks keep.
ENGINE_COMPONENT(triggerSound, engine::Behaviour, [](auto& t) {
    t.field("control", &triggerSound::control).field("i", &triggerSound::i).field("id", &triggerSound::id);
});

ENGINE_COMPONENT(ControlSonido, engine::Behaviour, [](auto& t) {
    t.field("sonidos", &ControlSonido::sonidos)
        .field("sonidoComando", &ControlSonido::sonidoComando)
        .field("Velocidad", &ControlSonido::Velocidad);
});

}  // namespace game
