#pragma once
// The generator: fuel poured into its inlet, then its cord pulled in a timing game on a bar whose
// marker the player stops in the middle.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"
#include "items/tool_scenes.h"
#include "shell/sound_service.h"

#include <vector>

namespace engine {
class Animator;
}

namespace game {

class GeneradorGas : public ToolScene {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<engine::Object> icon;

    void Interactuar();
    void OcultarBotones() { hide(botones, botonesBool); }
    void MostrarBotones() { restore(botones, botonesBool); }
    engine::Routine Acercarse();
    engine::Routine Accion();

protected:
    libreria* lib() const override { return Libreria.get(); }
};

class botonGenerador;

class generador : public ToolScene {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    engine::Ref<engine::Object> gen;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<engine::Object> icon;
    std::vector<engine::EventList> eventos;   // 5
    int amount = 0;                           // hits in a row in a later game
    int cantidad = 0;                         // 1 once the first game was won
    engine::Ref<botonGenerador> botonGen;
    std::vector<engine::EventList> misiones;  // 2
    Clips clip;                               // pull, miss, first of three, hit, last hit

    void Interactuar();
    void OcultarBotones() { hide(botones, botonesBool); }
    void MostrarBotones() { restore(botones, botonesBool); }
    engine::Routine Acercarse();
    engine::Routine PrimerJuego();
    engine::Routine SegundoJuego();

protected:
    libreria* lib() const override { return Libreria.get(); }

private:
    engine::Routine grip(std::size_t mision);
    void pose(int player, int generator);
    void play(std::size_t k, float volume, float min_distance);
    void end_release(bool more_down_only);
};

class botonGenerador : public engine::Behaviour {
public:
    static constexpr float hit_half_width = 33.0f;  // anchored x strictly inside is a hit
    static constexpr float half_range = 150.0f;     // the marker runs from -150 to 150
    static constexpr float run_rate = 300.0f;       // anchored units a second at speed 1
    static constexpr float shown_alpha = 0.7f;
    static constexpr float tap_alpha = 0.4f;

    bool fallo = false;
    bool acerto = false;
    float velocidad = 1.0f;
    engine::Ref<engine::Animator> anim;
    engine::Color referencia{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<engine::Ref<engine::Image>> img;
    std::vector<engine::EventList> eventos;

    void start() override;
    void update() override;
    void Barra();
    void Desaparecer();
    void click();
    engine::Routine Sumar();
    engine::Routine Restar();

    // The marker's speed as the bar's animator has it (kept here as well when there is none).
    float speed() const;
    float marker_x() const;

private:
    void set_speed(float s);
    void alpha(float a);
    engine::Image* bar() const { return !img.empty() ? img[0].get() : nullptr; }
    engine::Image* marker() const { return img.size() > 1 ? img[1].get() : nullptr; }
    float speed_ = 0.0f;
    float phase_ = 0.0f;
};

}  // namespace game
