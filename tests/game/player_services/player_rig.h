/*
 * Assembles a playable scene in the constructor and leaves it asleep, so that a test can still
 * fill in fields or add objects before it calls activate and steps the world. The constructor
 * makes the objects first, then the components, and only then the references between them, because
 * several of these run both ways. The rig holds plain pointers to what the world created. The free
 * functions supply silent clips to tell sounds apart by name and pick the one-shot sounds out of
 * the audio recording.
 */
#pragma once
// A small level built in code: a floor, a player wired with the real controller, motor, buttons,
// joystick, look camera and footsteps, the scene registry and the positioning service. Every object
// is built inactive and switched on at the end, so each component wakes with its fields set.
#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip.h"
#include "engine/audio/listener.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "player/approach.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rig {

// The player gets a layer of its own so that the footstep mask can leave it out.
inline constexpr int player_layer = 9;

// A clip of `seconds` of silence under `name`, made in memory.
inline std::shared_ptr<engine::AudioClip> clip(const std::string& name, float seconds = 0.1f) {
    int frames = static_cast<int>(8000 * seconds);
    return engine::AudioClip::from_pcm(name, 1, 8000, std::vector<std::int16_t>(static_cast<std::size_t>(frames), 0));
}

// The parameter names are the strings that code and tests pass to the animator, such as
// RotarCaminarCorrer or aterrizarDespacio, so the spelling must match on both sides. The states
// carry no motion; Agarrar alone does not loop and lasts half a second.
inline const char* body_controller_json = R"({
  "name": "player body",
  "parameters": [
    {"name": "RotarCaminarCorrer", "type": "float"}, {"name": "horizontal", "type": "float"},
    {"name": "vertical", "type": "float"}, {"name": "rotar", "type": "float"},
    {"name": "correrTrotar", "type": "float"}, {"name": "push", "type": "float"},
    {"name": "climb", "type": "float"}, {"name": "agachado", "type": "bool"},
    {"name": "EnPiso", "type": "bool"}, {"name": "saltar", "type": "bool"},
    {"name": "derecha", "type": "bool"}, {"name": "izquierda", "type": "bool"},
    {"name": "aterrizarFuerte", "type": "bool"}, {"name": "aterrizarDespacio", "type": "bool"},
    {"name": "saltarObstaculo", "type": "bool"}, {"name": "deslizarse", "type": "bool"},
    {"name": "forceIdle", "type": "bool"}, {"name": "UsarManoDerecha", "type": "int"},
    {"name": "UsarManoIzquierda", "type": "int"}, {"name": "inventario", "type": "int"},
    {"name": "Escalera", "type": "int"}, {"name": "empujar", "type": "int"}
  ],
  "layers": [{"name": "Base", "default_state": "Reposo", "states": [
    {"name": "Reposo", "loop": true}, {"name": "ReposoAgachado", "loop": true}, {"name": "enAire", "loop": true},
    {"name": "Agarrar", "length": 0.5}
  ]}]
})";

// Goes to the animator on HeadBob, which the controller reaches through animadorCam. Its
// correrTrotar is separate from the parameter of the same name on the body.
inline const char* camera_controller_json = R"({
  "parameters": [{"name": "caminar", "type": "bool"}, {"name": "correr", "type": "bool"},
                 {"name": "correrTrotar", "type": "float"}, {"name": "lastimado", "type": "bool"}],
  "layers": [{"name": "Base", "states": [{"name": "Quieto", "loop": true}]}]
})";

// Destroying the rig removes nothing from the world, as it has only a reference and raw pointers.
// The world must therefore outlive it.
struct PlayerRig {
    engine::World& w;
    engine::Object* root = nullptr;
    engine::Object* floor = nullptr;
    engine::Object* player = nullptr;
    engine::Object* legs = nullptr;
    engine::Object* head = nullptr;
    engine::Object* lookRig = nullptr;
    engine::Object* camera = nullptr;
    engine::Object* camSec = nullptr;
    engine::Object* stick = nullptr;
    engine::Object* registry = nullptr;
    engine::Object* service = nullptr;

    engine::CharacterController* cc = nullptr;
    game::controlador* control = nullptr;
    game::motor* mot = nullptr;
    game::GuiBotones* buttons = nullptr;
    game::stepFoot* foot = nullptr;
    game::myJoystick* joy = nullptr;
    game::cam* look = nullptr;
    game::libreria* lib = nullptr;
    game::PosicionarEstatico* pos = nullptr;
    engine::Animator* body = nullptr;

    // Without a parent the object goes under root and shares its switch: made before activate it
    // sleeps with the rest, made afterwards it is live at once. Set the fields of a component
    // first if they must be ready when it wakes.
    engine::Object& make(const std::string& name, engine::Object* parent, engine::Vec3 at = {0, 0, 0}) {
        engine::Object& o = w.create_object(name, parent ? &parent->transform() : &root->transform());
        o.transform().set_position(at);
        return o;
    }

    // `floor_tag`: the tag of the ground the player stands on.
    explicit PlayerRig(engine::World& world, const std::string& floor_tag = "tierra") : w(world) {
        using namespace engine;
        root = &w.create_object("Rig");
        // Comes before anything is attached, so components added further down do not wake half
        // wired.
        root->set_active(false);

        // One unit thick and centred at -0.5, which puts the walking surface at height 0. It
        // reaches 20 units from the origin along x and z.
        floor = &make("Floor", nullptr, {0, -0.5f, 0});
        floor->set_tag(floor_tag);
        floor->add_component<BoxCollider>().set_size({40, 1, 40});

        player = &make("Player", nullptr);
        player->set_tag("Player");
        player->set_layer(player_layer);
        cc = &player->add_component<CharacterController>();
        cc->set_height(1.8f);
        cc->set_radius(0.3f);
        // Half the height of 1.8, so the capsule runs from 0 to 1.8 and its lower end starts at
        // the floor's surface.
        cc->set_center({0, 0.9f, 0});
        body = &player->add_component<Animator>();
        body->set_controller(AnimatorController::from_json(body_controller_json, "player body"));
        // Slightly above the floor, so that looking down from the legs starts outside the floor's
        // collider.
        legs = &make("Legs", player, {0, 0.1f, 0});
        head = &make("Head", player, {0, 1.6f, 0});

        // The camera hangs under this object and not under the player, so moving the player does
        // not carry it along. CamSec below, at the same height, is a child of the player and does
        // move with it.
        lookRig = &make("LookRig", nullptr);
        camera = &make("Camera", lookRig, {0, 1.6f, 0});
        camera->set_tag("MainCamera");
        camera->add_component<Camera>();
        auto& headBob = make("HeadBob", lookRig);
        auto& camAnim = headBob.add_component<Animator>();
        camAnim.set_controller(AnimatorController::from_json(camera_controller_json, "player camera"));
        camSec = &make("CamSec", player, {0, 1.6f, 0});

        stick = &make("Joystick", nullptr);
        registry = &make("Libreria", nullptr);
        service = &make("Posicionar", nullptr);

        // All components exist before the first reference is set: controller and motor point at
        // each other, as do buttons and controller.
        control = &player->add_component<game::controlador>();
        mot = &player->add_component<game::motor>();
        buttons = &player->add_component<game::GuiBotones>();
        foot = &player->add_component<game::stepFoot>();
        joy = &stick->add_component<game::myJoystick>();
        look = &lookRig->add_component<game::cam>();
        lib = &registry->add_component<game::libreria>();
        pos = &service->add_component<game::PosicionarEstatico>();

        control->animador = Ref<Animator>(body);
        control->animadorCam = Ref<Animator>(&camAnim);
        control->boton = Ref<game::GuiBotones>(buttons);
        control->Motor = Ref<game::motor>(mot);
        control->joy = Ref<game::myJoystick>(joy);
        control->camara = Ref<game::cam>(look);
        control->camaraObj = Ref<Object>(camera);
        control->pasos = Ref<game::stepFoot>(foot);
        control->Libreria = Ref<game::libreria>(lib);
        control->posPierna = Ref<Transform>(&legs->transform());

        // From here on, references already stored in the controller are copied, so its block above
        // has to come first.
        mot->boton = control->boton;
        mot->joy = control->joy;
        mot->control = Ref<game::controlador>(control);
        mot->jugador = Ref<CharacterController>(cc);

        buttons->animControl = Ref<game::controlador>(control);
        buttons->camara = control->camara;
        // Despite its name, this field takes the motor; the controller itself goes into
        // animControl. The joystick's hit is the motor as well.
        buttons->controlador = control->Motor;
        buttons->joy = control->joy;
        buttons->foot = control->pasos;

        joy->hit = control->Motor;
        joy->boton = control->boton;

        look->jugador = Ref<Object>(player);
        look->camara = Ref<Object>(camera);
        look->posCamara = Ref<Object>(head);
        look->cinematica = false;

        foot->animator = Ref<Animator>(body);
        foot->joy = control->joy;
        foot->boton = control->boton;
        // Every layer except the player's own, so that looking for the ground cannot hit the
        // player's capsule and read its tag.
        foot->suelo = LayerMask(~LayerMask::of(player_layer).bits);
        foot->legs = Ref<Object>(legs);
        foot->cc = Ref<CharacterController>(cc);
        foot->camara = Ref<Object>(camera);
        foot->Libreria = Ref<game::libreria>(lib);

        lib->jugador = Ref<Object>(player);
        lib->Camara = Ref<Object>(camera);
        lib->CamaraComando = control->camara;
        lib->posicionar = Ref<game::PosicionarEstatico>(pos);

        pos->jugador = Ref<Object>(player);
        pos->camSec = Ref<Object>(camSec);
    }

    // Switches everything on; the capsule settles onto the floor in the frames that follow.
    void activate() {
        root->set_active(true);
        // Cinematic mode is the camera's state from creation; a level's opening clears it.
        look->cinematica = false;
    }

    // Made outside root, so it is active at once and does not depend on activate.
    engine::Object& marker(const std::string& name, engine::Vec3 at, engine::Vec3 euler = {0, 0, 0}) {
        engine::Object& m = w.create_object(name);
        m.transform().set_position(at);
        m.transform().set_euler_angles(euler);
        return m;
    }

    engine::Vec3 where() const { return player->transform().position(); }
};

// One-shot footsteps and voices started so far, oldest first.
inline std::vector<engine::AudioRecord> one_shots(engine::World& w) {
    std::vector<engine::AudioRecord> out;
    for (const auto& r : w.system<engine::AudioSystem>().recorded())
        if (r.event == engine::AudioEvent::start && r.object == "One shot audio") out.push_back(r);
    return out;
}

}  // namespace rig
