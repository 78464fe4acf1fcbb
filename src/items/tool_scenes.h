#pragma once
// Scripted actions on an object of the level: the stuck axe pulled out, the barrel filled, the
// boards broken, the horn set down; the generator's inlet and cord use the same frame. Each hides
// the buttons, frees the hand, walks the player onto its marker, holds the camera, plays its
// timeline and releases the player.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <string>
#include <vector>

namespace game {

class cam;
class controlador;
class libreria;

// The frame the scenes share. A target the player may act on only with a tool starts untagged in
// the scene data; the scene arms it (gives it its tag) once the tool can be used on it.
class ToolScene : public engine::Behaviour {
public:
    int usos = 0;  // "Interactuar" received, for the scenes' own bookkeeping and tests

    void Armar(std::string tag) { object().set_tag(std::move(tag)); }

protected:
    struct Approach {
        float walk_speed, pitch, look_speed;
        PosicionarEstatico::Walk walk;
        float yaw_tolerance;  // degrees; 0: not waited for
        bool stand_only_when_crouched = false;
    };
    static constexpr float yaw_wait_limit = 3.0f;  // seconds; a turn that never settles ends the wait

    virtual libreria* lib() const = 0;
    controlador* player() const;
    cam* camera() const;
    PosicionarEstatico* service() const;

    // Hide `botones` saving their shown state in `saved`, and show them back as saved.
    static void hide(const std::vector<engine::Ref<engine::Object>>& botones, std::vector<bool>& saved);
    static void restore(const std::vector<engine::Ref<engine::Object>>& botones, const std::vector<bool>& saved);

    // The common start: buttons hidden, hand freed, player standing, walked onto `pos` (and turned
    // to its yaw when a tolerance is given), 0.1 s more when the hand was freed. `ok` is false when
    // the scene lacks what the walk needs (logged; nothing was changed).
    engine::Routine approach(engine::Ref<engine::Object> pos, const std::vector<engine::Ref<engine::Object>>& botones,
                             std::vector<bool>& saved, Approach a, bool& ok, float* yaw_left = nullptr);
    // The camera taken over for the action.
    void hold(bool more_down = false, bool midle = true);
    // Back to the player: camera, stand, service, buttons, the controller's Reset.
    void release(const std::vector<engine::Ref<engine::Object>>& botones, const std::vector<bool>& saved);
    void move_camera(engine::Object* anchor, float speed);
    void body(const char* parameter, int value);
    static void fire(const std::vector<engine::EventList>& eventos, std::size_t k) {
        if (k < eventos.size()) eventos[k].invoke();
    }

    InteractionFrame frame_;
};

class hacha : public ToolScene {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    float tiempoPos = 0.4f;
    std::vector<engine::EventList> eventos;  // 6
    bool usabaMano = false;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<engine::Object> sonidoHacha;
    engine::Ref<engine::Object> ui;
    std::vector<engine::Ref<engine::Object>> objToDestroy;

    void Interactuar();
    void OcultarBotones() { hide(botones, botonesBool); }
    void MostrarBotones() { restore(botones, botonesBool); }
    engine::Routine Acercarse();

protected:
    libreria* lib() const override { return Libreria.get(); }
};

class barril : public ToolScene {
public:
    std::vector<engine::Ref<engine::Object>> texto;  // 3
    std::vector<bool> b{false, false};               // [0] the fuel can, [1] the hose
    std::vector<engine::EventList> eventos;          // 2
    std::string id;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<engine::Object> icon;

    void start() override;
    void Interactuar();
    void RecibirBidon(bool bidon) { set(0, bidon); }
    void RecibirManguera(bool manguera) { set(1, manguera); }
    void OcultarBotones() { hide(botones, botonesBool); }
    void MostrarBotones() { restore(botones, botonesBool); }
    engine::Routine Mensaje();
    engine::Routine Acercarse();
    engine::Routine Accion();

protected:
    libreria* lib() const override { return Libreria.get(); }

private:
    void set(std::size_t k, bool v) {
        if (b.size() < 2) b.resize(2, false);
        b[k] = v;
    }
};

class BreakWood : public ToolScene {
public:
    engine::Ref<engine::Object> madera;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::EventList> eventos;  // 5
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    int Cantidad = 0;

    void start() override { botonesBool.assign(botones.size(), false); }
    void Interactuar();
    void SegundaParte();
    void OcultarBotones() { hide(botones, botonesBool); }
    void MostrarBotones();
    engine::Routine PrimeraParte();
    engine::Routine Romper();

protected:
    libreria* lib() const override { return Libreria.get(); }

private:
    void boards(int v);
    // Between the end of the first strike and the second: the player's strike animation sends
    // "SegundaParte" on its own during the first one, which must not break the boards at once.
    bool waiting_second_ = false;
};

class bocina : public ToolScene {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> Bocina;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    std::vector<engine::EventList> eventos;  // 7
    float distancia = 0.0f;
    engine::Ref<engine::Object> icon;

    void Interactuar();
    void OcultarBotones() { hide(botones, botonesBool); }
    void MostrarBotones() { restore(botones, botonesBool); }
    engine::Routine Acercarse();

protected:
    libreria* lib() const override { return Libreria.get(); }
};

}  // namespace game
