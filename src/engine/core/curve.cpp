/*
 * Keeps animation keys in time order, samples them with cubic Hermite interpolation and reads them
 * from JSON. Sampling binary-searches the keys, so it relies on the sort done in the constructor
 * and preserved by add_key; code that edits the public key vector directly has to keep that order
 * itself. Loading gathers keys in a local vector and hands it to the constructor, so the data may
 * list them in any order.
 */
#include "engine/core/curve.h"

#include "engine/reflect/codec.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<CurveKey> k) : keys(std::move(k)) {
    // Stable, so keys sharing a time keep their given order: the first ends the segment before
    // that time and the last starts the one after it.
    std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so they get a flat slope. linear(0, 1, 2, 5) has slope 2
    // and evaluates to 3 at time 1.
    float s = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, s, s}, {t1, v1, s, s}});
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float v) { return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}}); }

void AnimationCurve::add_key(float time, float value, float in_tangent, float out_tangent) {
    CurveKey k{time, value, in_tangent, out_tangent};
    // Inserts after existing keys of the same time, matching the order the stable sort would give.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const CurveKey& key) { return t < key.time; });
    keys.insert(it, k);
}

float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // For t strictly between the first and last times, the first later key is neither begin nor
    // end, so it and its predecessor both exist.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const CurveKey& key) { return x < key.time; });
    const CurveKey& b = *it;
    const CurveKey& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float u = (t - a.time) / dt;
    float u2 = u * u, u3 = u2 * u;
    // Hermite weights; at u = 0.5 they are 0.5, 0.125, 0.5 and -0.125. Tangents are slopes per
    // unit of time, hence the factor dt below.
    float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return h00 * a.value + h10 * dt * a.out_tangent + h01 * b.value + h11 * dt * b.in_tangent;
}


}  // namespace engine

namespace engine {
bool Codec<AnimationCurve>::load(AnimationCurve& out, const Json& j, LoadContext& ctx) {
    // Cleared before any check, so null loads as an empty curve and a failed load also leaves it
    // empty.
    out.keys.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) {
        ctx.error("expected an array of curve keys, got " + json_kind(j));
        return false;
    }
    std::vector<CurveKey> keys;
    auto all_numbers = [](const Json& a) {
        for (const Json& e : a)
            if (!e.is_number()) return false;
        return true;
    };
    for (const Json& k : j) {
        if (k.is_array() && k.size() >= 2 && all_numbers(k)) {
            CurveKey c{k[0].get<float>(), k[1].get<float>()};
            // Tangents are read only as a pair: [0, 1, 2] loads as time 0, value 1 with flat
            // tangents.
            if (k.size() >= 4) {
                c.in_tangent = k[2].get<float>();
                c.out_tangent = k[3].get<float>();
            }
            keys.push_back(c);
            continue;
        }
        if (k.is_object() && k.contains("time") && k.contains("value")) {
            CurveKey c{};
            bool ok = true;
            // A missing member keeps its default, while one that is not a number clears ok and
            // sends the key to the error below.
            auto read = [&](const char* key, float& to) {
                auto it = k.find(key);
                if (it == k.end()) return;
                if (it->is_number()) to = it->get<float>();
                else ok = false;
            };
            read("time", c.time);
            read("value", c.value);
            read("in", c.in_tangent);
            read("out", c.out_tangent);
            if (ok) {
                keys.push_back(c);
                continue;
            }
        }
        ctx.error("a curve key is [time, value] or {\"time\", \"value\", \"in\", \"out\"} of numbers, got " +
                  json_show(k));
        return false;
    }
    out = AnimationCurve(std::move(keys));
    return true;
}
}  // namespace engine
