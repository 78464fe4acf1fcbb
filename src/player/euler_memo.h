#pragma once
// quat::to_euler of the last rotation asked, for a rotation asked again bit for bit: a body at
// rest, or riding still, keeps its rotation for many frames, and the conversion is costly.
#include "engine/core/mathf.h"

namespace game {

struct EulerMemo {
    engine::Quat q{1, 0, 0, 0};
    engine::Vec3 e{0.0f};
    bool valid = false;
    engine::Vec3 of(const engine::Quat& r);
};

}  // namespace game
