#pragma once
// Position, rotation and scale of an object, relative to its parent, and the hierarchy.
#include "engine/core/mathf.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Object;
struct Anchor;

namespace detail {
extern std::uint64_t transform_writes;
extern std::uint64_t watched_moves;
extern std::uint64_t settled_moves[2];
}

enum class Space { self, world };

class Transform {
public:
    explicit Transform(Object& owner) : object_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& object() const { return object_; }
    const std::shared_ptr<Anchor>& anchor() const;

    // Local (relative to the parent).
    const Vec3& local_position() const { return local_position_; }
    void set_local_position(const Vec3& p) {
        assign(local_position_, p);
    }
    const Quat& local_rotation() const { return local_rotation_; }
    void set_local_rotation(const Quat& q) {
        assign(local_rotation_, quat::normalize(q));
    }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_scale(const Vec3& s) {
        assign(local_scale_, s);
    }
    Vec3 local_euler_angles() const { return quat::to_euler(local_rotation_); }
    void set_local_euler_angles(const Vec3& e) {
        assign(local_rotation_, quat::euler(e));
    }

    // World.
    Vec3 position() const;
    void set_position(const Vec3& p);
    Quat rotation() const;
    void set_rotation(const Quat& q);
    Vec3 euler_angles() const { return quat::to_euler(rotation()); }
    void set_euler_angles(const Vec3& e) { set_rotation(quat::euler(e)); }
    Vec3 lossy_scale() const;
    void set_position_and_rotation(const Vec3& p, const Quat& q) {
        set_position(p);
        set_rotation(q);
    }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void set_forward(const Vec3& f) { set_rotation(quat::look_rotation(f)); }

    glm::mat4 local_matrix() const;
    glm::mat4 local_to_world() const;
    glm::mat4 world_to_local() const;

    Vec3 transform_point(const Vec3& p) const;
    Vec3 inverse_transform_point(const Vec3& p) const;
    Vec3 transform_direction(const Vec3& d) const { return rotation() * d; }
    Vec3 inverse_transform_direction(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 transform_vector(const Vec3& v) const;
    Vec3 inverse_transform_vector(const Vec3& v) const;

    void translate(const Vec3& d, Space relative_to = Space::self);
    void rotate(const Vec3& euler, Space relative_to = Space::self);
    void rotate(const Vec3& axis, float degrees, Space relative_to = Space::self);
    void rotate_around(const Vec3& point, const Vec3& axis, float degrees);
    void look_at(const Vec3& target, const Vec3& world_up = Vec3(0, 1, 0));
    void look_at(const Transform& target, const Vec3& world_up = Vec3(0, 1, 0)) { look_at(target.position(), world_up); }

    // Counts every write to any transform (pose or parent), so that systems mirroring poses
    // elsewhere can tell at a glance that nothing moved.
    static std::uint64_t writes() { return detail::transform_writes; }
    // Changes whenever this transform's world pose may have changed: a write to it or to one of
    // its parents, or a new parent. Equal readings mean the same local_to_world().
    std::uint64_t pose_version() const {
        // A version once read must change with the next move above: the walk down from a moved
        // parent has to reach this transform, which marking the chain does without a matrix.
        if (!world_ok_ && !(kept_ & kept_version)) {
            mark_parents();
            kept_ |= kept_version;
        }
        return pose_version_;
    }
    // Counts the pose version changes of watched transforms, so that a system can tell that none
    // of those it watches moved without reading each. Watching is counted: watch(false) undoes one
    // watch(true).
    static std::uint64_t watched_moves() { return detail::watched_moves; }
    void watch(bool on) const { watchers_ = static_cast<std::uint16_t>(watchers_ + (on ? 1 : -1)); }
    // The same for two more, separate sets of transforms expected to stay put (the renderer's
    // settled ones, the UI's), so that the moves of those watched above every frame, or of the
    // other set, do not hide that none of a set moved.
    enum Settled { settled_render = 0, settled_ui = 1 };
    static std::uint64_t settled_moves(Settled set) { return detail::settled_moves[set]; }
    void watch_settled(bool on, Settled set) const {
        settled_watchers_[set] = static_cast<std::uint16_t>(settled_watchers_[set] + (on ? 1 : -1));
    }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Keeps the world pose when world_position_stays (the default), the local one otherwise.
    void set_parent(Transform* parent, bool world_position_stays = true);
    Transform* root();
    bool is_child_of(const Transform& other) const;
    int child_count() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Child by name, or a path "a/b/c" below this transform.
    Transform* find(std::string_view path) const;
    int sibling_index() const;
    void set_sibling_index(int i);
    void set_as_last_sibling();
    void set_as_first_sibling() { set_sibling_index(0); }
    void detach_children();

private:
    friend class Object;
    friend class World;
    friend struct TransformLanes;
    void remove_child(Transform* c);
    Vec3 inverse_transform_point_deep(const Vec3& p) const;
    // A write of the very value it holds (bit for bit) counts as a write but moves nothing.
    template <class T>
    void assign(T& field, const T& value) {
        if (std::memcmp(&field, &value, sizeof(T)) == 0) {
            ++detail::transform_writes;
            return;
        }
        field = value;
        moved();
    }
    void moved() {
        ++detail::transform_writes;
        ++pose_version_;
        if (watchers_) ++detail::watched_moves;
        count_settled();
        if (world_ok_ || kept_) parent_moved();
    }
    // The world matrix, rotation and position are kept until this or a parent moves. A transform
    // that keeps none of them has no child keeping any either, so the walk down stops at the
    // first one (kept_mark says only that a descendant keeps something).
    void parent_moved();
    const glm::mat4& world_matrix() const;
    void count_settled() const {
        if (settled_watchers_[0]) ++detail::settled_moves[0];
        if (settled_watchers_[1]) ++detail::settled_moves[1];
    }
    void mark_parents() const {
        for (const Transform* t = parent_; t && !t->world_ok_ && !t->kept_; t = t->parent_) t->kept_ = kept_mark;
    }
    static constexpr std::uint8_t kept_rotation = 1, kept_position = 2, kept_mark = 4, kept_version = 8;

    Object& object_;
    Vec3 local_position_{0.0f};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint64_t pose_version_ = 0;
    mutable bool world_ok_ = false;
    mutable std::uint8_t kept_ = 0;  // kept_* bits
    mutable std::uint16_t watchers_ = 0;
    mutable std::uint16_t settled_watchers_[2] = {0, 0};
    mutable glm::mat4 world_{1.0f};
    // The world rotation and position exactly as the walk up the parents computes them.
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable Vec3 world_position_{0.0f};
};

}  // namespace engine
