#pragma once
// What a canvas shows and what pointers hit: texts and images.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/reflect/codec.h"
#include "engine/ui/rect_transform.h"

#include <functional>
#include <string>

namespace engine {

class Canvas;

// Readability of colours on screen (sRGB, alpha ignored): luminance 0..1, and the ratio of two
// colours' luminances, 1 (the same) to 21 (black on white).
float relative_luminance(const Color& c);
float contrast_ratio(const Color& a, const Color& b);

class Graphic : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // When false, pointers pass through to whatever is behind.
    bool raycast_target = true;

    // Direct writes stop a running cross-fade.
    void set_color(const Color& c);
    void set_alpha(float a);
    float alpha() const { return color.w; }
    // Tweens the colour's alpha to `target` over `duration` seconds (at once for 0); scaled time
    // unless ignore_time_scale.
    void cross_fade_alpha(float target, float duration, bool ignore_time_scale);
    bool is_fading() const;

    RectTransform& rect_transform();
    // The root canvas this graphic is drawn on, or nullptr.
    Canvas* canvas() const;
    // Colour alpha times the canvas groups above it.
    float effective_alpha() const;

    void awake() override;
    void on_destroy() override;

protected:
    Graphic() = default;
    Graphic(const Color& c) : color(c) {}

private:
    friend class UISystem;
    void write_alpha(float a) { color.w = a; }
};

enum class TextAnchor {
    upper_left, upper_center, upper_right,
    middle_left, middle_center, middle_right,
    lower_left, lower_center, lower_right
};

class Text : public Graphic {
public:
    Text();

    std::string text;  // UTF-8
    int font_size = 14;
    TextAnchor alignment = TextAnchor::upper_left;
    // Font name; empty for the default font (the renderer falls back for missing glyphs).
    std::string font;
    float line_spacing = 1.0f;

    void set_text(std::string s) { text = std::move(s); }
    // Counted by code point, as typewriters cut them.
    std::size_t character_count() const;
    int line_count() const;
    // Width of the longest line and height of all lines at font_size, in canvas units: the
    // installed measurer (the renderer's font metrics) when there is one, else an estimate of
    // 0.55 em per narrow code point and 1 em per wide (CJK, full-width) one.
    float preferred_width() const;
    float preferred_height() const;

    using Measurer = std::function<float(const Text&)>;
    static Measurer& width_measurer();
    static float estimate_width(std::string_view s, int font_size);
};

enum class ImageType { simple, sliced, tiled, filled };
enum class FillMethod { none, horizontal, vertical, radial90, radial180, radial360 };

class Image : public Graphic {
public:
    // Texture path under assets/textures; empty draws the plain colour.
    std::string sprite;
    ImageType type = ImageType::simple;
    FillMethod fill_method = FillMethod::none;
    float fill_amount = 1.0f;
    // Where the fill starts: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom,
    // 1 right, 2 top, 3 left.
    int fill_origin = 0;
    bool fill_clockwise = true;
    bool preserve_aspect = false;

    void set_fill_amount(float f) { fill_amount = mathf::clamp01(f); }
    void set_sprite(std::string path) { sprite = std::move(path); }
};

template <> struct Codec<TextAnchor> {
    static bool load(TextAnchor& out, const Json& j, LoadContext& ctx);
};
template <> struct Codec<ImageType> {
    static bool load(ImageType& out, const Json& j, LoadContext& ctx);
};
template <> struct Codec<FillMethod> {
    static bool load(FillMethod& out, const Json& j, LoadContext& ctx);
};

}  // namespace engine
