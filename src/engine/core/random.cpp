/*
 * All draws share one generator, built on first use from a constant seed, so the same calls in the
 * same order repeat their numbers.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <random>

namespace engine {
namespace {
std::mt19937_64& gen() {
    static std::mt19937_64 g(0x5eed);
    return g;
}
}  // namespace

void Random::seed(std::uint64_t s) { gen().seed(s); }

int Random::range(int a, int b) {
    if (a >= b) return a;
    // Both ends are included here, hence b - 1: range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(a, b - 1)(gen());
}

float Random::range(float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi) return lo;
    // Closed interval: draw over [0, 2^24] inclusive.
    constexpr std::uint32_t steps = 1u << 24;
    std::uint32_t k = std::uniform_int_distribution<std::uint32_t>(0, steps)(gen());
    return lo + (hi - lo) * (static_cast<float>(k) / static_cast<float>(steps));
}

float Random::value() { return range(0.0f, 1.0f); }

}  // namespace engine
