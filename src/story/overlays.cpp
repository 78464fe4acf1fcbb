/*
 * Drives what is laid over or baked into the picture: rain frames on an image, a tiled water
 * texture, the strength of the screen blood, and the day and night lightmaps. Rain and water pick
 * their frame from the game clock in endless routines, at a rate set by the pause menu's fps
 * choice. The blood is a small state machine: hits and healing set targets and flags, and update
 * moves the one global strength toward them. The lightmap switcher sorts its textures with the
 * natural-order comparer first, because colour and direction maps are paired by position.
 */
#include "story/overlays.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/reflect/registry.h"
#include "engine/render/renderer.h"
#include "shell/pause_menu.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace game {

using engine::Ref;
using engine::Routine;
using engine::Time;

namespace {

// Without a pause menu the lower rate is used.
bool high_rate(const Ref<menuPausa>& p) { return p && p->fps != 0; }

}  // namespace

// ---- rain on the screen

void TextureVideo::awake() {
    if (video) OriginalColor = video->color;
}

// Both fades are stopped first, so only one routine at a time changes the alpha. The new fade goes
// on from the alpha reached so far, which makes a call in the middle of a fade-out smooth.
void TextureVideo::StartRainDrop(float vel) {
    velocidad = vel;
    stop_routine("Restar");
    stop_routine("Sumar");
    start_routine(Sumar(), "Sumar");
}

void TextureVideo::StopRainDrop(float vel) {
    velocidad = vel;
    stop_routine("Sumar");
    stop_routine("Restar");
    start_routine(Restar(), "Restar");
}

// CambiarColor reads this every frame, so a running blend changes pace too.
void TextureVideo::VelocidadColor(float vel) { velocidadColor = vel; }

void TextureVideo::HandleCambiarColor(engine::Color col) {
    engine::log::debug("Cambiar");
    stop_routine("CambiarColor");
    // With the earlier blend stopped, the new one starts from whatever tint that blend had
    // reached.
    start_routine(CambiarColor(col), "CambiarColor");
}

Routine TextureVideo::Sumar() {
    // ejecutando stays true while a fade-out is under way, so a start that interrupts it keeps the
    // running RainDrop and does not add a second one.
    if (!ejecutando) start_routine(RainDrop(), "RainDrop");
    while (video && video->color.w < 0.8f) {
        engine::Color c = video->color;
        // velocidad is alpha per second: at 0.4, going from 0 to the 0.8 limit takes about 2 s.
        c.w += velocidad * Time::delta();
        video->set_color(c);
        co_await engine::next_frame();
    }
}

Routine TextureVideo::Restar() {
    while (video && video->color.w > 0.0f) {
        engine::Color c = video->color;
        c.w -= velocidad * Time::delta();
        video->set_color(c);
        co_await engine::next_frame();
    }
    // The frames keep changing until the image is fully transparent. RainDrop never returns by
    // itself, so the flag has to be cleared here; otherwise the next Sumar would not start it
    // again.
    stop_routine("RainDrop");
    ejecutando = false;
}

Routine TextureVideo::RainDrop() {
    ejecutando = true;
    while (true) {
        // Read on every frame, so a change in the pause menu takes effect without a restart.
        framesPerSecond = high_rate(MenuPausa) ? 44.0f : 30.0f;
        if (video && !frames.empty()) {
            const auto n = static_cast<long long>(frames.size());
            // The frame follows the clock and not a counter, so a slow device skips frames and the
            // rain keeps its speed. At 2.5 s and 30 frames per second the count is 75; with 20
            // sprites that gives sprite 15. The test for an empty list also keeps n from being 0.
            const long long k = static_cast<long long>(std::floor(Time::time() * framesPerSecond)) % n;
            video->set_sprite(frames[static_cast<std::size_t>(k)]);
        }
        co_await engine::next_frame();
    }
}

Routine TextureVideo::CambiarColor(engine::Color col) {
    if (!video) co_return;
    const engine::Color from = video->color;
    float t = 0.0f;
    while (t < 1.0f && video) {
        engine::Color c = from + (col - from) * t;
        // Only the tint is blended. The alpha is taken from the image as it is now, so a rain fade
        // running at the same time is not overwritten.
        c.w = video->color.w;
        video->set_color(c);
        t += velocidadColor * Time::delta();
        co_await engine::next_frame();
    }
}

// ---- water stream

engine::Vec2 AnimatedTextureUVs::offset_of(int index, int tilesX, int tilesY) {
    // Cells are numbered from the top left, while texture coordinates start at the bottom, so y
    // counts down. With 4 by 4 tiles, index 0 gives (0, 0.75) and index 5, the second cell of the
    // second row, gives (0.25, 0.5).
    const float x = static_cast<float>(index % tilesX) / static_cast<float>(tilesX);
    const float y = 1.0f - 1.0f / static_cast<float>(tilesY) - static_cast<float>(index / tilesX) / static_cast<float>(tilesY);
    return {x, y};
}

// The animation runs only while the object can be seen. The stop before the start keeps a repeated
// call from leaving two routines on one material. The first event list goes with appearing, the
// second with disappearing.
void AnimatedTextureUVs::on_became_visible() {
    stop_routine("Chorrera");
    start_routine(Chorrera(), "Chorrera");
    if (!eventos.empty()) eventos[0].invoke();
}

void AnimatedTextureUVs::on_became_invisible() {
    stop_routine("Chorrera");
    if (eventos.size() > 1) eventos[1].invoke();
}

Routine AnimatedTextureUVs::Chorrera() {
    engine::Renderer* r = get_component<engine::Renderer>();
    if (!r) co_return;
    engine::Material& m = r->material();  // the renderer's own copy
    while (true) {
        framesPerSecond = high_rate(MenuPausa) ? 60 : 30;
        // Both tile counts must be at least 1, as their product is the divisor for the index and
        // each also divides the scale.
        const int cells = uvAnimationTilex * uvAnimationTileY;
        const int index = static_cast<int>(static_cast<long long>(std::floor(Time::time() * framesPerSecond)) % cells);
        m.set_texture_offset("_MainTex", offset_of(index, uvAnimationTilex, uvAnimationTileY));
        // Shrinks the view to one cell; the offset alone would slide the whole sheet.
        m.set_texture_scale("_MainTex", {1.0f / uvAnimationTilex, 1.0f / uvAnimationTileY});
        co_await engine::next_frame();
    }
}

// ---- screen blood

void intermediario::effect(bool on) {
    if (blood) blood->set_enabled(on);
}

void intermediario::start() {
    // Normal recovery lowers the strength by 8 percent of sangre per second.
    recoverSpeed = sangre * 8.0f / 100.0f;
    effect(false);
    sumar = true;
    restar = false;
}

// Drops any pulse or unfinished recovery by going back to the resting level, then adds the hit;
// half of the hit stays as the new resting level. With sangre 1, a resting level of 0.1 and damage
// 40, dano is 0.4, the strength jumps to 0.5 and the new level is 0.3, reached after about 2.5 s.
void intermediario::Intermediario(float damage) {
    parpadear = false;
    Lock = false;
    engine::ScreenBlood::set_strength(valorBloodAmount);
    effect(true);
    dano = sangre * damage / 100.0f;
    engine::ScreenBlood::set_strength(engine::ScreenBlood::strength() + dano);
    recuperarse = true;
    valorBloodAmount = engine::ScreenBlood::strength() - dano / 2.0f;
}

// Healing runs at 20 percent of sangre per second, against the normal 8. The target comes from
// Botiquin, so call that first or the previous target is used.
void intermediario::Curarse(bool b) {
    curarse = b;
    recoverSpeed = sangre * 20.0f / 100.0f;
}

void intermediario::Botiquin(float f) { cantidadCurarse = (100.0f - f) * sangre / 100.0f; }

void intermediario::update() {
    using engine::ScreenBlood;
    const float dt = Time::delta();
    // Recovery and pulse both stand aside while healing runs, so only one of the three blocks is
    // lowering the strength toward a target.
    if (recuperarse && !curarse) {
        if (ScreenBlood::strength() > valorBloodAmount) {
            ScreenBlood::set_strength(ScreenBlood::strength() - recoverSpeed * dt);
        } else {
            // Set to the exact level after the last step, which is what lets the comparison with 0
            // below work.
            ScreenBlood::set_strength(valorBloodAmount);
            recuperarse = false;
            // Pulsing is for a resting level above half of sangre: with sangre 1, a level of 0.6
            // starts it and 0.3 does not.
            if (ScreenBlood::strength() > sangre / 2.0f) parpadear = true;
            if (ScreenBlood::strength() == 0.0f) effect(false);
        }
    }
    cantidad = ScreenBlood::strength();
    // Lock keeps the pulse alive once it has begun. With sangre 1 and a level of 0.52 the strength
    // swings down to about 0.48, below the half that started it, and without Lock it would stop
    // there. A new hit or finished healing clears it.
    if (parpadear && !curarse && ((ScreenBlood::strength() > sangre / 2.0f && !recuperarse) || Lock)) {
        Lock = true;
        // Swings 0.04 to either side of the resting level at 0.05 per second, so a full sweep
        // takes about 1.6 s. sumar and restar hold the direction and are always switched together.
        if (sumar && !restar) {
            if (ScreenBlood::strength() < valorBloodAmount + 0.04f) {
                ScreenBlood::set_strength(ScreenBlood::strength() + 0.05f * dt);
            } else {
                sumar = false;
                restar = true;
            }
        } else {
            if (ScreenBlood::strength() > valorBloodAmount - 0.04f) {
                ScreenBlood::set_strength(ScreenBlood::strength() - 0.05f * dt);
            } else {
                sumar = true;
                restar = false;
            }
        }
    }
    if (curarse) {
        if (ScreenBlood::strength() > cantidadCurarse) {
            ScreenBlood::set_strength(ScreenBlood::strength() - recoverSpeed * dt);
        } else {
            // Healing only ever lowers the strength: a target above it leaves it where it is.
            ScreenBlood::set_strength(std::min(ScreenBlood::strength(), cantidadCurarse));
            // Healing is over: the normal rate returns, the unfinished recovery is dropped and the
            // healed strength becomes the level the next hit builds on. parpadear is left as it
            // was, so a level still above half goes on pulsing.
            recoverSpeed = sangre * 8.0f / 100.0f;
            recuperarse = false;
            valorBloodAmount = ScreenBlood::strength();
            Lock = false;
            curarse = false;
            if (cantidadCurarse == 0.0f || ScreenBlood::strength() == 0.0f) effect(false);
        }
    }
}

// ---- natural order

template <class T>
std::vector<std::string> NaturalSortComparer<T>::split(const std::string& s) {
    // Removes white space, then cuts the text where digits and other characters meet. The first
    // part is always the non-digit one, empty if need be: "12ab" gives "", "12", "ab". Parts at
    // the same position in two names are therefore of the same kind.
    std::string t;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) t += c;
    std::vector<std::string> out;
    std::string run;
    bool digits = false;
    for (char c : t) {
        const bool d = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (d != digits) {
            out.push_back(run);
            run.clear();
            digits = d;
        }
        run += c;
    }
    out.push_back(run);
    return out;
}

template <class T>
const std::vector<std::string>& NaturalSortComparer<T>::parts(const std::string& s) {
    // Each string is split once and kept under its unchanged text, since a sort compares the same
    // names many times.
    auto it = table.find(s);
    if (it == table.end()) it = table.emplace(s, split(s)).first;
    return it->second;
}

template <class T>
int NaturalSortComparer<T>::part_compare(const std::string& a, const std::string& b) {
    // A part counts as a number only if all of it is read and it fits in 32 bits; then 2 comes
    // before 10. A longer run of digits fails the conversion and is compared as text.
    std::int32_t x = 0, y = 0;
    auto px = std::from_chars(a.data(), a.data() + a.size(), x);
    auto py = std::from_chars(b.data(), b.data() + b.size(), y);
    const bool nx = !a.empty() && px.ec == std::errc() && px.ptr == a.data() + a.size();
    const bool ny = !b.empty() && py.ec == std::errc() && py.ptr == b.data() + b.size();
    if (nx && ny) return x < y ? -1 : (x > y ? 1 : 0);
    // Text: letters first without regard to case, then case decides.
    auto lower = [](std::string v) {
        for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return v;
    };
    const int ci = lower(a).compare(lower(b));
    if (ci != 0) return ci < 0 ? -1 : 1;
    const int cs = b.compare(a);  // lower case before upper case
    return cs < 0 ? -1 : (cs > 0 ? 1 : 0);
}

template <class T>
int NaturalSortComparer<T>::Compare(const std::string& x, const std::string& y) {
    int r = 0;
    if (x != y) {
        // The first list is copied because the second lookup may add to the table; the second can
        // stay a reference, as nothing is added after it.
        const std::vector<std::string> a = parts(x);
        const std::vector<std::string>& b = parts(y);
        const std::size_t n = std::min(a.size(), b.size());
        std::size_t k = 0;
        for (; k < n; ++k)
            if (a[k] != b[k]) {
                r = part_compare(a[k], b[k]);
                break;
            }
        // When one name's parts are all matched by the other's, the one with more parts comes
        // first: "map1a" before "map1".
        if (k == n) r = a.size() > b.size() ? -1 : (a.size() < b.size() ? 1 : 0);
    }
    return isAscending ? r : -r;
}

// The template's members are defined in this source file, so code elsewhere can link only against
// the type instantiated here.
template class NaturalSortComparer<std::string>;

// ---- lightmaps

void LightMapSwitcher::sort_by_name(std::vector<std::shared_ptr<engine::Texture>>& v) {
    // Puts a texture numbered 2 before one numbered 10. A null texture sorts under an empty name,
    // ahead of names that begin with a letter, and equal names keep their order.
    NaturalSortComparer<std::string> cmp(true);
    auto name = [](const std::shared_ptr<engine::Texture>& t) { return t ? t->name() : std::string(); };
    std::stable_sort(v.begin(), v.end(), [&](const auto& a, const auto& b) { return cmp.Compare(name(a), name(b)) < 0; });
}

namespace {

// Pairs by position and takes its length from the colour list. A missing direction map becomes
// null, and surplus direction maps are ignored.
std::vector<engine::LightmapData> entries(const std::vector<std::shared_ptr<engine::Texture>>& color,
                                          const std::vector<std::shared_ptr<engine::Texture>>& direction) {
    std::vector<engine::LightmapData> out;
    out.reserve(color.size());
    for (std::size_t k = 0; k < color.size(); ++k)
        out.push_back({color[k], k < direction.size() ? direction[k] : nullptr});
    return out;
}

}  // namespace

// The order matters: all four lists are sorted before they are paired, and the pairs must exist
// before apply uses them. The scene begins in daylight.
void LightMapSwitcher::start() {
    sort_by_name(DayNear);
    sort_by_name(NightNear);
    sort_by_name(DayDir);
    sort_by_name(NightDir);
    dayLightMaps = entries(DayNear, DayDir);
    nightLightMaps = entries(NightNear, NightDir);
    apply(true);
}

void LightMapSwitcher::apply(bool day) {
    dia = day;
    // The scene's own named set of the same name carries the overall tint of the baked light.
    const char* set = day ? "day" : "night";
    // A scene without a set of that name skips this step, and the maps below are still changed.
    for (const engine::LightmapSet& s : engine::LightmapSettings::sets())
        if (s.name == set) {
            engine::LightmapSettings::set_active(set);
            break;
        }
    engine::LightmapSettings::set_lightmaps(day ? dayLightMaps : nightLightMaps);
}

void LightMapSwitcher::SetToDay() { apply(true); }
void LightMapSwitcher::SetToNight() { apply(false); }

ENGINE_COMPONENT(TextureVideo, engine::Behaviour, [](auto& t) {
    t.field("frames", &TextureVideo::frames)
        .field("framesPerSecond", &TextureVideo::framesPerSecond)
        .field("ejecutando", &TextureVideo::ejecutando)
        .field("velocidad", &TextureVideo::velocidad)
        .field("velocidadColor", &TextureVideo::velocidadColor)
        .field("OriginalColor", &TextureVideo::OriginalColor)
        .field("MenuPausa", &TextureVideo::MenuPausa)
        .field("video", &TextureVideo::video)
        .method("StartRainDrop", &TextureVideo::StartRainDrop)
        .method("StopRainDrop", &TextureVideo::StopRainDrop)
        .method("VelocidadColor", &TextureVideo::VelocidadColor);  // tints come from code: colours are no event argument
});

// framesPerSecond is overwritten with 60 or 30 on every frame of Chorrera, so a value from the
// scene has no lasting effect.
ENGINE_COMPONENT(AnimatedTextureUVs, engine::Behaviour, [](auto& t) {
    t.field("uvAnimationTilex", &AnimatedTextureUVs::uvAnimationTilex)
        .field("uvAnimationTileY", &AnimatedTextureUVs::uvAnimationTileY)
        .field("framesPerSecond", &AnimatedTextureUVs::framesPerSecond)
        .field("eventos", &AnimatedTextureUVs::eventos)
        .field("MenuPausa", &AnimatedTextureUVs::MenuPausa);
});

// start sets recoverSpeed, sumar and restar itself, so scene values for these three are replaced;
// sangre is the scale for the rest.
ENGINE_COMPONENT(intermediario, engine::Behaviour, [](auto& t) {
    t.field("sangre", &intermediario::sangre)
        .field("recoverSpeed", &intermediario::recoverSpeed)
        .field("valorBloodAmount", &intermediario::valorBloodAmount)
        .field("dano", &intermediario::dano)
        .field("recuperarse", &intermediario::recuperarse)
        .field("sumar", &intermediario::sumar)
        .field("restar", &intermediario::restar)
        .field("cantidad", &intermediario::cantidad)
        .field("blood", &intermediario::blood)
        .field("parpadear", &intermediario::parpadear)
        .field("Lock", &intermediario::Lock)
        .field("curarse", &intermediario::curarse)
        .field("cantidadCurarse", &intermediario::cantidadCurarse)
        .method("Intermediario", &intermediario::Intermediario)
        .method("Curarse", &intermediario::Curarse)
        .method("Botiquin", &intermediario::Botiquin);
});

ENGINE_COMPONENT(LightMapSwitcher, engine::Behaviour, [](auto& t) {
    t.field("DayNear", &LightMapSwitcher::DayNear)
        .field("NightNear", &LightMapSwitcher::NightNear)
        .field("DayDir", &LightMapSwitcher::DayDir)
        .field("NightDir", &LightMapSwitcher::NightDir)
        .field("dia", &LightMapSwitcher::dia)
        .method("SetToDay", &LightMapSwitcher::SetToDay)
        .method("SetToNight", &LightMapSwitcher::SetToNight)
        .method("Debug00", &LightMapSwitcher::Debug00)
        .method("Debug01", &LightMapSwitcher::Debug01);
});

}  // namespace game
