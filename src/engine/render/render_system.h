#pragma once
// The render system of a world. Every frame, in the render phase (after on_pre_render), it steps
// the particle systems, works out which renderers each enabled camera sees (sending
// on_became_visible / on_became_invisible to the behaviours of their objects), gathers what
// Camera::main() sees with its lights, fog, lightmaps, flares and screen effects and the UI
// canvases on top, and hands that to its backend. Headless it does all of that with the null
// backend; attach_gl_context switches to OpenGL.
#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/render/backend.h"
#include "engine/render/mesh.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Camera;
class Renderer;
class MeshRenderer;
class Light;
class ParticleSystem;
class LensFlare;

class RenderSystem : public System {
public:
    explicit RenderSystem(World& w);
    ~RenderSystem() override;

    void render() override;
    void scene_loaded(Scene& s) override;

    // Switches to the OpenGL backend on the context that is current now, drawing into
    // `framebuffer` (0: the window's) of width x height pixels; also tells the input the screen
    // size. False, logged, when the context cannot run it (the null backend stays).
    bool attach_gl_context(int width, int height, unsigned framebuffer = 0);
    // Frees the GL objects (the context must still be current) and goes back to the null backend.
    void detach_gl_context();
    bool has_gl() const { return gl_; }
    void resize(int width, int height);

    // Builds and draws the frame now (render() does this once a frame).
    void draw_frame();
    // Writes the last drawn frame as PNG; false when there are no pixels (null backend) or the
    // file cannot be written.
    bool screenshot(const std::string& png_path);

    RenderBackend& backend() { return *backend_; }
    const FrameData& last_frame() const { return frame_; }
    Vec2 screen_size() const;

    // Components register while enabled.
    void add(Camera& c);
    void remove(Camera& c);
    void add(Renderer& r);
    void remove(Renderer& r);
    void add(Light& l);
    void remove(Light& l);
    void add(ParticleSystem& p);
    void remove(ParticleSystem& p);
    void add(LensFlare& f);
    void remove(LensFlare& f);

    // Enabled cameras on active objects, by depth (stable).
    std::vector<Camera*> cameras() const;
    Camera* main_camera() const;
    std::vector<Light*> lights() const;
    // The lights a renderer is drawn with: directional lights by intensity, then point and spot
    // lights that reach its bounds, nearest first; at most the quality level's number.
    std::vector<Light*> lights_for(const Renderer& r) const;

    // Headless runs nobody looks at: frames are no longer gathered for the backend (last_frame()
    // stays as it was), only visibility is still worked out and told.
    void skip_frame_data(bool skip = true) { skip_frame_data_ = skip; }
    // While frames are skipped, work out only the renderers whose objects have a behaviour told
    // of visibility: they hear the same as before, and is_visible() of the others is no longer
    // kept (a level's thousands of renderers, of which a handful have anyone listening).
    void listened_only(bool on = true);

private:
    void simulate_particles();
    void update_visibility();
    // update_visibility for the listened renderers alone (see listened_only).
    void update_listened();
    struct View;
    struct Slot;
    bool sees(std::size_t i, const std::vector<View>& views, bool keep_hits);
    void classify(const View& view, int v);
    void gather_views();
    // Bounds the slot's renderer still has: a mesh renderer with the same mesh, as it was, and a
    // pose that has not changed since they were made.
    bool bounds_hold(const Slot& s) const;
    void build_tree();
    void drop_tree();
    void build_frame();
    // Hands the backend every way the scene's renderers can be drawn (see render_system.cpp).
    void prepare_variants();

    std::unique_ptr<RenderBackend> backend_;
    bool gl_ = false;
    bool skip_frame_data_ = false;
    bool listened_only_ = false;
    // The slots whose renderers' objects have visibility listeners, made again once a renderer
    // or such a behaviour is added.
    std::vector<std::uint32_t> listened_;
    std::uint64_t listened_version_ = 0;
    bool listened_stale_ = true;
    bool walked_listened_ = false;  // the last walk was update_listened
    int width_ = 0, height_ = 0;
    FrameData frame_;
    std::uint64_t ui_version_ = ~std::uint64_t{0};
    std::vector<Ref<Camera>> cameras_;
    void compact_renderers();
    // The bounds of the renderer in slot i this pass, computed again only when it or its mesh changed.
    const Bounds& bounds_of(std::size_t i);
    void remake_bounds(std::size_t i, const Mesh* mesh);
    void set_bounds(std::size_t i, const Bounds& b);
    std::vector<Ref<Renderer>> renderers_;  // registration order, with empty slots
    std::size_t renderer_holes_ = 0;
    int walking_ = 0;
    std::uint64_t pass_ = 0;  // bounds are taken once per pass (a render, or a draw on request)
    bool in_render_ = false;  // loops over renderers_ running: compaction waits
    // What each pass reads of a renderer, packed parallel to renderers_ so that the walk over
    // thousands of them does not go through renderer, object and transform for each.
    struct Slot {
        Bounds bounds;
        const Transform* transform = nullptr;
        MeshRenderer* mesh_renderer = nullptr;  // the same renderer, when it is one
        const Mesh* mesh = nullptr;
        std::uint64_t mesh_version = 0;
        std::uint64_t pose_version = 0;
        std::uint64_t pass = 0;
        // Whether the bounds touch the frame camera's frustum, found by update_visibility in pass `hit_pass`.
        std::uint64_t hit_pass = 0;
        std::uint32_t tree_pos = 0;  // its place in tree_slots_ while in_tree
        // Registered, active and enabled, and its object's layer (32 when out of range), as read at
        // the last change of structure: nothing else changes them.
        int layer = 0;
        // live and in_tree side by side: the walk reads the two at once.
        bool live = false;
        bool in_tree = false;  // its bounds are those the tree was built with
        bool visible = false;  // the renderer's own flag, mirrored
        bool hit = false;
        bool root = false;
        std::uint8_t first_plane = 0;  // the plane that culled it last, tried first
        std::uint8_t still = 0;        // passes its bounds have stayed the same (to 255)
    };
    static_assert(offsetof(Slot, in_tree) == offsetof(Slot, live) + 1);
    // Live and in the tree: the two flags read as one.
    static bool live_member(const Slot& s) {
        std::uint16_t on;
        std::memcpy(&on, &s.live, sizeof on);
        return on == 0x0101;
    }
    // bounds_hold for a tree member, which always has a mesh.
    static bool member_holds(const Slot& s);
    // Quiet: no member moved and no mesh changed since the last walk (see update_visibility).
    template <bool KeepHits, bool Quiet>
    static Slot* holding_run(Slot* p, Slot* end, std::uint64_t pass, const std::array<std::uint8_t, 33>& layer_views);
    // Out of the tree: its transform is no longer watched.
    static void leave_tree(Slot& s) {
        s.in_tree = false;
        s.transform->watch_settled(false, Transform::settled_render);
    }
    void set_visible(std::size_t i, bool seen);
    // Whether it is on, and its layer (32 when out of range), read into its slot.
    void read_slot_flags(Slot& s, const Renderer* r);
    void tell_leaving();
    void find_turning(const std::array<std::uint8_t, 33>& layer_views);
    // The local pose a root renderer's bounds were made from: written back unchanged, they hold.
    struct Pose {
        Vec3 position{0.0f}, scale{0.0f};
        Quat rotation{0, 0, 0, 0};
    };
    std::vector<Slot> slots_;  // parallel to renderers_
    std::vector<Pose> poses_;  // parallel to renderers_
    std::uint64_t structure_seen_ = 0;  // structure_version() when live and layer were last read
    // Renderers whose bounds stay put, in a bounding-volume tree: a node wholly outside or inside a
    // frustum answers for all of them at once. Built again once enough have joined or left.
    struct TreeNode {
        Bounds box;
        std::uint32_t first = 0, count = 0;  // its renderers: tree_slots_[first, first + count)
        std::uint32_t right = 0;             // the second child (the first follows it); 0: a leaf
    };
    std::vector<TreeNode> tree_;
    // The same tree two levels at a time: each node holds up to four children, their boxes a
    // coordinate to a row so that one plane is tested against all four at once.
    struct WideNode {
        alignas(16) float box[6][4];         // min x, y, z, max x, y, z of each child
        std::uint32_t first[4], count[4];    // each child's renderers (count 0: no child)
        std::uint32_t node[4];               // the child's WideNode, or kLeaf
        unsigned lanes = 0;                  // bit j: child j is there
    };
    static constexpr std::uint32_t kLeaf = ~std::uint32_t{0};
    std::vector<WideNode> wide_;
    std::uint32_t widen(std::uint32_t binary);
    std::uint64_t tree_version_ = 0;  // changes whenever the tree is built or dropped
    // The views the tree's hits were found for (their planes, in order) and the tree they were
    // found in: the same planes bit for bit in the same tree give the same hits.
    std::vector<std::array<Vec4, 6>> classified_planes_;
    std::uint64_t classified_tree_ = ~std::uint64_t{0};
    std::uint64_t hits_epoch_ = 0;  // counts the classifications
    // Parallel to tree_slots_ (and padded to whole groups of four): the members' bounds as the
    // tree was built, a coordinate to an array so that four boxes are tested at once, and bit v:
    // the box touches the frustum of view v (the tree's answer, of the last classification).
    static constexpr std::size_t kTreePad = 16;
    std::array<std::vector<float>, 6> tree_box_;  // min x, y, z, max x, y, z
    std::vector<std::uint8_t> tree_hits_;
    // Also parallel to tree_slots_ and padded: each member's visible flag, and the views that
    // have its layer (as layer_views gives them for tree_masks_for_; remade once that or a layer
    // changes). Sixteen members at a time, they tell which ones the walk would tell something.
    std::vector<std::uint8_t> tree_visible_, tree_masks_;
    std::array<std::uint8_t, 33> tree_masks_for_{};
    bool tree_masks_stale_ = true;
    std::vector<std::uint32_t> turning_;  // scratch: the slots whose answer is not their flag
    void find_outsiders();
    std::vector<std::uint32_t> outsiders_;
    std::uint64_t outsiders_for_tree_ = ~std::uint64_t{0}, outsiders_structure_ = 0;
    std::size_t outsiders_left_ = 0, outsiders_slots_ = 0;
    // The layers each view has, as found for these masks (the views' culling masks, in order).
    std::vector<std::uint32_t> layer_masks_;
    std::array<std::uint8_t, 33> layer_views_{};
    // The last walk that answered every renderer from the tree's hits of epoch walked_epoch_ and
    // these layers of each view: a walk alike (nothing read again) finds the same answers for
    // members that did not move, which are then told nothing.
    std::uint64_t walks_ = 0, tree_walk_ = 0, walked_epoch_ = 0;
    // The last walk through which no member moved, no mesh changed and the tree stayed: the
    // settled moves, asset versions and tree version it began with.
    std::uint64_t quiet_walk_ = ~std::uint64_t{0}, quiet_moves_ = 0, quiet_assets_ = 0, quiet_meshes_ = 0,
                  quiet_tree_ = 0;
    std::array<std::uint8_t, 33> walked_layers_{};
    bool walked_hits_ = false;  // that walk kept the frame camera's hits too
    std::vector<Camera*> cams_;     // scratch of each pass, kept so that a frame allocates nothing
    std::vector<View> views_;
    std::vector<std::uint32_t> tree_slots_;
    std::size_t tree_members_ = 0, tree_left_ = 0;
    std::uint64_t tree_pass_ = 0;  // when it was last built
    // The camera the frame is drawn from and its frustum, as update_visibility saw them.
    const Camera* frame_camera_ = nullptr;
    std::uint64_t frame_camera_pass_ = 0;
    std::array<Vec4, 6> frame_planes_{};
    std::vector<DrawMesh> scratch_draws_;                  // reused by the sort of each frame's draws
    std::vector<std::pair<float, std::uint32_t>> draw_keys_;
    std::vector<Ref<Renderer>> leaving_;  // switched off while visible, told at the next render
    std::vector<Ref<Light>> lights_;
    std::vector<Ref<ParticleSystem>> particles_;
    std::vector<Ref<LensFlare>> flares_;
};

}  // namespace engine
