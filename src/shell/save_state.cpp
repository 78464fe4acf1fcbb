/*
 * Moves the player's progress between the key-value store and class-wide statics. Cargar copies
 * the store into the statics whenever a SaveLoad awakes, and each save method writes its own keys
 * back, so callers must update the statics before saving. guardarDatos builds on this: it records
 * a checkpoint, saves, shows a success or failure message and hides it three seconds later. The
 * remaining components are a stored toggle and small test tools for the navigation mesh, the time
 * scale and scene loading.
 */
#include "shell/save_state.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"

namespace game {

using engine::Store;

engine::Ref<SaveLoad> SaveLoad::instancia;

void SaveLoad::awake() {
    if (instancia && instancia.get() != this) {
        world().destroy(object());
    } else {
        instancia = this;
        object().dont_destroy_on_load();
    }
    // Each scene that holds a copy refreshes the state, the removed copy included.
    Cargar();
}

// A key found in the store overwrites the value in memory, so a change not yet written by its save
// method is lost when the next scene's copy awakes.
void SaveLoad::Cargar() {
    Store& s = Store::current();
    if (s.has_key("escena")) {
        int e = s.get_int("escena");
        // Only levels 1 to 3 are accepted. A stored 0 or 4 leaves nivel as it was.
        if (e >= 1 && e <= 3) nivel = e;
    }
    if (s.has_key("juego")) juego = s.get_int("juego");
    // The key's presence is the flag; its value is not read.
    tutorial = s.has_key("tutorial");
    // With a slot key, slot, count and duration are loaded together. Without one, the duration may
    // still be there alone, because the last branch of SaveVela writes just that key.
    if (s.has_key("casillaVela")) {
        slotVela = s.get_int("casillaVela");
        vela = s.get_int("cantidadVela");
        duracion = s.get_float("duracionVela");
    } else if (s.has_key("duracionVela")) {
        duracion = s.get_float("duracionVela");
    }
    // A stored count of 0 is a used-up stack: it reads as empty.
    if (s.has_key("casillaVenda")) {
        if (s.get_int("cantidadVenda") > 0) {
            venda = s.get_int("cantidadVenda");
            slotVenda = s.get_int("casillaVenda");
        } else if (s.has_key("cantidadVenda")) {
            // Reached for a stored count of 0, as opposed to no stored count, which leaves the
            // values in memory alone.
            venda = 0;
            slotVenda = 0;
        }
    }
    if (s.has_key("casillaAgua")) {
        if (s.get_int("cantidadAgua") > 0) {
            agua = s.get_int("cantidadAgua");
            slotAgua = s.get_int("casillaAgua");
        } else if (s.has_key("cantidadAgua")) {
            agua = 0;
            slotAgua = 0;
        }
    }
}

// Writes the level and checkpoint only; the item stacks have their own save methods. The result is
// that of the flush, so a caller can tell the player about a failure.
bool SaveLoad::Guardar() {
    Store& s = Store::current();
    s.set_int("escena", nivel);
    s.set_int("juego", juego);
    return s.save();
}

// Sets the key without a flush, so it becomes durable with the next save() on the store.
void SaveLoad::SaveTutorial() { Store::current().set_string("tutorial", "tutorial"); }

void SaveLoad::SaveVela() {
    Store& s = Store::current();
    // Three cases. With vela at 2, everything is written. With vela at 0 over a stored 2, the
    // count becomes 0 and the slot key stays. With both at 0, only a duration above 1.5 is
    // written: 40.0 is stored, 1.2 changes nothing.
    if (vela > 0) {
        s.set_int("casillaVela", slotVela);
        s.set_int("cantidadVela", vela);
        s.set_float("duracionVela", duracion);
        s.save();
    } else if (s.get_int("cantidadVela") > 0) {
        // The stack was used up: overwrite the last positive count, or the candles come back.
        s.set_int("cantidadVela", 0);
        s.set_float("duracionVela", duracion);
        s.save();
    } else if (duracion > 1.5f) {
        s.set_float("duracionVela", duracion);
        s.save();
    }
}

// Writes unconditionally, zero included; Cargar turns a stored 0 back into an empty slot.
void SaveLoad::SaveVenda() {
    Store& s = Store::current();
    s.set_int("casillaVenda", slotVenda);
    s.set_int("cantidadVenda", venda);
    s.save();
}

void SaveLoad::SaveAgua() {
    Store& s = Store::current();
    // A zero is written only over a positive stored count. If the store already reads 0, nothing
    // is written or flushed.
    if (agua > 0) {
        s.set_int("casillaAgua", slotAgua);
        s.set_int("cantidadAgua", agua);
        s.save();
    } else if (s.get_int("cantidadAgua") > 0) {
        s.set_int("cantidadAgua", 0);
        s.save();
    }
}

// The statics are cleared along with the keys: otherwise the next Guardar would write the old
// level and checkpoint back.
void SaveLoad::Eliminar() {
    Store& s = Store::current();
    for (const char* key : {"escena", "juego", "cantidadVela", "duracionVela", "cantidadAgua", "cantidadVenda", "tutorial"})
        if (s.has_key(key)) s.delete_key(key);
    // No flush: the first loading scene's save makes the deletion durable.
    slotVenda = venda = slotAgua = agua = slotVela = vela = juego = nivel = 0;
    duracion = 0.0f;
    tutorial = false;
}

void SaveLoad::reset_defaults() {
    slotVenda = venda = slotAgua = agua = slotVela = vela = juego = nivel = 0;
    duracion = 0.0f;
    tutorial = false;
    // Dropping the reference lets the next SaveLoad to awake become the instance.
    instancia.reset();
}

// ---- guardarDatos ---------------------------------------------------------------------------

void guardarDatos::awake() {
    if (auto* o = textoGameObj.get()) o->set_active(false);
    if (auto* t = texto.get()) t->set_enabled(false);
}

void guardarDatos::Guardar(int dato) {
    if (auto* o = textoGameObj.get()) o->set_active(true);
    if (auto* t = texto.get()) t->set_enabled(true);
    // Must come before the save, which takes its values from the statics. It stays set even if the
    // save fails, so a later save can still store it.
    SaveLoad::juego = dato;
    bool saved = SaveLoad::Guardar();
    if (!saved) engine::log::error("guardarDatos: checkpoint {} was not saved", dato);
    int language = apply_language_flag(lenguaje);
    // The language indexes whichever list fits the result. A list edited to be too short gives an
    // empty message instead of a read past its end: index 8 in a list of 5 shows nothing.
    const std::vector<std::string>& lines = saved ? mensaje : mensajeError;
    if (auto* t = texto.get())
        t->text = language < static_cast<int>(lines.size()) ? lines[language] : std::string();
    start_routine(Desactivar(), "Desactivar");
}

engine::Routine guardarDatos::Desactivar() {
    co_await engine::wait_seconds(3.0f);
    if (auto* t = texto.get()) t->set_enabled(false);
    if (auto* o = textoGameObj.get()) o->set_active(false);
}

void SaveCheck::saveCheck(bool isOn) {
    activado = isOn;
    Store::current().set_int("saveCheck", isOn ? 1 : 0);
    Store::current().save();
}

// ---- developer test components ----------------------------------------------------------------

namespace {
// Picks a random direction, then a random distance up to radius. For d = (0, 0.6, 0.8), a draw of
// 0.5 and radius 15, the offset is (0, 4.5, 6). Distances are drawn evenly, so points crowd
// towards the centre.
engine::Vec3 random_point_near(const engine::Vec3& centre, float radius) {
    engine::Vec3 d(engine::Random::range(-1.0f, 1.0f), engine::Random::range(-1.0f, 1.0f),
                   engine::Random::range(-1.0f, 1.0f));
    float len = glm::length(d);
    // A near-zero vector has no usable direction, and dividing by its length would blow up.
    if (len < 1e-4f) return centre;
    return centre + d / len * (engine::Random::value() * radius);
}
}  // namespace

// Prefers the third target when there is one, then snaps to mesh within 1 unit of the current
// position. Failing that, it tries up to 30 random points within 15 units.
void call::start() {
    if (target.size() > 2) objetivo = target[2];
    engine::NavMeshHit hit;
    engine::Vec3 here = transform().position();
    if (engine::NavMesh::sample_position(here, hit, 1.0f, engine::NavMesh::all_areas)) {
        transform().set_position(hit.position);
        return;
    }
    engine::Vec3 tried = here;
    for (int i = 0; i < 30; ++i) {
        tried = random_point_near(here, 15.0f);
        if (engine::NavMesh::sample_position(tried, hit, 1.0f, engine::NavMesh::all_areas)) {
            engine::log::debug("encontroUnPunto");
            transform().set_position(hit.position);
            return;
        }
    }
    // After 30 misses the object moves to the last point tried, so being on the mesh is not
    // guaranteed after start().
    transform().set_position(tried);
}

void call::update() {
    // The size is passed as the upper bound, which relies on the integer range excluding it. The
    // empty check keeps the index valid.
    if (engine::Input::get_key_down("d") && !target.empty())
        objetivo = target[engine::Random::range(0, static_cast<int>(target.size()))];
    engine::Object* o = objetivo.get();
    // Without a target, check keeps its last result.
    if (!o) return;
    engine::NavMeshHit hit;
    check = engine::NavMesh::sample_position(o->transform().position(), hit, 1.0f, engine::NavMesh::all_areas);
    // No debug lines in this engine: the sampled point goes to the developer log instead.
    if (check) engine::log::debug("call: mesh point at ({}, {}, {})", hit.position.x, hit.position.y, hit.position.z);
}

// Covers a fraction of the remaining distance each frame, so it slows as it nears the target. With
// velocidad 1 and a 0.02 s frame, that is 2%. The clamp stops a long frame from overshooting. The
// loop has no exit and must be stopped from outside.
engine::Routine call::Posicionar() {
    while (true) {
        if (engine::Object* o = objetivo.get()) {
            float t = engine::mathf::clamp01(velocidad * engine::Time::delta());
            transform().set_position(engine::vec::lerp(transform().position(), o->transform().position(), t));
        }
        co_await engine::next_frame();
    }
}

// The target moves along this object's forward axis, not its own.
void pru::update() {
    if (engine::Object* o = target.get())
        o->transform().set_position(o->transform().position() +
                                    transform().forward() * velocidad * engine::Time::delta());
    if (engine::Input::get_key_down("t")) {
        pausa = !pausa;
        // Resuming sets the scale to 1, whatever it was before the pause.
        engine::Time::set_time_scale(pausa ? 0.0f : 1.0f);
        if (pausa)
            start_routine(Pausa(), "Pausa");
        else
            stop_routine("Pausa");
    }
}

// Logs 0 to 4, one per frame, then 5 after the loop. The final loop never ends by itself, so
// update() stops the routine by the name it was started with.
engine::Routine pru::Pausa() {
    int count = 0;
    for (int i = 0; i < 5; ++i) {
        engine::log::debug("{}", count++);
        co_await engine::next_frame();
    }
    engine::log::debug("TerminoLoop");
    engine::log::debug("{}", count++);
    co_await engine::wait_seconds(0.5f);
    while (true) {
        engine::log::debug("{}", count++);
        co_await engine::wait_real_seconds(0.5f);
    }
}

void pruebaEscena::guardar() {
    Store::current().set_int("juegoGuardado", 1);
    Store::current().save();
}

void pruebaEscena::menu() { world().scenes().load_scene(nivel); }

// ---- registration ---------------------------------------------------------------------------

namespace {
// Wraps a static function as a component method: the component and the argument are ignored and
// the result is dropped. A call to Guardar made this way therefore cannot learn that the save
// failed.
template <auto F>
engine::MethodInfo class_method(const char* name) {
    return engine::MethodInfo{name, engine::Value::Kind::none, [](engine::Component&, const engine::Value&) { (void)F(); }};
}
}  // namespace

ENGINE_COMPONENT(SaveLoad, engine::Behaviour, [](auto& t) {
    // The methods are static, so they go straight into the method table through the wrapper. Each
    // map key repeats the name given to it.
    auto& m = t.info().methods;
    m["Cargar"] = class_method<&SaveLoad::Cargar>("Cargar");
    m["Guardar"] = class_method<&SaveLoad::Guardar>("Guardar");
    m["SaveTutorial"] = class_method<&SaveLoad::SaveTutorial>("SaveTutorial");
    m["SaveVela"] = class_method<&SaveLoad::SaveVela>("SaveVela");
    m["SaveVenda"] = class_method<&SaveLoad::SaveVenda>("SaveVenda");
    m["SaveAgua"] = class_method<&SaveLoad::SaveAgua>("SaveAgua");
    m["Eliminar"] = class_method<&SaveLoad::Eliminar>("Eliminar");
});

ENGINE_COMPONENT(guardarDatos, engine::Behaviour, [](auto& t) {
    t.field("texto", &guardarDatos::texto)
        .field("textoGameObj", &guardarDatos::textoGameObj)
        .field("mensaje", &guardarDatos::mensaje)
        .field("mensajeError", &guardarDatos::mensajeError)
        .field("lenguaje", &guardarDatos::lenguaje)
        .method("Guardar", &guardarDatos::Guardar)
        .routine("Desactivar", &guardarDatos::Desactivar);
});

ENGINE_COMPONENT(SaveCheck, engine::Behaviour, [](auto& t) {
    t.field("activado", &SaveCheck::activado).method("saveCheck", &SaveCheck::saveCheck);
});

ENGINE_COMPONENT(call, engine::Behaviour, [](auto& t) {
    t.field("target", &call::target)
        .field("objetivo", &call::objetivo)
        .field("velocidad", &call::velocidad)
        .field("check", &call::check)
        .routine("Posicionar", &call::Posicionar);
});

ENGINE_COMPONENT(pru, engine::Behaviour, [](auto& t) {
    t.field("target", &pru::target)
        .field("velocidad", &pru::velocidad)
        .field("pausa", &pru::pausa)
        .routine("Pausa", &pru::Pausa);
});

ENGINE_COMPONENT(pruebaEscena, engine::Behaviour, [](auto& t) {
    t.field("nivel", &pruebaEscena::nivel).method("guardar", &pruebaEscena::guardar).method("menu", &pruebaEscena::menu);
});

}  // namespace game
