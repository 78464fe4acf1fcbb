#pragma once
// Screen-space effects: lens flares on lights, the double-vision image effect of a camera and the
// screen-blood overlay.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace engine {

// A glow sprite drawn additively where its object appears on screen, while in front of the
// camera and inside the view. Off at the lowest quality levels.
class LensFlare : public Component {
public:
    float brightness = 1.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};

    void set_brightness(float b) { brightness = b; }

    void on_enable() override;
    void on_disable() override;
};

// On a camera: a second copy of the image, shifted sideways by up to 3% of the width at amount 1
// and blended at half strength. On while the component is enabled.
class DoubleVision : public Component {
public:
    float amount = 0.0f;  // 0..1

    void set_amount(float a) { amount = mathf::clamp01(a); }
};

// On a camera: a dark red vignette whose reach and opacity follow one global strength (0 none,
// 1 and above full), drawn while the component is enabled and the strength is above 0.
class ScreenBlood : public Component {
public:
    static float strength();
    // Negative values read as 0; values above 1 are kept (scripts build on them) and draw as 1.
    static void set_strength(float s);
};

}  // namespace engine
