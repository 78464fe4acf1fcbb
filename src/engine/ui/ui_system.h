#pragma once
// The UI system: lays out every canvas, turns touches and the mouse into pointer events, steps
// alpha cross-fades, and tells the renderer and the replay what is on screen.
//
// Pointers: each finger is its own pointer (its finger id); the mouse is pointer -1, button 0
// only. Touches mirror onto the mouse, so while any finger is on the screen only touches count, and
// the mouse counts again once it moves or clicks by itself; on a touch platform it never counts.
// A press becomes a drag once the pointer is `drag_threshold` pixels from where it went down (at
// once for handlers that opt out, such as sliders). A drag that starts on another object than the
// one that took the press (a button inside a draggable panel) cancels the press: that object gets
// its up and no click.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/reflect/value.h"
#include "engine/ui/rect_transform.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class Object;
class Slider;
class Text;

class UISystem : public System {
public:
    explicit UISystem(World& w);
    ~UISystem() override;

    float drag_threshold = 10.0f;  // pixels

    void begin_frame() override;       // pointer events
    void animation(float dt) override; // cross-fades
    void render() override;            // the layout, once a frame, and the draw list

    // Recomputes every rectangle of every root canvas.
    void layout();

    // Root canvases, back to front (sort order, then the order they were enabled in).
    std::vector<Canvas*> canvases() const;

    struct DrawItem {
        Graphic* graphic;
        Canvas* canvas;
        std::array<Vec3, 4> corners;  // screen pixels: bottom-left, top-left, top-right, bottom-right
        float alpha;                  // colour alpha times the canvas groups
        bool raycastable;             // raycast target and not under a group that lets pointers through
    };
    // Every enabled graphic on an active object of a root canvas, back to front.
    std::vector<DrawItem> draw_list() const;
    // The same, brought up to date now and kept: the renderer asks every frame and copies it only
    // when draw_list_version() moved.
    const std::vector<DrawItem>& current_draw_list();
    // As the last render phase left it.
    const std::vector<DrawItem>& frame_draw_list();
    std::uint64_t draw_list_version() const { return items_version_; }

    // The object of the front-most raycast target under a screen pixel, or nullptr.
    Object* raycast(Vec2 screen) const;
    // What a pointer is over (-1 the mouse), or nullptr.
    Object* pointer_target(int pointer_id) const;
    bool is_pointer_over_ui(int pointer_id = -1) const { return pointer_target(pointer_id) != nullptr; }

    // The screen centre of a visible text (active, enabled, alpha above 0 with its groups, centre
    // on the screen) showing exactly `s`; the front-most when several do.
    std::optional<Vec2> find_visible_text(std::string_view s);

    // Canvases register while enabled.
    void add_canvas(Canvas& c);
    void remove_canvas(Canvas& c);

    // Alpha tweens, one per graphic; a new one replaces the old.
    void start_fade(Graphic& g, float target, float duration, bool ignore_time_scale);
    void stop_fade(const Graphic& g);
    bool is_fading(const Graphic& g) const;

private:
    struct Pointer {
        int id = -1;
        Vec2 position{0.0f};
        Vec2 press_position{0.0f};
        bool pressed = false;
        bool dragging = false;
        bool eligible_for_click = false;
        bool use_threshold = true;
        Ref<Object> enter;           // the hit object the pointer is over
        std::vector<Ref<Object>> hovered;  // it and its ancestors, which got enter
        Ref<Object> press;           // took the down (or the click when nothing takes downs)
        Ref<Object> drag;            // takes the drags
    };
    struct Sample {
        int id;
        Vec2 position;
        bool down, up, canceled, held;
    };
    struct Fade {
        Ref<Graphic> graphic;
        float from, to, duration, elapsed;
        bool unscaled;
    };

    void gather(std::vector<Sample>& out);
    void process(const Sample& s);
    void hover(Pointer& p, Object* target, const PointerEventData& e);
    void press(Pointer& p, Object* target, PointerEventData& e);
    void release(Pointer& p, Object* target, PointerEventData& e, bool canceled);
    void drag(Pointer& p, PointerEventData& e, bool moved);
    PointerEventData event_for(const Pointer& p, Vec2 delta) const;

    // Each root canvas flattened in walk order, built again when the hierarchy, the components or
    // what is active and enabled changed; the layout and the draw list walk these arrays.
    struct Node {
        Object* object;
        RectTransform* rect;   // nullptr when the object has none
        Slider* slider;
        CanvasGroup* group;    // an enabled group on the object
        int parent;            // index in the canvas's nodes, -1 for the canvas itself
        int group_up;          // the nearest node above with a group, -1
        int graphic_begin, graphic_end;  // into Flat::graphics
        bool drawn;            // active, and not under a switched-off nested canvas
        // Kept from the last pass; what a pass over a still canvas reads comes first.
        Rect local{};
        bool blocks = true;
        bool moved = true;
        bool fresh = true;  // nothing kept yet
        Rect corners_rect{};
        Vec3 position{0.0f}, scale{1.0f};
        Quat rotation{1, 0, 0, 0};
        glm::mat4 world{1.0f};
        std::array<Vec3, 4> corners{};
    };
    // A node's transform and its pose_version() when the last drawing pass ended, while the node
    // was as that pass left it (kNoPose when it was not): an equal reading means nobody wrote it.
    static constexpr std::uint64_t kNoPose = ~std::uint64_t{0};
    struct Watch {
        const Transform* transform;
        std::uint64_t pose;
        int node;
    };
    struct GroupSeen {
        CanvasGroup* group;
        float alpha;
        bool ignore_parent_groups, blocks_raycasts;
    };
    // What a node was flattened from, to keep a canvas whose part of the hierarchy did not change
    // when the structure changed elsewhere.
    struct Shape {
        std::shared_ptr<Anchor> anchor;  // held, so no new object can take the address
        std::uint32_t components;        // how many; their entries follow in Flat::components
        bool active;
    };
    struct ComponentSeen {
        const Component* component;
        std::shared_ptr<Anchor> anchor;  // held, as the object's
        bool alive, enabled;
    };
    struct Flat {
        Canvas* canvas;
        std::vector<Node> nodes;
        std::vector<Graphic*> graphics;
        std::vector<int> graphic_node;  // the node of each graphic
        std::vector<Text*> texts;       // the graphics that are texts, in the same order
        std::vector<CanvasGroup*> above;  // enabled groups on the objects above the canvas
        // Below the canvas: the rectangles, and the nodes with a rectangle or drawn; each with the
        // drawn nodes' first (the first `drawn_rects` and `drawn_watch`), each part in walk order.
        std::vector<RectTransform*> rects;
        std::vector<Watch> watch;
        std::size_t drawn_rects = 0, drawn_watch = 0;
        std::vector<Slider*> sliders;
        std::vector<GroupSeen> groups;    // those of the nodes and those above
        std::vector<std::uint64_t> graphics_seen;  // each graphic's alpha and raycast flag, one word
        std::vector<Shape> shapes;        // one a node
        std::vector<ComponentSeen> components;
        bool drives = false;        // the canvas is its object's first: its rectangle's refresh() is its drive()
        std::size_t item_base = 0;  // where its items started in the last drawing pass
        bool noted = false;         // a drawing pass ran over it since it was flattened
        // Transform::settled_moves(settled_ui) when every watched node was last found as its pass
        // left it, with its pose read (kNoPose: not since the last pass, or not all of them).
        std::uint64_t poses_seen = kNoPose;
        // The canvas transform's pose_version() when its node's world matrix was last taken.
        std::uint64_t root_pose = kNoPose;
    };
    // True when the flattened canvases changed (some built again, or another order).
    bool flatten();
    void build(Flat& f, Canvas* c);
    bool same_shape(const Flat& f) const;
    void layout_pass(bool draw);
    // Every input of the last drawing pass over the canvas unchanged: its rectangles and draw items
    // (at `base`) stand; those whose alpha or raycast flag alone changed are brought up to date.
    bool still(Flat& f, std::size_t base, bool& changed);
    static bool as_left(const Node& n);
    // What still() and drawn_still() share: the canvas, the first `watched` watched nodes, the first
    // `rects` rectangles' fields and the groups stand as the last pass left them.
    bool inputs_stand(Flat& f, std::size_t base, std::size_t watched, std::size_t rects);
    // still()'s look at the watched nodes and at the rectangles' fields, over a part of them.
    static bool poses_left(const Flat& f, Watch* begin, Watch* end);
    // Stops watching the flat's transforms.
    static void release(Flat& f);
    static bool fields_seen(const RectTransform* const* begin, const RectTransform* const* end);
    // still() for what a hit test reads alone: the drawn nodes (an inactive rectangle waits for
    // the render phase), with no item to bring up to date.
    bool drawn_still(Flat& f, std::size_t base);
    // Every graphic of the canvas shows the alpha and raycast flag the last pass noted.
    static bool graphics_seen(const Flat& f);
    // Every canvas drawn_still(): the items hit tests read stand as the last pass left them.
    bool hits_still();
    static float group_alpha(const Flat& f, int node);
    // Records what still() compares with; false when a node is not as its pass left it.
    bool note(Flat& f, std::size_t base);
    // raycast() on the flattened canvases, laid out first.
    Object* hit_test(Vec2 screen);
    Object* find_hit(Vec2 screen) const;  // the walk over the draw items hit_test makes
    std::vector<Flat> flats_;
    std::vector<Canvas*> flat_canvases_;
    std::vector<int> flat_sort_orders_;
    std::uint64_t registrations_ = 0, flat_registrations_ = ~std::uint64_t{0};  // add_canvas and remove_canvas calls
    std::uint64_t flat_version_ = 0;
    std::vector<DrawItem> items_;
    std::uint64_t items_version_ = 0;
    std::uint64_t items_structure_ = 0;
    // Transform::writes() at the end of the last pass and of the last drawing pass: while it stands,
    // no Transform moved, so only the rectangles' own fields need looking at.
    std::uint64_t laid_writes_ = ~std::uint64_t{0};
    std::uint64_t drawn_writes_ = ~std::uint64_t{0};
    std::uint64_t drawn_refreshes_ = ~std::uint64_t{0};
    std::vector<char> walk_;  // per flattened canvas: laid out again in this pass
    Vec2 screen_{0.0f};       // the screen size, read once for the canvases' checks
    // Moves whenever a pass may have changed what hit_test reads (items, nodes, the flattening);
    // the last hit test's answer stands for the same pixel while it does not.
    std::uint64_t layout_epoch_ = 0;
    std::uint64_t hit_epoch_ = ~std::uint64_t{0};
    Vec2 hit_screen_{0.0f};
    Object* hit_object_ = nullptr;

    std::vector<Ref<Canvas>> canvases_;
    std::map<int, Pointer> pointers_;
    std::vector<Sample> samples_;  // this frame's, from gather()
    std::vector<Fade> fades_;
    bool mouse_live_ = false;
    Vec2 last_mouse_{0.0f};
};

}  // namespace engine
