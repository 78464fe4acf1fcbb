#pragma once
// Collider shapes. Each follows its object's transform (position, rotation and lossy scale);
// `center` and the sizes are in the object's local space, so they scale with it.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

#include <string>
#include <vector>

namespace engine {

class Rigidbody;

namespace physics_detail {
struct ColliderRecord;
struct Impl;
template <class T> struct Fields;  // scene-data registration, next to each class
}  // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    const Vec3& center() const { return center_; }
    void set_center(const Vec3& c);
    bool is_trigger() const { return is_trigger_; }
    void set_is_trigger(bool on);
    // Navigation reads static colliders as walkable or blocking geometry, tagged with an area.
    bool navigation_static() const { return navigation_static_; }
    void set_navigation_static(bool on) { navigation_static_ = on; }
    int navigation_area() const { return navigation_area_; }
    void set_navigation_area(int a) { navigation_area_ = a; }

    // The rigid body this collider moves with (on its object or the nearest ancestor), or nullptr.
    Rigidbody* attached_rigidbody() const;
    // True while the collider takes part in physics (its object active, the component enabled).
    bool registered() const { return record_ != nullptr; }

    // Appends the collider's surface as world-space triangles, indices into `vertices` (so they
    // account for what the vector held before). Front faces: cross(b - a, c - a) points out.
    // Boxes give 12 triangles, spheres and capsules a coarse tessellation, meshes their triangles.
    virtual void world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const = 0;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    // Geometry fields changed: the physics world rebuilds this collider's shape.
    void shape_changed();
    physics_detail::ColliderRecord* record() const { return record_; }

    Vec3 center_{0.0f};
    bool is_trigger_ = false;
    bool navigation_static_ = false;
    int navigation_area_ = 0;

private:
    template <class T> friend struct physics_detail::Fields;
    friend struct physics_detail::Impl;
    physics_detail::ColliderRecord* record_ = nullptr;
};

class BoxCollider : public Collider {
public:
    const Vec3& size() const { return size_; }
    void set_size(const Vec3& s);
    void world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

private:
    template <class T> friend struct physics_detail::Fields;
    Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void set_radius(float r);
    void world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

private:
    template <class T> friend struct physics_detail::Fields;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    enum Direction { x_axis = 0, y_axis = 1, z_axis = 2 };
    float radius() const { return radius_; }
    void set_radius(float r);
    // End to end, hemispheres included.
    float height() const { return height_; }
    void set_height(float h);
    int direction() const { return direction_; }
    void set_direction(int axis);
    void world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

private:
    template <class T> friend struct physics_detail::Fields;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = y_axis;
};

// A static triangle mesh in the object's local space: explicit "vertices" and "triangles"
// (three indices each), or a built-in "primitive": "plane" (10 x 10 on XZ, facing +Y) or
// "box" (unit cube).
class MeshCollider : public Collider {
public:
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void set_mesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    const std::string& primitive() const { return primitive_; }
    void set_primitive(std::string name);
    // The local mesh actually used (the primitive's when one is named); invalid triangles dropped.
    void local_mesh(std::vector<Vec3>& vertices, std::vector<int>& triangles) const;
    void world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

private:
    template <class T> friend struct physics_detail::Fields;
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
    std::string primitive_;
};

}  // namespace engine
