// The language index: the first-start choice, the stored value read safely, and the labels.
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "shell/languages.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::ShellTest;

namespace {

// One device locale and the language index it should lead to on a first start.
struct FirstStart {
    const char* locale;
    int want;
};

class FirstStartTest : public ShellTest, public ::testing::WithParamInterface<FirstStart> {};

TEST_P(FirstStartTest, MapsTheDeviceLanguageAndFlushes) {
    set_language_override(GetParam().locale);
    EXPECT_EQ(game::choose_first_language(), GetParam().want);
    // Reading with -1 as the default tells a stored 0, which is English, from a key that was never
    // written.
    EXPECT_EQ(kv().get_int("idioma", -1), GetParam().want);
    // Nothing pending means the choice was saved as part of choosing it, not merely set in memory.
    EXPECT_FALSE(kv().has_pending());
    EXPECT_EQ(game::language_index(), GetParam().want);
}

// The list reaches each index from 0 to 8. Region and separator make no difference: all three
// Chinese forms give 7. Locales without a language of their own, such as nl_NL and C, fall back to
// 0.
INSTANTIATE_TEST_SUITE_P(Devices, FirstStartTest,
                         ::testing::Values(FirstStart{"pt_BR", 3}, FirstStart{"zh-Hant", 7}, FirstStart{"zh_TW", 7},
                                           FirstStart{"zh_CN", 7}, FirstStart{"nl_NL", 0}, FirstStart{"de_DE", 4},
                                           FirstStart{"en_US", 0}, FirstStart{"es_MX", 1}, FirstStart{"ru_RU", 2},
                                           FirstStart{"it_IT", 5}, FirstStart{"fr_CA", 6}, FirstStart{"id_ID", 8},
                                           FirstStart{"C", 0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "zh-Hant" becomes "zh_Hant". The cast to unsigned char is needed
                             // because isalnum is undefined for negative char values. The
                             // resulting names must stay unique within the suite.
                             std::string n = info.param.locale;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(ShellTest, AStoredLanguageIsKeptOnFirstStart) {
    // German alone would give 4, so getting 5 back proves that the stored value wins over the
    // device.
    set_language_override("de_DE");
    kv().set_int("idioma", 5);
    kv().save();
    EXPECT_EQ(game::choose_first_language(), 5);
    EXPECT_EQ(kv().get_int("idioma"), 5);
}

TEST_F(ShellTest, OutOfRangeIndexReadsAsEnglish) {
    struct Case {
        int stored;
        int want;
    };
    // 0 and 8 are the ends of the valid range; 9 and -1 lie just outside it and read as 0.
    for (Case c : {Case{0, 0}, Case{8, 8}, Case{9, 0}, Case{-1, 0}, Case{1000, 0}}) {
        kv().set_int("idioma", c.stored);
        EXPECT_EQ(game::language_index(), c.want) << c.stored;
        // Fresh flags for each case, since apply_language_flag() adds to them and an earlier case
        // would otherwise decide the result.
        game::LanguageFlags flags{};
        EXPECT_EQ(game::apply_language_flag(flags), c.want) << c.stored;
    }
    kv().delete_key("idioma");
    EXPECT_EQ(game::language_index(), 0);
}

TEST_F(ShellTest, FlagsAreNeverClearedSoTheFirstSetWins) {
    // One set of flags is kept through all three calls. After 6 and then 2, both flags are set and
    // the lower one is reported. Storing 7 adds a third, and the answer is still 2.
    game::LanguageFlags flags{};
    kv().set_int("idioma", 6);
    EXPECT_EQ(game::apply_language_flag(flags), 6);
    kv().set_int("idioma", 2);
    EXPECT_EQ(game::apply_language_flag(flags), 2) << "2 comes before 6";
    kv().set_int("idioma", 7);
    EXPECT_EQ(game::apply_language_flag(flags), 2);
}

struct IntroCase {
    const char* locale;
    int want;
    const char* log;
};

// Introduccion makes its own, narrower choice: German gives 0 here, while choose_first_language()
// gives 4 for the same locale.
class IntroduccionTest : public ShellTest, public ::testing::WithParamInterface<IntroCase> {};

TEST_P(IntroduccionTest, WritesEnglishOrSpanishOnly) {
    set_language_override(GetParam().locale);
    object("Intro").add_component<game::Introduccion>();
    step();
    EXPECT_EQ(kv().get_int("idioma", -1), GetParam().want);
    EXPECT_FALSE(kv().has_pending());
    EXPECT_TRUE(log::contains(GetParam().log));
}

INSTANTIATE_TEST_SUITE_P(Devices, IntroduccionTest,
                         ::testing::Values(IntroCase{"de_DE", 0, "Por defecto ingles"}, IntroCase{"en_GB", 0, "ingles"},
                                           IntroCase{"es_ES", 1, "español"}, IntroCase{"pt_BR", 0, "Por defecto ingles"}));

TEST_F(ShellTest, IntroduccionLeavesAStoredLanguage) {
    set_language_override("es_ES");
    // The device is Spanish, which would write 1, so a 6 that survives shows the stored value was
    // left alone.
    kv().set_int("idioma", 6);
    object("Intro").add_component<game::Introduccion>();
    step();
    EXPECT_EQ(kv().get_int("idioma"), 6);
}

// ---- labels -------------------------------------------------------------------------------------

class TextosTest : public ShellTest {
protected:
    Text& text(const std::string& name) { return object(name).add_component<Text>(); }
    // Each language has its own wording, so a mix-up between two fields shows in the label. The
    // entry only points at its labels; extra lists the secondary ones, which must receive the same
    // text as the main one.
    game::Texts entry(Text& main, std::vector<Text*> extra = {}) {
        game::Texts t;
        t.Ing = "PLAY";
        t.Esp = "JUGAR";
        t.Rus = "ИГРАТЬ";
        t.Por = "JOGAR";
        t.Ale = "SPIELEN";
        t.Ita = "GIOCA";
        t.Fra = "";  // left empty in the scene: no fallback
        t.Chino = "开始";
        t.Ind = "MAIN";
        t.papel = &main;
        for (Text* e : extra) t.papelSecundario.emplace_back(e);
        return t;
    }
};

TEST_F(TextosTest, WritesEveryEntryInTheStoredLanguageAtStart) {
    struct Case {
        int idioma;  // -1: absent
        const char* want;
    };
    // An absent key and the out-of-range 11 both end in English. Index 6 expects the empty French
    // text to replace "old", so a blank translation blanks the label.
    for (Case c : {Case{-1, "PLAY"}, Case{1, "JUGAR"}, Case{2, "ИГРАТЬ"}, Case{6, ""}, Case{7, "开始"}, Case{8, "MAIN"},
                   Case{11, "PLAY"}}) {
        if (c.idioma < 0)
            kv().delete_key("idioma");
        else
            kv().set_int("idioma", c.idioma);
        Text& a = text("A");
        a.text = "old";
        Text& b = text("B");
        Text& shadow = text("Shadow");
        shadow.text = "old shadow";
        auto& o = object("Labels");
        add<game::Textos>(o, [&](game::Textos& t) {
            t.textos.push_back(entry(a, {&shadow}));
            t.textos.push_back(entry(b));
            t.textos.push_back(game::Texts{});  // no label: nothing to do
        });
        step();
        EXPECT_EQ(a.text, c.want) << "idioma " << c.idioma;
        EXPECT_EQ(b.text, c.want) << "idioma " << c.idioma;
        EXPECT_EQ(shadow.text, c.want) << "idioma " << c.idioma;
    }
}

TEST_F(TextosTest, EjecutarWritesOneEntryAndRelabelsAfterAChange) {
    Text& a = text("A");
    Text& b = text("B");
    auto& o = object("Labels");
    auto& t = add<game::Textos>(o, [&](game::Textos& x) {
        x.textos.push_back(entry(a));
        x.textos.push_back(entry(b));
    });
    step();
    ASSERT_EQ(a.text, "PLAY");
    kv().set_int("idioma", 4);
    // The language changed after the labels were first written. Ejecutar(1) reads it anew but
    // writes only the second entry, so the first still says PLAY.
    t.Ejecutar(1);
    EXPECT_EQ(a.text, "PLAY");
    EXPECT_EQ(b.text, "SPIELEN");
    // Rewrites all entries. English was applied first, so if its flag had stayed set it would win
    // over 4 and the label would not turn German.
    t.UpdateLanguaje();
    EXPECT_EQ(a.text, "SPIELEN") << "Texts clears its flags each time";
    // The valid entries here are 0 and 1.
    t.Ejecutar(5);  // no such entry: logged, nothing written
    EXPECT_TRUE(log::contains("no entry 5"));
}

}  // namespace
