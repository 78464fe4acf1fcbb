#pragma once
// Buttons, sliders, toggles and dropdowns. A value set from code never fires the change handler;
// only user input does.
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"

#include <string>
#include <vector>

namespace engine {

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
public:
    bool interactable = true;

    void set_interactable(bool on) { interactable = on; }
    // Own flag, active and enabled, and every canvas group above allows interaction.
    bool is_interactable() const;
    bool is_pressed() const { return pressed_ > 0; }
    bool is_highlighted() const { return hovered_ > 0; }

    void on_pointer_down(const PointerEventData& e) override;
    void on_pointer_up(const PointerEventData& e) override;
    void on_pointer_enter(const PointerEventData& e) override;
    void on_pointer_exit(const PointerEventData& e) override;
    void on_disable() override;

protected:
    Selectable() = default;
    // Left button (or a finger) on an interactable control.
    bool accepts(const PointerEventData& e) const { return e.button == 0 && is_interactable(); }

private:
    int pressed_ = 0;
    int hovered_ = 0;
};

class Button : public Selectable, public PointerClickHandler {
public:
    EventList on_click;

    void on_pointer_click(const PointerEventData& e) override;
};

class Toggle : public Selectable, public PointerClickHandler {
public:
    bool is_on = true;
    // Argument: the new state (bool).
    EventList on_value_changed;
    // Shown (alpha 1) while on, hidden (alpha 0) while off; optional.
    Ref<Graphic> graphic;

    void set_is_on(bool on, bool notify = false);
    void set_is_on_without_notify(bool on) { set_is_on(on, false); }

    void on_pointer_click(const PointerEventData& e) override;
    void awake() override;

private:
    void update_graphic();
};

class Slider : public Selectable, public DragHandler {
public:
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool whole_numbers = false;
    float value = 0.0f;
    // Argument: the new value (float).
    EventList on_value_changed;
    // Optional: stretched from the left edge to the value, and moved to the value.
    Ref<RectTransform> fill_rect;
    Ref<RectTransform> handle_rect;

    // Clamped to the range (and rounded with whole_numbers); fires only when notify and it changed.
    void set_value(float v, bool notify = false);
    void set_value_without_notify(float v) { set_value(v, false); }
    float normalized_value() const;
    void set_normalized_value(float t, bool notify = false);

    void on_pointer_down(const PointerEventData& e) override;
    void on_drag(const PointerEventData& e) override;
    bool use_drag_threshold() const override { return false; }
    void awake() override;
    // Places fill_rect and handle_rect at the value; the UI system runs it every layout.
    void update_visuals();

private:
    float constrain(float v) const;
    void set_from_pointer(const PointerEventData& e);
};

class Dropdown : public Selectable, public PointerClickHandler {
public:
    std::vector<std::string> options;
    int value = 0;
    // Shows the selected option's text.
    Ref<Text> caption_text;
    // Argument: the new index (int).
    EventList on_value_changed;
    // Height of one item of the open list, canvas units; 0 takes the dropdown's own height.
    float item_height = 0.0f;

    // Clamped to the options; fires only when notify and it changed. Updates the caption.
    void set_value(int v, bool notify = false);
    void set_value_without_notify(int v) { set_value(v, false); }
    void set_options(std::vector<std::string> o);
    void add_options(const std::vector<std::string>& o);
    void clear_options();
    // Writes the selected option's text into the caption.
    void refresh_shown_value();

    // The list: items under the root canvas, in front of it, with a full-screen blocker behind
    // them that closes the list when pressed.
    void show();
    void hide();
    bool is_expanded() const { return static_cast<bool>(list_); }
    // The open list's item objects (empty when closed).
    std::vector<Object*> items() const;

    void on_pointer_click(const PointerEventData& e) override;
    void awake() override;
    void on_disable() override;

private:
    void select_item(int index);
    Ref<Object> list_;
    Ref<Object> blocker_;
    std::vector<Ref<Object>> items_;
};

}  // namespace engine
