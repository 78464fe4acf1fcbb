/*
 * Builds a black full-screen panel with a caption and switches it on and off to match an ad
 * service. create() sets up a root that persists across scenes, with the panel below it and the
 * text below that. From then on update() polls the service.
 */
#include "engine/platform/ad_cover.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/ads.h"
#include "engine/reflect/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <limits>

namespace engine {

namespace {
// Anchors at opposite corners with no extra size make the rectangle fill its parent.
RectTransform& stretch(Object& o) {
    auto& rt = o.add_component<RectTransform>();
    rt.anchor_min = Vec2(0.0f);
    rt.anchor_max = Vec2(1.0f);
    rt.size_delta = Vec2(0.0f);
    return rt;
}
}  // namespace

AdCover& AdCover::create(World& world, const AdService& service) {
    Object& root = world.create_object("AdCover");
    root.dont_destroy_on_load();
    auto& cover = root.add_component<AdCover>();
    // Only a pointer is kept, so the service must outlive the cover.
    cover.service_ = &service;

    Object& panel = world.create_object("AdCoverPanel", &root.transform());
    auto& canvas = panel.add_component<Canvas>();
    canvas.sort_order = std::numeric_limits<int>::max();
    stretch(panel);
    auto& back = panel.add_component<Image>();
    back.color = Color(0.0f, 0.0f, 0.0f, 1.0f);  // hides the game and takes every touch

    Object& label = world.create_object("AdCoverText", &panel.transform());
    stretch(label);
    auto& text = label.add_component<Text>();
    text.text = "ADVERTISEMENT";
    text.font_size = 48;
    text.alignment = TextAnchor::middle_center;
    text.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Touches pass the caption by and land on the panel's image.
    text.raycast_target = false;

    // Only the panel is switched; the root carrying this component stays active.
    panel.set_active(false);
    cover.panel_ = &panel;
    return cover;
}

void AdCover::update() {
    bool on = service_ && service_->showing();
    // Touches the panel only when the state differs.
    if (panel_ && panel_->active_self() != on) panel_->set_active(on);
}

ENGINE_COMPONENT(AdCover, Behaviour, nullptr);

}  // namespace engine
