// The candle and the lighter of level 1 lie on a seat of the car the player has just stepped out of:
// from where the player stands, nothing drawn solid lies between the eye and them, and a light
// inside the car reaches them, on a new game (after the ride) and at checkpoint 1 (the parked car).
#include "../shell_flow/flow_fixture.h"

#include "ads/hints.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Vec3;

// Distance along the ray to the triangle, if it is hit in front of the origin.
std::optional<float> hit_triangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) return std::nullopt;
    const float inv = 1.0f / det;
    const Vec3 s = o - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return std::nullopt;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    const float t = glm::dot(e2, q) * inv;
    if (t <= 0.0f) return std::nullopt;
    return t;
}

bool inside(const engine::Object& o, const engine::Object& root) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (&t->object() == &root) return true;
    return false;
}

class CarInterior : public flow_test::FlowTest {
protected:
    void collect(engine::Object& o, std::vector<engine::MeshRenderer*>& out) {
        if (!o.active_in_hierarchy()) return;
        if (auto* r = o.get_component<engine::MeshRenderer>(); r && r->enabled() && r->mesh) out.push_back(r);
        for (engine::Transform* c : o.transform().children()) collect(c->object(), out);
    }

    // The first solid drawn thing between `eye` and the middle of `target`'s mesh, or "" when there is
    // none. Glass and glows (blended materials), the target itself and the player's own body are
    // seen through.
    std::string first_in_the_way(const Vec3& eye, engine::Object& target) {
        engine::MeshRenderer* own = nullptr;
        for (engine::Transform* c : target.transform().children())
            if (auto* r = c->object().get_component<engine::MeshRenderer>()) own = r;
        EXPECT_NE(own, nullptr) << target.scene_id() << " is drawn";
        if (!own) return "?";
        const Vec3 to = own->bounds().center();
        const float dist = glm::length(to - eye);
        const Vec3 dir = (to - eye) / dist;
        std::vector<engine::MeshRenderer*> all;
        for (engine::Object* r : world->scenes().active_scene()->root_objects()) collect(*r, all);
        engine::Object& player = get("player");
        for (engine::MeshRenderer* r : all) {
            engine::Object& o = r->object();
            if (inside(o, target) || inside(o, player)) continue;
            const auto& mat = r->shared_material();
            if (mat && mat->blend != engine::BlendMode::opaque) continue;
            const engine::Mesh& m = *r->mesh;
            const glm::mat4 w = o.transform().local_to_world();
            auto at = [&](std::uint32_t i) { return Vec3(w * glm::vec4(m.positions[i], 1.0f)); };
            for (std::size_t k = 0; k + 2 < m.indices.size(); k += 3) {
                auto t = hit_triangle(eye, dir, at(m.indices[k]), at(m.indices[k + 1]), at(m.indices[k + 2]));
                if (t && *t < dist - 0.02f) return o.scene_id().empty() ? o.name() : o.scene_id();
            }
        }
        return "";
    }

    // A point or spot light other than the player's candle that reaches `p`.
    bool lit_by_a_lamp(const Vec3& p) {
        std::vector<engine::Light*> lights;
        std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
            if (!o.active_in_hierarchy()) return;
            if (auto* l = o.get_component<engine::Light>(); l && l->enabled() && l->type != engine::LightType::directional)
                lights.push_back(l);
            for (engine::Transform* c : o.transform().children()) walk(c->object());
        };
        for (engine::Object* r : world->scenes().active_scene()->root_objects()) walk(*r);
        for (engine::Light* l : lights)
            if (l->intensity > 0.3f && glm::length(l->transform().position() - p) < l->range * 0.8f) return true;
        return false;
    }
};

TEST_F(CarInterior, TheCandleAndTheLighterShowFromBesideTheCar) {
    struct Case {
        const char* name;
        int checkpoint;
        float seconds;  // the ride and stepping out, or the restore
        const char* car;
        const char* candle;
        const char* lighter;
    };
    const Case cases[] = {
        {"a new game, a while after the ride", 0, 34.0f, "auto", "auto-vela", "auto-encendedor"},
        {"checkpoint 1, the parked car", 1, 3.0f, "auto-final", "final-vela", "final-encendedor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.reset();
        world = std::make_unique<engine::World>();
        kv().set_int("concentimiento", 1);
        kv().set_int("juego", c.checkpoint);
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(open("nivel-1"));
        run_for(c.seconds);
        engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        const Vec3 eye = cam->transform().position();
        engine::Object& car = get(c.car);
        ASSERT_TRUE(car.active_in_hierarchy());
        EXPECT_LT(car.transform().position().z, 380.0f) << "parked at the roadside, 80 m down the road";
        // The player is out of the car, on its side.
        const Vec3 local = glm::inverse(car.transform().local_to_world()) * glm::vec4(eye, 1.0f);
        EXPECT_GT(std::abs(local.x), 1.0f) << "the eye is beside the car, not in it";
        EXPECT_GT(eye.y - car.transform().position().y, 1.3f) << "standing";
        for (const char* thing : {c.candle, c.lighter}) {
            SCOPED_TRACE(thing);
            engine::Object& o = get(thing);
            ASSERT_TRUE(o.active_in_hierarchy());
            EXPECT_LT(glm::length(o.transform().position() - eye), 3.0f) << "within a few steps";
            EXPECT_EQ(first_in_the_way(eye, o), "") << "hides it from the eye";
            EXPECT_TRUE(lit_by_a_lamp(o.transform().position())) << "a light in the car shows it at night";
        }
    }
}

// The first mission's hint sends the player to the car's seat, in the player's language.
TEST_F(CarInterior, TheFirstHintSaysWhereTheCandleAndTheLighterAre) {
    struct Case {
        int language;
        const char* words;
    };
    for (Case c : {Case{0, "CANDLE AND THE LIGHTER"}, Case{1, "LA VELA Y EL ENCENDEDOR"}, Case{4, "KERZE UND FEUERZEUG"}}) {
        SCOPED_TRACE(c.words);
        world.reset();
        world = std::make_unique<engine::World>();
        kv().set_int("concentimiento", 1);
        kv().set_int("juego", 1);
        kv().set_int("tutorial", 1);
        kv().set_int("idioma", c.language);
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(open("nivel-1"));
        run_for(2.0f);
        comp<game::MisionManage>("misiones").MostrarConsejo();
        step(2);
        EXPECT_TRUE(shown("pista-vista"));
        EXPECT_NE(text("pista-texto").find(c.words), std::string::npos) << text("pista-texto");
    }
}

}  // namespace
