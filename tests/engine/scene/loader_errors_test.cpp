// Scene errors word the place they are about in full: file, object (name and id), component and
// field, as each pass of the loader reaches them, in file order.
#include "engine/reflect/json_read.h"
#include "support/world_fixture.h"

#include <string>
#include <vector>

using namespace engine;

namespace {
using SceneErrors = test::WorldTest;
}

TEST_F(SceneErrors, EveryErrorNamesItsPlaceInFull) {
    const char* text = R"({"objects": [
        {"id": "a", "name": "A", "postion": [0, 0, 0], "components": [
            {"type": "NoSuch"},
            {"type": "BoxCollider", "fields": {"size": "big", "nope": 1}}]},
        5,
        {"name": 7, "id": "b", "children": [{"name": "C", "id": "a", "layer": "Nowhere", "extra": true}]},
        {"name": "D", "id": 9, "components": [{"type": "BoxCollider", "enabled": 3, "field": 1}, {"type": 4}]},
        {"name": "E", "scale": "big", "rotation": {"x": 1}, "components": [{"type": "BoxCollider",
            "fields": {"center": [1, "y", 3]}}]}
    ]})";
    Json doc = read_json(text);
    ASSERT_FALSE(doc.is_discarded());
    SceneCheck r = world->scenes().check_document("f.json", doc);
    EXPECT_FALSE(r.ok);
    const std::vector<std::string> want = {
        R"(f.json: object "A" (id "a"): unknown object key "postion")",
        R"(f.json: object "A" (id "a"), component NoSuch: unknown component type "NoSuch")",
        R"(f.json: object "A" (id "a"): an object entry must be a JSON object, got an integer)",
        R"(f.json: object "Object" (id "b"): "name" must be a string, got 7)",
        R"(f.json: object "C" (id "a"): unknown object key "extra")",
        R"(f.json: object "C" (id "a"): duplicate id "a")",
        R"(f.json: object "C" (id "a"): unknown layer "Nowhere")",
        R"(f.json: object "D": "id" must be a string, got 9)",
        R"(f.json: object "D", component BoxCollider: unknown component key "field")",
        R"(f.json: object "D", component BoxCollider: "enabled" must be a bool, got 3)",
        R"(f.json: object "D": a component's "type" must be a type name, got 4)",
        R"(f.json: object "E", field rotation: expected Euler angles [x, y, z] or a quaternion {x, y, z, w}, got an object)",
        R"(f.json: object "E", field scale: expected an array of 3 numbers, got a string)",
        R"(f.json: object "A" (id "a"), component BoxCollider, field nope: unknown field)",
        R"(f.json: object "A" (id "a"), component BoxCollider, field size: expected an array of 3 numbers, got a string)",
        R"(f.json: object "E", component BoxCollider, field center: expected numbers in the array)",
    };
    EXPECT_EQ(r.errors, want);
}

// An object's keys are known by their exact spelling: each known key is taken for itself, and
// near misses of every length are unknown keys.
TEST_F(SceneErrors, ObjectKeysAreKnownByTheirExactSpelling) {
    struct Known {
        const char* key;
        const char* value;
    };
    const std::vector<Known> known = {
        {"id", R"("x")"},        {"name", R"("N")"},      {"tag", R"("Untagged")"}, {"layer", "0"},
        {"active", "true"},      {"position", "[1,2,3]"}, {"rotation", "[0,0,0]"},  {"scale", "[1,1,1]"},
        {"components", "[]"},    {"children", "[]"},      {"static", "false"},
    };
    for (const Known& k : known) {
        Json doc = read_json(std::string(R"({"objects": [{")") + k.key + "\": " + k.value + "}]}");
        ASSERT_FALSE(doc.is_discarded()) << k.key;
        SceneCheck r = world->scenes().check_document("f.json", doc);
        EXPECT_TRUE(r.ok) << k.key;
        EXPECT_TRUE(r.errors.empty()) << k.key << ": " << (r.errors.empty() ? "" : r.errors[0]);
    }
    const std::vector<std::string> unknown = {"",         "i",         "ID",        "ix",        "nam",     "Name",
                                              "names",    "tab",       "Tag",       "tags",      "layr",    "layes",
                                              "scalr",    "Scale",     "scales",    "activ",     "Active",  "statik",
                                              "positioN", "rotatio",   "rotationn", "childreN",  "positions",
                                              "componets", "Components", "componentss", "objects", "type"};
    for (const std::string& k : unknown) {
        Json doc = read_json(R"({"objects": [{"name": "A", ")" + k + R"(": 1}]})");
        ASSERT_FALSE(doc.is_discarded()) << k;
        SceneCheck r = world->scenes().check_document("f.json", doc);
        EXPECT_FALSE(r.ok) << k;
        EXPECT_EQ(r.errors, std::vector<std::string>{R"(f.json: object "A": unknown object key ")" + k + "\""}) << k;
    }
}
