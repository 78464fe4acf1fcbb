/*
 * Drives the pause menu and the settings shown in it. On awake it reads the stored settings, puts
 * them into the controls without firing their handlers, writes the labels of the current language
 * and applies the values. Afterwards each control's handler stores its new value, and all but the
 * difficulty one also apply it at once. Pausing and resuming switch audio, time scale and the
 * player's idle animation together, and leaving for the main menu undoes the global part first.
 */
#include "shell/pause_menu.h"

#include "engine/anim/animator.h"
#include "engine/audio/listener.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "shell/main_menu.h"

namespace game {

using engine::Store;

menuPausa::menuPausa() {
    // Entries 0 to 7 line up with the first eight objects of MenuAjustes, so a new label has to go
    // in at the same position in every language.
    menuAjustesIng = {"SETTINGS", "CAM-SENSITIVITY", "DIFFICULTY", "QUALITY", "BACK TO MENU",
                      "ARE YOUR SURE TO BACK\nTO PRINCIPAL MENU?", "YES", "NO"};
    menuAjustesEsp = {"AJUSTES", "SESIBILIDAD", "DIFICULTAD", "CALIDAD", "VOLVER AL MENU",
                      "¿SEGURO QUE QUIERES VOLVER\nAL MENU PRINCIPAL?", "SI", "NO"};
    menuAjustesRus = {"НАСТРОЙКИ", "ЧУВСТВИТЕЛЬНОСТЬ", "СЛОЖНОСТЬ", "КАЧЕСТВО", "В ГЛАВНОЕ МЕНЮ",
                      "ТЫ УВЕРЕН, ЧТО ХОЧЕШЬ ВЕРНУТЬСЯ\nВ ГЛАВНОЕ МЕНЮ?", "ДА", "НЕТ"};
    menuAjustesPor = {"OPÇÕES", "SENSIBILIDADE", "DIFICULDADE", "QUALIDADE", "VOLTAR AO MENU",
                      "CERTEZA QUE DESEJA VOLTAR\nAO MENU PRINCIPAL?", "SIM", "NÃO"};
    menuAjustesAle = {"OPTIONEN", "EMPFINDLICHKEIT", "SCHWIERIGKEIT", "QUALITÄT", "ZURÜCK ZUM MENÜ",
                      "SICHER, DASS SIE ZUM\nHAUPTMENÜ ZURÜCKKEHREN WOLLEN?", "JA", "NEIN"};
    menuAjustesIta = {"OPZIONI", "SENSIBILITÀ", "DIFFICOLTÀ", "QUALITÀ", "TORNA AL MENU",
                      "SICURO DI VOLER TORNARE\nAL MENU PRINCIPALE?", "SÌ", "NO"};
    menuAjustesFra = {"RÉGLAGES", "SENSIBILITÉ", "DIFFICULTÉ", "QUALITÉ", "RETOUR AU MENU",
                      "VOULEZ-VOUS VRAIMENT REVENIR\nAU MENU PRINCIPAL?", "OUI", "NON"};
    menuAjustesChi = {"选项", "灵敏度", "难度", "质量", "返回菜单", "确定要返回\n主菜单吗？", "是的", "不是"};
    menuAjustesInd = {"SETELAN", "SENSITIVITAS", "KESULITAN", "KUALITAS", "KEMBALI KE MENU",
                      "PASTI INGIN KEMBALI\nKE MENU UTAMA?", "IYA", "TIDAK"};



    // The position is the language index, English first, and must match what first_language
    // returns. These are pointers to this object's own lists, so text loaded into the lists later
    // is seen through them.
    ajustes_ = {&menuAjustesIng, &menuAjustesEsp, &menuAjustesRus, &menuAjustesPor, &menuAjustesAle,
                &menuAjustesIta, &menuAjustesFra, &menuAjustesChi, &menuAjustesInd};
    dificultad_ = fill_labels({&dificultadIng, &dificultadEsp, &dificultadRus, &dificultadPor, &dificultadAle,
                   &dificultadIta, &dificultadFra, &dificultadChi, &dificultadHin}, difficulty_labels);
    calidad_ = fill_labels({&calidadIng, &calidadEsp, &calidadRus, &calidadPor, &calidadAle,
                &calidadIta, &calidadFra, &calidadChi, &calidadHin}, quality_labels);
}

// Entry 8 of MenuAjustes is the container of the controls, and its child 0 carries the slider. A
// short list, an empty entry or a missing child gives null, and awake then skips the control.
engine::Slider* menuPausa::control_slider() const {
    if (MenuAjustes.size() < 9 || !MenuAjustes[8]) return nullptr;
    engine::Transform& c = MenuAjustes[8]->transform();
    return c.child_count() > 0 ? c.child(0)->object().get_component<engine::Slider>() : nullptr;
}

// Here child 1 is difficulty, 2 is quality and 4 is frame rate. The order of the container's
// children is therefore part of the contract.
engine::Dropdown* menuPausa::control_dropdown(int child) const {
    if (MenuAjustes.size() < 9 || !MenuAjustes[8]) return nullptr;
    engine::Transform& c = MenuAjustes[8]->transform();
    return c.child_count() > child ? c.child(child)->object().get_component<engine::Dropdown>() : nullptr;
}

void menuPausa::awake() {
    if (!colorAmbiente.empty()) refColor = colorAmbiente[0];
    pausa = false;
    engine::AudioListener::set_pause(false);
    if (jugador) control = jugador->get_component<controlador>();
    apply_language_flag(lenguaje);

    Store& s = Store::current();
    // Gameplay reads an absent difficulty as EASY; store what the menu shows so both agree.
    if (!s.has_key("dificultad")) s.set_int("dificultad", 1);
    // The defaults are the middle quality and the higher frame rate: 1 maps to quality level 3 and
    // to 60 frames per second.
    float sens = stored_sensibilidad();
    int calidad = s.get_int("calidad", 1);
    fps = s.get_int("fps", 1);
    // Notifying would call the handlers, which write the values just read back to the store and
    // would apply the quality a second time.
    if (engine::Slider* sl = control_slider()) sl->set_value_without_notify(sens);
    if (engine::Dropdown* d = control_dropdown(1)) d->set_value_without_notify(s.get_int("dificultad", 1));
    if (engine::Dropdown* d = control_dropdown(2)) d->set_value_without_notify(calidad);
    if (engine::Dropdown* d = control_dropdown(4)) d->set_value_without_notify(fps);

    int lang = first_language(lenguaje);
    const auto& filas = ajustes(lang);
    // The label is the Text on the first child of each entry. Empty entries and entries without
    // children are skipped, and the loop stops at the shortest of the lists.
    for (std::size_t i = 0; i < 8 && i < MenuAjustes.size() && i < filas.size(); ++i) {
        engine::Object* o = MenuAjustes[i].get();
        if (!o || o->transform().child_count() == 0) continue;
        if (auto* t = o->transform().child(0)->object().get_component<engine::Text>()) t->set_text(filas[i]);
    }
    if (engine::Dropdown* d = control_dropdown(1)) {
        d->set_options(*dificultad_[static_cast<std::size_t>(lang)]);
        // The option texts have changed under a value that was already chosen, so the visible
        // caption has to be redrawn.
        d->refresh_shown_value();
    }
    if (engine::Dropdown* d = control_dropdown(2)) {
        d->set_options(*calidad_[static_cast<std::size_t>(lang)]);
        d->refresh_shown_value();
    }

    // Setting the controls runs no handler, so the stored choices take effect here.
    if (cam* c = camara.get()) c->sensibilidad = sens;
    // Goes straight to the applying half of Calidad, so starting the scene does not write to the
    // store.
    aplicar_calidad(calidad);
    engine::Render::set_target_frame_rate(frame_rate_for(fps));
}

// Switches the animator flag named by forceIdle. Without a player controller or an animator it
// does nothing, so Pausar and Resume need no checks of their own.
void menuPausa::idle(bool on) {
    if (controlador* c = control.get())
        if (engine::Animator* a = c->animador.get()) a->set_bool(forceIdle, on);
}

void menuPausa::Pausar() {
    engine::AudioListener::set_pause(true);
    engine::Time::set_time_scale(0.0f);
    pausa = true;
    // The joystick is reset only while the on-screen buttons are visible in the hierarchy.
    if (botones && botones->active_in_hierarchy())
        if (controlador* c = control.get())
            if (myJoystick* j = c->joy.get()) j->ResetJoy();
    idle(true);
}

void menuPausa::Resume() {
    engine::AudioListener::set_pause(false);
    engine::Time::set_time_scale(1.0f);
    pausa = false;
    // The idle flag is not dropped together with the pause; ForceIdle holds it for another half
    // second after time runs again.
    start_routine(ForceIdle(), "ForceIdle");
}

engine::Routine menuPausa::ForceIdle() {
    co_await engine::wait_seconds(0.5f);
    idle(false);
}

void menuPausa::VolverMenu() {
    // Audio pause and time scale are global and outlive the scene, so they are restored before
    // loading; otherwise the next scene would start frozen and silent.
    engine::AudioListener::set_pause(false);
    engine::Time::set_time_scale(1.0f);
    world().scenes().load_scene("Cargando-menu");
}

void menuPausa::Sensibilidad(float valor) {
    // The clamped value goes to both the store and the camera, so the two never hold different
    // sensitivities after a change.
    valor = clamp_sensibilidad(valor);
    Store::current().set_float("sensibilidad", valor);
    if (cam* c = camara.get()) c->sensibilidad = valor;
}

// Only stored; nothing in this class passes a new difficulty on to the running game.
void menuPausa::Dificultad(int valor) { Store::current().set_int("dificultad", valor); }

// Each choice sets a quality level, one event and an ambient colour, with the events in reverse
// order: 0 gives level 0, eventos[2] and colour 1; 1 gives level 3, eventos[1] and colour 1;
// anything else gives level 5, eventos[0] and colour 0. Short lists simply skip their part.
void menuPausa::aplicar_calidad(int valor) {
    engine::Quality::set_level(quality_level_for(valor));
    std::size_t evento = valor == 0 ? 2 : valor == 1 ? 1 : 0;
    std::size_t color = valor == 0 || valor == 1 ? 1 : 0;
    if (evento < eventos.size()) eventos[evento].invoke();
    if (color < colorAmbiente.size()) engine::RenderSettings::set_ambient_light(colorAmbiente[color]);
}

// Saved to the store before it is applied, so the choice is already recorded when the scene's
// events run.
void menuPausa::Calidad(int valor) {
    Store::current().set_int("calidad", valor);
    Store::current().save();
    aplicar_calidad(valor);
}

void menuPausa::Fps(int valor) {
    Store::current().set_int("fps", valor);
    Store::current().save();
    engine::Render::set_target_frame_rate(frame_rate_for(valor));
    fps = valor;
}

// Registers the nine lists of one label table. The body starts with field and no dot, because the
// dot stands before the macro where it is used. F is joined into both the name and the member:
// menuAjustes gives "menuAjustesIng" for menuAjustesIng. LAST is separate because the ninth list
// ends in Ind in one table and Hin in the others.
#define PAUSE_LABELS(F, LAST)                                                                              \
    field(#F "Ing", &menuPausa::F##Ing).field(#F "Esp", &menuPausa::F##Esp).field(#F "Rus", &menuPausa::F##Rus) \
        .field(#F "Por", &menuPausa::F##Por).field(#F "Ale", &menuPausa::F##Ale)                              \
        .field(#F "Ita", &menuPausa::F##Ita).field(#F "Fra", &menuPausa::F##Fra)                              \
        .field(#F "Chi", &menuPausa::F##Chi).field(#F #LAST, &menuPausa::F##LAST)

ENGINE_COMPONENT(menuPausa, engine::Behaviour, [](auto& t) {
    t.field("jugador", &menuPausa::jugador)
        .field("botones", &menuPausa::botones)
        .field("camara", &menuPausa::camara)
        .field("control", &menuPausa::control)
        .field("pausa", &menuPausa::pausa)
        .field("MenuAjustes", &menuPausa::MenuAjustes)
        .PAUSE_LABELS(menuAjustes, Ind)
        .PAUSE_LABELS(dificultad, Hin)
        .PAUSE_LABELS(calidad, Hin)
        .field("forceIdle", &menuPausa::forceIdle)
        .field("fps", &menuPausa::fps)
        .field("eventos", &menuPausa::eventos)
        .field("colorAmbiente", &menuPausa::colorAmbiente)
        .field("refColor", &menuPausa::refColor)
        .method("Pausar", &menuPausa::Pausar)
        .method("Resume", &menuPausa::Resume)
        .method("VolverMenu", &menuPausa::VolverMenu)
        .method("Sensibilidad", &menuPausa::Sensibilidad)
        .method("Dificultad", &menuPausa::Dificultad)
        .method("Calidad", &menuPausa::Calidad)
        .method("Fps", &menuPausa::Fps)
        .routine("ForceIdle", &menuPausa::ForceIdle);
});

}  // namespace game

