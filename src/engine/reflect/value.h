#pragma once
// The argument of a call made by name: a message, an event binding, an animation event.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"

#include <memory>
#include <string>
#include <variant>

namespace engine {

class Object;
class Component;
class AudioClip;

struct PointerEventData {
    int pointer_id = -1;  // -1 the mouse, else the finger id
    Vec2 position{0.0f};
    Vec2 delta{0.0f};
    Vec2 press_position{0.0f};
    int button = 0;
    int click_count = 0;
};

class Value {
public:
    enum class Kind { none, boolean, integer, real, string, object, component, clip, vector, pointer };
    using Data = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>, Ref<Component>,
                              std::shared_ptr<AudioClip>, Vec3, PointerEventData>;

    Value() = default;
    Value(bool b) : data_(b) {}
    Value(int i) : data_(i) {}
    Value(float f) : data_(f) {}
    Value(double f) : data_(static_cast<float>(f)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(Ref<Object> o) : data_(std::move(o)) {}
    Value(Ref<Component> c) : data_(std::move(c)) {}
    Value(std::shared_ptr<AudioClip> c) : data_(std::move(c)) {}
    Value(const Vec3& v) : data_(v) {}
    Value(const PointerEventData& p) : data_(p) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_none() const { return data_.index() == 0; }
    const Data& data() const { return data_; }

    // Lenient reads: numbers convert between bool, int and float; anything else reads the default.
    bool as_bool() const;
    int as_int() const;
    float as_float() const;
    std::string as_string() const;
    Object* as_object() const;
    Component* as_component() const;
    std::shared_ptr<AudioClip> as_clip() const;
    Vec3 as_vector() const;
    PointerEventData as_pointer() const;

private:
    Data data_;
};

}  // namespace engine
