/*
 * Declares a component that pairs a pause flag with the settings controls, which report slider and
 * dropdown values through the public handlers. Its texts are kept as one list per language and
 * reached by language index through arrays of pointers, so a lookup returns a reference and copies
 * no strings. The quality choice has a public handler and a separate private step that applies it.
 */
#pragma once
// The level's pause menu: the pause state the camera and the joystick poll, the in-game settings
// and the way back to the menu, and the level's ambient colours that the quality choice applies.

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/event/event_list.h"
#include "engine/ui/controls.h"
#include "shell/languages.h"

#include <array>
#include <string>
#include <vector>

namespace game {

class cam;
class controlador;

class menuPausa : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> botones;
    engine::Ref<cam> camara;
    engine::Ref<controlador> control;
    bool pausa = false;
    std::vector<engine::Ref<engine::Object>> MenuAjustes;  // 0..7 labelled, 8 the settings container
    std::vector<std::string> menuAjustesIng, menuAjustesEsp, menuAjustesRus, menuAjustesPor, menuAjustesAle,
        menuAjustesIta, menuAjustesFra, menuAjustesChi, menuAjustesInd;
    std::vector<std::string> dificultadIng, dificultadEsp, dificultadRus, dificultadPor, dificultadAle,
        dificultadIta, dificultadFra, dificultadChi, dificultadHin;
    std::vector<std::string> calidadIng, calidadEsp, calidadRus, calidadPor, calidadAle, calidadIta, calidadFra,
        calidadChi, calidadHin;
    std::string forceIdle = "forceIdle";
    int fps = 0;
    std::vector<engine::EventList> eventos;
    std::vector<engine::Color> colorAmbiente;
    LanguageFlags lenguaje{};
    engine::Color refColor{0.0f, 0.0f, 0.0f, 1.0f};

    menuPausa();
    void awake() override;

    void Pausar();
    void Resume();
    void VolverMenu();
    void Sensibilidad(float valor);
    void Dificultad(int valor);
    void Calidad(int valor);
    void Fps(int valor);
    engine::Routine ForceIdle();

    // lang must lie in 0..language_count-1: neither bound is checked here. The reference is to the
    // live list, so later edits to that list show through it.
    const std::vector<std::string>& ajustes(int lang) const { return *ajustes_[static_cast<std::size_t>(lang)]; }
    engine::Slider* control_slider() const;
    engine::Dropdown* control_dropdown(int child) const;

private:
    void aplicar_calidad(int valor);
    void idle(bool on);
    using Set = std::array<const std::vector<std::string>*, language_count>;
    // Non-owning pointers, one per language. An entry must be set before ajustes() dereferences
    // it.
    Set ajustes_, dificultad_, calidad_;
};

}  // namespace game

