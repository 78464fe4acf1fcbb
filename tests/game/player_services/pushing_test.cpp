/*
 * Runs the pushing component Empujar in a small world with a player rig, from the interaction
 * through to the release. The fixture records which of the component's three event slots fired, in
 * order, and how often the drop button was raised. A test starts a push with Interactuar, steps
 * frames until the controller's empujar flag rises, and ends it by pulling the joystick back or
 * through Destruir. The parameterised suites vary the argument of Destruir and what the right hand
 * is doing at the start.
 */
#include "player_rig.h"
#include "support/world_fixture.h"

#include "items/candle.h"
#include "player/pushing.h"

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using game::Empujar;

namespace {

constexpr float dt = 0.02f;

class PushTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        r = std::make_unique<rig::PlayerRig>(*world);
        vela_obj = &r->make("Vela", nullptr);
        vela = &vela_obj->add_component<game::VelaInventarioUpdate>();
        r->lib->velaInventario = Ref<game::VelaInventarioUpdate>(vela);
        r->activate();
        // These 30 frames are 0.6 s; the check below makes sure no earlier action still holds the
        // player when a push begins.
        step(30, dt);  // past the soft landing of the first frames
        ASSERT_FALSE(r->control->haciendo1);

        mueble = &world->create_object("Mueble");
        mueble->transform().set_position({0, 0.5f, 2.2f});
        mueble->transform().set_euler_angles({0, 15, 0});
        mueble->add_component<BoxCollider>().set_size({1, 1, 1});
        spot = &world->create_object("PushSpot");
        spot->transform().set_position({0.3f, 0, 1.0f});
        spot->transform().set_euler_angles({0, 10, 0});
        prompt = &world->create_object("Prompt");

        Object& holder = world->create_object("Empujable");
        // The holder stays inactive while Empujar gets its references and event slots, so nothing
        // that runs on activation meets a half-filled component.
        holder.set_active(false);
        push = &holder.add_component<Empujar>();
        push->mueble = Ref<Object>(mueble);
        push->Libreria = Ref<game::libreria>(r->lib);
        push->pos = Ref<Object>(spot);
        push->ui = Ref<Object>(prompt);
        push->eventos.resize(3);
        // The index is captured by value, so `fired` lists the slot numbers in the order they went
        // off.
        for (int i = 0; i < 3; ++i)
            push->eventos[i].add_listener([this, i](const Value&) { fired.push_back(i); });
        holder.set_active(true);
        // A Ref rather than a raw pointer, because the Destroy cases ask whether the holder still
        // exists after it may have been removed.
        holder_ref = Ref<Object>(&holder);

        r->buttons->dropEvent.add_listener([this](const Value&) { ++drops; });
    }

    // Steps until `done` holds or `seconds` have passed; the time it took.
    template <class F>
    float until(F done, float seconds = 6.0f) {
        // Running out of time is not a failure here: 6 s at 0.02 s gives at most 300 steps and
        // then a normal return. Callers therefore check the condition again afterwards.
        float t0 = Time::time();
        for (int i = 0; i < static_cast<int>(seconds / dt) && !done(); ++i) step(1, dt);
        return Time::time() - t0;
    }
    void pull_back() { r->joy->position1 = Vec2(0.0f, -0.5f); }
    bool pushing() const { return r->mot->empujar; }

    std::unique_ptr<rig::PlayerRig> r;
    Object* vela_obj = nullptr;
    game::VelaInventarioUpdate* vela = nullptr;
    Object* mueble = nullptr;
    Object* spot = nullptr;
    Object* prompt = nullptr;
    Empujar* push = nullptr;
    Ref<Object> holder_ref;
    std::vector<int> fired;
    int drops = 0;
};

TEST_F(PushTest, ThePlayerIsWalkedToTheSpotTakesHoldPushesAndLetsGoByPullingBack) {
    // The checks that follow come before any step, so hiding the prompt, locking the joystick and
    // aiming the view must all happen inside the call.
    push->object().send_message("Interactuar");
    EXPECT_FALSE(prompt->active_self());
    EXPECT_TRUE(r->control->haciendo);
    EXPECT_TRUE(r->joy->bloqueado);
    // The walk looks at pitch 35 along the spot's yaw.
    EXPECT_FLOAT_EQ(r->look->lookY, 35.0f);
    EXPECT_FLOAT_EQ(r->look->lookX, 10.0f);

    until([&] { return pushing(); });
    ASSERT_TRUE(pushing());
    // The distance is measured in plan, on x and z only, and must be within 2 cm of the spot.
    EXPECT_LT(vec::distance(Vec2(r->where().x, r->where().z), Vec2(0.3f, 1.0f)), 0.02f);
    // Slot 1 goes off before slot 0, and both before this point; slot 2 is kept for the release.
    EXPECT_EQ(fired, (std::vector<int>{1, 0}));
    EXPECT_EQ(r->body->get_integer("empujar"), 1);
    EXPECT_FALSE(r->joy->bloqueado);
    EXPECT_FALSE(r->pos->mirar);
    EXPECT_FALSE(r->look->reset4);
    // The view while pushing: 10 up, 45 down, 20 to either side of the head.
    EXPECT_TRUE(r->look->forceToLook);
    EXPECT_FLOAT_EQ(r->look->limiteAnguloArriba, 10.0f);
    EXPECT_FLOAT_EQ(r->look->limiteAnguloAbajo, 45.0f);
    // The side limits are centred on the head's yaw at this moment, so they are computed from the
    // rig instead of being written as constants.
    float head = r->head->transform().euler_angles().y;
    EXPECT_FLOAT_EQ(r->look->limitAngleSideMin, head - 20.0f);
    EXPECT_FLOAT_EQ(r->look->limitAngleSideMax, head + 20.0f);

    // The scene attaches the furniture to the player; however the player turns, it keeps its angles.
    mueble->transform().set_parent(&r->player->transform());
    for (int i = 0; i < 10; ++i) {
        // The player turns from 10 to 37 degrees in steps of 3. A plain child would turn along, so
        // the furniture's yaw has to be restored every frame to stay at 15.
        r->player->transform().set_euler_angles({0, 10.0f + 3.0f * i, 0});
        step(1, dt);
        EXPECT_NEAR(mathf::delta_angle(mueble->transform().euler_angles().y, 15.0f), 0.0f, 1e-3f);
    }

    pull_back();
    // Letting go takes two frames: the controller clears its flag in the first, and the furniture
    // is detached and slot 2 fired by the end of the second.
    step(1, dt);  // the controller ends push mode
    EXPECT_FALSE(pushing());
    step(1, dt);
    EXPECT_EQ(mueble->transform().parent(), nullptr);
    EXPECT_NEAR(mathf::delta_angle(mueble->transform().euler_angles().y, 15.0f), 0.0f, 1e-3f);
    EXPECT_EQ(fired, (std::vector<int>{1, 0, 2}));
    // The body's integer goes 1 while holding, 2 while letting go and back to 0 once the player is
    // free.
    EXPECT_EQ(r->body->get_integer("empujar"), 2);
    EXPECT_TRUE(r->look->rotarCuerpo);
    EXPECT_FALSE(r->look->forceToLook);
    EXPECT_FLOAT_EQ(r->look->limiteAnguloArriba, 45.0f);
    EXPECT_FLOAT_EQ(r->look->limiteAnguloAbajo, 75.0f);
    EXPECT_TRUE(r->pos->mirar);
    r->joy->position1 = Vec2(0.0f);

    // The rest of the release has at most one second; `haciendo` falling is the sign that the
    // player is free again.
    until([&] { return !r->control->haciendo; }, 1.0f);
    EXPECT_FALSE(r->control->haciendo);
    EXPECT_EQ(r->body->get_integer("empujar"), 0);
    EXPECT_FALSE(r->pos->mirar);
    EXPECT_TRUE(r->look->mirar);
    EXPECT_FALSE(r->look->rotarCuerpo);
    EXPECT_FALSE(r->body->get_bool("forceIdle"));
    // The furniture can be pushed again.
    EXPECT_TRUE(prompt->active_self());
    EXPECT_TRUE(holder_ref);
}

struct DestroyCase {
    bool b;
    bool removed;
};
class Destroy : public PushTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(Destroy, DestruirEndsThePushAtOnceAndChoosesWhatHappensAfterTheRelease) {
    const DestroyCase& c = GetParam();
    push->Interactuar();
    until([&] { return pushing(); });
    ASSERT_TRUE(pushing());
    // The argument decides the aftermath: with true the holder disappears and the prompt stays
    // hidden, with false the holder stays and the prompt returns.
    push->object().send_message("Destruir", Value(c.b));
    EXPECT_FALSE(pushing());
    step(1, dt);
    EXPECT_EQ(fired.back(), 2);  // released in the next frame
    until([&] { return !r->control->haciendo; }, 1.0f);
    // The holder is looked at one frame after the player is free, which gives its removal a frame
    // to take effect.
    step(1, dt);
    EXPECT_EQ(!holder_ref, c.removed);
    EXPECT_EQ(prompt->active_self(), !c.removed);
}

INSTANTIATE_TEST_SUITE_P(Flags, Destroy, ::testing::Values(DestroyCase{true, true}, DestroyCase{false, false}));

struct HandCase {
    const char* name;
    // The first two flags are the starting state; the remaining fields are what the test expects
    // from it.
    bool in_use, candle_lit;
    bool candle_put_away;
    int drops;
    bool extra_wait;
};
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class Hand : public PushTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(Hand, TheRightHandIsFreedFirstAndTheHoldWaitsATenthMoreWhenItWasUsed) {
    const HandCase& c = GetParam();
    r->control->manoDerechaEnUso = c.in_use;
    r->control->velaOn = c.candle_lit;
    // Set beforehand so that a candle being put away shows as a change to false; a candle left
    // alone keeps it true.
    vela->soplar = true;
    push->Interactuar();
    EXPECT_EQ(vela->soplar, !c.candle_put_away);
    EXPECT_EQ(drops, c.drops);
    // The hand's own release is not this test's business.
    r->control->manoDerechaEnUso = false;
    r->control->velaOn = false;

    // The wait is timed from the end of the walk, so the walk's own length does not enter into it.
    until([&] { return r->pos->listo; });
    ASSERT_TRUE(r->pos->listo);
    float waited = until([&] { return r->body->get_integer("empujar") == 1; }, 1.0f);
    if (c.extra_wait) {
        // A tenth of a second is five frames of 0.02 s; up to two frames more are accepted. With a
        // free hand the hold has to begin within a single frame.
        EXPECT_GE(waited, 0.1f - 1e-4f);
        EXPECT_LE(waited, 0.1f + 2 * dt);
    } else {
        EXPECT_LE(waited, dt + 1e-4f);
    }
}

// A lit candle is put away without raising the drop button, while a hand in use without one raises
// it once. Both cost the extra wait.
INSTANTIATE_TEST_SUITE_P(Hands, Hand,
                         ::testing::Values(HandCase{"free", false, false, false, 0, false},
                                           HandCase{"lit candle", true, true, true, 0, true},
                                           HandCase{"something else", true, false, false, 1, true}));

TEST_F(PushTest, ACrouchedPlayerStandsUpBeforeTheWalk) {
    r->buttons->crouch = true;
    push->Interactuar();
    EXPECT_TRUE(r->buttons->forceToStand);
    // Standing is only requested inside the call; the crouch itself ends within the next two
    // frames.
    step(2, dt);
    EXPECT_FALSE(r->buttons->crouch);
}

TEST_F(PushTest, TheHoldWaitsForTheRestPose) {
    // Any pose other than the rest pose holds the push back even though the walk has ended. Five
    // frames are enough to show it, since a free hand would take hold in one.
    r->body->play("Agarrar");
    push->Interactuar();
    until([&] { return r->pos->listo; });
    step(5, dt);  // still in another pose
    EXPECT_EQ(r->body->get_integer("empujar"), 0);
    r->body->play("Reposo");
    step(2, dt);
    EXPECT_EQ(r->body->get_integer("empujar"), 1);
}

}  // namespace
