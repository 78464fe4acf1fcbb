#pragma once
// Objects the player looks at closely instead of taking (a photograph, a note): the hand reaches
// for them as for an item, they fly to a viewing spot in front of a second camera, turn a little
// under the finger or mouse, show their text and fly back. And the plainest interactable: a text
// shown, scene events fired, the object usable again or gone when the text closes.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"

#include <string>
#include <vector>

namespace game {

class cam;
class controlador;
class Pick;
class soundGame;
class CloseLookObject;

class LookObject : public engine::Behaviour {
public:
    static constexpr int view_layer = 17;
    static constexpr float turn_limit = 15.0f;  // degrees either way from the arrival rotation

    bool Read = false;
    engine::Ref<engine::Object> posTarget;
    engine::Ref<engine::Object> thisObj;
    engine::Ref<engine::Object> jugador;
    engine::Ref<cam> camara;
    engine::Ref<controlador> control;
    engine::Ref<CloseLookObject> comando;
    engine::Ref<engine::Object> camaraSecundaria;
    int id = 0;
    engine::Ref<engine::Object> lupa;
    float velocidadPos = 0.5f;
    float distancia = 0.0f;
    float t = 0.0f;
    engine::Vec3 posPrincipal{0.0f};
    engine::Vec3 angulosPrincipal{0.0f};
    engine::Ref<engine::Object> boton;
    float rotX = 0.0f, rotY = 0.0f;
    engine::Vec3 limite{0.0f};
    engine::Vec3 angulo{0.0f};
    engine::Ref<engine::Object> comentario;
    engine::Ref<Pick> pick;
    engine::Ref<soundGame> sonido;
    std::vector<engine::Ref<engine::Object>> layerToView;
    std::vector<int> layerToSave;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;

    void start() override;
    void on_pre_render() override;
    void OcultarBotones();
    void MostrarBotones();
    void Show();
    void Back();
    void drag();
    engine::Routine Posicionar();
    engine::Routine Volver();

    // Angles into 0..360; then `from` brought within 180 degrees of `to`, so a lerp between them
    // takes the short way round.
    static float wrap360(float a);
    static float near_to(float from, float to);

private:
    // On view: from the arrival until CLOSE.
    bool en_vista_ = false;
    engine::Quat vista_{1.0f, 0.0f, 0.0f, 0.0f};  // the spot's rotation at the arrival
    // One frame of a flight toward `p` and the x and y angles of `e`.
    void fly_step(engine::Vec3& r, const engine::Vec3& p, const engine::Vec3& e);
};

class CloseLookObject : public engine::Behaviour {
public:
    std::vector<engine::Ref<LookObject>> comando;
    int i = 0;

    void Recibir(int id) { i = id; }
    void Click();
    void Drag();

private:
    LookObject* current() const;
};

class InteractuarObjeto : public engine::Behaviour {
public:
    engine::Ref<engine::Object> texto;
    engine::Ref<engine::Object> thisObj;
    std::vector<engine::EventList> evento;  // 0 used, 1 usable again
    std::string id;
    bool Destruir = false;

    void start() override;
    void Interactuar();
    engine::Routine Esperar();
};

}  // namespace game
