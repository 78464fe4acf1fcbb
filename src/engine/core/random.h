#pragma once
// The engine's one random generator, seedable for tests and --seed.
#include <cstdint>

namespace engine {

class Random {
public:
    static void seed(std::uint64_t s);
    // [a, b): b is excluded; a >= b returns a.
    static int range(int a, int b);
    // [min(a,b), max(a,b)]: both included, either order.
    static float range(float a, float b);
    // [0, 1].
    static float value();
};

}  // namespace engine
