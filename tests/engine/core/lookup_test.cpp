// Component lookups are remembered per object: what they return must still follow the components.
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Marker : Component {
    int n = 0;
};
struct OtherMarker : Component {};

class LookupTest : public test::WorldTest {};

TEST_F(LookupTest, ALookupFollowsComponentsAddedAndDestroyed) {
    Object& o = world->create_object("o");
    // Asked before anything is added, so that a miss is what gets remembered; the lookup after
    // `add_component` fails if that answer sticks.
    EXPECT_EQ(o.get_component<Marker>(), nullptr);  // a remembered miss
    Marker& first = o.add_component<Marker>();
    first.n = 1;
    EXPECT_EQ(o.get_component<Marker>(), &first) << "found once added";
    Marker& second = o.add_component<Marker>();
    second.n = 2;
    EXPECT_EQ(o.get_component<Marker>(), &first) << "the first of two";
    EXPECT_EQ(o.get_component<OtherMarker>(), nullptr);

    destroy(first);
    // No frame has ended yet, so the destroyed component still has its memory. The lookup must
    // skip it rather than wait for it to be freed.
    EXPECT_EQ(o.get_component<Marker>(), &second) << "a destroyed one is passed over at once";
    step();  // freed
    EXPECT_EQ(o.get_component<Marker>(), &second);
    destroy(second);
    EXPECT_EQ(o.get_component<Marker>(), nullptr);
    step();
    EXPECT_EQ(o.get_component<Marker>(), nullptr);
    // Both markers derive from Component, so this lookup would match either of them.
    EXPECT_EQ(o.get_component<Component>(), nullptr) << "no component left at all";
}

TEST_F(LookupTest, ADestroyedObjectFindsNothing) {
    Object& o = world->create_object("o");
    o.add_component<Marker>();
    ASSERT_NE(o.get_component<Marker>(), nullptr);
    destroy(o);
    // The reference stays usable until the frame ends, so a destroyed object can still be asked
    // and must answer null.
    EXPECT_EQ(o.get_component<Marker>(), nullptr);
}

}  // namespace
