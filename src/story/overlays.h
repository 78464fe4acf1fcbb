#pragma once
// Presentation pieces driven by scene events: the rain running down the screen (a flipbook that fades
// in and out and takes the candle's tint), a water stream whose texture steps through an atlas while
// it is on screen, the screen-blood strength after hits and healing, and the day and night lightmap
// sets with the natural-order comparer that sorts their textures.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/texture.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

class menuPausa;

// The rain-on-screen overlay.
class TextureVideo : public engine::Behaviour {
public:
    std::vector<std::string> frames;  // the flipbook's sprites
    float framesPerSecond = 10.0f;    // 44 or 30, from the frame-rate setting
    bool ejecutando = false;          // the flipbook runs
    float velocidad = 0.0f;           // alpha per second of the fades
    float velocidadColor = 0.0f;      // progress per second of a tint
    engine::Color OriginalColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Ref<menuPausa> MenuPausa;
    engine::Ref<engine::Image> video;

    void awake() override;

    void StartRainDrop(float vel);
    void StopRainDrop(float vel);
    void VelocidadColor(float vel);
    void HandleCambiarColor(engine::Color col);

    engine::Routine Sumar();
    engine::Routine Restar();
    engine::Routine RainDrop();
    engine::Routine CambiarColor(engine::Color col);

    float alpha() const { return video ? video->color.w : 0.0f; }
};

// A water stream stepping through the columns and rows of its texture atlas while on screen.
class AnimatedTextureUVs : public engine::Behaviour {
public:
    int uvAnimationTilex = 24;
    int uvAnimationTileY = 1;
    int framesPerSecond = 10;  // 60 or 30, from the frame-rate setting
    std::vector<engine::EventList> eventos;  // [0] became visible, [1] became invisible
    engine::Ref<menuPausa> MenuPausa;

    void on_became_visible() override;
    void on_became_invisible() override;
    engine::Routine Chorrera();

    // The atlas cell of frame `index`: offset and scale of "_MainTex".
    static engine::Vec2 offset_of(int index, int tilesX, int tilesY);
};

// Drives the one global screen-blood strength from damage and healing.
class intermediario : public engine::Behaviour {
public:
    float sangre = 0.8f;          // strength for a full damage bar
    float recoverSpeed = 0.0f;    // strength lost per second while recovering or healing
    float valorBloodAmount = 0.0f;  // what a hit recovers to
    float dano = 0.0f;            // added by the last hit
    bool recuperarse = false;
    bool sumar = true, restar = false;
    float cantidad = 0.0f;        // the strength, copied each frame
    engine::Ref<engine::ScreenBlood> blood;
    bool parpadear = false;
    bool Lock = false;
    bool curarse = false;
    float cantidadCurarse = 0.0f;  // where healing ends

    void start() override;
    void update() override;

    void Intermediario(float damage);
    void Curarse(bool b);
    void Botiquin(float f);

private:
    void effect(bool on);
};

// Natural order of strings: digit runs compare as numbers ("lm2" before "lm10"); blanks are ignored.
template <class T>
class NaturalSortComparer {
public:
    bool isAscending = true;
    std::map<std::string, std::vector<std::string>, std::less<>> table;  // splits seen so far

    explicit NaturalSortComparer(bool inAscendingOrder = true) : isAscending(inAscendingOrder) {}
    // Negative, zero or positive, as x sorts before, with or after y.
    int Compare(const std::string& x, const std::string& y);
    void Dispose() { table.clear(); }

    // Blanks removed, then split into alternating text and digit runs (text first, maybe empty).
    static std::vector<std::string> split(const std::string& s);

private:
    const std::vector<std::string>& parts(const std::string& s);
    static int part_compare(const std::string& a, const std::string& b);
};

// The scene's baked lighting, day or night; the light switch calls it.
class LightMapSwitcher : public engine::Behaviour {
public:
    std::vector<std::shared_ptr<engine::Texture>> DayNear, NightNear;
    // Direction maps, paired with the colour maps in the same natural name order; none, none.
    std::vector<std::shared_ptr<engine::Texture>> DayDir, NightDir;
    std::vector<engine::LightmapData> dayLightMaps, nightLightMaps;
    bool dia = true;  // the day set was applied last

    void start() override;
    void SetToDay();
    void SetToNight();
    void Debug00() { SetToNight(); }
    void Debug01() { SetToDay(); }

    // Sorts textures by name in natural order, keeping equal names in their order.
    static void sort_by_name(std::vector<std::shared_ptr<engine::Texture>>& v);

private:
    void apply(bool day);
};

}  // namespace game
