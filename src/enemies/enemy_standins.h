#pragma once
// Placeholder, under its real class name, for the fatality controller on the Doctor's object
// before it has code of its own. It keeps only what the Doctor reaches.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/platform/ik.h"

namespace game {

class Kill : public engine::Behaviour {
public:
    engine::Ref<engine::Object> blood;          // hidden by the Doctor's reset
    engine::Ref<engine::GrounderIK> groundIK;   // set back to 0.75 by the Doctor's reset
    int fatalidades = 0;                        // fatalities started so far

    // The lethal hit hands over here.
    void Killer();
};

}  // namespace game
