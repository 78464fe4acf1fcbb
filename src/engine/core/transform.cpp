#include "engine/core/transform.h"

#include "engine/core/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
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

// glm's q * v for a Vec3 held in the first three lanes: the same products, sums and differences in
// the same order (cross(a, b).x is a.y * b.z - b.y * a.z), so every bit comes out alike.
inline __m128 load3(const Vec3& v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); }

inline __m128 cross(__m128 a, __m128 b) {
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), a_zxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1)), b_zxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(b_yzx, a_zxy));
}

// The last lane of what these take and give is left to chance: nothing in it reaches the others.
inline __m128 turn(__m128 q, __m128 v) {  // q: x, y, z, w
    const __m128 uv = cross(q, v);
    const __m128 uuv = cross(q, uv);
    const __m128 w = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_add_ps(v, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(uv, w), uuv), _mm_set1_ps(2.0f)));
}
inline __m128 load4(const Quat& q) { return _mm_loadu_ps(&q.x); }

// glm's p * q: each lane's four products summed in glm's order, a product taken away being one
// added with its sign flipped (which IEEE defines subtraction to be).
inline Quat product(const Quat& p, const Quat& q) {
    const __m128 pv = _mm_loadu_ps(&p.x), qv = _mm_loadu_ps(&q.x);  // x, y, z, w
    const __m128 last_negative = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, static_cast<int>(0x80000000u)));
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(pv, pv, _MM_SHUFFLE(3, 3, 3, 3)), qv);
    const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(pv, pv, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(qv, qv, _MM_SHUFFLE(0, 3, 3, 3)));
    const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(pv, pv, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(qv, qv, _MM_SHUFFLE(1, 1, 0, 2)));
    const __m128 t4 = _mm_mul_ps(_mm_shuffle_ps(pv, pv, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(qv, qv, _MM_SHUFFLE(2, 0, 2, 1)));
    __m128 r = _mm_add_ps(t1, _mm_xor_ps(t2, last_negative));
    r = _mm_add_ps(r, _mm_xor_ps(t3, last_negative));
    r = _mm_sub_ps(r, t4);
    alignas(16) float f[4];
    _mm_store_ps(f, r);
    return Quat(f[3], f[0], f[1], f[2]);
}

inline Vec3 store3(__m128 v) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return {f[0], f[1], f[2]};
}
#endif

}  // namespace

#if defined(__SSE2__)
// The local position and scale in one load each, which stays in the object (the rotation follows
// the position, the parent pointer the scale). What follows is cleared from the last lane: read as
// a float it could be a denormal, which sends the arithmetic down a slow path.
struct TransformLanes {
    static __m128 xyz(const Vec3& v) { return _mm_and_ps(_mm_loadu_ps(&v.x), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))); }
    static __m128 position(const Transform& t) { return xyz(t.local_position_); }
    static __m128 scale(const Transform& t) { return xyz(t.local_scale_); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Transform, local_position_) + 16 <= sizeof(Transform));
    static_assert(offsetof(Transform, local_scale_) + 16 <= sizeof(Transform));
#pragma GCC diagnostic pop
};
#endif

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
#if defined(__SSE2__)
        world_rotation_ = quat::normalize(product(parent_->rotation(), local_rotation_));
#else
        world_rotation_ = quat::normalize(parent_->rotation() * local_rotation_);
#endif
        mark_parents();
        kept_ |= kept_rotation;
    }
    return world_rotation_;
}

void Transform::set_rotation(const Quat& q) {
    assign(local_rotation_, quat::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q));
}

Vec3 Transform::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

// Up the chain in a loop instead of a call a level; each level is glm's q * (s * p) + t bit for bit.
Vec3 Transform::transform_point(const Vec3& p) const {
#if defined(__SSE2__)
    __m128 v = load3(p);
    for (const Transform* t = this; t; t = t->parent_)
        v = _mm_add_ps(turn(load4(t->local_rotation_), _mm_mul_ps(TransformLanes::scale(*t), v)), TransformLanes::position(*t));
    return store3(v);
#else
    Vec3 v = local_rotation_ * (local_scale_ * p) + local_position_;
    return parent_ ? parent_->transform_point(v) : v;
#endif
}

Vec3 Transform::inverse_transform_point(const Vec3& p) const {
#if defined(__SSE2__)
    // Down from the root; the chain is gathered first (a deep one the recursive way).
    constexpr int kMaxChain = 32;
    const Transform* chain[kMaxChain];
    int n = 0;
    for (const Transform* t = this; t; t = t->parent_) {
        if (n == kMaxChain) return inverse_transform_point_deep(p);
        chain[n++] = t;
    }
    auto safe = [](float s) { return s == 0.0f ? 0.0f : 1.0f / s; };
    __m128 v = load3(p);
    while (n > 0) {
        const Transform& t = *chain[--n];
        const Quat inverse = glm::inverse(t.local_rotation_);
        v = turn(load4(inverse), _mm_sub_ps(v, TransformLanes::position(t)));
        const Vec3& s = t.local_scale_;
        v = _mm_mul_ps(v, _mm_setr_ps(safe(s.x), safe(s.y), safe(s.z), 0.0f));
    }
    return store3(v);
#else
    return inverse_transform_point_deep(p);
#endif
}

Vec3 Transform::inverse_transform_point_deep(const Vec3& p) const {
    Vec3 v = parent_ ? parent_->inverse_transform_point_deep(p) : p;
    v = glm::inverse(local_rotation_) * (v - local_position_);
    auto safe = [](float s) { return s == 0.0f ? 0.0f : 1.0f / s; };
    return v * Vec3(safe(local_scale_.x), safe(local_scale_.y), safe(local_scale_.z));
}

Vec3 Transform::transform_vector(const Vec3& v) const {
#if defined(__SSE2__)
    __m128 r = load3(v);
    for (const Transform* t = this; t; t = t->parent_) r = turn(load4(t->local_rotation_), _mm_mul_ps(TransformLanes::scale(*t), r));
    return store3(r);
#else
    Vec3 r = local_rotation_ * (local_scale_ * v);
    return parent_ ? parent_->transform_vector(r) : r;
#endif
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
