#pragma once
// The main menu: language on first start, labels, the settings controls, the consent question,
// new game and load game through the black screen, and the outside links. Beside it the
// two-language settings panel, the quality selector and the frame-rate readout.
#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/render/light.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "shell/fades.h"
#include "shell/languages.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace game {

using Labels = std::vector<std::string>;

// Settings values as the two menus map them onto the renderer.
int quality_level_for(int calidad);  // 0 -> 0, 1 -> 3, anything else -> 5
int frame_rate_for(int fps);         // 0 -> 30, anything else -> 60

class MenuControl : public engine::Behaviour {
public:
    std::string idioma = "idioma";
    LanguageFlags lenguaje{};

    std::vector<engine::Ref<engine::Object>> menuPrincipal;
    Labels menuPrincipalEsp, menuPrincipalIng, menuPrincipalRus, menuPrincipalPor, menuPrincipalAle,
        menuPrincipalIta, menuPrincipalFra, menuPrincipalChi, menuPrincipalHin;
    std::vector<engine::Ref<engine::Object>> menuJugar;
    Labels menuJugarEsp, menuJugarIng, menuJugarRus, menuJugarPor, menuJugarAle, menuJugarIta, menuJugarFra,
        menuJugarChi, menuJugarHin;
    std::vector<engine::Ref<engine::Object>> menuAjustes;  // entry 7: the settings container
    Labels menuAjustesEsp, menuAjustesIng, menuAjustesRus, menuAjustesPor, menuAjustesAle, menuAjustesIta,
        menuAjustesFra, menuAjustesChi, menuAjustesHin;
    Labels dificultadEsp, dificultadIng, dificultadRus, dificultadPor, dificultadAle, dificultadIta, dificultadFra,
        dificultadChi, dificultadHin;
    Labels calidadEsp, calidadIng, calidadRus, calidadPor, calidadAle, calidadIta, calidadFra, calidadChi,
        calidadHin;
    std::vector<engine::Ref<engine::Object>> menuSalir;
    Labels menuSalirEsp, menuSalirIng, menuSalirRus, menuSalirPor, menuSalirAle, menuSalirIta, menuSalirFra,
        menuSalirChi, menuSalirHin;
    std::vector<engine::Ref<engine::Object>> menuPrivacidad;
    Labels menuPrivacidadEsp, menuPrivacidadIng, menuPrivacidadRus, menuPrivacidadPor, menuPrivacidadAle,
        menuPrivacidadIta, menuPrivacidadFra, menuPrivacidadChi, menuPrivacidadHin;

    std::vector<engine::Ref<engine::Object>> Menus;  // 0 the menu root, 1 the consent panel
    std::vector<engine::Ref<engine::Object>> fade;   // 0 carries the black screen, 1 removed on consent
    engine::Ref<Fade> scriptFade;
    std::vector<std::string> GameScenes{"Cargando-1", "Cargando-2", "Cargando-3"};
    engine::Ref<engine::Light> luz;
    float velocidad = 0.0f;
    bool enFuncion = false;
    std::shared_ptr<engine::AudioClip> sonido;
    engine::Ref<engine::Object> cam;
    engine::Ref<engine::Object> soundTrack;
    engine::Ref<Textos> txtIdioma;
    engine::EventList NuevoJuego;

    // Outside pages; build settings, kept in the scene.
    std::string urlPrivacidad, urlFacebook, urlYoutube, urlInstagram, urlVeltrane;

    MenuControl();
    void awake() override;
    void start() override;

    void NuevaPartida();
    void BorrarDatos();
    void HandleEmpezarJuego(const std::string& escena);
    void CargarPartida();
    void Sensibilidad(float valor);
    void Dificultad(int valor);
    void Calidad(int valor);
    void Idioma(int valor);
    void Fps(int valor);
    void SalirDelJuego();
    void AceptarPolitica();
    void RechazarPolitica();
    void BorrarPrivacidad();
    void MasInformacion();
    void Facebook();
    void Youtube();
    void Instagram();
    void Veltrane();
    void ClickSound();
    void ControlIdioma();

    engine::Routine EmpezarJuego(std::string escena);
    engine::Routine Blink();

    // The tables of one language (index order: English first).
    const Labels& principal(int lang) const { return *tablas(principal_, lang); }
    const Labels& jugar(int lang) const { return *tablas(jugar_, lang); }
    const Labels& ajustes(int lang) const { return *tablas(ajustes_, lang); }
    const Labels& dificultad(int lang) const { return *tablas(dificultad_, lang); }
    const Labels& calidad(int lang) const { return *tablas(calidad_, lang); }
    const Labels& salir(int lang) const { return *tablas(salir_, lang); }
    const Labels& privacidad(int lang) const { return *tablas(privacidad_, lang); }

    engine::Slider* control_slider() const;
    engine::Dropdown* control_dropdown(int child) const;

private:
    using Set = std::array<const Labels*, language_count>;
    static const Labels* tablas(const Set& s, int lang) { return s[static_cast<std::size_t>(lang)]; }
    void consentimiento(int valor);
    Set principal_, jugar_, ajustes_, dificultad_, calidad_, salir_, privacidad_;
};

// The two-language settings panel.
class menuAjustes : public engine::Behaviour {
public:
    engine::Ref<engine::Object> menuEs, menuIn;
    std::string dato = "idioma";
    engine::Ref<engine::Dropdown> calidad;
    engine::Ref<engine::Text> calidadTex;
    engine::Ref<engine::Text> panelVideo, errorPanelVideo;

    void Idioma(int valor);
};

// The quality selector.
class menuCalidad : public engine::Behaviour {
public:
    std::string calidad = "calidad";
    void Calidad(int valor);
};

// Frame-rate readout.
class showFPS : public engine::Behaviour {
public:
    engine::Ref<engine::Text> texto;
    float updateInterval = 0.5f;
    float accum = 0.0f;
    int frames = 0;
    float timeleft = 0.0f;

    void start() override;
    void update() override;

private:
    // The first frame after the window opens is nearly instant: counted, its rate swamps the average.
    bool first_frame_ = true;
};

}  // namespace game
