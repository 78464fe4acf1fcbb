// Every action a door of the shipped doors room can take has something that sends its second
// half: an event in the player animation that the action's value plays, or a hand reach whose
// timeline sends it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Checks the shipped JSON without running the game: for each door it works out the actions the
// door can take and looks for something that sends "InteractuarSegundo" for each. SetUp reads the
// scene, indexes it in Scene, then follows the player's Animator component to its controller file.
// From there actions() lists what a door can do, and has_source() asks first animation_sends() and
// then hand_reach_sends(). The index holds pointers into the parsed scene, so that document must
// stay in place and unchanged while the index is used.
Json read(const std::filesystem::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in.good()) << p;
    // With exceptions turned off, malformed text gives a discarded value, which SetUp tests for.
    return Json::parse(in, nullptr, false);
}

std::filesystem::path assets() {
    const char* a = std::getenv("CANDLELIGHT_ASSETS");
    // Without the variable the path is relative to the working directory.
    return a ? a : "assets";
}

struct Scene {
    std::map<std::string, const Json*> by_id;
    std::map<std::string, std::string> id_by_name;
    std::vector<const Json*> all_bindings;  // every event binding anywhere
    // Parents are entered before their children, and a later object with the same name replaces an
    // earlier one in id_by_name. Every object needs a string id.
    void index(const Json& objs) {
        for (const Json& o : objs) {
            by_id[o["id"].get<std::string>()] = &o;
            id_by_name[o.value("name", std::string())] = o["id"].get<std::string>();
            if (o.contains("children")) index(o["children"]);
        }
    }
    // A binding is known by its shape, an object with both target and method, wherever it sits.
    // The search goes on inside a match too, so bindings nested in it are found.
    void bindings(const Json& j) {
        if (j.is_object()) {
            if (j.contains("target") && j.contains("method")) all_bindings.push_back(&j);
            for (auto& [k, v] : j.items()) bindings(v);
        } else if (j.is_array()) {
            for (const Json& v : j) bindings(v);
        }
    }
    // Gives the first component of that type, or null when the id is unknown, the object has no
    // components, or none has the type.
    const Json* component(const std::string& id, const std::string& type) const {
        auto it = by_id.find(id);
        if (it == by_id.end()) return nullptr;
        const Json& o = *it->second;
        if (!o.contains("components")) return nullptr;
        for (const Json& c : o["components"])
            if (c["type"] == type) return &c;
        return nullptr;
    }
};

// The state of the player animator's base layer that `param` = `value` leads into, when it sends
// the second half.
bool animation_sends(const Json& ctrl, const std::string& param, int value) {
    // Only transitions from any state in the first layer are considered; a state reached solely
    // from another state does not count.
    const Json& layer = ctrl["layers"][0];
    for (const Json& t : layer["any_state"]) {
        // Conditions on other parameters are passed over, and all those on param must hold
        // together. With "greater" 1 and "less" 4, the value 2 passes and 4 does not; a transition
        // that never mentions param is skipped.
        bool about = false, holds = true;
        for (const Json& c : t["conditions"]) {
            if (c["parameter"] != param) continue;
            about = true;
            std::string mode = c["mode"];
            // A condition without a value compares against 0.
            float v = c.value("value", 0.0f);
            if (mode == "equals") holds &= value == static_cast<int>(v);
            else if (mode == "not_equals") holds &= value != static_cast<int>(v);
            else if (mode == "greater") holds &= value > v;
            else if (mode == "less") holds &= value < v;
            else if (mode == "true" || mode == "if") holds &= value != 0;
            else holds = false;
        }
        // A transition that fits but leads to a state without the event does not end the search;
        // later transitions are still tried.
        if (!about || !holds) continue;
        for (const Json& s : layer["states"])
            if (s["name"] == t["to"])
                for (const Json& e : s.value("events", Json::array()))
                    if (e["method"] == "InteractuarSegundo") return true;
    }
    return false;
}

// A hand reach in `list` whose interaction timeline sends the second half.
bool hand_reach_sends(const Scene& sc, const Json& list) {
    // The list must both apply the reach and name an object. The flag is tested after the loop, so
    // the order of the two bindings does not matter.
    bool applies = false;
    std::vector<std::string> objects;
    for (const Json& b : list) {
        if (b["method"] == "AplicarIk") applies = true;
        if (b["method"] != "ObjetoInteractuar" || !b.contains("argument")) continue;
        // The argument is either an object holding an id or a plain string holding a name, which
        // is turned into an id. A name the scene does not have is dropped.
        const Json& arg = b["argument"];
        if (arg.is_object() && arg.contains("object")) objects.push_back(arg["object"]);
        if (arg.is_string() && sc.id_by_name.count(arg.get<std::string>())) objects.push_back(sc.id_by_name.at(arg));
    }
    if (!applies) return false;
    for (const std::string& id : objects)
        if (const Json* io = sc.component(id, "InteractionObject"))
            for (const Json& ev : (*io)["fields"].value("events", Json::array()))
                for (const Json& b : ev["event"])
                    if (b["method"] == "InteractuarSegundo") return true;
    return false;
}

struct Action {
    std::string name;
    std::string param;  // empty: the action sets no player animation
    int value;
    // Names of the door's own fields that hold event lists; when there are none, only an animation
    // can be the source.
    std::vector<std::string> lists;
};

class DoorSources : public ::testing::Test {
protected:
    void SetUp() override {
        scene = read(assets() / "scenes" / "test-doors.json");
        ASSERT_FALSE(scene.is_discarded());
        sc.index(scene["objects"]);
        sc.bindings(scene["objects"]);
        const Json* body = sc.component("player", "Animator");
        ASSERT_NE(body, nullptr);
        player = read(assets() / "animators" / ((*body)["fields"]["controller"].get<std::string>() + ".json"));
        ASSERT_FALSE(player.is_discarded());
    }
    // Matches on the leaf's id, wherever in the scene the binding is.
    bool bound(const std::string& leaf, const std::string& method) const {
        for (const Json* b : sc.all_bindings)
            if ((*b)["target"] == leaf && (*b)["method"] == method) return true;
        return false;
    }
    // Every action the door can come to take, from its lock state and the scene's bindings.
    std::vector<Action> actions(const std::string& leaf, const Json& f) const {
        bool glass = f.value("clase", 0) == 1;
        bool locked = f.value("isLock", false);
        bool keyed = f.value("openKey", false) || bound(leaf, "DesbloquearPuerta");
        // Having the key implies opening, so a keyed door gets the key action and the five
        // ordinary ones as well.
        bool opens = f.value("unlock", false) || keyed || bound(leaf, "DesbloquearPuertaSinLlave");
        std::vector<Action> a;
        if (keyed) a.push_back({"key", "PuertaEstado", 7, {"ikUnlockKey"}});
        if (f.value("knock", false)) a.push_back({"knock", "tocarPuerta", 1, {}});
        if (locked) {
            // Glass uses LockDoor 1 on both sides; wood uses 2 outside and 3 inside.
            a.push_back({"rattle outside", "LockDoor", glass ? 1 : 2, {"ikLockOut"}});
            a.push_back({"rattle inside", "LockDoor", glass ? 1 : 3, {"ikLockIn"}});
        }
        if (opens) {
            // With no parameter the animation check is skipped, so a hand reach is the only source
            // that can satisfy this row.
            if (glass)
                a.push_back({"open outwards", "", 0, {"ikOpenOut"}});
            else
                a.push_back({"open outwards", "PuertaEstado", 1, {"ikOpenOut"}});
            a.push_back({"close from outside", "PuertaEstado", 2, {"ikCloseOut"}});
            a.push_back({"close from inside", "PuertaEstado", 4, {"ikCloseIn"}});
            a.push_back({"close behind", "PuertaEstado", 5, {}});
            a.push_back({"open inwards", "PuertaEstado", 3, {"ikOpenIn"}});
        }
        return a;
    }
    // One source is enough. A list the door does not have is passed over rather than counted as an
    // error.
    bool has_source(const Json& f, const Action& a) const {
        if (!a.param.empty() && animation_sends(player, a.param, a.value)) return true;
        for (const std::string& l : a.lists)
            if (f.contains(l) && hand_reach_sends(sc, f[l])) return true;
        return false;
    }
    // Returns the number of doors so that a caller can tell a clean pass from a scene in which no
    // door was found.
    template <class F>
    int each_door_action(F f) const {
        int doors = 0;
        for (auto& [id, o] : sc.by_id)
            if (const Json* d = sc.component(id, "Door1")) {
                ++doors;
                for (const Action& a : actions(id, (*d)["fields"])) f(id, (*d)["fields"], a);
            }
        return doors;
    }

    Json scene, player;
    Scene sc;
};

TEST_F(DoorSources, EveryDoorActionHasASecondHalfSource) {
    int checked = 0;
    int doors = each_door_action([&](const std::string& id, const Json& f, const Action& a) {
        ++checked;
        EXPECT_TRUE(has_source(f, a)) << id << ": " << a.name;
    });
    EXPECT_EQ(doors, 4);
    // The third door adds up as one key action, two rattles and five open or close actions, which
    // makes 8; the total is 19.
    EXPECT_EQ(checked, 5 + 5 + 8 + 1);  // wood, glass, locked with its key, knock-only
}

TEST_F(DoorSources, TheGlassOutwardOpeningIsSentByItsHandReach) {
    const Json* d = sc.component("hoja-b", "Door1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((*d)["fields"]["clase"], 1);
    EXPECT_TRUE(hand_reach_sends(sc, (*d)["fields"]["ikOpenOut"]));
    // And the wooden door's is not, or it would be sent twice.
    EXPECT_FALSE(hand_reach_sends(sc, (*sc.component("hoja-a", "Door1"))["fields"]["ikOpenOut"]));
}

TEST_F(DoorSources, AScenelessActionIsReported) {
    // A glass door whose hand reach sends nothing has no source for opening outwards.
    Json f = (*sc.component("hoja-b", "Door1"))["fields"];
    // f is a copy, so emptying the list leaves the loaded scene as it was.
    f["ikOpenOut"] = Json::array();
    EXPECT_FALSE(has_source(f, {"open outwards", "", 0, {"ikOpenOut"}}));
}

TEST_F(DoorSources, TheKnockAndTheRattleAreSentByThePlayersAnimations) {
    // Neither fires a hand reach that sends it, so the animation must.
    EXPECT_TRUE(animation_sends(player, "tocarPuerta", 1));
    for (int v : {1, 2, 3}) EXPECT_TRUE(animation_sends(player, "LockDoor", v)) << v;
    // The resting value must match no sending state, which also shows that the search can answer
    // no.
    EXPECT_FALSE(animation_sends(player, "LockDoor", 0));
}

}  // namespace
