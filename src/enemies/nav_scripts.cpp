/*
 * Places an object on the navigation mesh, turns a transform's children into path segments, and
 * pushes an agent towards a target. The three components share no state: the first acts once at
 * start, the second rebuilds its list per call, and the third moves its agent each frame.
 */
#include "enemies/nav_scripts.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh.h"
#include "engine/reflect/registry.h"

namespace game {

using engine::Vec3;

// Without a mesh point near it the object stays where it is.
void locatePointToNav::start() {
    engine::NavMeshHit hit;
    if (engine::NavMesh::sample_position(transform().position(), hit, 5.0f, engine::NavMesh::all_areas))
        transform().set_position(hit.position);
}

std::vector<std::pair<Vec3, Vec3>> DrawPath::Lineas() {
    nudo.clear();
    // The object itself takes slot 0, so segments begin at slot 1. Children A, B and C give
    // cantidad 4 and the segments AB and BC, plus CA with `loop`.
    nudo.emplace_back(&transform());
    for (engine::Transform* c : transform().children()) nudo.emplace_back(c);
    cantidad = static_cast<int>(nudo.size());
    std::vector<std::pair<Vec3, Vec3>> out;
    for (std::size_t k = 2; k < nudo.size(); ++k) {
        nudoAnterior = nudo[k - 1]->position();
        nudoActual = nudo[k]->position();
        out.emplace_back(nudoAnterior, nudoActual);
    }
    if (loop && nudo.size() >= 3) out.emplace_back(nudo.back()->position(), nudo[1]->position());
    return out;
}

void Ai::start() {
    agente = engine::Ref<engine::NavMeshAgent>(get_component<engine::NavMeshAgent>());
    if (!agente) return;
    // Path following is stopped because update() moves the agent by hand.
    agente->set_is_stopped(true);
    if (target) agente->set_destination(target->transform().position());
}

void Ai::update() {
    if (!agente || !target) return;
    Vec3 d = engine::vec::normalized(transform().inverse_transform_direction(target->transform().position() -
                                                                             transform().position()));
    // Normalising keeps the pace at 2 units a second whatever the distance: a 0.02 s frame moves
    // 0.04.
    agente->move(d * 2.0f * engine::Time::delta());
}

ENGINE_COMPONENT(locatePointToNav, engine::Behaviour, nullptr);
ENGINE_COMPONENT(DrawPath, engine::Behaviour, [](auto& t) {
    t.field("lineColor", &DrawPath::lineColor).field("loop", &DrawPath::loop);
});
ENGINE_COMPONENT(Ai, engine::Behaviour, [](auto& t) { t.field("target", &Ai::target); });

}  // namespace game
