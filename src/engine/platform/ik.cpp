/*
 * Moves effector bones toward an object's targets and back, and turns a head and body toward a
 * point. start_interaction fills the effector's slot, update advances the slot's time, fires
 * events and derives a weight, and late_update uses that weight to place the bone between its rest
 * position and the target. Stopping only clears a flag, and the next late_update puts the bone
 * back. LookAtIK works on its own, without slots.
 */
#include "engine/platform/ik.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/reflect/registry.h"

namespace engine {

// The first entry for this effector with a live target wins, so later duplicates are ignored;
// otherwise the object's own transform is the goal.
Transform& InteractionObject::target_for(Effector e) {
    for (auto& t : targets)
        if (t.effector == e && t.target) return *t.target;
    return transform();
}

bool InteractionSystem::start_interaction(Effector e, InteractionObject* obj, bool interrupt) {
    auto i = static_cast<std::size_t>(e);
    if (i >= slots_.size() || !obj) return false;
    Slot& s = slots_[i];
    if (s.active && !interrupt) return false;
    // A full reset, so time, next_event and a leftover pause from an earlier interaction cannot
    // leak into this one.
    s = Slot{};
    s.object = Ref<InteractionObject>(obj);
    s.active = true;
    if (Transform* bone = bones[i].get()) {
        // Stored relative to the parent, so the rest point travels with a moving body.
        s.rest = bone->local_position();
        s.has_rest = true;
    }
    return true;
}

void InteractionSystem::stop_interaction(Effector e) {
    auto i = static_cast<std::size_t>(e);
    // has_rest stays set on purpose: late_update needs it for one last pass that returns the bone
    // to rest.
    if (i < slots_.size()) slots_[i].active = false;
}

bool InteractionSystem::in_interaction(Effector e) const {
    auto i = static_cast<std::size_t>(e);
    return i < slots_.size() && slots_[i].active;
}

bool InteractionSystem::is_paused(Effector e) const {
    auto i = static_cast<std::size_t>(e);
    return i < slots_.size() && slots_[i].active && slots_[i].paused;
}

bool InteractionSystem::is_paused() const {
    for (auto& s : slots_)
        if (s.active && s.paused) return true;
    return false;
}

void InteractionSystem::resume(Effector e) {
    auto i = static_cast<std::size_t>(e);
    if (i < slots_.size()) slots_[i].paused = false;
}

void InteractionSystem::resume_all() {
    for (auto& s : slots_) s.paused = false;
}

float InteractionSystem::weight(Effector e) const {
    auto i = static_cast<std::size_t>(e);
    return i < slots_.size() ? slots_[i].weight : 0.0f;
}

InteractionObject* InteractionSystem::interaction_object(Effector e) const {
    auto i = static_cast<std::size_t>(e);
    return i < slots_.size() && slots_[i].active ? slots_[i].object.get() : nullptr;
}

void InteractionSystem::update() {
    for (Slot& s : slots_) {
        if (!s.active) continue;
        InteractionObject* obj = s.object.get();
        // The object is gone, so the slot ends here and late_update restores the bone.
        if (!obj) {
            s.active = false;
            continue;
        }
        if (!s.paused) s.time += Time::delta() * speed;
        // Events in time order; a pause event holds the timeline at its time.
        while (s.active && s.next_event < obj->events.size() && s.time >= obj->events[s.next_event].time) {
            InteractionEvent& ev = obj->events[s.next_event++];
            if (ev.pause) {
                // Drops the overshoot: an event at 0.5 reached at 0.52 sets the time back to 0.5.
                // next_event has already moved on, so resuming does not fire it again.
                s.time = ev.time;
                // Set before the handlers run, so a handler that resumes at once lets the loop
                // continue.
                s.paused = true;
            }
            ev.event.invoke();
            if (!s.object) break;
            if (s.paused) break;
        }
        float d = obj->duration > 0 ? obj->duration : 1.0f;
        // With duration 2 and time 0.5, u is 0.25 and smooth_step gets 0.5; at time 1.5 it gets
        // 0.5 again on the way back.
        float u = mathf::clamp01(s.time / d);
        // Reach out over the first half, return over the second.
        s.weight = u < 0.5f ? mathf::smooth_step(0, 1, u * 2) : mathf::smooth_step(0, 1, (1 - u) * 2);
        // A pause holds the bone fully on the target, wherever in the timeline it falls.
        if (s.paused) s.weight = 1.0f;
        // Events later than the duration keep the slot active: with duration 1 and an event at
        // 1.5, the weight stays 0 until that event has run.
        if (!s.paused && s.time >= d && s.next_event >= obj->events.size()) {
            s.active = false;
            s.weight = 0;
        }
    }
}

void InteractionSystem::late_update() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        Transform* bone = bones[i].get();
        if (!bone || !s.has_rest) continue;
        // Recomputed each frame because the parent may have moved; without a parent, local and
        // world positions are the same.
        Vec3 rest_world = bone->parent() ? bone->parent()->transform_point(s.rest) : s.rest;
        Vec3 goal = rest_world;
        if (s.active)
            if (InteractionObject* obj = s.object.get()) goal = obj->target_for(static_cast<Effector>(i)).position();
        bone->set_position(vec::lerp(rest_world, goal, s.weight));
        // The bone has just been written back to rest, so from now on this system leaves it alone.
        if (!s.active) s.has_rest = false;
    }
}

void LookAtIK::late_update() {
    Transform* t = target.get();
    if (!t) return;
    auto turn = [&](Transform* bone, float w) {
        if (!bone || w <= 0) return;
        Vec3 d = t->position() - bone->position();
        // Closer than 0.0001 units there is no usable direction to look along.
        if (vec::sqr_magnitude(d) < 1e-8f) return;
        Quat look = quat::look_rotation(d);
        bone->set_rotation(quat::slerp(bone->rotation(), look, mathf::clamp01(w * weight)));
    };
    // Body before head: if the head hangs under the body, turning the body moves it, and the head
    // must aim from where it ends up.
    turn(body.get(), body_weight);
    turn(head.get(), head_weight);
}

ENGINE_RECORD(InteractionTarget, [](auto& t) {
    t.field("effector", &InteractionTarget::effector).field("target", &InteractionTarget::target);
});
ENGINE_RECORD(InteractionEvent, [](auto& t) {
    t.field("time", &InteractionEvent::time).field("pause", &InteractionEvent::pause).field("event", &InteractionEvent::event);
});
ENGINE_COMPONENT(InteractionObject, Behaviour, [](auto& t) {
    t.field("targets", &InteractionObject::targets).field("events", &InteractionObject::events);
    t.field("duration", &InteractionObject::duration);
});
// The slots are not registered, only the bones, the speed and resume_all.
ENGINE_COMPONENT(InteractionSystem, Behaviour, [](auto& t) {
    t.field("bones", &InteractionSystem::bones).field("speed", &InteractionSystem::speed);
    t.method("resume_all", &InteractionSystem::resume_all);
});
ENGINE_COMPONENT(LookAtIK, Behaviour, [](auto& t) {
    t.field("weight", &LookAtIK::weight).field("body_weight", &LookAtIK::body_weight);
    t.field("head_weight", &LookAtIK::head_weight).field("eyes_weight", &LookAtIK::eyes_weight);
    t.field("clamp_weight", &LookAtIK::clamp_weight).field("target", &LookAtIK::target);
    t.field("head", &LookAtIK::head).field("body", &LookAtIK::body);
});
ENGINE_COMPONENT(GrounderIK, Behaviour, [](auto& t) { t.field("weight", &GrounderIK::weight); });

}  // namespace engine
