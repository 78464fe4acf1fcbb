/*
 * Graphics hold a colour whose alpha the UISystem can move over time: a cross-fade starts here,
 * lives in the system's list and writes back at each animation step, so the direct setters and
 * destruction cancel it. Text answers for its own size by counting lines and summing glyph widths,
 * or by asking an installed measurer for the width. Scene loading maps enumeration names to values
 * through tables, and the registrations at the end expose fields and methods.
 */
#include "engine/ui/graphic.h"

#include "engine/core/object.h"
#include "engine/core/utf8.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_enum.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---- Graphic ---------------------------------------------------------------------------------

void Graphic::set_color(const Color& c) {
    // A fade left running would overwrite the new alpha at its next step, as it interpolates from
    // the start value it stored. Without a UISystem there is no fade to stop.
    if (auto* ui = world().find_system<UISystem>()) ui->stop_fade(*this);
    color = c;
}

void Graphic::set_alpha(float a) {
    if (auto* ui = world().find_system<UISystem>()) ui->stop_fade(*this);
    color.w = a;
}

void Graphic::cross_fade_alpha(float target, float duration, bool ignore_time_scale) {
    auto* ui = world().find_system<UISystem>();
    // A zero or negative duration must stay out of the fade list, where elapsed time is divided by
    // it. Without a UISystem nothing would step the fade, so the target is taken at once there
    // too.
    if (!ui || duration <= 0.0f) {
        if (ui) ui->stop_fade(*this);
        color.w = target;
        return;
    }
    ui->start_fade(*this, target, duration, ignore_time_scale);
}

bool Graphic::is_fading() const {
    auto* ui = world().find_system<UISystem>();
    return ui && ui->is_fading(*this);
}

RectTransform& Graphic::rect_transform() { return ensure_rect(object()); }

float relative_luminance(const Color& c) {
    auto linear = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        // Undoes the sRGB curve, as the weights below apply to linear light: mid grey 0.5 becomes
        // about 0.21.
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
}

float contrast_ratio(const Color& a, const Color& b) {
    float la = relative_luminance(a), lb = relative_luminance(b);
    // Black and white give (1 + 0.05) / (0 + 0.05) = 21, in either argument order.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Canvas* Graphic::canvas() const { return Canvas::root_of(object()); }

float Graphic::effective_alpha() const { return color.w * CanvasGroup::combined_alpha(object()); }

void Graphic::awake() { ensure_rect(object()); }

void Graphic::on_destroy() {
    if (auto* ui = world().find_system<UISystem>()) ui->stop_fade(*this);
}

// ---- Text ------------------------------------------------------------------------------------

Text::Text() : Graphic(Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f)) {}

std::size_t Text::character_count() const { return utf8::length(text); }

int Text::line_count() const {
    if (text.empty()) return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

Text::Measurer& Text::width_measurer() {
    // One function shared by every Text, returned by reference so it can be assigned. It starts
    // empty, which preferred_width() tests before calling.
    static Measurer m;
    return m;
}

namespace {
// East Asian wide and full-width ranges: these glyphs take a whole em.
bool is_wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x2FFFD);
}
constexpr float narrow_em = 0.55f;
constexpr float line_em = 1.15f;
}  // namespace

float Text::estimate_width(std::string_view s, int font_size) {
    float widest = 0.0f, line = 0.0f;
    // At size 20, two narrow letters make 22 and one wide glyph 20, so with a newline between them
    // the result is 22. The max after the loop counts the last line, which no newline closes.
    for (char32_t c : utf8::decode(s)) {
        if (c == U'\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            continue;
        }
        line += (is_wide(c) ? 1.0f : narrow_em) * static_cast<float>(font_size);
    }
    return std::max(widest, line);
}

float Text::preferred_width() const {
    if (auto& m = width_measurer()) return m(*this);
    return estimate_width(text, font_size);
}

float Text::preferred_height() const {
    // Two lines at size 14 and spacing 1 give 2 * 14 * 1.15 = 32.2; empty text has no lines and so
    // no height.
    return static_cast<float>(line_count()) * static_cast<float>(font_size) * line_em * line_spacing;
}

// ---- Enumerations ----------------------------------------------------------------------------

namespace {
// Positions in these tables are the enum values, since load_enum() casts the index it finds:
// "MiddleCenter" matches entry 4, middle_center. The array size also bounds the integers accepted,
// here 0 to 8.
constexpr std::array<std::string_view, 9> anchor_names{"upper_left",  "upper_center",  "upper_right",
                                                       "middle_left", "middle_center", "middle_right",
                                                       "lower_left",  "lower_center",  "lower_right"};
constexpr std::array<std::string_view, 4> image_type_names{"simple", "sliced", "tiled", "filled"};
constexpr std::array<std::string_view, 6> fill_method_names{"none",     "horizontal", "vertical",
                                                            "radial90", "radial180",  "radial360"};
}  // namespace

bool Codec<TextAnchor>::load(TextAnchor& out, const Json& j, LoadContext& ctx) {
    return ui_detail::load_enum(out, j, ctx, anchor_names);
}
bool Codec<ImageType>::load(ImageType& out, const Json& j, LoadContext& ctx) {
    return ui_detail::load_enum(out, j, ctx, image_type_names);
}
bool Codec<FillMethod>::load(FillMethod& out, const Json& j, LoadContext& ctx) {
    return ui_detail::load_enum(out, j, ctx, fill_method_names);
}

// ---- Registration ----------------------------------------------------------------------------

ENGINE_COMPONENT(Graphic, Component, [](auto& t) {
    t.field("color", &Graphic::color)
        .field("raycast_target", &Graphic::raycast_target)
        .method("set_alpha", &Graphic::set_alpha);
});

ENGINE_COMPONENT(Text, Graphic, [](auto& t) {
    t.field("text", &Text::text)
        .field("font_size", &Text::font_size)
        .field("alignment", &Text::alignment)
        .field("font", &Text::font)
        .field("line_spacing", &Text::line_spacing)
        .method("set_text", &Text::set_text);
});

// Fields are bound as member pointers, so only the set_fill_amount method clamps to 0..1.
ENGINE_COMPONENT(Image, Graphic, [](auto& t) {
    t.field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fill_method", &Image::fill_method)
        .field("fill_amount", &Image::fill_amount)
        .field("fill_origin", &Image::fill_origin)
        .field("fill_clockwise", &Image::fill_clockwise)
        .field("preserve_aspect", &Image::preserve_aspect)
        .method("set_fill_amount", &Image::set_fill_amount);
});

}  // namespace engine
