#include "ads/video_dialog.h"

#include "ads/ad_manager.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "shell/pause_menu.h"
#include "engine/ui/graphic.h"

namespace game {

ManageVideo::ManageVideo() {
    menuIng = {"DO YOU WANT TO SEE A VIDEO TO GET\n",
               "THE VIDEO IS LOADING\nPLEASE WAIT",
               "FAILED TO LOAD\nPLEASE CHECK YOUR INTERNET CONNECTION\nAND TRY AGAIN ",
               "TO RECEIVE YOUR REWARD\nYOU MUST SEE THE FULL VIDEO",
               "NO VIDEO AVAILABLE AT THIS MOMENT\nPLEASE TRY LATER",
               "WATCH VIDEO",
               "TRY AGAIN",
               "TO UNLOCK THE NEXT LEVEL\nYOU MUST WATCH\nTWO VIDEOS"};
    menuEsp = {"¿QUIERES VER UN VIDEO PARA CONSEGUIR\n",
               "EL VIDEO SE ESTÁ CARGANDO\nPOR FAVOR ESPERA",
               "ERROR AL CARGAR\nPRUEBA REVISANDO TU CONEXIÓN\nA INTERNET E INTENTALO DE NUEVO",
               "PARA RECIBIR TU RECOMPENSA DEBES\nVER EL VIDEO COMPLETO",
               "NO HAY VIDEO DISPONIBLE EN ESTE MOMENTO\nPOR FAVOR INTENTA MÁS TARDE",
               "VER VIDEO",
               "INTENTAR DE NUEVO",
               "PARA DESBLOQUEAR\nEL SIGUIENTE NIVEL\nDEBES VER DOS VIDEOS"};
    menuRus = {"ХОЧЕШЬ ПОСМОТРЕТЬ ВИДЕО, ЧТОБЫ ПОЛУЧИТЬ\n",
               "ВИДЕО ЗАГРУЖАЕТСЯ\nПОЖАЛУЙСТА, ПОДОЖДИ",
               "НЕ УДАЛОСЬ ЗАГРУЗИТЬ\nПРОВЕРЬ ПОДКЛЮЧЕНИЕ К ИНТЕРНЕТУ\nИ ПОПРОБУЙ СНОВА",
               "ЧТОБЫ ПОЛУЧИТЬ НАГРАДУ,\nНУЖНО ДОСМОТРЕТЬ ВИДЕО ДО КОНЦА",
               "СЕЙЧАС НЕТ ДОСТУПНЫХ ВИДЕО\nПОПРОБУЙ ПОЗЖЕ",
               "СМОТРЕТЬ ВИДЕО",
               "ПОПРОБОВАТЬ СНОВА",
               "ЧТОБЫ ОТКРЫТЬ\nСЛЕДУЮЩИЙ УРОВЕНЬ,\nПОСМОТРИ ВИДЕО"};
    menuPor = {"QUER VER UM VÍDEO PARA GANHAR\n",
               "O VÍDEO ESTÁ CARREGANDO\nPOR FAVOR, AGUARDE",
               "FALHA AO CARREGAR\nVERIFIQUE SUA CONEXÃO COM A INTERNET\nE TENTE NOVAMENTE",
               "PARA RECEBER SUA RECOMPENSA\nVOCÊ DEVE VER O VÍDEO COMPLETO",
               "NENHUM VÍDEO DISPONÍVEL NO MOMENTO\nTENTE MAIS TARDE",
               "VER VÍDEO",
               "TENTAR NOVAMENTE",
               "PARA DESBLOQUEAR\nO PRÓXIMO NÍVEL\nVOCÊ DEVE VER UM VÍDEO"};
    menuAle = {"MÖCHTEST DU EIN VIDEO ANSEHEN FÜR\n",
               "DAS VIDEO WIRD GELADEN\nBITTE WARTEN",
               "LADEN FEHLGESCHLAGEN\nBITTE PRÜFE DEINE INTERNETVERBINDUNG\nUND VERSUCHE ES ERNEUT",
               "UM DEINE BELOHNUNG ZU ERHALTEN,\nMUSST DU DAS GANZE VIDEO ANSEHEN",
               "ZURZEIT IST KEIN VIDEO VERFÜGBAR\nBITTE VERSUCHE ES SPÄTER",
               "VIDEO ANSEHEN",
               "ERNEUT VERSUCHEN",
               "UM DAS NÄCHSTE LEVEL\nFREIZUSCHALTEN,\nMUSST DU EIN VIDEO ANSEHEN"};
    menuIta = {"VUOI GUARDARE UN VIDEO PER OTTENERE\n",
               "IL VIDEO SI STA CARICANDO\nATTENDI",
               "CARICAMENTO NON RIUSCITO\nCONTROLLA LA CONNESSIONE A INTERNET\nE RIPROVA",
               "PER RICEVERE LA RICOMPENSA\nDEVI GUARDARE IL VIDEO COMPLETO",
               "NESSUN VIDEO DISPONIBILE AL MOMENTO\nRIPROVA PIÙ TARDI",
               "GUARDA VIDEO",
               "RIPROVA",
               "PER SBLOCCARE\nIL LIVELLO SUCCESSIVO\nDEVI GUARDARE UN VIDEO"};
    menuFra = {"VEUX-TU REGARDER UNE VIDÉO POUR OBTENIR\n",
               "LA VIDÉO SE CHARGE\nVEUILLEZ PATIENTER",
               "ÉCHEC DU CHARGEMENT\nVÉRIFIEZ VOTRE CONNEXION INTERNET\nET RÉESSAYEZ",
               "POUR RECEVOIR TA RÉCOMPENSE\nTU DOIS REGARDER LA VIDÉO EN ENTIER",
               "AUCUNE VIDÉO DISPONIBLE POUR LE MOMENT\nRÉESSAYEZ PLUS TARD",
               "REGARDER LA VIDÉO",
               "RÉESSAYER",
               "POUR DÉBLOQUER\nLE NIVEAU SUIVANT\nTU DOIS REGARDER UNE VIDÉO"};
    menuChi = {"你想观看视频来获得\n",
               "视频正在加载\n请稍候",
               "加载失败\n请检查你的网络连接\n然后重试",
               "要获得奖励\n你必须看完整个视频",
               "目前没有可用的视频\n请稍后再试",
               "观看视频",
               "重试",
               "要解锁下一关\n你必须观看\n一个视频"};
    menuHin = {"APAKAH KAMU INGIN MENONTON VIDEO UNTUK MENDAPATKAN\n",
               "VIDEO SEDANG DIMUAT\nMOHON TUNGGU",
               "GAGAL MEMUAT\nPERIKSA KONEKSI INTERNET KAMU\nDAN COBA LAGI",
               "UNTUK MENERIMA HADIAHMU\nKAMU HARUS MENONTON VIDEO SAMPAI SELESAI",
               "TIDAK ADA VIDEO SAAT INI\nSILAKAN COBA LAGI NANTI",
               "TONTON VIDEO",
               "COBA LAGI",
               "UNTUK MEMBUKA\nLEVEL BERIKUTNYA\nKAMU HARUS MENONTON\nSATU VIDEO"};
    // Index order of the language index: English, Spanish, Russian, ...
    tablas_ = {&menuIng, &menuEsp, &menuRus, &menuPor, &menuAle, &menuIta, &menuFra, &menuChi, &menuHin};
}

engine::Object* ManageVideo::hijo(int i) const {
    return i < transform().child_count() ? &transform().child(i)->object() : nullptr;
}

engine::Text* ManageVideo::texto_de(int vista, int h) const {
    engine::Object* v = hijo(vista);
    if (!v || h >= v->transform().child_count()) return nullptr;
    engine::Transform* c = v->transform().child(h);
    return c->child_count() > 0 ? c->child(0)->object().get_component<engine::Text>() : nullptr;
}

void ManageVideo::mostrar(int i, bool on) const {
    if (engine::Object* o = hijo(i)) o->set_active(on);
}

void ManageVideo::start() {
    if (engine::Object* o = world().find_with_tag("publicidad")) ads = o->get_component<Publicidad>();
    lengua_ = apply_language_flag(idioma);
    for (auto* t : tablas_) t->resize(slots);
    rellenar();
}

void ManageVideo::rellenar() {
    const auto& t = actual();
    // View by view: (view, child, slot).
    static constexpr int filas[][3] = {{0, 0, 0}, {0, 1, 5}, {1, 0, 1}, {2, 0, 2}, {2, 1, 6},
                                       {3, 0, 3}, {3, 1, 6}, {4, 0, 4}, {4, 1, 6}};
    for (const auto& f : filas)
        if (engine::Text* x = texto_de(f[0], f[1])) x->set_text(t[static_cast<std::size_t>(f[2])]);
    if (!texto.empty())
        if (engine::Text* x = texto[0].get()) x->set_text(t[7]);
}

void ManageVideo::MsmVerPublicidad(const std::string& word) {
    // The opener's pause is taken here, so closing gives back exactly what was before.
    pausa_.tomar(controlPausa.get());
    if (eventos.size() > 1) eventos[1].invoke();
    if (engine::Text* x = texto_de(0, 0)) x->set_text(actual()[0] + word);
    mostrar(0, true);
    mostrar(5, true);
}

void ManageVideo::MostrarAnuncio() {
    Publicidad* p = ads ? ads.get() : Publicidad::buscar(world());
    if (p && p->videoisReady()) {
        // The scene's rewarded-ad panel answers this ad's reward with its own id.
        RewardAd::reclamarDesdeDialogo();
        p->MostrarVideo();
        return;
    }
    mostrar(0, false);
    const bool online = p && p->CheckInternet();
    mostrar(1, online);
    mostrar(2, !online);
    mostrar(3, false);
    mostrar(4, false);
    mostrar(5, true);
    if (auto* img = get_component<engine::Image>()) img->set_enabled(true);
}

void ManageVideo::Cerrar() {
    if (!pausa_.tomada()) return;
    if (!eventos.empty()) eventos[0].invoke();
    pausa_.devolver();
}

void ManageVideo::CambiarTexto() {
    for (auto* t : tablas_)
        if (t->size() >= slots) (*t)[0] = (*t)[7];
    if (engine::Text* x = texto_de(0, 0)) x->set_text(actual()[0]);
}

ENGINE_COMPONENT(ManageVideo, engine::Behaviour, [](auto& t) {
    t.field("eventos", &ManageVideo::eventos)
        .field("menuEsp", &ManageVideo::menuEsp)
        .field("menuIng", &ManageVideo::menuIng)
        .field("menuRus", &ManageVideo::menuRus)
        .field("menuPor", &ManageVideo::menuPor)
        .field("menuAle", &ManageVideo::menuAle)
        .field("menuIta", &ManageVideo::menuIta)
        .field("menuFra", &ManageVideo::menuFra)
        .field("menuChi", &ManageVideo::menuChi)
        .field("menuHin", &ManageVideo::menuHin)
        .field("texto", &ManageVideo::texto)
        .field("controlPausa", &ManageVideo::controlPausa)
        .field("idioma", &ManageVideo::idioma)
        .method("MsmVerPublicidad", &ManageVideo::MsmVerPublicidad)
        .method("MostrarAnuncio", &ManageVideo::MostrarAnuncio)
        .method("Cerrar", &ManageVideo::Cerrar)
        .method("CambiarTexto", &ManageVideo::CambiarTexto);
});

}  // namespace game
