#pragma once
// The objective arrow that stands over the objective or clings to the screen edge, and the small
// scripts scenes attach to objects (a scurrying mouse, enable events, facing and fixed rotations,
// two development aids).
#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <memory>
#include <vector>

namespace game {

class libreria;

class pointer : public engine::Behaviour {
public:
    float xCenter = 0.0f;
    float yCenter = 0.0f;
    engine::Ref<engine::Canvas> canvas;
    float screenSlope = 0.0f;
    float halfSize = 0.0f;
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Object> target;
    engine::Ref<engine::RectTransform> pointerRectTransform;
    engine::Ref<engine::Object> texto;
    engine::Ref<engine::RectTransform> textRectTransform;
    float dis = 0.0f;

    // The arrow stands this far above the objective while it is on screen.
    static constexpr float raise = 0.2f;
    // Within this distance the objective counts as reached.
    static constexpr float reached = 1.0f;

    void awake() override;
    void StartTargetPointer();
    void StopTargetPointer();
    void PointerTarget(engine::Object* tar);
    engine::Vec2 ProjectToEdge(float x, float y);
    static float CalculateAngle(float x1, float y1, float x2, float y2);
    engine::Routine targetPoint();

private:
    void bind();
    void show(bool on);
};

// A hidden mouse that scurries out with a squeak when the player comes near.
class raton : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> mouse;
    std::shared_ptr<engine::AudioClip> sonido;

    static constexpr float near = 1.5f;

    void Ejecutar();
};

// Runs its first event list each time its object is enabled.
class onEnable : public engine::Behaviour {
public:
    std::vector<engine::EventList> eventos;
    bool destruir = false;

    void on_enable() override;
};

// Keeps its object facing `target`.
class lookAt : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;

    void late_update() override;
};

// Holds `thisObj` on the world rotation `rot` had when this was created.
class posicion : public engine::Behaviour {
public:
    engine::Ref<engine::Object> rot;
    engine::Ref<engine::Object> thisObj;
    engine::Quat rotAngle{1.0f, 0.0f, 0.0f, 0.0f};

    void awake() override;
    void late_update() override;
};

// Development aid: shows the Euler angles of `objeto` in `pos`.
class checkPos : public engine::Behaviour {
public:
    engine::Ref<engine::Object> objeto;
    engine::Vec3 pos{0.0f};

    void update() override;
};

// Development aid: moves its object along world z while "m" is held.
class moveforward : public engine::Behaviour {
public:
    void update() override;
};

}  // namespace game
