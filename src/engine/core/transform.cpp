#include "engine/core/transform.h"

#include "engine/core/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace engine {

namespace detail {
std::uint64_t transform_writes = 0;
std::uint64_t watched_moves = 0;
std::uint64_t settled_moves[2] = {0, 0};
}

const std::shared_ptr<Anchor>& Transform::anchor() const { return object_.anchor(); }

namespace {

#if defined(__SSE2__)
// glm's a * b with the same products summed in the same order, a column at a time: bit for bit
// what it gives, in a quarter of the instructions.
inline void multiply(const glm::mat4& a, const glm::mat4& b, glm::mat4& out) {
    const __m128 a0 = _mm_loadu_ps(&a[0].x), a1 = _mm_loadu_ps(&a[1].x), a2 = _mm_loadu_ps(&a[2].x),
                 a3 = _mm_loadu_ps(&a[3].x);
    for (int j = 0; j < 4; ++j) {
        const glm::vec4& c = b[j];
        __m128 r = _mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(c.x)), _mm_mul_ps(a1, _mm_set1_ps(c.y)));
        r = _mm_add_ps(r, _mm_mul_ps(a2, _mm_set1_ps(c.z)));
        r = _mm_add_ps(r, _mm_mul_ps(a3, _mm_set1_ps(c.w)));
        _mm_storeu_ps(&out[j].x, r);
    }
}
#endif

}  // namespace

glm::mat4 Transform::local_matrix() const {
#if defined(__SSE2__)
    // translate(identity, p) * toMat4(q), then scale, as glm works them out step by step: the
    // same sums in the same order over the same identity columns, so every bit comes out alike.
    const __m128 e0 = _mm_setr_ps(1, 0, 0, 0), e1 = _mm_setr_ps(0, 1, 0, 0), e2 = _mm_setr_ps(0, 0, 1, 0),
                 e3 = _mm_setr_ps(0, 0, 0, 1);
    const Vec3& p = local_position_;
    __m128 t3 = _mm_add_ps(_mm_mul_ps(e0, _mm_set1_ps(p.x)), _mm_mul_ps(e1, _mm_set1_ps(p.y)));
    t3 = _mm_add_ps(t3, _mm_mul_ps(e2, _mm_set1_ps(p.z)));
    t3 = _mm_add_ps(t3, e3);
    const glm::mat3 r3 = glm::mat3_cast(local_rotation_);
    // Column j of the product: ((e0 x + e1 y) + e2 z) + t3 w, with w 0 for the rotation's columns.
    auto column = [&](float x, float y, float z, __m128 last) {
        __m128 c = _mm_add_ps(_mm_mul_ps(e0, _mm_set1_ps(x)), _mm_mul_ps(e1, _mm_set1_ps(y)));
        c = _mm_add_ps(c, _mm_mul_ps(e2, _mm_set1_ps(z)));
        return _mm_add_ps(c, last);
    };
    const __m128 t0 = _mm_mul_ps(t3, _mm_setzero_ps()), t1 = _mm_mul_ps(t3, _mm_set1_ps(1.0f));
    glm::mat4 m;
    // scale() takes the first three columns times the scale and leaves the last as it is.
    _mm_storeu_ps(&m[0].x, _mm_mul_ps(column(r3[0].x, r3[0].y, r3[0].z, t0), _mm_set1_ps(local_scale_.x)));
    _mm_storeu_ps(&m[1].x, _mm_mul_ps(column(r3[1].x, r3[1].y, r3[1].z, t0), _mm_set1_ps(local_scale_.y)));
    _mm_storeu_ps(&m[2].x, _mm_mul_ps(column(r3[2].x, r3[2].y, r3[2].z, t0), _mm_set1_ps(local_scale_.z)));
    _mm_storeu_ps(&m[3].x, column(0.0f, 0.0f, 0.0f, t1));
    return m;
#else
    glm::mat4 m = glm::translate(glm::mat4(1.0f), local_position_);
    m *= glm::toMat4(local_rotation_);
    return glm::scale(m, local_scale_);
#endif
}

const glm::mat4& Transform::world_matrix() const {
    if (!world_ok_) {
#if defined(__SSE2__)
        if (parent_)
            multiply(parent_->world_matrix(), local_matrix(), world_);
        else
            world_ = local_matrix();
#else
        world_ = parent_ ? parent_->world_matrix() * local_matrix() : local_matrix();
#endif
        world_ok_ = true;
    }
    return world_;
}

void Transform::parent_moved() {
    world_ok_ = false;
    kept_ = 0;
    for (Transform* c : children_)
        if (c->world_ok_ || c->kept_) {
            if (c->world_ok_ || (c->kept_ & kept_version)) {
                ++c->pose_version_;
                if (c->watchers_) ++detail::watched_moves;
                c->count_settled();
            }
            c->parent_moved();
        }
}

glm::mat4 Transform::local_to_world() const { return world_matrix(); }

glm::mat4 Transform::world_to_local() const { return glm::inverse(local_to_world()); }

Vec3 Transform::position() const {
    if (!parent_) return local_position_;
    if (!(kept_ & kept_position)) {
        world_position_ = parent_->transform_point(local_position_);
        mark_parents();
        kept_ |= kept_position;
    }
    return world_position_;
}

void Transform::set_position(const Vec3& p) {
    assign(local_position_, parent_ ? parent_->inverse_transform_point(p) : p);
}

Quat Transform::rotation() const {
    if (!parent_) return local_rotation_;
    if (!(kept_ & kept_rotation)) {
        world_rotation_ = quat::normalize(parent_->rotation() * local_rotation_);
        mark_parents();
        kept_ |= kept_rotation;
    }
    return world_rotation_;
}

void Transform::set_rotation(const Quat& q) {
    assign(local_rotation_, quat::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q));
}

Vec3 Transform::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

Vec3 Transform::transform_point(const Vec3& p) const {
    Vec3 v = local_rotation_ * (local_scale_ * p) + local_position_;
    return parent_ ? parent_->transform_point(v) : v;
}

Vec3 Transform::inverse_transform_point(const Vec3& p) const {
    Vec3 v = parent_ ? parent_->inverse_transform_point(p) : p;
    v = glm::inverse(local_rotation_) * (v - local_position_);
    auto safe = [](float s) { return s == 0.0f ? 0.0f : 1.0f / s; };
    return v * Vec3(safe(local_scale_.x), safe(local_scale_.y), safe(local_scale_.z));
}

Vec3 Transform::transform_vector(const Vec3& v) const {
    Vec3 r = local_rotation_ * (local_scale_ * v);
    return parent_ ? parent_->transform_vector(r) : r;
}

Vec3 Transform::inverse_transform_vector(const Vec3& v) const {
    Vec3 r = parent_ ? parent_->inverse_transform_vector(v) : v;
    r = glm::inverse(local_rotation_) * r;
    auto safe = [](float s) { return s == 0.0f ? 0.0f : 1.0f / s; };
    return r * Vec3(safe(local_scale_.x), safe(local_scale_.y), safe(local_scale_.z));
}

void Transform::translate(const Vec3& d, Space relative_to) {
    set_position(position() + (relative_to == Space::self ? transform_direction(d) : d));
}

void Transform::rotate(const Vec3& euler, Space relative_to) {
    Quat q = quat::euler(euler);
    if (relative_to == Space::self) {
        assign(local_rotation_, quat::normalize(local_rotation_ * q));
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::rotate(const Vec3& axis, float degrees, Space relative_to) {
    Quat q = quat::angle_axis(degrees, axis);
    if (relative_to == Space::self) {
        assign(local_rotation_, quat::normalize(local_rotation_ * q));
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::rotate_around(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = quat::angle_axis(degrees, axis);
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void Transform::look_at(const Vec3& target, const Vec3& world_up) {
    Vec3 d = target - position();
    if (vec::sqr_magnitude(d) < 1e-12f) return;
    set_rotation(quat::look_rotation(d, world_up));
}

void Transform::set_parent(Transform* parent, bool world_position_stays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->is_child_of(*this)) return;  // would make a cycle
    Vec3 p = position();
    Quat r = rotation();
    Vec3 s = lossy_scale();
    if (parent_) parent_->remove_child(this);
    parent_ = parent;
    touch_structure();
    moved();
    if (parent_) parent_->children_.push_back(this);
    if (world_position_stays) {
        set_position(p);
        set_rotation(r);
        Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3(1.0f);
        auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
        assign(local_scale_, Vec3(div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)));
    }
    object_.refresh_active(parent_ ? parent_->object().active_in_hierarchy() : true);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::is_child_of(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform* Transform::child(int i) const {
    if (i < 0 || i >= child_count()) return nullptr;
    return children_[static_cast<std::size_t>(i)];
}

Transform* Transform::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->object().name() != head) continue;
        if (slash == std::string_view::npos) return c;
        if (Transform* r = c->find(path.substr(slash + 1))) return r;
    }
    return nullptr;
}

int Transform::sibling_index() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::set_sibling_index(int i) {
    if (!parent_) return;
    auto& v = parent_->children_;
    touch_structure();
    v.erase(std::find(v.begin(), v.end(), this));
    i = std::clamp(i, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + i, this);
}

void Transform::set_as_last_sibling() {
    if (parent_) set_sibling_index(parent_->child_count());
}

void Transform::detach_children() {
    auto copy = children_;
    for (Transform* c : copy) c->set_parent(nullptr);
}

void Transform::remove_child(Transform* c) {
    auto it = std::find(children_.begin(), children_.end(), c);
    if (it != children_.end()) children_.erase(it);
    touch_structure();
}

}  // namespace engine
