/*
 * Runs the loading screen, the timed exits from a level and the end panel. Loading resets the
 * global state in awake, saves in start, then passes control through a chain of routines:
 * CargarEscena polls the load with activation held back, ActivarEscenaCargada fades out and
 * releases it, and VolverAlMenu takes over when the load fails. These routines share `asy` and the
 * `activando_` flag, and the tip loop runs beside them until one of the last two stops it by name.
 * NextLEvel and Final wait before they change scene, while MensajeFinal locks and unlocks the
 * player's controls around its panel.
 */
#include "shell/loading.h"

#include "engine/anim/animator.h"
#include "engine/audio/listener.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/registry.h"
#include "shell/event_lists.h"
#include "ads/ad_manager.h"
#include "shell/languages.h"
#include "shell/save_state.h"

#include <cmath>

namespace game {

using engine::Time;

// The rows of each list follow the language index order, since MostrarConsejo and VolverAlMenu
// pick a row with language_index(). A new language needs a row at the same position in all four
// lists.
Loading::Loading() {
    consejo1 = {"AS YOU MOVE FORWARD, JUMP\nTO PASS OVER SOME OBSTACLES",
                "MIENTRAS AVANZAS HACIA\nADELANTE, SALTA PARA\nPASAR POR ENCIMA DE\nALGUNOS OBSTÁCULOS",
                "ПРИ ДВИЖЕНИИ ВПЕРЕД, ПРЫГАЙТЕ\nЧТОБЫ ПРЕОДОЛЕВАТЬ НЕКОТОРЫЕ\nПРЕПЯТСТВИЯ",
                "À MEDIDA QUE VOCÊ AVANÇA,\nSALTE PARA PASSAR POR CIMA\nDE ALGUNS OBSTÁCULOS",
                "WENN SIE SICH VORWÄRTS BEWEGEN\nSPRINGEN SIE, UM EINIGE HINDERNISSE\nZU ÜBERWINDEN",
                "MENTRE AVANTI, SALTA PER\nSUPERARE ALCUNI OSTACOLI",
                "À MESURE QUE VOUS AVANCEZ, SAUTEZ\nPOUR FRANCHIR CERTAINS OBSTACLES",
                "当您前进时\n跳过某些障碍",
                "SAAT ANDA BERGERAK KE DEPAN\nLOMPAT UNTUK MELALUI\nBEBERAPA HALANG"};
    consejo2 = {"YOU CAN INTERACT WITH MANY\nOBJECTS, DON'T FORGET\nTO CHECK IN EVERY PLACE",
                "PUEDES INTERACTUAR CON\nMUCHOS OBJETOS, NO OLVIDES\nREVISAR BIEN EN CADA LUGAR",
                "ВЫ МОЖЕТЕ ВЗАИМОДЕЙСТВОВАТЬ С МНОГИМИ\nОБЪЕКТАМИ, НЕ ЗАБУДЬТЕ ПРОВЕРИТЬ\nХОРОШО В КАЖДОМ МЕСТЕ",
                "VOCÊ PODE INTERAGIR COM MUITOS\nOBJETOS, NÃO SE ESQUEÇA DE\nREVER BEM EM CADA LUGAR",
                "SIE KÖNNEN MIT VIELEN OBJEKTEN\nINTERAKTIEREN, VERGESSEN SIE NICHT\nJEDEN ORT GUT ZU ÜBERPRÜFEN",
                "POSSONO INTERAGIRE CON MOLTI\nOGGETTI, NON DIMENTICARE DI\nVEDERE BENE OGNI POSTO",
                "ILS PEUVENT INTERAGIR AVEC DE\nNOMBREUX OBJETS, N'OUBLIEZ PAS\nDE BIEN VOIR CHAQUE LIEU",
                "它们可以与许多对象进行交互\n不要忘记看清楚每个地方",
                "MEREKA DAPAT BERINTERAKSI DENGAN\nBANYAK OBYEK, JANGAN LUPA MELIHAT\nSETIAP TEMPAT DENGAN BAIK"};
    consejo3 = {"CANDLE IS A LIMITED RESOURCE\nFOR LIGHTING IN THE DARK\nUSE IT VERY CAREFULLY",
                "LA VELA ES UN RECURSO LIMITADO\nPARA ILUMINAR EN LA OSCURIDAD\nÚSALA CON MUCHA PRUDENCIA",
                "СВЕЧА - ЭТО ОГРАНИЧЕННЫЙ РЕСУРС ДЛЯ\nОСВЕЩЕНИЯ В ТЕМНОТЕ, ИСПОЛЬЗУЙТЕ\nЕГО ОЧЕНЬ ВНИМАТЕЛЬНО.",
                "A VELA É UM RECURSO LIMITADO\nPARA ILUMINAÇÃO NO ESCURO\nUSE-A COM MUITO CUIDADO",
                "KERZE IST EINE BEGRENZTE RESSOURCE FÜR\nDIE BELEUCHTUNG IN DER DUNKELHEIT\nVERWENDEN SIE ES SEHR VORSICHTIG",
                "LA CANDELA È UNA RISORSA LIMITATA\nPER L'ILLUMINAZIONE AL BUIO\nUSALA CON MOLTA ATTENZIONE",
                "LA BOUGIE EST UNE RESSOURCE LIMITÉE\nPOUR L'ÉCLAIRAGE DANS LE SOMBRE\nUTILISEZ-LA TRÈS SOIGNEUSEMENT",
                "蜡烛是在黑暗中照明的有限资源\n请务必谨慎使用",
                "CANDLE ADALAH SUMBER DAYA TERBATAS\nUNTUK PENCAHAYAAN DALAM GELAP\nGUNAKAN DENGAN SANGAT HATI-HATI"};
    mensajeError = {"THE LEVEL COULD NOT BE LOADED\nBACK TO THE MENU",
                    "NO SE PUDO CARGAR EL NIVEL\nVOLVIENDO AL MENÚ",
                    "НЕ УДАЛОСЬ ЗАГРУЗИТЬ УРОВЕНЬ\nВОЗВРАТ В МЕНЮ",
                    "NÃO FOI POSSÍVEL CARREGAR O NÍVEL\nVOLTANDO AO MENU",
                    "DAS LEVEL KONNTE NICHT GELADEN WERDEN\nZURÜCK ZUM MENÜ",
                    "IMPOSSIBILE CARICARE IL LIVELLO\nRITORNO AL MENU",
                    "IMPOSSIBLE DE CHARGER LE NIVEAU\nRETOUR AU MENU",
                    "无法加载关卡\n正在返回菜单",
                    "LEVEL TIDAK DAPAT DIMUAT\nKEMBALI KE MENU"};
}

// Time scale and listener volume are global, so whatever an earlier scene left in them is reset
// before this screen animates or plays anything.
void Loading::awake() {
    Time::set_time_scale(1.0f);
    engine::AudioListener::set_volume(1.0f);
    if (engine::Image* bar = loadingBar.get()) bar->set_fill_amount(0.0f);
    if (engine::Text* p = porcentage.get()) p->set_text("0 %");
    if (fade)
        if (auto* a = fade->get_component<engine::Animator>()) {
            // The fade may wake after this object; its controller is needed now.
            if (!a->has_controller() && !a->controller.empty()) a->set_controller(a->controller);
            a->play(Out, -1, 0.0f);
        }
    // Reuses a source already on the object or adds one, so start and ActivarEscenaCargada can
    // find it later with the same lookup. It does not play on awake because start plays it, and
    // only when it has a clip.
    auto* src = object().get_component<engine::AudioSource>();
    if (!src) src = &object().add_component<engine::AudioSource>();
    src->loop = true;
    src->play_on_awake = false;
    src->set_clip(sonido);
    src->set_volume(0.5f);
    // Puts a tip up at once, since the tip loop begins only some frames later. An empty list is
    // skipped because there is no index to draw.
    if (!consejos.empty()) MostrarConsejo(engine::Random::range(0, static_cast<int>(consejos.size())));
}

// A `dato` of -1 leaves the current level number alone. Any other value is set before Guardar is
// called, so that the save runs with the new number.
void Loading::start() {
    if (dato != -1) SaveLoad::nivel = dato;
    SaveLoad::Guardar();
    if (auto* src = object().get_component<engine::AudioSource>())
        if (src->clip()) src->play();
    start_routine(Arrancar());
}

engine::Routine Loading::Arrancar() {
    co_await engine::next_frame();
    HandleCargarEscena();
}

// Works on children by position: child 1 is switched on, children 2 and 3 are destroyed. Both
// pointers are taken before anything is destroyed, because removing child 2 first could move child
// 3 down to its index. Each position is checked against the child count, so a screen with fewer
// children still goes on to load.
void Loading::HandleCargarEscena() {
    engine::Transform& tr = transform();
    engine::Object* c2 = tr.child_count() > 2 ? &tr.child(2)->object() : nullptr;
    engine::Object* c3 = tr.child_count() > 3 ? &tr.child(3)->object() : nullptr;
    if (tr.child_count() > 1) tr.child(1)->object().set_active(true);
    if (c2) world().destroy(*c2);
    if (c3) world().destroy(*c3);
    start_routine(CargarEscena(), "CargarEscena");
}

void Loading::MainMenu() { world().scenes().load_scene("menu"); }

// Polls the load once a frame until the operation is done. It starts the tip loop, which has no
// end of its own, so each way out of this routine relies on ActivarEscenaCargada or VolverAlMenu
// to stop it.
engine::Routine Loading::CargarEscena() {
    co_await engine::next_frame();
    start_routine(MostrarConsejos(), "MostrarConsejos");
    asy = world().scenes().load_scene_async(escena);
    // No operation means there is nothing to poll, so the routine hands over to the error path and
    // ends.
    if (!asy) {
        engine::log::error("Loading: cannot load \"{}\"", escena);
        start_routine(VolverAlMenu(), "VolverAlMenu");
        co_return;
    }
    // Holds the new scene back so that the fade-out and the music can finish first;
    // ActivarEscenaCargada lifts this.
    asy->allow_scene_activation = false;
    // The local copy shares ownership, so the operation stays valid across the waits even if `asy`
    // changes.
    std::shared_ptr<engine::AsyncOperation> op = asy;
    bool lanzado = false;
    while (!op->is_done()) {
        // A raw progress of 0.9 counts as full: 0.45 gives 0.5, and anything from 0.9 up gives 1.
        progreso = engine::mathf::clamp01(op->progress() / 0.9f);
        float fill = 0.0f;
        if (engine::Image* bar = loadingBar.get()) {
            // Moves the bar by a share of the remaining distance each frame. With a share of 0.1
            // and full progress it goes 0, 0.1, 0.19 and so on, nearing 1 without landing on it,
            // which is why the test below uses 0.99.
            bar->set_fill_amount(engine::mathf::lerp(bar->fill_amount, progreso, Time::delta() * suavizarCarga));
            fill = bar->fill_amount;
        }
        // The percentage is taken from the smoothed bar and not from the raw progress, so the two
        // agree on screen.
        if (engine::Text* p = porcentage.get()) p->set_text(fmt::format("{}%", std::lround(fill * 100.0f)));
        // Needs both the bar to look full and the load to be ready. The loop keeps running during
        // the fade-out, so `lanzado` stops a second start of the routine.
        if (!lanzado && fill > 0.99f && progreso >= 1.0f) {
            lanzado = true;
            start_routine(ActivarEscenaCargada(), "ActivarEscenaCargada");
        }
        co_await engine::next_frame();
    }
    // A failed load is done too (a file that is missing or no scene, found while reading, or a
    // scene the loader refused at activation).
    if (op->failed()) {
        engine::log::error("Loading: \"{}\" failed to load", escena);
        start_routine(VolverAlMenu(), "VolverAlMenu");
    }
}

// Plays the fade-out, lowers the music and then lets the scene activate. `activando_` is set first
// so that VolverAlMenu knows the screen has been faded if the activation fails.
engine::Routine Loading::ActivarEscenaCargada() {
    activando_ = true;
    stop_routine("MostrarConsejos");
    if (fade)
        if (auto* a = fade->get_component<engine::Animator>()) a->play(enter, -1, 0.0f);
    auto* src = object().get_component<engine::AudioSource>();
    // The reference is tested again each frame, because the source may go away during the waits.
    engine::Ref<engine::AudioSource> musica(src);
    float volumen = src ? src->volume() : 0.0f;
    float t = 0.0f;
    float inicio = Time::time();
    // The whole wait lasts 1.5 seconds, but the music is done sooner: t grows by 1.8 a second and
    // reaches 1 after about 0.56 seconds. From a volume of 0.5, t at 0.5 gives 0.25.
    while (Time::time() - inicio < 1.5f) {
        if (t < 1.0f) {
            if (musica) musica->set_volume(engine::mathf::lerp(volumen, 0.0f, t));
            t += Time::delta() * 1.8f;
        }
        co_await engine::next_frame();
    }
    co_await engine::next_frame();
    if (asy) asy->allow_scene_activation = true;
}

// The next scene is missing or broken: a player left on the loading screen would wait for ever.
engine::Routine Loading::VolverAlMenu() {
    fallo_ = true;
    stop_routine("MostrarConsejos");
    // Refused at activation, the screen has faded to black already: the message must be seen.
    if (activando_ && fade)
        if (auto* a = fade->get_component<engine::Animator>()) a->play(Out, -1, 0.0f);
    // The tips are cleared first, because the message may take over the first tip's text.
    for (auto& t : consejosTexto)
        if (t) t->set_text("");
    if (engine::Image* img = tip.get()) img->set_enabled(false);
    // Uses the first tip text when there is one, otherwise the percentage label.
    engine::Text* donde = !consejosTexto.empty() && consejosTexto.front() ? consejosTexto.front().get() : porcentage.get();
    std::size_t lang = static_cast<std::size_t>(language_index());
    // A list with too few rows falls back to row 0. With no label or no rows nothing is written,
    // but the wait and the return to the menu still happen.
    if (donde && !mensajeError.empty()) donde->set_text(mensajeError[lang < mensajeError.size() ? lang : 0]);
    co_await engine::wait_seconds(esperaError);
    MainMenu();
}

// Changes the tip every `tiempoEntreConsejo` seconds, the first as soon as it runs. Drawing the
// tip already shown leaves `siguiente` untouched, so it draws again on the next frame; with a
// single tip that one simply stays.
engine::Routine Loading::MostrarConsejos() {
    float siguiente = Time::time();
    while (true) {
        if (!consejos.empty() && Time::time() >= siguiente) {
            int i = engine::Random::range(0, static_cast<int>(consejos.size()));
            if (i != ultimo_) {
                MostrarConsejo(i);
                ultimo_ = i;
                siguiente = Time::time() + tiempoEntreConsejo;
            }
        }
        co_await engine::next_frame();
    }
}

// Shows picture i and, for the first three tips, its text in the stored language. Index 1 in
// Spanish puts row 1 of consejo2 into consejosTexto[1]; index 3 has a picture and no text. All
// texts are cleared first, so one tip's words never stay under another's picture, and an index out
// of range leaves them blank.
void Loading::MostrarConsejo(int i) {
    for (auto& t : consejosTexto)
        if (t) t->set_text("");
    if (i < 0 || i >= static_cast<int>(consejos.size())) return;
    if (engine::Image* img = tip.get()) img->set_sprite(consejos[static_cast<std::size_t>(i)]);
    const std::vector<std::string>* textos[] = {&consejo1, &consejo2, &consejo3};
    if (i > 2 || i >= static_cast<int>(consejosTexto.size()) || !consejosTexto[static_cast<std::size_t>(i)]) return;
    const auto& tabla = *textos[i];
    std::size_t lang = static_cast<std::size_t>(language_index());
    if (lang < tabla.size()) consejosTexto[static_cast<std::size_t>(i)]->set_text(tabla[lang]);
}

void NextLEvel::HandleNextLevel(float t) { start_routine(NextLevel(t), "NextLevel"); }

// Waits t seconds, starts the screen fade and the lowering of the ambience, then loads the next
// level once it is dark and quiet or the time is up.
engine::Routine NextLEvel::NextLevel(float t) {
    tiempo = Time::time() + t;
    while (Time::time() < tiempo) co_await engine::next_frame();
    if (fade* f = transicion.get()) f->fadeIn();
    for (auto& s : sonidoAmbiente)
        if (s) s->Bajar(3.5f);
    // The deadline counts from the start of the fade, so a fade that stalls delays the level by
    // about 2.6 seconds at most.
    limite = Time::time() + 2.6f;
    // An ambience that has gone quiet and switched itself off (a music zone left behind) is silent,
    // whatever volume its source kept.
    auto sonando = [](fadeSonido* s) { return s && s->object().active_in_hierarchy(); };
    // A missing entry, or one without a source, counts as silent and does not hold up the load.
    auto volumen = [&](std::size_t i) {
        if (i >= sonidoAmbiente.size() || !sonando(sonidoAmbiente[i].get())) return 0.0f;
        engine::AudioSource* src = sonidoAmbiente[i]->source.get();
        return src ? src->volume() : 0.0f;
    };
    // Without a transition or a target there is nothing to wait for, so it counts as fully dark.
    auto alfa = [&] {
        fade* f = transicion.get();
        engine::Graphic* g = f ? f->target() : nullptr;
        return g ? g->alpha() : 1.0f;
    };
    // Only the first two ambiences are waited for, though all of them were lowered. Alpha 1 with
    // volumes 0.01 and 0 ends the wait; alpha 1 with 0.05 goes on until the deadline.
    while ((alfa() < 1.0f || volumen(0) > 0.02f || volumen(1) > 0.02f) && Time::time() < limite)
        co_await engine::next_frame();
    world().scenes().load_scene(SiguienteNivel);
}

void Final::SiguienteNivel() { start_routine(Siguiente(), "Siguiente"); }

// The event fires at once and the level loads three seconds later, which leaves its listeners that
// long to play out.
engine::Routine Final::Siguiente() {
    evento.invoke();
    co_await engine::wait_seconds(3.0f);
    world().scenes().load_scene(nivel);
}

// Both components are optional. Entry 0 of the label list is written before the actions run.
void Continue::start() {
    if (auto* t = object().get_component<Textos>()) t->Ejecutar(0);
    if (auto* e = object().get_component<Eventos>()) e->Accion();
}

void Continue::SiguienNivel(const std::string& nivel) { world().scenes().load_scene(nivel); }

// Row order matches the panel's children: message, explore button, menu button. awake pairs them
// by index.
MensajeFinal::MensajeFinal() {
    msmIng = {"THIS GAME IS STILL IN DEVELOPMENT\nIT MAY PRESENT BUGS\nTHERE WILL BE NEW UPDATES SOON\nTHANKS FOR PLAYING",
              "EXPLORE MAP", "BACK TO MENU "};
    msmEsp = {"EL JUEGO AÚN SE ENCUENTRA EN DESARROLLO\nPOR LO QUE PUEDE PRESENTAR ERRORES\nPRONTO HABRÁ NUEVAS "
              "ACTUALIZACIONES\nGRACIAS POR JUGAR",
              "EXPLORAR MAPA", "VOLVER AL MENU"};
}

// Finds the player's controller through `Libreria` and fills in the panel's texts. A missing link
// leaves `control` as it was, so the later methods test it before use.
void MensajeFinal::awake() {
    if (libreria* l = Libreria.get())
        if (engine::Object* j = l->jugador.get()) control = j->get_component<controlador>();
    // Only two languages exist here: index 0 reads English and every other index, such as 4, reads
    // Spanish.
    bool es = language_index() != 0;
    const auto& filas = es ? msmEsp : msmIng;
    engine::Transform& tr = transform();
    for (int i = 0; i < 3 && i < tr.child_count(); ++i) {
        engine::Transform* a = tr.child(i);
        // The text sits two levels below each child, first child of first child. A child without
        // that depth is skipped and the others still get their rows.
        if (a->child_count() == 0 || a->child(0)->child_count() == 0) continue;
        if (auto* t = a->child(0)->child(0)->object().get_component<engine::Text>())
            if (static_cast<std::size_t>(i) < filas.size()) t->set_text(filas[static_cast<std::size_t>(i)]);
    }
}

// Fires the first event, then locks the joystick and the buttons; Mapa undoes the locks.
void MensajeFinal::EncenderBotones() {
    if (!eventos.empty()) eventos[0].invoke();
    if (controlador* c = control.get()) {
        if (myJoystick* j = c->joy.get()) j->Lock();
        if (GuiBotones* b = c->boton.get()) b->Lock();
    }
    // Cleared before the lookup, so that without a tagged object Menu finds null and skips the ad.
    ads = nullptr;
    if (engine::Object* o = world().find_with_tag("publicidad")) ads = o->get_component<Publicidad>();
}

void MensajeFinal::Mapa() {
    if (controlador* c = control.get()) {
        if (myJoystick* j = c->joy.get()) j->Unlock();
        if (GuiBotones* b = c->boton.get()) b->Unlock();
    }
}

// Fires the second event if there is one, then asks for the interstitial before the scene change.
// `ads` is looked up in EncenderBotones, so that call has to come first for an ad to be requested.
void MensajeFinal::Menu() {
    if (eventos.size() > 1) eventos[1].invoke();
    if (Publicidad* p = ads.get()) p->MostrarIntersticial();
    world().scenes().load_scene("menu");
}

ENGINE_COMPONENT(Loading, engine::Behaviour, [](auto& t) {
    t.field("dato", &Loading::dato)
        .field("escena", &Loading::escena)
        .field("loadingBar", &Loading::loadingBar)
        .field("porcentage", &Loading::porcentage)
        .field("suavizarCarga", &Loading::suavizarCarga)
        .field("sonido", &Loading::sonido)
        .field("progreso", &Loading::progreso)
        .field("fade", &Loading::fade)
        .field("Out", &Loading::Out)
        .field("enter", &Loading::enter)
        .field("consejos", &Loading::consejos)
        .field("consejosTexto", &Loading::consejosTexto)
        .field("consejo1", &Loading::consejo1)
        .field("consejo2", &Loading::consejo2)
        .field("consejo3", &Loading::consejo3)
        .field("tip", &Loading::tip)
        .field("tiempoEntreConsejo", &Loading::tiempoEntreConsejo)
        .field("mensajeError", &Loading::mensajeError)
        .field("esperaError", &Loading::esperaError)
        .method("HandleCargarEscena", &Loading::HandleCargarEscena)
        .method("MainMenu", &Loading::MainMenu)
        .routine("CargarEscena", &Loading::CargarEscena)
        .routine("ActivarEscenaCargada", &Loading::ActivarEscenaCargada)
        .routine("MostrarConsejos", &Loading::MostrarConsejos)
        .routine("VolverAlMenu", &Loading::VolverAlMenu);
});

ENGINE_COMPONENT(NextLEvel, engine::Behaviour, [](auto& t) {
    t.field("SiguienteNivel", &NextLEvel::SiguienteNivel)
        .field("transicion", &NextLEvel::transicion)
        .field("sonidoAmbiente", &NextLEvel::sonidoAmbiente)
        .field("tiempo", &NextLEvel::tiempo)
        .field("limite", &NextLEvel::limite)
        .method("HandleNextLevel", &NextLEvel::HandleNextLevel)
        .routine("NextLevel", &NextLEvel::NextLevel);
});

ENGINE_COMPONENT(Final, engine::Behaviour, [](auto& t) {
    t.field("nivel", &Final::nivel).field("evento", &Final::evento).method("SiguienteNivel", &Final::SiguienteNivel);
});

ENGINE_COMPONENT(Continue, engine::Behaviour, [](auto& t) { t.method("SiguienNivel", &Continue::SiguienNivel); });

ENGINE_COMPONENT(MensajeFinal, engine::Behaviour, [](auto& t) {
    t.field("msmEsp", &MensajeFinal::msmEsp)
        .field("msmIng", &MensajeFinal::msmIng)
        .field("eventos", &MensajeFinal::eventos)
        .field("Libreria", &MensajeFinal::Libreria)
        .field("control", &MensajeFinal::control)
        .field("ads", &MensajeFinal::ads)
        .method("EncenderBotones", &MensajeFinal::EncenderBotones)
        .method("Mapa", &MensajeFinal::Mapa)
        .method("Menu", &MensajeFinal::Menu);
});

}  // namespace game
