// The level's trigger volumes (checkpoint save, level end) react to their configured tag only.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "probes.h"
#include "story/triggers.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::ShellTest;

namespace {

class TriggerTest : public ShellTest {
protected:
    // The box is 2 wide around the origin, so it spans x from -1 to 1: bodies parked at -10 are
    // outside, those at 0 or 0.3 inside. An empty tag leaves the component's default tagId in
    // place.
    game::TriggerInEvent& volume(const std::string& tag) {
        auto& o = object("Volume");
        auto& box = o.add_component<BoxCollider>();
        box.set_size(Vec3(2.0f, 2.0f, 2.0f));
        box.set_is_trigger(true);
        auto& probe = object("Probe").add_component<shell_test::NoteProbe>();
        notes = &probe.notes;
        auto& t = o.add_component<game::TriggerInEvent>();
        if (!tag.empty()) t.tagId = tag;
        t.evento.add_listener([&probe](const Value&) { probe.Note_(1); }, Ref<Object>(&probe.object()));
        return t;
    }
    Object& body(const std::string& name, const std::string& tag, float x) {
        auto& o = object(name);
        if (!tag.empty()) o.set_tag(tag);
        o.transform().set_position({x, 0, 0});
        o.add_component<CharacterController>();
        return o;
    }
    // Setting the position is a jump; the fixed steps after it let physics find the new overlap
    // and report it.
    void move(Object& o, float x) {
        o.transform().set_position({x, 0, 0});
        step(3, Time::fixed_delta_time);
    }
    std::vector<shell_test::NoteProbe::Note>* notes = nullptr;
};

TEST_F(TriggerTest, OnlyTheConfiguredTagFiresAndOncePerEntry) {
    struct Case {
        const char* configured;  // the tag the scene writes
        const char* fires;       // the tag that fires it
    };
    for (Case c : {Case{"Player", "Player"}, Case{"secundario", "secundario"}}) {
        SCOPED_TRACE(c.fires);
        // Each case needs its own world. The old probe dies with it, so notes is stale until
        // volume() points it at the new one.
        world.reset();
        world = std::make_unique<World>();
        volume(c.configured);
        Object& untagged = body("Untagged", "", -10.0f);
        // Carries the other case's tag, so each tag is tested both as the one that fires and as
        // one that is ignored.
        Object& other = body("Other", std::string(c.fires) == "Player" ? "secundario" : "Player", -10.0f);
        Object& right = body("Right", c.fires, -10.0f);
        step(3, Time::fixed_delta_time);

        move(untagged, 0.0f);
        move(other, 0.0f);
        EXPECT_TRUE(notes->empty()) << "an untagged or other-tagged collider fires nothing";

        move(right, 0.0f);
        EXPECT_EQ(notes->size(), 1u);
        step(30, Time::fixed_delta_time);
        move(right, 0.3f);
        EXPECT_EQ(notes->size(), 1u) << "staying inside fires no more";

        // Leaving and coming back is a new entry.
        move(right, -10.0f);
        // This body has stood inside since its first move, so it must leave before it can enter
        // again.
        move(untagged, -10.0f);
        move(untagged, 0.0f);
        EXPECT_EQ(notes->size(), 1u);
        move(right, 0.0f);
        EXPECT_EQ(notes->size(), 2u);
    }
}

}  // namespace
