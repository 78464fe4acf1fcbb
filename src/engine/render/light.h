#pragma once
// Lights: directional (along the object's forward), point and spot (cone along forward).
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/reflect/codec.h"

namespace engine {

enum class LightType { spot, directional, point };

class Light : public Component {
public:
    LightType type = LightType::point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;       // point and spot: no light past it
    float spot_angle = 30.0f;  // full cone angle, degrees

    void set_intensity(float i) { intensity = i; }

    // Light falling on a point with this normal, before the surface colour (no shadows). The GL
    // shader computes the same.
    Vec3 illuminance(const Vec3& point, const Vec3& normal) const;
    // Point and spot lights reach a box when it is within range.
    bool reaches(const Vec3& closest_point) const;

    void on_enable() override;
    void on_disable() override;
};

// "directional", "point", "spot" (or 0 spot, 1 directional, 2 point).
template <> struct Codec<LightType> {
    static bool load(LightType& out, const Json& j, LoadContext& ctx);
};

}  // namespace engine
