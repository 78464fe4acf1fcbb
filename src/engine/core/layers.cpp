/*
 * Maps the 32 layer slots to names and builds masks from those names, all through one static table
 * that starts with the built-in names.
 */
#include "engine/core/layers.h"

namespace engine {
namespace {
std::array<std::string, 32>& names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

int Layers::index(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty query would otherwise match the first of them,
    // slot 3 in the built-in table.
    if (name.empty()) return -1;
    auto& n = names();
    for (int i = 0; i < 32; ++i)
        if (n[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::name(int layer) {
    static const std::string none;
    return layer >= 0 && layer < 32 ? names()[static_cast<std::size_t>(layer)] : none;
}

void Layers::set_name(int layer, std::string name) {
    if (layer >= 0 && layer < 32) names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void Layers::reset() {
    auto& n = names();
    n = {};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
}

LayerMask Layers::mask(std::initializer_list<std::string_view> list) {
    LayerMask m;
    // An unknown name gives index -1, which LayerMask::of turns into no bits, so it adds nothing
    // to the mask.
    for (auto s : list) m = m | LayerMask::of(index(s));
    return m;
}

}  // namespace engine
