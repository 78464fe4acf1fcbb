/*
 * Registers StoryNote, so that JSON scenes can bind its "Note" method.
 */
#include "engine/reflect/registry.h"
#include "story_fixture.h"

namespace story_test {
ENGINE_COMPONENT(StoryNote, engine::Behaviour, [](auto& t) { t.method("Note", &StoryNote::Note_); });
}  // namespace story_test
