// Taking items by hand: the whole road of one pick-up, the hand chosen, the reach distance, and
// the refusals before anything is locked.
#include "engine/audio/audio_system.h"
#include "items_fixture.h"

namespace {

using engine::Vec3;
using test::ItemsTest;

// Follows an item from the action key to its inventory slot and checks what may stop it on the
// way. Pick first asks whether the item fits; if so it locks the player, walks into reach, chooses
// a hand and starts the reach, whose timeline stores the item and releases the player.
// ctl->haciendo is the lock: the tests wait for it to drop before they read the result, and a
// refusal must leave it unset. Some tests call a single stage directly, or write inv's table by
// hand, to reach a state without playing everything before it.
class Picking : public ItemsTest {};

TEST_F(Picking, OneWaterBottleFromTheRayToTheReleasedPlayer) {
    engine::Object* botella = item("Agua0");
    auto* pick = botella->get_component<game::Pick>();
    auto* sistema = jugador->get_component<engine::InteractionSystem>();
    ASSERT_TRUE(pick && sistema);
    // At 1.2 m the bottle is close enough for the ray but outside the hand's reach, so the walk is
    // part of this test.
    face(botella, 1.2f);
    EXPECT_TRUE(ctl->PickUpDisponible) << "the ray finds the bottle";
    float d0 = engine::vec::horizontal_distance(pos(), botella->transform().position());

    act();
    // "Interactuar" reached Pick: the player is locked and the view tracks the bottle.
    EXPECT_TRUE(ctl->haciendo);
    EXPECT_TRUE(body->get_bool("forceIdle"));
    EXPECT_TRUE(pick->mirar);
    EXPECT_EQ(game::IkInteractionControl::Obj.get(), botella) << "ObjetoInteractuar came first";

    // The walk into reach, then the hand nearer to the bottle.
    ASSERT_TRUE(step_until([&] { return sistema->in_interaction(engine::Effector::left_hand) ||
                                        sistema->in_interaction(engine::Effector::right_hand); }, 400));
    float d1 = engine::vec::horizontal_distance(pos(), botella->transform().position());
    EXPECT_LT(d1, d0);
    EXPECT_LT(d1, d0 - 0.3f);
    // The walk stops at the reach distance; 5 cm are allowed for the last frame's movement.
    EXPECT_GT(d1, pick->limite - 0.05f) << "never closer than the reach";
    EXPECT_FALSE(pick->mirar) << "the view is let go when the hand starts";
    EXPECT_EQ(botella->layer(), 0) << "moved out of the pick-up layer";
    bool right = pick->derecha;
    EXPECT_TRUE(sistema->in_interaction(right ? engine::Effector::right_hand : engine::Effector::left_hand));
    // The right hand is used only when it is strictly nearer, so equal distances give the left.
    EXPECT_EQ(right, ctl->disManoDe < ctl->disManoIz);

    // The timeline: PickUp puts it in slot 0, AfterPick pulses the hand, Reset releases the player.
    const std::string& mano = right ? ctl->UsarManoDerecha : ctl->UsarManoIzquierda;
    // The hand's value is 1 for a short while only, so it is sampled on every frame until the
    // release. One look afterwards could miss it.
    bool pulse = false;
    ASSERT_TRUE(step_until([&] {
        pulse = pulse || body->get_integer(mano) == 1;
        return !ctl->haciendo;
    }, 200));
    EXPECT_TRUE(pulse) << "AfterPick";
    EXPECT_TRUE(find("IconoWater")->active_self());
    EXPECT_EQ(agua->cantidad, 1);
    EXPECT_EQ(agua->casilla, 0);
    EXPECT_TRUE(inv->isFull[0]);
    EXPECT_EQ(inv->CantidadCasillas, 1);
    EXPECT_EQ(inv->Cantidad[0], 1);
    EXPECT_FALSE(body->get_bool("forceIdle"));
    // The world object may outlast the release by a few frames, so its removal is checked a little
    // later.
    step(5);
    EXPECT_EQ(item("Agua0"), nullptr) << "the world bottle is gone";
    EXPECT_GT(world->system<engine::AudioSystem>().count(engine::AudioEvent::start, "pickup"), 0) << "pick-up sound";
}

TEST_F(Picking, TheWalkIntoReachStepsAtItsStartAndThenEverySixTenthsOfASecond) {
    engine::Object* botella = item("Agua0");
    auto* pick = botella->get_component<game::Pick>();
    face(botella, 2.6f);
    auto& audio = world->system<engine::AudioSystem>();
    audio.clear_recorded();
    pick->Interactuar();  // farther than the ray reaches
    // The walk runs as the coroutine FueraDelLimite, and its running count marks both the start
    // and the end of the time measured.
    ASSERT_TRUE(step_until([&] { return pick->running_count("FueraDelLimite") > 0; }, 10));
    const float start = engine::Time::time();
    ASSERT_TRUE(step_until([&] { return pick->running_count("FueraDelLimite") == 0; }, 60 * 20));
    const float end = engine::Time::time();
    std::vector<float> steps;
    // Sounds that start after the walk are left out, since the reach and the pick-up play their
    // own.
    for (const engine::AudioRecord& r : audio.recorded())
        if (r.event == engine::AudioEvent::start && r.object == "One shot audio" && r.time <= end) steps.push_back(r.time);
    // Steps at 0, 0.6 and 1.2 s all fit into 1.3 s, so at least two gaps can be measured.
    ASSERT_GT(end - start, 1.3f) << "a walk long enough for three steps";
    ASSERT_FALSE(steps.empty());
    // A step can only fall on a frame, so it may be late by one frame plus 1 ms, about 0.018 s.
    // Gaps between 0.599 and 0.618 s therefore pass.
    const float frame = 1.0f / 60.0f + 1e-3f;
    EXPECT_NEAR(steps.front(), start, frame) << "the first step comes with the walk";
    for (std::size_t k = 1; k < steps.size(); ++k) {
        EXPECT_GE(steps[k] - steps[k - 1], 0.6f - 1e-3f);
        EXPECT_LE(steps[k] - steps[k - 1], 0.6f + frame);
    }
    // A longer silence before the end would mean that a step was missed.
    EXPECT_LT(end - steps.back(), 0.6f + frame) << "one every 0.6 s until the walk ends";
}

TEST_F(Picking, EachKindEndsInItsEntry) {
    struct Case {
        const char* item;
        const char* icon;
        std::function<int()> slot;
    };
    auto entry = [&](const char* n) { return find(n); };
    const Case cases[] = {
        {"Venda0", "IconoBandage", [&] { return venda->casilla; }},
        {"Vela0", "IconoCandle", [&] { return vela->casilla; }},
        {"Hacha", "IconoAxe", [&] { return entry("EntradaHacha")->get_component<game::HachaInventario>()->casilla; }},
        {"Martillo", "IconoHammer", [&] { return entry("EntradaMartillo")->get_component<game::MartilloInventario>()->casilla; }},
        {"Cuchillo", "IconoKnife", [&] { return entry("EntradaCuchillo")->get_component<game::CuchilloInventario>()->casilla; }},
        {"Llave", "IconoKey", [&] { return entry("EntradaLlave")->get_component<game::llaveInventario>()->casilla; }},
    };
    // All items are taken in one room without a reset, so k is both the slot expected next and the
    // number of slots already taken. The slot is compared before k is raised and the count after
    // it: the third item sits in slot 2 with a count of 3.
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        take(c.item);
        EXPECT_EQ(item(c.item), nullptr);
        EXPECT_TRUE(find(c.icon)->active_self());
        EXPECT_EQ(c.slot(), k) << "the next free slot";
        EXPECT_EQ(inv->CantidadCasillas, ++k);
    }
}

TEST_F(Picking, TheLeftHandTakesItWhileTheRightHoldsTheCandle) {
    engine::Object* botella = item("Agua0");
    auto* pick = botella->get_component<game::Pick>();
    for (bool busy_hand : {false, true}) {
        SCOPED_TRACE(busy_hand);
        // Put the right hand nearer to the bottle.
        ctl->posManoDe = botella->transform().position();
        // The right hand is at distance 0 and the left 0.5 m away, so distance alone would always
        // choose the right. Only the busy flag can turn the choice to the left, effector 0.
        ctl->posManoIz = botella->transform().position() + Vec3(0.5f, 0.0f, 0.0f);
        ctl->manoDerechaEnUso = busy_hand;
        pick->DentroDelLimite();
        EXPECT_EQ(pick->derecha, !busy_hand);
        EXPECT_EQ(pick->effectorsIk, busy_hand ? 0 : 1);
        // Releases the player, so the second round does not start from the reach begun in the
        // first.
        ctl->Reset();
    }
}

TEST_F(Picking, CrouchedTheReachIsShorterAndAnItemInReachNeedsNoWalk) {
    engine::Object* botella = item("Agua1");
    auto* pick = botella->get_component<game::Pick>();
    auto* sistema = jugador->get_component<engine::InteractionSystem>();
    // Read before the call, because limite is the value that crouching shortens: a reach of 0.8
    // would become 0.5.
    float copy = pick->copyLimite;
    bt->crouch = true;
    pick->Interactuar();
    EXPECT_NEAR(pick->limite, copy / 1.6f, 1e-4f);
    // The first pick has to finish before the next one, which needs a free and standing player.
    step_until([&] { return !ctl->haciendo; }, 600);
    bt->crouch = false;

    // Already within reach: the hand moves one frame later, with no footstep.
    engine::Object* venda0 = item("Venda0");
    auto* pv = venda0->get_component<game::Pick>();
    Vec3 p = venda0->transform().position();
    place({p.x, 0.0f, p.z - 0.95f}, 0.0f, 15);
    aim(venda0);
    // The reach is set 2 cm short of the real distance, and still no walk follows, so the check
    // for being in reach has a little slack. Setting it from the measured position keeps the test
    // independent of where the player settled.
    pv->copyLimite = engine::vec::horizontal_distance(pos(), p) - 0.02f;
    pv->Interactuar();
    // Nothing moves within the call itself; the hand starts on the next frame.
    EXPECT_FALSE(sistema->in_interaction(engine::Effector::left_hand) || sistema->in_interaction(engine::Effector::right_hand));
    step();
    EXPECT_TRUE(sistema->in_interaction(engine::Effector::left_hand) || sistema->in_interaction(engine::Effector::right_hand));
    EXPECT_EQ(pv->tiempoLimite, 0.0f) << "no walk, so no footstep";
}

TEST_F(Picking, AStackOfFiveRefusesTheSixthWithItsMessage) {
    for (int k = 0; k < 5; ++k) take("Vela" + std::to_string(k));
    EXPECT_EQ(vela->cantidad, 5);
    // Cantidad is indexed by kind and not by slot. Candles are kind 3, although this stack, the
    // only thing held, takes one slot.
    EXPECT_EQ(inv->Cantidad[3], 5);
    EXPECT_EQ(inv->CantidadCasillas, 1) << "one slot for the whole stack";
    engine::Object* sexta = item("Vela5");
    face(sexta, 1.0f);
    act();
    EXPECT_FALSE(ctl->haciendo) << "refused before anything is locked";
    EXPECT_TRUE(find("MensajeObjeto")->active_self());
    // A full second passes to show that the refusal has no late effect on the candle.
    step(60);
    EXPECT_NE(item("Vela5"), nullptr) << "the refused candle stays where it is";
    EXPECT_EQ(vela->cantidad, 5);
    run_for(2.2f);
    EXPECT_FALSE(find("MensajeObjeto")->active_self()) << "the message goes away again";
}

TEST_F(Picking, TheRefusalIsAtTheLowerOfTheLimitAndFive) {
    // A limit above 5 still stops at 5; a lower one stops there.
    struct Case {
        int limit, held;
        bool refused;
    };
    // With limit 9 the lower value is 5, so 5 held is refused and 4 still fits. With limit 3 the
    // third is the last: 3 held is refused, 2 fits.
    const Case cases[] = {{9, 5, true}, {9, 4, false}, {3, 3, true}, {3, 2, false}};
    // A real pick-up makes water a held kind with its own slot, so the cases below test the stack
    // limit and not the search for a free slot.
    take("Agua0");
    auto* pick = item("Agua1")->get_component<game::Pick>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit * 10 + c.held);
        inv->CantidadLimite[0] = c.limit;
        // Only inv's count is changed and the entry still holds 1, so the answer has to come from
        // this table.
        inv->Cantidad[0] = c.held;
        // Hidden again each round, or a message from the case before would count as a refusal.
        find("MensajeObjeto")->set_active(false);
        EXPECT_EQ(pick->cabe(), !c.refused);
        EXPECT_EQ(find("MensajeObjeto")->active_self(), c.refused);
    }
}

TEST_F(Picking, TwelveSlotsRefuseANewKindButStillStackAHeldOne) {
    take("Agua0");
    for (std::size_t k = 1; k < 12; ++k) inv->isFull[k] = true;
    // Slot 0 holds the water and 1 to 11 are marked by hand, so the count is set to 12 to match.
    inv->CantidadCasillas = 12;
    face(item("Hacha"), 1.0f);
    act();
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_TRUE(find("MensajeInventarioLleno")->active_self());
    EXPECT_EQ(inv->CantidadCasillas, 12);

    take("Agua1");
    EXPECT_EQ(agua->cantidad, 2) << "one more of a held kind still fits";
    EXPECT_EQ(inv->CantidadCasillas, 12);
}

TEST_F(Picking, ASingleItemAlreadyHeldIsRefused) {
    take("Cuchillo");
    auto* pick = item("Hacha")->get_component<game::Pick>();
    // The axe's item takes the knife's kind, 6, which is already held. Eleven slots are free, so
    // the refusal is about the kind and not about space.
    pick->idInventario = 6;  // as if it were a second knife
    EXPECT_FALSE(pick->cabe());
    EXPECT_TRUE(find("MensajeObjeto")->active_self());
    EXPECT_EQ(inv->CantidadCasillas, 1);
}

TEST_F(Picking, AReachWithNothingToReachForLetsThePlayerGo) {
    auto* ik = jugador->get_component<game::IkInteractionControl>();
    engine::Object& nada = world->create_object("SinTimeline");
    ik->ObjetoInteractuar(engine::Value(engine::Ref<engine::Object>(&nada)));
    // The lock is set by hand as a normal pick would do it. The bare object offers nothing to
    // reach for, so no timeline will ever release the player and AplicarIk has to do it.
    ctl->haciendo = true;
    joy->Lock();
    ik->AplicarIk(1);
    EXPECT_FALSE(ctl->haciendo) << "Reset of the player";
    EXPECT_TRUE(engine::log::contains("IkInteractionControl"));

    // MultipleIk never reaches past the effectors it has.
    ik->ObjetoInteractuar(engine::Value(engine::Ref<engine::Object>(item("Agua0"))));
    // Seven is more than the two hands available, so both start and the count must not run on into
    // the feet.
    ik->MultipleIk(7);
    auto* sistema = jugador->get_component<engine::InteractionSystem>();
    EXPECT_TRUE(sistema->in_interaction(engine::Effector::left_hand));
    EXPECT_TRUE(sistema->in_interaction(engine::Effector::right_hand));
    EXPECT_FALSE(sistema->in_interaction(engine::Effector::left_foot));
}

}  // namespace

namespace {

using test::ItemsTest;

// Covers two reaches that leave the usual road: one on an object that is only examined, and one
// whose timeline stops halfway.
class PickingMore : public ItemsTest {};

TEST_F(PickingMore, AnExamineObjectIsNeverRefusedAndKeepsItsLayer) {
    engine::Object* o = item("Agua2");
    auto* pick = o->get_component<game::Pick>();
    engine::Object& look = world->create_object("Examinar");
    pick->LookObject = true;
    pick->pos = engine::Ref<engine::Object>(&look);
    // With every slot marked as taken, any capacity check would refuse the object, so the lock
    // below proves that none was made.
    for (std::size_t k = 0; k < 12; ++k) inv->isFull[k] = true;
    inv->CantidadCasillas = 12;
    int layer = o->layer();
    face(o, 1.0f);
    act();
    EXPECT_TRUE(ctl->haciendo) << "no capacity check for an examine object";
    EXPECT_FALSE(find("MensajeInventarioLleno")->active_self());
    // mirar drops when the hand starts, the point by which an ordinary item has moved to layer 0.
    // Comparing the layer earlier would prove nothing.
    step_until([&] { return !pick->mirar; }, 400);
    EXPECT_EQ(o->layer(), layer);
}

TEST_F(PickingMore, ContinuarIkResumesAPausedReach) {
    engine::Object* o = item("Venda2");
    auto* pick = o->get_component<game::Pick>();
    auto* io = o->get_component<engine::InteractionObject>();
    auto* sistema = jugador->get_component<engine::InteractionSystem>();
    engine::InteractionEvent hold;
    hold.time = 0.1f;
    hold.pause = true;
    // The pause goes in front of the existing events, so it stops the reach at 0.1 s, before the
    // item is stored. It must be in place before the action key starts the timeline.
    io->events.insert(io->events.begin(), hold);
    face(o, 1.0f);
    act();
    ASSERT_TRUE(step_until([&] { return sistema->is_paused(); }, 400));
    step(30);
    EXPECT_TRUE(sistema->is_paused()) << "held until resumed";
    EXPECT_TRUE(ctl->haciendo);
    // Resuming plays the events that were left, so the bandage is still stored once and the player
    // is released.
    pick->ContinuarIk();
    EXPECT_FALSE(sistema->is_paused());
    EXPECT_TRUE(step_until([&] { return !ctl->haciendo; }, 200)) << "the rest of the timeline ran";
    EXPECT_EQ(venda->cantidad, 1);
}

}  // namespace
