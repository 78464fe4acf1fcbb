#pragma once
// The controls tutorial: four hint panels teach looking, walking, crouching and the inventory, each
// waiting for the player to do it; when done it is recorded in the save state and never runs again.
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"
#include "shell/languages.h"

#include <array>
#include <string>
#include <vector>

namespace game {

class controlador;

class tutorial : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<controlador> control;
    bool inventario = false;
    engine::Ref<engine::Object> botonInventario;
    engine::Ref<engine::Object> botonClue;
    engine::Ref<engine::Object> botonCrouch;
    engine::Ref<engine::Object> mensaje;
    std::vector<engine::Ref<engine::Object>> MenuTutorial;  // 0 look, 1 walk, 2 crouch, 3 inventory
    // Entries: 0 look, 1 walk, 2 inventory, 3 crouch.
    std::vector<std::string> tutorialIng, tutorialEsp, tutorialRus, tutorialPor, tutorialAle, tutorialIta,
        tutorialFra, tutorialChi, tutorialHin;
    LanguageFlags idioma{};
    engine::EventList finishTutorial;

    // The text entry each panel shows: the crouch step's panel carries the crouch text and the
    // inventory step's panel the inventory text.
    static constexpr std::array<int, 4> entry_of_panel{0, 1, 3, 2};
    static constexpr float look_wait = 8.0f;

    tutorial();
    void awake() override;

    void HandleTutorialCamara(float f);
    void HandleTutorialCaminar();
    void ClearTutorialInventario(bool b) { inventario = b; }
    void Guardar();

    engine::Routine TutorialCamara(float f);
    engine::Routine TutorialCaminar();
    engine::Routine TutorialAgacharse();
    engine::Routine TutorialInventario();

    // The texts of the language in use, by entry.
    const std::vector<std::string>& textos() const;

private:
    engine::Object* panel(std::size_t k) const;
    void show(std::size_t k, bool on) const;
    // Plays the panel's "on" or "off" and waits for its length plus 0.2 s.
    engine::Routine animar(std::size_t k, const char* state);
    int lengua_ = 0;
};

}  // namespace game
