// The controller's side of acting on things: the rays that find a door, drawer, ladder or item in
// reach, the messages sent to it, the end of a scripted action and the placement steps.
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"

namespace game {

using engine::Physics;
using engine::Time;
using engine::Vec3;

namespace {
// An emptied hit gives null, which the callers test before sending a message.
engine::Object* objeto_de(const engine::RaycastHit& h) {
    engine::Collider* c = h.collider_ref.get();
    return c ? &c->object() : nullptr;
}
}  // namespace

// Refreshes what is in reach, then spends the button press on it. boton, camara and the capsule
// must exist before the call.
void controlador::interaccion() {
    GuiBotones& bt = *boton;
    cam& cm = *camara;
    bool grounded = capsula()->is_grounded();
    // cargando is left out because drawers may be used while carrying something; doors and
    // ordinary pick-ups add that test themselves.
    bool libre = grounded && !haciendo && !haciendo1 && !mascara;

    doorDisponible = cajonDisponible = PickUpDisponible = false;
    if (camaraObj) {
        Vec3 o = camaraObj->transform().position();
        Vec3 f = camaraObj->transform().forward();

        // The near door ray only tells whether a door is in reach, which counts only when free to
        // use it; ray1 keeps the far one's hit.
        vaciar(ray1);
        if (libre && !cargando && Physics::raycast(o, f, ray1, 1.2f, layerDoor)) {
            const std::string& tag = ray1.tag;
            // Ordinary doors need the player standing and cabinet doors need a crouch, so posture
            // decides which of them responds.
            doorDisponible = libre && !cargando &&
                             ((tag == Puerta && !bt.crouch) || (tag == PuertaGabinete && bt.crouch) ||
                              (tag == Escalera && escaleraDisponible));
        }
        // Emptied again so that a miss of the longer ray cannot leave the near hit behind.
        // Interactuar acts on this second hit. A drawer at 1.8 m is in reach, while a door at that
        // distance is not.
        vaciar(ray1);
        if (Physics::raycast(o, f, ray1, 2.0f, layerDoor)) cajonDisponible = libre && ray1.tag == Cajon;

        vaciar(ray);
        if (Physics::raycast(o, f, ray, 1.5f, layerPickUp)) {
            const std::string& tag = ray.tag;
            // forzarPickUp lifts the busy, carrying and grounded conditions, but the ray must
            // still hit one of the three tags.
            PickUpDisponible = ((libre && !cargando) || forzarPickUp) && (tag == PickUp || tag == Look || tag == Interac);
        }
    }

    // enTutorial lowers this flag alone; the press handled below does not consult it.
    interactuar = (doorDisponible || PickUpDisponible || cajonDisponible) &&
                  (forzarPickUp || !(haciendo || haciendo1 || mascara || !grounded || enTutorial));

    // Doors and drawers are tried before items, so one press never acts on both.
    if (bt.accion && !haciendo && !haciendo1 && !cm.cinematica && grounded && !mascara && (doorDisponible || cajonDisponible)) {
        Interactuar();
    } else if (PickUpDisponible && bt.accion &&
               ((!haciendo && !haciendo1 && !mascara && !cargando && !cm.cinematica && grounded) || forzarPickUp)) {
        InteractuarPickUp();
        // The override lasts for one pick-up.
        forzarPickUp = false;
    }
    // A press nothing took is dropped, so it cannot act on something later by itself.
    bt.accion = false;
}

void controlador::Interactuar() {
    if (boton) boton->accion = false;
    if (engine::Object* o = objeto_de(ray1)) {
        // Stored before the message goes out, so the receiver can already rely on objeto.
        objeto = engine::Ref<engine::Object>(o);
        o->send_message("PickUp");
    }
}

void controlador::InteractuarPickUp() {
    if (boton) boton->accion = false;
    engine::Object* o = objeto_de(ray);
    if (!o) {
        engine::log::info("controlador: InteractuarPickUp with nothing in reach");
        return;
    }
    objeto = engine::Ref<engine::Object>(o);
    o->send_message("Interactuar");
}

void controlador::InteractuarSegundo() {
    if (engine::Object* o = objeto.get()) {
        // Cleared before sending, so a repeated call finds nothing and an objeto set by the
        // receiver is not wiped afterwards.
        objeto.reset();
        o->send_message("SegundaParte");
    }
}

// Ends a scripted action by undoing its holds on animation, camera, footsteps, stance and stick,
// then the two busy flags. mascara and cargando are untouched, so a carried item stays carried.
void controlador::Reset() {
    if (animador) animador->set_bool("forceIdle", false);
    CamCamina = false;
    restaurarRotacion = false;
    if (cam* cm = camara.get()) {
        cm->RestaurarAngulo();
        cm->reset4 = cm->reset = cm->reset1 = cm->reset2 = cm->reset3 = false;
    }
    if (pasos) pasos->forzarPasos = false;
    if (boton) boton->forceToStand = false;
    if (joy) joy->Unlock();
    haciendo = false;
    haciendo1 = false;
    t = 0.0f;
}

// Moves across the ground and keeps the height. Each call starts from the current position, so the
// steps compound: t values of 0, 0.1 and 0.2 leave 0.9 x 0.8 = 72% of the way. From t = 1 the
// target is met exactly.
void controlador::OnPos(engine::Object* endPos, float speed) {
    if (!endPos) return;
    engine::Transform& tr = transform();
    Vec3 p = tr.position();
    Vec3 e = endPos->transform().position();
    float k = engine::mathf::clamp01(t);
    tr.set_position(Vec3(engine::mathf::lerp(p.x, e.x, k), p.y, engine::mathf::lerp(p.z, e.z, k)));
    t += Time::delta() * speed;
}

// Like OnPos, but the height follows the target too.
void controlador::OnPosComplete(engine::Object* endPos, float speed) {
    if (!endPos) return;
    engine::Transform& tr = transform();
    tr.set_position(engine::vec::lerp(tr.position(), endPos->transform().position(), t));
    t += Time::delta() * speed;
}

void controlador::OnGround(engine::Object* pos, float speed, float /*speed1*/) {
    if (!pos) return;
    engine::Transform& tr = transform();
    Vec3 p = tr.position();
    // Keeps the fall's reference height level with the body while it is being placed.
    fallStart = p.y;
    Vec3 e = pos->transform().position();
    float k = engine::mathf::clamp01(t);
    tr.set_position(Vec3(p.x, engine::mathf::lerp(p.y, e.y, k), engine::mathf::lerp(p.z, e.z, k)));
    engine::Quat q = tr.rotation();
    // Fading x and z leaves a turn about the vertical axis, so the body ends upright. Shrinking
    // them shortens the quaternion, hence the normalize below.
    q.x = engine::mathf::lerp(q.x, 0.0f, k);
    q.z = engine::mathf::lerp(q.z, 0.0f, k);
    tr.set_rotation(engine::quat::normalize(q));
    t += Time::delta() * speed;
}

}  // namespace game
