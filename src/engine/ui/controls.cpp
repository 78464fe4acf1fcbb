/*
 * Turns pointer input into clicks and value changes for buttons, toggles, sliders and dropdowns.
 * Presses, clicks and drags take effect only when accepts() agrees. The value setters then bring
 * the value into range where there is one, refresh what is shown, and last invoke the change event
 * if the value differs and the caller asked for it. An open dropdown is a set of temporary objects
 * under the root canvas, built by show(), held through Refs and destroyed by hide().
 */
#include "engine/ui/controls.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---- Selectable ------------------------------------------------------------------------------

bool Selectable::is_interactable() const {
    return interactable && is_active_and_enabled() && CanvasGroup::combined_interactable(object());
}

void Selectable::on_pointer_down(const PointerEventData& e) {
    // A count rather than a flag, so that with several pointers down the control stays pressed
    // until the last one lifts.
    if (accepts(e)) ++pressed_;
}
void Selectable::on_pointer_up(const PointerEventData& e) {
    // Releases are not filtered by accepts(), so a control switched off while held still lets go.
    // The test keeps the count from going negative when the press was never counted.
    if (pressed_ > 0) --pressed_;
}
// Hovering is counted even while the control is not interactable.
void Selectable::on_pointer_enter(const PointerEventData&) { ++hovered_; }
void Selectable::on_pointer_exit(const PointerEventData&) {
    if (hovered_ > 0) --hovered_;
}
// Matching up and exit events may never reach a disabled control. Without the reset it could come
// back looking pressed or highlighted.
void Selectable::on_disable() { pressed_ = hovered_ = 0; }

// ---- Button ----------------------------------------------------------------------------------

void Button::on_pointer_click(const PointerEventData& e) {
    if (accepts(e)) on_click.invoke();
}

// ---- Toggle ----------------------------------------------------------------------------------

void Toggle::set_is_on(bool on, bool notify) {
    // Compared before the write. The graphic is refreshed even without a change, which brings it
    // back in step after is_on was assigned directly.
    bool changed = on != is_on;
    is_on = on;
    update_graphic();
    if (changed && notify) on_value_changed.invoke(Value(is_on));
}

void Toggle::update_graphic() {
    if (Graphic* g = graphic.get()) g->set_alpha(is_on ? 1.0f : 0.0f);
}

void Toggle::on_pointer_click(const PointerEventData& e) {
    if (accepts(e)) set_is_on(!is_on, true);
}

// Shows the initial state without firing the event.
void Toggle::awake() { update_graphic(); }

// ---- Slider ----------------------------------------------------------------------------------

float Slider::constrain(float v) const {
    // The limits may be given in reverse, for a slider that falls from left to right, but the
    // clamp needs them in order.
    float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    v = mathf::clamp(v, lo, hi);
    if (whole_numbers) v = std::round(v);
    return v;
}

void Slider::set_value(float v, bool notify) {
    float next = constrain(v);
    // Compared after constraining, so with whole_numbers a drag from 2.1 to 2.4 stays at 2 and
    // fires nothing.
    bool changed = next != value;
    value = next;
    update_visuals();
    if (changed && notify) on_value_changed.invoke(Value(value));
}

float Slider::normalized_value() const {
    // An empty range has no position to compute and would divide by zero.
    if (min_value == max_value) return 0.0f;
    return mathf::inverse_lerp(min_value, max_value, value);
}

void Slider::set_normalized_value(float t, bool notify) {
    // With a range of 0 to 10, t = 0.25 gives 2.5, which whole_numbers then rounds to 3. A t
    // outside 0 to 1 ends at a limit, because set_value() clamps.
    set_value(mathf::lerp(min_value, max_value, t), notify);
}

void Slider::set_from_pointer(const PointerEventData& e) {
    RectTransform& rt = ensure_rect(object());
    Vec2 local;
    if (!rt.screen_to_local(e.position, local)) return;
    Rect r = rt.rect();
    if (r.width <= 0.0f) return;
    // r.x is the left edge in local coordinates: with r.x = -50 and a width of 100, a pointer at
    // local x = 0 gives 0.5.
    set_normalized_value((local.x - r.x) / r.width, true);
}

void Slider::on_pointer_down(const PointerEventData& e) {
    // The base handler counts the press; the slider then jumps to the pointer at once, without
    // waiting for a drag.
    Selectable::on_pointer_down(e);
    if (accepts(e)) set_from_pointer(e);
}

void Slider::on_drag(const PointerEventData& e) {
    if (accepts(e)) set_from_pointer(e);
}

void Slider::update_visuals() {
    // Only the horizontal anchors are driven, so the vertical layout and the offsets of both
    // rectangles stay as they were set up.
    float t = normalized_value();
    if (RectTransform* f = fill_rect.get()) {
        f->anchor_min.x = 0.0f;
        f->anchor_max.x = t;
    }
    if (RectTransform* h = handle_rect.get()) h->anchor_min.x = h->anchor_max.x = t;
}

void Slider::awake() {
    // Brings an initial value into range silently; no listener is called.
    value = constrain(value);
    update_visuals();
}

// ---- Dropdown --------------------------------------------------------------------------------

void Dropdown::set_value(int v, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0. Without options the index is 0, since
    // std::clamp needs an upper bound that is not below the lower one.
    int next = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    bool changed = next != value;
    value = next;
    refresh_shown_value();
    if (changed && notify) on_value_changed.invoke(Value(value));
}

void Dropdown::set_options(std::vector<std::string> o) {
    // The index is kept, so the caption shows whichever new option sits there, or nothing if the
    // new list is shorter.
    options = std::move(o);
    refresh_shown_value();
}

void Dropdown::add_options(const std::vector<std::string>& o) {
    // Appending leaves earlier indices alone, so the selection still names the same option.
    options.insert(options.end(), o.begin(), o.end());
    refresh_shown_value();
}

void Dropdown::clear_options() {
    options.clear();
    // Resets the selection without firing the event.
    value = 0;
    refresh_shown_value();
}

void Dropdown::refresh_shown_value() {
    Text* caption = caption_text.get();
    if (!caption) return;
    // value is a public field and can be assigned without clamping, so it is checked before
    // indexing.
    caption->text = value >= 0 && value < static_cast<int>(options.size()) ? options[value] : std::string();
}

std::vector<Object*> Dropdown::items() const {
    std::vector<Object*> out;
    // Skips items whose object no longer exists.
    for (auto& r : items_)
        if (Object* o = r.get()) out.push_back(o);
    return out;
}

void Dropdown::on_pointer_click(const PointerEventData& e) {
    if (accepts(e)) show();
}

void Dropdown::show() {
    // The first test keeps a second click from building another list over the open one.
    if (is_expanded() || !is_interactable() || options.empty()) return;
    Canvas* canvas = Canvas::root_of(object());
    if (!canvas) return;
    RectTransform& self = ensure_rect(object());
    Transform& ct = canvas->transform();
    // The dropdown's bottom edge in the canvas's units; the canvas's origin is its centre.
    auto corners = self.world_corners();
    Vec2 bottom_left(ct.inverse_transform_point(corners[0]));
    Vec2 bottom_right(ct.inverse_transform_point(corners[3]));
    float width = bottom_right.x - bottom_left.x;
    float h = item_height > 0.0f ? item_height : self.rect().height;
    // Every option stays on the canvas: shorter items when all would not fit, and the list moved up
    // when it would run off the bottom.
    float n = static_cast<float>(options.size());
    float room = canvas->size().y;
    // On a canvas 720 units high, 30 items of 30 would need 900, so each shrinks to 24.
    if (h * n > room) h = room / n;
    Vec2 top_left = bottom_left;
    // With a room of 720, five items of 30 need their top at -360 + 150 = -210 or higher. A
    // dropdown whose bottom edge is at -300 therefore gets its list moved up by 90.
    top_left.y = std::max(top_left.y, -room / 2.0f + h * n);
    top_left.y = std::min(top_left.y, room / 2.0f);
    World& w = world();
    // The listeners below hold this Ref instead of a raw pointer, so a click that comes after the
    // dropdown is gone does nothing.
    Ref<Dropdown> me(this);

    // Made before the list so that it lies behind it. Anchors 0 and 1 with no size delta stretch
    // it over the whole canvas.
    Object& blocker = w.create_object("Blocker", &ct);
    {
        auto& rt = blocker.add_component<RectTransform>();
        rt.anchor_min = Vec2(0.0f);
        rt.anchor_max = Vec2(1.0f);
        rt.size_delta = Vec2(0.0f);
        auto& img = blocker.add_component<Image>();
        img.color = Color(0.0f, 0.0f, 0.0f, 0.0f);
        blocker.add_component<Button>().on_click.add_listener(
            [me](const Value&) {
                if (Dropdown* d = me.get()) d->hide();
            },
            Ref<Object>(&blocker));
    }

    Object& list = w.create_object("Dropdown List", &ct);
    auto& lrt = list.add_component<RectTransform>();
    // Centre anchors match the canvas's origin, and the top-left pivot lets top_left be used
    // directly as the position.
    lrt.anchor_min = lrt.anchor_max = Vec2(0.5f);
    lrt.pivot = Vec2(0.0f, 1.0f);
    lrt.anchored_position = top_left;
    lrt.size_delta = Vec2(width, h * n);
    list.add_component<Image>();

    Text* caption = caption_text.get();
    // Light captions get dark items and dark captions light ones, so the option texts stay readable.
    bool light_text = caption && relative_luminance(caption->color) > 0.4f;
    Color plain = light_text ? Color(0.12f, 0.12f, 0.12f, 1.0f) : Color(1.0f);
    Color chosen = light_text ? Color(0.3f, 0.3f, 0.3f, 1.0f) : Color(0.85f, 0.85f, 0.85f, 1.0f);
    items_.clear();
    for (std::size_t i = 0; i < options.size(); ++i) {
        Object& item = w.create_object("Item " + std::to_string(i) + ": " + options[i], &list.transform());
        auto& irt = item.add_component<RectTransform>();
        irt.anchor_min = Vec2(0.0f, 1.0f);
        irt.anchor_max = Vec2(1.0f, 1.0f);
        irt.pivot = Vec2(0.5f, 1.0f);
        // Items hang from the list's top edge and stack downwards: at h = 24, item 2 sits at -48.
        irt.anchored_position = Vec2(0.0f, -h * static_cast<float>(i));
        irt.size_delta = Vec2(0.0f, h);
        auto& bg = item.add_component<Image>();
        bg.color = static_cast<int>(i) == value ? chosen : plain;
        int index = static_cast<int>(i);
        item.add_component<Button>().on_click.add_listener(
            [me, index](const Value&) {
                if (Dropdown* d = me.get()) d->select_item(index);
            },
            Ref<Object>(&item));

        Object& label = w.create_object("Item Label", &item.transform());
        auto& trt = label.add_component<RectTransform>();
        trt.anchor_min = Vec2(0.0f);
        trt.anchor_max = Vec2(1.0f);
        // The anchors stretch the label over the item, and the negative delta makes it 20 units
        // narrower.
        trt.size_delta = Vec2(-20.0f, 0.0f);
        auto& text = label.add_component<Text>();
        text.text = options[i];
        text.alignment = TextAnchor::middle_left;
        if (caption) {
            // Text takes at most 80% of the item height: at h = 24, a caption size of 32 drops to
            // 19. The floor of 1 keeps very thin items from getting size 0.
            text.font_size = std::min(caption->font_size, std::max(1, static_cast<int>(h * 0.8f)));
            text.font = caption->font;
            text.color = caption->color;
        }
        items_.push_back(Ref<Object>(&item));
    }
    blocker_ = Ref<Object>(&blocker);
    // is_expanded() reads this Ref, so the dropdown counts as open from here on.
    list_ = Ref<Object>(&list);
}

void Dropdown::hide() {
    // Either object may already be gone, for instance with its canvas, so each is looked up first.
    // Calling this on a closed dropdown has no effect.
    if (Object* l = list_.get()) world().destroy(*l);
    if (Object* b = blocker_.get()) world().destroy(*b);
    list_.reset();
    blocker_.reset();
    items_.clear();
}

void Dropdown::select_item(int index) {
    // Closes before notifying, so a listener that reopens the dropdown does not have its new list
    // destroyed here. Interactability is tested again because it may have changed while the list
    // was open; the list closes either way.
    hide();
    if (is_interactable()) set_value(index, true);
}

void Dropdown::awake() {
    if (!options.empty()) value = std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    refresh_shown_value();
}

void Dropdown::on_disable() {
    // The list hangs under the canvas, not under the dropdown, so it would stay on screen if it
    // were not closed here.
    Selectable::on_disable();
    hide();
}

// ---- Registration ----------------------------------------------------------------------------

ENGINE_COMPONENT(Selectable, Component, [](auto& t) {
    t.field("interactable", &Selectable::interactable).method("set_interactable", &Selectable::set_interactable);
});

ENGINE_COMPONENT(Button, Selectable, [](auto& t) { t.field("on_click", &Button::on_click); });

// Only the silent setter is registered as a method; the notifying call comes from the click
// handler.
ENGINE_COMPONENT(Toggle, Selectable, [](auto& t) {
    t.field("is_on", &Toggle::is_on)
        .field("on_value_changed", &Toggle::on_value_changed)
        .field("graphic", &Toggle::graphic)
        .method("set_is_on_without_notify", &Toggle::set_is_on_without_notify);
});

ENGINE_COMPONENT(Slider, Selectable, [](auto& t) {
    t.field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("whole_numbers", &Slider::whole_numbers)
        .field("value", &Slider::value)
        .field("on_value_changed", &Slider::on_value_changed)
        .field("fill_rect", &Slider::fill_rect)
        .field("handle_rect", &Slider::handle_rect)
        .method("set_value_without_notify", &Slider::set_value_without_notify);
});

// select_item() is not registered: the item buttons reach it through their listeners. The
// registered methods open and close the list or set the value silently.
ENGINE_COMPONENT(Dropdown, Selectable, [](auto& t) {
    t.field("options", &Dropdown::options)
        .field("value", &Dropdown::value)
        .field("caption_text", &Dropdown::caption_text)
        .field("on_value_changed", &Dropdown::on_value_changed)
        .field("item_height", &Dropdown::item_height)
        .method("set_value_without_notify", &Dropdown::set_value_without_notify)
        .method("show", &Dropdown::show)
        .method("hide", &Dropdown::hide);
});

}  // namespace engine
