/*
 * Runs a door that the player uses in two halves and that enemies or scene events can move
 * directly. PickUp1 chooses one action from the lock, side and open flags, walks the player to its
 * marker, starts the player's motion and, for most openings and closings, raises a pending flag.
 * SegundaParte1 is the second half: it reads those flags, plays the sound, moves the door, settles
 * openDoor and closeDoor after timed waits and calls Reset. Side triggers keep the flags that say
 * where the player stands, and a separate watcher fires an event while a Doctor has this door as
 * its target.
 */
#include "items/door.h"

#include "enemies/doctor.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "shell/sound_service.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

namespace {
// Value the door animator's "speed" goes back to after AbrirPuerta1 has played the opening at the
// caller's own speed.
constexpr float kSpeedNormal = 1.1f;
}

// ---- creation and start

void Door1::awake() {
    Control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    // openOut and closeIn each select a branch in SegundaParte1, so a leftover true would finish a
    // motion that no use had begun.
    openOut = false;
    closeIn = false;
    cantidad1 = 1;
    cantidad3 = 1;
    // The starting tag is kept because InteractuarOff and DoorObstacle1 overwrite it with
    // "Untagged"; InteractuarOn and DoorObstacle1(false) put this copy back.
    capa = object().tag();
    OutLock = true;
    if (!idLlave.empty()) object().set_name(idLlave);
}

void Door1::start() { start_routine(Inicio()); }

// Brings the animator and closeDoor into line with the starting flags. A door that is unlocked and
// open is swung open first. A door with none of knock, isLock and unlock keeps the closeDoor it
// came with.
engine::Routine Door1::Inicio() {
    if (openDoor && unlock) {
        door_estado(1);
        co_await engine::wait_seconds(0.2f);
    }
    if (knock || isLock || (unlock && !openDoor)) closeDoor = true;
}

// The close-out hold: the player stays on the pin while the camera turns to marker 3.
void Door1::late_update() {
    // CloseOut raises accion and the cerrarOut branch of SegundaParte1 drops it, so the hold lasts
    // from the start of the closing motion until the door is shut.
    if (!accion) return;
    Object* pin = entry_or(pos, 7, Ref<Object>()).get();
    Object* m3 = entry_or(pos, 3, Ref<Object>()).get();
    if (jugador && pin) {
        engine::Transform& p = jugador->transform();
        Vec3 at = p.position();
        Vec3 to = pin->transform().position();
        // Only x and z come from the pin; the player's own height is kept, so a pin placed higher
        // or lower cannot lift or sink them.
        p.set_position(Vec3(to.x, at.y, to.z));
    }
    if (Control && Control->camara && m3) Control->camara->GetAngles(40.0f, m3->transform().euler_angles().y);
}

// ---- helpers

engine::Animator* Door1::player_animator() const { return Control ? Control->animador.get() : nullptr; }

// Values used here: 0 shuts the door, 1 opens it, 2 and 3 are the locked door tried from outside
// and inside, 4 is the kick. Without an animator the call does nothing, but the callers' flags
// still change.
void Door1::door_estado(int v) {
    if (animDoor) animDoor->set_integer(estado, v);
}

void Door1::player_reset() {
    if (Control) InteractionFrame::player_idle(*Control, PuertaEstado);
}

void Door1::look(float speed, float pitch, std::size_t marker) { markers().turn_camera(Control.get(), speed, pitch, marker); }

// The first index and the entry are the same number for every action except the locked door, which
// uses entry 1 with index 1 or 8 depending on OutLock.
engine::Routine Door1::approach(std::size_t k, std::size_t entry, float pitch, std::function<void()> after_start,
                                std::function<bool()> stop_early) {
    return markers().approach(posicionar, k, entry, pitch, "Door1", std::move(after_start), std::move(stop_early));
}

// ---- the player's action

void Door1::PickUp() {
    // isUsed stays true until Reset, so every path through PickUp1 and SegundaParte1 has to end
    // there.
    isUsed = true;
    FrameTarget::PickUp();
}

// The order of the tests matters. DesbloquearPuerta sets unlock and openKey but leaves isLock
// alone, so openKey must be tested first; otherwise such a door would fall into the isLock and
// unlock case and merely reset. Each walk can outlast the door, hence the self check before
// members are touched again.
engine::Routine Door1::PickUp1() {
    Ref<Door1> self(this);
    if (unlock && mensajeLock) world().destroy(*mensajeLock);
    const bool open = is_open();
    const bool closed = is_closed();
    const bool glass = clase == lista::GlassDoor;
    // Passed to the three closing walks. Once openDoor is false, a DoorSide that wants an open
    // door clears its flag on its next stay; the branch has already been chosen, so this walk is
    // not affected.
    auto not_open = [this] { openDoor = false; };

    if (openKey) {
        co_await approach(8, 8, 53.0f);
        if (!self) co_return;
        OpenDoorKey();
    } else if (knock) {
        co_await approach(0, 0, 20.0f);
        if (!self) co_return;
        KnockDoor();
    } else if (isLock && !unlock) {
        co_await approach(OutLock ? 1 : 8, 1, 50.0f);
        if (!self) co_return;
        LockDoor();
    } else if (isLock && unlock) {
        // Locked and unlocked at once with no key pending: there is no motion to play, so the use
        // just ends.
        Reset();
    } else if (unlock && !openIn && !closeOut && !closeInBackDoor && closed) {
        co_await approach(2, 2, glass ? 45.0f : 30.0f);
        if (!self) co_return;
        OpenOut();
        openOut = true;
    } else if (unlock && !openIn && (closeOut || Out) && !closeInBackDoor && open) {
        // Either closeOut or Out is enough to close from outside, so the plain close-in case below
        // is reached only when both are false.
        co_await approach(3, 3, 40.0f, not_open);
        if (!self) co_return;
        CloseOut();
        cerrarOut = true;
    } else if (unlock && !openIn && !closeOut && !closeInBackDoor && open) {
        co_await approach(5, 5, 55.0f, not_open);
        if (!self) co_return;
        CloseIn();
        closeIn = true;
    } else if (unlock && !openIn && !closeOut && closeInBackDoor && open) {
        // A wall behind the player ends the walk where it stands.
        auto wall_behind = [self] { return self && self->Control && self->Control->Motor && self->Control->Motor->atras; };
        co_await approach(6, 6, 30.0f, not_open, wall_behind);
        if (!self) co_return;
        if (posicionar) {
            posicionar->forzar = true;
            posicionar->mirar = false;
        }
        CloseInBack();
        cerrarInBack = true;
    } else if (unlock && openIn && !closeOut && !closeInBackDoor && closed) {
        co_await approach(4, 4, 50.0f);
        if (!self) co_return;
        OpenIn();
        abrirIn = true;
    } else {
        // No action fits the flags, for instance a door that is neither open nor closed. Reset
        // still has to undo the isUsed set by PickUp.
        Reset();
    }
}

// Tests the lock first, then the knock, then the pending flags, so openOut, cerrarOut and the rest
// count only once isLock and knock are both false. OpenDoorKey clears those two for that reason.
engine::Routine Door1::SegundaParte1() {
    Ref<Door1> self(this);
    engine::log::debug("abriendo1");
    // A second call during the waits would repeat the sound and run the flag changes twice, so it
    // is turned away.
    if (reproduciendoSegundaParte) co_return;
    reproduciendoSegundaParte = true;
    const bool glass = clase == lista::GlassDoor;
    soundGame* s = sonido.get();
    auto wait = [](float t) { return engine::wait_seconds(t); };

    if (isLock && !knock) {
        if (s) s->SoundBlock(door_sound_volume());
        door_estado(OutLock ? 2 : 3);
        co_await wait(0.1f);
        if (!self) co_return;
        // The door's lock state is held for 0.1 s and then returned to 0. The player's pose is
        // released 0.4 s later and control follows after another 0.5 s, about 1.0 s in all.
        door_estado(0);
        co_await wait(0.4f);
        if (!self) co_return;
        if (engine::Animator* a = player_animator()) {
            a->set_integer(lockEstado, 0);
            a->set_bool("forceIdle", false);
        }
        co_await wait(0.5f);
        if (!self) co_return;
        Reset();
        accion = false;
        // Shows the message on the first try and then on every third. With cantidad counting from
        // 0, try 1 meets the limit of 1 and moves it to 4, so tries 2 and 3 stay silent and try 4
        // shows it again.
        if (cantidad >= cantidad1 && mensajeLock) {
            mensajeLock->set_active(true);
            cantidad1 = cantidad + 3;
        }
    } else if (knock) {
        if (s) s->SoundKnock(door_sound_volume());
        if (engine::Animator* a = player_animator()) {
            a->set_bool(tocarPuerta, false);
            a->set_bool("forceIdle", false);
        }
        co_await wait(0.3f);
        if (!self) co_return;
        knockDoor.invoke();
        co_await wait(0.45f);
        if (!self) co_return;
        accion = false;
        // Same spacing as the lock message, with its own pair of counters: knocks 1, 4, 7 and so
        // on when cantidad2 counts from 0.
        if (cantidad2 >= cantidad3 && mensajeKnock) {
            mensajeKnock->set_active(true);
            cantidad3 = cantidad2 + 3;
        }
        // Read after knockDoor has been invoked, so a listener that locks or unlocks the door ends
        // the knocking stage. With neither flag set, knock stays and the next use knocks again.
        if (isLock || unlock) knock = false;
        while (self && animDoor && animDoor->get_current_state_info(0).is_name("comenzar")) co_await engine::next_frame();
        if (!self) co_return;
        // Held back until the door's animator has left the state "comenzar", so the use does not
        // end in the middle of it.
        Reset();
    } else if (openOut) {
        if (s) s->SoundOpen(door_sound_volume());
        door_estado(1);
        player_reset();
        // A glass door takes 0.3 + 0.7 = 1.0 s, with the camera turned to marker 1 partway
        // through; any other class takes 0.75 s and leaves the camera alone.
        if (glass) {
            co_await wait(0.3f);
            if (!self) co_return;
            look(0.1f, 20.0f, 1);
            co_await wait(0.7f);
        } else {
            co_await wait(0.75f);
        }
        if (!self) co_return;
        openOut = false;
        // openDoor and closeDoor are separate flags and must be changed together, since PickUp1
        // picks between opening and closing by the door's state.
        openDoor = true;
        closeDoor = false;
        accion = false;
        Reset();
    } else if (cerrarOut) {
        // As triggers the door's colliders do not block, so the swinging door cannot push against
        // the player held on the pin. They become solid again once it is shut.
        HandleTrigger(true);
        if (s) s->SoundClose(door_sound_volume());
        door_estado(0);
        player_reset();
        co_await wait(0.91f);
        if (!self) co_return;
        closeDoor = true;
        openDoor = false;
        cerrarOut = false;
        HandleTrigger(false);
        accion = false;
        Object* pin = entry_or(pos, 7, Ref<Object>()).get();
        Object* m3 = entry_or(pos, 3, Ref<Object>()).get();
        // CloseOut moved the pin to where the player stood; it now goes to marker 3's position.
        if (pin && m3) pin->transform().set_position(m3->transform().position());
        Reset();
    } else if (abrirIn) {
        if (s) s->SoundOpen(door_sound_volume());
        door_estado(1);
        player_reset();
        // The waits add up to 0.7 + 0.4 = 1.1 s for glass and 0.4 + 0.43 = 0.83 s otherwise, with
        // the camera turning to marker 5 between them.
        co_await wait(glass ? 0.7f : 0.4f);
        if (!self) co_return;
        look(0.2f, 10.0f, 5);
        co_await wait(glass ? 0.4f : 0.43f);
        if (!self) co_return;
        // Undoes the HandleTrigger(true) made by OpenIn in the first half. The closeIn branch does
        // the same for CloseIn.
        HandleTrigger(false);
        openDoor = true;
        closeDoor = false;
        abrirIn = false;
        Reset();
    } else if (closeIn) {
        if (s) s->SoundClose(door_sound_volume());
        player_reset();
        door_estado(0);
        co_await wait(0.3f);
        if (!self) co_return;
        look(0.2f, 10.0f, 5);
        co_await wait(0.3f);
        if (!self) co_return;
        HandleTrigger(false);
        closeDoor = true;
        openDoor = false;
        closeIn = false;
        Reset();
    } else if (cerrarInBack) {
        // Neither this branch nor CloseInBack changes the colliders, unlike the other two ways of
        // closing.
        if (s) s->SoundClose(door_sound_volume());
        door_estado(0);
        player_reset();
        co_await wait(0.75f);
        if (!self) co_return;
        closeDoor = true;
        openDoor = false;
        cerrarInBack = false;
        Reset();
    } else {
        Reset();
    }
    // The co_returns taken after the guard was raised are for a door that is gone, so a run that
    // finishes with the door alive releases the guard here.
    reproduciendoSegundaParte = false;
}

// ---- in-place steps

void Door1::OpenDoorKey() {
    // Only turns the key: the door itself opens later, once OpenWithKey has set openOut and
    // SegundaParte1 runs with isLock and knock cleared.
    ikUnlockKey.invoke();
    if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 7);
    openKey = false;
    isLock = false;
    knock = false;
}

void Door1::KnockDoor() {
    cantidad2 += 1;
    if (engine::Animator* a = player_animator()) a->set_bool(tocarPuerta, true);
}

void Door1::LockDoor() {
    cantidad += 1;
    if (OutLock)
        ikLockOut.invoke();
    else
        ikLockIn.invoke();
    // Glass uses pose 1 from either side; other doors use 2 from outside and 3 from inside, the
    // same two numbers SegundaParte1 gives the door's animator.
    int v = clase == lista::GlassDoor ? 1 : (OutLock ? 2 : 3);
    if (engine::Animator* a = player_animator()) a->set_integer(lockEstado, v);
}

void Door1::OpenOut() {
    // Only a WoodDoor sets the player's PuertaEstado here; for other classes ikOpenOut is raised
    // and the animator is left alone.
    if (clase == lista::WoodDoor) {
        if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 1);
        ikOpenOut.invoke();
    } else {
        ikOpenOut.invoke();
        openKey = false;
    }
}

void Door1::CloseOut() {
    ikCloseOut.invoke();
    if (Control && Control->camara) Control->camara->timeResetAngle(7.0f);
    accion = true;
    if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 2);
    Object* pin = entry_or(pos, 7, Ref<Object>()).get();
    // Must happen in the same call that raises accion. late_update would otherwise drag the player
    // to the pin's old place.
    if (pin && jugador) pin->transform().set_position(jugador->transform().position());
}

void Door1::OpenIn() {
    ikOpenIn.invoke();
    // The colliders stop blocking before the door moves and stay that way across both halves,
    // until SegundaParte1 ends the opening.
    HandleTrigger(true);
    if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 3);
}

void Door1::CloseIn() {
    ikCloseIn.invoke();
    HandleTrigger(true);
    if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 4);
}

void Door1::CloseInBack() {
    if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 5);
}

// Passing true lets bodies pass through the door's colliders and false makes them solid again.
// Empty entries in the list are skipped.
void Door1::HandleTrigger(bool b) {
    for (i = 0; i < static_cast<int>(colider.size()); ++i)
        if (engine::Collider* c = colider[static_cast<std::size_t>(i)].get()) c->set_is_trigger(b);
}

void Door1::Reset() {
    // Cleared before the Control check, so the door becomes free even when there is no player
    // controller to reset.
    isUsed = false;
    if (!Control) return;
    if (GuiBotones* b = Control->boton.get()) b->forceToStand = false;
    InteractionFrame::own_reset(*Control);
}

// ---- enemies

void Door1::AbrirPuerta(int amount, float speedAnim) { start_routine(AbrirPuerta1(amount, speedAnim)); }

// Opens the door without the player's walk or pose. The tag is off for the whole run: 0.7 + 0.5 =
// 1.2 s, or 1.8 s when amount is 2, which first raises eventos[0] and waits 0.6 s.
engine::Routine Door1::AbrirPuerta1(int amount, float speedAnim) {
    Ref<Door1> self(this);
    InteractuarOff();
    if (amount == 2) {
        if (!eventos.empty()) eventos[0].invoke();
        co_await engine::wait_seconds(0.6f);
        if (!self) co_return;
    }
    if (animDoor) animDoor->set_float("speed", speedAnim);
    door_estado(1);
    // The flags change as the swing starts, not at its end as in the player's openings, so the
    // door counts as open to other code at once.
    closeDoor = false;
    openDoor = true;
    knock = false;
    co_await engine::wait_seconds(0.7f);
    if (!self) co_return;
    if (animDoor) animDoor->set_float("speed", kSpeedNormal);
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    InteractuarOn();
}

void Door1::PatearPuerta() { start_routine(PatearPuerta1(), "PatearPuerta1"); }

// A short jolt: state 4 for 0.2 s, then back to 0. openDoor, closeDoor and the lock flags are left
// as they were.
engine::Routine Door1::PatearPuerta1() {
    Ref<Door1> self(this);
    door_estado(4);
    co_await engine::wait_seconds(0.2f);
    if (self) door_estado(0);
}

void Door1::InteractuarOff() { object().set_tag("Untagged"); }
void Door1::InteractuarOn() { object().set_tag(capa); }

// ---- scene bindings

void Door1::DesbloquearPuerta() {
    // Leaves isLock set on purpose of the key turn: the next use goes to OpenDoorKey, which clears
    // it. DesbloquearPuertaSinLlave clears everything at once, so the next use can open the door
    // directly.
    unlock = true;
    openKey = true;
}

void Door1::DesbloquearPuertaSinLlave() {
    isLock = false;
    knock = false;
    unlock = true;
    openKey = false;
}

void Door1::OpenWithKey() { start_routine(OpenWithKey1(), "OpenWithKey1"); }

engine::Routine Door1::OpenWithKey1() {
    Ref<Door1> self(this);
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    ikOpenOutWithKey.invoke();
    // Hands over to the openOut branch of SegundaParte1, which swings the door and ends the use.
    openOut = true;
}

void Door1::ResetAnimationDoor() {
    if (engine::Animator* a = player_animator()) a->set_integer(PuertaEstado, 0);
}

void Door1::ForceOpen(std::shared_ptr<engine::AudioClip> clip) {
    // The sound needs a clip, sonido and its posSound; if one is absent the door still opens,
    // silently.
    if (clip && sonido && sonido->posSound) engine::play_clip_at_point(clip, sonido->posSound->transform().position(), 0.3f);
    door_estado(1);
    closeDoor = false;
    openDoor = true;
    openOut = false;
}

void Door1::DoorObstacle(bool b) {
    // An earlier run started with true loops without end. Left running, it would take the tag off
    // again right after a call with false had restored it.
    stop_routine("DoorObstacle1");
    start_routine(DoorObstacle1(b), "DoorObstacle1");
}

engine::Routine Door1::DoorObstacle1(bool b) {
    Ref<Door1> self(this);
    if (!b) {
        object().set_tag(capa);
        co_return;
    }
    for (;;) {
        if (!self) co_return;
        // Repeated each frame because InteractuarOn, for example at the end of AbrirPuerta1, can
        // restore the tag meanwhile. Closing the door does not bring the tag back; that takes a
        // call with false.
        if (openDoor) object().set_tag("Untagged");
        co_await engine::next_frame();
    }
}

// ---- side triggers

void DoorSide::on_trigger_stay(engine::Collider& other) {
    Door1* d = door.get();
    if (!d) return;
    // When the door is not in the state this side needs, the flag drops whichever collider is
    // inside. It is raised only for the player, so it can return on a later stay without a new
    // entry.
    if (d->openDoor != wanted_open())
        flag(*d) = false;
    else if (other.compare_tag("Player"))
        flag(*d) = true;
}

void DoorSide::on_trigger_exit(engine::Collider& other) {
    if (Door1* d = door.get(); d && other.compare_tag("Player")) flag(*d) = false;
}

// ---- enemy watch

void DoorInteract::on_trigger_enter(engine::Collider& other) {
    // ejectuando stops a second matching collider from starting another watch while one is
    // running.
    if (!other.compare_tag(tagId) || ejectuando) return;
    engine::log::debug("inicioEvento");
    start_routine(Evento(Ref<Object>(other.object())), "Evento");
}

void DoorInteract::on_trigger_exit(engine::Collider& other) {
    if (!other.compare_tag(tagId)) return;
    stop_routine("Evento");
    // Evento loops until it is stopped and does not clear this itself; left true, it would block
    // every later entry.
    ejectuando = false;
    engine::log::debug("cerroEvento");
}

engine::Routine DoorInteract::Evento(Ref<Object> enemigo) {
    Ref<DoorInteract> self(this);
    ejectuando = true;
    Ref<Doctor> doctor(enemigo ? enemigo->get_component<Doctor>() : nullptr);
    if (!doctor) engine::log::error("DoorInteract \"{}\": \"{}\" carries no Doctor", name(), enemigo ? enemigo->name() : "");
    while (self) {
        // evento is raised on every frame in which the Doctor's target is this door, not once per
        // visit, so its listeners must cope with repeats. Without a Doctor the loop idles until
        // the exit.
        if (doctor && puertaRef && doctor->PuertaObj.get() == puertaRef.get()) evento.invoke();
        co_await engine::next_frame();
    }
}

// ---- registration

ENGINE_COMPONENT(Door1, FrameTarget, [](auto& t) {
    // The quoted names are the keys for lookup by name, so renaming a C++ member should leave its
    // string unchanged. The three routines at the end use the same names that start_routine and
    // stop_routine are given.
    t.field("clase", &Door1::clase)
        .field("posicionar", &Door1::posicionar)
        .field("colider", &Door1::colider)
        .field("pos", &Door1::pos)
        .field("tiempoPos", &Door1::tiempoPos)
        .field("angulos", &Door1::angulos)
        .field("tiempoMirar", &Door1::tiempoMirar)
        .field("jugador", &Door1::jugador)
        .field("animDoor", &Door1::animDoor)
        .field("isLock", &Door1::isLock)
        .field("knock", &Door1::knock)
        .field("unlock", &Door1::unlock)
        .field("openKey", &Door1::openKey)
        .field("openIn", &Door1::openIn)
        .field("openOut", &Door1::openOut)
        .field("closeOut", &Door1::closeOut)
        .field("closeInBackDoor", &Door1::closeInBackDoor)
        .field("closeIn", &Door1::closeIn)
        .field("Out", &Door1::Out)
        .field("OutLock", &Door1::OutLock)
        .field("isUsed", &Door1::isUsed)
        .field("abrirIn", &Door1::abrirIn)
        .field("cerrarOut", &Door1::cerrarOut)
        .field("cerrarInBack", &Door1::cerrarInBack)
        .field("closeDoor", &Door1::closeDoor)
        .field("openDoor", &Door1::openDoor)
        .field("lockEstado", &Door1::lockEstado)
        .field("tocarPuerta", &Door1::tocarPuerta)
        .field("PuertaEstado", &Door1::PuertaEstado)
        .field("estado", &Door1::estado)
        .field("cantidad", &Door1::cantidad)
        .field("cantidad1", &Door1::cantidad1)
        .field("cantidad2", &Door1::cantidad2)
        .field("cantidad3", &Door1::cantidad3)
        .field("accion", &Door1::accion)
        .field("sonido", &Door1::sonido)
        .field("mensajeKnock", &Door1::mensajeKnock)
        .field("mensajeLock", &Door1::mensajeLock)
        .field("knockDoor", &Door1::knockDoor)
        .field("ikLockOut", &Door1::ikLockOut)
        .field("ikLockIn", &Door1::ikLockIn)
        .field("ikCloseOut", &Door1::ikCloseOut)
        .field("ikCloseIn", &Door1::ikCloseIn)
        .field("ikOpenIn", &Door1::ikOpenIn)
        .field("ikUnlockKey", &Door1::ikUnlockKey)
        .field("ikOpenOut", &Door1::ikOpenOut)
        .field("ikOpenOutWithKey", &Door1::ikOpenOutWithKey)
        .field("eventos", &Door1::eventos)
        .field("idLlave", &Door1::idLlave)
        .method("PatearPuerta", &Door1::PatearPuerta)
        .method("InteractuarOff", &Door1::InteractuarOff)
        .method("InteractuarOn", &Door1::InteractuarOn)
        .method("DesbloquearPuerta", &Door1::DesbloquearPuerta)
        .method("DesbloquearPuertaSinLlave", &Door1::DesbloquearPuertaSinLlave)
        .method("OpenWithKey", &Door1::OpenWithKey)
        .method("ResetAnimationDoor", &Door1::ResetAnimationDoor)
        .method("ForceOpen", &Door1::ForceOpen)
        .method("DoorObstacle", &Door1::DoorObstacle)
        .method("DetectarLockPos", &Door1::DetectarLockPos)
        .method("OpenDoorKey", &Door1::OpenDoorKey)
        .method("LockDoor", &Door1::LockDoor)
        .method("KnockDoor", &Door1::KnockDoor)
        .method("OpenOut", &Door1::OpenOut)
        .method("CloseOut", &Door1::CloseOut)
        .method("OpenIn", &Door1::OpenIn)
        .method("CloseIn", &Door1::CloseIn)
        .method("CloseInBack", &Door1::CloseInBack)
        .method("HandleTrigger", &Door1::HandleTrigger)
        .method("Reset", &Door1::Reset)
        .routine("PatearPuerta1", &Door1::PatearPuerta1)
        .routine("OpenWithKey1", &Door1::OpenWithKey1)
        .routine("DoorObstacle1", &Door1::DoorObstacle1);
});
ENGINE_COMPONENT(DoorSide, engine::Behaviour, [](auto& t) { t.field("door", &DoorSide::door); });
// These four sides add no fields of their own, hence nullptr; door is registered once on DoorSide.
ENGINE_COMPONENT(OpenIn, DoorSide, nullptr);
ENGINE_COMPONENT(Out, DoorSide, nullptr);
ENGINE_COMPONENT(CloseOut, DoorSide, nullptr);
ENGINE_COMPONENT(CloseInBack, DoorSide, nullptr);
ENGINE_COMPONENT(DoorInteract, engine::Behaviour, [](auto& t) {
    t.field("tagId", &DoorInteract::tagId)
        .field("puertaRef", &DoorInteract::puertaRef)
        .field("evento", &DoorInteract::evento)
        .field("ejectuando", &DoorInteract::ejectuando);
});

}  // namespace game
