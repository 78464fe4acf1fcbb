/*
 * Changes the alpha of images and texts, or the intensity of a light, a little on each frame.
 * Calls that fade in or out stop the routine working the other way before they start their own,
 * because two at once would write the same value against each other. Some routines add or subtract
 * velocidad per second until a limit is reached; others blend with t from 0 to 1. Routines hold
 * their target in a Ref and test it again after a wait, as it can be destroyed in between.
 */
#include "shell/fades.h"

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace game {

using engine::Color;
using engine::Ref;
using engine::Time;
using engine::mathf::lerp;

// ---- fade ---------------------------------------------------------------------------------------

engine::Graphic* fade::target() const {
    // The image wins when both are set; with neither the result is null and a started fade ends at
    // once.
    if (engine::Image* i = Fade.get()) return i;
    return FadeTxt.get();
}

void fade::awake() {
    if (engine::Graphic* g = target()) tempColor = g->color;
}

void fade::start() {
    if (In) {
        // tempColor has to hold the starting alpha before the routine starts, as the routine
        // copies it. With both In and Out set, Out comes last and wins.
        tempColor.w = limiteRestar;
        fadeIn();
    }
    if (Out) {
        tempColor.w = limiteSumar;
        fadeOut();
    }
    if (engine::Graphic* g = target()) g->set_color(tempColor);
}

void fade::fadeIn() {
    // Needed because Restar ends by disabling the graphic.
    if (engine::Graphic* g = target()) g->set_enabled(true);
    stop_routine("Restar");
    start_routine(Sumar(), "Sumar");
}

void fade::fadeOut() {
    if (engine::Graphic* g = target()) g->set_enabled(true);
    stop_routine("Sumar");
    start_routine(Restar(), "Restar");
}

// Running fades read velocidad on every frame, so they change pace at once.
void fade::ChangeVelocity(float amount) { velocidad = amount; }

engine::Routine fade::Sumar() {
    // Starts from the alpha the last step left in tempColor, so a fade turned around halfway goes
    // on from there without a jump.
    Color c = tempColor;
    // Switched at the start of the fade, not at its end, and only for an image; a text is left as
    // it is.
    if (rayTargetUse)
        if (engine::Image* i = Fade.get()) i->raycast_target = true;
    while (true) {
        Ref<engine::Graphic> g = target();
        if (!g) co_return;
        // The limit is tested before the step, so the alpha can end past it by less than one step:
        // with a limit of 1, velocidad 2 and frames of 0.02 seconds, 0.98 goes to 1.02.
        if (!(c.w < limiteSumar)) co_return;
        c.w += velocidad * Time::delta();
        tempColor = c;
        g->set_color(tempColor);
        co_await engine::next_frame();
    }
}

engine::Routine fade::Restar() {
    Color c = tempColor;
    if (rayTargetUse)
        if (engine::Image* i = Fade.get()) i->raycast_target = false;
    while (true) {
        Ref<engine::Graphic> g = target();
        if (!g) co_return;
        if (!(c.w > limiteRestar)) {
            g->set_enabled(false);
            co_return;
        }
        c.w -= velocidad * Time::delta();
        tempColor = c;
        g->set_color(tempColor);
        co_await engine::next_frame();
    }
}

// ---- Fade ---------------------------------------------------------------------------------------

engine::Image* Fade::image() const {
    engine::Object* o = fade.get();
    return o ? o->get_component<engine::Image>() : nullptr;
}

void Fade::awake() {
    if (Auto) HandleDesvanecer();
}

void Fade::HandleAparecer() {
    stop_routine("Desvanecer");
    start_routine(Aparecer(), "Aparecer");
}

void Fade::HandleDesvanecer() {
    stop_routine("Aparecer");
    start_routine(Desvanecer(), "Desvanecer");
}

engine::Routine Fade::Aparecer() {
    Ref<engine::Image> img = image();
    if (!img) co_return;
    // t and cantidad are members that both routines use, another reason for the handlers to stop
    // the opposite one. The blend starts from 0 whatever the alpha was, and at velocidad 2 it
    // takes half a second.
    t = 0.0f;
    cantidad = 0.0f;
    Color c = img->color;
    while (t < 1.0f) {
        c.w = lerp(cantidad, 1.0f, t);
        img->set_color(c);
        t += velocidad * Time::delta();
        co_await engine::next_frame();
        if (!img) co_return;
    }
}

engine::Routine Fade::Desvanecer() {
    Ref<engine::Image> img = image();
    if (!img) co_return;
    t = 0.0f;
    // Unlike Aparecer this starts from the present alpha, so a half-shown image fades out from
    // where it is.
    cantidad = img->alpha();
    Color c = img->color;
    while (t < 1.0f) {
        c.w = lerp(cantidad, 0.0f, t);
        img->set_color(c);
        t += velocidad * Time::delta();
        co_await engine::next_frame();
        if (!img) co_return;
    }
    if (Destruir)
        world().destroy(object());
    else if (engine::Object* o = fade.get())
        o->set_active(false);
}

// ---- fadeBarra ----------------------------------------------------------------------------------

void fadeBarra::start() {
    if (In) {
        // Set on the image itself, since Sumar and Restar take their starting alpha from there and
        // not from a stored color.
        if (engine::Image* i = Fade.get()) i->set_alpha(limiteRestar);
        fadeIn();
    }
    if (Out) {
        if (engine::Image* i = Fade.get()) i->set_alpha(limiteSumar);
        fadeOut();
    }
}

void fadeBarra::fadeIn() {
    if (engine::Image* i = Fade.get()) i->set_enabled(true);
    stop_routine("Restar");
    start_routine(Sumar(), "Sumar");
}

void fadeBarra::fadeOut() {
    if (engine::Image* i = Fade.get()) i->set_enabled(true);
    stop_routine("Sumar");
    start_routine(Restar(), "Restar");
}

engine::Routine fadeBarra::Sumar() {
    Ref<engine::Image> img = Fade;
    if (!img) co_return;
    Color c = img->color;
    while (img && c.w < limiteSumar) {
        c.w += velocidad * Time::delta();
        img->set_color(c);
        co_await engine::next_frame();
    }
}

engine::Routine fadeBarra::Restar() {
    Ref<engine::Image> img = Fade;
    if (!img) co_return;
    Color c = img->color;
    while (img && img->alpha() > limiteRestar) {
        // Reads the alpha back from the image each frame, so if other code changes it during the
        // fade, the fade carries on from the new value; the other channels are written as they
        // were at the start.
        c.w = img->alpha() - velocidad * Time::delta();
        img->set_color(c);
        co_await engine::next_frame();
    }
    if (img) img->set_enabled(false);
}

// ---- fadeBoton ----------------------------------------------------------------------------------

void fadeBoton::HandleSumar() {
    // Does not activate thisObj, which a finished Restar leaves inactive; the caller has to do
    // that.
    stop_routine("Restar");
    start_routine(Sumar(), "Sumar");
}

void fadeBoton::HandleRestar() {
    stop_routine("Sumar");
    start_routine(Restar(), "Restar");
}

engine::Routine fadeBoton::Sumar() {
    Ref<engine::Image> img = imagen;
    if (!img) co_return;
    Color c = img->color;
    while (img && c.w < maxAlpha) {
        c.w += velocidad * Time::delta();
        img->set_color(c);
        co_await engine::next_frame();
    }
}

engine::Routine fadeBoton::Restar() {
    Ref<engine::Image> img = imagen;
    if (!img) co_return;
    Color c = img->color;
    while (img && c.w > minAlpha) {
        c.w -= velocidad * Time::delta();
        img->set_color(c);
        co_await engine::next_frame();
    }
    // Also reached when the image goes away during the fade, but not when it was missing from the
    // beginning.
    if (engine::Object* o = thisObj.get()) o->set_active(false);
}

// ---- fadeLigth ----------------------------------------------------------------------------------

void fadeLigth::UpIntensity(float limite) {
    // Its own name is stopped too: an older Subir with another limit could otherwise add to the
    // new one and double the speed.
    stop_routine("Bajar");
    stop_routine("Subir");
    start_routine(Subir(limite), "Subir");
}

void fadeLigth::DownIntensity(float limite) {
    stop_routine("Bajar");
    stop_routine("Subir");
    start_routine(Bajar(limite), "Bajar");
}

void fadeLigth::SetLightIntensity(float amount) {
    // Subir, Bajar and an earlier SetLight1 all write the same intensity, so everything on this
    // component is stopped.
    stop_all_routines();
    start_routine(SetLight1(amount), "SetLight1");
}

void fadeLigth::Vel(float velocity) { velocidad = velocity; }

engine::Routine fadeLigth::Subir(float limite) {
    Ref<engine::Light> l = luz;
    while (l && l->intensity < limite) {
        l->intensity += velocidad * Time::delta();
        co_await engine::next_frame();
    }
}

engine::Routine fadeLigth::Bajar(float limite) {
    Ref<engine::Light> l = luz;
    while (l && l->intensity > limite) {
        l->intensity -= velocidad * Time::delta();
        co_await engine::next_frame();
    }
}

engine::Routine fadeLigth::SetLight1(float amount) {
    Ref<engine::Light> l = luz;
    if (!l) co_return;
    // Here velocidad is a share of the way per second: from 2 to 6 at 0.5 the light is at 4 after
    // one second, while Subir would add only 0.5 in that time.
    float from = l->intensity;
    float t = 0.0f;
    while (l && t < 1.0f) {
        l->intensity = lerp(from, amount, t);
        t += velocidad * Time::delta();
        co_await engine::next_frame();
    }
}

// ---- SetFade ------------------------------------------------------------------------------------

void SetFade::start() {
    // Overwrites whatever fadeReach held, so TimeToReach has to be called after start to have an
    // effect.
    fadeReach = BaseReachAmount{};
    if (engine::Image* i = fade.get()) fadeReach.amount = i->alpha();
}

void SetFade::TimeToReach(float amount) { fadeReach.timeToReach = amount; }

void SetFade::StartToReachAmount(float amount) {
    fadeReach.amountToReach = amount;
    if (engine::Image* i = fade.get()) fadeReach.amount = i->alpha();
    stop_routine("ReachAmount");
    start_routine(ReachAmount(), "ReachAmount");
}

engine::Routine SetFade::ReachAmount() {
    Ref<engine::Image> img = fade;
    if (!img) co_return;
    // Already there: leave before the image is enabled, so its enabled state stays untouched.
    if (fadeReach.amount == fadeReach.amountToReach) co_return;
    img->set_enabled(true);
    float from = fadeReach.amount;
    // No duration: straight to the target (a division by it would never finish).
    if (fadeReach.timeToReach > 0.0f) {
        float elapsed = 0.0f;
        float t = 0.0f;
        while (t < 1.0f) {
            // From 0 to 0.8 in 2 seconds: after 0.5 seconds t is 0.25 and the alpha 0.2.
            fadeReach.amount = lerp(from, fadeReach.amountToReach, t);
            elapsed += Time::delta();
            t = elapsed / fadeReach.timeToReach;
            img->set_alpha(fadeReach.amount);
            co_await engine::next_frame();
            if (!img) co_return;
        }
    }
    // The loop's last write is for a t below 1, so the exact target is set here.
    fadeReach.amount = fadeReach.amountToReach;
    img->set_alpha(fadeReach.amount);
    if (fadeReach.amount <= 0.0f) img->set_enabled(false);
}

// ---- Desvanecer ---------------------------------------------------------------------------------

namespace {
// Takes copies, because the routine outlives the call that starts it and the record may be gone by
// then. g must not be null on entry, which fadeIn checks. If the graphic is destroyed midway,
// evento is not fired.
engine::Routine fade_graphic_in(Ref<engine::Graphic> g, float velocidad, engine::EventList evento) {
    Color from = g->color;
    from.w = 0.0f;
    Color to = from;
    to.w = 1.0f;
    float t = 0.0f;
    while (t < 1.0f) {
        if (!g) co_return;
        g->set_color(engine::vec::lerp(from, to, t));
        t += velocidad * Time::delta();
        co_await engine::next_frame();
    }
    evento.invoke();
}
}  // namespace

// The record is no component, so mb hosts the routine. The image is preferred over the text, and
// the routine's name tells which of them is fading.
void Desvanecer::fadeIn(engine::Behaviour& mb) const {
    engine::Graphic* g = img.get();
    const char* name = "FadeImg";
    if (!g) {
        g = txt.get();
        name = "FadeTxt";
    }
    if (!g) {
        engine::log::warn("Desvanecer on \"{}\": neither an image nor a text to fade", mb.name());
        return;
    }
    g->set_enabled(true);
    g->set_alpha(0.0f);
    mb.start_routine(fade_graphic_in(Ref<engine::Graphic>(g), velocidad, evento), name);
}

// ---- registration -------------------------------------------------------------------------------

ENGINE_COMPONENT(fade, engine::Behaviour, [](auto& t) {
    // fade and Fade are two components whose names differ only in case, and each has a field
    // spelled like the other, so keep the case exact when editing either.
    t.field("Fade", &fade::Fade)
        .field("FadeTxt", &fade::FadeTxt)
        .field("velocidad", &fade::velocidad)
        .field("limiteSumar", &fade::limiteSumar)
        .field("limiteRestar", &fade::limiteRestar)
        .field("rayTargetUse", &fade::rayTargetUse)
        .field("In", &fade::In)
        .field("Out", &fade::Out)
        .field("tempColor", &fade::tempColor)
        .method("fadeIn", &fade::fadeIn)
        .method("fadeOut", &fade::fadeOut)
        .method("ChangeVelocity", &fade::ChangeVelocity)
        .routine("Sumar", &fade::Sumar)
        .routine("Restar", &fade::Restar);
});

ENGINE_COMPONENT(Fade, engine::Behaviour, [](auto& t) {
    t.field("fade", &Fade::fade)
        .field("velocidad", &Fade::velocidad)
        .field("t", &Fade::t)
        .field("cantidad", &Fade::cantidad)
        .field("Auto", &Fade::Auto)
        .field("Destruir", &Fade::Destruir)
        .method("HandleAparecer", &Fade::HandleAparecer)
        .method("HandleDesvanecer", &Fade::HandleDesvanecer)
        .routine("Aparecer", &Fade::Aparecer)
        .routine("Desvanecer", &Fade::Desvanecer);
});

ENGINE_COMPONENT(fadeBarra, engine::Behaviour, [](auto& t) {
    t.field("Fade", &fadeBarra::Fade)
        .field("velocidad", &fadeBarra::velocidad)
        .field("limiteSumar", &fadeBarra::limiteSumar)
        .field("limiteRestar", &fadeBarra::limiteRestar)
        .field("In", &fadeBarra::In)
        .field("Out", &fadeBarra::Out)
        .method("fadeIn", &fadeBarra::fadeIn)
        .method("fadeOut", &fadeBarra::fadeOut)
        .routine("Sumar", &fadeBarra::Sumar)
        .routine("Restar", &fadeBarra::Restar);
});

ENGINE_COMPONENT(fadeBoton, engine::Behaviour, [](auto& t) {
    t.field("thisObj", &fadeBoton::thisObj)
        .field("velocidad", &fadeBoton::velocidad)
        .field("maxAlpha", &fadeBoton::maxAlpha)
        .field("minAlpha", &fadeBoton::minAlpha)
        .field("imagen", &fadeBoton::imagen)
        .method("HandleSumar", &fadeBoton::HandleSumar)
        .method("HandleRestar", &fadeBoton::HandleRestar)
        .routine("Sumar", &fadeBoton::Sumar)
        .routine("Restar", &fadeBoton::Restar);
});

ENGINE_COMPONENT(fadeLigth, engine::Behaviour, [](auto& t) {
    t.field("luz", &fadeLigth::luz)
        .field("velocidad", &fadeLigth::velocidad)
        .method("UpIntensity", &fadeLigth::UpIntensity)
        .method("DownIntensity", &fadeLigth::DownIntensity)
        .method("SetLightIntensity", &fadeLigth::SetLightIntensity)
        .method("Vel", &fadeLigth::Vel)
        .routine("Subir", &fadeLigth::Subir)
        .routine("Bajar", &fadeLigth::Bajar)
        .routine("SetLight1", &fadeLigth::SetLight1);
});

ENGINE_RECORD(BaseReachAmount, [](auto& t) {
    t.field("amount", &BaseReachAmount::amount)
        .field("amountToReach", &BaseReachAmount::amountToReach)
        .field("timeToReach", &BaseReachAmount::timeToReach);
});

ENGINE_COMPONENT(SetFade, engine::Behaviour, [](auto& t) {
    t.field("fade", &SetFade::fade)
        .field("fadeReach", &SetFade::fadeReach)
        .method("TimeToReach", &SetFade::TimeToReach)
        .method("StartToReachAmount", &SetFade::StartToReachAmount)
        .routine("ReachAmount", &SetFade::ReachAmount);
});

ENGINE_RECORD(Desvanecer, [](auto& t) {
    t.field("img", &Desvanecer::img)
        .field("txt", &Desvanecer::txt)
        .field("velocidad", &Desvanecer::velocidad)
        .field("evento", &Desvanecer::evento);
});

}  // namespace game
