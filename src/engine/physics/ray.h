#pragma once
// A half-line in world space: what cameras turn screen points into and what raycasts take.
#include "engine/core/mathf.h"

namespace engine {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    // The direction is kept unit length (zero stays zero).
    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(vec::normalized(d)) {}
    Vec3 point(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
