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

// One document carries many faults at once, so this also shows that checking goes on after an
// error: a bad component of A does not hide the faults of its neighbours, of a nested child or of
// the last object.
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
    // The text is well-formed JSON, with every fault in its meaning. The parse must succeed, or
    // the errors below would never be reached. The name given to check_document is only the prefix
    // of each message here.
    Json doc = read_json(text);
    ASSERT_FALSE(doc.is_discarded());
    SceneCheck r = world->scenes().check_document("f.json", doc);
    EXPECT_FALSE(r.ok);
    // Two passes show in the order. Objects come first, a child right after its parent (C before
    // D), with their keys, ids, layers, component types and transforms. The fields of known
    // components follow, so A's "nope" and "size" come after E's rotation and scale. A place uses
    // only what could be read: the name 7 leaves "Object", and the id 9 leaves D with no id part.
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
    // Whole lists are compared, so a missing, extra, reworded or reordered message fails the test.
    // A change to the order of the loader's checks has to change this list too.
    EXPECT_EQ(r.errors, want);
}

// An object's keys are known by their exact spelling: each known key is taken for itself, and
// near misses of every length are unknown keys.
TEST_F(SceneErrors, ObjectKeysAreKnownByTheirExactSpelling) {
    // The value is JSON text pasted in unquoted, so a string value must bring its own quotes: "id"
    // with "x" gives {"objects": [{"id": "x"}]}.
    struct Known {
        const char* key;
        const char* value;
    };
    const std::vector<Known> known = {
        {"id", R"("x")"},        {"name", R"("N")"},      {"tag", R"("Untagged")"}, {"layer", "0"},
        {"active", "true"},      {"position", "[1,2,3]"}, {"rotation", "[0,0,0]"},  {"scale", "[1,1,1]"},
        {"components", "[]"},    {"children", "[]"},      {"static", "false"},
    };
    // Each key stands alone in its object, which also shows that none of them needs another: an
    // object with just a "scale", and no name, still checks out.
    for (const Known& k : known) {
        Json doc = read_json(std::string(R"({"objects": [{")") + k.key + "\": " + k.value + "}]}");
        ASSERT_FALSE(doc.is_discarded()) << k.key;
        SceneCheck r = world->scenes().check_document("f.json", doc);
        EXPECT_TRUE(r.ok) << k.key;
        EXPECT_TRUE(r.errors.empty()) << k.key << ": " << (r.errors.empty() ? "" : r.errors[0]);
    }
    // Near misses of several sorts: cut short ("nam"), one letter too long ("tags"), same length
    // with another letter ("tab"), another case ("ID", "positioN"), and the empty key. "objects"
    // and "type" are keys elsewhere in a scene, but not in an object entry.
    const std::vector<std::string> unknown = {"",         "i",         "ID",        "ix",        "nam",     "Name",
                                              "names",    "tab",       "Tag",       "tags",      "layr",    "layes",
                                              "scalr",    "Scale",     "scales",    "activ",     "Active",  "statik",
                                              "positioN", "rotatio",   "rotationn", "childreN",  "positions",
                                              "componets", "Components", "componentss", "objects", "type"};
    for (const std::string& k : unknown) {
        // The valid name gives the message a known place, object "A", so only the quoted key
        // differs between cases.
        Json doc = read_json(R"({"objects": [{"name": "A", ")" + k + R"(": 1}]})");
        ASSERT_FALSE(doc.is_discarded()) << k;
        SceneCheck r = world->scenes().check_document("f.json", doc);
        EXPECT_FALSE(r.ok) << k;
        EXPECT_EQ(r.errors, std::vector<std::string>{R"(f.json: object "A": unknown object key ")" + k + "\""}) << k;
    }
}

// The settings the systems read after the load are checked with it: a wrong type or a value out
// of its range is a load error naming the block and the field, and nothing of the scene is made.
TEST_F(SceneErrors, SettingsOfTheWrongTypeOrOutOfRangeAreLoadErrors) {
    // The error is the entire message, and the only one its settings may cause.
    struct Case {
        const char* settings;
        const char* error;
    };
    const Case cases[] = {
        {R"({"render": {"fog": "yes"}})", R"(f.json: settings: render settings "fog": expected a bool, got a string)"},
        {R"({"render": {"fog_end": [1]}})", R"(f.json: settings: render settings "fog_end": expected a number, got an array)"},
        {R"({"render": 3})", R"(f.json: settings: render settings: expected an object, got an integer)"},
        {R"({"navigation": {"agent_height": 1e9}})",
         R"(f.json: settings "navigation": "agent_height" must be between 0.05 and 50 m, got 1000000000)"},
        {R"({"navigation": {"cell_height": 0}})",
         R"(f.json: settings "navigation": "cell_height" must be between 0.01 and 10 m, got 0)"},
        {R"({"navigation": {"cell_size": 1e-4}})",
         R"(f.json: settings "navigation": "cell_size" must be between 0.01 and 10 m, got 0.0001)"},
        {R"({"navigation": {"cell_size": 1e9}})",
         R"(f.json: settings "navigation": "cell_size" must be between 0.01 and 10 m, got 1000000000)"},
        {R"({"navigation": {"max_slope": 90}})",
         R"(f.json: settings "navigation": "max_slope" must be between 0 and 89.9 degrees, got 90)"},
        {R"({"navigation": {"agent_radius": "wide"}})",
         R"(f.json: settings "navigation": "agent_radius" must be a number, got a string)"},
        {R"({"navigation": [1]})", R"(f.json: settings "navigation": navigation settings must be an object, got an array)"},
    };
    // The settings are pasted in as a JSON value beside a sound object A, so any error has to come
    // from the settings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Json doc = read_json(std::string(R"({"settings": )") + c.settings + R"(, "objects": [{"name": "A"}]})");
        ASSERT_FALSE(doc.is_discarded());
        SceneCheck r = world->scenes().check_document("f.json", doc);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errors, std::vector<std::string>{c.error});
        // A has no fault of its own, yet it must not be in the world once the settings are
        // refused.
        EXPECT_EQ(world->find("A"), nullptr);
    }
    // The shipped levels' values, and the edges of each range, load.
    for (const char* ok : {R"({"navigation": {"agent_radius": 0.3, "agent_height": 1.8, "cell_size": 0.15, "cell_height": 0.05}})",
                           R"({"navigation": {"agent_radius": 0, "agent_height": 50, "cell_size": 0.01, "cell_height": 10}})",
                           R"({"render": {"fog": true, "fog_end": 60, "ambient": [0.05, 0.06, 0.1]}})"}) {
        // Limits are inclusive: an agent_height of 50 and a cell_size of 0.01 pass, where 1e-4 was
        // refused above.
        Json doc = read_json(std::string(R"({"settings": )") + ok + R"(, "objects": []})");
        SceneCheck r = world->scenes().check_document("f.json", doc);
        EXPECT_TRUE(r.ok) << ok << ": " << (r.errors.empty() ? "" : r.errors[0]);
    }
}

// A scene that is not JSON at all says where it stops being JSON, as the animators do.
TEST_F(SceneErrors, TextThatIsNotJsonIsReportedWithLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"{\"objects\": [\n  {\"name\": \"A\"},\n  {\"name\" \"B\"}\n]}", "line 3, column 13"},
        {"{\"objects\": []", "line 1, column 15"},
        {"", "line 1, column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log::clear_captured();
        EXPECT_FALSE(world->scenes().load_scene_from_string("broken", c.text));
        EXPECT_TRUE(log::contains(std::string("\"broken\" is not valid JSON: parse error at ") + c.where, log::Level::error))
            << (log::captured().empty() ? "" : log::captured().back().text);
    }
    // An unterminated string quotes the rest of the file: the line stays a line.
    std::string huge = "{\"objects\": \"" + std::string(100000, 'x');
    log::clear_captured();
    EXPECT_FALSE(world->scenes().load_scene_from_string("broken", huge));
    // Must stop the test here, since back() on an empty list is undefined.
    ASSERT_FALSE(log::captured().empty());
    // The message has to be cut: the quoted string alone would be 100000 characters.
    EXPECT_LT(log::captured().back().text.size(), 400u);
    // The cut must still leave the position in the message.
    EXPECT_TRUE(log::contains("line 1, column", log::Level::error));
}
