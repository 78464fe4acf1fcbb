#pragma once
// The movement motor: moves the player's capsule from the stick and the buttons, shapes it for
// standing and crouching, keeps stamina, damage and the blood overlay; and the eight wall sensors
// that tell it (and the stick) where a wall touches the player.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/character_controller.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"

#include <string>
#include <vector>

namespace game {

class GuiBotones;
class myJoystick;
class controlador;
class soundJugador;

class motor : public engine::Behaviour {
public:
    // ---- movement
    engine::Ref<GuiBotones> boton;
    engine::Ref<myJoystick> joy;
    engine::Ref<controlador> control;
    float velocidadAdelante = 2.1f, velocidadAtras = 2.0f, velocidadLados = 1.7f;
    engine::Ref<engine::CharacterController> jugador;
    engine::Vec3 jugadorTemp{0.0f};
    float centerCharacter = 0.36f;
    float heightCharacter = 0.72f;
    float alturaSalto = 13.0f;
    engine::Vec3 movimiento{0.0f};
    engine::Vec2 joyPos{0.0f};
    engine::Vec3 velocity{0.0f};
    float gravedad = 1.2f;
    float impulsoAire = 1.0f;
    float impulsoTemp = 0.0f;
    float velocidadRun = 0.0f;
    float valorVelRun = 0.0f;
    float suavizar = 0.0f;
    float velocity1 = 0.0f;
    engine::Vec3 moveTemp{0.0f};
    float avanza = 0.0f;
    std::vector<engine::Ref<engine::Object>> triggers;  // front, then clockwise
    float copyDistancia = 0.0f;
    bool adelante = false, derechaDelante = false, derecha = false, derechaAtras = false;
    bool atras = false, izquierdaAtras = false, izquierda = false, izquierdaDelante = false;
    std::string deslizarse = "deslizarse";
    bool bloquear = false;
    bool noGravedad = false;
    bool inLadder = false;
    engine::Vec3 direccion{0.0f};
    bool empujar = false;

    // ---- health and stamina
    engine::Ref<soundJugador> sonido;
    float vida = 0.0f;
    bool muerto = false;
    float recivedDamage = 0.0f;
    float valorVida = 0.0f;
    bool recuperarse = false;
    bool curarse = false;
    float recuperarVida = 0.0f;
    float recoverSpeed = 8.0f;
    float valorRecoverSpeed = 8.0f;
    engine::Ref<engine::Image> blood;
    engine::Ref<engine::Object> textoLastimado;
    bool showTexto = false;
    float resistencia = 1.0f;
    float valorResistencia = 1.0f;
    float vel = 0.35f;
    bool tomarAgua = false;
    bool cansado = false;
    engine::Ref<engine::Object> textoCansado;
    bool showTextoCansado = false;
    int silencio = 0;
    std::vector<engine::EventList> eventos;  // 0 out of stamina, 1 rested

    void awake() override;
    void update() override;

    void block() { bloquear = true; }
    void unblock() { bloquear = false; }

    void Damage(float amount);
    engine::Routine Damage1(float damage);
    void Damage2(float damage);
    void AplicarBotiquin(float cantidad);
    void ResetVida();
    void AcelerarResistencia();
    void AumentarResistencia();
    void DisminuirResistencia();

    // The wall sensor object `index` (0 front ... 7 front-left), or nullptr (logged once).
    engine::Object* sensor(int index);

private:
    void mover(float dt);
    void resistenciaPaso(float dt);
    void recuperacion(float dt);
    void profundidad(int index, float depth);
    void alfaSangre(float a);
    void postura(float center_y, float height);
    bool avisado_ = false;
    bool avisadoSensores_ = false;
};

// A wall sensor: a trigger volume on one side of the player that sets one wall flag of the motor
// while a wall collider overlaps it.
class SensorPared : public engine::Behaviour {
public:
    engine::Ref<motor> Motor;
    std::vector<int> layerPared;
    int i = 0, id = 0;
    int cantidadTrigger = 0;

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    // Walls only: the player's own capsule beside the sensor is not even tested.
    engine::LayerMask trigger_layers() const override;
    void fixed_update() override;
    void on_disable() override;

    // The motor flag this sensor writes.
    virtual bool& bandera(motor& m) const = 0;
    // Wall colliders inside the volume right now.
    const std::vector<engine::Ref<engine::Collider>>& dentro() const { return dentro_; }

private:
    void actualizar();
    std::vector<engine::Ref<engine::Collider>> dentro_;
};

class Adelante : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.adelante; }
};
class derechaDelante : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.derechaDelante; }
};
class derecha : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.derecha; }
};
class atrasDerecha : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.derechaAtras; }
};
class atras : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.atras; }
};
class izquierdaAtras : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.izquierdaAtras; }
};
class izquierda : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.izquierda; }
};
class izquierdaDelante : public SensorPared {
public:
    bool& bandera(motor& m) const override { return m.izquierdaDelante; }
};

}  // namespace game
