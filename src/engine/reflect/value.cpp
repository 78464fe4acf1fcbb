/*
 * Turns the one value a call by name carries into the type the called method takes. Each reader
 * switches on kind(), which is the variant's index, so std::get is reached just for the
 * alternative held and does not throw. A kind the reader doesn't convert gives a default: false,
 * zero, empty or null.
 */
#include "engine/reflect/value.h"

#include "engine/core/object.h"

namespace engine {

// Text is true just as "true" or "1"; "True" and "2" read false. A real of 0.5 is true here,
// though as_int() makes it 0.
bool Value::as_bool() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(data_);
        case Kind::integer: return std::get<int>(data_) != 0;
        case Kind::real: return std::get<float>(data_) != 0.0f;
        case Kind::string: {
            auto& s = std::get<std::string>(data_);
            return s == "true" || s == "1";
        }
        default: return false;
    }
}

// Reals truncate toward zero: 2.9 gives 2, -2.9 gives -2. Text isn't parsed, so "12" gives 0.
int Value::as_int() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(data_) ? 1 : 0;
        case Kind::integer: return std::get<int>(data_);
        case Kind::real: return static_cast<int>(std::get<float>(data_));
        default: return 0;
    }
}

float Value::as_float() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(data_) ? 1.0f : 0.0f;
        // Beyond 2^24 an int may round: 16777217 becomes 16777216.
        case Kind::integer: return static_cast<float>(std::get<int>(data_));
        case Kind::real: return std::get<float>(data_);
        default: return 0.0f;
    }
}

std::string Value::as_string() const {
    switch (kind()) {
        case Kind::string: return std::get<std::string>(data_);
        case Kind::integer: return std::to_string(std::get<int>(data_));
        case Kind::boolean: return std::get<bool>(data_) ? "true" : "false";
        // Reals land here too, so 1.5 reads as empty text.
        default: return {};
    }
}

Object* Value::as_object() const {
    if (kind() == Kind::object) return std::get<Ref<Object>>(data_).get();
    // A component stands for the object it sits on; an empty reference falls through to null.
    if (kind() == Kind::component)
        if (Component* c = std::get<Ref<Component>>(data_).get()) return &c->object();
    return nullptr;
}

// No reverse of as_object(): an object held here gives null, not one of its components.
Component* Value::as_component() const {
    if (kind() == Kind::component) return std::get<Ref<Component>>(data_).get();
    return nullptr;
}

std::shared_ptr<AudioClip> Value::as_clip() const {
    if (kind() == Kind::clip) return std::get<std::shared_ptr<AudioClip>>(data_);
    return nullptr;
}

Vec3 Value::as_vector() const {
    if (kind() == Kind::vector) return std::get<Vec3>(data_);
    return Vec3(0.0f);
}

PointerEventData Value::as_pointer() const {
    if (kind() == Kind::pointer) return std::get<PointerEventData>(data_);
    return {};
}

}  // namespace engine
