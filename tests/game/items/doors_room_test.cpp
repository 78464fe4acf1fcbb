// The doors room as a player finds it: the knock-only door's back out of reach, the messages of the
// locked and the knock-only doors, and the chest of drawers at its real size.
#include "doors_fixture.h"

#include "engine/audio/source.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphic.h"

namespace {

using engine::Vec3;
using game::Door1;

class DoorsRoom : public test::DoorsTest {
protected:
    Vec3 front_of(Door1& d) { return d.object().transform().position() + Vec3(0.45f, 0.0f, -1.4f); }
    bool released(Door1& d, int frames = 600) {
        return step_until([&] { return !d.isUsed && !ctl->haciendo && !d.reproduciendoSegundaParte; }, frames);
    }
};

// Walking at door D from the far side of the wall ends at the porch: the door's back is never reached.
TEST_F(DoorsRoom, TheKnockOnlyDoorsBackCannotBeReached) {
    for (float x : {2.7f, 3.0f, 3.3f}) {
        SCOPED_TRACE(x);
        place({x, 0, 4.0f}, 180.0f, 20);
        key("w", true);
        step(240);
        key("w", false);
        EXPECT_GT(jugador->transform().position().z, 1.9f) << "stopped by the porch's back wall";
    }
    // Around the porch's sides too.
    for (float x : {2.2f, 3.8f}) {
        SCOPED_TRACE(x);
        place({x, 0, 0.9f}, x < 3.0f ? 90.0f : 270.0f, 20);
        key("w", true);
        step(120);
        key("w", false);
        float px = jugador->transform().position().x;
        EXPECT_TRUE(x < 3.0f ? px < 2.5f : px > 3.5f) << px;
    }
}

// Each door's message is a line on the HUD in the player's language with its sound, and it goes
// away again.
TEST_F(DoorsRoom, LockedAndKnockOnlyDoorsShowTheirMessageAndPlayIt) {
    struct Case {
        const char* door;
        const char* message;
        const char* line;
        const char* english;
    };
    for (Case c : {Case{"C", "MensajeLock", "MensajeLockTexto", "IT'S LOCKED. THERE MUST BE A KEY"},
                   Case{"D", "MensajeKnock", "MensajeKnockTexto", "NOBODY ANSWERS"}}) {
        SCOPED_TRACE(c.door);
        Door1* d = door(c.door);
        place(front_of(*d), 0, 20);
        pick_up(&d->object());
        ASSERT_TRUE(released(*d));
        engine::Object* msg = find(c.message);
        ASSERT_NE(msg, nullptr) << "activated by the door";
        auto* sound = msg->get_component<engine::AudioSource>();
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->is_playing());
        ASSERT_TRUE(step_until([&] { return find(c.line) != nullptr; }, 120)) << "the line is shown";
        auto* text = find(c.line)->get_component<engine::Text>();
        EXPECT_EQ(text->text, c.english);
        EXPECT_GE(engine::contrast_ratio(text->color, {0, 0, 0, 1}), 4.5f);
        EXPECT_TRUE(step_until([&] { return find(c.line) == nullptr; }, 400)) << "and hidden after its time";
    }
    // The knock is answered from behind the door.
    ASSERT_NE(find("Golpes"), nullptr);
    auto* answer = find("Golpes")->get_component<engine::AudioSource>();
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->play_on_awake && answer->clip());
}

// The drawers are drawn and collide at their real size, in a chest that stands on the floor.
TEST_F(DoorsRoom, TheChestsDrawersAreDrawnAndCollideAtTheirSize) {
    for (const char* name : {"CajonArriba", "CajonAbajo"}) {
        SCOPED_TRACE(name);
        engine::Transform* root = find(name)->transform().find("Cajon");
        ASSERT_NE(root, nullptr);
        engine::Transform* body = root->find("Cuerpo");
        ASSERT_NE(body, nullptr);
        auto* box = body->object().get_component<engine::BoxCollider>();
        engine::Transform* mesh = body->find("Malla");
        ASSERT_NE(mesh, nullptr);
        Vec3 drawn = mesh->lossy_scale();
        Vec3 size = box->size() * body->lossy_scale();
        EXPECT_NEAR(drawn.x, size.x, 1e-4f);
        EXPECT_NEAR(drawn.y, size.y, 1e-4f);
        EXPECT_NEAR(drawn.z, size.z, 1e-4f);
        EXPECT_LT(drawn.x, 0.7f) << "a drawer, not a metre cube";
        // Something solid under the drawer down to the floor: it does not float.
        Vec3 under = root->position();  // from inside the drawer, which the ray does not see
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::raycast(under, Vec3(0, -1, 0), hit, 2.0f));
        EXPECT_NEAR(hit.distance, 0.125f, 0.01f) << "right under the drawer's bottom";
        EXPECT_EQ(hit.object->name().rfind("Comoda", 0), 0u) << hit.object->name();
        // Its front faces the player, who pulls it out towards them.
        EXPECT_LT(find(name)->transform().forward().z, -0.99f);
    }
}

}  // namespace
