/*
 * Runs the message panel and types text onto it. A controlTexto, once enabled, looks at the shared
 * Papel: it shows its messages if the panel is free, waits for its turn if it is marked
 * importante, and otherwise gives up. Escribir claims the panel, runs the message objects one
 * after another through Rutina, then hides the panel and releases it, while SumarTiempo publishes
 * the time still to go. Message objects shown again are sent "Reset", which both typewriters
 * register. The two typewriters differ in how they advance: autoWriter in a routine that widens a
 * prefix of the story, AutoWriter in update by counted intervals. The codec at the top loads the
 * text files that both can read.
 */
#include "shell/messages.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/utf8.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

// Clears the result first, so a failed load leaves null and never a half-read text. A JSON null
// counts as success and also yields null, which is why the typewriters test their file pointers
// before use. An inline object takes priority over the path form; its name is optional and falls
// back to "inline".
bool Codec<std::shared_ptr<game::TextFile>>::load(std::shared_ptr<game::TextFile>& out, const Json& j,
                                                  LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    if (j.is_object() && j.contains("text") && j["text"].is_string()) {
        out = std::make_shared<game::TextFile>();
        out->name = "inline";
        if (j.contains("name")) {
            if (!j["name"].is_string()) {
                ctx.error("an inline text's \"name\" must be a string, got " + engine::json_kind(j["name"]));
                out.reset();
                return false;
            }
            out->name = j["name"].get<std::string>();
        }
        out->text = j["text"].get<std::string>();
        return true;
    }
    if (!j.is_string()) {
        ctx.error("expected a text file path or {\"text\": ...}, got " + json_kind(j));
        return false;
    }
    std::filesystem::path rel = j.get<std::string>();
    // The texts folder is tried first and the assets root second, so a file of the same relative
    // path under texts wins. Binary mode keeps the bytes as they are in the file, line endings
    // included.
    std::filesystem::path file = ctx.assets() / "texts" / rel;
    if (!std::filesystem::exists(file)) file = ctx.assets() / rel;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ctx.error("text file \"" + rel.string() + "\" not found under assets/texts");
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = std::make_shared<game::TextFile>();
    // The name is the file name without folder or extension: "intro/day1.txt" becomes "day1".
    out->name = rel.stem().string();
    out->text = ss.str();
    return true;
}

}  // namespace engine

namespace game {

using engine::Object;
using engine::Ref;
using engine::Time;

// ---- panel --------------------------------------------------------------------------------------

void CleanText::Clean() {
    // Each reference is optional, so a panel wired only in part still has its remaining pieces
    // reset. Both Papel fields go back together, because Check reads ocupado to decide and
    // tiempoEspera to know how long to wait.
    if (fadeBarra* b = barra.get()) b->fadeOut();
    if (engine::Text* t = paper.get()) t->text.clear();
    if (Papel* p = papel.get()) {
        p->tiempoEspera = 0.0f;
        p->ocupado = false;
    }
}

// ---- controlTexto -------------------------------------------------------------------------------

void controlTexto::awake() {
    // The flags must be settled first, since the loop below destroys each idiomaControl object
    // whose flag is off. The loop ends at the shorter of the two lists, so extra objects are left
    // alone.
    apply_language_flag(lenguaje);
    for (std::size_t i = 0; i < idiomaControl.size() && i < lenguaje.size(); ++i)
        if (!lenguaje[i])
            if (Object* o = idiomaControl[i].get()) world().destroy(*o);
    if (engine::Text* t = paper.get()) t->set_enabled(true);
    // With active left at false the object hides itself here, and the message waits until
    // something activates it and on_enable starts Check.
    object().set_active(active);
}

void controlTexto::on_enable() { start_routine(Check(), "Check"); }

// Index 0 and any value without a case fall to the English list. The list is returned by
// reference, so Rutina and the final sweep in Escribir work on the same objects.
std::vector<Ref<Object>>& controlTexto::objetos() {
    switch (first_language(lenguaje)) {
        case 1: return objetoEsp;
        case 2: return objetoRus;
        case 3: return objetoPor;
        case 4: return objetoAle;
        case 5: return objetoIta;
        case 6: return objetoFra;
        case 7: return objetoChi;
        case 8: return objetoHin;
        default: return objetoIng;
    }
}

// One-shot messages (destruir) are removed for good; the others are only hidden so they can be
// shown again.
void controlTexto::hide_or_destroy(Object& o) {
    if (destruir)
        world().destroy(o);
    else
        o.set_active(false);
}

// Chooses between three outcomes. A free panel, or no Papel at all, shows the message at once; a
// busy one makes an important message wait and an ordinary one drop out, hiding or destroying its
// own object without having been shown.
engine::Routine controlTexto::Check() {
    Papel* p = papel.get();
    if (!p || !p->ocupado) {
        start_routine(Escribir(), "Escribir");
        co_return;
    }
    if (importante) {
        // Waits out the busy panel and then shows without asking again.
        co_await engine::wait_seconds(p->tiempoEspera + 0.8f);
        start_routine(Escribir(), "Escribir");
        co_return;
    }
    if (destruir)
        world().destroy(object());
    else
        object().set_active(false);
}

engine::Routine controlTexto::Escribir() {
    // The panel is claimed before the first wait, so another message checking during the fade-in
    // already sees it busy.
    if (Papel* p = papel.get()) p->ocupado = true;
    // Started ahead of the waits because it computes tiempoTotal, which the long wait below reads.
    start_routine(SumarTiempo(), "SumarTiempo");
    co_await engine::wait_seconds(0.1f);
    if (fadeBarra* b = barra.get()) b->fadeIn();
    if (Object* o = papelPrincipal.get()) o->set_active(true);
    co_await engine::wait_seconds(1.0f);
    // A sequence still running under this name is stopped first, so two never switch the same
    // objects at once.
    stop_routine("Rutina");
    start_routine(Rutina(), "Rutina");
    co_await engine::wait_seconds(tiempoTotal);
    stop_routine("Rutina");
    // The last object's own wait may end a frame after the total: hide them all here.
    for (auto& r : objetos())
        if (Object* o = r.get()) hide_or_destroy(*o);
    if (fadeBarra* b = barra.get()) b->fadeOut();
    co_await engine::wait_seconds(0.5f);
    // From here to the release there is no wait, so the panel is hidden and emptied before any
    // other routine can see it free.
    if (Papel* p = papel.get()) p->tiempoEspera = 0.0f;
    if (Object* o = papelPrincipal.get()) o->set_active(false);
    if (engine::Text* t = paper.get()) t->text.clear();
    if (Papel* p = papel.get()) p->ocupado = false;
    if (destruir) {
        world().destroy(object());
    } else {
        // Counts completed showings. Rutina uses it to tell a repeat from the first time; a
        // destroyed message has no repeat and needs no count.
        ++cantidad;
        object().set_active(false);
    }
}

// Shows each object for its own time and hides it before the next. Times pair with objects by
// index, and a missing one counts as 0: with three objects and tiempo {2, 3}, the third gets no
// waiting time of its own.
engine::Routine controlTexto::Rutina() {
    auto& objs = objetos();
    for (std::size_t i = 0; i < objs.size(); ++i) {
        Ref<Object> o = objs[i];
        if (o) {
            o->set_active(true);
            // On the first showing autoWriter::start begins the typing itself; only later showings
            // need the message to pick a text and type again.
            if (cantidad > 0) o->send_message("Reset");
        }
        co_await engine::wait_seconds(i < tiempo.size() ? tiempo[i] : 0.0f);
        // Tested again after the wait, since the object may have been destroyed in the meantime.
        if (o) hide_or_destroy(*o);
    }
}

// The sum starts from zero at each showing, otherwise repeats would add up. The remaining time is
// written to the Papel every frame, so a message that arrives halfway waits only for what is left.
engine::Routine controlTexto::SumarTiempo() {
    tiempoTotal = 0.0f;
    for (float t : tiempo) tiempoTotal += t;
    float restante = tiempoTotal + 1.3f;
    if (Papel* p = papel.get()) p->tiempoEspera = restante;
    while (restante > 0.0f) {
        co_await engine::next_frame();
        restante -= Time::delta();
        if (Papel* p = papel.get()) p->tiempoEspera = restante;
    }
}

// ---- autoWriter ---------------------------------------------------------------------------------

int autoWriter::text_count() const {
    // Files take precedence: as soon as myTextFile has one entry, myText is ignored, both here and
    // in text_at.
    return !myTextFile.empty() ? static_cast<int>(myTextFile.size()) : static_cast<int>(myText.size());
}

// An index out of range or an empty file slot gives an empty story, which PlayText treats as
// already finished.
std::string autoWriter::text_at(int i) const {
    if (!myTextFile.empty()) {
        if (i < 0 || i >= static_cast<int>(myTextFile.size()) || !myTextFile[i]) return {};
        return myTextFile[i]->text;
    }
    if (i < 0 || i >= static_cast<int>(myText.size())) return {};
    return myText[i];
}

void autoWriter::awake() {
    int n = text_count();
    // Two or more texts switch random on whatever the scene says. With fewer, the flag keeps its
    // value and the first text is used.
    if (n >= 2) {
        random = true;
        amount = engine::Random::range(0, n);
    } else {
        amount = 0;
    }
    story = text_at(amount);
    if (engine::Text* t = texto.get()) t->text.clear();
    object().set_active(false);
}

void autoWriter::start() {
    if (engine::Text* t = texto.get()) t->text.clear();
    start_routine(PlayText(), "PlayText");
}

// Picks the text for a repeat showing. The shown text must be cleared before PlayText starts,
// because that routine stops as soon as the displayed length reaches the story's.
void autoWriter::Reset() {
    int n = text_count();
    int index = 0;
    if (random && n > 0) {
        index = engine::Random::range(0, n);
        // A repeated draw moves to a neighbour that is still in range. With three texts, drawing 2
        // after 2 gives 1, and drawing 0 after 0 gives 1.
        if (index == lastNumber) index = index == n - 1 ? index - 1 : index + 1;
    }
    amount = index;
    story = text_at(index);
    if (engine::Text* t = texto.get()) t->text.clear();
    // Started by name, so it depends on the "PlayText" routine registered at the end of the file.
    start_routine("PlayText");
}

// Remembers the index for the next Reset, then grows a fractional character count and shows that
// much of the story. At velocidad 100 and a 0.02 s frame the count rises by 2 characters. Taking a
// prefix each time, instead of appending, lets slow speeds build up fractions over several frames.
engine::Routine autoWriter::PlayText() {
    lastNumber = amount;
    float count = 0.0f;
    const float length = static_cast<float>(engine::utf8::length(story));
    while (true) {
        engine::Text* t = texto.get();
        // Lengths are taken with the UTF-8 helpers, not in bytes, so they agree with the prefix
        // cut below for accented or Chinese text.
        if (!t || engine::utf8::length(t->text) >= engine::utf8::length(story)) co_return;
        count = std::clamp(count + velocidad * Time::delta(), 0.0f, length);
        t->text = engine::utf8::prefix(story, static_cast<std::size_t>(std::nearbyint(count)));
        co_await engine::next_frame();
    }
}

// ---- AutoWriter ---------------------------------------------------------------------------------

namespace {
// An empty string would be found in every set, hence the first test. The search is for the whole
// UTF-8 sequence of one character.
bool has_char(const std::string& set, const std::string& ch) { return !ch.empty() && set.find(ch) != std::string::npos; }
}  // namespace

// The code is a direct index into the table, so callers may pass only 0 to 4.
void AutoWriter::error(int code) const {
    static const char* what[] = {" Special Sound Not Found!", " Type Sound Not Found!", " Text File Not Found!",
                                 " Text Mesh Not Found!", " Chain Not Found!"};
    engine::log::error("Auto Writer ERROR CODE: {} {}{}", code, name(), what[code]);
}

void AutoWriter::load_text() {
    if (!MyTextFile) {
        error(2);
        // Nothing to type: a length from the scene must not index past an empty list.
        LoadedText.clear();
        chars_.clear();
        TextLength = 0;
        return;
    }
    LoadedText = MyTextFile->text;
    chars_.clear();
    // Splitting into code points lets CurrentIndex step by character, so a multibyte letter is
    // never appended in pieces. TextLength from the scene is overwritten with the real count.
    for (char32_t cp : engine::utf8::decode(LoadedText)) chars_.push_back(engine::utf8::encode(cp));
    TextLength = static_cast<int>(chars_.size());
}

void AutoWriter::start() {
    // Set to the opposite of TextActive so that the first update sees a difference and brings the
    // Text's enabled state into line.
    IsRunning = !TextActive;
    load_text();
    if (ClearTextMeshStringAtStart) {
        if (engine::Text* t = TextMeshLink.get())
            t->text.clear();
        else
            error(3);
    }
    // The wait in update lasts while the timer is at or below StartDelay, so a zero delay needs a
    // timer above it to start typing on the first update.
    if (StartDelay <= 0.0f) StartDelayTimer = 1.0f;
    // The next writer is silenced now and stays off until this one has finished and wakes it.
    if (ChainNext) {
        if (AutoWriter* next = NextChain.get())
            next->TurnOffForChain();
        else
            error(4);
    }
}

// Goes through the stages in order: match the Text's visibility, sit out the start delay, type,
// then hand over to the chain. A looping writer always returns from the typing stage, so it never
// reaches the hand-over.
void AutoWriter::update() {
    if (TextActive != IsRunning)
        if (engine::Text* t = TextMeshLink.get()) {
            t->set_enabled(TextActive);
            IsRunning = TextActive;
        }
    if (!TextActive) return;
    if (StartDelayTimer <= StartDelay) {
        StartDelayTimer += StartDelayGlobal ? Time::unscaled_delta() : Time::delta();
        return;
    }
    if (LoopTextRead || CurrentIndex < typable()) {
        IntervalTimer += TypeIntervalGLobal ? Time::unscaled_delta() : Time::delta();
        SoundHasBeenMadeThisFrame = false;
        if (TypeInterval <= 0.0f) {
            // No interval: everything left at once rather than a step loop that never ends.
            IntervalTimer = 0.0f;
            // A loop that does not clear would append the whole text again every frame: the
            // text, once out, stays as it is.
            if (CurrentIndex >= typable() && LoopTextRead && LoopClear) restart_loop();
            while (CurrentIndex < typable()) type_char();
            return;
        }
        // A long frame catches up in several steps and the remainder carries over: with an
        // interval of 0.2 and 0.5 accumulated, two steps run and about 0.1 is kept. The sound flag
        // was cleared once above, so these steps share a single sound.
        while (IntervalTimer > TypeInterval) {
            IntervalTimer -= TypeInterval;
            type_step();
        }
        return;
    }
    AutoWriter* next = NextChain.get();
    // Testing that the next writer is inactive keeps it from being rewound every frame while this
    // one stays on.
    if (ChainNext && next && !next->TextActive) {
        next->TextActive = true;
        next->ResetReadOut();
        TextActive = !TurnSelfOffIfCallChain;
    }
}

// TextLength can be set in the scene; never past the characters there are.
int AutoWriter::typable() const { return std::min(TextLength, static_cast<int>(chars_.size())); }

void AutoWriter::type_step() {
    if (TypeWholeWords)
        type_word();
    else
        type_char();
}

void AutoWriter::restart_loop() {
    if (LoopClear)
        if (engine::Text* t = TextMeshLink.get()) t->text.clear();
    CurrentIndex = 0;
}

// At the end of a looping text the step only rewinds and types nothing, so the restart costs one
// interval. The index advances even without a Text, so the run still finishes.
void AutoWriter::type_char() {
    if (CurrentIndex < typable()) {
        const std::string& ch = chars_[CurrentIndex];
        play_sound(ch);
        if (engine::Text* t = TextMeshLink.get()) t->text += ch;
        ++CurrentIndex;
    } else if (LoopTextRead) {
        restart_loop();
    }
}

void AutoWriter::type_word() {
    if (CurrentIndex >= typable()) {
        if (LoopTextRead) restart_loop();
        return;
    }
    // At least one character is typed before a separator is looked for, so a separator is typed
    // together with the word after it: "to be" comes out as "to", then " be".
    do {
        type_char();
    } while (CurrentIndex < typable() && !has_char(NotWordChar, chars_[CurrentIndex]));
}

// Allows one sound per frame. The special list is checked first, so a character in both
// SpecialSound and NoSound still sounds when special sounds are on.
void AutoWriter::play_sound(const std::string& ch) {
    if (SoundHasBeenMadeThisFrame) return;
    auto play_from = [this](const std::vector<Ref<engine::AudioSource>>& list, int code) {
        if (list.empty()) {
            error(code);
            return;
        }
        // Set before the source is checked, so a source without a clip reports its error once per
        // frame and not for each character.
        SoundHasBeenMadeThisFrame = true;
        // With two or more the draw stops one short, so the last source never plays.
        int i = list.size() == 1 ? 0 : engine::Random::range(0, static_cast<int>(list.size()) - 1);
        engine::AudioSource* s = list[i].get();
        if (!s || !s->clip()) {
            error(code);
            return;
        }
        s->play_one_shot(s->clip());
    };
    if (UseSpecialSound && has_char(SpecialSound, ch))
        play_from(SpecialTypeSound, 0);
    else if (SoundOnEveryChar && !has_char(NoSound, ch))
        play_from(TypeSound, 1);
}

// Types the rest in one call, ignoring delay and interval. Clearing the flag allows one sound for
// the whole burst.
void AutoWriter::CompletePrintOut() {
    SoundHasBeenMadeThisFrame = false;
    while (CurrentIndex < typable()) type_char();
}

// Drops the start delay for good and reloads the text. The reading position and the shown text are
// untouched; rewinding belongs to ResetReadOut.
void AutoWriter::Reset() {
    StartDelay = 0.0f;
    StartDelayTimer = 1.0f;
    IsRunning = !TextActive;
    load_text();
}

// Called by the previous writer in a chain. The delay timer is left alone, and since it does not
// advance while TextActive is false, this writer's own start delay begins at the hand-over.
void AutoWriter::ResetReadOut() {
    CurrentIndex = 0;
    if (ResetChainAtStart)
        if (engine::Text* t = TextMeshLink.get()) t->text.clear();
}

void AutoWriter::TurnOffForChain() {
    TextActive = false;
    if (ClearTextMeshStringAtStart)
        if (engine::Text* t = TextMeshLink.get()) t->text.clear();
}

// ---- registration -------------------------------------------------------------------------------

ENGINE_COMPONENT(Papel, engine::Behaviour, [](auto& t) {
    t.field("ocupado", &Papel::ocupado).field("tiempoEspera", &Papel::tiempoEspera);
});

ENGINE_COMPONENT(CleanText, engine::Behaviour, [](auto& t) {
    t.field("barra", &CleanText::barra)
        .field("paper", &CleanText::paper)
        .field("papel", &CleanText::papel)
        .method("Clean", &CleanText::Clean);
});

ENGINE_COMPONENT(controlTexto, engine::Behaviour, [](auto& t) {
    t.field("objetoIng", &controlTexto::objetoIng)
        .field("objetoEsp", &controlTexto::objetoEsp)
        .field("objetoRus", &controlTexto::objetoRus)
        .field("objetoPor", &controlTexto::objetoPor)
        .field("objetoAle", &controlTexto::objetoAle)
        .field("objetoIta", &controlTexto::objetoIta)
        .field("objetoFra", &controlTexto::objetoFra)
        .field("objetoChi", &controlTexto::objetoChi)
        .field("objetoHin", &controlTexto::objetoHin)
        .field("tiempo", &controlTexto::tiempo)
        .field("papel", &controlTexto::papel)
        .field("idiomaControl", &controlTexto::idiomaControl)
        .field("barra", &controlTexto::barra)
        .field("papelPrincipal", &controlTexto::papelPrincipal)
        .field("paper", &controlTexto::paper)
        .field("lenguaje", &controlTexto::lenguaje)
        .field("tiempoTotal", &controlTexto::tiempoTotal)
        .field("importante", &controlTexto::importante)
        .field("destruir", &controlTexto::destruir)
        .field("active", &controlTexto::active)
        .field("cantidad", &controlTexto::cantidad)
        .routine("Check", &controlTexto::Check)
        .routine("Escribir", &controlTexto::Escribir)
        .routine("Rutina", &controlTexto::Rutina)
        .routine("SumarTiempo", &controlTexto::SumarTiempo);
});

ENGINE_COMPONENT(autoWriter, engine::Behaviour, [](auto& t) {
    t.field("myText", &autoWriter::myText)
        .field("myTextFile", &autoWriter::myTextFile)
        .field("texto", &autoWriter::texto)
        .field("story", &autoWriter::story)
        .field("random", &autoWriter::random)
        .field("amount", &autoWriter::amount)
        .field("lastNumber", &autoWriter::lastNumber)
        .field("velocidad", &autoWriter::velocidad)
        .method("Reset", &autoWriter::Reset)
        .routine("PlayText", &autoWriter::PlayText);
});

// The split characters are not a registered field; load_text rebuilds them from the file, so
// LoadedText and TextLength alone do not decide what is typed.
ENGINE_COMPONENT(AutoWriter, engine::Behaviour, [](auto& t) {
    t.field("TextActive", &AutoWriter::TextActive)
        .field("IsRunning", &AutoWriter::IsRunning)
        .field("TextMeshLink", &AutoWriter::TextMeshLink)
        .field("MyTextFile", &AutoWriter::MyTextFile)
        .field("TypeSound", &AutoWriter::TypeSound)
        .field("SpecialTypeSound", &AutoWriter::SpecialTypeSound)
        .field("StartDelay", &AutoWriter::StartDelay)
        .field("StartDelayGlobal", &AutoWriter::StartDelayGlobal)
        .field("TypeInterval", &AutoWriter::TypeInterval)
        .field("TypeIntervalGLobal", &AutoWriter::TypeIntervalGLobal)
        .field("LoopTextRead", &AutoWriter::LoopTextRead)
        .field("LoopClear", &AutoWriter::LoopClear)
        .field("ClearTextMeshStringAtStart", &AutoWriter::ClearTextMeshStringAtStart)
        .field("SoundOnEveryChar", &AutoWriter::SoundOnEveryChar)
        .field("UseSpecialSound", &AutoWriter::UseSpecialSound)
        .field("NoSound", &AutoWriter::NoSound)
        .field("SpecialSound", &AutoWriter::SpecialSound)
        .field("TypeWholeWords", &AutoWriter::TypeWholeWords)
        .field("NotWordChar", &AutoWriter::NotWordChar)
        .field("LoadedText", &AutoWriter::LoadedText)
        .field("TextLength", &AutoWriter::TextLength)
        .field("CurrentIndex", &AutoWriter::CurrentIndex)
        .field("StartDelayTimer", &AutoWriter::StartDelayTimer)
        .field("IntervalTimer", &AutoWriter::IntervalTimer)
        .field("SoundHasBeenMadeThisFrame", &AutoWriter::SoundHasBeenMadeThisFrame)
        .field("ChainNext", &AutoWriter::ChainNext)
        .field("NextChain", &AutoWriter::NextChain)
        .field("ResetChainAtStart", &AutoWriter::ResetChainAtStart)
        .field("TurnSelfOffIfCallChain", &AutoWriter::TurnSelfOffIfCallChain)
        .method("Reset", &AutoWriter::Reset)
        .method("CompletePrintOut", &AutoWriter::CompletePrintOut)
        .method("ResetReadOut", &AutoWriter::ResetReadOut)
        .method("TurnOffForChain", &AutoWriter::TurnOffForChain);
});

}  // namespace game
