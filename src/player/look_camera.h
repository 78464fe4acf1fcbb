#pragma once
// The first-person look camera: drags on the right part of the screen (or the mouse) turn the
// view within the pitch limits and turn the body with it; a cinematic mode adds an animated head
// anchor, a locked mode hangs the camera on that anchor, and timed resets turn the view for
// scripted actions. Also the sensitivity slider and the marker of touches that start on a panel.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_transform.h"
#include "player/euler_memo.h"

namespace game {

// The look sensitivity's slider range. A stored value is clamped to it, and one that is not a
// number (or not stored as one) reads as the default: a bad store must not stop or spin the view.
constexpr float sensibilidad_min = 1.0f, sensibilidad_max = 10.0f, sensibilidad_default = 5.0f;
float clamp_sensibilidad(float v);
float stored_sensibilidad();

class GuiBotones;
class controlador;
class menuPausa;

class cam : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Vec3 jugadorTransform{0.0f};
    engine::Ref<menuPausa> Pausa;
    engine::Ref<GuiBotones> boton;
    engine::Ref<controlador> control;
    float xAngle = 0.0f, yAngle = 0.0f;
    engine::Ref<engine::Object> camara;
    engine::Vec3 camaraTemp{0.0f};
    engine::Ref<engine::Object> posCamara, posCamara1, posCamara2, posCamara3;
    engine::Ref<engine::Object> posBack, posMiddleBack;
    engine::Ref<engine::Object> objReference;
    engine::Rect touchArea;
    float smoothX = 0.0f, smoothY = 0.0f;
    float x = 0.0f, y = 0.0f;
    float sensibilidad = 5.0f;
    float turnVelocityX = 0.0f, turnVelocityY = 0.0f;
    float limiteAnguloArriba = 45.0f, limiteAnguloAbajo = 75.0f;
    bool bloqueado = false;
    float RotarCuerpo = 0.0f;
    engine::Vec3 primerToque{0.0f}, segundoToque{0.0f};
    int toqueId = -2;
    float cantidad = 0.0f;
    bool presionado = false;
    bool reset = false, reset1 = false, reset2 = false, reset3 = false, reset4 = false;
    float speedResetAngle = 0.0f;
    float t = 0.0f;
    float lookY = 0.0f, lookX = 0.0f;
    bool congelar = false;
    float velocity = 0.0f;
    bool mirar = false;
    bool cinematica = true;
    bool estabilizar = false;
    float limitAngleSideMin = 0.0f, limitAngleSideMax = 0.0f;
    bool lookDown = false, lookMidle = false, lookUp = false, lookMoreDown = false;
    bool child = false;
    float xAngulo1 = 0.0f, yAngulo1 = 0.0f;
    float xAngulo2 = 0.0f, yAngulo2 = 0.0f;
    float xAnguloFinal = 0.0f, yAnguloFinal = 0.0f;
    float speedEstabilizar = 0.0f;
    engine::Ref<engine::Object> secondCam;
    float distancia = 0.0f;
    bool forceToLook = false;
    bool dentroDeLimites = true;
    bool rotarCuerpo = false;

    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;
    void on_pre_render() override;

    void SendAngle(float angulo) { lookY = angulo; }
    void timeResetAngle(float velo) {
        t = 0.0f;
        speedResetAngle = velo;
    }
    void SendAngleLimit(float arriba, float abajo) {
        congelar = true;
        limiteAnguloArriba = arriba;
        limiteAnguloAbajo = abajo;
    }
    void RestaurarAngulo();
    void RestaurarAnguloY();
    void blockBody(bool boolean) { cinematica = boolean; }
    void limitSide(float cantidadIzq, float cantidadDer);
    void GetAngles(float angleY, float angleX);
    engine::Routine MoverCamara(engine::Object* objetivo, float vel);
    // Restarts MoverCamara toward `objetivo` (nothing without one): one move at a time.
    void HandleMoverCamara(engine::Object* objetivo, float vel);
    engine::Routine PutIntoLimit(engine::Vec2 limitX, engine::Vec2 limitY);

    bool en_pausa() const;

private:
    // The body's, the head anchor's and the camera's. The camera's is read at the start of the
    // look and again in the locked branch, most often with nothing moved in between.
    EulerMemo cuerpo_euler_, ancla_euler_, camara_euler_;

    // The look's input for the frame; `w` is ancho() and `paused` en_pausa(), read by the caller.
    void entrada_tactil(float w, bool paused);
    void entrada_raton(float w, bool paused);
    void aplicar_rotacion(const engine::Quat& q);
    bool puede_mirar_x() const;
    int ancho() const;
};

// The sensitivity slider's handler.
class barraCamara : public engine::Behaviour {
public:
    float sensibilidad = 5.0f;
    void Sensibilidad(float valor);
};

// Marks touches that begin on its panel, so the look ignores them.
class MouseInputUIBlocker : public engine::Behaviour {
public:
    engine::Ref<engine::EventTrigger> eventTrigger;
    static bool BlockedByUI;

    void start() override;
    void on_disable() override;
    void EnterUI() { BlockedByUI = true; }
    void ExitUI() { BlockedByUI = false; }
};

}  // namespace game
