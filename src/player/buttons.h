#pragma once
// The on-screen action buttons (run, crouch, jump or vault, act, drop) and, on keyboard
// platforms, the keys that stand in for them: left shift runs, C crouches (or slides while
// running), space jumps or vaults, E acts, Q drops.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"

#include <string>
#include <vector>

namespace game {

class controlador;
class cam;
class motor;
class myJoystick;
class stepFoot;
class menuPausa;

// Colours of one button.
struct TypeButtons {
    std::string nameId;
    engine::Ref<engine::Image> buttonImg;
    engine::Color Press{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color Original{1.0f, 1.0f, 1.0f, 1.0f};
};

class GuiBotones : public engine::Behaviour {
public:
    engine::Ref<game::controlador> animControl;
    engine::Ref<game::cam> camara;
    engine::Ref<game::motor> controlador;  // the motor, for the capsule's grounded test
    engine::Ref<game::myJoystick> joy;
    engine::Ref<game::stepFoot> foot;
    engine::Ref<game::menuPausa> stop;
    engine::Color pickUpColor{1.0f, 1.0f, 1.0f, 1.0f};
    float tiempoAparece = 1.0f;
    bool presiono = false;
    bool run = false;
    bool crouch = false;
    bool alwaysCrouch = false;
    bool slide = false;
    float idToqueCrouch = -1.0f;
    bool jump = false;
    bool jumpObstacle = false;
    bool accion = false;
    bool block = false;
    bool forceToStand = false;
    std::vector<engine::Ref<engine::Image>> bot;  // 0 crouch, 1 action
    std::vector<TypeButtons> typeButtons;
    engine::EventList dropEvent;
    std::string deslizarse = "deslizarse";
    std::string deslizarse1 = "deslizarse1";
    std::string aterrizarDespacio = "aterrizarDespacio";
    std::string aterrizarFuerte = "aterrizarFuerte";
    std::string saltarObstaculo = "saltarObstaculo";
    std::string enAire = "enAire";

    void start() override;
    void update() override;

    void Correr(bool b);
    void Agacharse();
    void Saltar();
    void PickUp();
    void LiberarMano();
    void ForceToStand();
    void LockCrouch();
    void UnlockCrouch() { alwaysCrouch = false; }
    void Lock();
    void Unlock();
    void AlumbrarBotones(const std::string& id);
    void ApagarBotones(const std::string& id);
    void ApagarEncender(bool encender);

    engine::Routine AlumbrarCrouch();
    engine::Routine CrouchSumar();
    engine::Routine CrouchRestar();
    engine::Routine Abajo();
    engine::Routine Jump();
    engine::Routine JumpObstacle();
    engine::Routine Saltar1();

    bool grounded() const;

private:
    bool listo();
    bool en_estado(const std::string& s) const;
    bool en_pausa() const;
    // Crouches (true) or stands up: camera limits and look, the height change and the footsteps.
    void postura(bool agachado);
    void forzar_de_pie(bool con_limites);
    void colorear(const std::string& id, bool press);
    void alfa_accion(float dt);
    void teclado();
    bool avisado_ = false;
};

// Remembers the screen size it started with; nothing else.
class GuiRescaler : public engine::Behaviour {
public:
    float origResX = 0.0f, origResY = 0.0f;
    void start() override;
};

class TextEscaler : public engine::Behaviour {};

}  // namespace game
