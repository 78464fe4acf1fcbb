#pragma once
// A curve of keys with tangents (cubic Hermite between keys), evaluated at a time. Scene data writes
// it as [[time, value], ...] or [{"time", "value", "in", "out"}, ...]; tangents default to flat.
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0;
    float value = 0;
    float in_tangent = 0;
    float out_tangent = 0;
};

class AnimationCurve {
public:
    std::vector<CurveKey> keys;  // sorted by time

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> k);
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    static AnimationCurve constant(float t0, float t1, float v);

    // Clamped outside the first and last key; 0 for an empty curve.
    float evaluate(float t) const;
    bool empty() const { return keys.empty(); }
    void add_key(float time, float value, float in_tangent = 0, float out_tangent = 0);
};

}  // namespace engine
