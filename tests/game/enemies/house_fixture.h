/*
 * Gives each test its own headless house scene, with pointers straight into it. SetUp seeds the
 * randomness and stores the difficulty before it opens the scene, then looks up the objects the
 * helpers work on, so a derived fixture must call it before using a helper or a pointer. Tests
 * place the Doctor or the player, step the world, and read the outcome back through the small
 * accessors.
 */
#pragma once
// The house room loaded headless: the player's shortcuts plus the Doctor, its doors, the wardrobe
// and the enemy sound service.
#include "enemies/doctor.h"
#include "enemies/doctor_doors.h"
#include "enemies/enemy_sounds.h"
#include "enemies/fatality.h"
#include "enemies/hiding.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_agent.h"
#include "engine/store/store.h"
#include "game/player/player_fixture.h"
#include "items/door.h"
#include "shell/volume_fades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test {

class HouseTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        engine::Random::seed(19);
        // Stored before the scene opens, so anything that reads the difficulty while loading finds
        // 1.
        difficulty(1);
        open(false, "test-house");
        doc_obj = world->find("Doctor");
        ASSERT_NE(doc_obj, nullptr);
        doc = doc_obj->get_component<game::Doctor>();
        agent = doc_obj->get_component<engine::NavMeshAgent>();
        anim = doc_obj->get_component<engine::Animator>();
        kill = doc_obj->get_component<game::Kill>();
        // From here on a lookup is dereferenced at once, so these objects must exist in the scene;
        // the ASSERT below catches only a missing component.
        ropero = world->find("ropero")->get_component<game::hide>();
        sonido = world->find("SonidoEnemigo")->get_component<game::SonidoEnemigo>();
        chase = world->find("MusicaPersecucion")->get_component<game::ChaseSound>();
        positioner = world->find("PosicionarEnemigo")->get_component<game::PosicionarRotar>();
        ASSERT_TRUE(doc && agent && anim && kill && ropero && sonido && chase && positioner);
    }

    static void difficulty(int d) { engine::Store::current().set_int("dificultad", d); }

    // The leaf of door "Puerta<Name>" ("Frente", "Interior").
    game::Door1* door(const char* name) {
        // door("Frente") looks for "PuertaFrente" and then its child "Hoja"; null comes back if
        // either is absent.
        engine::Object* hinge = world->find(std::string("Puerta") + name);
        engine::Transform* leaf = hinge ? hinge->transform().find("Hoja") : nullptr;
        return leaf ? leaf->object().get_component<game::Door1>() : nullptr;
    }
    engine::Object* find(const char* name) { return world->find(name); }
    // `k` must be a valid index into the door's `pos`.
    engine::Object* marker(game::Door1* d, int k) { return d->pos[static_cast<std::size_t>(k)].get(); }

    // The Doctor put at `p` facing `yaw`, on the mesh.
    void put_doctor(engine::Vec3 p, float yaw) {
        agent->warp(p);
        doc_obj->transform().set_euler_angles({0, yaw, 0});
        // Makes the new pose visible to physics queries at once, without waiting for a step.
        engine::Physics::sync_transforms();
    }
    // The player moved out of everything's way (and out of sight).
    void player_away() { place({-15, 0, -15}, 0, 5); }
    std::string state() const { return doc->states().current(*doc); }
    bool running(const char* s) const { return doc->running_count(s) > 0; }
    engine::Vec3 doc_pos() const { return doc_obj->transform().position(); }
    float doc_yaw() const { return doc_obj->transform().euler_angles().y; }

    // Borrowed from the open world, not owned: a pointer is no longer usable once its object is
    // removed.
    engine::Object* doc_obj = nullptr;
    game::Doctor* doc = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    engine::Animator* anim = nullptr;
    game::Kill* kill = nullptr;
    game::hide* ropero = nullptr;
    game::SonidoEnemigo* sonido = nullptr;
    game::ChaseSound* chase = nullptr;
    game::PosicionarRotar* positioner = nullptr;
};

}  // namespace test
