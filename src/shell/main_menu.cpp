/*
 * Runs the main menu: stored settings are restored into the controls and the renderer, the pages
 * are labelled in one of nine languages, and a game is started behind a screen fade.
 * MenuControl::awake() does the restoring and chooses between the menu and the consent page; after
 * that the settings handlers write the store and, for quality, language and frame rate, apply the
 * change at once. The lenguaje flags carry the current language, and ControlIdioma() turns them
 * into label rows, so the flags must be set before it runs. The smaller components at the end keep
 * their own state and share the store and the quality mapping.
 */
#include "shell/main_menu.h"

#include "engine/audio/listener.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/system.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "player/look_camera.h"
#include "shell/save_state.h"
#include "shell/volume_fades.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Store;
using engine::Text;
using engine::Time;

// Maps the quality dropdown's index to an engine quality level: 0 gives 0, 1 gives 3, and anything
// else, negative numbers included, gives 5. The store keeps the index, not the level, so a stored
// value has to pass through here before it reaches the renderer.
int quality_level_for(int calidad) {
    if (calidad == 0) return 0;
    if (calidad == 1) return 3;
    return 5;
}

// Takes the dropdown index, not a rate: 0 means 30 frames a second and any other value means 60,
// so the default index of 1 used in awake() gives 60.
int frame_rate_for(int fps) { return fps == 0 ? 30 : 60; }

namespace {

// The text of an object's first child, where every menu label lives.
Text* first_child_text(Object* o) {
    // Null and childless objects give null, so callers can pass unfilled scene slots and need to
    // test just the result.
    if (!o || o->transform().child_count() == 0) return nullptr;
    return o->transform().child(0)->object().get_component<Text>();
}

// Writes row i on object i, so the order of the scene list has to match the order of the text
// rows. The loop stops at the shortest of count, objs and rows; three objects with two rows leave
// the third label as it was.
void label(const std::vector<Ref<Object>>& objs, const Labels& rows, std::size_t count) {
    for (std::size_t i = 0; i < count && i < objs.size() && i < rows.size(); ++i)
        if (Text* t = first_child_text(objs[i].get())) t->set_text(rows[i]);
}

}  // namespace

// Fills the default texts and then builds the per-language tables of pointers to them. Row order
// is part of the contract with the scene: in the play menu, for example, row 1 is the load label,
// and start() dims the object at that same index.
MenuControl::MenuControl() {
    menuPrincipalIng = {"PLAY", "SETTINGS", "QUIT"};
    menuPrincipalEsp = {"JUGAR", "AJUSTES", "SALIR"};
    menuPrincipalRus = {"ИГРАТЬ", "НАСТРОЙКИ", "ВЫЙТИ"};
    menuPrincipalPor = {"JOGAR", "OPÇÕES", "SAIR"};
    menuPrincipalAle = {"ABSPIELEN", "OPTIONEN", "VERLASSEN"};
    menuPrincipalIta = {"GIOCARE", "OPZIONI", "SMETTERE"};
    menuPrincipalFra = {"JOUER", "RÉGLAGES", "SORTIR"};
    menuPrincipalChi = {"玩", "选项", "离开"};
    menuPrincipalHin = {"BERMAIN", "SETELAN", "KELUAR"};

    // Six rows: three buttons, then the warning about lost progress with its yes and no. The line
    // breaks are placed by hand in each translation, so a reworded text needs its breaks set
    // again.
    menuJugarIng = {"NEW GAME", "LOAD GAME", "BACK", "YOU WILL LOST YOUR PROGRESS\nDO YOU WANT TO CONTINUE?", "YES",
                    "NO"};
    menuJugarEsp = {"NUEVA PARTIDA", "CARGAR PARTIDA", "VOLVER", "SE PERDERÁ TU PROGRESO\n¿DESEAS CONTINUAR?", "Si",
                    "NO"};
    menuJugarRus = {"НОВАЯ ИГРА", "ЗАГРУЗИТЬ ИГРУ", "НАЗАД", "ВЫ ПОТЕРЯЕТЕ СВОЙ ПРОГРЕСС\nХОТИТЕ ПРОДОЛЖИТЬ?",
                    "ДА", "НЕТ"};
    menuJugarPor = {"NOVO JOGO", "CARREGAR JOGO", "VOLTAR", "VOCÊ PERDERÁ SEU PROGRESSO\nDESEJA CONTINUAR?", "SIM",
                    "NÃO"};
    menuJugarAle = {"NEUES SPIEL", "SPIEL LADEN", "ZURÜCK", "SIE VERLIEREN IHREN FORTSCHRITT\nMÖCHTEN SIE FORTFAHREN?",
                    "JA", "NEIN"};
    menuJugarIta = {"NUOVA PARTITA", "CARICA PARTITA", "INDIETRO", "PERDERAI I TUOI PROGRESSI\nVUOI CONTINUARE?", "SÌ",
                    "NO"};
    menuJugarFra = {"NOUVELLE PARTIE", "CHARGER LA PARTIE", "RETOUR",
                    "VOUS PERDREZ VOTRE PROGRESSION\nVOULEZ-VOUS CONTINUER?", "OUI", "NON"};
    menuJugarChi = {"新游戏", "加载游戏", "返回", "你将失去你的进度\n你想继续吗？", "是的", "不是"};
    menuJugarHin = {"PERMAINAN BARU", "MUAT PERMAINAN", "KEMBALI",
                    "KEMAJUAN ANDA AKAN HILANG\nAPAKAH ANDA INGIN MELANJUTKAN?", "IYA", "TIDAK"};

    // Seven rows for entries 0 to 6 of the settings list. Entry 7 holds the controls themselves
    // and has no text row.
    menuAjustesIng = {"SETTINGS", "CAM-SENSITIVITY", "DIFFICULTY", "QUALITY", "LANGUAGE", "BACK", "PRIVACY"};
    menuAjustesEsp = {"AJUSTES", "SENSIBILIDAD", "DIFICULTAD", "CALIDAD", "IDIOMA", "VOLVER", "PRIVACIDAD"};
    menuAjustesRus = {"НАСТРОЙКИ", "ЧУВСТВИТЕЛЬНОСТЬ", "СЛОЖНОСТЬ", "КАЧЕСТВО", "ЯЗЫК", "НАЗАД",
                      "КОНФИДЕНЦИАЛЬНОСТЬ"};
    menuAjustesPor = {"OPÇÕES", "SENSIBILIDADE", "DIFICULDADE", "QUALIDADE", "IDIOMA", "VOLTAR", "PRIVACIDADE"};
    menuAjustesAle = {"OPTIONEN", "EMPFINDLICHKEIT", "SCHWIERIGKEIT", "QUALITÄT", "SPRACHE", "ZURÜCK", "DATENSCHUTZ"};
    menuAjustesIta = {"OPZIONI", "SENSIBILITÀ", "DIFFICOLTÀ", "QUALITÀ", "LINGUA", "INDIETRO", "PRIVACY"};
    menuAjustesFra = {"RÉGLAGES", "SENSIBILITÉ", "DIFFICULTÉ", "QUALITÉ", "LANGUE", "RETOUR", "CONFIDENTIALITÉ"};
    menuAjustesChi = {"选项", "灵敏度", "难度", "质量", "语言", "返回", "隐私"};
    menuAjustesHin = {"SETELAN", "SENSITIVITAS", "KESULITAN", "KUALITAS", "BAHASA", "KEMBALI", "PRIVASI"};



    menuSalirIng = {"ARE YOU SURE TO EXIT?", "YES", "NO"};
    menuSalirEsp = {"¿SEGURO QUE QUIERES\nSALIR?", "SI", "NO"};
    menuSalirRus = {"ТЫ УВЕРЕН ЧТО ХОЧЕШЬ\nПОКИНУТЬ?", "ДА", "НЕТ"};
    menuSalirPor = {"CERTEZA QUE DESEJA\nDEIXAR?", "SIM", "NÃO"};
    menuSalirAle = {"SICHER, DASS SIE\nVERLASSEN WOLLEN?", "JA", "NICHT"};
    menuSalirIta = {"SICURO DI VOLER\nPARTIRE?", "SÌ", "NON"};
    menuSalirFra = {"VOUS VOULEZ\nPARTIR?", "OUI", "NE PAS"};
    menuSalirChi = {"确定要离开吗？", "是的", "不是"};
    menuSalirHin = {"PASTI INGIN KELUAR?", "IYA", "TIDAK"};

    // Four rows: the consent text, accept, decline and more information. The text names the path
    // to the privacy setting in words, so renaming those menu labels means changing it here too.
    menuPrivacidadIng = {
        "CONSENT FOR PERSONALIZED ADS\n\nWe care about your privacy and data security\n\nIf you accept the request, "
        "you allow us to use your data\nto show ads relevant to you\n\nIf you reject the request, we will show you "
        "random ads\n\nyou can change your choice later from\nsettings > privacy",
        "ACCEPT", "DECLINE", "MORE INFO."};
    menuPrivacidadEsp = {
        "CONSENTIMIENTO PARA ANUNCIOS PERSONALIZADOS\n\nNos preocupamos por su seguridad y la seguridad\nde sus "
        "datos\n\nSi acepta la solicitud, permite que usemos sus datos\npara mostrar anuncios más relevantes para "
        "usted\n\nSi rechaza la solicitud, se le mostrarán anuncios\naleatorios\n\nPuedes cambiar tu elección más "
        "tarde desde\najustes > privacidad.",
        "ACEPTAR", "RECHAZAR", "MAS INFO."};
    menuPrivacidadRus = {
        "СОГЛАСИЕ НА ПЕРСОНАЛИЗИРОВАННУЮ РЕКЛАМУ\n\nМы заботимся о вашей безопасности и безопасности\nваших "
        "данных\n\nЕсли вы принимаете запрос, вы разрешаете нам использовать ваши\nданные чтобы показывать рекламу, "
        "более релевантную вам\n\nЕсли вы отклоните запрос, вам будет показана реклама\nслучайный\n\nВы можете "
        "изменить свой выбор позже из\nнастройки > конфиденциальность.",
        "ПРИНЯТЬ", "ОТКЛОНЯТЬ", "ИНФОРМАЦИЯ"};
    menuPrivacidadPor = {
        "CONSENTIMENTO PARA PUBLICIDADE PERSONALIZADA\n\nNós nos preocupamos com sua segurança e proteção\nde seus "
        "dados\n\nSe você aceitar a solicitação, nos permitirá usar seus dados\npara mostrar anúncios mais relevantes "
        "para você\n\nSe você rejeitar a solicitação, serão exibidos anúncios\naleatória\n\nVocê pode alterar sua "
        "escolha mais tarde em\nconfigurações > privacidade.",
        "ACEITAR", "REJEITAR", "INFO."};
    menuPrivacidadAle = {
        "ZUSTIMMUNG FÜR PERSONALISIERTE WERBUNG\n\nWir kümmern uns um Ihre Sicherheit\nIhrer Daten\n\nWenn Sie die "
        "Anfrage annehmen, erlauben Sie uns, Ihre Daten zu\nverwenden um für Sie relevantere Anzeigen zu "
        "schalten\n\nWenn Sie die Anfrage ablehnen, werden Ihnen Anzeigen\nangezeigt zufällig\n\nSie können Ihre "
        "Auswahl später von ändern\nEinstellungen > Datenschutz.",
        "AKZEPTIEREN", "ABLEHNEN", "DIE INFO."};
    menuPrivacidadIta = {
        "CONSENSO PER PUBBLICITÀ PERSONALIZZATE\n\nAbbiamo a cuore la tua sicurezza e protezione\ndei tuoi dati\n\nSe "
        "accetti la richiesta, ci autorizzi a utilizzare i tuoi dati\nper mostrare annunci più pertinenti per te\n\nSe "
        "rifiuti la richiesta, ti verranno mostrati degli\nannunci casuale\n\nPuoi modificare la tua scelta in un "
        "secondo momento da\nimpostazioni > privacy.",
        "ACCETTARE", "RIFIUTARE", "INFORMAZIONI."};
    menuPrivacidadFra = {
        "CONSENTEMENT AUX PUBLICITÉS PERSONNALISÉES\n\nNous nous soucions de votre sécurité\nde vos données\n\nSi vous "
        "acceptez la demande, vous nous autorisez à utiliser vos\ndonnées pour diffuser des annonces plus pertinentes "
        "pour vous\n\nSi vous rejetez la demande, des annonces\ns'afficheront aléatoire\n\nVous pouvez modifier votre "
        "choix ultérieurement à partir de\nparamètres > confidentialité.",
        "ACCEPTER", "REJETER", "INFO."};
    menuPrivacidadChi = {
        "同意个性化广告\n\n我们关心您的安全和保障\n您的数据\n\n如果您接受请求，则允许我们使用您的数据\n展示与您更相关的广"
        "告\n\n如果您拒绝该请求，则会向您展示广告\n随机的\n\n您以后可以更改选择\n设置>隐私。",
        "接受", "拒绝", "信息。"};
    menuPrivacidadHin = {
        "SETUJU UNTUK IKLAN PRIBADI\n\nKami peduli dengan keselamatan dan keamanan\nAnda data Anda\n\nJika Anda "
        "menerima permintaan tersebut, Anda mengizinkan kami untuk\nmenggunakan data Anda untuk menampilkan iklan yang "
        "lebih relevan bagi Anda\n\nJika Anda menolak permintaan tersebut, Anda akan\ndisuguhi iklan acak\n\nAnda "
        "dapat mengubah pilihan Anda nanti dari\npengaturan > privasi.",
        "MENERIMA", "MENOLAK", "INFORMASI"};

    // The position in these tables is the language number: 0 is Ing, 1 is Esp, and so on to 8 for
    // Hin. The seven tables must keep the same order, and a new language has to be added at the
    // same place in each. They hold addresses of this object's own members, so a later change to a
    // row is seen through them.
    principal_ = {&menuPrincipalIng, &menuPrincipalEsp, &menuPrincipalRus, &menuPrincipalPor, &menuPrincipalAle,
                  &menuPrincipalIta, &menuPrincipalFra, &menuPrincipalChi, &menuPrincipalHin};
    jugar_ = {&menuJugarIng, &menuJugarEsp, &menuJugarRus, &menuJugarPor, &menuJugarAle,
              &menuJugarIta, &menuJugarFra, &menuJugarChi, &menuJugarHin};
    ajustes_ = {&menuAjustesIng, &menuAjustesEsp, &menuAjustesRus, &menuAjustesPor, &menuAjustesAle,
                &menuAjustesIta, &menuAjustesFra, &menuAjustesChi, &menuAjustesHin};
    // Difficulty and quality texts come from label sets shared through fill_labels, unlike the
    // menu rows written out above.
    dificultad_ = fill_labels({&dificultadIng, &dificultadEsp, &dificultadRus, &dificultadPor, &dificultadAle,
                   &dificultadIta, &dificultadFra, &dificultadChi, &dificultadHin}, difficulty_labels);
    calidad_ = fill_labels({&calidadIng, &calidadEsp, &calidadRus, &calidadPor, &calidadAle,
                &calidadIta, &calidadFra, &calidadChi, &calidadHin}, quality_labels);
    salir_ = {&menuSalirIng, &menuSalirEsp, &menuSalirRus, &menuSalirPor, &menuSalirAle,
              &menuSalirIta, &menuSalirFra, &menuSalirChi, &menuSalirHin};
    privacidad_ = {&menuPrivacidadIng, &menuPrivacidadEsp, &menuPrivacidadRus, &menuPrivacidadPor,
                   &menuPrivacidadAle, &menuPrivacidadIta, &menuPrivacidadFra, &menuPrivacidadChi,
                   &menuPrivacidadHin};
}

// Finds the sensitivity slider by position: the first child of settings entry 7. A short list, an
// empty entry or a childless object gives null, and awake() then skips the control.
engine::Slider* MenuControl::control_slider() const {
    if (menuAjustes.size() < 8 || !menuAjustes[7]) return nullptr;
    engine::Transform& c = menuAjustes[7]->transform();
    return c.child_count() > 0 ? c.child(0)->object().get_component<engine::Slider>() : nullptr;
}

// Children 1 to 4 of the controls object are difficulty, quality, language and frame rate, in that
// order, as awake() uses them. Reordering the children in the scene would load a setting into the
// wrong dropdown. Child 4 needs at least five children, otherwise the result is null.
engine::Dropdown* MenuControl::control_dropdown(int child) const {
    if (menuAjustes.size() < 8 || !menuAjustes[7]) return nullptr;
    engine::Transform& c = menuAjustes[7]->transform();
    return c.child_count() > child ? c.child(child)->object().get_component<engine::Dropdown>() : nullptr;
}

// Prepares the menu in a fixed order: language flag, stored defaults, control values, renderer
// settings, labels, and last the choice of page. The labels depend on the flag, and the dropdown
// captions depend on the values already being set.
void MenuControl::awake() {
    // Volume and time scale are global, so a level left faded or paused would otherwise carry its
    // values into the menu.
    engine::AudioListener::set_volume(1.0f);
    Time::set_time_scale(1.0f);

    // A first start stores the language and the difficulty: one commit for both.
    bool first_values = false;
    int lang = choose_first_language(first_values);
    lenguaje[static_cast<std::size_t>(lang)] = true;

    if (Textos* t = txtIdioma.get()) t->UpdateLanguaje();

    Store& s = Store::current();
    // Gameplay reads an absent difficulty as EASY; store what the menu shows so both agree.
    if (!s.has_key("dificultad")) {
        s.set_int("dificultad", 1);
        first_values = true;
    }
    if (first_values) s.save();
    // The controls are filled without notifying, so that showing a stored value does not run a
    // handler that would write and save it again.
    if (engine::Slider* sl = control_slider()) sl->set_value_without_notify(stored_sensibilidad());
    if (engine::Dropdown* d = control_dropdown(1)) d->set_value_without_notify(s.get_int("dificultad", 1));
    // A missing quality reads as 1 here and again for the renderer below, where it becomes level
    // 3. The two defaults have to stay equal, or the menu would show one choice while another is
    // in force; the same goes for the frame rate.
    if (engine::Dropdown* d = control_dropdown(2)) d->set_value_without_notify(s.get_int("calidad", 1));
    if (engine::Dropdown* d = control_dropdown(3)) d->set_value_without_notify(language_index());
    if (engine::Dropdown* d = control_dropdown(4)) d->set_value_without_notify(s.get_int("fps", 1));
    // Setting the controls runs no handler, so the stored choices reach the renderer here.
    engine::Quality::set_level(quality_level_for(s.get_int("calidad", 1)));
    engine::Render::set_target_frame_rate(frame_rate_for(s.get_int("fps", 1)));

    // Comes after the dropdown values are set, so the refreshed captions belong to the restored
    // choices.
    ControlIdioma();

    // Cached for the fades in consentimiento() and EmpezarJuego(); both test it, so a menu with no
    // fade object still works.
    if (!fade.empty() && fade[0]) scriptFade = fade[0]->get_component<Fade>();

    // The presence of the key decides, not its value: a player who declined has 0 stored and goes
    // straight to the menu, just like one who accepted with 1.
    if (s.has_key("concentimiento")) {
        if (Menus.size() > 0 && Menus[0]) Menus[0]->set_active(true);
        if (Fade* f = scriptFade.get()) f->HandleDesvanecer();
        if (fade.size() > 1 && fade[1]) world().destroy(*fade[1]);
        if (Menus.size() > 1 && Menus[1]) Menus[1]->set_active(false);
    } else {
        // No answer yet, so the consent page is shown in place of the menu. The fade is not
        // started on this path; consentimiento() starts it once an answer comes.
        if (Menus.size() > 1 && Menus[1]) Menus[1]->set_active(true);
        if (Menus.size() > 0 && Menus[0]) Menus[0]->set_active(false);
    }
}

// Dims the load label to half grey when there is no saved game, which takes both nivel and juego
// above zero: nivel 2 with juego 0 counts as none. The label keeps its own alpha, and nothing but
// the colour changes here.
void MenuControl::start() {
    if (menuJugar.size() < 2) return;
    if (Text* t = first_child_text(menuJugar[1].get())) {
        bool sin_partida = SaveLoad::nivel <= 0 || SaveLoad::juego <= 0;
        float g = sin_partida ? 0.5f : 1.0f;
        t->set_color({g, g, g, t->color.w});
    }
}

// Rewrites the visible texts from the language flagged in lenguaje. It reads no setting from the
// store, so a caller changes the flags first, as awake() and Idioma() do.
void MenuControl::ControlIdioma() {
    int lang = first_language(lenguaje);
    label(menuPrincipal, principal(lang), menuPrincipal.size());
    label(menuJugar, jugar(lang), menuJugar.size());
    // The limit of 7 keeps the labelling away from entry 7, whose first child is the slider and
    // not a label, even if a longer row list is supplied.
    label(menuAjustes, ajustes(lang), 7);
    label(menuSalir, salir(lang), menuSalir.size());
    label(menuPrivacidad, privacidad(lang), menuPrivacidad.size());
    if (engine::Dropdown* d = control_dropdown(1)) {
        // Replacing the options leaves the selected index alone as far as this code goes; the
        // refresh then redraws the caption, which would otherwise still show the former language.
        d->set_options(dificultad(lang));
        d->refresh_shown_value();
    }
    if (engine::Dropdown* d = control_dropdown(2)) {
        d->set_options(calidad(lang));
        d->refresh_shown_value();
    }
}

// With a saved game this deletes nothing: it raises NuevoJuego and returns, leaving the next step
// to the listeners. Without one it starts at once.
void MenuControl::NuevaPartida() {
    if (SaveLoad::nivel > 0 && SaveLoad::juego > 0) {
        NuevoJuego.invoke();
        return;
    }
    // Still needed when no full save was found, because one of the two values may be set: nivel 2
    // with juego 0 reaches this line.
    SaveLoad::Eliminar();
    // An empty scene list falls back to a fixed scene name, so a new game can start without that
    // list being filled.
    HandleEmpezarJuego(GameScenes.empty() ? std::string("Cargando-1") : GameScenes[0]);
}

void MenuControl::BorrarDatos() { SaveLoad::Eliminar(); }

void MenuControl::HandleEmpezarJuego(const std::string& escena) { start_routine(EmpezarJuego(escena), "EmpezarJuego"); }

// Picks the scene by saved level: 1, 2 and 3 use list entries 0, 1 and 2. Level 1 also needs juego
// above zero, and a level outside 1 to 3 does nothing.
void MenuControl::CargarPartida() {
    // A list shorter than the level gives an empty name instead of a read past its end.
    auto scene = [&](int i) { return i < static_cast<int>(GameScenes.size()) ? GameScenes[static_cast<std::size_t>(i)] : std::string(); };
    if (SaveLoad::nivel == 1 && SaveLoad::juego > 0)
        HandleEmpezarJuego(scene(0));
    else if (SaveLoad::nivel == 2)
        HandleEmpezarJuego(scene(1));
    else if (SaveLoad::nivel == 3)
        HandleEmpezarJuego(scene(2));
}

// The value is clamped before it is stored, so a slider with a wider range cannot put an
// out-of-range sensitivity in the store.
void MenuControl::Sensibilidad(float valor) {
    Store::current().set_float("sensibilidad", clamp_sensibilidad(valor));
    Store::current().save();
}

// Stores the dropdown index as it comes, the same number awake() puts back. Nothing in the menu
// itself depends on it, so there is nothing to apply.
void MenuControl::Dificultad(int valor) {
    Store::current().set_int("dificultad", valor);
    Store::current().save();
}

// Stores the index but applies the mapped level: choosing entry 2 saves 2 and sets level 5. Saving
// the level instead would make awake() map it a second time.
void MenuControl::Calidad(int valor) {
    Store::current().set_int("calidad", valor);
    Store::current().save();
    engine::Quality::set_level(quality_level_for(valor));
}

// Switches language in place: the store and the flags are updated first, because the relabelling
// reads the flags.
void MenuControl::Idioma(int valor) {
    Store::current().set_int(idioma, valor);
    Store::current().save();
    // Sets the chosen flag and clears the others in one pass, so a former language cannot stay
    // flagged. A number outside 0 to language_count - 1 would leave no flag set.
    for (int i = 0; i < language_count; ++i) lenguaje[static_cast<std::size_t>(i)] = (i == valor);
    ControlIdioma();
    if (Textos* t = txtIdioma.get()) t->UpdateLanguaje();
}

void MenuControl::Fps(int valor) {
    Store::current().set_int("fps", valor);
    Store::current().save();
    engine::Render::set_target_frame_rate(frame_rate_for(valor));
}

void MenuControl::SalirDelJuego() { world().request_quit(0); }

// Records the answer, 1 for accepted and 0 for declined; either one creates the key awake() looks
// for. It is stored before the fade test, so the answer is kept even when the fade object is
// missing or inactive and the method returns early.
void MenuControl::consentimiento(int valor) {
    Store::current().set_int("concentimiento", valor);
    if (fade.empty() || !fade[0] || !fade[0]->active_self()) return;
    if (Fade* f = scriptFade.get()) f->HandleDesvanecer();
}

void MenuControl::AceptarPolitica() { consentimiento(1); }
void MenuControl::RechazarPolitica() { consentimiento(0); }
void MenuControl::BorrarPrivacidad() { Store::current().delete_key("npa"); }

namespace {
// An address left blank in the scene gives a logged warning naming the page instead of a request
// to open nothing.
void open_page(const std::string& url, const char* what) {
    if (url.empty()) {
        engine::log::warn("MenuControl: no address for {}", what);
        return;
    }
    engine::open_url(url);
}
}  // namespace

void MenuControl::MasInformacion() { open_page(urlPrivacidad, "the privacy page"); }
void MenuControl::Facebook() { open_page(urlFacebook, "the social page"); }
void MenuControl::Youtube() { open_page(urlYoutube, "the video page"); }
void MenuControl::Instagram() { open_page(urlInstagram, "the photo page"); }
void MenuControl::Veltrane() { open_page(urlVeltrane, "the other game's store page"); }

// Plays the click and flickers the light. Further clicks are ignored while enFuncion is set, which
// lasts until Blink() clears it.
void MenuControl::ClickSound() {
    if (enFuncion) return;
    start_routine(Blink(), "Blink");
    if (sonido) {
        engine::Vec3 at = cam ? cam->transform().position() : transform().position();
        engine::play_clip_at_point(sonido, at, 0.35f);
    }
    // Setting the flag after starting the routine is fine because Blink() clears it only after its
    // four waits, never before its first suspension.
    enFuncion = true;
}

// Fades the screen and the music, then loads the scene. The name is taken by value because the
// routine outlives the call that started it, and a reference could dangle by the time of the load.
engine::Routine MenuControl::EmpezarJuego(std::string escena) {
    if (!fade.empty() && fade[0] && fade[0]->transform().child_count() > 0)
        fade[0]->transform().child(0)->object().set_active(true);
    if (Fade* f = scriptFade.get()) {
        f->velocidad = 1.7f;
        f->HandleAparecer();
    }
    if (soundTrack) {
        if (fadeVolume* v = soundTrack->get_component<fadeVolume>()) {
            v->Velocidad();
            v->fadeOut();
        }
    }
    // The wait ends when the fade reaches 1 or after 2.5 seconds, whichever comes first. Without a
    // fade component the time limit is the only way out, so the load comes after the full 2.5
    // seconds.
    float inicio = Time::time();
    while (true) {
        // Fetched again on each pass, since the component may go away while the routine is
        // suspended.
        Fade* f = scriptFade.get();
        if ((f && f->t >= 1.0f) || Time::time() - inicio >= 2.5f) break;
        co_await engine::next_frame();
    }
    // One more frame passes after the fade completes, before the load begins.
    co_await engine::next_frame();
    world().scenes().load_scene(escena);
}

// Flickers the light through 43, 0, 23 and 15 at about 0.05, 0.13, 0.23 and 0.30 seconds, then
// fades it to zero. The waits do not depend on the light, so enFuncion is cleared even when none
// is assigned.
engine::Routine MenuControl::Blink() {
    // The routine keeps its own reference, so it stays with the same light if the member is
    // changed meanwhile.
    Ref<engine::Light> l = luz;
    co_await engine::wait_seconds(0.05f);
    if (l) l->set_intensity(43.0f);
    co_await engine::wait_seconds(0.08f);
    if (l) l->set_intensity(0.0f);
    co_await engine::wait_seconds(0.1f);
    if (l) l->set_intensity(23.0f);
    co_await engine::wait_seconds(0.07f);
    if (l) l->set_intensity(15.0f);
    // Cleared before the fade-out, so a new click is accepted after about 0.3 seconds instead of
    // having to wait for darkness.
    enFuncion = false;
    // The fade takes 15 / velocidad seconds, half a second at a speed of 30. The speed has to be
    // positive, or the intensity never reaches zero and the loop does not end.
    while (l && l->intensity > 0.0f) {
        co_await engine::next_frame();
        // The light may have been destroyed during the frame just waited, so it is tested again
        // before use.
        if (!l) co_return;
        l->set_intensity(l->intensity - velocidad * Time::delta());
        // The last step usually overshoots, for example 0.2 - 0.5 = -0.3, and is brought back to
        // exactly zero.
        if (l->intensity <= 0.0f) l->set_intensity(0.0f);
    }
}

// A two-language settings page, separate from the MenuControl member of the same name: 1 shows
// Spanish and 0 English. Another value is still stored under dato but leaves the page as it was.
void menuAjustes::Idioma(int valor) {
    Store::current().set_int(dato, valor);
    Store::current().save();
    if (valor != 0 && valor != 1) return;
    bool es = valor == 1;
    if (menuEs) menuEs->set_active(es);
    if (menuIn) menuIn->set_active(!es);
    if (engine::Dropdown* d = calidad.get()) {
        d->set_options(es ? Labels{"BAJA", "MEDIA", "ALTA"} : Labels{"LOW", "MEDIUM", "HIGH"});
        if (Text* t = calidadTex.get()) {
            // The caption is a separate text here, so it is rewritten from the new options; value
            // 2 in Spanish shows ALTA. The range test covers a selected index that the three
            // options do not have.
            int v = d->value;
            if (v >= 0 && v < static_cast<int>(d->options.size())) t->set_text(d->options[static_cast<std::size_t>(v)]);
        }
    }
    if (Text* t = panelVideo.get()) t->set_text(es ? "CARGANDO VIDEO" : "LOADING VIDEO");
    if (Text* t = errorPanelVideo.get())
        t->set_text(es ? "ERROR AL CARGAR VIDEO, POR FAVOR VUELVE A INTENTARLO EN UN MOMENTO"
                       : "ERROR LOADING VIDEO, PLEASE TRY AGAIN IN A MOMENT");
}

// Stores whatever index arrives but applies only 0 to 2. Without that test the mapping would turn
// a stray value such as -1 into level 5.
void menuCalidad::Calidad(int valor) {
    Store::current().set_int(calidad, valor);
    Store::current().save();
    if (valor >= 0 && valor <= 2) engine::Quality::set_level(quality_level_for(valor));
}

void showFPS::start() {
    if (texto) timeleft = updateInterval;
}

// Averages the frame rate over updateInterval and shows it once per interval, which keeps the
// number readable. It returns early without a text to write to.
void showFPS::update() {
    if (!texto) return;
    // A paused frame shows no rate: counting it would drag the next readout down.
    if (Time::time_scale() <= 0.0f) return;
    // The first unpaused frame is left out, so its delta, which may include start-up work, does
    // not distort the first average.
    if (first_frame_) {
        first_frame_ = false;
        return;
    }
    float dt = Time::delta();
    timeleft -= dt;
    // Dividing the time scale by a scaled delta gives the real rate: at scale 0.5 and a delta of
    // 1/120, the result is 60. The test avoids a division by zero.
    if (dt > 0.0f) accum += Time::time_scale() / dt;
    ++frames;
    // At a steady 60 with an interval of 0.5 seconds, about 30 frames add up to 1800, and 1800 /
    // 30 shows 60.00. The sums then restart, so one readout does not influence the next.
    if (timeleft <= 0.0f) {
        texto->set_text(fmt::format("fps : {:.2f}", frames > 0 ? accum / static_cast<float>(frames) : 0.0f));
        accum = 0.0f;
        frames = 0;
        timeleft = updateInterval;
    }
}

// Registers the nine language tables of one label group, pasting the suffix onto both the name and
// the member: calidad gives calidadEsp, calidadIng and so on. It begins without a dot and ends
// without a semicolon, so it has to be used as .LABELS(...) inside a chain.
#define LABELS(T, F)                                                                                          \
    field(#F "Esp", &T::F##Esp).field(#F "Ing", &T::F##Ing).field(#F "Rus", &T::F##Rus).field(#F "Por", &T::F##Por) \
        .field(#F "Ale", &T::F##Ale).field(#F "Ita", &T::F##Ita).field(#F "Fra", &T::F##Fra)                      \
        .field(#F "Chi", &T::F##Chi).field(#F "Hin", &T::F##Hin)

// The strings are the names the registry knows, so renaming one affects whatever refers to it by
// name. The label rows are registered as fields as well, so the constructor's texts are defaults
// that registered values can replace.
ENGINE_COMPONENT(MenuControl, engine::Behaviour, [](auto& t) {
    t.field("idioma", &MenuControl::idioma)
        .field("menuPrincipal", &MenuControl::menuPrincipal)
        .LABELS(MenuControl, menuPrincipal)
        .field("menuJugar", &MenuControl::menuJugar)
        .LABELS(MenuControl, menuJugar)
        .field("menuAjustes", &MenuControl::menuAjustes)
        .LABELS(MenuControl, menuAjustes)
        .LABELS(MenuControl, dificultad)
        .LABELS(MenuControl, calidad)
        .field("menuSalir", &MenuControl::menuSalir)
        .LABELS(MenuControl, menuSalir)
        .field("menuPrivacidad", &MenuControl::menuPrivacidad)
        .LABELS(MenuControl, menuPrivacidad)
        .field("Menus", &MenuControl::Menus)
        .field("fade", &MenuControl::fade)
        .field("scriptFade", &MenuControl::scriptFade)
        .field("GameScenes", &MenuControl::GameScenes)
        .field("luz", &MenuControl::luz)
        .field("velocidad", &MenuControl::velocidad)
        .field("enFuncion", &MenuControl::enFuncion)
        .field("sonido", &MenuControl::sonido)
        .field("cam", &MenuControl::cam)
        .field("soundTrack", &MenuControl::soundTrack)
        .field("txtIdioma", &MenuControl::txtIdioma)
        .field("NuevoJuego", &MenuControl::NuevoJuego)
        .field("urlPrivacidad", &MenuControl::urlPrivacidad)
        .field("urlFacebook", &MenuControl::urlFacebook)
        .field("urlYoutube", &MenuControl::urlYoutube)
        .field("urlInstagram", &MenuControl::urlInstagram)
        .field("urlVeltrane", &MenuControl::urlVeltrane)
        .method("NuevaPartida", &MenuControl::NuevaPartida)
        .method("BorrarDatos", &MenuControl::BorrarDatos)
        .method("HandleEmpezarJuego", &MenuControl::HandleEmpezarJuego)
        .method("CargarPartida", &MenuControl::CargarPartida)
        .method("Sensibilidad", &MenuControl::Sensibilidad)
        .method("Dificultad", &MenuControl::Dificultad)
        .method("Calidad", &MenuControl::Calidad)
        .method("Idioma", &MenuControl::Idioma)
        .method("Fps", &MenuControl::Fps)
        .method("SalirDelJuego", &MenuControl::SalirDelJuego)
        .method("AceptarPolitica", &MenuControl::AceptarPolitica)
        .method("RechazarPolitica", &MenuControl::RechazarPolitica)
        .method("BorrarPrivacidad", &MenuControl::BorrarPrivacidad)
        .method("MasInformacion", &MenuControl::MasInformacion)
        .method("Facebook", &MenuControl::Facebook)
        .method("Youtube", &MenuControl::Youtube)
        .method("Instagram", &MenuControl::Instagram)
        .method("Veltrane", &MenuControl::Veltrane)
        .method("ClickSound", &MenuControl::ClickSound)
        .method("ControlIdioma", &MenuControl::ControlIdioma)
        .routine("EmpezarJuego", &MenuControl::EmpezarJuego)
        .routine("Blink", &MenuControl::Blink);
});

// The store key dato is itself a field, so the component can be pointed at a different setting
// without a code change.
ENGINE_COMPONENT(menuAjustes, engine::Behaviour, [](auto& t) {
    t.field("menuEs", &menuAjustes::menuEs)
        .field("menuIn", &menuAjustes::menuIn)
        .field("dato", &menuAjustes::dato)
        .field("calidad", &menuAjustes::calidad)
        .field("calidadTex", &menuAjustes::calidadTex)
        .field("panelVideo", &menuAjustes::panelVideo)
        .field("errorPanelVideo", &menuAjustes::errorPanelVideo)
        .method("Idioma", &menuAjustes::Idioma);
});

// Here calidad is the store key for the chosen index, not the quality value.
ENGINE_COMPONENT(menuCalidad, engine::Behaviour, [](auto& t) {
    t.field("calidad", &menuCalidad::calidad).method("Calidad", &menuCalidad::Calidad);
});

// The running sums are registered along with the settings; first_frame_ is not, so the skipped
// first frame stays internal.
ENGINE_COMPONENT(showFPS, engine::Behaviour, [](auto& t) {
    t.field("texto", &showFPS::texto)
        .field("updateInterval", &showFPS::updateInterval)
        .field("accum", &showFPS::accum)
        .field("frames", &showFPS::frames)
        .field("timeleft", &showFPS::timeleft);
});

}  // namespace game
