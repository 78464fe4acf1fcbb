#pragma once
// Fades: one visual value of one target changed a little every frame of scaled time until a
// limit: the alpha of an image, a text, a bar or a button, or a light's intensity.
// `fade` (the level's screen fade) and `Fade` (the main menu's black screen) share this file.
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/render/light.h"
#include "engine/ui/graphic.h"

namespace game {

// The level's screen fade, held by the scene registry.
class fade : public engine::Behaviour {
public:
    engine::Ref<engine::Image> Fade;  // the target; the text below when unset
    engine::Ref<engine::Text> FadeTxt;
    float velocidad = 0.0f;
    float limiteSumar = 1.0f;
    float limiteRestar = 0.0f;
    bool rayTargetUse = false;
    bool In = false;
    bool Out = false;
    engine::Color tempColor{1.0f, 1.0f, 1.0f, 1.0f};

    void awake() override;
    void start() override;
    void fadeIn();
    void fadeOut();
    void ChangeVelocity(float amount);
    engine::Routine Sumar();
    engine::Routine Restar();

    engine::Graphic* target() const;
};

// The main menu's black screen: a progress-based fade of the image on `fade`.
class Fade : public engine::Behaviour {
public:
    engine::Ref<engine::Object> fade;
    float velocidad = 0.0f;
    float t = 0.0f;
    float cantidad = 0.0f;
    bool Auto = false;
    bool Destruir = false;

    void awake() override;
    void HandleAparecer();
    void HandleDesvanecer();
    engine::Routine Aparecer();
    engine::Routine Desvanecer();

private:
    engine::Image* image() const;
};

// The message panel's bar.
class fadeBarra : public engine::Behaviour {
public:
    engine::Ref<engine::Image> Fade;
    float velocidad = 0.0f;
    float limiteSumar = 1.0f;
    float limiteRestar = 0.0f;
    bool In = false;
    bool Out = false;

    void start() override;
    void fadeIn();
    void fadeOut();
    engine::Routine Sumar();
    engine::Routine Restar();
};

class fadeBoton : public engine::Behaviour {
public:
    engine::Ref<engine::Object> thisObj;
    float velocidad = 0.0f;
    float maxAlpha = 1.0f;
    float minAlpha = 0.0f;
    engine::Ref<engine::Image> imagen;

    void HandleSumar();
    void HandleRestar();
    engine::Routine Sumar();
    engine::Routine Restar();
};

class fadeLigth : public engine::Behaviour {
public:
    engine::Ref<engine::Light> luz;
    float velocidad = 0.0f;

    void UpIntensity(float limite);
    void DownIntensity(float limite);
    void SetLightIntensity(float amount);
    void Vel(float velocity);
    engine::Routine Subir(float limite);
    engine::Routine Bajar(float limite);
    engine::Routine SetLight1(float amount);
};

struct BaseReachAmount {
    float amount = 0.0f;
    float amountToReach = 0.0f;
    float timeToReach = 0.0f;
};

// An image's alpha to a value over a fixed duration.
class SetFade : public engine::Behaviour {
public:
    engine::Ref<engine::Image> fade;
    BaseReachAmount fadeReach;

    void start() override;
    void TimeToReach(float amount);
    void StartToReachAmount(float amount);
    engine::Routine ReachAmount();
};

// A fade kept in a list by its user: 0 to 1 alpha, then an event.
struct Desvanecer {
    engine::Ref<engine::Image> img;
    engine::Ref<engine::Text> txt;
    float velocidad = 0.0f;
    engine::EventList evento;

    void fadeIn(engine::Behaviour& mb) const;
};

}  // namespace game
