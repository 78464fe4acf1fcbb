#pragma once
// Scene queries and physics settings of the current world.
#include "engine/core/layers.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/physics/ray.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Collider;
class Object;
class Rigidbody;
class Transform;

enum class QueryTriggers {
    use_global,  // Physics::queries_hit_triggers()
    ignore,
    collide,
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    // Valid for the frame of the query; keep collider_ref across frames.
    Collider* collider = nullptr;
    Object* object = nullptr;
    Rigidbody* rigidbody = nullptr;
    std::string tag;
    std::string name;
    Ref<Collider> collider_ref;
    Transform* transform() const;
};

// Queries see the world as it is now: bodies, controllers, and colliders that have moved before are
// compared with their transforms at every query. A static collider's first move is seen from the
// first query of the next frame, the next fixed step, or sync_transforms(), whichever comes first.
class Physics {
public:
    // Every layer but "Ignore Raycast" (layer 2), as the usual engines default.
    static constexpr LayerMask default_raycast_layers() { return LayerMask(~(1u << 2)); }

    static bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float max_distance = mathf::infinity, LayerMask mask = default_raycast_layers(),
                        QueryTriggers triggers = QueryTriggers::use_global);
    static bool raycast(const Vec3& origin, const Vec3& direction, float max_distance = mathf::infinity,
                        LayerMask mask = default_raycast_layers(), QueryTriggers triggers = QueryTriggers::use_global);
    static bool raycast(const Ray& ray, RaycastHit& hit, float max_distance = mathf::infinity,
                        LayerMask mask = default_raycast_layers(), QueryTriggers triggers = QueryTriggers::use_global);
    static bool raycast(const Ray& ray, float max_distance = mathf::infinity, LayerMask mask = default_raycast_layers(),
                        QueryTriggers triggers = QueryTriggers::use_global);
    // One hit per collider, nearest first.
    static std::vector<RaycastHit> raycast_all(const Vec3& origin, const Vec3& direction,
                                               float max_distance = mathf::infinity,
                                               LayerMask mask = default_raycast_layers(),
                                               QueryTriggers triggers = QueryTriggers::use_global);
    static std::vector<RaycastHit> raycast_all(const Ray& ray, float max_distance = mathf::infinity,
                                               LayerMask mask = default_raycast_layers(),
                                               QueryTriggers triggers = QueryTriggers::use_global);
    // The first collider on the segment from a to b.
    static bool linecast(const Vec3& a, const Vec3& b, RaycastHit& hit, LayerMask mask = default_raycast_layers(),
                         QueryTriggers triggers = QueryTriggers::use_global);
    static bool linecast(const Vec3& a, const Vec3& b, LayerMask mask = default_raycast_layers(),
                         QueryTriggers triggers = QueryTriggers::use_global);
    // A sphere swept along the ray; colliders it already overlaps at the start are not reported.
    static bool sphere_cast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                            float max_distance = mathf::infinity, LayerMask mask = default_raycast_layers(),
                            QueryTriggers triggers = QueryTriggers::use_global);
    // Colliders touching or inside the sphere.
    static std::vector<Collider*> overlap_sphere(const Vec3& center, float radius,
                                                 LayerMask mask = LayerMask::everything(),
                                                 QueryTriggers triggers = QueryTriggers::use_global);
    static bool check_sphere(const Vec3& center, float radius, LayerMask mask = default_raycast_layers(),
                             QueryTriggers triggers = QueryTriggers::use_global);
    // Whether overlap_sphere() would find a collider whose object carries `tag`: for a mask of few
    // colliders (a player's layer), those are tested alone, without a walk of the whole world.
    static bool check_sphere_tagged(const Vec3& center, float radius, std::string_view tag, LayerMask mask,
                                    QueryTriggers triggers = QueryTriggers::use_global);

    // Settings of the current world (the scene's "physics" settings set them at load).
    static Vec3 gravity();
    static void set_gravity(const Vec3& g);
    static void ignore_layer_collision(int a, int b, bool ignore = true);
    static bool get_ignore_layer_collision(int a, int b);
    static bool queries_hit_triggers();
    static void set_queries_hit_triggers(bool on);
    // Compares every collider with its transform now.
    static void sync_transforms();
};

}  // namespace engine
