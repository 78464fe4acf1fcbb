/*
 * Runs the two halves of working a generator: pouring fuel at its inlet, then pulling its cord in
 * a timing game. Both begin in Interactuar, which starts Acercarse to walk the player onto the
 * marker; the fuel side then plays one fixed action, while the cord side picks a first or a later
 * game. The games and the bar talk through shared fields: a game sets velocidad and calls Barra,
 * click sets acerto or fallo, and the game polls those flags once a frame and clears them when it
 * has dealt with them. Waits separate the steps, so the camera, the service and the bar are looked
 * up or tested again after many of them.
 */
#include "items/generator.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/ui/rect_transform.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/registry.h"
#include "shell/event_lists.h"

namespace game {

using engine::Object;
using engine::Ref;
namespace mathf = engine::mathf;

// ---- the fuel inlet

void GeneradorGas::Interactuar() {
    ++usos;
    // Sized to match botones before Acercarse passes both lists on together, so that an index
    // means the same button in each.
    botonesBool.assign(botones.size(), false);
    start_routine(Acercarse(), "Acercarse");
    if (Object* i = icon.get()) i->set_active(false);
}

engine::Routine GeneradorGas::Acercarse() {
    // The walk lasts many frames and this component may be gone when it ends, so the Ref is tested
    // before any member is touched again.
    Ref<GeneradorGas> self(this);
    bool ok = false;
    co_await approach(pos, botones, botonesBool, {0.4f, 35.0f, 0.4f, PosicionarEstatico::Walk::constant, 0.08f}, ok);
    if (!ok || !self) co_return;
    // Started by its registered name, unlike Acercarse; the "Accion" routine entry at the end of
    // the file has to keep the same spelling.
    start_routine("Accion");
}

// A fixed timeline: pose 16 for 3.4 s, then 3.0 s with the pose cleared, so the buttons are
// released about 6.4 s after the action starts. The camera and service are fetched anew after each
// wait instead of being kept across it.
engine::Routine GeneradorGas::Accion() {
    if (Eventos* e = get_component<Eventos>()) e->Accion();
    if (PosicionarEstatico* s = service()) s->mirar = false;
    if (cam* k = camera()) {
        k->reset4 = false;
        k->bloqueado = true;
        // The other look directions are cleared before lookDown is set, so that only one of the
        // four is on while the camera is held.
        k->lookMidle = k->lookMoreDown = k->lookUp = false;
        k->speedEstabilizar = 1.5f;
        k->lookDown = true;
        k->estabilizar = true;
        k->cinematica = true;
    }
    body("accion", 16);
    co_await engine::wait_seconds(3.4f);
    body("accion", 0);
    co_await engine::wait_seconds(3.0f);
    if (PosicionarEstatico* s = service()) s->forzar = true;
    // estabilizar goes off one frame before lookDown, so the camera gets a frame with the
    // direction still set but the hold already ended.
    if (cam* k = camera()) k->estabilizar = false;
    co_await engine::next_frame();
    if (cam* k = camera()) k->lookDown = false;
    release(botones, botonesBool);
}

// ---- the cord

void generador::Interactuar() {
    ++usos;
    botonesBool.assign(botones.size(), false);
    start_routine(Acercarse(), "Acercarse");
    if (Object* i = icon.get()) i->set_active(false);
}

// Walks the player to the cord and chooses the game. `ok` is filled in by the awaited approach,
// and nothing further happens when it stays false.
engine::Routine generador::Acercarse() {
    Ref<generador> self(this);
    bool ok = false;
    co_await approach(pos, botones, botonesBool, {0.35f, 35.0f, 0.4f, PosicionarEstatico::Walk::plain, 0.14f}, ok);
    if (!ok || !self) co_return;
    // Both games wait on this bar, so without one the routine gives the buttons back here and
    // starts neither.
    if (!botonGen) {
        engine::log::error("generador on \"{}\": no timing bar; the player is let go", name());
        release(botones, botonesBool);
        co_return;
    }
    // cantidad goes from 0 to 1 at the end of PrimerJuego, so the one-hit game is played until it
    // is won and each later use gets the three-hit game.
    if (cantidad == 0)
        start_routine(PrimerJuego(), "PrimerJuego");
    else
        start_routine(SegundoJuego(), "SegundoJuego");
}

// Sets the player's and the generator's animations together so that they stay in step. The pairs
// in use are 4/1 for the grip, 6/2 for a hit that continues the game, 5/4 for the winning hit, 7/3
// for a miss and 0/0 for rest.
void generador::pose(int player, int generator) {
    body("accion", player);
    if (Object* g = gen.get())
        if (engine::Animator* a = g->get_component<engine::Animator>()) a->set_integer("generador", generator);
}

// Plays clip k at the player's position. A missing sound service or controller, an index past the
// list or an unset clip makes no sound and does not disturb the game.
void generador::play(std::size_t k, float volume, float min_distance) {
    soundGame* s = Libreria ? Libreria->sonidoGame.get() : nullptr;
    controlador* c = player();
    if (!s || !c || k >= clip.size() || !clip[k]) return;
    s->PlayClickAtPoint(clip[k], c->object().transform(), volume, min_distance, 20.0f);
}

// The opening both games share, differing only in which entry of misiones is fired: 0 for the
// first game, 1 for a later one. The bar appears 1.2 s after the grip (0.5 s, then 0.7 s), and the
// caller's polling loop starts only after that.
engine::Routine generador::grip(std::size_t mision) {
    fire(misiones, mision);
    play(0, 0.4f, 10.0f);
    hold(true);
    if (cam* k = camera()) k->lookMoreDown = false;
    pose(4, 1);
    fire(eventos, 0);
    co_await engine::wait_seconds(0.5f);
    if (cam* k = camera()) move_camera(k->posBack.get(), 0.3f);
    co_await engine::wait_seconds(0.7f);
    if (botonGenerador* b = botonGen.get()) {
        b->Barra();
        // Restarts the bar's state from time 0, so a second game does not pick up wherever the
        // animation stopped in the one before.
        if (b->anim) b->anim->play("primero", -1, 0.0f);
    }
}

void generador::end_release(bool) {
    if (cam* k = camera()) k->lookMoreDown = false;
    // The winning pull's pose ends with the action; the controller's reset leaves "accion" alone,
    // and a pose left on would take the body back from every later action's animation.
    body("accion", 0);
    release(botones, botonesBool);
}

// Needs a single hit to win and allows any number of misses. The loop reads the flags that click()
// sets, so a tap is acted on at the next frame's check.
engine::Routine generador::PrimerJuego() {
    Ref<botonGenerador> bar = botonGen;
    co_await grip(0);
    // The first attempt ends with its first hit; a miss only lets the player try again.
    for (;;) {
        if (!bar) co_return;
        if (bar->acerto) {
            pose(5, 4);
            play(3, 0.6f, 15.0f);
            co_await engine::wait_seconds(0.2f);
            break;
        }
        // A miss hides the bar, returns both animations to rest and shows the bar again about 1 s
        // later (0.2 + 0.3 + 0.5). The fade-out takes under 0.25 s, so it has ended before Barra
        // starts the next fade-in.
        if (bar->fallo) {
            pose(7, 3);
            play(1, 0.7f, 10.0f);
            co_await engine::wait_seconds(0.2f);
            if (!bar) co_return;
            bar->Desaparecer();
            co_await engine::wait_seconds(0.3f);
            pose(0, 0);
            co_await engine::wait_seconds(0.5f);
            if (!bar) co_return;
            // velocidad must be set before Barra, which copies it into the running speed.
            bar->velocidad = 1.0f;
            bar->Barra();
            // Cleared last: click() judges nothing while either flag is up, so taps made during
            // the miss animation cannot count for the next try.
            bar->fallo = false;
        }
        co_await engine::next_frame();
    }
    bar->Desaparecer();
    // The bar is shared with SegundoJuego; a hit flag left up would be counted there as a first
    // hit without a tap.
    bar->acerto = false;
    co_await engine::wait_seconds(0.5f);
    fire(eventos, 1);
    co_await engine::wait_seconds(0.2f);
    fire(eventos, 2);
    co_await engine::wait_seconds(0.4f);
    if (cam* k = camera()) {
        k->lookUp = k->lookMidle = k->lookDown = false;
        k->lookMoreDown = true;
        move_camera(k->posCamara1.get(), 0.15f);
    }
    co_await engine::wait_seconds(0.6f);
    fire(eventos, 3);
    if (cam* k = camera()) k->estabilizar = false;
    co_await engine::next_frame();
    end_release(true);
    // Raised only once the game has been won and the player released; from then on Acercarse
    // starts SegundoJuego.
    ++cantidad;
}

engine::Routine generador::SegundoJuego() {
    Ref<botonGenerador> bar = botonGen;
    co_await grip(1);
    // Three hits in a row, each with a faster marker; a miss starts the count again. `amount` is
    // kept after a win: the scene takes the generator out of use then.
    for (;;) {
        if (!bar) co_return;
        // An amount that is already 3 ends the loop on its first pass, without waiting for a tap.
        bool last = amount == 3;
        if (!last && bar->acerto && amount == 2) {
            bar->acerto = false;
            amount = 3;
            last = true;
        }
        if (last) {
            pose(5, 4);
            play(4, 0.5f, 10.0f);
            co_await engine::wait_seconds(0.2f);
            break;
        }
        if (bar->acerto) {
            pose(6, 2);
            // The clip depends on the count before this hit: 2 for the first of the three, 3 for
            // the second. The third takes the branch above and plays clip 4.
            play(amount == 0 ? 2 : 3, 0.6f, 10.0f);
            co_await engine::wait_seconds(0.2f);
            if (!bar) co_return;
            bar->Desaparecer();
            co_await engine::wait_seconds(0.6f);
            pose(0, 0);
            co_await engine::wait_seconds(0.5f);
            if (!bar) co_return;
            // Reads amount before the increment below; swapping the two lines would give 1.6 after
            // the first hit already.
            bar->velocidad = amount == 0 ? 1.3f : 1.6f;
            ++amount;
            bar->Barra();
            bar->acerto = false;
        } else if (bar->fallo) {
            pose(7, 3);
            play(1, 0.6f, 10.0f);
            co_await engine::wait_seconds(0.2f);
            if (!bar) co_return;
            bar->Desaparecer();
            co_await engine::wait_seconds(0.3f);
            pose(0, 0);
            co_await engine::wait_seconds(0.5f);
            if (!bar) co_return;
            // Two hits followed by a miss put the player back to needing three, at speed 1 again.
            amount = 0;
            bar->velocidad = 1.0f;
            bar->Barra();
            bar->fallo = false;
        }
        co_await engine::next_frame();
    }
    bar->Desaparecer();
    co_await engine::wait_seconds(0.5f);
    fire(eventos, 1);
    co_await engine::wait_seconds(0.2f);
    fire(eventos, 2);
    co_await engine::wait_seconds(0.6f);
    if (cam* k = camera()) {
        k->lookUp = k->lookMidle = k->lookDown = false;
        k->lookMoreDown = true;
        move_camera(k->posCamara1.get(), 0.15f);
    }
    co_await engine::wait_seconds(0.6f);
    if (cam* k = camera()) k->estabilizar = false;
    fire(eventos, 4);
    co_await engine::next_frame();
    end_release(true);
}

// ---- the timing bar

void botonGenerador::start() {
    // The images are found by position in the hierarchy: img[0] is the first child and img[1], the
    // marker, is that child's first child. Whatever the scene stored in img is replaced here.
    img.assign(2, Ref<engine::Image>());
    engine::Transform& t = transform();
    if (t.child_count() > 0) {
        Object& barra = t.child(0)->object();
        img[0] = Ref<engine::Image>(barra.get_component<engine::Image>());
        anim = Ref<engine::Animator>(barra.get_component<engine::Animator>());
        if (barra.transform().child_count() > 0)
            img[1] = Ref<engine::Image>(barra.transform().child(0)->object().get_component<engine::Image>());
    }
    // The marker's own colour is kept because click() tints it green or red and Barra has to bring
    // it back.
    if (engine::Image* m = marker()) referencia = m->color;
    else engine::log::error("botonGenerador on \"{}\": needs a bar (first child) with a marker (its first child)", name());
}

float botonGenerador::speed() const { return anim ? anim->get_float("speed") : speed_; }

// Written to both places, so speed() gives the same answer with or without an animator.
void botonGenerador::set_speed(float s) {
    speed_ = s;
    if (anim) anim->set_float("speed", s);
}

float botonGenerador::marker_x() const {
    engine::Image* m = marker();
    engine::RectTransform* r = m ? m->get_component<engine::RectTransform>() : nullptr;
    return r ? r->anchored_position.x : 0.0f;
}

void botonGenerador::update() {
    // The marker runs to and fro across the bar at the animator's speed.
    engine::Image* m = marker();
    engine::RectTransform* r = m ? m->get_component<engine::RectTransform>() : nullptr;
    float s = speed();
    // A speed of 0, which click() sets, freezes the marker where it was tapped, so the player sees
    // the spot that was judged.
    if (!r || s <= 0.0f) return;
    phase_ += s * run_rate * engine::Time::delta();
    // The phase rises steadily and is folded into a back-and-forth path: 0 gives -150, 150 gives
    // 0, 300 gives 150 and 600 gives -150 again. At speed 1 one crossing takes 1 s, and the marker
    // is inside the hit band from about 0.39 s to 0.61 s.
    r->anchored_position.x = -half_range + mathf::ping_pong(phase_, 2.0f * half_range);
}

void botonGenerador::alpha(float a) {
    for (auto& i : img)
        if (engine::Image* g = i.get()) {
            // Only the alpha changes, so a green or red tint stays visible while the bar fades.
            engine::Color c = g->color;
            c.w = a;
            g->set_color(c);
        }
}

// Shows the bar for a new try, with the marker starting from the left end at the speed held in
// velocidad.
void botonGenerador::Barra() {
    if (!eventos.empty()) eventos[0].invoke();
    set_speed(velocidad);
    phase_ = 0.0f;
    if (engine::Image* m = marker()) {
        engine::Color c = referencia;
        // The current alpha is kept with the restored colour, so the fade carries on from where it
        // is instead of jumping.
        c.w = m->color.w;
        m->set_color(c);
    }
    // Both fades write the same alpha; one left running would pull against the new one.
    stop_routine("Restar");
    stop_routine("Sumar");
    start_routine(Sumar(), "Sumar");
}

// Fades in from the present alpha at 3 a second, about 0.23 s from 0 to 0.7. With steps of 0.016 s
// it stops at 0.72, and the ninth step (0.432) is the first at which click() accepts a tap.
engine::Routine botonGenerador::Sumar() {
    float a = bar() ? bar()->color.w : 0.0f;
    while (a < shown_alpha) {
        a += 3.0f * engine::Time::delta();
        alpha(a);
        co_await engine::next_frame();
    }
}

void botonGenerador::Desaparecer() {
    stop_routine("Sumar");
    stop_routine("Restar");
    start_routine(Restar(), "Restar");
    if (eventos.size() >= 2) eventos[1].invoke();
}

engine::Routine botonGenerador::Restar() {
    float a = bar() ? bar()->color.w : 0.0f;
    while (a > 0.0f) {
        a -= 3.0f * engine::Time::delta();
        // The last step usually passes below 0, so the value written is clamped.
        alpha(std::max(a, 0.0f));
        co_await engine::next_frame();
    }
}

void botonGenerador::click() {
    set_speed(0.0f);
    engine::Image* m = marker();
    // Each try is judged once: later taps are ignored until the game clears the flag. The alpha
    // test refuses taps while the bar is hidden or still mostly faded.
    if (acerto || fallo || !m || m->color.w <= tap_alpha) return;
    float x = marker_x();
    engine::Color c = m->color;
    // Both edges are excluded: 32.9 is a hit, 33 is a miss.
    if (x > -hit_half_width && x < hit_half_width) {
        fallo = false;
        acerto = true;
        c = engine::Color(0.0f, 1.0f, 0.0f, c.w);
    } else {
        fallo = true;
        acerto = false;
        c = engine::Color(1.0f, 0.0f, 0.0f, c.w);
    }
    m->set_color(c);
}

ENGINE_COMPONENT(GeneradorGas, ToolScene, [](auto& t) {
    t.field("Libreria", &GeneradorGas::Libreria)
        .field("pos", &GeneradorGas::pos)
        .field("botones", &GeneradorGas::botones)
        .field("icon", &GeneradorGas::icon)
        .method("Interactuar", &GeneradorGas::Interactuar)
        .method("OcultarBotones", &GeneradorGas::OcultarBotones)
        .method("MostrarBotones", &GeneradorGas::MostrarBotones)
        .routine("Accion", &GeneradorGas::Accion);
});

ENGINE_COMPONENT(generador, ToolScene, [](auto& t) {
    t.field("Libreria", &generador::Libreria)
        .field("pos", &generador::pos)
        .field("gen", &generador::gen)
        .field("botones", &generador::botones)
        .field("icon", &generador::icon)
        .field("eventos", &generador::eventos)
        .field("amount", &generador::amount)
        .field("cantidad", &generador::cantidad)
        .field("botonGen", &generador::botonGen)
        .field("misiones", &generador::misiones)
        .field("clip", &generador::clip)
        .method("Interactuar", &generador::Interactuar)
        .method("OcultarBotones", &generador::OcultarBotones)
        .method("MostrarBotones", &generador::MostrarBotones);
});

ENGINE_COMPONENT(botonGenerador, engine::Behaviour, [](auto& t) {
    t.field("fallo", &botonGenerador::fallo)
        .field("acerto", &botonGenerador::acerto)
        .field("velocidad", &botonGenerador::velocidad)
        .field("anim", &botonGenerador::anim)
        .field("referencia", &botonGenerador::referencia)
        .field("img", &botonGenerador::img)
        .field("eventos", &botonGenerador::eventos)
        .method("Barra", &botonGenerador::Barra)
        .method("Desaparecer", &botonGenerador::Desaparecer)
        .method("click", &botonGenerador::click)
        .routine("Sumar", &botonGenerador::Sumar)
        .routine("Restar", &botonGenerador::Restar);
});

}  // namespace game
