#pragma once
// An agent walking its object over the navigation mesh. Paths are planned in the frame's
// navigation phase; between phases the agent reports the last planned path.
#include "engine/core/component.h"
#include "engine/nav/nav_mesh.h"

#include <vector>

namespace engine {

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;             // m/s
    float angular_speed = 120.0f;   // deg/s
    float acceleration = 8.0f;      // m/s², speeding up and braking
    float stopping_distance = 0.0f;
    bool auto_braking = true;
    // The mesh is baked for the scene's agent size; these describe this agent (scene data, queries).
    float radius = 0.5f;
    float height = 2.0f;
    float base_offset = 0.0f;       // the object stands this far above the mesh
    bool update_position = true;
    bool update_rotation = true;
    int area_mask = NavMesh::all_areas;

    bool is_stopped() const { return stopped_; }
    void set_is_stopped(bool s) { stopped_ = s; }

    // Asks for a path to `target`, planned at the next navigation phase. False (logged) when the
    // agent is not on the mesh.
    bool set_destination(const Vec3& target);
    const Vec3& destination() const { return destination_; }
    bool path_pending() const { return pending_; }
    bool has_path() const { return has_path_; }
    NavMeshPathStatus path_status() const { return has_path_ ? status_ : NavMeshPathStatus::invalid; }
    // Along the path corners from the agent; infinity while no path is known.
    float remaining_distance() const;
    const std::vector<Vec3>& path_corners() const { return corners_; }
    void reset_path();

    Vec3 desired_velocity() const { return desired_; }
    Vec3 velocity() const { return velocity_; }
    void set_velocity(const Vec3& v) { velocity_ = Vec3(v.x, 0.0f, v.z); }
    // Where the agent puts its object (its mesh position raised by base_offset).
    Vec3 next_position() const { return position_ + Vec3(0.0f, base_offset, 0.0f); }

    // Moves by `delta` now, sliding along the mesh edges and staying on its surface.
    void move(const Vec3& delta);
    // Puts the agent (and its object) at the mesh point nearest `position`. False, with the agent
    // off the mesh at `position`, when there is no mesh near it.
    bool warp(const Vec3& position);
    bool is_on_navmesh() const { return on_mesh_; }
    // A path from the agent to `target` now, without following it.
    bool calculate_path(const Vec3& target, NavMeshPath& path) const;

    void on_enable() override;
    void on_disable() override;

    // One navigation phase (NavSystem).
    void step(float dt);
    // The world's mesh was rebuilt or cleared (NavSystem).
    void mesh_rebuilt();

private:
    NavMeshData* mesh() const;
    // Puts the agent at the mesh point nearest p (object position less base_offset).
    bool place(const Vec3& p);
    // Follows a move of the object made by someone else; true when there was one.
    bool adopt_external_move();
    void plan();
    void drop_path();
    void refresh_corners();
    void follow_moved();
    void write_transform();
    void turn(float dt);

    Vec3 position_{0.0f};
    NavPoly poly_ = 0;
    bool on_mesh_ = false;
    Vec3 synced_{0.0f};   // object position the agent last wrote or adopted

    Vec3 destination_{0.0f};
    bool has_destination_ = false;
    bool pending_ = false;
    bool has_path_ = false;
    NavMeshPathStatus status_ = NavMeshPathStatus::invalid;
    std::vector<NavPoly> corridor_;
    Vec3 path_end_{0.0f};
    std::vector<Vec3> corners_;
    // The last path planned and what it was planned from: asked again from the same place to the
    // same point on the same mesh (a chaser that stands while its target does), it is the same.
    struct Planned {
        std::uint64_t serial = 0;  // 0: none
        NavPoly poly = 0;
        Vec3 from{0.0f}, to{0.0f};
        int area_mask = 0;
        NavMeshPathStatus status = NavMeshPathStatus::invalid;
        std::vector<NavPoly> corridor;
        Vec3 end{0.0f};
        std::vector<Vec3> corners;
    } planned_;

    Vec3 velocity_{0.0f};
    Vec3 desired_{0.0f};
    bool stopped_ = false;
};

}  // namespace engine
