#pragma once
// Hand reach (an interaction system moving hand effectors to an interaction object's targets along a
// timeline of events), a look-at solver with body, head and eyes weights, and a grounding weight.
// Our characters are primitives: what matters is the timing, the weights and the events.
#include "engine/core/component.h"
#include "engine/event/event_list.h"

#include <array>
#include <vector>

namespace engine {

enum class Effector { left_hand = 0, right_hand = 1, left_foot = 2, right_foot = 3, body = 4 };
constexpr int effector_count = 5;

struct InteractionTarget {
    Effector effector = Effector::left_hand;
    Ref<Transform> target;
};

struct InteractionEvent {
    float time = 0;       // seconds into the interaction
    bool pause = false;   // holds the timeline here until resumed
    EventList event;      // runs when the timeline reaches `time`
};

class InteractionObject : public Behaviour {
public:
    std::vector<InteractionTarget> targets;  // where each effector reaches; none: the object itself
    std::vector<InteractionEvent> events;
    float duration = 1.0f;                   // length of the whole reach

    Transform& target_for(Effector e);
};

class InteractionSystem : public Behaviour {
public:
    std::array<Ref<Transform>, effector_count> bones;  // the effectors' transforms (hands ...)
    float speed = 1.0f;

    // Starts effector e's interaction with obj. With interrupt false, a busy effector refuses.
    bool start_interaction(Effector e, InteractionObject* obj, bool interrupt = true);
    void stop_interaction(Effector e);
    bool in_interaction(Effector e) const;
    bool is_paused(Effector e) const;
    bool is_paused() const;  // any effector
    void resume(Effector e);
    void resume_all();
    float weight(Effector e) const;
    InteractionObject* interaction_object(Effector e) const;

    void update() override;
    void late_update() override;

private:
    struct Slot {
        Ref<InteractionObject> object;
        float time = 0;
        float weight = 0;
        bool active = false;
        bool paused = false;
        std::size_t next_event = 0;
        Vec3 rest{0.0f};
        bool has_rest = false;
    };
    std::array<Slot, effector_count> slots_;
};

class LookAtIK : public Behaviour {
public:
    float weight = 1.0f;
    float body_weight = 0.0f;
    float head_weight = 1.0f;
    float eyes_weight = 0.0f;
    float clamp_weight = 0.5f;
    Ref<Transform> target;
    Ref<Transform> head;  // turned toward the target by weight × head_weight
    Ref<Transform> body;  // by weight × body_weight

    void late_update() override;
};

class GrounderIK : public Behaviour {
public:
    float weight = 1.0f;
};

}  // namespace engine
