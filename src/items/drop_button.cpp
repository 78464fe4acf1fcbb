#include "items/drop_button.h"

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"
#include "items/windows.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "shell/pause_menu.h"

namespace game {

void BotonSoltar::start() {
    if (!control) control = engine::Ref<controlador>(get_component<controlador>());
    if (!botones) botones = engine::Ref<GuiBotones>(get_component<GuiBotones>());
}

bool BotonSoltar::libre() const {
    const controlador* c = control.get();
    const GuiBotones* b = botones.get();
    if (!c || !b || b->block) return false;
    if (b->stop && b->stop->pausa) return false;
    if (b->camara && b->camara->cinematica) return false;
    // A scripted action, an item's use or the drop itself owns the hands.
    return !c->haciendo && !c->haciendo1 && !c->mascara;
}

bool BotonSoltar::escalera_en_su_sitio() const {
    const controlador* c = control.get();
    if (!c || !c->cargando || !c->cajonDisponible) return false;
    const engine::Collider* hit = c->ray1.collider_ref.get();
    return hit && hit->object().get_component<dropEscalera>() != nullptr;
}

bool BotonSoltar::puede_soltar() const {
    if (!libre()) return false;
    if (escalera_en_su_sitio()) return true;
    const controlador& c = *control;
    // The lit candle is put away with its own button; anything else in the hand goes by the drop
    // handlers, when the level has any.
    return c.manoDerechaEnUso && !c.velaOn && !c.cargando && !botones->dropEvent.empty();
}

void BotonSoltar::Soltar() {
    GuiBotones* b = botones.get();
    if (!b || !libre()) return;
    // Setting the ladder down is the spot's own action, as E does there.
    if (escalera_en_su_sitio()) b->PickUp();
    else b->LiberarMano();
}

void BotonSoltar::late_update() {
    // The drop key sets the ladder down at its spot as the button does (in the hand, the buttons'
    // own key handling lets go).
    if (!engine::Input::is_touch_platform() && engine::Input::get_key_down("q") && libre() && escalera_en_su_sitio())
        if (GuiBotones* b = botones.get()) b->PickUp();
    engine::Object* o = boton.get();
    if (!o) return;
    bool mostrar = puede_soltar();
    if (o->active_self() != mostrar) o->set_active(mostrar);
}

ENGINE_COMPONENT(BotonSoltar, engine::Behaviour, [](auto& t) {
    t.field("boton", &BotonSoltar::boton)
        .field("control", &BotonSoltar::control)
        .field("botones", &BotonSoltar::botones)
        .method("Soltar", &BotonSoltar::Soltar);
});

}  // namespace game
