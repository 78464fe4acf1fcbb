// Trigger volumes: tag filters, one-shot and repeating firing, delays on the scaled clock, pause,
// visibility, the boundary hints, timed destruction and the load-time configuration checks.
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "player/controller.h"
#include "story/triggers.h"
#include "story_fixture.h"


namespace {

using story_test::StoryTest;

// A 2 m trigger box at the origin with one component of `type` and its `fields`.
std::string zone(const std::string& id, const std::string& type, const std::string& fields) {
    // The doubled braces are literal ones for fmt. The fields text goes in as it is, between
    // braces, so callers pass bare "name": value pairs.
    return fmt::format(R"({{"id": "{}", "components": [{{"type": "BoxCollider", "fields": {{"size": [2, 2, 2],
        "is_trigger": true}}}}, {{"type": "{}", "fields": {{{}}}}}]}})", id, type, fields);
}

// The zones sit at the origin, which is where enter() puts the probe, while leave() takes it back
// to z = -50.
class Triggers : public StoryTest {};

TEST_F(Triggers, TriggerEventRunsItsSequenceOnceWithItsDelaysThenDestroysItsObject) {
    // Equal bounds pin the random first delay at 0.5 s. After the entry, note 1 is due at 0.5 s,
    // note 2 another 0.3 s later and the destruction 0.2 s after that.
    ASSERT_TRUE(scene(zone("z", "TriggerEvent", R"("thisObj": "z", "tiempoMin": 0.5, "tiempoMax": 0.5,
        "tiempoIntervalo": [0.3, 0], "tiempoDestruir": 0.2, "evento": [[)" + note(1) + "], [" + note(2) + "]]")));
    auto& t = comp<game::TriggerEvent>("z");
    EXPECT_FLOAT_EQ(t.tiempo, 0.5f) << "drawn at creation between the bounds";
    step();
    const float t0 = engine::Time::time();
    enter();
    EXPECT_EQ(t.cantidad, 1);
    const float first = seconds_until([&] { return notes().count(1) == 1; }, 2.0f);
    ASSERT_GE(first, 0.0f);
    // Measured from before enter(), whose three steps take 0.05 s, so the tolerance has to cover
    // the frames until the physics reports the entry.
    EXPECT_NEAR(engine::Time::time() - t0, 0.5f, 0.06f);
    leave();
    enter();  // a second entry during the sequence does nothing
    ASSERT_GE(seconds_until([&] { return notes().count(2) == 1; }, 2.0f), 0.0f);
    // Uses the times stored in the notes and not the moment the test looked, so polling adds no
    // error.
    EXPECT_NEAR(notes().notes.back().time - notes().notes.front().time, 0.3f, 0.02f);
    ASSERT_GE(seconds_until([&] { return gone("z"); }, 2.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - notes().notes.back().time, 0.2f, 0.04f);
    EXPECT_EQ(notes().count(1), 1);
}

TEST_F(Triggers, TriggerEventWithoutDelaysFiresEverythingAndDestroysInTheEntryFrame) {
    ASSERT_TRUE(scene(zone("z", "TriggerEvent", R"("thisObj": "z", "tiempoIntervalo": [0, 0],
        "evento": [[)" + note(1) + "], [" + note(2) + "]]")));
    step();
    get("p").transform().set_position({0, 0, 0});
    // Moves the probe without enter(), whose three steps would hide the frame that matters. The
    // loop below stops in the frame of the first note, so the checks after it see that very frame.
    engine::Physics::sync_transforms();
    for (int i = 0; i < 4 && notes().notes.empty(); ++i) step();
    ASSERT_EQ(notes().notes.size(), 2u);
    EXPECT_EQ(notes().notes[0].frame, notes().notes[1].frame);
    EXPECT_TRUE(gone("z")) << "destroyed in the same frame";
}

TEST_F(Triggers, TriggerEventWithNoEventsDestroysOnceTheFirstDelayHasPassed) {
    ASSERT_TRUE(scene(zone("z", "TriggerEvent", R"("thisObj": "z", "tiempoMin": 0.4, "tiempoMax": 0.4,
        "tiempoDestruir": 5)")));
    enter();
    const float t = seconds_until([&] { return gone("z"); }, 2.0f);
    // tiempoDestruir is 5 s, beyond the 2 s limit, so waiting for it would give -1 here. The 0.4 s
    // are counted after the 0.05 s spent in enter().
    EXPECT_NEAR(t, 0.4f, 0.06f) << "no tiempoDestruir wait";
}

TEST_F(Triggers, LoopingTriggerEventFiresOnEveryEntryAndNeverDestroys) {
    // The looping zones load without thisObj and without a list of intervals, although "z" has an
    // event.
    ASSERT_TRUE(scene(zone("z", "TriggerEvent", R"("loop": true, "tiempoMin": 1, "tiempoMax": 1,
        "evento": [[)" + note(1) + "]]") + "," + zone("e", "TriggerEvent", R"("loop": true)")));
    // Two full passes take 12 steps, 0.2 s, which is less than the 1 s delay configured. The 2 s
    // run afterwards gives any delayed firing time to show up in the count.
    for (int k = 0; k < 2; ++k) {
        enter();
        leave();
    }
    run_for(2.0f);
    EXPECT_EQ(notes().count(1), 2);
    // The counter stays at 0 for a looping trigger, while a one-shot trigger has it at 1 after its
    // entry.
    EXPECT_EQ(comp<game::TriggerEvent>("z").cantidad, 0);
    EXPECT_FALSE(gone("z"));
    EXPECT_FALSE(gone("e")) << "an empty looping list is fine";
}

TEST_F(Triggers, OnlyTheConfiguredTagCounts) {
    ASSERT_TRUE(scene(zone("z", "TriggerEvent", R"("thisObj": "z", "tiempoIntervalo": [0], "evento": [[)" + note(1) + "]]") +
                          R"(, {"id": "q", "tag": "player", "position": [0, 0, -60], "components": [{"type": "CharacterController"}]})"));
    // The first probe carries "player" in lower case and must go unnoticed. The second carries the
    // default tag and shows that the zone does work.
    enter("q");
    run_for(0.5f);
    EXPECT_TRUE(notes().notes.empty()) << "tags compare case-sensitively";
    enter("p");
    EXPECT_EQ(notes().count(1), 1);
}

TEST_F(Triggers, TriggerEventControlRunsItsListLosesEntriesWhileRunningAndRepeats) {
    // Each delay follows its event: note 1 comes on entry, note 2 at 0.5 s, and the run ends at
    // 1.0 s, inside the 1.2 s run below.
    ASSERT_TRUE(scene(zone("z", "triggerEventControl", R"("tagColider": "Player", "tiempo": [0.5, 0.5],
        "eventos": [[)" + note(1) + "], [" + note(2) + "]]")));
    auto& c = comp<game::triggerEventControl>("z");
    enter();
    EXPECT_TRUE(c.ejecutandose);
    EXPECT_EQ(notes().count(1), 1);
    leave();
    enter();  // lost
    run_for(1.2f);
    EXPECT_FALSE(c.ejecutandose);
    EXPECT_EQ(notes().count(1), 1);
    EXPECT_EQ(notes().count(2), 1);
    EXPECT_TRUE(shown("z")) << "neither flag: ready again";
    // The probe still stands in the volume from the lost entry, so it has to leave before a new
    // entry can be reported.
    leave();
    enter();
    EXPECT_EQ(notes().count(1), 2);
}

TEST_F(Triggers, TriggerEventControlEndsByItsFlagsAndAnEmptyListDestroysAtOnce) {
    // All three zones overlap at the origin, so one entry sets off all of them. "d" has both end
    // flags, "h" only desactivar, and "e" has no list at all.
    ASSERT_TRUE(scene(zone("d", "triggerEventControl", R"("tagColider": "Player", "tiempo": [0], "destruir": true,
        "desactivar": true, "eventos": [[)" + note(1) + "]]") + "," +
                      zone("h", "triggerEventControl", R"("tagColider": "Player", "tiempo": [0], "desactivar": true,
        "eventos": [[)" + note(2) + "]]") + "," + zone("e", "triggerEventControl", R"("tagColider": "Player")")));
    enter();
    run_for(0.2f);
    EXPECT_TRUE(gone("d")) << "destruir wins over desactivar";
    EXPECT_FALSE(shown("h"));
    // "h" is switched off but still exists, so its component can be read, and its running flag
    // must have been cleared.
    EXPECT_FALSE(comp<game::triggerEventControl>("h").ejecutandose);
    EXPECT_TRUE(gone("e"));
    EXPECT_EQ(notes().count(1), 1);
    EXPECT_EQ(notes().count(2), 1);
}

TEST_F(Triggers, EntryAndExitVolumesFireOnTheirSideEveryTime) {
    struct Case {
        const char* type;
        std::string fields;
        const char* tag;
        int on_entry, on_exit;  // notes after one entry, then after the exit
    };
    // TriggerPos answers to the tag "secundario", which is why the row with "Player" expects no
    // notes. triggerCar answers on entry only, so its count does not change on the way out.
    const std::vector<Case> cases{
        {"TriggerInEvent", R"("tagId": "Player", "evento": [)" + note(1) + "]", "Player", 1, 1},
        {"TriggerOutEvent", R"("tagId": "Player", "evento": [)" + note(1) + "]", "Player", 0, 1},
        {"TriggerInOutEvent", R"("tagId": "Player", "eventos": [[)" + note(1) + "], [" + note(1) + "]]", "Player", 1, 2},
        {"TriggerPos", R"("Entro": [)" + note(1) + R"(], "Salio": [)" + note(1) + "]", "secundario", 1, 2},
        {"TriggerPos", R"("Entro": [)" + note(1) + "]", "Player", 0, 0},
        {"triggerCar", R"("id": "auto", "vel": [)" + note(1) + "]", "auto", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with a probe tagged " + c.tag);
        // A new world for each row, so that notes and objects of the previous row cannot leak into
        // the counts.
        world = std::make_unique<engine::World>();
        ASSERT_TRUE(scene(zone("z", c.type, c.fields), c.tag));
        for (int round = 1; round <= 2; ++round) {
            enter();
            // Comes to on_entry + (round - 1) * on_exit: what the earlier rounds left plus this
            // entry. For TriggerInOutEvent in round 2 it is 1 * 2 - 1 * (1 - 2) = 3, and the exit
            // then makes it 4.
            EXPECT_EQ(notes().count(1), c.on_entry * round - (round - 1) * (c.on_entry - c.on_exit));
            leave();
            EXPECT_EQ(notes().count(1), c.on_exit * round);
        }
    }
}

TEST_F(Triggers, TriggerCarWithDestruirFiresOnceAndGoes) {
    ASSERT_TRUE(scene(zone("z", "triggerCar", R"("id": "Player", "destruir": true, "vel": [)" + note(1) + "]")));
    enter();
    EXPECT_EQ(notes().count(1), 1);
    step();
    EXPECT_TRUE(gone("z"));
}

TEST_F(Triggers, TriggerHouseFiresOnTheFirstEntryAndTheLastExitOnly) {
    ASSERT_TRUE(scene(R"({"id": "h", "components": [{"type": "TriggerHouse", "fields": {"eventos": [[)" + note(1) + "], [" +
                      note(2) + "]]}}]}"));
    auto& h = comp<game::TriggerHouse>("h");
    // Called directly, without colliders. The count goes 1, 2, 1, 0: the first event fires on
    // reaching 1 and the second on reaching 0, so the second entry and the first exit are silent.
    h.Entro(1);
    h.Entro(1);
    h.Salir(1);
    EXPECT_EQ(notes().count(1), 1);
    EXPECT_EQ(notes().count(2), 0);
    h.Salir(1);
    EXPECT_EQ(notes().count(2), 1);
    h.Entro(2);
    // The count goes from 0 straight to 2 here. The entry event is tied to the value 1 and not to
    // leaving 0.
    EXPECT_EQ(notes().count(1), 1) << "a jump past 1 fires nothing";
    EXPECT_EQ(h.cantidad, 2);
}

TEST_F(Triggers, OnVisibleFollowsTheRenderer) {
    ASSERT_TRUE(scene(R"({"id": "cam", "components": [{"type": "Camera"}]},
        {"id": "v", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "fields": {"mesh": "box"}},
         {"type": "OnVisible", "fields": {"eventos": [[)" + note(1) + "], [" + note(2) + "]]}}]}"));
    step(3);
    // Three frames in view give one note, so the event marks the change and is not repeated while
    // the box stays visible. The move to z = -5 puts the box behind the camera.
    EXPECT_EQ(notes().count(1), 1);
    EXPECT_EQ(notes().count(2), 0);
    get("v").transform().set_position({0, 0, -5});
    step(3);
    EXPECT_EQ(notes().count(2), 1);
    EXPECT_EQ(notes().count(1), 1);
}

TEST_F(Triggers, DestruirRunsAtStartAndOnEveryCallToleratingMissingParts) {
    // "auto" starts by itself, "llamada" runs when called, and "nada" has neither objects nor
    // events.
    ASSERT_TRUE(scene(R"({"id": "a"}, {"id": "b"}, {"id": "c"},
        {"id": "auto", "components": [{"type": "destruir", "fields": {"objToDestroy": ["a"], "tiempo": 0.5,
          "DestruccionAutomatica": true, "eventos": [[)" + note(1) + "], [" + note(2) + R"(]]}}]},
        {"id": "llamada", "components": [{"type": "destruir", "fields": {"objToDestroy": ["b", "c"],
          "eventos": [[)" + note(3) + R"(]]}}]},
        {"id": "nada", "components": [{"type": "destruir", "fields": {"tiempo": 0.1}}]})"));
    step();
    EXPECT_EQ(notes().count(1), 1);
    // With the first step this is about 0.47 s, just short of the 0.5 s delay. The next 0.1 s
    // takes it past.
    run_for(0.45f);
    EXPECT_FALSE(gone("a"));
    run_for(0.1f);
    EXPECT_TRUE(gone("a"));
    EXPECT_EQ(notes().count(2), 1);
    auto& d = comp<game::destruir>("llamada");
    // The two runs overlap. The first destroys "b" and "c" after 0.3 s, and the second finds them
    // already gone at 0.6 s, which the later runs, 0.75 s in total, reach.
    d.Destruir(0.3f);
    d.Destruir(0.6f);
    EXPECT_EQ(notes().count(3), 2) << "each call starts its own run";
    run_for(0.35f);
    EXPECT_TRUE(gone("b"));
    EXPECT_TRUE(gone("c"));
    run_for(0.4f);
    EXPECT_FALSE(gone("llamada")) << "a run over destroyed objects is harmless";
    EXPECT_FALSE(gone("nada"));
}

TEST_F(Triggers, NothingDelayedFiresWhilePaused) {
    ASSERT_TRUE(scene(zone("z", "TriggerEvent", R"("thisObj": "z", "tiempoMin": 0.3, "tiempoMax": 0.3,
        "tiempoIntervalo": [0], "evento": [[)" + note(1) + "]]") + "," +
                      zone("c", "triggerEventControl", R"("tagColider": "Player", "tiempo": [0.3, 0],
        "eventos": [[)" + note(2) + "], [" + note(3) + "]]") + R"(, {"id": "d", "components": [{"type": "destruir",
        "fields": {"tiempo": 0.3, "DestruccionAutomatica": true, "eventos": [[], [)" + note(4) + "]]}}]}"));
    // The entry takes about 0.05 s, so the 0.3 s delays are already running when the time scale
    // drops to 0. Note 2 is left out of the checks because it fires on entry, before the pause.
    enter();
    engine::Time::set_time_scale(0.0f);
    run_for(3.0f);
    EXPECT_EQ(notes().count(1), 0);
    EXPECT_EQ(notes().count(3), 0);
    EXPECT_EQ(notes().count(4), 0);
    engine::Time::set_time_scale(1.0f);
    // Half a second is enough for the delays to finish where they stopped. Nothing may have been
    // lost or fired twice.
    run_for(0.5f);
    EXPECT_EQ(notes().count(1), 1);
    EXPECT_EQ(notes().count(3), 1);
    EXPECT_EQ(notes().count(4), 1);
}

// ---- the boundary hints

const char* kLook = R"({"id": "pl", "tag": "Player", "position": [0, 0, -50], "components": [
    {"type": "CharacterController"}, {"type": "controlador", "fields": {"camaraObj": "ojo"}}],
    "children": [{"id": "ojo", "position": [0, 1, 0]}]},
  {"id": "muro", "layer": 12, "position": [0, 1, 1.2], "components": [{"type": "BoxCollider", "fields": {"size": [4, 4, 0.2]}}]},
  {"id": "msg", "active": false},
  {"id": "lim", "components": [{"type": "BoxCollider", "fields": {"size": [3, 3, 3], "is_trigger": true}},
    {"type": "limite", "fields": {"mensaje": "msg", "control": "pl", "layerView": [12]EXTRA}}]})";

// Puts extra options into the limite fields in place of the marker. The text lands right after a
// list, so it must be empty or begin with a comma.
std::string look_scene(const std::string& extra) {
    std::string s = kLook;
    s.replace(s.find("EXTRA"), 5, extra);
    return s;
}

TEST_F(Triggers, LimiteShowsItsHintWhileThePlayerInsideLooksAtTheBoundaryAtMostEvery10s) {
    ASSERT_TRUE(scene(look_scene("")));
    auto& l = comp<game::limite>("lim");
    get("ojo").transform().set_euler_angles({0, 180, 0});  // looking away
    // Being inside is not enough: the eye is turned 180 degrees away from the wall, so dentro is
    // set but the hint stays hidden.
    move("pl", {0, 0, 0});
    EXPECT_TRUE(l.dentro);
    run_for(0.5f);
    EXPECT_FALSE(shown("msg"));
    get("ojo").transform().set_euler_angles({0, 0, 0});
    step(2);
    EXPECT_TRUE(shown("msg"));
    // The wall's centre is at z = 1.2 and it is 0.2 thick, so its near face is 1.1 m from the eye.
    EXPECT_NEAR(comp<game::controlador>("pl").ray.distance, 1.1f, 0.05f) << "the hit lands in the controller";
    get("msg").set_active(false);
    // The hint is hidden by hand, so it can be seen to come back. After 9.5 s the 10 s since the
    // last showing are not over, and the 0.7 s below take it past them.
    run_for(9.5f);
    EXPECT_FALSE(shown("msg")) << "still looking, but within 10 s";
    run_for(0.7f);
    EXPECT_TRUE(shown("msg"));
    move("pl", {0, 0, -50});
    EXPECT_FALSE(l.dentro);
    get("msg").set_active(false);
    // Longer than the 10 s spacing, so the spacing cannot be what keeps the hint away.
    run_for(11.0f);
    EXPECT_FALSE(shown("msg")) << "outside the volume nothing is tested";
}

TEST_F(Triggers, ConstantLimiteShowsItEveryFrameAndOnlyForThePlayerTag) {
    ASSERT_TRUE(scene(look_scene(R"(, "constante": true)")));
    move("pl", {0, 0, 0});
    for (int k = 0; k < 3; ++k) {
        get("msg").set_active(false);
        // One step has to bring the hint back after it was hidden, with no spacing between
        // showings.
        step();
        EXPECT_TRUE(shown("msg"));
    }
    // The tag applies to the fixture's probe "p" alone. The figure "pl" keeps "Player" but stays
    // at z = -50, outside the volume.
    ASSERT_TRUE(scene(look_scene(R"(, "constante": true)"), "Otro"));
    enter("p");
    EXPECT_FALSE(comp<game::limite>("lim").dentro) << "only \"Player\" counts";
}

const char* kLine = R"({"id": "msg", "active": false}, {"id": "a", "position": [-3, 1, 0]}, {"id": "b", "position": [3, 1, 0]},
  {"id": "raya", "components": [{"type": "Limite", "fields": {"mensaje": "msg", "layer": [16], "MaxTime": 2,
    "lineCast": ["a", "b"]}}]},
  {"id": "cruza", "layer": 16, "position": [0, 1, -5], "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}]},
  {"id": "otro", "layer": 12, "position": [1, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}]})";

TEST_F(Triggers, LimiteShowsItsHintWhenALayerCrossesTheLineSpacedByItsCooldown) {
    ASSERT_TRUE(scene(kLine));
    auto& l = comp<game::Limite>("raya");
    // A second call while the first is running must not start another coroutine, which would test
    // the line twice.
    l.Ejecutar();
    l.Ejecutar();
    EXPECT_EQ(l.running_count("Accion"), 1);
    // "otro" sits on the line at x = 1 but on layer 12, while the component tests for layer 16.
    run_for(0.5f);
    EXPECT_FALSE(shown("msg")) << "another layer on the line does not count";
    move("cruza", {0, 1, 0});
    EXPECT_TRUE(shown("msg"));
    get("msg").set_active(false);
    // Together with the steps in move this stays under the 2 s of MaxTime, and the 0.3 s after it
    // goes over.
    run_for(1.8f);
    EXPECT_FALSE(shown("msg"));
    run_for(0.3f);
    EXPECT_TRUE(shown("msg")) << "again after MaxTime, still crossing";
    l.Detener();
    get("msg").set_active(false);
    // The box still crosses the line and 3 s is more than MaxTime, so a loop that was still alive
    // would have shown the hint again.
    run_for(3.0f);
    EXPECT_FALSE(shown("msg"));
    EXPECT_EQ(l.running_count("Accion"), 0);
}

TEST_F(Triggers, LimiteWaitsAtItsStartWhileTheHintIsStillShown) {
    ASSERT_TRUE(scene(kLine));
    move("cruza", {0, 1, 0});
    get("msg").set_active(true);
    auto& l = comp<game::Limite>("raya");
    l.Ejecutar();
    run_for(1.0f);
    // tiempo holds the time from which the next showing is allowed. It stays near 0 while the loop
    // waits for the hint to be hidden, and after the hint has been shown it lies in the future.
    EXPECT_LT(l.tiempo, 0.01f) << "no test while the hint shows";
    get("msg").set_active(false);
    step(2);
    EXPECT_TRUE(shown("msg"));
    EXPECT_GT(l.tiempo, engine::Time::time());
}

// ---- configuration checked at load

TEST_F(Triggers, MismatchedListsAreSceneErrorsNamingTheObject) {
    struct Case {
        const char* type;
        const char* fields;
        const char* says;
    };
    // Each row breaks one rule, and says is the word the error has to contain. The first has two
    // events but one interval, so the message must mention tiempoIntervalo.
    const Case cases[] = {
        {"TriggerEvent", R"("thisObj": "n", "evento": [[], []], "tiempoIntervalo": [0])", "tiempoIntervalo"},
        {"TriggerEvent", R"("evento": [[]], "tiempoIntervalo": [0])", "thisObj"},
        {"triggerEventControl", R"("eventos": [[], []], "tiempo": [1])", "tiempo"},
        {"TriggerInOutEvent", R"("eventos": [[]])", "eventos"},
        {"TriggerHouse", R"("eventos": [])", "eventos"},
        {"OnVisible", R"("eventos": [[], [], []])", "eventos"},
        {"destruir", R"("eventos": [[], [], []])", "eventos"},
        {"limite", R"("mensaje": "n")", "control"},
        {"Limite", R"("mensaje": "n", "lineCast": ["n"])", "lineCast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Drops the lines logged by earlier rows, which name the same object and could satisfy
        // this row by mistake.
        engine::log::clear_captured();
        EXPECT_FALSE(scene(zone("mal-configurado", c.type, c.fields)));
        bool named = false;
        // The object, the component type and the list must all occur in one line. Spread over
        // several lines they do not count.
        for (const auto& line : engine::log::captured())
            named = named || (line.text.find("mal-configurado") != std::string::npos &&
                              line.text.find(c.type) != std::string::npos && line.text.find(c.says) != std::string::npos);
        EXPECT_TRUE(named) << "the error names the object, the component and the list";
    }
    // A correct zone built by the same helper loads, so the failures above come from the fields
    // and not from the scene around them.
    EXPECT_TRUE(scene(zone("bien", "TriggerEvent", R"("thisObj": "bien", "evento": [[]], "tiempoIntervalo": [0])")));
}

}  // namespace
