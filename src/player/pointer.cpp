/*
 * Steers an on-screen arrow and a distance label toward an objective, and adds several small scene
 * components that share no state with it. PointerTarget sets the objective and StartTargetPointer
 * runs targetPoint, which places the arrow every frame: above an objective in view, otherwise on
 * the screen's edge and turned toward it. The objective must be set first, because the routine
 * ends once target is empty. ProjectToEdge relies on the centre and slope that targetPoint stores
 * when it starts.
 */
#include "player/pointer.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/reflect/registry.h"
#include "engine/ui/graphic.h"
#include "player/registry.h"
#include "shell/sound_service.h"

#include <cmath>
#include <string>

namespace game {

using namespace engine;

// ---- pointer -----------------------------------------------------------------------------------

void pointer::awake() { bind(); }

void pointer::bind() {
    if (texto) textRectTransform = Ref<RectTransform>(&ensure_rect(*texto));
    if (transform().child_count() > 0) {
        pointerRectTransform = Ref<RectTransform>(&ensure_rect(transform().child(0)->object()));
        // Twice the arrow's width: the arrow and its label both stay clear of the edge.
        halfSize = 2.0f * pointerRectTransform->rect().width;
    }
}

void pointer::show(bool on) {
    if (pointerRectTransform) pointerRectTransform->object().set_active(on);
    if (texto) texto->set_active(on);
}

void pointer::StartTargetPointer() {
    if (!pointerRectTransform) bind();
    show(true);
    stop_routine("targetPoint");
    start_routine(targetPoint(), "targetPoint");
}

void pointer::StopTargetPointer() {
    // Stopped before hiding, since targetPoint calls show itself on its passes and could bring the
    // arrow back.
    stop_routine("targetPoint");
    show(false);
}

void pointer::PointerTarget(Object* tar) { target = Ref<Object>(tar); }

// Gives degrees from the first point to the second, 0 to the right and 90 up. atan covers only the
// right half, so the left gets 180 more: dx = -1, dy = 1 gives -45 + 180 = 135.
float pointer::CalculateAngle(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    // Straight up or down: the slope is unbounded.
    if (dx == 0.0f) return dy > 0.0f ? 90.0f : (dy < 0.0f ? -90.0f : 0.0f);
    float a = std::atan(dy / dx) * mathf::rad2deg;
    return dx < 0.0f ? a + 180.0f : a;
}

Vec2 pointer::ProjectToEdge(float x, float y) {
    Rect r = canvas ? canvas->pixel_rect() : Rect{};
    float width = r.width, height = r.height;
    x -= width * 0.5f;
    y -= height * 0.5f;
    // A vertical ray (x = 0) leaves through the top or the bottom.
    bool through_top_or_bottom = x == 0.0f || y / x > screenSlope || y / x < -screenSlope;
    if (through_top_or_bottom) {
        float ex = std::fabs(y) > 0.0f ? xCenter + x * (yCenter - halfSize) / std::fabs(y) : xCenter;
        float ey = y >= 0.0f ? height - halfSize : halfSize;
        return {ex, ey};
    }
    // x can't be 0 here. On a 1920 by 1080 canvas with halfSize 80, the point (2880, 1080) lies
    // (1920, 540) from the centre; its slope 0.28 is below 0.5625, so it leaves on the right at x
    // = 1840, y = 540 + 540 * 880 / 1920 = 787.5.
    float ex = x >= 0.0f ? width - halfSize : halfSize;
    float ey = yCenter + y * (xCenter - halfSize) / std::fabs(x);
    return {ex, ey};
}

Routine pointer::targetPoint() {
    // The canvas size is read once, so a resized screen takes effect at the next
    // StartTargetPointer.
    Rect r = canvas ? canvas->pixel_rect() : Rect{};
    const float W = r.width, H = r.height;
    xCenter = W * 0.5f;
    yCenter = H * 0.5f;
    screenSlope = W > 0.0f ? H / W : 0.0f;
    while (target) {
        if (cam && pointerRectTransform) {
            Transform& arrow = pointerRectTransform->transform();
            Vec3 at = target->transform().position();
            Vec3 vp = cam->world_to_viewport_point(at);
            Vec3 raised = cam->world_to_viewport_point(at + cam->transform().up() * raise);
            bool on_screen = vp.x >= 0.0f && vp.x <= 1.0f && vp.y >= 0.0f && vp.y <= 1.0f && vp.z > 0.0f;
            // The lift is used only for a visible objective; if it puts the point past the top,
            // say at y = 1.05, the arrow goes to the edge after all.
            Vec3 used = on_screen ? raised : vp;
            // Behind the camera the projection comes out mirrored through the centre; undo that so the
            // arrow turns toward the objective.
            if (used.z < 0.0f) {
                used.x = 1.0f - used.x;
                used.y = 1.0f - used.y;
            }
            Vec2 s(W * used.x, H * used.y);
            // Depth is tested again because a mirrored point from behind can fall inside the
            // screen; it still belongs on the edge.
            if (s.x >= 0.0f && s.x <= W && s.y >= 0.0f && s.y <= H && used.z > 0.0f) {
                arrow.set_position(Vec3(s, arrow.position().z));
                // An angle of 0 faces right, as in CalculateAngle, so 270 points the arrow down at
                // the objective.
                arrow.set_rotation(quat::euler(0.0f, 0.0f, 270.0f));
            } else {
                float angle = CalculateAngle(W * 0.5f, H * 0.5f, s.x, s.y);
                arrow.set_rotation(quat::euler(0.0f, 0.0f, angle));
                Vec2 edge = ProjectToEdge(s.x, s.y);
                arrow.set_position(Vec3(edge, arrow.position().z));
            }
            Vec3 a = arrow.position();
            dis = vec::distance(cam->transform().position(), at);
            Text* label = texto ? texto->get_component<Text>() : nullptr;
            if (label) label->set_text(std::to_string(std::lround(dis)) + "m");
            if (textRectTransform) {
                // Below the arrow, but never past the screen's edge: an objective right at the edge has
                // its arrow there, and a label centred on it would be cut in half.
                Vec2 p(a.x, a.y - halfSize / 1.3f);
                if (label && W > 0.0f && H > 0.0f) {
                    const float hw = label->preferred_width() * 0.5f, hh = label->preferred_height() * 0.5f;
                    // Clamped only if the label fits, as the limits would cross otherwise: a label
                    // 100 wide on 1920 stays between 50 and 1870, and one wider than the screen is
                    // centred.
                    p.x = hw * 2.0f < W ? mathf::clamp(p.x, hw, W - hw) : W * 0.5f;
                    p.y = hh * 2.0f < H ? mathf::clamp(p.y, hh, H - hh) : H * 0.5f;
                }
                textRectTransform->transform().set_position(Vec3(p, a.z));
            }
            // Hidden within reached, but the loop goes on, so the arrow returns when the distance
            // grows.
            show(dis > reached);
        }
        // Kept outside the test for cam, so a pass without a camera still waits a frame instead of
        // looping forever.
        co_await next_frame();
    }
}

ENGINE_COMPONENT(pointer, engine::Behaviour, [](auto& t) {
    t.field("xCenter", &pointer::xCenter)
        .field("yCenter", &pointer::yCenter)
        .field("canvas", &pointer::canvas)
        .field("screenSlope", &pointer::screenSlope)
        .field("halfSize", &pointer::halfSize)
        .field("cam", &pointer::cam)
        .field("target", &pointer::target)
        .field("pointerRectTransform", &pointer::pointerRectTransform)
        .field("texto", &pointer::texto)
        .field("textRectTransform", &pointer::textRectTransform)
        .field("dis", &pointer::dis)
        .method("StartTargetPointer", &pointer::StartTargetPointer)
        .method("StopTargetPointer", &pointer::StopTargetPointer)
        .method("PointerTarget", &pointer::PointerTarget)
        .routine("targetPoint", &pointer::targetPoint);
});

// ---- raton -------------------------------------------------------------------------------------

void raton::Ejecutar() {
    if (!Libreria || !Libreria->jugador || !mouse) return;
    Object& player = *Libreria->jugador;
    if (vec::distance(player.transform().position(), mouse->transform().position()) >= near) return;
    mouse->set_active(true);
    if (Libreria->sonidoGame) Libreria->sonidoGame->PlayClickAtPoint(sonido, player.transform(), 1.0f, 10.0f, 15.0f);
    world().destroy(object(), 2.5f);
}

ENGINE_COMPONENT(raton, engine::Behaviour, [](auto& t) {
    t.field("Libreria", &raton::Libreria)
        .field("mouse", &raton::mouse)
        .field("sonido", &raton::sonido)
        .method("Ejecutar", &raton::Ejecutar);
});

// ---- onEnable, lookAt, posicion ----------------------------------------------------------------

void onEnable::on_enable() {
    // Only the first event list runs, at each enabling and before the object is destroyed.
    if (!eventos.empty()) eventos[0].invoke();
    if (destruir) world().destroy(object());
}

ENGINE_COMPONENT(onEnable, engine::Behaviour, [](auto& t) {
    t.field("eventos", &onEnable::eventos).field("destruir", &onEnable::destruir);
});

void lookAt::late_update() {
    if (target) transform().look_at(target->transform());
}

ENGINE_COMPONENT(lookAt, engine::Behaviour, [](auto& t) { t.field("target", &lookAt::target); });

void posicion::awake() {
    if (rot) rotAngle = rot->transform().rotation();
}

// Puts back the rotation taken from rot in awake, so a turn made by a parent or during update
// doesn't last.
void posicion::late_update() {
    if (thisObj) thisObj->transform().set_rotation(rotAngle);
}

ENGINE_COMPONENT(posicion, engine::Behaviour, [](auto& t) {
    t.field("rot", &posicion::rot).field("thisObj", &posicion::thisObj);
});

// ---- development aids --------------------------------------------------------------------------

void checkPos::update() {
    // pos holds angles, not a position.
    if (objeto) pos = objeto->transform().euler_angles();
}

ENGINE_COMPONENT(checkPos, engine::Behaviour, [](auto& t) {
    t.field("objeto", &checkPos::objeto).field("pos", &checkPos::pos);
});

void moveforward::update() {
    // Moves along the world's z axis whatever way the object faces, one unit a second.
    if (Input::get_key("m")) transform().translate(Vec3(0.0f, 0.0f, 1.0f) * Time::delta(), Space::world);
}

ENGINE_COMPONENT(moveforward, engine::Behaviour, nullptr);

}  // namespace game
