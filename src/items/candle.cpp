/*
 * Runs a candle kept as an inventory stack, the two lights of its flame, and a lighter whose
 * charge drains and refills. For the candle, cantidad counts the spares and duracion is what
 * remains of the one in use, so a last candle can burn with cantidad at 0. encendido is the state
 * asked for, while the controller's velaOn is the state reached; a button press changes the first
 * at once and waits for a free player before acting on the second. Encendido() burns duracion down
 * each frame and takes the next spare at the end. The flame's lights watch velaOn, duracion and
 * soplar and fade themselves out. Routines are stopped and restarted by name so that a new request
 * replaces one still waiting.
 */
#include "items/candle.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "items/inventory.h"
#include "player/controller.h"
#include "player/registry.h"
#include "shell/save_state.h"
#include "shell/sound_service.h"
#include "story/overlays.h"

#include <algorithm>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Time;

namespace {
// Gives nullptr for an index past the end, a dead reference or an object without an Image, so
// callers test one result.
engine::Image* image_of(const std::vector<Ref<Object>>& icon, std::size_t k) {
    Object* o = k < icon.size() ? icon[k].get() : nullptr;
    return o ? o->get_component<engine::Image>() : nullptr;
}
void show_at(const std::vector<Ref<Object>>& v, std::size_t k, bool on) {
    if (k < v.size()) show(v[k], on);
}
}  // namespace

// ---- the candle entry and service

controlador* VelaInventarioUpdate::ctl() {
    // The cached controller is used while its reference lives. Otherwise the player comes from
    // jugador, then from Libreria, and the world is searched only when neither gives an object; a
    // player object without a controlador yields nullptr. A null result is looked up again on the
    // next call.
    if (control) return control.get();
    Object* j = jugador ? jugador.get() : Libreria ? Libreria->jugador.get() : nullptr;
    controlador* c = j ? j->get_component<controlador>() : world().find_object_of_type<controlador>();
    control = Ref<controlador>(c);
    return c;
}

ControlInventario* VelaInventarioUpdate::model() {
    // The component's own link wins over the one in Libreria. Callers must accept nullptr.
    if (ControlInventario* i = inventarioControl.get()) return i;
    return Libreria ? Libreria->controlInventario.get() : nullptr;
}

bool VelaInventarioUpdate::lit() {
    // The state reached, not the one asked for: it can differ from encendido while a button
    // routine waits. Without a controller it is false.
    controlador* c = ctl();
    return c && c->velaOn;
}

bool VelaInventarioUpdate::panel_open() const { return shown(inventario); }

bool VelaInventarioUpdate::busy() {
    controlador* c = ctl();
    return c && (c->mascara || c->haciendo || c->haciendo1);
}

void VelaInventarioUpdate::label() {
    // texto[1] holds the count; texto[0] is the item message that Click() writes and leave()
    // clears.
    if (texto.size() > 1) set_text(texto[1], std::to_string(cantidad));
}

void VelaInventarioUpdate::fill(float f) {
    if (engine::Image* i = colorIcon.get()) i->set_fill_amount(f);
}

void VelaInventarioUpdate::add_fill(float d) {
    // Moves the gauge from what it shows now, where fill() sets it outright.
    if (engine::Image* i = colorIcon.get()) i->set_fill_amount(i->fill_amount + d);
}

void VelaInventarioUpdate::start() {
    // Drops a controller cached earlier, so ctl() resolves it again from the current links.
    control.reset();
    ctl();
    apply_language_flag(lenguaje);
    set_label(botonUsar.get(), use_label(lenguaje));
    // With no saved spare and at most 1.5 left there is no candle to offer, so the stack is
    // emptied and its button hidden. With 0 spares but 1.6 left the button stays, as that candle
    // can still be taken up.
    if (SaveLoad::vela < 1 && duracion <= 1.5f) {
        slots::park(velaImage.get());
        cantidad = 0;
        label();
        if (ControlInventario* inv = model()) inv->set_cantidad(id_vela, 0);
        show(velaBoton, false);
    }
    // The second icon is both the burn gauge and the part hidden while the candle is away.
    colorIcon = Ref<engine::Image>(image_of(icon, 1));
}

void VelaInventarioUpdate::start_button(int modo) {
    // Clearing the flag cancels a relight that ForzarApagado1() still has pending, so the newest
    // request decides.
    forzarEncendido = false;
    stop_routine("VelaBoton");
    start_routine(VelaBoton(modo), "VelaBoton");
    // During a blow the blowing routine is left alone here: VelaBoton() ends it itself for modes 0
    // and 2, and GuardarVela() has ended it before asking for mode 1.
    if (!soplar) stop_routine("SoplarVela");
}

void VelaInventarioUpdate::handleVelaBoton() { start_button(0); }

void VelaInventarioUpdate::GuardarVela() {
    forzarEncendido = false;
    // A blow in progress is cut short: soplar must be cleared first, since VelaBoton() would
    // otherwise wait on it.
    if (soplar) {
        soplar = false;
        stop_routine("SoplarVela");
        start_button(1);
    } else if (encendido) {
        // Also covers a take-up still waiting for the player: its routine is replaced, so the
        // candle is not lit afterwards.
        start_button(1);
    } else if (running_count("VelaBoton") == 0 && lit()) {
        // Already asked to be away yet still burning, with no button routine left to put it out,
        // so a new one is started.
        start_button(1);
    }
    // Otherwise it is away, or a put-away is already waiting for the player: left as it is.
}

void VelaInventarioUpdate::SacarVela() {
    // Does nothing when the candle is up or on its way up, unless it is being blown out; then the
    // press rescues it.
    if (soplar || !encendido) start_button(soplar ? 0 : 2);
}

// modo 0 toggles (the HUD button), 1 only puts away, 2 only takes up.
engine::Routine VelaInventarioUpdate::VelaBoton(int modo) {
    // The component can be destroyed while the routine is suspended, so self is tested after each
    // wait before a member is touched.
    Ref<VelaInventarioUpdate> self(this);
    // A press during a blow cancels it and lights at once, without waiting for a busy player. Mode
    // 1 skips this branch, as it wants the candle away.
    if (soplar && modo != 1) {
        soplar = false;
        stop_routine("SoplarVela");
        Encender();
        co_return;
    }
    // The direction is fixed before encendido changes. Example: a first press sets encendido to
    // true and waits; a second press in that wait replaces the routine, reads true and puts the
    // candle away instead.
    bool guardar = modo == 1 || (modo == 0 && encendido);
    // forzarUso overrides both reasons to wait, the busy player and the blow.
    auto esperar = [this] { return (busy() || soplar) && !forzarUso; };
    if (guardar) {
        encendido = false;
        show_at(icon, 1, false);
        while (self && esperar()) co_await engine::next_frame();
        if (!self) co_return;
        // Tested after the wait, because the candle may have gone out in the meantime.
        if (lit()) Apagar();
        co_return;
    }
    encendido = true;
    for (auto& o : icon) show(o, true);
    while (self && esperar()) co_await engine::next_frame();
    if (!self) co_return;
    if (!lit()) Encender();
}

void VelaInventarioUpdate::Encender() {
    // Refuses only when there is neither a spare nor more than 0.1 left on the current candle.
    if (cantidad <= 0 && duracion <= 0.1f) {
        engine::log::debug("apagarVela");
        stop_routine("Encendido");
        Apagar();
        // Refused: the button is back in its off state, so the next press tries again.
        encendido = false;
        show_at(icon, 1, false);
        return;
    }
    if (controlador* c = ctl()) c->start_routine(c->OnCandle());
    // The gauge is set again from duracion, which also removes any drift from the per-frame steps
    // in Encendido().
    fill(duracion / fresh);
    // The current candle is spent, so a spare is used. Example: cantidad 1 and duracion 0 give
    // cantidad 0, the slot is released by leave(), and duracion becomes fresh. With cantidad 2 and
    // duracion 0.5 this is skipped and the old candle burns on.
    if (duracion <= 0.1f) {
        cantidad -= 1;
        if (cantidad <= 0) leave();
        duracion = fresh;
        fill(1.0f);
        label();
        if (ControlInventario* inv = model()) inv->set_cantidad(id_vela, cantidad);
    }
}

void VelaInventarioUpdate::leave() {
    show(botonUsar, false);
    ControlInventario* inv = model();
    // Freeing the slot needs the inventory; without one only the picture is hidden. The count must
    // already be lowered, since it is passed on here.
    if (inv) {
        inv->set_cantidad(id_vela, cantidad);
        slots::release(*inv, casilla, velaImage.get());
    } else {
        show(velaImage, false);
    }
    if (BigItem) BigItem->set_sprite(emptyItem);
    if (!texto.empty()) set_text(texto[0], "");
}

void VelaInventarioUpdate::handleEncendido() {
    engine::log::debug("VelaInventarioUpdate: handleEncendido");
    // Keeps a single burn loop: two would each take their share of duracion every frame.
    stop_routine("Encendido");
    start_routine(Encendido(), "Encendido");
}

engine::Routine VelaInventarioUpdate::Encendido() {
    Ref<VelaInventarioUpdate> self(this);
    while (self && duracion > 0.0f) {
        // The loop runs although the candle is not asked for. If it is lit it is put out; if not,
        // the mode 0 press finds encendido false and takes the candle up, which sets the flag
        // again.
        if (!encendido) {
            if (lit()) {
                // Apagar() stops the routine named Encendido, which is this one, so it returns
                // straight after the call.
                Apagar();
                co_return;
            }
            handleVelaBoton();
        }
        // stopDuracion freezes the burning but keeps the loop alive. duracion falls by
        // spendVelocity a second and the gauge by a fixed 0.01 a second, so a change to
        // spendVelocity alone does not change the gauge's pace.
        if (!stopDuracion) {
            duracion -= spendVelocity * Time::delta();
            add_fill(-0.01f * Time::delta());
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    controlador* c = ctl();
    if (c) show(c->particulaVela, false);
    // Burnt out with no spare, or already put out: the candle is put away instead of replaced.
    if (cantidad <= 0 || !lit()) {
        GuardarVela();
        co_return;
    }
    // The next spare, once the player is free.
    Ref<controlador> rc(c);
    while (self && rc && (rc->haciendo || rc->haciendo1)) co_await engine::next_frame();
    if (!self) co_return;
    // duracion is at or below 0 here, so Encender() takes a spare. The wait above leaves out
    // mascara, which busy() includes.
    Encender();
}

void VelaInventarioUpdate::Apagar() {
    // The burn loop stops first, so what remains of duracion is kept for the next lighting.
    stop_routine("Encendido");
    // With no spare and nothing left to burn there is nothing more to take up, so the button goes
    // too.
    if (cantidad <= 0 && duracion < 0.1f) show(velaBoton, false);
    if (lit())
        if (controlador* c = ctl()) c->start_routine(c->OffCandle(false));
}

void VelaInventarioUpdate::ForzarApagado(bool b) {
    engine::log::debug("VelaInventarioUpdate: ForzarApagado({})", b);
    start_routine(ForzarApagado1(b), "ForzarApagado");
}

engine::Routine VelaInventarioUpdate::ForzarApagado1(bool b) {
    Ref<VelaInventarioUpdate> self(this);
    controlador* c = ctl();
    // Nothing to put out: taking it up again would light a candle that was not lit.
    if (!c || !c->velaOn) co_return;
    stop_routine("Encendido");
    // Marks the relight as pending. A button press or GuardarVela() during the next frame clears
    // it, and the candle then stays as that request left it.
    forzarEncendido = true;
    c->start_routine(c->OffCandle(b));
    co_await engine::next_frame();
    if (!self || !forzarEncendido) co_return;
    // Needed for the mode 0 press to choose taking up; with encendido still true it would put the
    // candle away.
    encendido = false;
    handleVelaBoton();
    forzarEncendido = false;
}

void VelaInventarioUpdate::handleSoplarVela(float t) {
    // One blow at a time: a second one restarts the wait instead of toggling the candle twice.
    stop_routine("SoplarVela");
    start_routine(SoplarVela(t), "SoplarVela");
}

engine::Routine VelaInventarioUpdate::SoplarVela(float t) {
    Ref<VelaInventarioUpdate> self(this);
    // While set, this holds back the waiting button routines and makes UsandoVela fade its lights
    // at the faster rate. The burn loop is stopped as well, so the blow costs no duracion.
    soplar = true;
    stop_routine("Encendido");
    co_await engine::wait_seconds(t);
    if (!self) co_return;
    // Cleared before GuardarVela(), which would otherwise take its blow branch and stop the
    // routine it is being called from.
    soplar = false;
    GuardarVela();
}

void VelaInventarioUpdate::CargarDatos() {
    control.reset();
    ctl();
    if (SaveLoad::vela <= 0) {
        // A remainder of 1.0 or less is not brought back: duracion, button and icons stay as they
        // are. With 30 saved and no spares, the button appears but no slot is taken.
        if (SaveLoad::duracion <= 1.0f) return;
        duracion = SaveLoad::duracion;
        show(velaBoton, true);
    } else {
        ControlInventario* inv = model();
        // The stack's own slot first, so a second restore (or one after a pick-up) counts it once.
        if (inv) slots::release(*inv, casilla, velaImage.get());
        // -1 stands for a missing inventory as well as for no slot. In both cases the count stays
        // unchanged, but duracion and the button are still restored below.
        int i = inv ? slots::restore(*inv, SaveLoad::slotVela, velaImage.get()) : -1;
        if (i < 0) {
            engine::log::warn("VelaInventarioUpdate: no slot for the saved candles");
        } else {
            casilla = i;
            // Keeps a saved count within one stack, so a value above stack_limit loads as
            // stack_limit.
            cantidad = std::clamp(SaveLoad::vela, 1, stack_limit);
            show(velaImage, true);
            label();
            if (inv) inv->set_cantidad(id_vela, cantidad);
        }
        duracion = SaveLoad::duracion;
        show(velaBoton, true);
    }
    // An unlit candle shows its base icon without the gauge; a burning one keeps the icons it has.
    if (!lit()) {
        show_at(icon, 0, true);
        show_at(icon, 1, false);
    }
}

void VelaInventarioUpdate::Guardar() {
    if (cantidad > 0) {
        SaveLoad::vela = cantidad;
        SaveLoad::slotVela = casilla;
        SaveLoad::duracion = duracion;
    } else {
        // No spares: a used-up stack is written as 0 and a nearly burnt candle does not come back.
        SaveLoad::vela = 0;
        SaveLoad::slotVela = 0;
        SaveLoad::duracion = duracion;
        engine::Store& s = engine::Store::current();
        // Writes the store directly, and only to lower a usable value: with 30 stored and 1.2
        // left, 1.2 is written; with 1.4 stored it is left alone.
        if (duracion <= 1.5f && s.get_float("duracionVela") > 1.5f) s.set_float("duracionVela", duracion);
    }
    SaveLoad::SaveVela();
}

void VelaInventarioUpdate::SetActive(int slot) {
    // Adds one candle and makes slot the stack's place. The caller must have placed the picture
    // there already, as RecargarVela() does.
    casilla = slot;
    cantidad += 1;
    if (ControlInventario* inv = model()) inv->set_cantidad(id_vela, cantidad);
    label();
    // While the inventory panel is open the button is not brought up here.
    if (!panel_open()) show(velaBoton, true);
    if (!lit()) {
        show_at(icon, 0, true);
        show_at(icon, 1, false);
    }
}

void VelaInventarioUpdate::SumarCantidad(int valor) {
    // Neither clamps to stack_limit nor frees the slot at 0, so callers check the range first.
    cantidad += valor;
    label();
    if (ControlInventario* inv = model()) inv->set_cantidad(id_vela, cantidad);
}

void VelaInventarioUpdate::RecargarVela() {
    soundGame* sound = Libreria ? Libreria->sonidoGame.get() : nullptr;
    // A visible picture means the stack already has a slot, so the pick-up only raises the count.
    // At stack_limit it adds nothing and plays no sound.
    if (shown(velaImage)) {
        if (cantidad < stack_limit) {
            SumarCantidad(1);
            if (sound) sound->SoundPick(0.4f);
        }
        return;
    }
    ControlInventario* inv = model();
    if (!inv) return;
    int i = slots::place(*inv, velaImage.get(), sound);
    // A negative index means no slot was found, and the count is left unchanged.
    if (i >= 0) SetActive(i);
}

void VelaInventarioUpdate::Click() {
    // Fills the item message and large picture that leave() empties when the stack runs out.
    if (!texto.empty()) {
        set_text(texto[0], "");
        set_text(texto[0], row(mensaje, first_language(lenguaje)));
    }
    if (BigItem) BigItem->set_sprite(item);
    if (ControlInventario* inv = model()) inv->set_cantidad(id_vela, cantidad);
}

// ---- the flame

void UsandoVela::both(float i, float r2) {
    // The main light uses one number for intensity and range; the second light takes its range
    // separately. Either light may be missing.
    if (engine::Light* l = luz.get()) {
        l->intensity = i;
        l->range = i;
    }
    if (engine::Light* l = luzSecundaria.get()) {
        l->intensity = i;
        l->range = r2;
    }
}

void UsandoVela::on_enable() {
    // An earlier run may still be fading the lights down, and two runs would overwrite each
    // other's values.
    stop_routine("LuzSmooth");
    // ApagarLuz() switched the lights off at the end of the last run. They start at zero, so the
    // flame grows instead of flashing on.
    if (engine::Light* l = luz.get()) l->set_enabled(true);
    if (engine::Light* l = luzSecundaria.get()) l->set_enabled(true);
    both(0.0f, 0.0f);
    start_routine(LuzSmooth(), "LuzSmooth");
}

void UsandoVela::late_update() {
    if (Object* t = thisObj.get())
        if (Object* p = pos.get()) t->transform().set_position(p->transform().position());
}

engine::Routine UsandoVela::LuzSmooth() {
    Ref<UsandoVela> self(this);
    float i = 0.0f;
    // Grows at 3 a second, reaching 5 in about 1.7 seconds at any frame rate. The second light's
    // range runs 1.4 times ahead, to just under 7.
    while (i < 5.0f) {
        both(i, 1.4f * i);
        co_await engine::next_frame();
        if (!self) co_return;
        i += 3.0f * Time::delta();
    }
    if (Libreria && Libreria->rainDropScreen) {
        Libreria->rainDropScreen->velocidadColor = 1.0f;
        Libreria->rainDropScreen->HandleCambiarColor(engine::Color(0.186f, 0.175f, 0.0f, 0.0f));
    }
    // Looked up on each use, because the reference can go away between two waits.
    auto vela = [this]() -> VelaInventarioUpdate* { return Libreria ? Libreria->velaInventario.get() : nullptr; };
    auto encendida = [&] {
        VelaInventarioUpdate* v = vela();
        controlador* c = control.get();
        // The flame begins to die once duracion is down to 0.5, so the lights are already fading
        // before the candle is used up.
        return c && c->velaOn && v && v->duracion > 0.5f && !v->soplar;
    };
    // Flickers by alternating a random dim level and a fixed bright one, 0.1 seconds each. Only
    // the intensity changes; the ranges stay where the growth left them. self is tested first,
    // since the condition reads members.
    while (self && encendida()) {
        if (engine::Light* l = luz.get()) l->intensity = engine::Random::range(1.8f, 2.5f);
        if (engine::Light* l = luzSecundaria.get()) l->intensity = engine::Random::range(3.5f, 4.1f);
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
        if (engine::Light* l = luz.get()) l->intensity = 3.0f;
        if (engine::Light* l = luzSecundaria.get()) l->intensity = 4.7f;
        co_await engine::wait_seconds(0.1f);
    }
    if (!self) co_return;
    VelaInventarioUpdate* v = vela();
    // Blown out, the lights drop from 3 to 0 in 0.2 seconds; otherwise they take 0.75 seconds. The
    // registered field is overwritten here on each run.
    velocidadOnOff = v && v->soplar ? 15.0f : 4.0f;
    i = 3.0f;
    while (true) {
        both(i, i);
        i -= velocidadOnOff * Time::delta();
        if (i <= 0.0f) {
            ApagarLuz();
            co_return;
        }
        co_await engine::next_frame();
        if (!self) co_return;
    }
}

void UsandoVela::ApagarLuz() {
    // Zeroing the values as well as disabling the lights leaves no old brightness for the next
    // on_enable().
    both(0.0f, 0.0f);
    if (engine::Light* l = luz.get()) l->set_enabled(false);
    if (engine::Light* l = luzSecundaria.get()) l->set_enabled(false);
    show(thisObj, false);
}

// ---- the lighter

void encendedor::awake() {
    // Unlike the candle, the lighter has no world search: without Libreria or its player, control
    // is left as it was, and busy() is false when it is empty.
    if (Libreria && Libreria->jugador) control = Ref<controlador>(Libreria->jugador->get_component<controlador>());
    colorIcon = Ref<engine::Image>(image_of(icon, 1));
    interferencia = false;
}

void encendedor::update() {
    // One running copy keeps the flag set as well as one a frame would. It is not restarted each
    // frame: while it runs, the frame only sets the flag and moves its end 5 s on, as a new one
    // waiting 5 s would have it.
    if (is_running(interferenciaRutina_)) {
        interferencia = true;
        interferenciaHasta_ = static_cast<double>(Time::time()) + 5.0;
    } else {
        stop_routine("AplicarInterferencia");
        interferenciaRutina_ = start_routine(Interferencia(), "AplicarInterferencia");
    }
    if (engine::Input::get_key_down("p")) start_routine(SoplarEncendedor(), "SoplarEncendedor");
}

bool encendedor::busy() {
    controlador* c = control.get();
    return c && (c->mascara || c->haciendo || c->haciendo1);
}

void encendedor::handleEncendedorBoton() {
    detener = true;
    soplar = false;
    // SoplarEncendedor() calls this as its last step, so this can stop the very routine it runs
    // in; nothing may be added after that call.
    stop_routine("SoplarEncendedor");
    stop_routine("EncendedorBoton");
    start_routine(EncendedorBoton(), "EncendedorBoton");
}

engine::Routine encendedor::EncendedorBoton() {
    Ref<encendedor> self(this);
    detener = false;
    // Interference swallows the press: the flag is used up, and neither encendido nor the icon
    // changes.
    if (interferencia) {
        interferencia = false;
        co_return;
    }
    auto esperar = [this] { return (busy() || soplar) && !detener; };
    if (encendido) {
        // Changed before the wait, as in the candle's button, so another press during the wait
        // reverses the request.
        encendido = false;
        show_at(icon, 1, false);
        while (self && esperar()) co_await engine::next_frame();
        if (!self) co_return;
        if (encendedorOn) start_routine(Apagar(), "Apagar");
        co_return;
    }
    encendido = true;
    show_at(icon, 1, true);
    while (self && esperar()) co_await engine::next_frame();
    if (!self) co_return;
    if (!encendedorOn) Encender();
}

void encendedor::Encender() {
    // Above 2.0 the refill is stopped, so that it does not move duracion against the burning.
    if (duracion > 2.0f) {
        stop_routine("Apagar");
    } else {
        stop_routine("Encendido");
        start_routine(Apagar(), "Apagar");
    }
}

void encendedor::handleEncendido() {
    stop_routine("Encendido");
    start_routine(Encendido(), "Encendido");
}

engine::Routine encendedor::Encendido() {
    Ref<encendedor> self(this);
    while (self && duracion > 0.0f) {
        if (!encendido) {
            if (encendedorOn) {
                stop_routine("Apagar");
                start_routine(Apagar(), "Apagar");
                // Apagar() stops the routine named Encendido, which is this one, so it ends here
                // and lets the refill take over.
                co_return;
            }
            handleEncendedorBoton();
        }
        HandleDuracion(true);
        co_await engine::next_frame();
    }
}

engine::Routine encendedor::Apagar() {
    Ref<encendedor> self(this);
    stop_routine("Encendido");
    // Refills only while encendedorOn holds, and ends once duracion reaches 10.
    while (self && encendedorOn && duracion < 10.0f) {
        HandleDuracion(false);
        co_await engine::next_frame();
    }
}

void encendedor::HandleDuracion(bool b) {
    float dt = Time::delta();
    engine::Image* i = colorIcon.get();
    // Refilling runs three times as fast as burning, for the charge and the gauge alike. The two
    // agree when spendVelocity is 0.5: burning 10 units takes 20 seconds, in which the gauge loses
    // 20 times 0.05, or 1.0.
    if (b) {
        duracion -= spendVelocity * dt;
        if (i) i->set_fill_amount(i->fill_amount - 0.05f * dt);
    } else {
        duracion += 3.0f * spendVelocity * dt;
        if (i) i->set_fill_amount(i->fill_amount + 0.15f * dt);
    }
    // The bounds lie just outside 0 and 10, where the burn and refill loops stop, so a long frame
    // cannot carry the charge far past either end.
    duracion = std::clamp(duracion, -0.1f, 10.1f);
}

engine::Routine encendedor::SoplarEncendedor() {
    Ref<encendedor> self(this);
    // soplar makes a waiting button routine hold on; handleEncendedorBoton() clears it when the 2
    // seconds are over.
    soplar = true;
    stop_routine("Encendido");
    co_await engine::wait_seconds(2.0f);
    if (!self) co_return;
    handleEncendedorBoton();
}

void encendedor::handleSoplarEncendedor() { start_routine(SoplarEncendedor(), "SoplarEncendedor"); }

engine::Routine encendedor::AplicarInterferencia(float t) {
    Ref<encendedor> self(this);
    interferencia = true;
    co_await engine::wait_seconds(t);
    if (self) interferencia = false;
}

engine::Routine encendedor::Interferencia() {
    Ref<encendedor> self(this);
    interferencia = true;
    // Kept in a member so that update() can move it while this waits. Example: started at 10 it
    // would end at 15, but a frame at 12 moves the end to 17.
    interferenciaHasta_ = static_cast<double>(Time::time()) + 5.0;
    // Ends in the first frame its end is reached, tested where a 5 s wait would be.
    co_await engine::wait_until([this] { return Time::time() >= interferenciaHasta_; });
    if (self) interferencia = false;
}

void encendedor::handleAplicarInterferencia(float t) { start_routine(AplicarInterferencia(t)); }

// The strings are the names the members are looked up by, so renaming a member in C++ must leave
// its string unchanged.
ENGINE_COMPONENT(VelaInventarioUpdate, engine::Behaviour, [](auto& t) {
    using V = VelaInventarioUpdate;
    t.field("jugador", &V::jugador)
        .field("vela", &V::vela)
        .field("velaBoton", &V::velaBoton)
        .field("velaImage", &V::velaImage)
        .field("item", &V::item)
        .field("emptyItem", &V::emptyItem)
        .field("BigItem", &V::BigItem)
        .field("botonUsar", &V::botonUsar)
        .field("mensaje", &V::mensaje)
        .field("texto", &V::texto)
        .field("icon", &V::icon)
        .field("cantidad", &V::cantidad)
        .field("control", &V::control)
        .field("casilla", &V::casilla)
        .field("encendido", &V::encendido)
        .field("colorIcon", &V::colorIcon)
        .field("spendVelocity", &V::spendVelocity)
        .field("forzarEncendido", &V::forzarEncendido)
        .field("soplar", &V::soplar)
        .field("duracion", &V::duracion)
        .field("stopDuracion", &V::stopDuracion)
        .field("forzarUso", &V::forzarUso)
        .field("Libreria", &V::Libreria)
        .field("inventario", &V::inventario)
        .field("lenguaje", &V::lenguaje)
        .field("inventarioControl", &V::inventarioControl)
        .method("handleVelaBoton", &V::handleVelaBoton)
        .method("GuardarVela", &V::GuardarVela)
        .method("SacarVela", &V::SacarVela)
        .method("ForzarApagado", &V::ForzarApagado)
        .method("handleSoplarVela", &V::handleSoplarVela)
        .method("handleEncendido", &V::handleEncendido)
        .method("CargarDatos", &V::CargarDatos)
        .method("Guardar", &V::Guardar)
        .method("SetActive", &V::SetActive)
        .method("SumarCantidad", &V::SumarCantidad)
        .method("RecargarVela", &V::RecargarVela)
        .method("Click", &V::Click)
        .routine("ForzarApagado1", &V::ForzarApagado1);
});
ENGINE_COMPONENT(UsandoVela, engine::Behaviour, [](auto& t) {
    t.field("control", &UsandoVela::control)
        .field("Libreria", &UsandoVela::Libreria)
        .field("pos", &UsandoVela::pos)
        .field("thisObj", &UsandoVela::thisObj)
        .field("luz", &UsandoVela::luz)
        .field("luzSecundaria", &UsandoVela::luzSecundaria)
        .field("velocidadOnOff", &UsandoVela::velocidadOnOff)
        .method("ApagarLuz", &UsandoVela::ApagarLuz);
});
// encendedorOn and the interference timer are not registered, so they cannot be reached by name.
ENGINE_COMPONENT(encendedor, engine::Behaviour, [](auto& t) {
    t.field("icon", &encendedor::icon)
        .field("encendido", &encendedor::encendido)
        .field("detener", &encendedor::detener)
        .field("soplar", &encendedor::soplar)
        .field("interferencia", &encendedor::interferencia)
        .field("duracion", &encendedor::duracion)
        .field("Libreria", &encendedor::Libreria)
        .field("colorIcon", &encendedor::colorIcon)
        .field("spendVelocity", &encendedor::spendVelocity)
        .field("particulaVela", &encendedor::particulaVela)
        .field("control", &encendedor::control)
        .method("handleEncendedorBoton", &encendedor::handleEncendedorBoton)
        .method("handleEncendido", &encendedor::handleEncendido)
        .method("handleSoplarEncendedor", &encendedor::handleSoplarEncendedor)
        .method("handleAplicarInterferencia", &encendedor::handleAplicarInterferencia);
});

}  // namespace game
