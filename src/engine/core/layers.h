#pragma once
// 32 object layers, named in the scene settings, and masks over them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    std::uint32_t bits = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t b) : bits(b) {}
    static constexpr LayerMask everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask of(int layer) { return LayerMask(layer >= 0 && layer < 32 ? 1u << layer : 0u); }
    constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(bits | o.bits); }
    constexpr bool operator==(const LayerMask&) const = default;
};

class Layers {
public:
    // Layer index by name, or -1.
    static int index(std::string_view name);
    static const std::string& name(int layer);
    static void set_name(int layer, std::string name);
    // Restores the built-in names (Default, TransparentFX, Ignore Raycast, Water, UI).
    static void reset();
    static LayerMask mask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
