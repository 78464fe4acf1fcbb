// The shipped player data: the room and the player's animator controllers carry every name the code uses.
#include "player_fixture.h"

#include "engine/anim/animator_controller.h"
#include "engine/core/layers.h"

#include <set>

namespace {

using engine::AnimParamType;

// Loads a controller from the source assets and turns each loader error into a test failure. The
// result can still be null, so callers assert it before use.
std::shared_ptr<const engine::AnimatorController> controller(const char* name) {
    std::vector<std::string> errors;
    auto c = engine::AnimatorController::load_file(std::filesystem::path(CANDLELIGHT_SOURCE_ASSETS) / "animators" /
                                                       (std::string(name) + ".json"),
                                                   &errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    return c;
}

// A name together with its type, since a parameter found under the right name but with another
// type is also an error.
struct Param {
    const char* name;
    AnimParamType type;
};

// A negative index means the parameter is missing, and the ASSERT then ends this list at that
// name. A wrong type is reported and the loop goes on.
void expect_parameters(const engine::AnimatorController& c, std::initializer_list<Param> params) {
    for (const Param& p : params) {
        int i = c.find_parameter(p.name);
        ASSERT_GE(i, 0) << p.name;
        EXPECT_EQ(c.parameters[static_cast<std::size_t>(i)].type, p.type) << p.name;
    }
}

// The code reaches parameters, states and events by string, so a rename in the data would still
// compile. These lists are what ties the two together and have to be kept in step with both.
TEST(PlayerData, TheBodyControllerHasEveryParameterStateTagAndEvent) {
    auto c = controller("player-body");
    ASSERT_TRUE(c);
    const auto F = AnimParamType::float_, I = AnimParamType::int_, B = AnimParamType::bool_;
    expect_parameters(*c, {{"RotarCaminarCorrer", F}, {"horizontal", F}, {"vertical", F}, {"agachado", B}, {"EnPiso", B},
                           {"saltar", B}, {"correrTrotar", F}, {"rotar", F}, {"derecha", B}, {"izquierda", B},
                           {"aterrizarDespacio", B}, {"aterrizarFuerte", B}, {"saltarObstaculo", B}, {"deslizarse", B},
                           {"climb", F}, {"push", F}, {"UsarManoDerecha", I}, {"UsarManoIzquierda", I}, {"inventario", I},
                           {"forceIdle", B}, {"accion", I}, {"amx", I}, {"vidrio", I}, {"PuertaEstado", I},
                           {"LockDoor", I}, {"tocarPuerta", B}, {"CajonEstado", I}, {"Escalera", I}, {"Gas", I},
                           {"hacha", I}, {"empujar", I}, {"Cinematica", I}});
    const engine::AnimLayer& base = c->layers.at(0);
    // These states have to be on layer 0; the same name on a higher layer would not satisfy the
    // check.
    for (const char* s : {"Reposo", "ReposoAgachado", "enAire", "deslizarse", "deslizarse1", "saltarObstaculo",
                          "aterrizarDespacio", "aterrizarFuerte", "wakeUp"})
        EXPECT_GE(base.find_state(s), 0) << s;
    // The default state is stored as an index, so it is turned into a name before comparing;
    // reordering the states then does no harm as long as the index follows.
    EXPECT_EQ(base.states[static_cast<std::size_t>(base.default_state)].name, "Reposo");
    bool root = false;
    std::set<std::string> events;
    // Tags and events are collected over the whole set of layers, because the check asks only that
    // they exist somewhere, not on which layer. The set folds an event used by several states into
    // one entry.
    for (const auto& layer : c->layers)
        for (const auto& s : layer.states) {
            root = root || s.tag == "root";
            for (const auto& e : s.events) events.insert(e.method);
        }
    EXPECT_TRUE(root) << "some state moves the player by root motion";
    for (const char* m : {"SaltarComando", "crouchSound", "InteractuarSegundo", "ResetMask"})
        EXPECT_TRUE(events.count(m)) << m;
}

// A separate controller from the body's, although correrTrotar appears in both and must be a float
// in both.
TEST(PlayerData, TheCameraControllerHasTheHeadBobAndHurtParameters) {
    auto c = controller("player-camera");
    ASSERT_TRUE(c);
    expect_parameters(*c, {{"caminar", AnimParamType::bool_}, {"correr", AnimParamType::bool_},
                           {"correrTrotar", AnimParamType::float_}, {"lastimado", AnimParamType::bool_}});
}

class RoomData : public test::PlayerTest {};

TEST_F(RoomData, TheRoomLoadsCleanlyWithItsLayersAndWiring) {
    // The scene is checked as data before it is opened, so faults in the file are listed by
    // themselves and not as side effects of a failed load.
    auto check = world->scenes().check_scene("test-room");
    EXPECT_TRUE(check.ok);
    for (auto& e : check.errors) ADD_FAILURE() << e;
    open();
    // Asked after open(), so that errors logged during loading count too.
    EXPECT_FALSE(engine::log::contains("", engine::log::Level::error)) << "no errors while loading and playing";
    // Number and name are pinned together: two layers that swapped places would fail here even
    // though both names still exist.
    for (auto [layer, name] : {std::pair{8, "Suelo"}, {9, "Puerta"}, {10, "PickUp"}, {12, "Pared"}, {14, "Obstaculo"},
                               {16, "Jugador"}})
        EXPECT_EQ(engine::Layers::name(layer), name);
    struct Obj {
        const char* name;
        const char* tag;
        const char* layer;
    };
    // Tag and layer are checked as a pair because neither is enough alone: Puerta, Gabinete and
    // Cajon share one layer and differ by tag, while Obstaculo and ParedNorte share a tag and
    // differ by layer.
    for (Obj o : {Obj{"Puerta", "Puerta", "Puerta"}, Obj{"Gabinete", "PuertaGabinete", "Puerta"}, Obj{"Cajon", "Cajon", "Puerta"},
                  Obj{"Objeto", "PickUp", "PickUp"}, Obj{"Obstaculo", "Untagged", "Obstaculo"}, Obj{"ParedNorte", "Untagged", "Pared"},
                  Obj{"Jugador", "Player", "Jugador"}, Obj{"Camara", "MainCamera", "Default"}}) {
        SCOPED_TRACE(o.name);
        engine::Object* obj = world->find(o.name);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->tag(), o.tag);
        EXPECT_EQ(engine::Layers::name(obj->layer()), o.layer);
    }
    EXPECT_EQ(mo->triggers.size(), 8u);
    const char* sensores[] = {"Adelante", "derechaDelante", "derecha", "atrasDerecha", "atras", "izquierdaAtras", "izquierda", "izquierdaDelante"};
    for (int i = 0; i < 8; ++i) {
        game::SensorPared* s = mo->triggers[static_cast<std::size_t>(i)]->get_component<game::SensorPared>();
        ASSERT_NE(s, nullptr);
        // The order is part of the check: element i must be of the type named at i. The sensors
        // are fetched through their common base SensorPared, and type_name() tells the concrete
        // one.
        EXPECT_EQ(s->type_name(), sensores[i]);
        // The link has to run both ways: the motor lists the sensor, and the sensor points back at
        // the same motor.
        EXPECT_EQ(s->Motor.get(), mo);
    }
    // These compare pointers, so a reference to another object of the same kind would fail too.
    EXPECT_EQ(ctl->animador.get(), body);
    EXPECT_EQ(ctl->animadorCam->controller, "player-camera");
    EXPECT_EQ(cm->camara.get(), world->find("Camara"));
    EXPECT_EQ(engine::Camera::main(), world->find("Camara")->get_component<engine::Camera>());
    EXPECT_EQ(joy->joyStick.size(), 3u);
    // 0.36 is half of 0.72: a centre at half the height puts the bottom of the character at its
    // origin. Change the two together.
    EXPECT_FLOAT_EQ(mo->centerCharacter, 0.36f);
    EXPECT_FLOAT_EQ(mo->heightCharacter, 0.72f);
    EXPECT_FLOAT_EQ(mo->valorVelRun, 5.5f);
}

}  // namespace
