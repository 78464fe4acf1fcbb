// The saved game in memory and in the store: loading, the writers, the new-game reset and the
// checkpoint save point.
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "shell_fixture.h"
#include "support/full_disk.h"

#include <unistd.h>

#include <filesystem>

#include <functional>
#include <string>

using namespace engine;
using game::SaveLoad;
using shell_test::ShellTest;

namespace {

// A copy of SaveLoad's static state. The member order matters, because current() and held fill it
// by position: swapping two of the ints would still compile and would quietly mix up their values.
struct Fields {
    int nivel = 0, juego = 0, vela = 0, slotVela = 0, venda = 0, slotVenda = 0, agua = 0, slotAgua = 0;
    float duracion = 0;
    bool tutorial = false;
};

Fields current() {
    return {SaveLoad::nivel, SaveLoad::juego,     SaveLoad::vela,     SaveLoad::slotVela, SaveLoad::venda,
            SaveLoad::slotVenda, SaveLoad::agua, SaveLoad::slotAgua, SaveLoad::duracion, SaveLoad::tutorial};
}

void set(const Fields& f) {
    SaveLoad::nivel = f.nivel;
    SaveLoad::juego = f.juego;
    SaveLoad::vela = f.vela;
    SaveLoad::slotVela = f.slotVela;
    SaveLoad::venda = f.venda;
    SaveLoad::slotVenda = f.slotVenda;
    SaveLoad::agua = f.agua;
    SaveLoad::slotAgua = f.slotAgua;
    SaveLoad::duracion = f.duracion;
    SaveLoad::tutorial = f.tutorial;
}

// Compares with EXPECT and not ASSERT, so one run shows each field that differs, and the trace
// adds the case's name to those failures.
void expect_fields(const Fields& want, const std::string& why) {
    Fields got = current();
    SCOPED_TRACE(why);
    EXPECT_EQ(got.nivel, want.nivel);
    EXPECT_EQ(got.juego, want.juego);
    EXPECT_EQ(got.vela, want.vela);
    EXPECT_EQ(got.slotVela, want.slotVela);
    EXPECT_FLOAT_EQ(got.duracion, want.duracion);
    EXPECT_EQ(got.venda, want.venda);
    EXPECT_EQ(got.slotVenda, want.slotVenda);
    EXPECT_EQ(got.agua, want.agua);
    EXPECT_EQ(got.slotAgua, want.slotAgua);
    EXPECT_EQ(got.tutorial, want.tutorial);
}

// One run of Cargar: stored fills the store, before goes into memory, and after is the whole state
// expected, so fields that should be left alone are checked as well.
struct LoadCase {
    const char* name;
    std::function<void(Store&)> stored;
    Fields before;  // in memory when Cargar runs
    Fields after;
};

// A run that already holds some state, so "left as it was" can be told from "read as 0".
const Fields held{2, 5, 3, 4, 1, 6, 2, 7, 40.0f, true};

class CargarTest : public ShellTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(CargarTest, ReadsTheStoreIntoTheState) {
    const LoadCase& c = GetParam();
    c.stored(kv());
    set(c.before);
    SaveLoad::Cargar();
    expect_fields(c.after, c.name);
}

// Takes f by value, so the change is made to a copy and held stays the same for the other cases.
Fields with(Fields f, const std::function<void(Fields&)>& change) {
    change(f);
    return f;
}

// With held as the start, a missing key leaves the field as it was, apart from the tutorial flag,
// which turns false without its key. The candle also differs from water: casillaVela alone is read
// and sets count and burn time to 0, while casillaAgua alone changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Stores, CargarTest,
    ::testing::Values(
        LoadCase{"empty store, fresh run", [](Store&) {}, Fields{}, Fields{}},
        LoadCase{"empty store keeps what the run holds but the tutorial", [](Store&) {}, held,
                 with(held, [](Fields& f) { f.tutorial = false; })},
        LoadCase{"escena 0 is ignored", [](Store& s) { s.set_int("escena", 0); }, held,
                 with(held, [](Fields& f) { f.tutorial = false; })},
        LoadCase{"escena 4 is ignored", [](Store& s) { s.set_int("escena", 4); }, held,
                 with(held, [](Fields& f) { f.tutorial = false; })},
        LoadCase{"escena 3 and juego 9",
                 [](Store& s) {
                     // A level of 3 is taken over, whereas the stored 0 and 4 in the cases above
                     // leave held's nivel at 2.
                     s.set_int("escena", 3);
                     s.set_int("juego", 9);
                     s.set_string("tutorial", "tutorial");
                 },
                 Fields{}, with(Fields{}, [](Fields& f) { f.nivel = 3; f.juego = 9; f.tutorial = true; })},
        LoadCase{"casillaVela without cantidadVela reads 0 candles and no burn time",
                 [](Store& s) { s.set_int("casillaVela", 8); }, held,
                 with(held, [](Fields& f) { f.slotVela = 8; f.vela = 0; f.duracion = 0; f.tutorial = false; })},
        LoadCase{"a burn time alone", [](Store& s) { s.set_float("duracionVela", 12.5f); }, held,
                 with(held, [](Fields& f) { f.duracion = 12.5f; f.tutorial = false; })},
        LoadCase{"candles, bandages and water",
                 [](Store& s) {
                     // The slots 1, 2, 3 and the counts 4, 3, 5 differ from item to item, so a key
                     // read into the wrong item's field fails the case.
                     s.set_int("casillaVela", 1);
                     s.set_int("cantidadVela", 4);
                     s.set_float("duracionVela", 60.0f);
                     s.set_int("casillaVenda", 2);
                     s.set_int("cantidadVenda", 3);
                     s.set_int("casillaAgua", 3);
                     s.set_int("cantidadAgua", 5);
                 },
                 Fields{}, with(Fields{}, [](Fields& f) {
                     f.slotVela = 1; f.vela = 4; f.duracion = 60; f.slotVenda = 2; f.venda = 3; f.slotAgua = 3; f.agua = 5;
                 })},
        LoadCase{"water at 0 reads empty",
                 [](Store& s) {
                     // A stored count of 0 clears the slot too: held's agua 2 and slotAgua 7 both
                     // become 0, and the stored slot 3 is not taken over.
                     s.set_int("casillaAgua", 3);
                     s.set_int("cantidadAgua", 0);
                 },
                 held, with(held, [](Fields& f) { f.agua = 0; f.slotAgua = 0; f.tutorial = false; })},
        LoadCase{"a water slot without a count is not read", [](Store& s) { s.set_int("casillaAgua", 3); }, held,
                 with(held, [](Fields& f) { f.tutorial = false; })},
        LoadCase{"bandages at 0 read empty",
                 [](Store& s) {
                     // Bandages follow the same rule as water: held's venda 1 and slotVenda 6
                     // become 0 in spite of the stored slot 4.
                     s.set_int("casillaVenda", 4);
                     s.set_int("cantidadVenda", 0);
                 },
                 held, with(held, [](Fields& f) { f.venda = 0; f.slotVenda = 0; f.tutorial = false; })}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- writers ------------------------------------------------------------------------------------

struct VelaCase {
    // vela and duracion are the state in memory when SaveVela runs, and stored_count is what an
    // earlier save left behind.
    int vela;
    float duracion;
    int stored_count;  // -1: no candle saved before
    // The two flags are separate because the burn time can be written without the count, as in the
    // 1.6 case.
    bool writes_count;
    bool writes_duration;
};

class SaveVelaTest : public ShellTest, public ::testing::WithParamInterface<VelaCase> {};

TEST_P(SaveVelaTest, WritesWhatTheCandleRuleSays) {
    const VelaCase& c = GetParam();
    // Seeds an earlier save. Its burn time of 90 matches no case's duracion, so a SaveVela that
    // wrote nothing would be noticed. The save() leaves nothing pending, so the check after
    // SaveVela concerns that call alone.
    if (c.stored_count >= 0) {
        kv().set_int("casillaVela", 6);
        kv().set_int("cantidadVela", c.stored_count);
        kv().set_float("duracionVela", 90.0f);
        kv().save();
    }
    SaveLoad::vela = c.vela;
    SaveLoad::slotVela = 6;
    SaveLoad::duracion = c.duracion;
    SaveLoad::SaveVela();
    EXPECT_FALSE(kv().has_pending()) << "every write of the candle flushes";
    if (c.writes_count) {
        // The default of -1 tells a missing key from a stored 0, which is a valid count here.
        EXPECT_EQ(kv().get_int("cantidadVela", -1), c.vela);
        EXPECT_EQ(kv().get_int("casillaVela", -1), 6);
    } else if (c.stored_count < 0) {
        // With no earlier save and no write expected, the key must be absent. A stored 0 would not
        // do, because Cargar treats a count of 0 differently from no count.
        EXPECT_FALSE(kv().has_key("cantidadVela"));
        EXPECT_FALSE(kv().has_key("casillaVela"));
    }
    if (c.writes_duration) {
        EXPECT_FLOAT_EQ(kv().get_float("duracionVela", -1), c.duracion);
    } else if (c.stored_count < 0) {
        EXPECT_FALSE(kv().has_key("duracionVela"));
    }
}

INSTANTIATE_TEST_SUITE_P(Candle, SaveVelaTest,
                         ::testing::Values(VelaCase{0, 1.5f, -1, false, false},  // nothing at 1.5
                                           VelaCase{0, 1.6f, -1, false, true},   // only the burn time
                                           VelaCase{3, 20.0f, -1, true, true},
                                           VelaCase{0, 1.0f, 2, true, true},     // used up: count 0 written
                                           VelaCase{0, 30.0f, 2, true, true}));

// With no earlier water save there is no old count to replace, so a count of 0 writes neither key,
// not even the slot of 2. After an earlier save the 0 is written, as the next test shows.
TEST_F(ShellTest, SaveAguaWithNoneHeldAndNothingSavedWritesNothing) {
    SaveLoad::agua = 0;
    SaveLoad::slotAgua = 2;
    SaveLoad::SaveAgua();
    EXPECT_FALSE(kv().has_key("cantidadAgua"));
    EXPECT_FALSE(kv().has_key("casillaAgua"));
    EXPECT_FALSE(kv().has_pending());
}

// A stack used up after a save must not come back, in this run or the next.
TEST_F(ShellTest, UsedUpConsumablesStayGoneAfterReload) {
    SaveLoad::vela = 2;
    SaveLoad::slotVela = 1;
    SaveLoad::duracion = 50;
    SaveLoad::venda = 3;
    SaveLoad::slotVenda = 2;
    SaveLoad::agua = 4;
    SaveLoad::slotAgua = 3;
    SaveLoad::SaveVela();
    SaveLoad::SaveVenda();
    SaveLoad::SaveAgua();
    // Confirms that the first save arrived, since the zeros written later matter only where they
    // replace a stored count.
    ASSERT_EQ(kv().get_int("cantidadAgua"), 4);

    // All used; the candle burnt down too.
    SaveLoad::vela = 0;
    // A burn time of 0.5 with no candle held would not be written to an empty store, so finding it
    // there below depends on the earlier save.
    SaveLoad::duracion = 0.5f;
    SaveLoad::venda = 0;
    SaveLoad::agua = 0;
    SaveLoad::SaveVela();
    SaveLoad::SaveVenda();
    SaveLoad::SaveAgua();
    EXPECT_FALSE(kv().has_pending());
    EXPECT_EQ(kv().get_int("cantidadVela", -1), 0);
    EXPECT_FLOAT_EQ(kv().get_float("duracionVela", -1), 0.5f);
    EXPECT_EQ(kv().get_int("cantidadVenda", -1), 0);
    EXPECT_EQ(kv().get_int("cantidadAgua", -1), 0);

    // The same run loading a scene, with the old counts still in memory.
    SaveLoad::vela = 2;
    SaveLoad::venda = 3;
    SaveLoad::agua = 4;
    // The stored zeros have to replace the 2, 3 and 4 in memory. Had SaveAgua skipped its write,
    // the store would still say 4 and the used-up water would be back.
    SaveLoad::Cargar();
    EXPECT_EQ(SaveLoad::vela, 0);
    EXPECT_EQ(SaveLoad::venda, 0);
    EXPECT_EQ(SaveLoad::agua, 0);

    // The next run.
    SaveLoad::reset_defaults();
    // reset_defaults takes the place of a restart, so this load starts from the defaults and not
    // from the counts of the run before.
    SaveLoad::Cargar();
    EXPECT_EQ(SaveLoad::vela, 0);
    EXPECT_FLOAT_EQ(SaveLoad::duracion, 0.5f);
    EXPECT_EQ(SaveLoad::venda, 0);
    EXPECT_EQ(SaveLoad::agua, 0);
}

TEST_F(ShellTest, GuardarWritesLevelAndCheckpointAndFlushes) {
    SaveLoad::nivel = 2;
    SaveLoad::juego = 7;
    // Guardar's flush covers the whole store, so this unrelated write must no longer be pending
    // afterwards either.
    kv().set_int("sensibilidad", 3);  // pending before
    SaveLoad::Guardar();
    EXPECT_EQ(kv().get_int("escena"), 2);
    EXPECT_EQ(kv().get_int("juego"), 7);
    EXPECT_FALSE(kv().has_pending());

    SaveLoad::tutorial = true;
    SaveLoad::SaveTutorial();
    EXPECT_EQ(kv().get_string("tutorial"), "tutorial");
    // Nothing was pending after Guardar, so what is pending now comes from SaveTutorial. The mark
    // reaches the disk with a later save.
    EXPECT_TRUE(kv().has_pending()) << "the tutorial mark does not flush";
}

TEST_F(ShellTest, NewGameDeletesProgressAndKeepsSlotsToolsAndSettings) {
    const char* deleted[] = {"escena", "juego", "cantidadVela", "duracionVela", "cantidadAgua", "cantidadVenda", "tutorial"};
    const char* kept[] = {"casillaVela",   "casillaVenda",  "casillaAgua",  "casillaHacha", "posHachaX",
                          "posHachaY",     "casillaLlaveGaso", "posLlaveGasoX", "idioma",   "sensibilidad",
                          "dificultad",    "calidad",       "fps",          "concentimiento"};
    for (const char* k : deleted) kv().set_int(k, 3);
    // The loop gave this key an int like the others. It is set again as a string, which is the
    // form SaveTutorial writes.
    kv().set_string("tutorial", "tutorial");
    for (const char* k : kept) kv().set_int(k, 1);
    // Flushes the set-up, so that the pending check after Eliminar sees the deletions and not
    // these writes.
    kv().save();
    set(held);

    // Eliminar acts on both sides: it deletes the progress keys from the store and puts the state
    // in memory, held until now, back to the defaults.
    SaveLoad::Eliminar();
    for (const char* k : deleted) EXPECT_FALSE(kv().has_key(k)) << k;
    for (const char* k : kept) EXPECT_TRUE(kv().has_key(k)) << k;
    EXPECT_TRUE(kv().has_pending()) << "the reset leaves the flush to the next save";
    expect_fields(Fields{}, "after the reset");

    // The next load finds the candle slot without count or burn time.
    SaveLoad::Cargar();
    // casillaVela survived the reset with its value of 1, so the slot comes back while count and
    // burn time read 0. The bandage and water slots are still stored too, but without their counts
    // the amounts stay 0.
    EXPECT_EQ(SaveLoad::slotVela, 1);
    EXPECT_EQ(SaveLoad::vela, 0);
    EXPECT_FLOAT_EQ(SaveLoad::duracion, 0);
    EXPECT_EQ(SaveLoad::venda, 0);
    EXPECT_EQ(SaveLoad::agua, 0);
}

// ---- the kept instance --------------------------------------------------------------------------

const char* save_scene = R"({"objects": [{"id": "save", "name": "Save", "components": [{"type": "SaveLoad"}]}]})";

TEST_F(ShellTest, ASecondSaveLoadRemovesItsObjectAndStillReloads) {
    // Stored before the scene is loaded, because the component reads the store as it comes up and
    // must find the 4 there.
    kv().set_int("juego", 4);
    ASSERT_TRUE(load(save_scene));
    step();
    SaveLoad* first = SaveLoad::instancia.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().survives_scene_load());
    EXPECT_EQ(SaveLoad::juego, 4);

    // This changes the store alone. The state in memory keeps its 4 until something loads again,
    // so a 9 there proves that the second SaveLoad did so, although it is not the one that stays.
    kv().set_int("juego", 9);
    kv().set_int("escena", 2);
    ASSERT_TRUE(world->scenes().load_scene_from_string("second", save_scene));
    // Checked before the step, so the reload has to happen during the scene load. The number of
    // instances is checked after the step.
    EXPECT_EQ(SaveLoad::juego, 9) << "the newcomer reloaded the state";
    EXPECT_EQ(SaveLoad::nivel, 2);
    EXPECT_EQ(SaveLoad::instancia.get(), first);
    step();
    auto all = world->find_objects_of_type<SaveLoad>(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
}

// ---- guardarDatos -------------------------------------------------------------------------------

class GuardarDatosTest : public ShellTest {
protected:
    // Creates the message and its text first, because the save point is given pointers to both.
    // After it returns, the message object is inactive and the label disabled. A test may call it
    // again: new objects are made, and label, message and point move on to them.
    void make() {
        auto& msg = object("Saving");
        label = &msg.add_component<Text>();
        message = &msg;
        auto& o = object("SavePoint");
        point = &add<game::guardarDatos>(o, [&](game::guardarDatos& g) {
            g.texto = label;
            g.textoGameObj = &msg;
        });
    }
    // The text can be seen only if the object is active and the label enabled. A false result
    // therefore means that at least one of the two is off.
    bool shown() const { return message->active_self() && label->enabled(); }

    Text* label = nullptr;
    Object* message = nullptr;
    game::guardarDatos* point = nullptr;
};

TEST_F(GuardarDatosTest, ShowsSavingForThreeScaledSecondsAndHoldsWhilePaused) {
    make();
    EXPECT_FALSE(message->active_self());
    EXPECT_FALSE(label->enabled());
    SaveLoad::nivel = 1;
    // The argument becomes juego, while the stored escena is taken from nivel, which must be set
    // before the call.
    point->Guardar(3);
    EXPECT_TRUE(shown());
    EXPECT_EQ(label->text, "SAVING...");
    EXPECT_EQ(SaveLoad::juego, 3);
    EXPECT_EQ(kv().get_int("juego"), 3);
    EXPECT_EQ(kv().get_int("escena"), 1);
    EXPECT_FALSE(kv().has_pending());

    run_for(1.0f);
    Time::set_time_scale(0.0f);
    run_for(10.0f);
    EXPECT_TRUE(shown()) << "paused: no scaled time passes";
    Time::set_time_scale(1.0f);
    // Scaled time so far is 1.0 before the pause and 1.9 after it, 2.9 in all and just short of
    // three seconds. The next 0.2 brings it to 3.1, past the end. The 10 seconds at scale 0 add
    // nothing.
    run_for(1.9f);
    EXPECT_TRUE(shown());
    run_for(0.2f);
    EXPECT_FALSE(shown());
}

TEST_F(GuardarDatosTest, MessageFollowsTheStoredLanguage) {
    struct Case {
        int idioma;
        const char* want;
    };
    // 42 and -3 have no text of their own and fall back to the English one.
    for (Case c : {Case{1, "GUARDANDO..."}, Case{7, "保存..."}, Case{8, "PENGHEMATAN..."}, Case{42, "SAVING..."},
                   Case{-3, "SAVING..."}}) {
        kv().set_int("idioma", c.idioma);
        // Each case gets a new label, so a text left over from the case before cannot satisfy the
        // check.
        make();
        point->Guardar(1);
        EXPECT_EQ(label->text, c.want) << "idioma " << c.idioma;
    }
}

// On a full disk the checkpoint does not reach the file: the player is told so in their
// language, never shown "SAVING...", and the next save with room saves it.
TEST_F(GuardarDatosTest, AFailedSaveSaysSoInThePlayersLanguage) {
    // The process id keeps test processes running side by side out of each other's directory, and
    // remove_all clears what an earlier process with the same id may have left.
    const auto dir = std::filesystem::temp_directory_path() / ("candlelight-full-disk-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Assigning to store below destroys the Store it held, so the global pointer is cleared first
    // and does not point at a destroyed object in between.
    engine::Store::set_current(nullptr);
    store = std::make_unique<engine::Store>(dir / "store.sqlite3");
    engine::Store::set_current(store.get());
    // A store without a file behind it would not notice a full disk, and the failure cases would
    // test nothing.
    ASSERT_TRUE(kv().persistent());
    struct Case {
        int idioma;
        const char* says;
    };
    for (Case c : {Case{0, "COULD NOT SAVE"}, Case{1, "NO SE PUDO GUARDAR"}, Case{2, "НЕ УДАЛОСЬ СОХРАНИТЬ"},
                   Case{7, "保存失败"}, Case{8, "GAGAL MENYIMPAN"}}) {
        SCOPED_TRACE(c.idioma);
        kv().set_int("idioma", c.idioma);
        // The language is flushed while there is still room, which leaves the checkpoint as the
        // write that has to fail.
        kv().save();
        make();
        SaveLoad::nivel = 2;
        // The text, its visibility and the log entry are joined into one string, so a single
        // comparison covers all three. For idioma 1 it must be "NO SE PUDO GUARDAR, shown,
        // logged".
        std::string seen = test_support::on_a_full_disk([&] {
            point->Guardar(5);
            return label->text + (shown() ? ", shown" : ", hidden") +
                   (log::contains("checkpoint 5 was not saved", log::Level::error) ? ", logged" : "");
        });
        EXPECT_EQ(seen, std::string(c.says) + ", shown, logged");
    }
    // With room again the same save point saves, and says so.
    point->Guardar(5);
    // The loop ended with idioma 8 stored, so the success text is expected in that language.
    EXPECT_EQ(label->text, "PENGHEMATAN...");
    // A second Store on the same file shows what has reached the disk, and not what the first one
    // may hold in memory.
    engine::Store reread(dir / "store.sqlite3");
    EXPECT_EQ(reread.get_int("juego"), 5);
    EXPECT_EQ(reread.get_int("escena"), 2);
    // The order matters: the global pointer is cleared before its store is destroyed, and the
    // store is gone before its directory is deleted.
    engine::Store::set_current(nullptr);
    store.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(ShellTest, SaveCheckStoresTheToggle) {
    auto& s = object("Toggle").add_component<game::SaveCheck>();
    s.saveCheck(true);
    EXPECT_TRUE(s.activado);
    EXPECT_EQ(kv().get_int("saveCheck", -1), 1);
    s.saveCheck(false);
    // Switching off writes a 0 and does not remove the key, which would give the default of -1
    // here.
    EXPECT_EQ(kv().get_int("saveCheck", -1), 0);
    EXPECT_FALSE(kv().has_pending());
}

TEST_F(ShellTest, PruebaEscenaMarksTheSavedGame) {
    auto& p = object("Test").add_component<game::pruebaEscena>();
    // No save() follows this call, so the pending check below shows that guardar flushes by
    // itself.
    p.guardar();
    EXPECT_EQ(kv().get_int("juegoGuardado"), 1);
    EXPECT_FALSE(kv().has_pending());
}

}  // namespace
