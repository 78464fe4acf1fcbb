#pragma once
// The message panel (its busy state, its cleaner, the timed messages) and the two typewriters.
// `autoWriter` and `AutoWriter` share this file.
#include "engine/audio/source.h"
#include "engine/core/component.h"
#include "engine/reflect/codec.h"
#include "engine/ui/graphic.h"
#include "shell/fades.h"
#include "shell/languages.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

// A text asset: a UTF-8 file under assets/texts, or text written inline in the scene.
struct TextFile {
    std::string name;
    std::string text;
};

// The panel's shared state.
class Papel : public engine::Behaviour {
public:
    bool ocupado = false;
    float tiempoEspera = 0.0f;
};

class CleanText : public engine::Behaviour {
public:
    engine::Ref<fadeBarra> barra;
    engine::Ref<engine::Text> paper;
    engine::Ref<Papel> papel;

    void Clean();
};

// One timed message: a sequence of message objects per language shown on the shared panel.
class controlTexto : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> objetoIng, objetoEsp, objetoRus, objetoPor, objetoAle, objetoIta,
        objetoFra, objetoChi, objetoHin;
    std::vector<float> tiempo;
    engine::Ref<Papel> papel;
    std::vector<engine::Ref<engine::Object>> idiomaControl;
    engine::Ref<fadeBarra> barra;
    engine::Ref<engine::Object> papelPrincipal;
    engine::Ref<engine::Text> paper;
    LanguageFlags lenguaje{};
    float tiempoTotal = 0.0f;
    bool importante = false;
    bool destruir = false;
    bool active = false;
    int cantidad = 0;

    void awake() override;
    void on_enable() override;

    engine::Routine Check();
    engine::Routine Escribir();
    engine::Routine Rutina();
    engine::Routine SumarTiempo();

    // The message objects of the first language flag set.
    std::vector<engine::Ref<engine::Object>>& objetos();

private:
    void hide_or_destroy(engine::Object& o);
};

// Types one text of several, a new one at each showing, never the same twice in a row.
class autoWriter : public engine::Behaviour {
public:
    std::vector<std::string> myText;
    std::vector<std::shared_ptr<TextFile>> myTextFile;
    engine::Ref<engine::Text> texto;
    std::string story;
    bool random = false;
    int amount = 0;
    int lastNumber = 0;
    float velocidad = 100.0f;

    void awake() override;
    void start() override;
    void Reset();
    engine::Routine PlayText();

private:
    int text_count() const;
    std::string text_at(int i) const;
};

// Self-contained typewriter: start delay, letters or words, loops, typing sounds, chaining.
class AutoWriter : public engine::Behaviour {
public:
    bool TextActive = true;
    bool IsRunning = false;
    engine::Ref<engine::Text> TextMeshLink;
    std::shared_ptr<TextFile> MyTextFile;
    std::vector<engine::Ref<engine::AudioSource>> TypeSound;
    std::vector<engine::Ref<engine::AudioSource>> SpecialTypeSound;
    float StartDelay = 0.0f;
    bool StartDelayGlobal = false;
    float TypeInterval = 0.2f;
    bool TypeIntervalGLobal = false;
    bool LoopTextRead = false;
    bool LoopClear = false;
    bool ClearTextMeshStringAtStart = true;
    bool SoundOnEveryChar = false;
    bool UseSpecialSound = false;
    std::string NoSound = "\n ";
    std::string SpecialSound = "\n";
    bool TypeWholeWords = false;
    std::string NotWordChar = "\n ";
    std::string LoadedText;
    int TextLength = 0;
    int CurrentIndex = 0;
    float StartDelayTimer = 0.0f;
    float IntervalTimer = 0.0f;
    bool SoundHasBeenMadeThisFrame = false;
    bool ChainNext = false;
    engine::Ref<AutoWriter> NextChain;
    bool ResetChainAtStart = true;
    bool TurnSelfOffIfCallChain = true;

    void start() override;
    void update() override;

    void Reset();
    void CompletePrintOut();
    void ResetReadOut();
    void TurnOffForChain();

private:
    void load_text();
    int typable() const;
    void type_step();
    void type_char();
    void type_word();
    void restart_loop();
    void play_sound(const std::string& ch);
    void error(int code) const;

    std::vector<std::string> chars_;  // LoadedText split into code points
};

}  // namespace game

namespace engine {
// A string names a file under assets/texts; {"text": "..."} writes it inline.
template <> struct Codec<std::shared_ptr<game::TextFile>> {
    static bool load(std::shared_ptr<game::TextFile>& out, const Json& j, LoadContext& ctx);
};
}  // namespace engine
