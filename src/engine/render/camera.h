#pragma once
// Cameras: projection, viewport, the mapping between world, viewport and screen, and view frustums.
//
// Viewport points are relative to the camera's own rectangle: (0, 0) bottom-left, (1, 1) top-right,
// z the distance in front of the camera along its forward axis (negative behind it). Screen points
// are pixels of the whole screen, origin bottom-left.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/mathf.h"
#include "engine/physics/ray.h"
#include "engine/render/mesh.h"
#include "engine/ui/rect_transform.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <vector>

namespace engine {

struct Frustum {
    // Inward-facing planes (n, d): n . p + d >= 0 inside. Left, right, bottom, top, near, far.
    std::array<Vec4, 6> planes{};

    static Frustum from_matrix(const glm::mat4& view_projection);
    bool contains(const Vec3& p) const;
    // Conservative: true for every box that touches the frustum (and some near its corners).
    bool intersects(const Bounds& b) const;
};

class Camera : public Component {
public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height as fractions of the screen
    float depth = 0.0f;                     // higher draws later
    Color clear_color{0.0f, 0.0f, 0.0f, 1.0f};
    LayerMask culling_mask = LayerMask::everything();

    // The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* main();
    // Enabled cameras on active objects, by depth.
    static std::vector<Camera*> all();

    // The screen (the render target, else the input's screen size) in pixels.
    Vec2 screen_size() const;
    // This camera's rectangle in screen pixels.
    Rect pixel_rect() const;
    float aspect() const;

    glm::mat4 view_matrix() const;        // world to camera space (+Z forward, +Y up)
    glm::mat4 projection_matrix() const;  // camera space to clip space (OpenGL depth range)
    glm::mat4 view_projection() const { return projection_matrix() * view_matrix(); }
    Frustum frustum() const;

    Vec3 world_to_viewport_point(const Vec3& p) const;
    Vec3 world_to_screen_point(const Vec3& p) const;
    // z: distance in front of the camera.
    Vec3 viewport_to_world_point(const Vec3& v) const;
    Vec3 screen_to_world_point(const Vec3& s) const;
    Vec3 screen_to_viewport_point(const Vec3& s) const;
    Vec3 viewport_to_screen_point(const Vec3& v) const;
    // From the near plane through the point, unit direction.
    Ray viewport_point_to_ray(const Vec3& v) const;
    Ray screen_point_to_ray(const Vec3& s) const;

    void on_enable() override;
    void on_disable() override;

private:
    // What the last matrices were made from, bit for bit: the same inputs give the same matrices,
    // so a camera that did not move (or change its lens) does not invert its pose again.
    struct Lens {
        float fov = 0, near = 0, far = 0, aspect = 0;
    };
    const glm::mat4& view_for(const Vec3& position, const Quat& rotation) const;
    const glm::mat4& projection_for(const Lens& lens) const;
    Lens lens() const;
    mutable Vec3 view_position_{0.0f};
    mutable Quat view_rotation_{0, 0, 0, 0};
    mutable glm::mat4 view_{1.0f};
    mutable Lens projection_lens_{};
    mutable glm::mat4 projection_{1.0f};
    mutable Frustum frustum_{};
    mutable bool view_made_ = false, projection_made_ = false, frustum_made_ = false;
    mutable std::uint64_t frustum_view_ = 0, frustum_projection_ = 0;  // made from these
    mutable std::uint64_t view_count_ = 0, projection_count_ = 0;      // matrices made so far
};

}  // namespace engine
