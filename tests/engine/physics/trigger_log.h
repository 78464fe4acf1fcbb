#pragma once
// A trigger receiver for tests: appends "Receiver:kind:Other" to a log the test owns, so destroyed
// receivers can be checked too.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"

#include <string>
#include <vector>

namespace test {

struct TriggerLog : engine::Behaviour {
    std::vector<std::string>* log = nullptr;
    void note(const char* kind, engine::Collider& other) {
        log->push_back(object().name() + ":" + kind + ":" + other.object().name());
    }
    void on_trigger_enter(engine::Collider& other) override { note("enter", other); }
    void on_trigger_stay(engine::Collider& other) override { note("stay", other); }
    void on_trigger_exit(engine::Collider& other) override { note("exit", other); }
};

}  // namespace test
