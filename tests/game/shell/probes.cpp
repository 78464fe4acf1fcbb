/*
 * Gives the shell tests components that record what reaches them. The reward probe subscribes to
 * both hub events on enable and releases them on disable, and its handlers update the probe's
 * notes before running a test's callback.
 */
#include "probes.h"

#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace shell_test {

void NoteProbe::Note_(int v) { notes.push_back({v, engine::Time::time(), engine::World::current()->frame()}); }

void RewardProbe::on_enable() {
    by_id.listen(
        &game::ManageEvent::RewardWithID,
        [this](int got) {
            // The handler runs for other ids too: with id 3, a raise of 99 ends here.
            if (got != id) return;
            paid.push_back(got);
            if (on_reward_with_id) on_reward_with_id(got);
        },
        *this);
    any.listen(
        &game::ManageEvent::recompensar,
        [this] {
            ++rewards;
            if (on_recompensar) on_recompensar();
        },
        *this);
}

void RewardProbe::on_disable() {
    by_id.release();
    any.release();
}

ENGINE_COMPONENT(NoteProbe, engine::Behaviour, [](auto& t) {
    t.method("Note", &NoteProbe::Note_).method("Reset", &NoteProbe::Reset);
});
ENGINE_COMPONENT(RewardProbe, engine::Behaviour, [](auto& t) { t.field("id", &RewardProbe::id); });

}  // namespace shell_test
