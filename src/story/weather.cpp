/*
 * Animates lightning, thunder, lamps and a lens flare through named engine routines: a public call
 * starts a routine, often after stopping the one of that name, and the routine changes lights,
 * materials or fog frame by frame. Lightning holds the most state. An interval loop or a direct
 * request starts a flash, flashes share ejecutar, detenerRayo and flash_ so that a newer one can
 * take over from an older one, and Stop ends both loop and flash. Flicker and flare record a
 * brightness at start-up and work from it, so start or awake must run before their other calls.
 * The registrations at the end expose fields and methods by name.
 */
#include "story/weather.h"

#include "engine/audio/source.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <limits>

namespace game {

using engine::Object;
using engine::Random;
using engine::Ref;
using engine::Routine;
using engine::Time;

namespace {

// Accepts null, so callers can pass part(k) straight in even when the object has too few children.
void show(Object* o, bool on) {
    if (o) o->set_active(on);
}

// Puts `m` on the renderer and hands back the renderer's own copy.
std::shared_ptr<engine::Material> own(engine::Renderer* r, const std::shared_ptr<engine::Material>& m) {
    // Without a renderer the given material comes back unchanged. With one, material() is called
    // for its effect, which is to give the renderer its own instance; shared_material() then
    // returns that instance, and later set_float calls leave other users of the original alone.
    if (!r) return m;
    if (m) r->set_shared_material(m);
    r->material();
    return r->shared_material();
}

void set_float(const std::shared_ptr<engine::Material>& m, const char* p, float v) {
    if (m) m->set_float(p, v);
}

}  // namespace

// ---- lightning

Object* rayo::part(int k) const {
    // Parts are found by child position, so reordering the children in a scene changes which
    // object plays which role. An index past the last child gives null.
    engine::Transform* c = k < object().transform().child_count() ? object().transform().child(k) : nullptr;
    return c ? &c->object() : nullptr;
}

engine::Light* rayo::light() const {
    Object* o = part(3);
    return o ? o->get_component<engine::Light>() : nullptr;
}

// Leaves part 2 out: start hides it and no flash shows it again, as only its transform is used for
// aiming.
void rayo::hide_all() {
    show(part(0), false);
    show(part(1), false);
    show(part(3), false);
    if (engine::Light* l = light()) l->set_intensity(0.0f);
}

void rayo::start() {
    show(part(0), false);
    show(part(1), false);
    show(part(2), false);
    // Both bounds must be nonzero for automatic flashes, so a pause range of 0 to 5 starts no loop
    // even with auto_ set.
    if (intervaloTiempo.x != 0.0f && intervaloTiempo.y != 0.0f && auto_) start_routine(EjecutarRayo(), "EjecutarRayo");
    if (auto* s = get_component<engine::AudioSource>()) volumen = s->volume();
}

void rayo::HandleEjecutarRayo() {
    stop_routine("EjecutarRayo");
    start_routine(EjecutarRayo(), "EjecutarRayo");
}

// Raising detenerRayo ends a running flash at its next check. The new flash lowers it again one
// frame after starting.
void rayo::HandleRelampago(bool conRayo) {
    detenerRayo = true;
    start_routine(Relampago(conRayo), "Relampago");
}

// Moves nothing yet: the flash reads posRayo when it places itself, and clears handlePos when it
// ends, so the request does not carry on to later flashes.
void rayo::HandlePos(Ref<Object> obj) {
    posRayo = obj;
    handlePos = true;
}

void rayo::StopRayo(bool nuevoRayo) {
    stop_routine("Stop");
    start_routine(Stop(nuevoRayo), "Stop");
}

// A stopped routine never reaches its own clean-up, so the objects are hidden and ejecutar is
// cleared here; otherwise the interval loop would go on skipping flashes. The loop itself is not
// resumed: nuevoRayo gives one flash, and HandleEjecutarRayo is needed to restart the loop.
Routine rayo::Stop(bool nuevoRayo) {
    co_await engine::next_frame();
    stop_routine("EjecutarRayo");
    stop_routine("Relampago");
    handlePos = false;
    hide_all();
    ejecutar = false;
    if (nuevoRayo) start_routine(Relampago(true), "Relampago");
}

Routine rayo::EjecutarRayo() {
    while (!detener) {
        co_await engine::wait_seconds(Random::range(intervaloTiempo.x, intervaloTiempo.y));
        // Checked again because detener may have been set during the pause.
        if (detener) break;
        // A flash still on screen: this one is skipped, not queued.
        if (!ejecutar) start_routine(Relampago(ShowRayo), "Relampago");
    }
}

Routine rayo::Relampago(bool conRayo) {
    // Takes a number for this flash. An older flash compares its own with flash_ and gives way,
    // even if detenerRayo has been lowered before it could look.
    const unsigned me = ++flash_;
    ejecutar = true;
    co_await engine::next_frame();
    detenerRayo = false;
    ejecutar = true;
    auto* src = get_component<engine::AudioSource>();
    // Applied per flash, so a volume set through Vol is heard from the next one on.
    if (src) src->set_volume(volumen);
    // Progress per second, drawn once per flash: bounds of 2 and 4 give flashes lasting between
    // 0.5 and 0.25 seconds.
    const float speed = Random::range(tiempo.x, tiempo.y);
    float progress = 0.0f, t = 0.0f;
    Object* nube = part(0);
    Object* bolt = part(1);
    Object* aim = part(2);
    show(nube, true);
    if (conRayo) show(bolt, true);
    show(part(3), true);

    engine::Transform& tr = object().transform();
    if (handlePos && posRayo) {
        tr.set_position(posRayo->transform().position());
    } else if (pos) {
        const engine::Vec3 c = pos->transform().position();
        const float h = jugador ? jugador->transform().position().y : 0.0f;
        // With pos at z = 10 and minMaxDistance (5, 20), z falls between 5 and 30. The height is
        // 14 to 18 above the player, or above 0 when there is no player.
        tr.set_position({Random::range(c.x - 15.0f, c.x + 15.0f), Random::range(h + 14.0f, h + 18.0f),
                         Random::range(c.z - minMaxDistance.x, c.z + minMaxDistance.y)});
    }
    // The aim object turns towards the camera and its angles are copied: the bolt takes pitch and
    // yaw plus a random roll, the cloud only the yaw turned by 180 degrees. This must follow the
    // move above, or the angles would belong to the old position.
    if (aim && camara) aim->transform().look_at(camara->transform().position());
    const engine::Vec3 a = aim ? aim->transform().local_euler_angles() : engine::Vec3(0.0f);
    if (conRayo && bolt) {
        bolt->transform().set_local_euler_angles({a.x, a.y, static_cast<float>(Random::range(-40, 40))});
        auto* mr = bolt->get_component<engine::MeshRenderer>();
        // Indexing with size() as the upper bound relies on the integer range leaving that bound
        // out.
        if (mr && !mallas.empty()) mr->set_mesh(mallas[Random::range(0, static_cast<int>(mallas.size()))]);
        rayoMat = own(mr, rayoMat);
    }
    if (nube) {
        nube->transform().set_local_euler_angles({0.0f, a.y + 180.0f, 0.0f});
        nubeMat = own(nube->get_component<engine::Renderer>(), nubeMat);
    }
    set_float(nubeMat, "_Evolution", 0.0f);
    set_float(nubeMat, "_Angle", static_cast<float>(Random::range(0, 360)));
    set_float(nubeMat, "_Multi", Random::range(0.5f, 1.2f));
    set_float(rayoMat, "_Evolution", 0.0f);
    set_float(rayoMat, "_Multi", Random::range(0.5f, 1.1f));
    if (src) {
        if (src->is_playing()) src->stop();
        if (!sonido.empty()) src->set_clip(sonido[Random::range(0, static_cast<int>(sonido.size()))]);
        src->play();
    }

    while (progress < 1.0f && !detenerRayo && me == flash_) {
        // Progress is taken before t advances, so the curves are read at 0 first and at exactly 1
        // last. With speed 2 and frames of 0.25 s the passes show 0, 0.5 and 1.
        progress = engine::mathf::clamp01(t);
        t += speed * Time::delta();
        if (conRayo) {
            set_float(rayoMat, "_Evolution", curvaRayo.evaluate(progress));
            set_float(rayoMat, "_Multi", curvaParpadeo.evaluate(progress * 1.5f));
        }
        set_float(nubeMat, "_Evolution", curvaNube.evaluate(progress));
        // The factor is drawn anew each frame, so the cloud's flicker jumps about on its curve: at
        // progress 0.5 it reads somewhere between 1.5 and 1.8.
        set_float(nubeMat, "_Multi", curvaParpadeo.evaluate(progress * Random::range(3.0f, 3.6f)));
        if (engine::Light* l = light()) l->set_intensity(curvaParpadeoLuz.evaluate(progress));
        co_await engine::next_frame();
    }
    handlePos = false;
    // Cut short by a newer flash: that one owns the objects now.
    if (me != flash_) co_return;
    hide_all();
    ejecutar = false;
}

// ---- thunder

void trueno::start() {
    if (luz) luz->set_intensity(0.0f);
    // Thunder puts this value back after the flash, so the scene's fog must be set before start
    // runs.
    fogEnd = engine::RenderSettings::fog_end();
}

void trueno::HandleThunder() {
    start_routine(Thunder(), "Thunder");
    start_routine(EjecutarTrueno(), "EjecutarTrueno");
}

Routine trueno::EjecutarTrueno() {
    co_await engine::wait_seconds(0.1f);
    engine::RenderSettings::set_fog_end(70.0f);
    engine::Transform* c = object().transform().child_count() > 0 ? object().transform().child(0) : nullptr;
    if (auto* ps = c ? c->object().get_component<engine::ParticleSystem>() : nullptr) ps->play();
}

Routine trueno::Thunder() {
    const float t0 = Time::time();
    // Minus infinity makes the first pass set the light at once. After that 0.04 s must pass: at
    // 60 frames per second, a change every third frame.
    float last = -std::numeric_limits<float>::infinity();
    while (Time::time() - t0 < 0.15f) {
        if (Time::time() - last >= 0.04f) {
            if (luz) luz->set_intensity(Random::range(0.7f, 1.2f));
            last = Time::time();
        }
        co_await engine::next_frame();
    }
    engine::RenderSettings::set_fog_end(fogEnd);
    if (luz) luz->set_intensity(0.0f);
}

// ---- flickering lamps

void Flicker::start() {
    luzIntensityRef = luz ? luz->intensity : 0.0f;
    if (luzIntensityRef > 0.5f) start_routine(Parpadear(), "Parpadear");
}

Routine Flicker::Parpadear() {
    bool first = true;
    while (luz) {
        // Going back to the reference before each draw keeps the flicker from drifting. With a
        // reference of 1 and rangoRandom 0.3 the light stays between 0.7 and 1.1, dimming further
        // than it brightens.
        if (!first) luz->set_intensity(luzIntensityRef);
        first = false;
        const float i = luz->intensity;
        luz->set_intensity(Random::range(i - rangoRandom, i + rangoRandom / 3.0f));
        co_await engine::wait_seconds(0.1f);
    }
}

void Flicker::SetIntensity(float intensidad) {
    stop_routine("SetIntensidad");
    start_routine(SetIntensidad(intensidad), "SetIntensidad");
}

Routine Flicker::SetIntensidad(float intensidad) {
    // The flicker must stop first, or it would overwrite the ramp with values around the old
    // reference.
    stop_routine("Parpadear");
    if (!luz) co_return;
    if (luz->intensity != intensidad) {
        // From the current, maybe flickered, intensity.
        const float from = luz->intensity;
        float t = 0.0f;
        while (t < 1.0f && luz) {
            luz->set_intensity(from + (intensidad - from) * t);
            // velocidad is a share of the ramp per second, not intensity: 2 takes half a second
            // whatever the distance. It is read each frame, so SetVelocidad also affects a ramp
            // under way.
            t += velocidad * Time::delta();
            co_await engine::next_frame();
        }
    }
    luzIntensityRef = intensidad;
    // Lamps at 0.5 or below stay steady, as in start.
    if (luzIntensityRef > 0.5f) start_routine(Parpadear(), "Parpadear");
}

void LightFlicker::start() {
    if (auto_) HandleParpadear();
}

void LightFlicker::HandleParpadear() {
    stop_routine("Parpadear");
    start_routine(Parpadear(), "Parpadear");
}

Routine LightFlicker::Parpadear() {
    engine::Light* l = get_component<engine::Light>();
    if (!l) co_return;
    const float base = l->intensity;  // the current intensity, flickered or not
    while (true) {
        // Scales the fixed base, not the last value, so repeated draws do not compound.
        l->set_intensity(base * Random::range(minIntensity, maxIntensity));
        co_await engine::wait_seconds(Random::range(minFlickerTime, maxFlickerTime));
    }
}

// ---- lens flare

void flare::awake() {
    Flare = Ref<engine::LensFlare>(get_component<engine::LensFlare>());
    // The authored brightness becomes the target of Sumar, and the flare then starts dark.
    amount = Flare ? Flare->brightness : 0.0f;
    if (Flare) Flare->set_brightness(0.0f);
}

// Stops both directions so that two fades never pull against each other. The new fade goes on from
// the current brightness, without a jump.
void flare::Aparecer(float vel) {
    stop_routine("Sumar");
    stop_routine("Restar");
    start_routine(Sumar(vel), "Sumar");
}

void flare::Desaparecer(float vel) {
    stop_routine("Sumar");
    stop_routine("Restar");
    start_routine(Restar(vel), "Restar");
}

Routine flare::Sumar(float vel) {
    // vel is brightness per second: reaching an amount of 2 at 0.5 takes four seconds.
    while (Flare && Flare->brightness < amount) {
        // Never a frame above the brightness it was made with.
        Flare->set_brightness(std::min(amount, Flare->brightness + vel * Time::delta()));
        co_await engine::next_frame();
    }
    if (Flare) Flare->set_brightness(amount);
}

Routine flare::Restar(float vel) {
    while (Flare && Flare->brightness > 0.0f) {
        Flare->set_brightness(Flare->brightness - vel * Time::delta());
        co_await engine::next_frame();
    }
    if (Flare) Flare->set_brightness(0.0f);
}

// The names in quotes are what outside data refers to, so renaming a member must leave its string
// alone. "auto" is a C++ keyword, hence the member auto_ behind it.
ENGINE_COMPONENT(rayo, engine::Behaviour, [](auto& t) {
    t.field("curvaRayo", &rayo::curvaRayo)
        .field("curvaNube", &rayo::curvaNube)
        .field("curvaParpadeo", &rayo::curvaParpadeo)
        .field("curvaParpadeoLuz", &rayo::curvaParpadeoLuz)
        .field("mallas", &rayo::mallas)
        .field("sonido", &rayo::sonido)
        .field("rayoMat", &rayo::rayoMat)
        .field("nubeMat", &rayo::nubeMat)
        .field("jugador", &rayo::jugador)
        .field("camara", &rayo::camara)
        .field("pos", &rayo::pos)
        .field("tiempo", &rayo::tiempo)
        .field("intervaloTiempo", &rayo::intervaloTiempo)
        .field("minMaxDistance", &rayo::minMaxDistance)
        .field("ejecutar", &rayo::ejecutar)
        .field("detener", &rayo::detener)
        .field("detenerRayo", &rayo::detenerRayo)
        .field("ShowRayo", &rayo::ShowRayo)
        .field("auto", &rayo::auto_)
        .field("volumen", &rayo::volumen)
        .field("handlePos", &rayo::handlePos)
        .field("posRayo", &rayo::posRayo)
        .method("HandleEjecutarRayo", &rayo::HandleEjecutarRayo)
        .method("HandleRelampago", &rayo::HandleRelampago)
        .method("HandlePos", &rayo::HandlePos)
        .method("StopRayo", &rayo::StopRayo)
        .method("Vol", &rayo::Vol);
});

ENGINE_COMPONENT(trueno, engine::Behaviour, [](auto& t) {
    t.field("luz", &trueno::luz).field("fogEnd", &trueno::fogEnd).method("HandleThunder", &trueno::HandleThunder);
});

ENGINE_COMPONENT(Flicker, engine::Behaviour, [](auto& t) {
    t.field("luz", &Flicker::luz)
        .field("rangoRandom", &Flicker::rangoRandom)
        .field("luzIntensityRef", &Flicker::luzIntensityRef)
        .field("velocidad", &Flicker::velocidad)
        .method("SetIntensity", &Flicker::SetIntensity)
        .method("SetVelocidad", &Flicker::SetVelocidad);
});

ENGINE_COMPONENT(LightFlicker, engine::Behaviour, [](auto& t) {
    t.field("minFlickerTime", &LightFlicker::minFlickerTime)
        .field("maxFlickerTime", &LightFlicker::maxFlickerTime)
        .field("minIntensity", &LightFlicker::minIntensity)
        .field("maxIntensity", &LightFlicker::maxIntensity)
        .field("auto", &LightFlicker::auto_)
        .method("HandleParpadear", &LightFlicker::HandleParpadear);
});

// Flare is not registered, since awake finds it on the object. A value given for amount is
// overwritten there too when awake runs.
ENGINE_COMPONENT(flare, engine::Behaviour, [](auto& t) {
    t.field("amount", &flare::amount).method("Aparecer", &flare::Aparecer).method("Desaparecer", &flare::Desaparecer);
});

}  // namespace game
