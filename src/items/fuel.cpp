/*
 * Takes the fuel can from the ground to the hand, to the tank and back to the ground. Picking up
 * runs as two chained routines, Pick for the walk and RecogerBidon for the timed grab; while the
 * can is held, late_update records the carry marker's pose, which both the drop and the pour use
 * to place the can when it leaves the hand. The tank starts only with the can held, checks again
 * after the walk, pours on a fixed timeline and then destroys itself. Can and tank share the
 * positioning services in Libreria, so each stops the other's movement before starting its own.
 * Two small station components show a message and switch door tags.
 */
#include "items/fuel.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "items/candle.h"
#include "player/approach.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/sound_service.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// ---- the can

void TakeGas::awake() {
    // A missing player leaves control empty; Pick then logs the error and gives up.
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    if (thisObj) {
        bidonCol = Ref<engine::Collider>(thisObj->get_component<engine::Collider>());
        rigid = Ref<engine::Rigidbody>(thisObj->get_component<engine::Rigidbody>());
        // Kept because the can loses its tag while held, and DropBidon puts this one back.
        idTag = thisObj->tag();
    }
    // enMano is also a registered field, so a value set in the scene is overridden here.
    enMano = false;
}

// Drives the player's animator, not the can's. A pick-up sends 1, then 0 once the can is in hand,
// then 2; a drop sends 0.
void TakeGas::set_gas(int v) {
    if (control && control->animador) control->animador->set_integer(pickGas, v);
}

void TakeGas::OcultarBotones() {
    botonesBool.assign(botones.size(), false);
    // The states have to be read before hide_buttons changes them.
    for (std::size_t k = 0; k < botones.size(); ++k) botonesBool[k] = botones[k] && botones[k]->active_self();
    frame_.hide_buttons(botones);
}

void TakeGas::MostrarBotones() { frame_.show_buttons(); }

// EjecutarUnaVez fires only while amount is not yet positive: starting from 0, the first use fires
// it and leaves 1, so the second does not. The count rises even if Pick gives up.
void TakeGas::Interactuar() {
    start_routine(Pick(), "Pick");
    if (amount <= 0) EjecutarUnaVez.invoke();
    ++amount;
}

engine::Routine TakeGas::Pick() {
    // The can's component may be destroyed during a wait, so the routine checks this reference
    // after resuming, before it touches members.
    Ref<TakeGas> self(this);
    if (!control || !thisObj) {
        engine::log::error("TakeGas on \"{}\": no controlador on jugador or no can", name());
        co_return;
    }
    Ref<controlador> c = control;
    OcultarBotones();
    // Held still from here on, so the can neither falls nor gets pushed while the player reaches
    // for it. DropBidon reverses these settings.
    if (rigid) {
        rigid->set_use_gravity(false);
        rigid->set_is_kinematic(true);
    }
    if (bidonCol) bidonCol->set_is_trigger(true);
    // Remembers whether the hand was busy, as the wait further down needs to know if there is
    // something to put away first.
    usabaMano = frame_.free_right_hand(*c, Libreria ? Libreria->velaInventario.get() : nullptr);
    c->cargandoLigero = true;
    // The game:: is required: inside TakeGas the plain name Posicionar means the method.
    Ref<game::Posicionar> reach(Libreria ? Libreria->posicionarPick.get() : nullptr);
    if (reach) {
        reach->Parametros(thisObj.get(), thisObj.get(), 0.72f, 1.0f, 0.5f);
        start_routine(reach->AjustarPosicion(), "AjustarPosicion");
        // Polls listo frame by frame, and also stops waiting if the positioner disappears. Without
        // a positioner the pick-up still goes on, just without the approach.
        while (reach && !reach->listo) {
            co_await engine::next_frame();
            if (!self) co_return;
        }
    } else {
        engine::log::error("TakeGas on \"{}\": no approach positioner in Libreria", name());
    }
    co_await InteractionFrame::wait_hand_free(c, usabaMano);
    if (!self) co_return;
    start_routine(RecogerBidon(), "RecogerBidon");
}

// Timeline from the start of the grab: the view is released at 0.4 s, the can counts as held at
// 0.7 s, and the drop button and control come at 1.2 s.
engine::Routine TakeGas::RecogerBidon() {
    Ref<TakeGas> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    // BotonSoltar offers its button only while this flag is set and mascara is clear.
    c->manoDerechaEnUso = true;
    c->mascara = false;
    // Without its tag the can is no longer found as something to pick up while it is in the hand.
    thisObj->set_tag("Untagged");
    if (bidonCol) bidonCol->set_is_trigger(true);
    Ref<game::Posicionar> reach(Libreria ? Libreria->posicionarPick.get() : nullptr);
    if (reach) start_routine(reach->Mirar(true), "Mirar");
    set_gas(1);
    empezar.invoke();
    Ref<PosicionarObjeto> glide(Libreria ? Libreria->posicionarObjeto.get() : nullptr);
    if (glide) {
        // The glide service is shared, so detener is raised before new parameters are given to it,
        // here and at the other glides.
        glide->detener = true;
        glide->Parametros(thisObj.get(), entry_or(posBidon, 0, Ref<Object>()).get(), 0.15f);
        start_routine(glide->AjustarRotacion(), "AjustarRotacion");
    }
    co_await engine::wait_seconds(0.4f);
    if (!self || !c) co_return;
    if (c->boton) c->boton->ForceToStand();
    if (reach) reach->mirar = false;
    co_await engine::wait_seconds(0.3f);
    if (!self || !c) co_return;
    // Opens the way for DropBidon, which returns at once while this is false.
    enMano = true;
    set_gas(0);
    if (cam* k = c->camara.get()) {
        k->timeResetAngle(0.1f);
        k->GetAngles(25.0f, jugador->transform().euler_angles().y);
    }
    co_await engine::wait_seconds(0.5f);
    if (!self || !c) co_return;
    if (botonDrop) botonDrop->set_active(true);
    recogerBidon.invoke();
    set_gas(2);
    c->Reset();
}

// Marker 1 is where the can is carried. With posicionar set, the can closes a share t of the
// remaining gap each frame, and t reaches 1 after 1/velocidad seconds, for example 0.25 s at a
// speed of 4.
void TakeGas::late_update() {
    Object* carry = entry_or(posBidon, 1, Ref<Object>()).get();
    if (!carry) return;
    if (posicionar && thisObj) {
        engine::Transform& tr = thisObj->transform();
        tr.set_position(glm::mix(tr.position(), carry->transform().position(), engine::mathf::clamp01(t)));
        tr.set_rotation(engine::quat::slerp(tr.rotation(), carry->transform().rotation(), t));
        t += velocidad * engine::Time::delta();
    }
    // Recorded even when posicionar is off, because a glide may be moving the can instead and the
    // drop still needs a fresh pose.
    tempPos = carry->transform().position();
    tempRot = carry->transform().euler_angles();
}

// The engine reports no contacts, so a fall is heard where the can loses speed sharply.
void TakeGas::fixed_update() {
    // Forgetting the old speed while the can is held keeps the first free step from being compared
    // with the previous fall.
    if (!rigid || rigid->is_kinematic()) {
        lastVel_ = Vec3(0.0f);
        return;
    }
    Vec3 v = rigid->velocity();
    // Compares whole velocity vectors between two physics steps: falling at 4 and then lying still
    // is a change of 4, heard if impact is lower.
    if (glm::length(lastVel_ - v) > impact && !fallSound.empty()) {
        soundGame* s = Libreria ? Libreria->sonidoGame.get() : nullptr;
        if (s && thisObj) s->GeneralSound(fallSound, 0.8f, thisObj, true);
    }
    lastVel_ = v;
}

// Only arms the follow; late_update does the moving. Restarting t at 0 makes the can ease in from
// wherever it is.
void TakeGas::Posicionar(float vel) {
    t = 0.0f;
    posicionar = true;
    velocidad = vel;
}

// Hands the carrying over to the shared glide. posicionar is cleared first so that late_update
// does not move the can as well.
void TakeGas::AcoplarBidon() {
    posicionar = false;
    Ref<PosicionarObjeto> glide(Libreria ? Libreria->posicionarObjeto.get() : nullptr);
    if (!glide) return;
    glide->detener = true;
    glide->Parametros(thisObj.get(), entry_or(posBidon, 1, Ref<Object>()).get(), 0.3f);
    // The routine's name matters: DropBidon and the tank stop this glide by it.
    start_routine(glide->Posicionar(), "PosicionarObjeto");
}

void TakeGas::HandleDropBidon() { start_routine(DropBidon(), "DropBidon"); }

// Lets go after 0.3 s of animation and frees the player 0.7 s later. enMano stays true until the
// end, with soltando_ marking the time in between.
engine::Routine TakeGas::DropBidon() {
    Ref<TakeGas> self(this);
    if (!enMano || !control) co_return;
    Ref<controlador> c = control;
    soltando_ = true;
    if (botonDrop) botonDrop->set_active(false);
    if (PosicionarObjeto* glide = Libreria ? Libreria->posicionarObjeto.get() : nullptr) glide->detener = true;
    stop_routine("PosicionarObjeto");
    // BotonSoltar counts the hands as taken while this is set, so its button hides and its presses
    // are ignored during the drop.
    c->mascara = true;
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    game::Posicionar* reach = Libreria ? Libreria->posicionarPick.get() : nullptr;
    // If a positioning service is already steering the view, the camera is left to it and the look
    // down at the drop is skipped.
    const bool held_view = (service && service->mirar) || (reach && reach->mirar);
    if (!held_view) {
        if (cam* k = c->camara.get()) {
            k->RestaurarAngulo();
            k->reset3 = true;
            k->timeResetAngle(0.25f);
            k->lookY = 55.0f;
        }
    }
    set_gas(0);
    co_await engine::wait_seconds(0.3f);
    if (!self || !c) co_return;
    soltarBidon.invoke();
    // Let go: it no longer follows the hand.
    posicionar = false;
    if (thisObj) {
        // Unparented first, then placed at the last recorded carry pose, so the fall begins where
        // the hand held the can.
        thisObj->transform().set_parent(nullptr, true);
        thisObj->transform().set_position(tempPos);
        thisObj->transform().set_rotation(engine::quat::euler(tempRot));
    }
    // Solid again before physics takes over, otherwise the can would fall through the ground.
    if (bidonCol) bidonCol->set_is_trigger(false);
    if (rigid) {
        rigid->set_is_kinematic(false);
        rigid->set_use_gravity(true);
    }
    co_await engine::wait_seconds(0.7f);
    if (!self || !c) co_return;
    // Brings back the buttons that Pick hid.
    MostrarBotones();
    enMano = false;
    soltando_ = false;
    c->manoDerechaEnUso = false;
    c->cargandoLigero = false;
    if (c->boton) c->boton->forceToStand = false;
    c->mascara = false;
    if (cam* k = c->camara.get()) k->reset3 = false;
    // A used can keeps no tag and is retired; an unused one gets its tag back and can be picked up
    // again.
    if (usado)
        start_routine(Obsoleto(), "Obsoleto");
    else if (thisObj)
        thisObj->set_tag(idTag);
}

// Removes the icon at once, and the body and this component after 2 s, which gives the dropped can
// time to come to rest. The can object itself stays in the scene.
engine::Routine TakeGas::Obsoleto() {
    Ref<TakeGas> self(this);
    if (icon) world().destroy(*icon);
    co_await engine::wait_seconds(2.0f);
    if (!self) co_return;
    if (rigid) world().destroy(*rigid);
    world().destroy(*this);
}

// ---- the tank

void Tanque::awake() {
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    if (tapa) animadorTapa = Ref<engine::Animator>(tapa->get_component<engine::Animator>());
    // The pouring animation belongs to marker 1, which the can is made to follow, and not to the
    // can.
    if (Object* carrier = entry_or(pos, 1, Ref<Object>()).get())
        animadorBidon = Ref<engine::Animator>(carrier->get_component<engine::Animator>());
    if (bidon) takeGas = Ref<TakeGas>(bidon->get_component<TakeGas>());
}

// Without the can in hand there is nothing to pour: the tank does not start, and a can let go
// of while the player walks up ends the action there.
void Tanque::Interactuar() {
    if (!takeGas || !takeGas->held() || enUso_) return;
    start_routine(Interactuar1(), "Interactuar1");
}

engine::Routine Tanque::Interactuar1() {
    Ref<Tanque> self(this);
    // Blocks a second start during the walk and the pour. It is cleared only when the action is
    // called off, since a finished pour destroys the tank.
    enUso_ = true;
    inicio.invoke();
    Ref<PosicionarEstatico> service(Libreria ? Libreria->posicionar.get() : nullptr);
    engine::Routine walk = markers().approach(service, 0, 0, 50.0f, "Tanque", [this] { frame_.hide_buttons(botones); });
    co_await std::move(walk);
    if (!self) co_return;
    if (!takeGas || !takeGas->held()) {
        frame_.show_buttons();
        if (control) control->Reset();
        enUso_ = false;
        co_return;
    }
    start_routine(HecharGasolina(), "HecharGasolina");
}

engine::Routine Tanque::HecharGasolina() {
    Ref<Tanque> self(this);
    Ref<controlador> c = control;
    if (!c || !takeGas || !bidon) co_return;
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    Ref<PosicionarObjeto> glide(Libreria ? Libreria->posicionarObjeto.get() : nullptr);
    // A missing animator is skipped, so the pour still runs its course without a lid or marker
    // animation.
    auto anim = [&](engine::Animator* a, const std::string& s) {
        if (a) a->play(s, 0, 0.0f);
    };
    if (service) service->mirar = false;
    if (c->animador) c->animador->set_integer(gas, 3);
    if (cam* k = c->camara.get()) {
        k->reset4 = false;
        k->bloqueado = true;
        k->lookMidle = false;
        k->lookUp = false;
        k->speedEstabilizar = 2.0f;
        k->lookDown = true;
        k->estabilizar = true;
        k->cinematica = true;
    }
    empezarIk.invoke();
    // Taken out of the hand and set to the recorded carry pose, from which the glide to the
    // pouring marker starts.
    bidon->transform().set_parent(nullptr, true);
    bidon->transform().set_position(takeGas->tempPos);
    bidon->transform().set_rotation(engine::quat::euler(takeGas->tempRot));
    // Both ways the can follows the hand have to end, the blend in late_update and its own glide,
    // or they would pull it away from the tank.
    takeGas->posicionar = false;
    takeGas->stop_routine("PosicionarObjeto");
    if (glide) {
        glide->detener = true;
        glide->Parametros(bidon.get(), entry_or(pos, 1, Ref<Object>()).get(), 0.3f);
        start_routine(glide->PosicionarConstante(), "PosicionarObjeto");
    }
    co_await engine::wait_seconds(0.5f);
    if (!self || !c) co_return;
    anim(animadorTapa.get(), open);
    co_await engine::wait_seconds(0.3f);
    if (!self || !c) co_return;
    anim(animadorBidon.get(), hechar);
    co_await engine::wait_seconds(0.2f);
    if (!self || !c) co_return;
    medioIk.invoke();
    co_await engine::wait_seconds(4.1f);
    if (!self || !c) co_return;
    cierreIk.invoke();
    co_await engine::wait_seconds(1.0f);
    if (!self || !c) co_return;
    anim(animadorTapa.get(), close);
    co_await engine::wait_seconds(0.5f);
    if (!self || !c) co_return;
    fin.invoke();
    if (c->animador) c->animador->set_integer(gas, 2);
    co_await engine::wait_seconds(0.7f);
    if (!self || !c) co_return;
    // Ends the constant follow before the can is attached to the hand, so the two do not compete.
    stop_routine("PosicionarObjeto");
    if (glide) glide->detener = true;
    Object* back = entry_or(pos, 2, Ref<Object>()).get();
    // The can goes back into the hand still marked as held, so it can be dropped as usual
    // afterwards.
    if (mano) bidon->transform().set_parent(&mano->transform(), true);
    if (glide && back) {
        glide->Parametros(bidon.get(), back, 0.3f);
        start_routine(glide->Posicionar(), "PosicionarObjeto");
    }
    co_await engine::wait_seconds(0.2f);
    if (!self || !c) co_return;
    if (cam* k = c->camara.get()) k->estabilizar = false;
    co_await engine::next_frame();
    if (!self || !c) co_return;
    if (cam* k = c->camara.get()) {
        k->bloqueado = false;
        k->congelar = false;
        k->mirar = true;
        k->cinematica = false;
    }
    if (c->boton) c->boton->forceToStand = false;
    if (service) service->mirar = false;
    c->Reset();
    frame_.show_buttons();
    // The glide dies with the tank: the can is put on its marker first, not left in mid-air.
    stop_routine("PosicionarObjeto");
    if (back) {
        bidon->transform().set_position(back->transform().position());
        bidon->transform().set_rotation(back->transform().rotation());
    }
    // Comes last because it ends the routine's owner. It also makes each tank usable once.
    world().destroy(object());
}

// ---- the station

void gasolinera::awake() {
    // Saved before Mensaje takes the tag away.
    if (thisObj) id = thisObj->tag();
}

void gasolinera::Interactuar() { start_routine(Mensaje(), "Mensaje"); }

// Holds the tag back while the text is up, then restores it and fires final. With no text, or one
// that evento closes at once, there is no wait at all.
engine::Routine gasolinera::Mensaje() {
    Ref<gasolinera> self(this);
    if (texto) texto->set_active(true);
    evento.invoke();
    if (thisObj) thisObj->set_tag("Untagged");
    while (self && texto && texto->active_self()) co_await engine::next_frame();
    if (!self) co_return;
    if (thisObj) thisObj->set_tag(id);
    final.invoke();
}

void RevisarGasolinera::start() {
    if (!puertas.empty()) start_routine(Desetiquetar(), "Desetiquetar");
}

// The short wait lets components that read their tag on waking, as gasolinera does, save the real
// one before it is cleared.
engine::Routine RevisarGasolinera::Desetiquetar() {
    Ref<RevisarGasolinera> self(this);
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    // The counter is a member shared with CambiarTagAndDestroy; neither loop suspends midway, so
    // they cannot disturb each other.
    for (i = 0; i < static_cast<int>(puertas.size()); ++i)
        if (Object* p = puertas[static_cast<std::size_t>(i)].get()) p->set_tag("Untagged");
}

// Gives every listed door the same tag, whatever it had before, and then removes this object. If
// that happens during the initial wait, the self check in Desetiquetar keeps the new tags from
// being cleared.
void RevisarGasolinera::CambiarTagAndDestroy(const std::string& nombre1) {
    for (i = 0; i < static_cast<int>(puertas.size()); ++i)
        if (Object* p = puertas[static_cast<std::size_t>(i)].get()) p->set_tag(nombre1);
    world().destroy(object());
}

ENGINE_COMPONENT(TakeGas, engine::Behaviour, [](auto& t) {
    using T = TakeGas;
    // The collider, body and saved tag are not listed, as awake finds them from thisObj.
    t.field("botonDrop", &T::botonDrop)
        .field("thisObj", &T::thisObj)
        .field("jugador", &T::jugador)
        .field("Libreria", &T::Libreria)
        .field("botones", &T::botones)
        .field("posBidon", &T::posBidon)
        .field("fallSound", &T::fallSound)
        .field("entro", &T::entro)
        .field("pickGas", &T::pickGas)
        .field("empezar", &T::empezar)
        .field("recogerBidon", &T::recogerBidon)
        .field("soltarBidon", &T::soltarBidon)
        .field("enMano", &T::enMano)
        .field("usado", &T::usado)
        .field("icon", &T::icon)
        .field("EjecutarUnaVez", &T::EjecutarUnaVez)
        .field("amount", &T::amount)
        .method("Interactuar", &T::Interactuar)
        .method("HandleDropBidon", &T::HandleDropBidon)
        .method("AcoplarBidon", &T::AcoplarBidon)
        .method("Posicionar", &T::Posicionar)
        .method("HandleObsoleto", &T::HandleObsoleto)
        .method("OcultarBotones", &T::OcultarBotones)
        .method("MostrarBotones", &T::MostrarBotones);
});
ENGINE_COMPONENT(Tanque, engine::Behaviour, [](auto& t) {
    using T = Tanque;
    // takeGas and the two animators are left out because awake looks them up from bidon, tapa and
    // marker 1.
    t.field("jugador", &T::jugador)
        .field("pos", &T::pos)
        .field("tiempoPos", &T::tiempoPos)
        .field("angulos", &T::angulos)
        .field("tiempoMirar", &T::tiempoMirar)
        .field("botones", &T::botones)
        .field("Libreria", &T::Libreria)
        .field("bidon", &T::bidon)
        .field("tapa", &T::tapa)
        .field("mano", &T::mano)
        .field("gas", &T::gas)
        .field("open", &T::open)
        .field("close", &T::close)
        .field("hechar", &T::hechar)
        .field("inicio", &T::inicio)
        .field("empezarIk", &T::empezarIk)
        .field("medioIk", &T::medioIk)
        .field("cierreIk", &T::cierreIk)
        .field("fin", &T::fin)
        .method("Interactuar", &T::Interactuar);
});
ENGINE_COMPONENT(gasolinera, engine::Behaviour, [](auto& t) {
    t.field("texto", &gasolinera::texto)
        .field("thisObj", &gasolinera::thisObj)
        .field("evento", &gasolinera::evento)
        .field("final", &gasolinera::final)
        .field("id", &gasolinera::id)
        .method("Interactuar", &gasolinera::Interactuar);
});
ENGINE_COMPONENT(RevisarGasolinera, engine::Behaviour, [](auto& t) {
    t.field("puertas", &RevisarGasolinera::puertas)
        .method("CambiarTagAndDestroy", &RevisarGasolinera::CambiarTagAndDestroy);
});

}  // namespace game
