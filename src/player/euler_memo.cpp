/*
 * Caches one Euler conversion keyed on the quaternion's bytes, so q and its negation convert
 * separately.
 */
#include "player/euler_memo.h"

#include <cstring>

namespace game {

engine::Vec3 EulerMemo::of(const engine::Quat& r) {
    if (!valid || std::memcmp(&r, &q, sizeof(engine::Quat)) != 0) {
        q = r;
        e = engine::quat::to_euler(r);
        valid = true;
    }
    return e;
}

}  // namespace game
