/*
 * Turns touches and key presses into the run, crouch, slide, jump, vault and action flags that the
 * controlador class polls to pick animations and moves. A crouch press only leaves a request in
 * Agacharse; update serves it through postura once the player is free. Jumps and vaults are short
 * pulses raised by routines. haciendo and haciendo1 on controlador are shared busy flags: they are
 * read here before actions start, and Abajo holds haciendo1 during a change of posture. Once listo
 * has found the needed references, update serves one of three cases, in this order: blocked or
 * paused, touch, keyboard.
 */
#include "player/buttons.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "shell/pause_menu.h"

namespace game {

using engine::Input;
using engine::Time;

namespace {
// Desktop keys standing in for the buttons.
constexpr const char* tecla_correr = "r";
constexpr const char* tecla_agachar = "c";
constexpr const char* tecla_saltar = "space";
constexpr const char* tecla_accion = "e";
constexpr const char* tecla_soltar = "q";
}  // namespace

// A forceToStand left set in stored data is dropped, so nobody is made to stand until something
// raises the flag during play.
void GuiBotones::start() { forceToStand = false; }

// avisado_ stays set after the first failure, so a missing reference is logged once and not on
// each frame. foot and stop are left out of the test because the code that uses them checks them
// itself.
bool GuiBotones::listo() {
    if (animControl && camara && controlador && joy && animControl->animador) return true;
    if (!avisado_) engine::log::error("GuiBotones on \"{}\": animControl, camara, controlador or joy is not set", name());
    avisado_ = true;
    return false;
}

// A missing motor or capsule counts as not grounded, which makes Saltar refuse.
bool GuiBotones::grounded() const {
    engine::CharacterController* cc = controlador ? controlador->jugador.get() : nullptr;
    return cc && cc->is_grounded();
}

bool GuiBotones::en_estado(const std::string& s) const {
    return animControl && animControl->en_estado(s);
}

bool GuiBotones::en_pausa() const { return stop && stop->pausa; }

// The search ends at the first matching nameId, so a second entry with the same id keeps its
// colour. An unknown id changes nothing.
void GuiBotones::colorear(const std::string& id, bool press) {
    for (TypeButtons& b : typeButtons) {
        if (b.nameId != id) continue;
        if (engine::Image* img = b.buttonImg.get()) img->set_color(press ? b.Press : b.Original);
        return;
    }
}

void GuiBotones::AlumbrarBotones(const std::string& id) { colorear(id, true); }
void GuiBotones::ApagarBotones(const std::string& id) { colorear(id, false); }

void GuiBotones::ApagarEncender(bool encender) {
    for (TypeButtons& b : typeButtons)
        if (engine::Image* img = b.buttonImg.get()) img->set_color(encender ? b.Press : b.Original);
}

// A refused press takes the same path as a release: Correr(true) while crouched, blocked or busy
// ends a run and restores the button's colour.
void GuiBotones::Correr(bool b) {
    game::controlador* c = animControl.get();
    bool libre = c && !c->cargando && !c->haciendo && !c->haciendo1;
    if (b && !crouch && !block && libre) {
        run = true;
        colorear("run", true);
    } else {
        run = false;
        colorear("run", false);
    }
}

// idToqueCrouch is -1 with nothing pending and 0 with a touch request waiting, so a second tap
// before the first is served is ignored. On a keyboard presiono is toggled instead: while mascara
// keeps teclado from serving it, a second press takes the first one back.
void GuiBotones::Agacharse() {
    game::controlador* c = animControl.get();
    if (alwaysCrouch || idToqueCrouch != -1.0f || run) return;
    if (c && (c->haciendo || c->cargando || c->cargandoLigero)) return;
    if (Input::is_touch_platform()) idToqueCrouch = 0.0f;
    else presiono = !presiono;
}

// One press gives either a plain jump or a vault. With an obstacle ahead, a rawY of 0.5 makes
// sin_salto_obstaculo false and the vault branch is tried; a rawY of 0 without run leaves it true
// and gives the plain jump. Both need ground contact and no landing or in-air state.
void GuiBotones::Saltar() {
    if (block || !listo()) return;
    game::controlador& c = *animControl;
    float rawY = joy->position1.y;
    bool aterrizando = en_estado(aterrizarDespacio) || en_estado(aterrizarFuerte) || en_estado(enAire);
    bool suelo = grounded();
    bool sin_salto_obstaculo = !c.obstaculo || (rawY <= 0.0f && !run);
    if (!jump && suelo && !aterrizando && !crouch && sin_salto_obstaculo && !c.haciendo && !c.haciendo1 && !c.estaRotando &&
        !c.cargando) {
        start_routine(Jump(), "Jump");
    } else if (c.obstaculo && (rawY > 0.0f || run) && !jumpObstacle && !en_estado(saltarObstaculo) && suelo && !jump &&
               !aterrizando) {
        start_routine(JumpObstacle(), "JumpObstacle");
    }
}

void GuiBotones::PickUp() { accion = animControl && animControl->interactuar; }

void GuiBotones::LiberarMano() {
    game::controlador* c = animControl.get();
    if (c && (c->haciendo || c->haciendo1)) return;
    dropEvent.invoke();
}

// Stands the player up without postura, so there is no footstep call and no fade of the crouch
// button. Clearing idToqueCrouch drops a tap still waiting, which would otherwise crouch the
// player again.
void GuiBotones::ForceToStand() {
    if (!crouch) return;
    if (camara) camara->SendAngleLimit(45.0f, 75.0f);
    crouch = false;
    idToqueCrouch = -1.0f;
    start_routine(Abajo(), "Abajo");
}

// alwaysCrouch is set before the early return, so a player who is already crouched is locked down
// too. UnlockCrouch only lifts the lock; the player stays crouched until a later request.
void GuiBotones::LockCrouch() {
    alwaysCrouch = true;
    if (crouch) return;
    if (cam* cm = camara.get()) {
        cm->lookY = 75.0f;
        cm->reset = true;
        cm->reset1 = false;
        cm->SendAngleLimit(15.0f, 83.0f);
        cm->timeResetAngle(0.2f);
    }
    idToqueCrouch = -1.0f;
    crouch = true;
    run = false;
    if (joy) joy->Unlock();
}

// Hiding the images is only the visible half. block is what makes Correr and Saltar refuse and
// sends update into the branch that skips touch and keyboard handling.
void GuiBotones::Lock() {
    block = true;
    for (auto& b : bot)
        if (engine::Image* img = b.get()) img->set_enabled(false);
}

void GuiBotones::Unlock() {
    block = false;
    for (auto& b : bot)
        if (engine::Image* img = b.get()) img->set_enabled(true);
}

void GuiBotones::postura(bool agachado) {
    bool tactil = Input::is_touch_platform();
    if (cam* cm = camara.get()) {
        cm->lookY = agachado ? 75.0f : (tactil ? 5.0f : 10.0f);
        cm->reset = true;
        cm->reset1 = false;
        if (agachado)
            cm->SendAngleLimit(15.0f, 83.0f);
        else
            cm->SendAngleLimit(45.0f, 75.0f);
        cm->timeResetAngle(0.2f);
        if (!tactil) cm->smoothY = cm->y = 0.0f;
    }
    crouch = agachado;
    if (foot) foot->step1();
    // Both fades are stopped before one is started. Left running together they would add and
    // subtract the same alpha each frame, and neither would reach its end value.
    stop_routine("CrouchSumar");
    stop_routine("CrouchRestar");
    if (agachado)
        start_routine(CrouchSumar(), "CrouchSumar");
    else
        start_routine(CrouchRestar(), "CrouchRestar");
    start_routine(Abajo(), "Abajo");
}

// Acts once per crouch, because it clears crouch and then fails its own first test. forceToStand
// stays set, so a later crouch is undone as well.
void GuiBotones::forzar_de_pie(bool con_limites) {
    if (!forceToStand || !crouch) return;
    crouch = false;
    idToqueCrouch = -1.0f;
    presiono = false;
    stop_routine("CrouchRestar");
    start_routine(CrouchRestar(), "CrouchRestar");
    start_routine(Abajo(), "Abajo");
    if (con_limites && camara) camara->SendAngleLimit(45.0f, 75.0f);
}

void GuiBotones::update() {
    if (!listo()) return;
    game::controlador& c = *animControl;
    if (block || en_pausa()) {
        if (run) {
            run = false;
            colorear("run", false);
        }
        forzar_de_pie(false);
        ApagarEncender(false);
    } else if (Input::is_touch_platform()) {
        if (Input::touch_count() == 0) {
            // With no finger on the screen the run button cannot be held, so the run ends here
            // even if no release call arrived.
            run = false;
            colorear("run", false);
            ApagarEncender(false);
            if (!c.haciendo && !c.haciendo1) joy->Unlock();
        } else {
            // Only -1 and 0 are assigned to idToqueCrouch in this class, so the exact float
            // comparison holds. haciendo1 and mascara delay the request without dropping it.
            if (idToqueCrouch == 0.0f && !c.haciendo1 && !c.mascara) {
                if (!crouch) {
                    postura(true);
                    idToqueCrouch = -1.0f;
                } else if (!alwaysCrouch) {
                    postura(false);
                    idToqueCrouch = -1.0f;
                }
            }
            forzar_de_pie(true);
        }
    } else {
        teclado();
    }
    // Comes after the branches because ApagarEncender may just have rewritten the action image's
    // colour, alpha included.
    alfa_accion(Time::delta());
}

void GuiBotones::teclado() {
    game::controlador& c = *animControl;
    // The R key is polled while held, so a run refused during a busy moment starts by itself once
    // the tests pass.
    if (Input::get_key(tecla_correr) && !alwaysCrouch && !c.haciendo && !crouch && !c.cargando) run = true;
    if (Input::get_key_up(tecla_correr) || (Input::get_mouse_button_up(0) && run)) {
        run = false;
        if (!c.haciendo && !c.haciendo1) joy->Unlock();
    }
    if (Input::get_key_down(tecla_agachar)) {
        // The crouch key during a run means a slide. slide goes up at once so that a second press
        // cannot start another; AlumbrarCrouch drops it after 0.2 s, or the end of the run does so
        // sooner.
        if (run && !alwaysCrouch && !slide && !crouch && !c.haciendo1 && !en_estado(deslizarse) && !en_estado(deslizarse1)) {
            slide = true;
            if (!c.haciendo) c.start_routine(c.Deslizarse(), "Deslizarse");
        } else {
            Agacharse();
        }
    }
    if (!run) slide = false;
    if (!alwaysCrouch && !c.mascara && presiono) {
        postura(!crouch);
        presiono = false;
    }
    forzar_de_pie(true);
    if (Input::get_key_down(tecla_saltar)) {
        Saltar();
        if (c.obstaculo && (joy->position1.y > 0.0f || run) && !jumpObstacle && !en_estado(saltarObstaculo))
            start_routine(Saltar1(), "Saltar1");
    }
    if (Input::get_key_down(tecla_accion)) PickUp();
    if (Input::get_key_down(tecla_soltar)) LiberarMano();
}

void GuiBotones::alfa_accion(float dt) {
    engine::Image* img = bot.size() > 1 ? bot[1].get() : nullptr;
    if (!img) return;
    game::controlador& c = *animControl;
    pickUpColor = img->color;
    bool mostrar = c.interactuar && (!camara->cinematica || c.forzarPickUp);
    // With the default tiempoAparece of 1 the rate is 2 per second, so a fade from 0 to 0.7 takes
    // about 0.35 s. The last step may pass the limit by up to one frame's worth.
    float rate = (tiempoAparece + 1.0f) * dt;
    float a = pickUpColor.w;
    if (mostrar && a < 0.7f) a += rate;
    else if (!mostrar && a > 0.0f) a -= rate;
    img->set_color(engine::Color(pickUpColor.x, pickUpColor.y, pickUpColor.z, a));
}

engine::Routine GuiBotones::AlumbrarCrouch() {
    slide = true;
    co_await engine::wait_seconds(0.2f);
    slide = false;
}

// Raises the crouch image's alpha to 0.6 at tiempoAparece per second: from 0.2 that is 0.4 s by
// default. The reference is tested again after each wait, as the image may go away between frames.
engine::Routine GuiBotones::CrouchSumar() {
    engine::Image* img = bot.empty() ? nullptr : bot[0].get();
    engine::Ref<engine::Image> ref(img);
    while (ref && ref->alpha() < 0.6f) {
        ref->set_alpha(ref->alpha() + tiempoAparece * Time::delta());
        co_await engine::next_frame();
    }
}

engine::Routine GuiBotones::CrouchRestar() {
    engine::Image* img = bot.empty() ? nullptr : bot[0].get();
    engine::Ref<engine::Image> ref(img);
    while (ref && ref->alpha() > 0.2f) {
        ref->set_alpha(ref->alpha() - tiempoAparece * Time::delta());
        co_await engine::next_frame();
    }
}

// Keeps haciendo1 up for 0.3 s, during which a new run press, a plain jump, a slide and a turn in
// place are refused. animControl is tested again after the wait.
engine::Routine GuiBotones::Abajo() {
    if (!animControl) co_return;
    animControl->haciendo1 = true;
    co_await engine::wait_seconds(0.3f);
    if (animControl) animControl->haciendo1 = false;
}

engine::Routine GuiBotones::Jump() {
    jump = true;
    co_await engine::wait_seconds(0.2f);
    jump = false;
}

// controlador::saltos turns this 0.1 s pulse into preparado, which outlasts it while the player
// closes in on the obstacle.
engine::Routine GuiBotones::JumpObstacle() {
    jumpObstacle = true;
    co_await engine::wait_seconds(0.1f);
    jumpObstacle = false;
    co_await engine::wait_seconds(0.1f);
}

engine::Routine GuiBotones::Saltar1() {
    jumpObstacle = true;
    co_await engine::wait_seconds(0.1f);
    jumpObstacle = false;
    co_await engine::wait_seconds(0.1f);
}

void GuiRescaler::start() {
    float w = static_cast<float>(Input::screen_width()), h = static_cast<float>(Input::screen_height());
    if (w != origResX || h != origResY) {
        origResX = w;
        origResY = h;
    }
}

ENGINE_RECORD(TypeButtons, [](auto& t) {
    t.field("nameId", &TypeButtons::nameId)
        .field("buttonImg", &TypeButtons::buttonImg)
        .field("Press", &TypeButtons::Press)
        .field("Original", &TypeButtons::Original);
});

ENGINE_COMPONENT(GuiBotones, engine::Behaviour, [](auto& t) {
    using G = GuiBotones;
    t.field("animControl", &G::animControl)
        .field("camara", &G::camara)
        .field("controlador", &G::controlador)
        .field("joy", &G::joy)
        .field("foot", &G::foot)
        .field("stop", &G::stop)
        .field("pickUpColor", &G::pickUpColor)
        .field("tiempoAparece", &G::tiempoAparece)
        .field("presiono", &G::presiono)
        .field("run", &G::run)
        .field("crouch", &G::crouch)
        .field("alwaysCrouch", &G::alwaysCrouch)
        .field("slide", &G::slide)
        .field("idToqueCrouch", &G::idToqueCrouch)
        .field("jump", &G::jump)
        .field("jumpObstacle", &G::jumpObstacle)
        .field("accion", &G::accion)
        .field("block", &G::block)
        .field("forceToStand", &G::forceToStand)
        .field("bot", &G::bot)
        .field("typeButtons", &G::typeButtons)
        .field("dropEvent", &G::dropEvent)
        .field("deslizarse", &G::deslizarse)
        .field("deslizarse1", &G::deslizarse1)
        .field("aterrizarDespacio", &G::aterrizarDespacio)
        .field("aterrizarFuerte", &G::aterrizarFuerte)
        .field("saltarObstaculo", &G::saltarObstaculo)
        .field("enAire", &G::enAire);
    t.method("Correr", &G::Correr)
        .method("Agacharse", &G::Agacharse)
        .method("Saltar", &G::Saltar)
        .method("PickUp", &G::PickUp)
        .method("LiberarMano", &G::LiberarMano)
        .method("ForceToStand", &G::ForceToStand)
        .method("LockCrouch", &G::LockCrouch)
        .method("UnlockCrouch", &G::UnlockCrouch)
        .method("Lock", &G::Lock)
        .method("Unlock", &G::Unlock)
        .method("AlumbrarBotones", &G::AlumbrarBotones)
        .method("ApagarBotones", &G::ApagarBotones)
        .method("ApagarEncender", &G::ApagarEncender);
    // The names match the strings given to start_routine and stop_routine above, so a rename has
    // to be made in both places.
    t.routine("AlumbrarCrouch", &G::AlumbrarCrouch)
        .routine("CrouchSumar", &G::CrouchSumar)
        .routine("CrouchRestar", &G::CrouchRestar)
        .routine("Abajo", &G::Abajo)
        .routine("Jump", &G::Jump)
        .routine("JumpObstacle", &G::JumpObstacle)
        .routine("Saltar1", &G::Saltar1);
});

ENGINE_COMPONENT(GuiRescaler, engine::Behaviour, [](auto& t) {
    t.field("origResX", &GuiRescaler::origResX).field("origResY", &GuiRescaler::origResY);
});
// TextEscaler adds no members to Behaviour, hence nullptr where the others pass a description.
ENGINE_COMPONENT(TextEscaler, engine::Behaviour, nullptr);

}  // namespace game
