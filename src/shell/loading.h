#pragma once
// Loading scenes and level transitions: the loading screen with its bar and tips, the level end
// through a screen fade, the timed end, the labelled continue, and the end-of-content panel.
#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "shell/fades.h"
#include "shell/volume_fades.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class libreria;
class controlador;
class Publicidad;

class Loading : public engine::Behaviour {
public:
    int dato = -1;
    std::string escena;
    engine::Ref<engine::Image> loadingBar;
    engine::Ref<engine::Text> porcentage;
    float suavizarCarga = 3.0f;
    std::shared_ptr<engine::AudioClip> sonido;
    std::shared_ptr<engine::AsyncOperation> asy;
    float progreso = 0.0f;
    engine::Ref<engine::Object> fade;
    std::string Out = "out";
    std::string enter = "enter";
    std::vector<std::string> consejos;  // one picture per tip
    std::vector<engine::Ref<engine::Text>> consejosTexto;
    std::vector<std::string> consejo1, consejo2, consejo3;
    engine::Ref<engine::Image> tip;
    float tiempoEntreConsejo = 0.0f;
    // Shown in place of the tips when the next scene cannot be loaded, for esperaError seconds
    // before the way back to the menu.
    std::vector<std::string> mensajeError;
    float esperaError = 4.0f;

    Loading();
    void awake() override;
    void start() override;

    void HandleCargarEscena();
    void MainMenu();
    engine::Routine CargarEscena();
    engine::Routine ActivarEscenaCargada();
    engine::Routine MostrarConsejos();
    void MostrarConsejo(int i);
    engine::Routine VolverAlMenu();

    int consejo_mostrado() const { return ultimo_; }
    bool activando() const { return activando_; }
    bool fallo() const { return fallo_; }

private:
    engine::Routine Arrancar();
    int ultimo_ = -1;
    bool activando_ = false;
    bool fallo_ = false;
};

class NextLEvel : public engine::Behaviour {
public:
    std::string SiguienteNivel;
    engine::Ref<game::fade> transicion;
    std::vector<engine::Ref<fadeSonido>> sonidoAmbiente;
    float tiempo = 0.0f;
    float limite = 0.0f;

    void HandleNextLevel(float t);
    engine::Routine NextLevel(float t);
};

class Final : public engine::Behaviour {
public:
    std::string nivel;
    engine::EventList evento;

    void SiguienteNivel();
    engine::Routine Siguiente();
};

class Continue : public engine::Behaviour {
public:
    void start() override;
    void SiguienNivel(const std::string& nivel);
};

class MensajeFinal : public engine::Behaviour {
public:
    std::vector<std::string> msmEsp, msmIng;
    std::vector<engine::EventList> eventos;  // 0 the panel opens, 1 back to the menu
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> control;
    engine::Ref<Publicidad> ads;

    MensajeFinal();
    void awake() override;
    void EncenderBotones();
    void Mapa();
    void Menu();
};

}  // namespace game
