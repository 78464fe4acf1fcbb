/*
 * Walks a new player through looking, walking, crouching and the inventory, one panel at a time,
 * and records that it was done. At creation it removes itself if the saved flag is set; otherwise
 * it writes the text of the chosen language into the panels. The look and walk steps are started
 * by separate calls, while walking leads on to crouching and crouching to the inventory. Each step
 * shows its panel, plays "on", polls once a frame for the player's action, then plays "off" and
 * hides the panel. The last step saves, releases the controller and destroys the object.
 */
#include "story/tutorial.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/ui/graphic.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "items/inventory.h"
#include "player/registry.h"
#include "shell/save_state.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Routine;
using engine::Time;

tutorial::tutorial() {
    // The entries run look, walk, inventory, crouch, while the routines use panel 2 for crouching
    // and panel 3 for the inventory. entry_of_panel bridges the two orders, so reordering either
    // side means changing it too.
    tutorialIng = {"SWIPE ON THE RIGHT SIDE OF THE\nSCREEN TO LOOK AROUND",
                   "PRESS AND DRAG ON THE LEFT SIDE\nOF THE SCREEN TO WALK",
                   "PRESS TO OPEN OR\nCLOSE INVENTORY",
                   "CLICK TO CROUCH"};
    tutorialEsp = {"DESLIZA EN EL LADO DERECHO\nDE LA PANTALLA PARA MIRAR A TU\nALREDEDOR",
                   "PRESIONA Y ARRASTRA EN EL LADO\nIZQUIERDO DE LA PANTALLA PARA\nCAMINAR",
                   "PULSA PARA ABRIR O\nCERRAR TU INVENTARIO",
                   "PULSA PARA\nAGACHARTE"};
    tutorialRus = {"СМАХНИТЕ ПО ПРАВОЙ СТОРОНЕ ЭКРАНА\nЧТОБЫ ПОСМОТРЕТЬ ВОКРУГ",
                   "НАЖМИТЕ И ПЕРЕТАПИВАЙТЕ НА ЛЕВУЮ\nСТОРОНУ ЭКРАНА, ЧТОБЫ ХОДИТЬ",
                   "НАЖМИТЕ, ЧТОБЫ ОТКРЫТЬ\nИЛИ ЗАКРЫТЬ ИНВЕНТАРЬ",
                   "НАЖМИТЕ ДЛЯ\nУДАЛЕНИЯ"};
    tutorialPor = {"DESLIZE PARA O LADO\nDIREITO DA TELA PARA\nOLHAR À SUA VOLTA",
                   "PRESSIONE E ARRASTE NO\nLADO ESQUERDO DA TELA\nPARA CAMINHAR",
                   "PRESSIONE PARA ABRIR OU\nFECHAR SEU INVENTÁRIO",
                   "PRESSIONE\nPARA DROP"};
    tutorialAle = {"WISCHEN SIE AUF DER RECHTEN\nSEITE DES BILDSCHIRMS\nUM SICH UMZUSEHEN",
                   "DRÜCKEN UND ZIEHEN SIE AUF\nDER LINKEN SEITE DES BILDSCHIRMS\nUM ZU GEHEN",
                   "DRÜCKEN SIE, UM IHREN\nLAGER ZU ÖFFNEN ODER\nZU SCHLIESSEN",
                   "DRÜCKEN SIE\nUM ZU TROPFEN"};
    tutorialIta = {"SCORRI SUL LATO DESTRO DELLO\nSCHERMO PER GUARDARTI INTORNO",
                   "PREMERE E TRASCINARE SUL\nLATO SINISTRO DELLO SCHERMO\nPER CAMMINARE",
                   "PREMERE PER APRIRE O\nCHIUDERE IL TUO INVENTARIO",
                   "PREMERE PER DROP"};
    tutorialFra = {"FAITES GLISSER DU CÔTÉ DROIT\nDE L'ÉCRAN POUR REGARDER\nAUTOUR DE VOUS",
                   "APPUYEZ ET FAITES GLISSER\nSUR LE CÔTÉ GAUCHE DE L'ÉCRAN\nPOUR MARCHER",
                   "APPUYEZ POUR OUVRIR OU\nFERMER VOTRE INVENTAIRE",
                   "APPUYER POUR DROP"};
    tutorialChi = {"在屏幕右侧滑动以查看周围的环境",
                   "在屏幕的左侧按压并拖曳",
                   "按下以打开或关闭您的库存",
                   "按下降"};
    tutorialHin = {"GESEK DI SISI KANAN LAYAR\nUNTUK MELIHAT DI SEKITAR ANDA",
                   "TEKAN DAN SERET DI SISI KIRI\nLAYAR UNTUK BERJALAN",
                   "TEKAN UNTUK MEMBUKA ATAU\nMENUTUP INVENTARISASI ANDA",
                   "TEKAN UNTUK\nMENGHAPUS"};
}

void tutorial::awake() {
    // Once the tutorial is recorded as done, the object goes before any panel, button or
    // controller is touched.
    if (SaveLoad::tutorial) {
        world().destroy(object());
        return;
    }
    // Replaces whatever control held with the controller found on jugador, or with an empty
    // reference if there is none; later steps therefore test it before use.
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    // Hidden until the crouch step switches it on.
    if (botonCrouch) botonCrouch->set_active(false);
    // The shell's language rule: an absent or out-of-range stored index reads as English.
    lengua_ = apply_language_flag(idioma);
    // Must come after lengua_ is set, since textos picks the table by it.
    const std::vector<std::string>& t = textos();
    for (std::size_t k = 0; k < MenuTutorial.size() && k < entry_of_panel.size(); ++k) {
        Object* p = panel(k);
        // The label is expected two levels down, on the first child of the panel's first child. If
        // a level or the text component is missing, the panel keeps the text it had.
        engine::Transform* inner = p && p->transform().child_count() > 0 ? p->transform().child(0) : nullptr;
        inner = inner && inner->child_count() > 0 ? inner->child(0) : nullptr;
        engine::Text* label = inner ? inner->object().get_component<engine::Text>() : nullptr;
        const auto entry = static_cast<std::size_t>(entry_of_panel[k]);
        if (label && entry < t.size()) label->text = t[entry];
    }
}

const std::vector<std::string>& tutorial::textos() const {
    // The order here is the language index: 0 picks tutorialIng and 7 picks tutorialChi. The
    // lookup is unchecked, so lengua_ must stay within the table and a new language needs its
    // place in this order.
    const std::array<const std::vector<std::string>*, language_count> tables{
        &tutorialIng, &tutorialEsp, &tutorialRus, &tutorialPor, &tutorialAle,
        &tutorialIta, &tutorialFra, &tutorialChi, &tutorialHin};
    return *tables[static_cast<std::size_t>(lengua_)];
}

Object* tutorial::panel(std::size_t k) const { return k < MenuTutorial.size() ? MenuTutorial[k].get() : nullptr; }

void tutorial::show(std::size_t k, bool on) const {
    if (Object* p = panel(k)) p->set_active(on);
}

Routine tutorial::animar(std::size_t k, const char* state) {
    Object* p = panel(k);
    engine::Animator* a = p ? p->get_component<engine::Animator>() : nullptr;
    float length = 0.0f;
    if (a) {
        a->play(state, 0, 0.0f);
        length = a->get_current_state_info(0).length;
    }
    co_await engine::wait_seconds(length + 0.2f);
}

// ---- look

void tutorial::HandleTutorialCamara(float f) { start_routine(TutorialCamara(f), "TutorialCamara"); }

// The panel is switched on before the delay f, and the "on" animation plays after it. This step
// does not start the walk step; that needs its own call.
Routine tutorial::TutorialCamara(float f) {
    const float deadline = Time::time() + f;
    if (control) control->enTutorial = true;
    show(0, true);
    if (f > 0.0f) co_await engine::wait_until([deadline] { return Time::time() >= deadline; });
    co_await animar(0, "on");
    // Measured from the end of the "on" animation, so neither f nor the animation uses up the
    // player's time.
    const float limit = Time::time() + look_wait;
    for (;;) {
        cam* c = control ? control->camara.get() : nullptr;
        // Movement on either axis is enough. With no camera only the time limit ends the loop.
        if (c && (c->x != 0.0f || c->y != 0.0f)) break;
        if (Time::time() >= limit) break;
        co_await engine::next_frame();
    }
    co_await animar(0, "off");
    show(0, false);
}

// ---- walk, crouch, inventory

void tutorial::HandleTutorialCaminar() { start_routine(TutorialCaminar(), "TutorialCaminar"); }

Routine tutorial::TutorialCaminar() {
    // Set again because this step has its own entry point; it stays set through crouching and the
    // inventory until the last step clears it.
    if (control) control->enTutorial = true;
    show(1, true);
    co_await animar(1, "on");
    // Unlike the look step, this has no time limit: it waits until the joystick leaves zero on
    // either axis.
    for (;;) {
        myJoystick* j = control ? control->joy.get() : nullptr;
        if (j && (j->position.x != 0.0f || j->position.y != 0.0f)) break;
        co_await engine::next_frame();
    }
    co_await animar(1, "off");
    // The crouch step is started before this panel is hidden; show(1, false) touches only panel 1,
    // so the order does not disturb panel 2.
    start_routine(TutorialAgacharse(), "TutorialAgacharse");
    show(1, false);
}

Routine tutorial::TutorialAgacharse() {
    GuiBotones* b = control ? control->boton.get() : nullptr;
    // Cleared before the wait below, which ends only when the same component reports crouch.
    if (b) b->forceToStand = false;
    if (botonCrouch) botonCrouch->set_active(true);
    show(2, true);
    co_await animar(2, "on");
    for (;;) {
        // Fetched again after each suspension instead of keeping the earlier pointer, since the
        // component may have changed between frames.
        b = control ? control->boton.get() : nullptr;
        if (b && b->crouch) break;
        co_await engine::next_frame();
    }
    co_await animar(2, "off");
    show(2, false);
    start_routine(TutorialInventario(), "TutorialInventario");
}

Routine tutorial::TutorialInventario() {
    // The loop below waits for the inventario flag, which none of these routines sets; it has to
    // be raised from outside.
    if (botonInventario) botonInventario->set_active(true);
    show(3, true);
    co_await animar(3, "on");
    while (!inventario) co_await engine::next_frame();
    co_await animar(3, "off");
    show(3, false);
    // Looked up afresh on each test. A missing button, component or panel counts as closed, so it
    // ends the wait rather than blocking it.
    auto panel_open = [this] {
        BotonInventario* bi = botonInventario ? botonInventario->get_component<BotonInventario>() : nullptr;
        return bi && bi->inventario && bi->inventario->active_self();
    };
    while (panel_open()) co_await engine::next_frame();
    // Saved before the controller is released and before the closing pause, so progress is already
    // recorded if the last second is cut short.
    Guardar();
    if (control) control->enTutorial = false;
    co_await engine::wait_seconds(1.0f);
    if (mensaje) mensaje->set_active(true);
    finishTutorial.invoke();
    // Comes last because it destroys the object this routine runs on; the message and
    // finishTutorial must go out first.
    world().destroy(object());
}

void tutorial::Guardar() {
    // The flag is raised before the save call, and it is the same one awake reads to skip the
    // tutorial. The clue button appears only after that call returns.
    SaveLoad::tutorial = true;
    SaveLoad::SaveTutorial();
    if (botonClue) botonClue->set_active(true);
}

ENGINE_COMPONENT(tutorial, engine::Behaviour, [](auto& t) {
    // The text tables are not registered here, so their content comes from the constructor rather
    // than from a registered field.
    t.field("jugador", &tutorial::jugador)
        .field("control", &tutorial::control)
        .field("inventario", &tutorial::inventario)
        .field("botonInventario", &tutorial::botonInventario)
        .field("botonClue", &tutorial::botonClue)
        .field("botonCrouch", &tutorial::botonCrouch)
        .field("mensaje", &tutorial::mensaje)
        .field("MenuTutorial", &tutorial::MenuTutorial)
        .field("finishTutorial", &tutorial::finishTutorial)
        .method("HandleTutorialCamara", &tutorial::HandleTutorialCamara)
        .method("HandleTutorialCaminar", &tutorial::HandleTutorialCaminar)
        .method("ClearTutorialInventario", &tutorial::ClearTutorialInventario)
        .method("Guardar", &tutorial::Guardar)
        .routine("TutorialCamara", &tutorial::TutorialCamara)
        .routine("TutorialCaminar", &tutorial::TutorialCaminar)
        .routine("TutorialAgacharse", &tutorial::TutorialAgacharse)
        .routine("TutorialInventario", &tutorial::TutorialInventario);
});

}  // namespace game
