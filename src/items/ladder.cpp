/*
 * Takes the player onto a ladder from either end, and off it again. PickUp prepares the player,
 * moves them to the marker of the end they stand at and starts the matching entry routine, which
 * finishes in on_ladder by setting the motor's inLadder. The end volumes feed this through flags:
 * the entry volumes decide which way PickUp goes, the exit volumes start ExitLadder, which watches
 * the stick and starts ExitDown or ExitUp. Both close with finish_exit, which gives back gravity,
 * the solid ladder, the buttons and the normal camera. The routines run over many frames, so
 * references are tested again after a wait.
 */
#include "items/ladder.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/sound_service.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

namespace {

// A missing library and a missing service both come out as null, so callers need a single test.
PosicionarEstatico* service_of(libreria* l) { return l ? l->posicionar.get() : nullptr; }

// A vector of length 1e-6 or less gives zero instead of a division by almost nothing, so two
// points in the same place yield no direction rather than NaN. (0, 3, 0) becomes (0, 1, 0).
Vec3 unit(Vec3 v) {
    float n = glm::length(v);
    return n > 1e-6f ? v / n : Vec3(0.0f);
}

}  // namespace

// Neither reference is registered as a field; both are looked up here from jugador and path. A
// missing one stays null: PickUp1 logs and gives up without control, while animatorPath is tested
// where it is used.
void UsarEscalera::awake() {
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    animatorPath = Ref<engine::Animator>(path ? path->get_component<engine::Animator>() : nullptr);
}

// An index past the list or an empty entry is silently skipped, so a ladder may have fewer sounds.
// The entries here use 0 from below, 1 for leaving at the top and 2 from above.
void UsarEscalera::play(std::size_t k, float vol) {
    if (k >= sonido.size() || !sonido[k]) return;
    soundGame* s = Libreria ? Libreria->sonidoGame.get() : nullptr;
    Object* at = s ? s->posSound.get() : nullptr;
    if (!at) {
        engine::log::warn("UsarEscalera on \"{}\": no sound position", name());
        return;
    }
    engine::play_clip_at_point(sonido[k], at->transform().position(), vol);
}

// A trigger collider no longer blocks, so the player can be carried through these while the path
// moves them. OnColider makes them solid again.
void UsarEscalera::OffColider() {
    for (auto& c : colider)
        if (c) c->set_is_trigger(true);
}

void UsarEscalera::OnColider() {
    for (auto& c : colider)
        if (c) c->set_is_trigger(false);
}

// The active states are noted before hide_buttons runs, since afterwards they could no longer tell
// which buttons had been showing.
void UsarEscalera::OcultarBotones() {
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k) botonesBool[k] = botones[k] && botones[k]->active_self();
    frame_.hide_buttons(botones);
}

void UsarEscalera::MostrarBotones() { frame_.show_buttons(); }

void UsarEscalera::PickUp() { start_routine(PickUp1(), "PickUp1"); }

// An attempt that cannot take the player onto the ladder leaves nothing held: the player would
// otherwise stay frozen in the idle pose with the ladder passable.
void UsarEscalera::undo_preparation() {
    if (colLadder) colLadder->set_is_trigger(false);
    usabaMano = false;
    if (!control) return;
    if (control->animador) control->animador->set_bool("forceIdle", false);
    if (control->boton) control->boton->forceToStand = false;
}

engine::Routine UsarEscalera::PickUp1() {
    // The component may be destroyed while the routine is suspended. This reference then tests
    // false, and the routine must return before it touches a member.
    Ref<UsarEscalera> self(this);
    if (!control) {
        engine::log::error("UsarEscalera on \"{}\": jugador has no controlador", name());
        co_return;
    }
    Ref<controlador> c = control;
    if (c->animador) c->animador->set_bool("forceIdle", true);
    InteractionFrame::make_stand(*c);
    usabaMano = frame_.free_right_hand(*c, Libreria ? Libreria->velaInventario.get() : nullptr);
    if (colLadder) colLadder->set_is_trigger(true);
    // From here the player is already held in idle and the ladder is passable, so each refusal has
    // to go through undo_preparation before returning.
    if (enEscalera) {
        undo_preparation();
        co_return;
    }
    // Copied before the first wait, because moving the player can take them out of the volume and
    // clear enterDown. With both flags set the entry from below wins.
    const bool desdeAbajo = enterDown;
    if (!desdeAbajo && !enterUp) {
        undo_preparation();
        co_return;
    }
    Ref<PosicionarEstatico> service(service_of(Libreria.get()));
    // Marker 0 is the stand point for entering from below and marker 2 the one from above; marker
    // 1 is kept for ExitDown.
    co_await markers().approach(service, desdeAbajo ? 0 : 2, desdeAbajo ? 0 : 2, desdeAbajo ? 5.0f : 40.0f,
                                "UsarEscalera");
    if (!self || !c) co_return;
    // The climb may start only when the right hand is free and layer 0 of the animator is in the
    // Reposo state. If the controller disappears meanwhile, the loop ends and the code below
    // returns.
    while (c && (c->manoDerechaEnUso || !(c->animador && c->animador->get_current_state_info(0).is_name(Reposo)))) {
        co_await engine::next_frame();
        if (!self) co_return;
    }
    if (usabaMano) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
        usabaMano = false;
    }
    if (desdeAbajo)
        start_routine(EnterLadderDown(), "EnterLadderDown");
    else
        start_routine(EnterLadderUp(), "EnterLadderUp");
}

// Shared end of both entries. control must not be null; the callers test it right before. Setting
// inLadder is what lets ExitLadder and Esperar act, and forceToLook stays on until an exit routine
// clears it.
void UsarEscalera::on_ladder(Vec3 dir) {
    motor* m = control->Motor.get();
    if (m) {
        m->direccion = dir;
        m->inLadder = true;
    }
    if (control->joy) control->joy->Unlock();
    if (cam* k = control->camara.get()) {
        k->forceToLook = true;
        k->start_routine(k->PutIntoLimit(engine::Vec2(45.0f, 45.0f), engine::Vec2(20.0f, 20.0f)), "PutIntoLimit");
    }
    OcultarBotones();
}

engine::Routine UsarEscalera::EnterLadderDown() {
    Ref<UsarEscalera> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    play(0, 0.4f);
    c->sonidoEscalera = false;
    if (c->Motor) c->Motor->noGravedad = true;
    // ladderValue and the animator's climb value start out equal, here at 5 and in the entry from
    // above at 0. ExitLadder later chooses the way down by ladderValue: turning back while it is
    // still 5 gives animation 6, at 0 it gives 7.
    c->ladderValue = 5.0f;
    if (c->animador) c->animador->set_float(c->climb, 5.0f);
    // The first child of the first curve is put where the player stands before UsarCurvas gets the
    // list, so the movement takes account of the actual position and not the one authored in the
    // scene.
    if (!curvasDown.empty() && curvasDown[0] && curvasDown[0]->transform().child_count() > 0)
        curvasDown[0]->transform().child(0)->set_position(jugador->transform().position());
    if (cam* k = c->camara.get()) start_routine(k->MoverCamara(k->posBack.get(), 0.7f));
    // Values of the escalera parameter set in this class: 4 enters from below, 5 from above, 6 and
    // 7 leave at the bottom, 8 leaves at the top.
    if (c->animador) c->animador->set_integer(c->escalera, 4);
    Ref<PosicionarEstatico> service(service_of(Libreria.get()));
    if (service) start_routine(service->UsarCurvas(curvasDown, 2.5f), "UsarCurvas");
    // Without a service there is nothing to wait for and the player goes on the ladder at once.
    // The service is tested on each pass, so losing it ends the wait too.
    while (service && !service->listoCurvas) {
        co_await engine::next_frame();
        if (!self) co_return;
    }
    if (!c) co_return;
    Object* p = entry_or(posDireccion, 0, Ref<Object>()).get();
    // Direction from the player to marker 0: with the player at height 1 and the marker straight
    // above at 4, the difference (0, 3, 0) becomes (0, 1, 0), the same as the fallback without a
    // marker.
    on_ladder(p ? unit(p->transform().position() - jugador->transform().position()) : Vec3(0, 1, 0));
}

engine::Routine UsarEscalera::EnterLadderUp() {
    Ref<UsarEscalera> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    Ref<PosicionarEstatico> service(service_of(Libreria.get()));
    if (service) service->seguir = false;
    play(2, 0.4f);
    c->sonidoEscalera = false;
    if (c->Motor) c->Motor->noGravedad = true;
    c->ladderValue = 0.0f;
    if (c->animador) c->animador->set_float(c->climb, 0.0f);
    // The colliders stay passable through the whole path movement and turn solid again only after
    // on_ladder.
    if (!colider.empty()) OffColider();
    if (cam* k = c->camara.get()) start_routine(k->MoverCamara(k->posBack.get(), 0.4f));
    if (c->animador) c->animador->set_integer(c->escalera, 5);
    if (animatorPath) animatorPath->play(mover, 0, 0.0f);
    if (service) start_routine(service->SeguirCamino(path, 2.0f), "SeguirCamino");
    // Unlike the entry from below, this one runs on a fixed time: after 2.7 seconds the following
    // and the looking are switched off by their flags.
    co_await engine::wait_seconds(2.7f);
    if (!self || !c) co_return;
    if (service) {
        service->seguir = false;
        service->mirar = false;
    }
    Object* p = entry_or(posDireccion, 1, Ref<Object>()).get();
    // Subtracted the other way round from the entry from below: the vector runs from marker 1 to
    // the player. A marker at height 5 above a player at 3 gives (0, -1, 0), equal to the
    // fallback.
    on_ladder(p ? unit(jugador->transform().position() - p->transform().position()) : Vec3(0, -1, 0));
    if (!colider.empty()) OnColider();
}

// Polls once a frame while the player is on the ladder inside an exit volume, and ends as soon as
// either stops being true; the volume starts it again on the next entry. With both exit flags set,
// only the downward pull is looked at.
engine::Routine UsarEscalera::ExitLadder() {
    Ref<UsarEscalera> self(this);
    while (self && control) {
        motor* m = control->Motor.get();
        const bool en = m && m->inLadder;
        const float stick = control->joy ? control->joy->position1.y : 0.0f;
        if (exitDown && en) {
            // Stick values from -0.05 to 0.05 count as rest, so a slight touch does not throw the
            // player off the ladder.
            if (stick < -0.05f) {
                // The value picks the animation that fits the climbing pose: 4 lies between 2.5
                // and 7.5 and gives 6, while 1 or 9 gives 7. Exactly 2.5 or 7.5 matches neither
                // and is read again next frame.
                const float v = control->ladderValue;
                if (v > 2.5f && v < 7.5f) {
                    start_routine(ExitDown(6), "ExitDown");
                    co_return;
                }
                if (v < 2.5f || v > 7.5f) {
                    start_routine(ExitDown(7), "ExitDown");
                    co_return;
                }
            }
        } else if (exitUp && en) {
            if (stick > 0.05f) {
                start_routine(ExitUp(), "ExitUp");
                co_return;
            }
        } else {
            co_return;
        }
        co_await engine::next_frame();
    }
}

// Awaited by both exits, which have already cleared inLadder and tested control; it is used here
// without a test. Gravity returns first, and a tenth of a second later the ladder turns solid,
// forced steps and body rotation end, and the buttons come back. Reset comes last, after these
// flags are settled.
engine::Routine UsarEscalera::finish_exit() {
    Ref<UsarEscalera> self(this);
    Ref<controlador> c = control;
    if (cam* k = c->camara.get()) k->SendAngleLimit(45.0f, 75.0f);
    if (PosicionarEstatico* s = service_of(Libreria.get())) s->mirar = false;
    if (c->Motor) c->Motor->noGravedad = false;
    if (c->boton) c->boton->forceToStand = false;
    co_await engine::wait_seconds(0.1f);
    if (!self || !c) co_return;
    if (colLadder) colLadder->set_is_trigger(false);
    if (c->pasos) c->pasos->forzarPasos = false;
    if (c->camara) c->camara->rotarCuerpo = false;
    MostrarBotones();
    c->Reset();
}

engine::Routine UsarEscalera::ExitDown(int id) {
    Ref<UsarEscalera> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    // A plain pointer, not a reference that notices destruction, so it may be used only before the
    // first wait.
    cam* k = c->camara.get();
    if (k) {
        k->rotarCuerpo = true;
        k->forceToLook = false;
    }
    if (c->pasos) c->pasos->forzarPasos = true;
    if (c->Motor) c->Motor->inLadder = false;
    if (k) start_routine(k->MoverCamara(k->posCamara1.get(), 0.3f));
    if (c->animador) c->animador->set_integer(c->escalera, id);
    Ref<PosicionarEstatico> service(service_of(Libreria.get()));
    Object* marker = markers().at(1);
    if (service && marker) {
        Vec3 ang = InteractionFrame::fill_angles(angulo, 1, *marker, 5.0f);
        service->Parametros(marker, entry_or(tiempoPos, 1, 1.0f), ang, entry_or(tiempoMirar, 1, 1.0f));
        service->AjustarPosicionCompleta(false, true);
        while (service && !service->listo) {
            co_await engine::next_frame();
            if (!self) co_return;
        }
    } else {
        // The exit still goes on to finish_exit, otherwise the player would be left without
        // gravity or buttons.
        engine::log::error("UsarEscalera on \"{}\": no positioning service or foot marker", name());
    }
    if (!self || !c) co_return;
    co_await finish_exit();
}

engine::Routine UsarEscalera::ExitUp() {
    Ref<UsarEscalera> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    if (c->pasos) c->pasos->forzarPasos = true;
    play(1, 0.4f);
    cam* k = c->camara.get();
    if (k) {
        k->rotarCuerpo = true;
        k->forceToLook = false;
    }
    if (c->Motor) c->Motor->inLadder = false;
    if (k) start_routine(k->MoverCamara(k->posCamara1.get(), 0.1f));
    if (!curvas.empty() && curvas[0] && curvas[0]->transform().child_count() > 0)
        curvas[0]->transform().child(0)->set_position(jugador->transform().position());
    if (c->animador) c->animador->set_integer(c->escalera, 8);
    Ref<PosicionarEstatico> service(service_of(Libreria.get()));
    if (service) start_routine(service->UsarCurvas(curvas, 1.0f), "UsarCurvas");
    // Four looks, each with its pitch and the pause after it: -15 for 0.3 s, 70 for 0.4 s, 55 for
    // 0.5 s, then 20 with no pause, 1.2 s in all. The yaw is read anew at each step, so a turn
    // made meanwhile is kept.
    const float looks[] = {-15.0f, 70.0f, 55.0f, 20.0f};
    const float waits[] = {0.3f, 0.4f, 0.5f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        if (service) {
            service->mirar = false;
            start_routine(service->Mirar(Vec3(looks[i], jugador->transform().euler_angles().y, 0.0f), 0.3f));
        }
        if (waits[i] > 0.0f) {
            co_await engine::wait_seconds(waits[i]);
            if (!self || !c) co_return;
        }
    }
    while (service && !service->listoCurvas) {
        co_await engine::next_frame();
        if (!self) co_return;
    }
    if (!c) co_return;
    co_await finish_exit();
}

// ---- the end volumes

void triggerEnterLadderDown::on_trigger_enter(engine::Collider& other) {
    UsarEscalera* u = usarEscalera.get();
    if (!u || !other.compare_tag(nombre)) return;
    if (u->control) u->control->escaleraDisponible = true;
    u->enterDown = true;
}

void triggerEnterLadderDown::on_trigger_exit(engine::Collider& other) {
    UsarEscalera* u = usarEscalera.get();
    if (!u || !other.compare_tag(nombre)) return;
    if (u->control) u->control->escaleraDisponible = false;
    u->enterDown = false;
}

void triggerEnterLadderUp::on_trigger_enter(engine::Collider& other) {
    UsarEscalera* u = usarEscalera.get();
    if (!u || !other.compare_tag(nombre)) return;
    if (u->control) u->control->escaleraDisponible = true;
    u->enterUp = true;
}

void triggerEnterLadderUp::on_trigger_exit(engine::Collider& other) {
    UsarEscalera* u = usarEscalera.get();
    if (!u || !other.compare_tag(nombre)) return;
    if (u->control) u->control->escaleraDisponible = false;
    u->enterUp = false;
}

void triggerExitLadder::on_trigger_enter(engine::Collider& other) {
    UsarEscalera* u = usarEscalera.get();
    if (!u || !other.compare_tag(player)) return;
    (abajo ? u->exitDown : u->exitUp) = true;
    // The flag is set before this choice because ExitLadder returns at once without it. A player
    // already climbing is watched directly; one who arrives on foot goes through Esperar.
    motor* m = u->control ? u->control->Motor.get() : nullptr;
    if (m && m->inLadder)
        start_routine(u->ExitLadder());
    else
        start_routine(Esperar(), "Esperar");
}

// Clearing the flag ends a waiting Esperar or ExitLadder. An exit already under way carries on, as
// it does not read the flag.
void triggerExitLadder::on_trigger_exit(engine::Collider& other) {
    UsarEscalera* u = usarEscalera.get();
    if (!u || !other.compare_tag(player)) return;
    (abajo ? u->exitDown : u->exitUp) = false;
}

// Reached from the floor: nothing until the player is on the ladder inside the volume.
engine::Routine triggerExitLadder::Esperar() {
    Ref<triggerExitLadder> self(this);
    auto at_exit = [&] { return usarEscalera && (usarEscalera->exitDown || usarEscalera->exitUp); };
    auto on = [&] {
        motor* m = usarEscalera && usarEscalera->control ? usarEscalera->control->Motor.get() : nullptr;
        return m && m->inLadder;
    };
    while (self && at_exit() && !on()) co_await engine::next_frame();
    // The loop can also end because the player left the volume or this trigger was destroyed, so
    // all conditions are tested again. self comes first, since the lambdas read members through
    // this.
    if (self && at_exit() && on()) start_routine(usarEscalera->ExitLadder());
}

void ConectToUsarEscalera::PickUp() {
    if (usarEscalera) usarEscalera->PickUp();
}

ENGINE_COMPONENT(UsarEscalera, engine::Behaviour, [](auto& t) {
    using U = UsarEscalera;
    t.field("jugador", &U::jugador)
        .field("Libreria", &U::Libreria)
        .field("posDireccion", &U::posDireccion)
        .field("colider", &U::colider)
        .field("pos", &U::pos)
        .field("tiempoPos", &U::tiempoPos)
        .field("tiempoMirar", &U::tiempoMirar)
        .field("angulo", &U::angulo)
        .field("Rot", &U::Rot)
        .field("enterDown", &U::enterDown)
        .field("exitDown", &U::exitDown)
        .field("enterUp", &U::enterUp)
        .field("exitUp", &U::exitUp)
        .field("derechar", &U::derechar)
        .field("izquierda", &U::izquierda)
        .field("enEscalera", &U::enEscalera)
        .field("usabaMano", &U::usabaMano)
        .field("curvas", &U::curvas)
        .field("curvasDown", &U::curvasDown)
        .field("path", &U::path)
        .field("mover", &U::mover)
        .field("Reposo", &U::Reposo)
        .field("sonido", &U::sonido)
        .field("botones", &U::botones)
        .field("colLadder", &U::colLadder)
        .method("PickUp", &U::PickUp)
        .method("OffColider", &U::OffColider)
        .method("OnColider", &U::OnColider)
        .method("OcultarBotones", &U::OcultarBotones)
        .method("MostrarBotones", &U::MostrarBotones)
        .routine("ExitLadder", &U::ExitLadder)
        .routine("ExitUp", &U::ExitUp);
});
ENGINE_COMPONENT(triggerEnterLadderDown, engine::Behaviour, [](auto& t) {
    t.field("usarEscalera", &triggerEnterLadderDown::usarEscalera).field("nombre", &triggerEnterLadderDown::nombre);
});
ENGINE_COMPONENT(triggerEnterLadderUp, engine::Behaviour, [](auto& t) {
    t.field("usarEscalera", &triggerEnterLadderUp::usarEscalera).field("nombre", &triggerEnterLadderUp::nombre);
});
ENGINE_COMPONENT(triggerExitLadder, engine::Behaviour, [](auto& t) {
    t.field("usarEscalera", &triggerExitLadder::usarEscalera)
        .field("abajo", &triggerExitLadder::abajo)
        .field("player", &triggerExitLadder::player);
});
ENGINE_COMPONENT(ConectToUsarEscalera, engine::Behaviour, [](auto& t) {
    t.field("usarEscalera", &ConectToUsarEscalera::usarEscalera).method("PickUp", &ConectToUsarEscalera::PickUp);
});

}  // namespace game
