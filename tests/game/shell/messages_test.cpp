// The message panel's busy rules, the timed message sequence, and the two typewriters.
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "probes.h"
#include "shell/messages.h"
#include "shell_fixture.h"

#include <set>

using namespace engine;
using shell_test::NoteProbe;
using shell_test::ShellTest;

namespace {

// The length of one frame, used as the unit for timing tolerances below.
constexpr float dt = 1.0f / 60.0f;

// One message panel shared by all messages in a test: its object, its text, its fading bar, and
// the Papel that holds the busy flag and the countdown. Messages never refer to one another; they
// meet only through that Papel, and this is what the busy rules are tested on.
class PanelTest : public ShellTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the lines after it already create objects through
        // it.
        ShellTest::SetUp();
        auto& bar_obj = object("Bar");
        bar = &bar_obj.add_component<Image>();
        // The bar starts transparent, so any alpha above 0 later must come from a message fading
        // it in.
        bar->color.w = 0.0f;
        barra = &bar_obj.add_component<game::fadeBarra>();
        barra->Fade = bar;
        barra->velocidad = 2.0f;
        principal = &object("Panel");
        principal->set_active(false);
        paper = &object("PanelText").add_component<Text>();
        papel = &object("PanelState").add_component<game::Papel>();
    }

    // A message object carrying a probe that counts the "Reset" messages.
    Object& line(const std::string& name) {
        auto& o = object(name);
        o.add_component<NoteProbe>();
        // Hidden from the start, so seeing it active later means a message has reached it.
        o.set_active(false);
        return o;
    }

    // A message, inactive until the test activates it.
    game::controlTexto& message(const std::string& name, std::vector<float> tiempo, std::vector<Object*> english,
                                bool importante = false, bool destruir = false) {
        auto& o = object(name);
        return add<game::controlTexto>(o, [&](game::controlTexto& m) {
            for (Object* e : english) m.objetoIng.emplace_back(e);
            m.tiempo = tiempo;
            m.papel = papel;
            m.barra = barra;
            m.papelPrincipal = principal;
            m.paper = paper;
            m.importante = importante;
            m.destruir = destruir;
            m.active = false;
        });
    }

    // Borrowed pointers: the components belong to the objects created in SetUp.
    Image* bar = nullptr;
    game::fadeBarra* barra = nullptr;
    Object* principal = nullptr;
    Text* paper = nullptr;
    game::Papel* papel = nullptr;
};

TEST_F(PanelTest, AMessageOwnsThePanelForItsTimesPlusOnePointSix) {
    Object& a = line("A");
    Object& b = line("B");
    auto& m = message("Message", {2.0f, 3.0f}, {&a, &b});
    EXPECT_FALSE(m.object().active_self()) << "active false: it waits for a scene event";
    paper->text = "left over";
    m.object().set_active(true);
    EXPECT_TRUE(papel->ocupado);
    // The countdown is the sum of the times plus 1.3: 2 + 3 + 1.3 = 6.3. The panel itself stays
    // busy a little longer, for the sum plus 1.6, which is 6.6 s.
    EXPECT_FLOAT_EQ(papel->tiempoEspera, 6.3f);
    EXPECT_FLOAT_EQ(m.tiempoTotal, 5.0f);

    run_for(0.05f);
    EXPECT_FALSE(principal->active_self());
    run_for(0.1f);
    EXPECT_TRUE(principal->active_self()) << "the panel opens after 0.1 s";
    EXPECT_GT(bar->alpha(), 0.0f) << "and its bar fades in";
    EXPECT_FALSE(a.active_self());
    // The first object appears about a second after the panel opens, so its 2 s run from roughly
    // 1.1 s to 3.1 s.
    run_for(1.0f);  // 1.15 s
    EXPECT_TRUE(a.active_self());
    EXPECT_FALSE(b.active_self());
    run_for(2.1f);  // 3.25 s
    EXPECT_FALSE(a.active_self());
    EXPECT_TRUE(b.active_self());
    // The countdown falls with time, and a later message reads what remains to know how long to
    // wait.
    EXPECT_NEAR(papel->tiempoEspera, 6.3f - 3.25f, 2 * dt);
    run_for(3.3f);  // 6.55 s
    // The countdown of 6.3 s has already run out, yet the panel is still taken: the message itself
    // frees it at its end, not the countdown reaching zero.
    EXPECT_TRUE(papel->ocupado);
    EXPECT_FALSE(b.active_self()) << "the last object is hidden with the message's end";
    run_for(0.15f);  // 6.7 s: each of its four waits may end up to a frame late
    EXPECT_FALSE(papel->ocupado);
    EXPECT_FLOAT_EQ(papel->tiempoEspera, 0.0f);
    EXPECT_FALSE(principal->active_self());
    EXPECT_EQ(paper->text, "");
    EXPECT_FALSE(m.object().active_self());
    EXPECT_EQ(m.cantidad, 1);
    EXPECT_EQ(a.get_component<NoteProbe>()->resets, 0) << "no Reset on the first showing";
    // At speed 2 the bar needs half a second to go from full to clear and be disabled.
    run_for(1.0f);
    EXPECT_FALSE(bar->enabled()) << "the bar faded out";
}

TEST_F(PanelTest, TheLastObjectNeverStaysShown) {
    // Waits that fall between frames make the sequence's own last wait end after the total.
    for (float t : {0.51f, 0.337f, 1.0f}) {
        Object& a = line("A");
        Object& b = line("B");
        auto& m = message("Message", {t, t}, {&a, &b});
        m.object().set_active(true);
        // The message lasts 2t + 1.6 s, so this leaves 0.4 s for waits that end late.
        run_for(2 * t + 2.0f);
        EXPECT_FALSE(papel->ocupado);
        EXPECT_FALSE(a.active_self()) << t;
        EXPECT_FALSE(b.active_self()) << t;
    }
}

TEST_F(PanelTest, AnOrdinaryMessageFindingThePanelBusyIsDropped) {
    for (bool destruir : {false, true}) {
        Object& a = line("A");
        auto& first = message("First", {2.0f}, {&a});
        first.object().set_active(true);
        run_for(0.5f);
        Object& x = line("X");
        auto& second = message("Second", {1.0f}, {&x}, false, destruir);
        // Needed because the activation below may destroy the object at once. In that pass neither
        // second nor its object may be touched afterwards, which is also why cantidad is read only
        // when destruir is false.
        Ref<Object> second_obj(&second.object());
        second_obj->set_active(true);
        if (destruir) {
            EXPECT_FALSE(second_obj) << "destroyed";
        } else {
            EXPECT_FALSE(second_obj->active_self()) << "deactivated";
        }
        // Long enough for the first message to end at 3.6 s, and for the second to have shown its
        // object if it had merely been delayed instead of dropped.
        run_for(4.0f);
        EXPECT_FALSE(x.active_self());
        EXPECT_EQ(x.get_component<NoteProbe>()->notes.size(), 0u);
        EXPECT_FALSE(papel->ocupado);
        if (!destruir) {
            EXPECT_EQ(second.cantidad, 0) << "nothing was shown";
        }
    }
}

TEST_F(PanelTest, AnImportantMessageWaitsTheCountdownPlusPointEight) {
    Object& a = line("A");
    auto& first = message("First", {2.0f}, {&a});
    first.object().set_active(true);  // busy until 3.6 s
    run_for(1.3f);
    ASSERT_NEAR(papel->tiempoEspera, 2.0f, 1.5f * dt);
    Object& x = line("X");
    auto& second = message("Second", {1.0f}, {&x}, true);
    // The wait is the remaining countdown plus 0.8. The countdown began at 2.0 + 1.3 = 3.3 and 1.3
    // s have passed, so 2.0 + 0.8 = 2.8 s remain, and the message should start at 4.1 s. The
    // checks at 4.05 s and 4.15 s sit on either side of that.
    second.object().set_active(true);
    // Unlike an ordinary message, it stays active while it waits.
    EXPECT_TRUE(second.object().active_self());
    run_for(2.4f);  // 3.7 s: the first has ended
    EXPECT_FALSE(papel->ocupado);
    run_for(0.35f);  // 4.05 s
    EXPECT_FALSE(papel->ocupado);
    run_for(0.1f);  // 4.15 s: 2.8 s after the call
    EXPECT_TRUE(papel->ocupado);
    // Its object appears about 1.1 s after its own start, near 5.2 s, and the clock now reads 5.25
    // s.
    run_for(1.1f);
    EXPECT_TRUE(x.active_self());
    run_for(2.0f);
    EXPECT_FALSE(papel->ocupado);
    EXPECT_EQ(second.cantidad, 1);
}

TEST_F(PanelTest, AnImportantMessageThatWaitedWritesEvenOverAnother) {
    Object& a = line("A");
    auto& first = message("First", {1.0f}, {&a});
    first.object().set_active(true);  // countdown 2.3
    Object& x = line("X");
    auto& important = message("Important", {1.0f}, {&x}, true);
    important.object().set_active(true);  // waits 3.1 s
    run_for(2.8f);                        // first is over
    Object& c = line("C");
    auto& third = message("Third", {2.0f}, {&c});
    third.object().set_active(true);  // takes the free panel
    EXPECT_TRUE(papel->ocupado);
    // The first message ended at 2.6 s and the third took the panel at 2.8 s. The important one
    // fixed its wait of 2.3 + 0.8 = 3.1 s when it was activated and does not wait again for the
    // newcomer, so it starts during the third.
    run_for(0.4f);  // the important one starts regardless
    // At 4.4 s both objects are on show: X from about 4.2 s to 5.2 s, and C from about 3.9 s to
    // 5.9 s.
    run_for(1.2f);
    EXPECT_TRUE(x.active_self());
    EXPECT_TRUE(c.active_self());
}

TEST_F(PanelTest, ASecondShowingResetsEachObjectAndTheTypewriterNeverRepeats) {
    auto& w = object("Writer");
    auto& text = object("WriterText").add_component<Text>();
    w.add_component<NoteProbe>();
    // Three texts and no file make the typewriter pick at random, so the test cannot expect a
    // fixed order, only that no text follows itself.
    auto& writer = add<game::autoWriter>(w, [&](game::autoWriter& a) {
        a.myText = {"uno", "dos", "tres"};
        a.texto = &text;
    });
    EXPECT_FALSE(w.active_self()) << "a typewriter waits for its message";
    EXPECT_TRUE(writer.random);
    auto& m = message("Message", {0.5f}, {&w});
    std::vector<std::string> shown;
    for (int i = 0; i < 12; ++i) {
        m.object().set_active(true);
        // The writer is shown from about 1.1 s to 1.6 s, and its longest word needs only 0.04 s.
        // At 1.4 s the word is therefore complete and still in place.
        run_for(1.4f);
        shown.push_back(text.text);
        // A showing lasts 0.5 + 1.6 = 2.1 s. By 2.4 s it is over and the message can be activated
        // again.
        run_for(1.0f);
        ASSERT_FALSE(m.object().active_self());
    }
    EXPECT_EQ(m.cantidad, 12);
    // Reset is sent from the second showing on, so 12 showings give 11.
    EXPECT_EQ(w.get_component<NoteProbe>()->resets, 11);
    std::set<std::string> distinct(shown.begin(), shown.end());
    EXPECT_GE(distinct.size(), 2u);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "showing " << i;
    for (auto& s : shown) EXPECT_TRUE(s == "uno" || s == "dos" || s == "tres") << s;
}

TEST_F(PanelTest, DestroyingMessagesRemoveTheirObjects) {
    Object& a = line("A");
    Object& b = line("B");
    // Taken before the run, because afterwards the objects no longer exist and only these
    // references can be asked.
    Ref<Object> ra(&a), rb(&b);
    auto& m = message("Message", {0.5f, 0.5f}, {&a, &b}, false, true);
    Ref<Object> self(&m.object());
    self->set_active(true);
    // The message needs 0.5 + 0.5 + 1.6 = 2.6 s. It must free the panel before destroying itself,
    // or every later message would find it busy.
    run_for(3.0f);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(self);
    EXPECT_FALSE(papel->ocupado);
}

TEST_F(PanelTest, LanguagePicksTheListAndRemovesOtherLanguageObjects) {
    kv().set_int("idioma", 1);
    // One object for each language index from 0 to 8. As soon as the message is added, those of
    // the other languages are destroyed, so only number 1, Spanish, survives.
    std::vector<Object*> per_language;
    std::vector<Ref<Object>> refs;
    for (int i = 0; i < 9; ++i) {
        per_language.push_back(&object("Lang" + std::to_string(i)));
        refs.emplace_back(per_language.back());
    }
    Object& en = line("English");
    Object& es = line("Spanish");
    auto& o = object("Message");
    auto& m = add<game::controlTexto>(o, [&](game::controlTexto& c) {
        c.objetoIng = {&en};
        c.objetoEsp = {&es};
        for (Object* p : per_language) c.idiomaControl.emplace_back(p);
        c.tiempo = {1.0f};
        c.papel = papel;
        c.barra = barra;
        c.papelPrincipal = principal;
        c.paper = paper;
        c.active = true;
    });
    for (int i = 0; i < 9; ++i) EXPECT_EQ(static_cast<bool>(refs[i]), i == 1) << i;
    EXPECT_TRUE(m.object().active_self()) << "active true: it shows at once";
    EXPECT_TRUE(papel->ocupado);
    // Spanish has been on show since about 1.1 s and stays until about 2.1 s; English must not
    // have been touched.
    run_for(1.5f);
    EXPECT_TRUE(es.active_self());
    EXPECT_FALSE(en.active_self());
}

TEST_F(PanelTest, CleanFreesThePanelAtOnce) {
    auto& c = object("Cleaner").add_component<game::CleanText>();
    c.barra = barra;
    c.paper = paper;
    c.papel = papel;
    bar->color.w = 1.0f;
    // The busy state is set by hand, without any message running, so whatever changes next is
    // Clean()'s own doing.
    papel->ocupado = true;
    papel->tiempoEspera = 4.0f;
    paper->text = "Find the key";
    c.Clean();
    EXPECT_FALSE(papel->ocupado);
    EXPECT_FLOAT_EQ(papel->tiempoEspera, 0.0f);
    EXPECT_EQ(paper->text, "");
    // Flag, countdown and text are cleared inside the call, but the bar fades out over the
    // following half second.
    run_for(1.0f);
    EXPECT_FALSE(bar->enabled());
}

// ---- autoWriter ---------------------------------------------------------------------------------

TEST_F(ShellTest, AutoWriterTypesAtItsSpeedByCodePoint) {
    auto& w = object("Writer");
    auto& text = object("Text").add_component<Text>();
    std::string story;
    // The two-byte letter makes bytes and characters differ. Typing by bytes would cut it in half
    // and reach the end at a different time.
    for (int i = 0; i < 25; ++i) story += "añ";  // 50 code points, 75 bytes
    add<game::autoWriter>(w, [&](game::autoWriter& a) {
        a.myText = {story};
        a.texto = &text;
    });
    text.text = "stale";
    // The writer switched itself off when it was added, so typing starts only here.
    w.set_active(true);
    step();
    // One frame at 100 characters a second is worth 1.67 characters. The limit of 2 also shows
    // that the five letters of "stale" were cleared first.
    EXPECT_LE(text.character_count(), 2u);
    run_for(0.25f);
    // 0.25 s at that speed gives 25 characters; the tolerance of 3 is a little under two frames of
    // typing.
    EXPECT_NEAR(static_cast<float>(text.character_count()), 25.0f, 3.0f);
    run_for(0.25f);
    EXPECT_EQ(text.text, story) << "50 characters at 100 a second take 0.5 s";
}

TEST_F(ShellTest, AutoWriterPrefersFiles) {
    auto& w = object("Writer");
    auto& text = object("Text").add_component<Text>();
    auto file = std::make_shared<game::TextFile>();
    file->text = "from the file";
    auto& a = add<game::autoWriter>(w, [&](game::autoWriter& x) {
        x.myText = {"one", "two"};
        x.myTextFile = {file};
        x.texto = &text;
    });
    EXPECT_FALSE(a.random);
    // The story is chosen as the component is added, before the writer is ever activated. With a
    // file present the listed strings are passed over and nothing is picked at random.
    EXPECT_EQ(a.story, "from the file");
}

// ---- AutoWriter ---------------------------------------------------------------------------------

class AutoWriterTest : public ShellTest {
protected:
    // Builds a writer whose label and file are already linked. configure runs last, so a test can
    // override any setting, and it is tested first because calling an empty std::function throws.
    // The placeholder lets a test see that the writer clears its label before typing.
    game::AutoWriter& writer(const std::string& text, const std::function<void(game::AutoWriter&)>& configure = {},
                             const std::string& name = "Writer") {
        auto& o = object(name);
        Text& t = o.add_component<Text>();
        t.text = "placeholder";
        auto file = std::make_shared<game::TextFile>();
        file->text = text;
        return add<game::AutoWriter>(o, [&](game::AutoWriter& a) {
            a.TextMeshLink = &t;
            a.MyTextFile = file;
            if (configure) configure(a);
        });
    }
    AudioSource& source(const std::string& name) {
        auto& s = object(name).add_component<AudioSource>();
        // Playing on its own would add sounds the writer did not ask for. Each clip is named after
        // its source, so the records tell which source was used.
        s.play_on_awake = false;
        s.set_clip(clip("tick_" + name, 0.05f));
        return s;
    }
    static std::string shown(const game::AutoWriter& w) { return w.TextMeshLink->text; }
};

TEST_F(AutoWriterTest, FiveCharactersASecondAboutEverySixthFrameAt30) {
    auto& w = writer("abcdefghijklmnopqrstuvwxyz");
    std::vector<long> typed_at;
    std::size_t last = 0;
    for (int frame = 0; frame < 90; ++frame) {
        // A longer frame than elsewhere: 0.2 s per character is 6 frames of 1/30 s, and 90 frames
        // are 3 s, which gives about 15 characters.
        step(1, 1.0f / 30.0f);
        std::size_t n = shown(w).size();
        if (n != last) typed_at.push_back(frame);
        last = n;
    }
    EXPECT_NEAR(static_cast<float>(shown(w).size()), 15.0f, 1.0f);
    for (std::size_t i = 1; i < typed_at.size(); ++i) {
        long gap = typed_at[i] - typed_at[i - 1];
        // A gap of 7 appears when the added frame times fall just short of the interval after 6
        // frames.
        EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap;
    }
}

TEST_F(AutoWriterTest, NoIntervalTypesTheWholeTextAtOnce) {
    for (float interval : {0.0f, -0.5f}) {
        auto& w = writer("hello there", [&](game::AutoWriter& a) { a.TypeInterval = interval; });
        step();
        EXPECT_EQ(shown(w), "hello there") << interval;
        // Further frames must not type the text a second time.
        step(3);
        EXPECT_EQ(shown(w), "hello there");
    }
}

// Without an interval a loop shows the whole text and stays bounded: it is not appended again every
// frame; a loop that clears retypes the same text.
TEST_F(AutoWriterTest, NoIntervalLoopsStayTheTextItself) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clearing loop" : "appending loop");
        auto& w = writer("loop", [&](game::AutoWriter& a) {
            a.TypeInterval = 0.0f;
            a.LoopTextRead = true;
            a.LoopClear = clear;
        }, clear ? "Clearing" : "Appending");
        step(1);
        EXPECT_EQ(shown(w), "loop");
        step(120);
        EXPECT_EQ(shown(w), "loop");
    }
}

// A length given in the scene with no text file, or longer than the text, never reads past the
// characters there are.
TEST_F(AutoWriterTest, ALengthBeyondTheTextTypesOnlyWhatThereIs) {
    auto& o = object("NoFile");
    Text& t = o.add_component<Text>();
    auto& none = add<game::AutoWriter>(o, [&](game::AutoWriter& a) {
        a.TextMeshLink = &t;
        a.TextLength = 12;
        a.TypeInterval = 0.01f;
    });
    step(30);
    EXPECT_EQ(t.text, "");
    // The length given in the scene is replaced by that of the text actually loaded, here none.
    EXPECT_EQ(none.TextLength, 0);
    none.CompletePrintOut();
    EXPECT_EQ(t.text, "");

    // The timed and the all-at-once ways of typing each need to stop at the end of the text, as
    // does CompletePrintOut().
    for (float interval : {0.01f, 0.0f}) {
        SCOPED_TRACE(interval);
        auto& w = writer("abc", [&](game::AutoWriter& a) { a.TypeInterval = interval; }, "Long");
        step(1);
        w.TextLength = 40;  // set after the text was read
        step(30);
        EXPECT_EQ(shown(w), "abc");
        w.CompletePrintOut();
        EXPECT_EQ(shown(w), "abc");
    }
}

TEST_F(AutoWriterTest, TwoTypingSourcesAlwaysPlayTheFirst) {
    AudioSource& s1 = source("S1");
    AudioSource& s2 = source("S2");
    auto& w = writer("abcdefghij", [&](game::AutoWriter& a) {
        a.SoundOnEveryChar = true;
        a.TypeSound = {&s1, &s2};
        a.TypeInterval = 0.05f;
    });
    run_for(1.0f);
    ASSERT_EQ(shown(w), "abcdefghij");
    // An interval of 0.05 s is three frames, so no two characters share a frame and each can have
    // its own sound. The limit of 8 out of 10 leaves some room.
    EXPECT_GE(records(AudioEvent::one_shot, "tick_S1").size(), 8u);
    EXPECT_TRUE(records(AudioEvent::one_shot, "tick_S2").empty());
}

TEST_F(AutoWriterTest, AtMostOneSoundAFrameAndNoneForSpaces) {
    AudioSource& s1 = source("S1");
    auto& w = writer("a b c d e f", [&](game::AutoWriter& a) {
        a.SoundOnEveryChar = true;
        a.TypeSound = {&s1};
        a.TypeInterval = 0.1f;
    });
    // A third of a second holds three intervals of 0.1 s, so three characters come in a single
    // frame.
    step(1, 1.0f / 3.0f);  // one long frame types "a b": one sound, for the "a"
    EXPECT_EQ(shown(w), "a b");
    EXPECT_EQ(records(AudioEvent::one_shot, "tick_S1").size(), 1u);
    run_for(2.0f);
    ASSERT_EQ(shown(w), "a b c d e f");
    EXPECT_EQ(records(AudioEvent::one_shot, "tick_S1").size(), 5u) << "c, d, e, f; spaces are silent";
}

TEST_F(AutoWriterTest, RealTimeIntervalsTypeWhilePaused) {
    auto& w = writer("abcdef", [](game::AutoWriter& a) {
        a.TypeIntervalGLobal = true;
        a.TypeInterval = 0.1f;
    });
    auto& scaled = writer("abcdef", [](game::AutoWriter& a) { a.TypeInterval = 0.1f; }, "Scaled");
    // One frame at normal speed before the pause. It is worth 0.017 s, well under the 0.1 s
    // interval, so the scaled writer has typed nothing when time stops.
    step();
    Time::set_time_scale(0.0f);
    // Six characters at 0.1 s need 0.6 s of real time.
    run_for(1.0f);
    EXPECT_EQ(shown(w), "abcdef");
    EXPECT_EQ(shown(scaled), "");
}

TEST_F(AutoWriterTest, StartDelayThenWordsThenLoop) {
    auto& w = writer("ab cd ef", [](game::AutoWriter& a) {
        a.StartDelay = 1.0f;
        a.TypeWholeWords = true;
        a.TypeInterval = 0.5f;
        a.LoopTextRead = true;
        a.LoopClear = true;
    });
    run_for(0.95f);
    // Still inside the 1 s delay, but the placeholder is already gone.
    EXPECT_EQ(shown(w), "");
    std::vector<std::string> seen;
    for (int i = 0; i < 240; ++i) {
        step();
        // Keeps only the changes, so the list holds the order of the texts however many frames
        // each one stays.
        if (seen.empty() || seen.back() != shown(w)) seen.push_back(shown(w));
    }
    // Two full rounds. The empty text between them is the clearing done by LoopClear before the
    // words start again.
    std::vector<std::string> want{"", "ab", "ab cd", "ab cd ef", "", "ab", "ab cd", "ab cd ef"};
    ASSERT_GE(seen.size(), want.size());
    // Four seconds may reach into a further round, so anything past the second is cut off.
    seen.resize(want.size());
    EXPECT_EQ(seen, want);
}

TEST_F(AutoWriterTest, ChainsToTheNextWriter) {
    // Created before the writer that points to it. Being the next in the chain is what keeps it
    // from typing on its own.
    auto& second = writer("second", {}, "Second");
    auto& first = writer("first", [&](game::AutoWriter& a) {
        a.ChainNext = true;
        a.NextChain = &second;
        a.TypeInterval = 0.05f;
    }, "First");
    second.TypeInterval = 0.05f;
    step();
    EXPECT_FALSE(second.TextActive) << "the chained writer waits";
    // "first" takes 5 * 0.05 = 0.25 s. The next writer is switched on some time after the last
    // character, so the handover is checked only after the second run.
    run_for(0.5f);
    EXPECT_EQ(shown(first), "first");
    run_for(0.6f);
    EXPECT_TRUE(second.TextActive);
    EXPECT_FALSE(first.TextActive);
    EXPECT_FALSE(first.TextMeshLink->enabled()) << "turned off, its text hidden";
    EXPECT_EQ(shown(second), "second");
}

TEST_F(AutoWriterTest, MissingPiecesAreReportedByCode) {
    auto& o = object("Broken");
    auto& w = o.add_component<game::AutoWriter>();
    // Asks for a chain without naming the next writer, which adds a third missing piece to the
    // file and the label.
    w.ChainNext = true;
    step();
    EXPECT_TRUE(log::contains("Auto Writer ERROR CODE: 2 Broken Text File Not Found!"));
    EXPECT_TRUE(log::contains("Auto Writer ERROR CODE: 3 Broken Text Mesh Not Found!"));
    EXPECT_TRUE(log::contains("Auto Writer ERROR CODE: 4 Broken Chain Not Found!"));
    // The reports do not stop the component, so it must also get through later frames with nothing
    // to read from or write to.
    step(20);

    auto& s = writer("a\nb", [](game::AutoWriter& a) {
        a.UseSpecialSound = true;
        a.TypeInterval = 0.05f;
    }, "Special");
    run_for(0.5f);
    // A missing special sound is only logged: the text, line break included, is still typed to its
    // end.
    EXPECT_EQ(shown(s), "a\nb");
    EXPECT_TRUE(log::contains("Auto Writer ERROR CODE: 0 Special Special Sound Not Found!"));
}

TEST_F(AutoWriterTest, CompletePrintOutAndReset) {
    auto& w = writer("complete me");
    // Three frames are 0.05 s, too short for even one character at the usual 0.2 s, so the full
    // text must come from the call below.
    step(3);
    w.CompletePrintOut();
    EXPECT_EQ(shown(w), "complete me");
    w.MyTextFile->text = "again";
    // The writer types from its own loaded text, so a change in the file counts only once Reset()
    // has read it again and updated the length.
    w.Reset();
    EXPECT_EQ(w.LoadedText, "again");
    EXPECT_EQ(w.TextLength, 5);
    // This rewinds the typing: the label is emptied and the index returns to the first character.
    w.ResetReadOut();
    EXPECT_EQ(shown(w), "");
    EXPECT_EQ(w.CurrentIndex, 0);
}

}  // namespace
