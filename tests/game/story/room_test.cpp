// The test-story room: every story component is there and its trigger corner works with the player.
#include "room_fixture.h"
#include "story/crash_ride.h"
#include "story/demon_cutscene.h"
#include "story/intros.h"
#include "story/triggers.h"
#include "story/tutorial.h"

#include <functional>
#include <map>

namespace {

using story_test::StoryRoom;

class Room : public StoryRoom {
protected:
    void walk_to(const std::string& where) {
        const engine::Vec3 p = get(where).transform().position();
        jugador->transform().set_position({p.x, 0.0f, p.z});
        engine::Physics::sync_transforms();
        step(3);
    }
};

TEST_F(Room, HoldsEveryStoryComponent) {
    open_room(0);
    std::map<std::string, int> kinds;
    std::function<void(engine::Object&)> count = [&](engine::Object& o) {
        for (const auto& c : o.components()) ++kinds[std::string(c->type_name())];
        for (engine::Transform* t : o.transform().children()) count(t->object());
    };
    for (engine::Object* r : world->scenes().active_scene()->root_objects()) count(*r);
    for (const char* k : {"TriggerEvent", "triggerEventControl", "TriggerInEvent", "TriggerOutEvent", "TriggerInOutEvent",
                          "TriggerPos", "triggerCar", "TriggerHouse", "OnVisible", "destruir", "limite", "Limite", "Inicio",
                          "WakeUp", "InicioUpdate", "inicio", "tutorial", "Cinematica"})
        EXPECT_GE(kinds[k], 1) << k;
    EXPECT_EQ(comp<game::Cinematica>("cinematica").eventos.size(), 10u);
    EXPECT_EQ(comp<game::tutorial>("tutorial").MenuTutorial.size(), 4u);
}

TEST_F(Room, TheTriggerCornerAnswersThePlayer) {
    open_room(2);
    step();
    walk_to("t-in");
    EXPECT_TRUE(shown("aviso-in"));
    walk_to("t-inout");
    EXPECT_TRUE(shown("aviso-inout"));
    walk_to("t-out");
    EXPECT_FALSE(shown("aviso-inout")) << "left the in-and-out volume";
    walk_to("casa-a");
    EXPECT_TRUE(shown("aviso-casa-dentro"));
    walk_to("casa-b");
    walk_to("t-in");
    EXPECT_TRUE(shown("aviso-casa-fuera")) << "left both volumes of the house";
    EXPECT_TRUE(shown("aviso-out"));
    walk_to("t-evento");
    EXPECT_GE(seconds_until([&] { return shown("aviso-evento"); }, 1.2f), 0.0f);
    EXPECT_GE(seconds_until([&] { return !find("t-evento"); }, 2.0f), 0.0f);
    walk_to("t-auto");
    step();
    EXPECT_TRUE(shown("aviso-auto"));
    EXPECT_EQ(find("t-auto"), nullptr);
}

}  // namespace
