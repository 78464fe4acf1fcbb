#pragma once
// Small navigation scripts of the scenes: snapping an object onto the mesh, the editor's patrol
// path lines, and a test agent that walks straight at a target.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/nav/nav_agent.h"

#include <vector>

namespace game {

class locatePointToNav : public engine::Behaviour {
public:
    void start() override;
};

// Draws nothing in the game: the lines join its children in order (and back, with `loop`).
class DrawPath : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> nudo;
    engine::Color lineColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Vec3 nudoActual{0.0f}, nudoAnterior{0.0f};
    int cantidad = 0;
    bool loop = false;

    // The segments the editor would draw.
    std::vector<std::pair<engine::Vec3, engine::Vec3>> Lineas();
};

class Ai : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<engine::NavMeshAgent> agente;

    void start() override;
    void update() override;
};

}  // namespace game
