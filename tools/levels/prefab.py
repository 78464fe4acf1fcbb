"""The player, HUD and services every level has, as the test rooms wire them.

    from levels import prefab
    objects = prefab.objects(1, start=world.CAR_PARK, yaw=world.CAR_PARK_YAW)

`objects(level, start, yaw, ...)` returns the root objects to put into a level's scene (first in its list:
the save state and the ad hub come before anything that listens to them). Everything level-specific
(checkpoint volumes, restore records, the level end, story sequences, enemies, music zones, tip notes)
stays with the level; the helpers at the end build the shapes several levels share.

Keyword arguments (all optional):
    scene      the level's scene name, for the restart after a refused revive (default "nivel-N")
    doctor     id of the level's Doctor object: libreria.Doctor and the enemy positioner's target.
               Without one, libreria.Doctor holds the chase music "persecucion" (its ChaseSound is what
               the grab sequence and the revive drive).
    missions   the hint of each mission, by mission number from 1: a string shows that text in the hint
               view, {"texts": nine strings by language index} shows the one of the player's language
               (with "target": ID it also points the objective arrow at object ID), {"target": ID} alone
               points the arrow, a list is taken as the mission's own event list. Mission 0 shows nothing.
    dead_events  the revive's event list per checkpoint number (`ManageDead.eventos`).
    hud_shown  the inventory and hint buttons shown from the start (default: levels 2 and 3; in level 1
               the tutorial or the checkpoint restore shows them).
    rain       the rain comes onto the screen half a second in (default True).
    opening    keep the camera's short opening that releases it by itself (default False: the level's
               ride, intro or restore releases the camera).
    fade_out   the level fade clears by itself as the level opens (default True; a level whose opening
               fades the picture in itself passes False and the screen stays black until it does).

Wiring notes:
    - Put these objects first in the scene's list: the save state must wake before a restore reads it.
    - A level with the Doctor passes doctor="doctor" and gives the Doctor
      sound={"id": "persecucion", "component": "ChaseSound"}; settle_hud(objs) at the end then hides the
      whole HUD (BUTTONS and the top bar, HUD) for its fatalities.
    - The DROP button (boton-soltar) shows by itself while something can be let go of (BotonSoltar on
      the player): keep it out of the lists of buttons that scripts hide and show (settle_hud does).
    - `ManageDead.eventos[N]` runs when the player is revived at checkpoint N (dead_events, after the
      screen blood's heal); the checkpoint() volumes move its respawn point and number.
    - Screen blood (`intermediario` on "camara"): blood_hit(damage) beside a hit the level deals from
      its events, blood_later(...) for one dealt while the scene is created, blood_heal() with a heal.
    - The tutorial's fields: botonInventario "boton-inventario", botonClue "boton-pista", botonCrouch
      "boton-agachar"; the checkpoint restore's botonInventario / botonClue the same.
    - Music: `ambience(id, clip, volume)` for a level-wide loop (the road), `music_zone(id, clip, pos, size,
      volume, duck=[...])` for a place's own (the house, the station) that fades the wider one out while
      the player is inside; both go into the level end's ambience_ids. Clips: "music/road.wav",
      "music/house.wav", "music/escape.wav" (quiet: 0.1 to 0.25).
    - GuiBotones.dropEvent is empty here: only the fuel can (TakeGas) takes the right hand other than the
      candle, so the level with it binds its drop: fields(objs, "player", "GuiBotones")["dropEvent"] =
      [call(CAN, "HandleDropBidon", component="TakeGas")].
    - A level with a Doctor calls offer_revive_at_game_over(objects) once its objects are all there: each
      fatality then opens the revive offer (the ad panel, with the reward id of ManageDead).
    - Words the player reads go through the HUD's Textos in the nine languages: add_texts(objects,
      texts(nine, id)) for a level's own.
    - The key's USE calls only its entry, which opens no door until a level sets entrada-llave's idPuerta
      to the name of its door's leaf (house.door_name); the entry readies that lock itself once accepted.

The ids the levels wire to:
    player        the player (CharacterController, controlador, motor, GuiBotones, stepFoot,
                  InteractionSystem, IkInteractionControl); tag "Player", layer "Jugador"
      camrig        camera rig animator; poscam, poscam1..3, posback, posmiddleback; mano-de, mano-iz
      camara        the camera: Camera, AudioListener, DoubleVision, cam, ScreenBlood, intermediario
      llama         the candle in the hand (Light, UsandoVela); venda-mano the bandage in the hand
      pospierna, sensores (sensor-0..7), sonidos (soundJugador), cam-sec, caja-ancla
    hud           the HUD canvas (Textos for its labels)
      lluvia        rain on the screen (TextureVideo; StartRainDrop / StopRainDrop)
      joy-area      joystick (myJoystick); joy-base, joy-knob
      boton-correr, boton-saltar, boton-agachar, boton-accion   (BUTTONS); boton-soltar (DROP)
      sangre        damage blood (motor); texto-cansado, texto-lastimado, caja-aviso (push)
      puntero, puntero-texto   the room's own arrow (inactive; mission hints use pista-flecha)
      boton-inventario (BotonInventario), boton-vela (candle button: vela-apagada, vela-indicador),
      encendedor-indicador, panel (the 12-slot inventory: casilla-0..11, icono-KEY, usar-KEY, vista,
      descripcion, titulo), messages mensaje-objeto, mensaje-lleno, texto-no-KEY
      boton-pista   the hint button (MisionManage.VerPublicidad); beside it boton-tienda, the free items
      tienda        the item offers (Store: water and a bandage by the ad panel, a candle by the video dialog)
      misiones      MisionManage: pista-nada, pista-vista (pista-texto, pista-cerrar), pista-flecha
      pista-distancia  the arrow's distance text
      papel-consejo the tip paper the notes show (animator "tip-paper"; hoja-consejo, hoja-consejo-txt)
      boton-tiempo  the tap-mash meter (BotonTimeEvents), inactive
      swipe         swipe detector (swipeControl; swipe-texto "<<  SWIPE LEFT"); animator "story-swipe" with the
                    grab's "left" and the bonnet's "Up" / "raiz" (both show swipe-texto; a level with the
                    bonnet sets swipe-texto's words)
      pantalla-negra  the revive's black screen (SetFade)
      sangre-agarre the grab sequence's blood, inactive
      boton-salir   the way out of a hiding place (botonRopero; hide.botExit), inactive
    libreria      the registry, every field set
    menu-pausa    menuPausa; canvas-pausa (boton-pausa, pausa-panel, pausa-reanudar, ...)
    vela          the candle entry (VelaInventarioUpdate); inventario (ControlInventario)
    parametros, entrada-agua, entrada-venda, entrada-hacha, entrada-martillo, entrada-cuchillo,
    entrada-manguera, entrada-bocina, entrada-bidon, entrada-llave   the inventory entries
    encendedor    the lighter
    restaurar-vela  restores the saved candle 0.1 s in; guardar-inventario: Accion saves every entry
    posicionar (PosicionarEstatico), posicionar-pick (Posicionar), posicionar-objeto (PosicionarObjeto)
    posicionar-enemigo (PosicionarRotar)
    sonido-juego (soundGame), sonido-enemigo (SonidoEnemigo), oyente (ListenerControl)
    persecucion   chase music (AudioSource, SetVolume, ChaseSound)
    papel (Papel), limpiar-texto (CleanText)
    canvas-fade   fade-nivel (the level fade, fade; black at the start, fading out), guardando (saving text)
    punto-guardado  guardarDatos: Guardar(N) saves the inventory (save_inventory()), then checkpoint N
    control-muerte  ManageDead; revivir-aqui its respawn point (at the start)
    canvas-anuncios anuncio (RewardAd, its panel anuncio-panel), dialogo-fondo, dialogo-video (ManageVideo)
    eventos-recompensa (ManageEvent), publicidad (Publicidad), save-load (SaveLoad)
    objetivo      a marker ahead of the start (the room arrow's target)
"""
import copy
import pathlib
import sys

from .common import call, canvas, comp, component, delayed, index, load_scene, marker, obj, rect, show, stretch, walk, zone

_TOOLS = pathlib.Path(__file__).resolve().parent.parent
if str(_TOOLS) not in sys.path:
    sys.path.insert(0, str(_TOOLS))

BUTTONS = ["boton-correr", "boton-saltar", "boton-agachar", "boton-accion"]
# Everything on screen a player can press, with the pause button: what a fatality takes away.
HUD = BUTTONS + ["boton-inventario", "boton-pista", "boton-vela", "boton-pausa"]
REWARD_REVIVE, REWARD_HINT = 1, 2
LABEL = [0.95, 0.95, 0.95, 1]

# Inventory ids: id, key, label, colour, entry component, stackable
ITEMS = [
    (0, "agua", "WATER", [0.3, 0.55, 0.95, 1], "AguaInventario", True),
    (1, "venda", "BANDAGE", [0.95, 0.95, 0.9, 1], "VendaInventario", True),
    (3, "vela", "CANDLE", [1.0, 0.85, 0.55, 1], "VelaInventarioUpdate", True),
    (4, "hacha", "AXE", [0.6, 0.35, 0.2, 1], "HachaInventario", False),
    (5, "martillo", "HAMMER", [0.5, 0.5, 0.55, 1], "MartilloInventario", False),
    (6, "cuchillo", "KNIFE", [0.75, 0.78, 0.8, 1], "CuchilloInventario", False),
    (7, "manguera", "HOSE", [0.2, 0.6, 0.3, 1], "MangueraInventario", False),
    (8, "bocina", "HORN", [0.9, 0.75, 0.2, 1], "BocinaInventario", False),
    (9, "bidon", "FUEL CAN", [0.8, 0.15, 0.1, 1], "BidonInventario", False),
    (10, "llave", "KEY", [0.85, 0.7, 0.3, 1], "llaveInventario", False),
]
ENTRY = {key: ("vela" if key == "vela" else "entrada-" + key) for _, key, *_ in ITEMS}

# Every text a player reads is written in the nine languages, in the order of the language index.
LANGS = ["Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"]


def texts(nine, papel, extra=()):
    """A Textos entry: the nine strings of `nine` written into the Text of object `papel` (and `extra`)."""
    entry = dict(zip(LANGS, nine), papel=txt(papel))
    if extra:
        entry["papelSecundario"] = [txt(e) for e in extra]
    return entry


# The picture of each item (the content generator's icons); the big view's picture when nothing is chosen.
ICONS = {"agua": "icons/water", "venda": "icons/bandage", "vela": "icons/candle", "hacha": "icons/axe",
         "martillo": "icons/hammer", "cuchillo": "icons/knife", "manguera": "icons/hose", "bocina": "icons/horn",
         "bidon": "icons/fuel-can", "llave": "icons/key"}
EMPTY_ITEM = "hud/inventory"
ARROW = "hud/arrow"  # the objective pointer's glyph: it points the way the pointer turns it

NAMES = {
    "agua": ["WATER", "AGUA", "ВОДА", "ÁGUA", "WASSER", "ACQUA", "EAU", "水", "AIR"],
    "venda": ["BANDAGE", "VENDA", "БИНТ", "ATADURA", "VERBAND", "BENDA", "BANDAGE", "绷带", "PERBAN"],
    "vela": ["CANDLE", "VELA", "СВЕЧА", "VELA", "KERZE", "CANDELA", "BOUGIE", "蜡烛", "LILIN"],
    "hacha": ["AXE", "HACHA", "ТОПОР", "MACHADO", "AXT", "ASCIA", "HACHE", "斧头", "KAPAK"],
    "martillo": ["HAMMER", "MARTILLO", "МОЛОТОК", "MARTELO", "HAMMER", "MARTELLO", "MARTEAU", "锤子", "PALU"],
    "cuchillo": ["KNIFE", "CUCHILLO", "НОЖ", "FACA", "MESSER", "COLTELLO", "COUTEAU", "刀", "PISAU"],
    "manguera": ["HOSE", "MANGUERA", "ШЛАНГ", "MANGUEIRA", "SCHLAUCH", "TUBO", "TUYAU", "软管", "SELANG"],
    "bocina": ["HORN", "BOCINA", "ГУДОК", "BUZINA", "HUPE", "CLACSON", "KLAXON", "喇叭", "KLAKSON"],
    "bidon": ["FUEL CAN", "BIDÓN", "КАНИСТРА", "GALÃO", "KANISTER", "TANICA", "BIDON", "燃料桶", "JERIKEN"],
    "llave": ["KEY", "LLAVE", "КЛЮЧ", "CHAVE", "SCHLÜSSEL", "CHIAVE", "CLÉ", "钥匙", "KUNCI"],
}
# The entries' descriptions, by language index (the hammer's entry reads only the first two).
DESCRIPTIONS = {
    "agua": ["A bottle of water. Drink it when you are tired.", "Una botella de agua. Bébela cuando estés cansado.",
             "Бутылка воды. Выпей её, когда устанешь.", "Uma garrafa de água. Beba quando estiver cansado.",
             "Eine Flasche Wasser. Trink sie, wenn du müde bist.", "Una bottiglia d'acqua. Bevila quando sei stanco.",
             "Une bouteille d'eau. Bois-la quand tu es fatigué.", "一瓶水。累的时候喝。",
             "Sebotol air. Minumlah saat kamu lelah."],
    "venda": ["A bandage. Use it when you are hurt.", "Una venda. Úsala cuando estés herido.",
              "Бинт. Перевяжи рану, когда ранен.", "Uma atadura. Use quando estiver ferido.",
              "Ein Verband. Leg ihn an, wenn du verletzt bist.", "Una benda. Usala quando sei ferito.",
              "Un bandage. Utilise-le quand tu es blessé.", "一卷绷带。受伤时使用。",
              "Perban. Gunakan saat kamu terluka."],
    "vela": ["A spare candle. It burns for a while.", "Una vela de repuesto. Arde un buen rato.",
             "Запасная свеча. Горит довольно долго.", "Uma vela de reserva. Queima por um bom tempo.",
             "Eine Ersatzkerze. Sie brennt eine Weile.", "Una candela di scorta. Brucia per un po'.",
             "Une bougie de rechange. Elle brûle un bon moment.", "一支备用蜡烛。能燃烧一段时间。",
             "Lilin cadangan. Menyala cukup lama."],
    "hacha": ["An axe. It breaks boards.", "Un hacha. Rompe tablas.", "Топор. Им можно разбить доски.",
              "Um machado. Quebra tábuas.", "Eine Axt. Damit zerschlägt man Bretter.", "Un'ascia. Rompe le assi.",
              "Une hache. Elle brise les planches.", "一把斧头。能劈开木板。", "Kapak. Bisa menghancurkan papan."],
    "martillo": ["A hammer.", "Un martillo.", "Молоток.", "Um martelo.", "Ein Hammer.", "Un martello.", "Un marteau.",
                 "一把锤子。", "Palu."],
    "cuchillo": ["A knife. It cuts the bonnet's cable.", "Un cuchillo. Corta el cable del capó.",
                 "Нож. Им можно перерезать трос капота.", "Uma faca. Corta o cabo do capô.",
                 "Ein Messer. Es durchtrennt den Zug der Motorhaube.", "Un coltello. Taglia il cavo del cofano.",
                 "Un couteau. Il coupe le câble du capot.", "一把刀。能割断引擎盖的拉索。",
                 "Pisau. Bisa memotong kabel kap mesin."],
    "manguera": ["A hose. It carries fuel into a barrel.", "Una manguera. Lleva combustible a un barril.",
                 "Шланг. По нему можно перелить топливо в бочку.", "Uma mangueira. Leva combustível até um barril.",
                 "Ein Schlauch. Damit füllt man Treibstoff in ein Fass.", "Un tubo. Porta il carburante in un barile.",
                 "Un tuyau. Il amène le carburant dans un tonneau.", "一根软管。能把燃料灌进桶里。",
                 "Selang. Untuk mengalirkan bahan bakar ke tong."],
    "bocina": ["A horn. It goes back on its mount.", "Una bocina. Va de vuelta en su soporte.",
               "Гудок. Его место — на креплении.", "Uma buzina. Ela volta para o seu suporte.",
               "Eine Hupe. Sie gehört an ihre Halterung.", "Un clacson. Va rimesso sul suo supporto.",
               "Un klaxon. Il se remet sur son support.", "一个喇叭。它该装回支架上。",
               "Klakson. Tempatnya di dudukannya."],
    "bidon": ["A fuel can. The generator needs it.", "Un bidón de combustible. El generador lo necesita.",
              "Канистра с топливом. Она нужна генератору.", "Um galão de combustível. O gerador precisa dele.",
              "Ein Benzinkanister. Der Generator braucht ihn.", "Una tanica di carburante. Serve al generatore.",
              "Un bidon d'essence. Le générateur en a besoin.", "一桶燃料。发电机需要它。",
              "Jeriken bahan bakar. Generator membutuhkannya."],
    "llave": ["A key. It opens a door.", "Una llave. Abre una puerta.", "Ключ. Он открывает дверь.",
              "Uma chave. Ela abre uma porta.", "Ein Schlüssel. Er öffnet eine Tür.", "Una chiave. Apre una porta.",
              "Une clé. Elle ouvre une porte.", "一把钥匙。能打开一扇门。", "Kunci. Bisa membuka sebuah pintu."],
}
REFUSALS = [
    ("mensaje-objeto", "MensajeObjeto", ["You cannot carry more of these", "No puedes llevar más de estos",
                                         "Больше таких не унести", "Você não pode carregar mais destes",
                                         "Davon kannst du nicht mehr tragen", "Non puoi portarne altri",
                                         "Tu ne peux pas en porter plus", "这种东西你带不了更多了",
                                         "Kamu tidak bisa membawa lebih banyak lagi"]),
    ("mensaje-lleno", "MensajeInventarioLleno", ["The inventory is full", "El inventario está lleno", "Инвентарь полон",
                                                 "O inventário está cheio", "Das Inventar ist voll",
                                                 "L'inventario è pieno", "L'inventaire est plein", "物品栏已满",
                                                 "Inventaris penuh"]),
    ("texto-no-agua", "TextoNoAgua", ["You are not tired", "No estás cansado", "Ты не устал", "Você não está cansado",
                                      "Du bist nicht müde", "Non sei stanco", "Tu n'es pas fatigué", "你并不累",
                                      "Kamu tidak lelah"]),
    ("texto-no-venda", "TextoNoVenda", ["You are not hurt", "No estás herido", "Ты не ранен", "Você não está ferido",
                                        "Du bist nicht verletzt", "Non sei ferito", "Tu n'es pas blessé", "你没有受伤",
                                        "Kamu tidak terluka"]),
    ("texto-no-hacha", "TextoNoHacha", ["The axe is no use here", "El hacha no sirve aquí", "Топор здесь не поможет",
                                        "O machado não serve aqui", "Die Axt nützt hier nichts", "L'ascia qui non serve",
                                        "La hache ne sert à rien ici", "斧头在这里没用", "Kapak tidak berguna di sini"]),
    ("texto-no-manguera", "TextoNoManguera", ["The hose is no use here", "La manguera no sirve aquí",
                                              "Шланг здесь не поможет", "A mangueira não serve aqui",
                                              "Der Schlauch nützt hier nichts", "Il tubo qui non serve",
                                              "Le tuyau ne sert à rien ici", "软管在这里没用",
                                              "Selang tidak berguna di sini"]),
    ("texto-no-cuchillo", "TextoNoCuchillo", ["The knife is no use here", "El cuchillo no sirve aquí",
                                              "Нож здесь не поможет", "A faca não serve aqui", "Das Messer nützt hier nichts",
                                              "Il coltello qui non serve", "Le couteau ne sert à rien ici", "刀在这里没用",
                                              "Pisau tidak berguna di sini"]),
    ("texto-no-bidon", "TextoNoBidon", ["The fuel can is no use here", "El bidón no sirve aquí",
                                        "Канистра здесь не поможет", "O galão não serve aqui",
                                        "Der Kanister nützt hier nichts", "La tanica qui non serve",
                                        "Le bidon ne sert à rien ici", "燃料桶在这里没用", "Jeriken tidak berguna di sini"]),
    ("texto-no-bocina", "TextoNoBocina", ["The horn is no use here", "La bocina no sirve aquí", "Гудок здесь не поможет",
                                          "A buzina não serve aqui", "Die Hupe nützt hier nichts",
                                          "Il clacson qui non serve", "Le klaxon ne sert à rien ici", "喇叭在这里没用",
                                          "Klakson tidak berguna di sini"]),
    ("texto-no-llave", "TextoNoLlave", ["The key does not fit here", "La llave no entra aquí", "Ключ сюда не подходит",
                                        "A chave não serve aqui", "Der Schlüssel passt hier nicht",
                                        "La chiave qui non entra", "La clé ne rentre pas ici", "钥匙插不进这里",
                                        "Kuncinya tidak cocok di sini"])]
# The barrel's three refusals (no fuel and no hose; the hose alone; the fuel alone), for the level with it.
BARREL = [["It needs fuel and something to pour it with", "Necesita combustible y algo con qué verterlo",
           "Нужно топливо и чем его налить", "Precisa de combustível e de algo para despejá-lo",
           "Es braucht Treibstoff und etwas zum Einfüllen", "Servono carburante e qualcosa per versarlo",
           "Il faut du carburant et de quoi le verser", "需要燃料，还需要能把它倒进去的东西",
           "Perlu bahan bakar dan sesuatu untuk menuangkannya"],
          ["The hose alone is no use: there is no fuel", "La manguera sola no sirve: no hay combustible",
           "Одного шланга мало: нет топлива", "Só a mangueira não adianta: não há combustível",
           "Der Schlauch allein nützt nichts: Es gibt keinen Treibstoff", "Il tubo da solo non basta: manca il carburante",
           "Le tuyau seul ne sert à rien : il n'y a pas de carburant", "光有软管没用：没有燃料",
           "Selang saja tidak cukup: tidak ada bahan bakar"],
          ["There is fuel, but nothing to pour it with", "Hay combustible, pero nada con qué verterlo",
           "Топливо есть, но нечем его налить", "Há combustível, mas nada para despejá-lo",
           "Treibstoff ist da, aber nichts zum Einfüllen", "Il carburante c'è, ma niente per versarlo",
           "Il y a du carburant, mais rien pour le verser", "有燃料，但没有东西能把它倒进去",
           "Ada bahan bakar, tapi tidak ada alat untuk menuangkannya"]]
CLOSE = ["CLOSE", "CERRAR", "ЗАКРЫТЬ", "FECHAR", "SCHLIESSEN", "CHIUDI", "FERMER", "关闭", "TUTUP"]
GET_OUT = ["GET OUT", "SALIR", "ВЫЙТИ", "SAIR", "RAUS", "ESCI", "SORTIR", "出来", "KELUAR"]
LABELS = {  # the HUD's own words
    "boton-inventario-texto": ["INVENTORY", "INVENTARIO", "ИНВЕНТАРЬ", "INVENTÁRIO", "INVENTAR", "INVENTARIO",
                               "INVENTAIRE", "物品栏", "INVENTARIS"],
    "boton-vela-texto": NAMES["vela"],
    "titulo": ["YOUR ITEMS", "TUS OBJETOS", "ТВОИ ВЕЩИ", "SEUS ITENS", "DEINE SACHEN", "I TUOI OGGETTI", "TES OBJETS",
               "你的物品", "BARANG-BARANGMU"],
    "boton-salir-texto": GET_OUT,
    "pista-cerrar-txt": ["OK", "OK", "ОК", "OK", "OK", "OK", "OK", "好的", "OKE"],
    "boton-tiempo-texto": ["TAP!", "¡TOCA!", "ЖМИ!", "TOQUE!", "TIPPEN!", "TOCCA!", "TAPE !", "点击！", "KETUK!"],
    "swipe-texto": ["<<  SWIPE LEFT", "<<  DESLIZA A LA IZQUIERDA", "<<  СМАХНИ ВЛЕВО", "<<  DESLIZE PARA A ESQUERDA",
                    "<<  NACH LINKS WISCHEN", "<<  SCORRI A SINISTRA", "<<  GLISSE VERS LA GAUCHE", "<<  向左滑动",
                    "<<  GESER KE KIRI"],
    "pausa-fps-txt": ["FPS", "FPS", "КАДР/С", "FPS", "FPS", "FPS", "IPS", "帧率", "FPS"],
}


REWARD_WATER, REWARD_BANDAGE, REWARD_CANDLE = 3, 4, 5
# What the rewarded-ad panel asks, by the index of its Textos entry (Ejecutar writes one before an opening).
ASK_REVIVE, ASK_WATER, ASK_BANDAGE = 0, 1, 2
ASKS = [
    ["WATCH A VIDEO TO\nCARRY ON?", "¿VER UN VIDEO PARA\nSEGUIR?", "ПОСМОТРЕТЬ ВИДЕО,\nЧТОБЫ ПРОДОЛЖИТЬ?",
     "ASSISTIR A UM VÍDEO PARA\nCONTINUAR?", "EIN VIDEO ANSEHEN,\nUM WEITERZUSPIELEN?", "GUARDARE UN VIDEO PER\nCONTINUARE?",
     "REGARDER UNE VIDÉO POUR\nCONTINUER ?", "观看视频\n继续游戏？", "TONTON VIDEO UNTUK\nMELANJUTKAN?"],
    ["WATCH A VIDEO TO GET\nA BOTTLE OF WATER?", "¿VER UN VIDEO PARA CONSEGUIR\nUNA BOTELLA DE AGUA?",
     "ПОСМОТРЕТЬ ВИДЕО И ПОЛУЧИТЬ\nБУТЫЛКУ ВОДЫ?", "ASSISTIR A UM VÍDEO PARA GANHAR\nUMA GARRAFA DE ÁGUA?",
     "EIN VIDEO ANSEHEN FÜR\nEINE FLASCHE WASSER?", "GUARDARE UN VIDEO PER AVERE\nUNA BOTTIGLIA D'ACQUA?",
     "REGARDER UNE VIDÉO POUR AVOIR\nUNE BOUTEILLE D'EAU ?", "观看视频\n获得一瓶水？", "TONTON VIDEO UNTUK MENDAPAT\nSEBOTOL AIR?"],
    ["WATCH A VIDEO TO GET\nA BANDAGE?", "¿VER UN VIDEO PARA CONSEGUIR\nUNA VENDA?", "ПОСМОТРЕТЬ ВИДЕО И ПОЛУЧИТЬ\nБИНТ?",
     "ASSISTIR A UM VÍDEO PARA GANHAR\nUMA ATADURA?", "EIN VIDEO ANSEHEN FÜR\nEINEN VERBAND?",
     "GUARDARE UN VIDEO PER AVERE\nUNA BENDA?", "REGARDER UNE VIDÉO POUR AVOIR\nUN BANDAGE ?", "观看视频\n获得一卷绷带？",
     "TONTON VIDEO UNTUK MENDAPAT\nPERBAN?"],
]
AD_WORDS = {
    "anuncio-ver-txt": ["WATCH VIDEO", "VER VIDEO", "СМОТРЕТЬ ВИДЕО", "ASSISTIR VÍDEO", "VIDEO ANSEHEN", "GUARDA VIDEO",
                        "VOIR LA VIDÉO", "观看视频", "TONTON VIDEO"],
    "anuncio-cargando-txt": ["LOADING THE VIDEO...", "CARGANDO EL VIDEO...", "ЗАГРУЗКА ВИДЕО...", "CARREGANDO O VÍDEO...",
                             "VIDEO WIRD GELADEN...", "CARICAMENTO DEL VIDEO...", "CHARGEMENT DE LA VIDÉO...", "视频加载中……",
                             "MEMUAT VIDEO..."],
    "anuncio-sin-internet-txt": ["NO INTERNET CONNECTION\nCHECK IT AND TRY AGAIN", "SIN CONEXIÓN A INTERNET\nREVÍSALA E INTÉNTALO DE NUEVO",
                                 "НЕТ ПОДКЛЮЧЕНИЯ К ИНТЕРНЕТУ\nПРОВЕРЬ ЕГО И ПОПРОБУЙ СНОВА",
                                 "SEM CONEXÃO COM A INTERNET\nVERIFIQUE E TENTE DE NOVO",
                                 "KEINE INTERNETVERBINDUNG\nPRÜFE SIE UND VERSUCH ES ERNEUT",
                                 "NESSUNA CONNESSIONE A INTERNET\nCONTROLLALA E RIPROVA",
                                 "PAS DE CONNEXION INTERNET\nVÉRIFIE-LA ET RÉESSAIE", "没有网络连接\n请检查后重试",
                                 "TIDAK ADA KONEKSI INTERNET\nPERIKSA DAN COBA LAGI"],
    "anuncio-reintentar-txt": ["TRY AGAIN", "INTENTAR DE NUEVO", "ПОПРОБОВАТЬ СНОВА", "TENTAR DE NOVO", "NOCHMAL VERSUCHEN",
                               "RIPROVA", "RÉESSAYER", "重试", "COBA LAGI"],
}
# The video dialog's question for the candle: its own first line in each language, then the candle.
CANDLE_ASK = ["DO YOU WANT TO SEE A VIDEO TO GET\nA CANDLE?", "¿QUIERES VER UN VIDEO PARA CONSEGUIR\nUNA VELA?",
              "ХОЧЕШЬ ПОСМОТРЕТЬ ВИДЕО, ЧТОБЫ ПОЛУЧИТЬ\nСВЕЧУ?", "QUER VER UM VÍDEO PARA GANHAR\nUMA VELA?",
              "MÖCHTEST DU EIN VIDEO ANSEHEN FÜR\nEINE KERZE?", "VUOI GUARDARE UN VIDEO PER OTTENERE\nUNA CANDELA?",
              "VEUX-TU REGARDER UNE VIDÉO POUR OBTENIR\nUNE BOUGIE ?", "你想观看视频来获得\n一支蜡烛？",
              "APAKAH KAMU INGIN MENONTON VIDEO UNTUK MENDAPATKAN\nSEBATANG LILIN?"]
SHOP_WORDS = {
    "boton-tienda-txt": ["FREE ITEMS", "GRATIS", "БЕСПЛАТНО", "GRÁTIS", "GRATIS", "GRATIS", "GRATUIT", "免费物品", "GRATIS"],
    "tienda-titulo": ["FREE ITEMS FOR A VIDEO", "OBJETOS GRATIS POR UN VIDEO", "ВЕЩИ ЗА ПРОСМОТР ВИДЕО",
                      "ITENS GRÁTIS POR UM VÍDEO", "GRATIS-SACHEN FÜR EIN VIDEO", "OGGETTI GRATIS PER UN VIDEO",
                      "OBJETS GRATUITS CONTRE UNE VIDÉO", "看视频领免费物品", "BARANG GRATIS DENGAN VIDEO"],
    "oferta-agua-txt": NAMES["agua"], "oferta-venda-txt": NAMES["venda"], "oferta-vela-txt": NAMES["vela"],
    "tienda-cerrar-txt": CLOSE,
}


def ref(id_, component):
    return {"id": id_, "component": component}


def txt(id_):
    return ref(id_, "Text")


# ---- small UI builders (anchored rect + components) ----------------------------------------------

def ui(id_, name, pos, size, components=(), children=(), active=True, anchor=(0.5, 0.5)):
    o = {"id": id_, "name": name, "components": [rect(pos, size, anchor)] + list(components),
         "children": list(children)}
    if not active:
        o["active"] = False
    return o


def image(color, **kw):
    return comp("Image", color=list(color), **kw)


def text(s, size=22, color=(1, 1, 1, 1), align="middle_center", target=False):
    return comp("Text", text=s, font_size=size, color=list(color), alignment=align, raycast_target=target)


def label(id_, s, size=24, pos=(0, 0), box=(600, 60), anchor=(0.5, 0.5), color=(1, 1, 1, 1), active=True):
    return ui(id_, "".join(p.capitalize() for p in id_.split("-")), pos, box, [text(s, size, color)], active=active,
              anchor=anchor)


def button(id_, pos, on_click, box=(320, 64), size=28, anchor=(0.5, 0.5), caption="", active=True,
           color=(0.22, 0.22, 0.26, 0.95)):
    return ui(id_, "".join(p.capitalize() for p in id_.split("-")), pos, box,
              [image(color), comp("Button", on_click=on_click)],
              [ui(id_ + "-txt", "Texto", (0, 0), box, [text(caption, size, LABEL)])], active=active, anchor=anchor)


def panel(id_, children, pos=(0, 0), box=(760, 400), color=(0.04, 0.04, 0.06, 0.96), active=False):
    return obj(id_, active=active, components=[rect(pos, box), image(color)], children=children)


def hide(objects, ids):
    for o in objects:
        if o["id"] in ids:
            o["active"] = False
        hide(o.get("children", []), ids)


# ---- the player ------------------------------------------------------------------------------------


def _player(room, start, yaw, opening):
    player = copy.deepcopy(index(room["objects"])["player"])
    player["position"] = list(start)
    player["rotation"] = [0, yaw, 0]
    player["components"] += [
        comp("InteractionSystem", bones=["mano-iz", "mano-de", "mano-iz", "mano-iz", "mano-iz"]),
        comp("IkInteractionControl", effectors=[0, 1], interactionSystem="player"),
        comp("BotonSoltar", boton="boton-soltar"),
    ]
    ids = index(player)
    # Gravel (the track, the barn) and carpet (the house's rugs) have steps of their own.
    foot = next(c for c in player["components"] if c["type"] == "stepFoot")["fields"]
    for key, clips in (("grava", "gravel"), ("alfombra", "carpet")):
        foot[key] = ["foot/%s-%d" % (clips, k) for k in range(1, 5)]
        foot[key + "Run"] = ["foot/%s-run-%d" % (clips, k) for k in range(1, 5)]
    # The candle in the hand: off until lit. It rides on the camera, low and right of the middle, so it
    # keeps its place in the view whatever the pitch and stays clear of the buttons; the flame is an
    # additive teardrop in a halo of short-lived glowing motes that flicker with it.
    llama = ids["llama"]
    llama["active"] = False
    llama["position"] = [0.035, -0.058, 0.18]
    light = llama["components"][0]["fields"]
    light.update({"intensity": 0, "range": 0, "color": [0.5, 0.29, 0.11]})
    third = 1 / 2.5  # the player is drawn at 2.5 times: children in real sizes
    llama["children"] = llama.get("children", []) + [
        obj("llama-cera", "Cera", position=[0, -0.054, 0], scale=[third] * 3, components=[
            comp("MeshRenderer", mesh="meshes/props/candle.obj",
                 material={"color": [0.93, 0.88, 0.76], "emission": [0.22, 0.14, 0.06, 1]})]),
        obj("llama-mano", "Mano", position=[0, -0.042, 0], scale=[third] * 3, components=[
            comp("MeshRenderer", mesh="meshes/player/hand.obj", material={"color": [0.62, 0.47, 0.38]})]),
        obj("llama-fuego", "Fuego", position=[0, 0.0, 0], scale=[third * 0.9] * 3, components=[
            comp("MeshRenderer", mesh="meshes/props/flame.obj",
                 material={"color": [1, 0.72, 0.32, 0.9], "emission": [1, 0.6, 0.22, 1], "blend": "additive", "lit": False}),
            comp("LensFlare", brightness=0.16, color=[1, 0.62, 0.28, 1])]),
        obj("llama-halo", "Halo", position=[0, 0.006, 0], rotation=[-90, 0, 0], components=[
            comp("ParticleSystem", max_particles=24, rate=70, lifetime=0.12, speed=0.06, size=0.045, shape_angle=15,
                 gravity=-0.4, color=[1, 0.55, 0.2, 0.32], blend="additive")])]
    llama["components"].append(comp("UsandoVela", control="player", Libreria="libreria", thisObj="llama",
                                    luz=ref("llama", "Light")))
    ids["camrig"]["children"].remove(llama)
    ids["camara"].setdefault("children", []).append(llama)
    # The player's own sleeves: below the view until the player looks down.
    brazos = ids["brazos"]
    brazos.update({"position": [0, 0, 0], "scale": [third] * 3})
    brazos["components"][0]["fields"]["mesh"] = "meshes/player/arms.obj"
    looks = component(player, "controlador")["fields"]["mat"]
    looks[0] = {"color": [0.16, 0.17, 0.2]}
    brazos["components"][0]["fields"]["material"] = dict(looks[0])
    ids["camrig"]["children"].append(
        obj("venda-mano", "VendaEnMano", position=[0, -0.15, 0.3], scale=[0.08, 0.08, 0.08], active=False,
            components=[comp("MeshRenderer", mesh="box", material={"color": [0.95, 0.95, 0.9]})]))
    camara = ids["camara"]
    if not opening:
        camara["components"] = [c for c in camara["components"] if c["type"] != "Animator"]
    camara["components"] += [comp("ScreenBlood"), comp("intermediario", blood=ref("camara", "ScreenBlood"))]
    return player


# ---- the HUD ---------------------------------------------------------------------------------------

def _message(id_, name, s):
    # A line that hides itself 2 s after it is shown.
    return ui(id_, name, (0, 160), (700, 50), [
        text(s, 26, (1, 0.85, 0.6, 1)),
        comp("onEnable", eventos=[[call(id_, "Accion", None, "Eventos")]]),
        comp("Eventos", eventos=[{"tiempo": 2.0, "evento": [call(id_, "SetActive", False)]}])], active=False)


def _inventory_panel():
    slots = [ui("casilla-%d" % k, "Casilla%d" % k, (-165 + 110 * (k % 4), 110 - 110 * (k // 4)), (100, 100),
                [image([0.25, 0.25, 0.28, 0.9], raycast_target=False)]) for k in range(12)]
    groups = ["usar-" + key for _, key, *_ in ITEMS]
    icons, uses = [], []
    for _, key, name, color, entry, stack in ITEMS:
        title = name.title().replace(" ", "")
        # The picture, its name below it and the count at its top right, light on the picture's dark plate.
        children = [ui("icono-%s-texto" % key, "Texto", (0, -38), (100, 22), [text(name, 14, LABEL)])]
        if stack:
            children.append(ui("icono-%s-cantidad" % key, "Cantidad", (32, 32), (40, 30), [text("0", 20, (1, 0.9, 0.6, 1))]))
        pick = [call(ENTRY[key], "Click", None, entry)] + [call(g, "SetActive", g == "usar-" + key) for g in groups]
        icons.append(ui("icono-" + key, "Icono" + title, (0, 0), (90, 90),
                        [image([1, 1, 1, 1], sprite=ICONS[key]), comp("Button", on_click=pick)], children, active=False))
        use = [call(ENTRY[key], "Usar", None, entry)]
        if key == "vela":  # the candle's USE takes it up and closes the panel
            use = [call("vela", "SacarVela", None, entry), call("boton-inventario", "Inventario", None, "BotonInventario")]
        if key == "venda":  # the blood on the screen heals with the wound
            use += blood_heal()
        uses.append(ui("usar-" + key, "Usar" + title, (300, -200), (200, 60), [], [
            ui("usar-%s-boton" % key, "Usar%sBoton" % title, (0, 0), (200, 60),
               [image([0.35, 0.3, 0.2, 1]), comp("Button", on_click=use)],
               [ui("usar-%s-texto" % key, "Texto", (0, 0), (200, 40), [text("USE", 26)])])], active=False))
    # Closed at the start: the inventory button opens it.
    return ui("panel", "PanelInventario", (0, 0), (1000, 560), [image([0.05, 0.05, 0.07, 0.92])], [
        ui("rejilla", "Rejilla", (-220, 20), (460, 350), [], slots + icons),
        ui("vista", "VistaGrande", (300, 100), (220, 220), [image([1, 1, 1, 1], sprite=EMPTY_ITEM)]),
        ui("descripcion", "Descripcion", (300, -60), (380, 100), [text("", 20)]),
        ui("titulo", "Titulo", (0, 240), (400, 40), [text("YOUR ITEMS", 28)]),
        *uses], active=False)


def arrow_to(target):
    """The hint's objective arrow on object `target`, shown."""
    return [call("pista-flecha", "PointerTarget", {"object": target}, "pointer"),
            call("pista-flecha", "StartTargetPointer", component="pointer")]


def _missions_view(missions):
    eventos = [[]]
    words = []  # the hints written in the player's language, one Textos entry each
    for m in missions:
        if isinstance(m, str):
            eventos.append([show("pista-vista"), call("pista-texto", "set_text", m, "Text")])
        elif isinstance(m, dict) and "texts" in m:
            eventos.append([show("pista-vista"), call("pista-palabras", "Ejecutar", len(words), "Textos")]
                           + (arrow_to(m["target"]) if "target" in m else []))
            words.append(texts(m["texts"], "pista-texto"))
        elif isinstance(m, dict):
            eventos.append([call("misiones", "MostrarUbicacion", {"object": m["target"]}, "MisionManage")])
        else:
            eventos.append(list(m))
    vista = panel("pista-vista", [
        label("pista-texto", "", 26, (0, 20), (640, 120)),
        button("pista-cerrar", (0, -70), [show("pista-vista", False),
                                          call("player", "set_bool_false", "forceIdle", "Animator")], (200, 56),
               caption="OK"),
    ], pos=(0, 150), box=(680, 220))
    flecha = obj("pista-flecha", components=[rect(amin=(0, 0)), comp("pointer", canvas="hud", cam="camara",
                                                                      texto="pista-distancia")], children=[
        obj("pista-flecha-img", active=False, components=[rect(size=(40, 40)), image([0.3, 0.9, 1, 0.95], sprite=ARROW)])])
    # Child 1 is the hint view, child 2 the arrow.
    return obj("misiones", "MisionManage", components=[stretch(), comp(
        "MisionManage", rewardAd=ref("anuncio", "RewardAd"), Libreria=ref("libreria", "libreria"),
        infoToShow=txt("anuncio-info"), idReward=REWARD_HINT, eventos=eventos)],
        children=[obj("pista-nada", components=[rect()]), vista, flecha]
        + ([obj("pista-palabras", components=[comp("Textos", textos=words)])] if words else []))


def _hud(room, missions, hud_shown):
    hud = copy.deepcopy(index(room["objects"])["hud"])
    # The room's own arrow points at its objective all the time; the mission hints drive theirs.
    hide([hud], {"puntero", "puntero-texto", "caja-aviso", "boton-soltar"})
    # DROP goes by what there is to let go of (BotonSoltar), with a glyph of its own.
    soltar = index(hud)["boton-soltar"]
    for c in soltar["components"]:
        if c["type"] == "Button":
            c["fields"]["on_click"] = [call("player", "Soltar", component="BotonSoltar")]
    rain = obj("lluvia", "Lluvia", components=[
        stretch(), image([1, 1, 1, 0], sprite="overlays/rain-0", raycast_target=False),
        comp("TextureVideo", video=ref("lluvia", "Image"), MenuPausa=ref("menu-pausa", "menuPausa"),
             frames=["overlays/rain-%d" % k for k in range(8)])])
    hud["children"].insert(0, rain)
    # The damage blood right over the rain, under the buttons: with nothing drawn between them and
    # the 3D image, both are drawn into it at the quality's smaller size.
    blood = next((c for c in hud["children"] if c.get("id") == "sangre"), None)
    if blood:
        hud["children"].remove(blood)
        hud["children"].insert(1, blood)
    hud["children"] += [
        ui("boton-inventario", "BotonInventario", (110, -50), (180, 60), [
            image([0.2, 0.2, 0.25, 0.85]),
            comp("Button", on_click=[call("boton-inventario", "Inventario", None, "BotonInventario")]),
            comp("BotonInventario", inventario="panel", Pausa="menu-pausa", joy=ref("joy-area", "myJoystick"),
                 boton=ref("player", "GuiBotones"), control="player", Libreria="libreria",
                 Obj=["boton-vela", "boton-saltar", "boton-agachar"], camara="camara")],
           [ui("boton-inventario-icono", "Icono", (-62, 0), (52, 52), [image([1, 1, 1, 0.9], sprite="hud/inventory",
                                                                              raycast_target=False)]),
            ui("boton-inventario-texto", "Texto", (24, 0), (130, 40), [text("INVENTORY", 20)])], anchor=(0, 1),
           active=hud_shown),
        # The word lies on the button, so a press on it (or a replay's click-text) is the button's.
        ui("boton-vela", "BotonVela", (-250, 365), (96, 120), [
            image([0.15, 0.12, 0.1, 0.8]),
            comp("Button", on_click=[call("vela", "handleVelaBoton", None, "VelaInventarioUpdate")])],
           [ui("vela-apagada", "VelaApagada", (0, 14), (40, 70), [image([0.6, 0.6, 0.55, 1])]),
            ui("vela-indicador", "VelaIndicador", (0, 14), (40, 70),
               [image([1, 0.6, 0.15, 1], type="filled", fill_method="vertical", fill_amount=1.0)], active=False),
            ui("boton-vela-texto", "Texto", (0, -43), (96, 28), [text("CANDLE", 18)])],
           active=False, anchor=(1, 0)),
        ui("encendedor-indicador", "EncendedorIndicador", (-360, 380), (30, 60),
           [image([0.9, 0.8, 0.3, 1], type="filled", fill_method="vertical")], active=False, anchor=(1, 0)),
    ]
    # The objective arrow and its distance under the panels that open over the game: the inventory
    # here, the examine view and the pause menu after.
    hud["children"] += [obj("pista-distancia", components=[rect(size=(120, 30)), text("", 20, LABEL)]),
                        _missions_view(missions)]
    hud["children"].append(_inventory_panel())
    hud["children"] += [
        _hint_button(hud_shown),
        _shop(),
        obj("papel-consejo", "PapelConsejo", components=[rect((0, 170), (620, 300), (0.5, 0)),
                                                         comp("Animator", controller="tip-paper")],
            children=[obj("hoja-consejo", "Hoja", components=[rect((0, -600), (600, 280)),
                                                              image([0.93, 0.89, 0.78, 0.97])],
                          children=[obj("hoja-consejo-txt", components=[
                              stretch(), text("", 24, (0.15, 0.1, 0.05, 1))])])]),
        ui("boton-tiempo", "BotonTiempo", (0, -200), (160, 160), [
            image([0.8, 0.3, 0.2, 0.85], raycast_target=True),
            comp("Button", on_click=[call("boton-tiempo", "click", None, "BotonTimeEvents")]), comp("BotonTimeEvents")],
           [ui("boton-tiempo-texto", "Texto", (0, 0), (160, 40), [text(LABELS["boton-tiempo-texto"][0], 30)])], active=False),
        # The prompt's "left" state shows its text (an event of the state) for the grab's window; the state
        # after it ("ocultar", at the escape or the miss) hides it again.
        obj("swipe", "Swipe", components=[rect((0, -40), (420, 70)), comp("Animator", controller="story-swipe"),
                                          comp("swipeControl"),
                                          comp("Eventos", eventos=[{"tiempo": 0, "evento": [show("swipe-texto")]}]),
                                          comp("destruir", objToDestroy=[], eventos=[[show("swipe-texto", False)]])],
            children=[label("swipe-texto", LABELS["swipe-texto"][0], 30, box=(760, 70), active=False)]),
        obj("sangre-agarre", active=False, components=[stretch(), image([0.7, 0.05, 0.05, 0.8], sprite="overlays/blood",
                                                                          raycast_target=False)]),
        # The way out of a hiding place (hide.botExit), shown while hidden.
        ui("boton-salir", "BotonSalir", (-250, 230), (130, 110), [
            image([0.9, 0.9, 1, 0.45], raycast_target=True),
            comp("Button", on_click=[call("boton-salir", "BotonDown", None, "botonRopero")]), comp("botonRopero")],
           [ui("boton-salir-texto", "TextoSalir", (0, 0), (130, 110), [text("SALIR", 26)])], active=False, anchor=(1, 0)),
        obj("pantalla-negra", "PantallaNegra", components=[stretch(), image([0, 0, 0, 0], raycast_target=False),
                                                           comp("SetFade", fade=ref("pantalla-negra", "Image"))]),
    ]
    # A refusal answers a USE in the inventory panel: it is drawn over the panel and the views, under
    # the black screen.
    at = next(k for k, c in enumerate(hud["children"]) if c.get("id") == "pantalla-negra")
    hud["children"][at:at] = [_message(i, n, s[0]) for i, n, s in REFUSALS]
    # Every word of the HUD in the player's language (the room's own labels come first).
    words = [texts(v, k) for k, v in LABELS.items()] + [texts(NAMES[key], "icono-%s-texto" % key) for key in NAMES]
    words += [texts(s, i) for i, _, s in REFUSALS] + [texts(v, k) for k, v in SHOP_WORDS.items()]
    add_texts([hud], *words)
    return hud


def _hint_button(shown):
    # The question mark is the picture itself; the free items sit beside it, shown and hidden with it.
    b = button("boton-pista", (250, -50), [call("misiones", "VerPublicidad", component="MisionManage")], (70, 70),
               anchor=(0, 1), active=shown)
    b["components"][1]["fields"].update({"color": [1, 1, 1, 0.9], "sprite": "hud/hint"})
    b["children"].append(button("boton-tienda", (125, 0), [show("tienda"), call("menu-pausa", "Pausar", component="menuPausa")],
                                (160, 56), 20, caption=SHOP_WORDS["boton-tienda-txt"][0]))
    return b


def _shop():
    """The item offers for a rewarded ad (Store hides itself at start; the free items button shows it and
    pauses): water and a bandage through the rewarded-ad panel, a candle through the video dialog.
    Each gift fills its entry, closes the offers and lets the game go on."""
    def ad(name, ask, id_):
        return [call("tienda", "VerPublicidad", name, "Store"), call("anuncio", "Ejecutar", ask, "Textos"),
                call("anuncio", "Open", id_, "RewardAd")]
    # The panel announces a dialog's reward with the id it was last opened for: opened and closed at
    # once, it takes the candle's.
    candle = [call("tienda", "VerPublicidad", "vela", "Store"), call("anuncio", "Open", REWARD_CANDLE, "RewardAd"),
              call("anuncio", "Close", component="RewardAd"),
              call("dialogo-video", "MsmVerPublicidad", CANDLE_ASK[0].split("\n")[-1], "ManageVideo"),
              call("dialogo-video", "Ejecutar", 0, "Textos")]
    done = [call("dialogo-video", "Cerrar", component="ManageVideo"), show("tienda", False),
            call("menu-pausa", "Resume", component="menuPausa")]

    def offer(key, id_, refill):
        return {"name": key, "info": txt("oferta-%s-txt" % key), "idReward": id_,
                "Recompensado": [call(ENTRY[key], refill, component=[e for _, k, _, _, e, _ in ITEMS if k == key][0])] + done}

    def item(key, x, clicks):
        b = button("oferta-" + key, (x, -10), clicks, (200, 170), 20, caption=NAMES[key][0])
        b["children"][0]["components"][0]["fields"]["anchored_position"] = [0, -62]
        b["children"][0]["components"][0]["fields"]["size_delta"] = [200, 40]
        b["children"].append(ui("oferta-%s-icono" % key, "Icono", (0, 18), (110, 110),
                                [image([1, 1, 1, 1], sprite=ICONS[key], raycast_target=False)]))
        return b
    store = comp("Store", rewardAd=ref("anuncio", "RewardAd"), controlPausa=ref("menu-pausa", "menuPausa"),
                 objectReward=[offer("agua", REWARD_WATER, "RecargarAgua"), offer("venda", REWARD_BANDAGE, "RecargarVendas"),
                               offer("vela", REWARD_CANDLE, "RecargarVela")])
    return ui("tienda", "Store", (0, 0), (760, 420), [image([0.05, 0.05, 0.08, 0.96]), store], [
        label("tienda-titulo", SHOP_WORDS["tienda-titulo"][0], 30, (0, 160), (700, 60)),
        item("agua", -240, ad("agua", ASK_WATER, REWARD_WATER)),
        item("venda", 0, ad("venda", ASK_BANDAGE, REWARD_BANDAGE)),
        item("vela", 240, candle),
        button("tienda-cerrar", (0, -165), [show("tienda", False), call("menu-pausa", "Resume", component="menuPausa")],
               (220, 56), 24, caption=CLOSE[0])])


def add_texts(objects_, *entries):
    """Adds entries to the HUD's Textos: words the level shows, written in the player's language at start.
    An entry for a label the HUD already writes replaces that one (a level's own words for a shared label)."""
    textos = fields(objects_, "hud", "Textos").setdefault("textos", [])
    for e in entries:
        at = next((k for k, t in enumerate(textos) if t["papel"] == e["papel"]), None)
        if at is None:
            textos.append(e)
        else:
            textos[at] = e


def reword(objects_, id_, nine):
    """Gives a label of the level its words: English in its Text (what the replays wait on), the
    player's language written by the HUD at start."""
    component(index(objects_)[id_], "Text")["fields"]["text"] = nine[0]
    add_texts(objects_, texts(nine, id_))


# ---- the inventory's entries, kept outside the panel so they get messages while it is closed --------

def save_inventory():
    """Every entry's own save, at once: bound to the checkpoint save point (written before the
    checkpoint itself) and to the level ends."""
    return [call(ENTRY[key], "Guardar", None, entry) for _, key, _, _, entry, _ in ITEMS if key != "bidon"]


def _entries():
    common = {"textoDescripcion": txt("descripcion"), "emptyItem": EMPTY_ITEM, "BigItem": ref("vista", "Image")}
    out = [obj("parametros", "InventarioParametros", components=[comp(
        "InventarioParametros", control="player", inventario="inventario",
        botInventario=ref("boton-inventario", "BotonInventario"), **common)])]

    def mensaje(key):
        return list(DESCRIPTIONS[key])

    def consumable(key, type_, extra, rect_name, image_name, no_name):
        f = {"control": "player", "objetivo": ref("player", "motor"), "inventario": "inventario",
             rect_name: "icono-" + key, image_name: "icono-" + key, "mensaje": mensaje(key), "item": ICONS[key],
             "showCantidad": txt("icono-%s-cantidad" % key), "botones": "usar-" + key,
             "inventory": ref("boton-inventario", "BotonInventario"), no_name: "texto-no-" + key, "Libreria": "libreria",
             **common, **extra}
        out.append(obj("entrada-" + key, "Entrada" + key.title(), components=[comp(type_, **f)]))

    consumable("agua", "AguaInventario", {"aguaAnim": []}, "agua", "AguaImage", "textoNoAgua")
    consumable("venda", "VendaInventario", {"vendaAnim": "venda-mano"}, "venda", "VendaImage", "textoNoVenda")
    tools = {"hacha": ("HachaInventario", "Hacha", "HachaImage", "textoNoHacha"),
             "martillo": ("MartilloInventario", "Martillo", "MartilloImage", None),
             "cuchillo": ("CuchilloInventario", "Cuchillo", "CuchilloImage", "textoNoCuchillo"),
             "manguera": ("MangueraInventario", "Manguera", "MangueraImage", "textoNoManguera"),
             "bocina": ("BocinaInventario", "Bocina", "BocinaImage", "textoNoBocina"),
             "bidon": ("BidonInventario", "Bidon", "BidonImage", "textoNoBidon")}
    for key, (type_, r, i, no) in tools.items():
        f = {"parametros": "parametros", r: "icono-" + key, i: "icono-" + key, "mensaje": mensaje(key),
             "item": ICONS[key], "botones": "usar-" + key}
        if no:
            f[no] = "texto-no-" + key
        out.append(obj("entrada-" + key, "Entrada" + key.title(), components=[comp(type_, **f)]))
    out.append(obj("entrada-llave", "EntradaLlave", components=[comp(
        "llaveInventario", LlaveAnim=[], control="player", inventario="inventario", LlaveGasolinera="icono-llave",
        LlaveImage="icono-llave", mensaje=mensaje("llave"), item=ICONS["llave"], botones="usar-llave",
        inventory=ref("boton-inventario", "BotonInventario"), textoNoLlave="texto-no-llave", idPuerta="",
        **common)]))
    vela = obj("vela", "VelaInventario", components=[comp(
        # No candle burning until one is taken: a new game starts without one.
        "VelaInventarioUpdate", jugador="player", vela="icono-vela", velaBoton="boton-vela",
        velaImage="icono-vela", item=ICONS["vela"], emptyItem=EMPTY_ITEM, BigItem=ref("vista", "Image"), botonUsar="usar-vela",
        mensaje=mensaje("vela"), texto=[txt("descripcion"), txt("icono-vela-cantidad")],
        icon=["vela-apagada", "vela-indicador"], Libreria="libreria", inventario="panel",
        inventarioControl="inventario")])
    objeto = [None] * 11
    for id_, key, *_ in ITEMS:
        objeto[id_] = "icono-" + key
    inventario = obj("inventario", "Inventario", components=[comp(
        "ControlInventario", slot=["casilla-%d" % k for k in range(12)], objeto=objeto,  # id 2 is not used
        Cantidad=[0] * 11, CantidadLimite=[5, 5, 1, 5, 1, 1, 1, 1, 1, 1, 1])])
    lighter = obj("encendedor", "Encendedor", components=[comp(
        "encendedor", icon=["encendedor-indicador", "encendedor-indicador"], Libreria="libreria", particulaVela="llama")])
    # The saved candle comes back at the start; one Accion of guardar-inventario saves every entry.
    restore = obj("restaurar-vela", "RestaurarVela", components=[
        comp("onEnable", eventos=[[call("restaurar-vela", "Accion", None, "Eventos")]]),
        comp("Eventos", eventos=[{"tiempo": 0.1, "evento": [call("vela", "CargarDatos", None, "VelaInventarioUpdate")]}])])
    guardar = obj("guardar-inventario", "GuardarInventario", components=[
        comp("Eventos", eventos=[{"tiempo": 0, "evento": save_inventory()}])])
    return [vela, inventario] + out + [lighter, restore, guardar]


# ---- the services ----------------------------------------------------------------------------------

SOUND_GAME = {
    "LockSound": ["doors/locked-1", "doors/locked-2"], "KnockSound": ["doors/knock-1", "doors/knock-2"],
    "OpenSound": ["doors/creak-open-1", "doors/creak-open-2"], "CloseSound": ["doors/close-1", "doors/close-2"],
    "OpenCupRope": ["doors/cabinet-open"], "CloseCupRope": ["doors/cabinet-close"], "PickSound": ["player/pickup"],
    # With the player: the service's one-shots are fully 3D, and the house is far from the origin.
    "posSound": "sonidos"}
SOUND_ENEMY = {
    "DoorHit": ["doors/slam-1", "doors/slam-2"], "DoorOpenHit": "doors/kick", "HitPlayer": ["doctor/hit-1", "doctor/hit-2"],
    "OutPlayerHide": "doctor/drag-out", "RoperoOpen": ["doors/cabinet-open"], "RoperoClose": ["doors/cabinet-close"],
    "Whoosh": ["doctor/whoosh-1", "doctor/whoosh-2"]}


def _ads():
    def rc(method, argument=None):
        return call("anuncio", method, argument, "RewardAd")

    icono = obj("anuncio-icono", components=[rect((0, 20), (90, 90)), image([0.95, 0.8, 0.35, 1], type="filled",
                                                                             fill_method="radial360", fill_amount=0)])
    vistas = obj("anuncio-panel", active=False, components=[stretch(), image([0, 0, 0, 0.7])], children=[
        panel("anuncio-oferta", [
            label("anuncio-info", "", 28, (0, 70), (700, 140)),
            button("anuncio-ver", (0, -110), [rc("PlayVideo")], (320, 64), caption="WATCH VIDEO"),
        ], active=True),
        panel("anuncio-cargando", [
            label("anuncio-cargando-txt", "LOADING THE VIDEO...", 28, (0, 120), (700, 60)),
            icono,
            button("anuncio-ver-2", (0, -120), [rc("PlayVideo")], (320, 64), caption="WATCH VIDEO"),
        ]),
        panel("anuncio-sin-internet", [
            label("anuncio-sin-internet-txt", "NO INTERNET CONNECTION\nCHECK IT AND TRY AGAIN", 28, (0, 40), (700, 140)),
            button("anuncio-reintentar", (0, -110), [rc("PlayVideo")], (320, 64), caption="TRY AGAIN"),
        ]),
        button("anuncio-cerrar", (340, 170), [rc("Close")], (64, 64), caption="X"),
    ])
    # Its words in the player's language; an opening first writes its question (Ejecutar of the entry).
    words = [texts(a, "anuncio-info") for a in ASKS] + [
        texts(v, k, ["anuncio-ver-2-txt"] if k == "anuncio-ver-txt" else ()) for k, v in AD_WORDS.items()]
    anuncio = obj("anuncio", "RewardAd", components=[stretch(), comp("Textos", textos=words), comp(
        "RewardAd", panelVideo="anuncio-oferta", errorInternet="anuncio-sin-internet", videoCargando="anuncio-cargando",
        cancel=ref("anuncio-cerrar", "Button"), info=txt("anuncio-info"), icon=ref("anuncio-icono", "Image"),
        controlPausa=ref("menu-pausa", "menuPausa"),
        OpenPanel=[show("anuncio-panel"), show("anuncio-oferta"), show("anuncio-cargando", False),
                   show("anuncio-sin-internet", False)],
        ClosePanel=[show("anuncio-panel", False)])], children=[vistas])

    def vc(method, argument=None):
        return call("dialogo-video", method, argument, "ManageVideo")

    def caja(id_, size=26, box=(700, 150), pos=(0, 60)):
        return obj(id_, components=[rect(pos, box)], children=[obj(id_ + "-txt", components=[stretch(), text("", size)])])

    vista = comp("Image", color=[0.04, 0.04, 0.06, 0.96])
    views = [
        obj("video-pregunta", active=False, components=[stretch(), vista], children=[
            caja("video-pregunta-caja"), button("video-ver", (0, -110), [vc("MostrarAnuncio")], (340, 64))]),
        obj("video-cargando", active=False, components=[stretch(), vista], children=[caja("video-cargando-caja")]),
        obj("video-error", active=False, components=[stretch(), vista], children=[
            caja("video-error-caja"), button("video-error-reintentar", (0, -110), [vc("MostrarAnuncio")], (340, 64))]),
        obj("video-incompleto", active=False, components=[stretch(), vista], children=[
            caja("video-incompleto-caja"),
            button("video-incompleto-reintentar", (0, -110), [vc("MostrarAnuncio")], (340, 64))]),
        obj("video-no-disponible", active=False, components=[stretch(), vista], children=[
            caja("video-no-disponible-caja"),
            button("video-no-disponible-reintentar", (0, -110), [vc("MostrarAnuncio")], (340, 64))]),
        obj("video-cerrar-vista", active=False, components=[stretch()], children=[
            button("video-cerrar", (360, 170), [vc("Cerrar")], (64, 64), caption="X")]),
    ]
    every = [v["id"] for v in views]
    dialogo = obj("dialogo-video", "ManageVideo", components=[
        rect((0, 0), (800, 420)),
        {"type": "Image", "enabled": False, "fields": {"color": [0.03, 0.03, 0.05, 0.97]}},
        comp("Textos", textos=[texts(CANDLE_ASK, "video-pregunta-caja-txt")]),
        comp("ManageVideo", controlPausa=ref("menu-pausa", "menuPausa"),
             # Closing hides the views and the dialog itself (its image shows once an ad was asked for).
             eventos=[[show(v, False) for v in every] + [show("dialogo-fondo", False), show("dialogo-video", False)],
                      [show("dialogo-video"), show("dialogo-fondo")]]),
    ], children=views)
    fondo = obj("dialogo-fondo", active=False, components=[stretch(), image([0, 0, 0, 0.7])])
    return canvas("canvas-anuncios", [anuncio, fondo, dialogo], sort=8)


def _registry(doctor):
    return obj("libreria", "Libreria", components=[comp(
        "libreria", sonidoJugador=ref("sonidos", "soundJugador"), sonidoGame=ref("sonido-juego", "soundGame"),
        velaInventario=ref("vela", "VelaInventarioUpdate"), aguaInventario=ref("entrada-agua", "AguaInventario"),
        vendaInventario=ref("entrada-venda", "VendaInventario"), posicionar=ref("posicionar", "PosicionarEstatico"),
        posicionarObjeto=ref("posicionar-objeto", "PosicionarObjeto"), posicionarPick=ref("posicionar-pick", "Posicionar"),
        limpiarTexto=ref("limpiar-texto", "CleanText"), Fade=ref("fade-nivel", "fade"), papel=ref("papel", "Papel"),
        botonTimeEvent=ref("boton-tiempo", "BotonTimeEvents"), jugador="player", Camara="camara",
        rainDropScreen=ref("lluvia", "TextureVideo"), MenuPausa=ref("menu-pausa", "menuPausa"),
        controlInventario=ref("inventario", "ControlInventario"), CamaraComando=ref("camara", "cam"), swipe="swipe",
        misiones=ref("misiones", "MisionManage"), ControlDead=ref("control-muerte", "ManageDead"),
        botonInventario=ref("boton-inventario", "BotonInventario"),
        PosicionarEnemigo=ref("posicionar-enemigo", "PosicionarRotar"), sonidoEnemigo=ref("sonido-enemigo", "SonidoEnemigo"),
        Doctor=doctor or "persecucion", listener=ref("oyente", "ListenerControl"),
        dobleVision=ref("camara", "DoubleVision"))])


def objects(level, start=(0.0, 0.0, 0.0), yaw=0.0, scene=None, doctor=None, missions=None, dead_events=None,
            hud_shown=None, rain=True, opening=False, fade_out=True):
    """The root objects of the player, HUD and services for level `level` (see the module's docstring)."""
    import make_scenes
    room = load_scene("test-room")
    scene = scene or "nivel-%d" % level
    if hud_shown is None:
        hud_shown = level != 1
    if missions is None:
        missions = ["FIND A WAY INTO THE HOUSE", "FIND A WAY OUT OF THE HOUSE", "FIND A WAY TO LEAVE"][level - 1:level] \
            if 1 <= level <= 3 else []
    start = tuple(start)
    player = _player(room, start, yaw, opening)
    hud = _hud(room, missions, hud_shown)
    pause_ui, pause = make_scenes.pause_menu_objects()
    # The quality setting sets the ambient: a night's, so that indoors the candle is the light.
    component(pause, "menuPausa")["fields"]["colorAmbiente"] = [[0.05, 0.055, 0.085, 1], [0.045, 0.05, 0.08, 1]]
    services = [
        obj("posicionar", "PosicionarEstatico", components=[comp("PosicionarEstatico", jugador="player", camSec="cam-sec")]),
        obj("posicionar-pick", "PosicionarPick", components=[comp(
            "Posicionar", jugador="player", camSec="cam-sec", camara=ref("camara", "cam"), joy=ref("joy-area", "myJoystick"))]),
        obj("posicionar-objeto", "PosicionarObjeto", components=[comp("PosicionarObjeto")]),
        obj("posicionar-enemigo", "PosicionarEnemigo",
            components=[comp("PosicionarRotar", target=doctor) if doctor else comp("PosicionarRotar")]),
        obj("sonido-juego", "SonidoJuego", components=[comp("soundGame", **SOUND_GAME)]),
        obj("sonido-enemigo", "SonidoEnemigo", components=[comp("SonidoEnemigo", **SOUND_ENEMY)]),
        obj("oyente", "Listener", components=[comp("ListenerControl")]),
        obj("persecucion", "Persecucion", components=[
            comp("AudioSource", clip="music/chase", loop=True, volume=0, play_on_awake=False),
            comp("SetVolume", volume=0),
            comp("ChaseSound", velocidad=1, source=ref("persecucion", "SetVolume"),
                 audioSource=ref("persecucion", "AudioSource"), evento=[call("persecucion", "play", component="AudioSource")])]),
        obj("papel", "Papel", components=[comp("Papel")]),
        obj("limpiar-texto", "LimpiarTexto", components=[comp("CleanText")]),
        obj("punto-guardado", "guardarDatos", components=[
            comp("guardarDatos", texto=txt("guardando"), textoGameObj="guardando", guardarInventario=save_inventory())]),
        obj("control-muerte", "ManageDead", components=[comp(
            "ManageDead", rewardAd=ref("anuncio", "RewardAd"), idReward=REWARD_REVIVE, Libreria="libreria",
            pos="revivir-aqui", escena=scene, botones=list(HUD),
            botonesAparecer=BUTTONS + (["boton-inventario", "boton-pista"] if hud_shown else []) + ["boton-pausa"],
            botonVela="boton-vela", setFade=ref("pantalla-negra", "SetFade"),
            eventos=[blood_heal() + list(e) for e in (dead_events or [[]])])]),
        marker("revivir-aqui", start, yaw, name="RevivirAqui"),
        marker("objetivo", (start[0], start[1] + 1, start[2] + 5), name="Objetivo"),
    ]
    fade_ui = canvas("canvas-fade", [
        obj("fade-nivel", components=[stretch(), image([0, 0, 0, 1], raycast_target=False),
                                      comp("fade", Fade=ref("fade-nivel", "Image"), velocidad=1.2, Out=fade_out)]),
        obj("guardando", active=False, components=[rect((-160, 40), (300, 40), (1, 0)),
                                                   comp("Text", text="", font_size=22, alignment="middle_right",
                                                        color=LABEL, raycast_target=False)]),
    ], sort=10)
    first = [obj("eventos-recompensa", "ManageEvent", components=[comp("ManageEvent")]),
             obj("publicidad", "Publicidad", tag="publicidad", components=[comp("Publicidad")]),
             obj("save-load", "SaveLoad", components=[comp("SaveLoad")])]
    extra = []
    if rain:
        extra.append(obj("lluvia-inicio", "LluviaInicio", components=[
            comp("onEnable", eventos=[[call("lluvia-inicio", "Accion", None, "Eventos")]]),
            comp("Eventos", eventos=[{"tiempo": 0.5, "evento": [call("lluvia", "StartRainDrop", 0.4, "TextureVideo")]}])]))
    return (first + [player, hud, _registry(doctor), pause, pause_ui] + _entries() + services + [fade_ui, _ads()]
            + extra)


# ---- helpers for what several levels build the same way ------------------------------------------

def fields(objects_, id_, type_):
    """The fields of the component `type_` on object `id_` of a list of trees, to change in place."""
    for c in index(objects_)[id_]["components"]:
        if c["type"] == type_:
            return c.setdefault("fields", {})
    raise KeyError("%s has no %s" % (id_, type_))


def settle_hud(objects_):
    """For a level's finished list of objects: the Doctor's fatalities (Kill) hide the whole HUD, the pause
    button too (the revive gives it back), and no script's list of buttons to hide and show again holds
    DROP, which goes by what there is to let go of (the test rooms' pieces a level copies still do)."""
    for o in walk(objects_):
        for c in o.get("components", []):
            f = c.get("fields", {})
            if c["type"] == "Kill":
                f["botones"] = list(HUD)
            elif c["type"] not in ("GuiBotones", "BotonSoltar") and "boton-soltar" in f.get("botones", []):
                f["botones"] = [b for b in f["botones"] if b != "boton-soltar"]


def add_aim_mark(objects_):
    """The small mark at the screen's centre, where the action's ray points: under the panels that open
    over the game, never taking a tap (the look's drags pass through it)."""
    hud = index(objects_)["hud"]
    at_ = next(k for k, c in enumerate(hud["children"]) if c.get("id") == "pista-distancia")
    hud["children"].insert(at_, ui("lupa", "Lupa", (0, 0), (14, 14), [image([0.9, 0.9, 0.6, 0.3], raycast_target=False)]))


def hud_add(objects_, *children):
    """Adds UI objects to the HUD canvas (drawn above what it has)."""
    index(objects_)["hud"]["children"].extend(children)


def checkpoint(n, pos, size=(4, 2, 1), respawn=None, respawn_yaw=0, events=(), id_=None):
    """A volume that saves checkpoint n when the player walks in and moves the revive there. Returns
    [volume, respawn marker]; the volume is "checkpoint-N", the marker "respawn-N" (at the volume's
    foot unless `respawn` gives a place). Restore records usually destroy the volume."""
    vid = id_ or "checkpoint-%d" % n
    rid = "respawn-%d" % n
    rp = respawn or (pos[0], pos[1] - size[1] / 2, pos[2])
    evento = [call("punto-guardado", "Guardar", n, "guardarDatos"),
              call("control-muerte", "Posicionar", {"object": rid}, "ManageDead"),
              call("control-muerte", "idReset", n, "ManageDead")] + list(events)
    return [zone(vid, pos, size, comp("TriggerInEvent", tagId="Player", evento=evento), name="Checkpoint%d" % n),
            marker(rid, rp, respawn_yaw, name="Respawn%d" % n)]


def blood_hit(damage):
    """The screen blood of a hit of `damage` (as the motor counts it, 0 to 100)."""
    return [call("camara", "Intermediario", float(damage), "intermediario")]


def blood_later(id_, damage, delay=0.1):
    """An object whose Accion brings the screen blood of a hit `delay` s later: for a hit dealt while
    the scene is still being created (the blood's own start would switch it off again)."""
    return delayed(id_, [(delay, blood_hit(damage))])


def blood_heal(amount=100):
    """The screen blood heals (by `amount` of 100; 100 clears it)."""
    return [call("camara", "Botiquin", float(amount), "intermediario"), call("camara", "Curarse", True, "intermediario")]


def ambience(id_, clip, volume=0.3):
    """A looping ambience source the level end fades out."""
    return obj(id_, components=[comp("AudioSource", clip=clip, loop=True, volume=volume),
                                comp("fadeSonido", source=ref(id_, "AudioSource"), volMax=volume)])


def music_zone(id_, clip, pos, size, volume=0.15, duck=(), speed=1.5):
    """Music that fades in while the player is inside the box at `pos` (centre) of `size`, and out
    (switched off once silent) when they leave; the fadeSonido sources in `duck` (a level's wider
    music) fade out meanwhile and come back after. Returns [source, zone]: the source is `id_`, the
    zone `id_`-zona. Put `id_` into the level end's ambience_ids so the end fades it too."""
    source = obj(id_, "Musica", active=False, components=[
        comp("AudioSource", clip=clip, loop=True, volume=0),
        comp("fadeSonido", source=ref(id_, "AudioSource"), volMin=0, volMax=volume, velocidad=speed)])
    enter = [show(id_), call(id_, "Subir", speed, "fadeSonido")]
    leave = [call(id_, "Bajar", speed, "fadeSonido")]
    for d in duck:
        enter.append(call(d, "Bajar", speed, "fadeSonido"))
        leave += [show(d), call(d, "Subir", speed, "fadeSonido")]
    return [source, zone(id_ + "-zona", pos, size, comp("TriggerInOutEvent", tagId="Player", eventos=[enter, leave]),
                         name="MusicZone")]


def level_end_next(next_scene, pos, size=(3, 2, 3), ambience_ids=(), delay=0.5, id_="fin-nivel"):
    """The level's end: walking in fades the screen and the ambience out and loads `next_scene`
    (a loading scene, "Cargando-N")."""
    fin = comp("NextLEvel", SiguienteNivel=next_scene, transicion=ref("fade-nivel", "fade"),
               sonidoAmbiente=[ref(a, "fadeSonido") for a in ambience_ids])
    return zone(id_, pos, size, fin, comp("TriggerInEvent", tagId="Player",
                                          evento=save_inventory() + [call(id_, "HandleNextLevel", delay, "NextLEvel")]),
                name="LevelEnd")


def level_end_final(next_scene, pos, size=(3, 2, 3), events=None, id_="fin-nivel"):
    """The game's end: `Final` fades in and goes on to `next_scene` (the menu's loading scene)."""
    fin = comp("Final", nivel=next_scene, evento=events if events is not None else [call("fade-nivel", "fadeIn",
                                                                                           component="fade")])
    return zone(id_, pos, size, fin, comp("TriggerInEvent", tagId="Player",
                                          evento=[call(id_, "SiguienteNivel", component="Final")]), name="LevelEnd")


def restore(records, id_="restaurar"):
    """A checkpoint restore (`cargarDatos`) from (checkpoint, record) pairs in rising order; a record
    is a dict with "pos" (a marker id) and optional "angulos" [yaw, pitch] of the camera, "objToDestroy", "objToActive",
    "evento". The last record serves every checkpoint above its number."""
    control, ids = [], []
    for n, r in records:
        rec = {"Libreria": ref("libreria", "libreria"), "angulos": [0, 0]}
        rec.update(r)
        control.append(rec)
        ids.append(n)
    return obj(id_, "CheckpointRestore", components=[comp("cargarDatos", control=control, id=ids)])


def revive_offer():
    """The event list that offers the revive for an ad (the question in the player's language)."""
    return [call("anuncio", "Ejecutar", ASK_REVIVE, "Textos"), call("anuncio", "Open", REWARD_REVIVE, "RewardAd")]


def offer_revive_at_game_over(objects_):
    """Each fatality (`Kill` of a level's Doctor) opens the revive offer as it starts, and the game waits
    on it: a watched video revives at the checkpoint, a refusal starts the level again."""
    for o in walk(objects_):
        for c in o.get("components", []):
            if c["type"] == "Kill":
                ev = c.setdefault("fields", {}).setdefault("eventos", [[], []])
                if not ev:
                    ev.append([])
                ev[0] = list(ev[0]) + revive_offer()


def tip_note(id_, pos, texts, size=(0.6, 0.8, 0.05), zone_size=(4, 2, 4), zone_offset=(0, -0.5, -2.0), yaw=0):
    """A note on a wall whose tip paper shows while the player looks at it (layer "Consejo" must be
    in the scene's layers). `texts`: nine strings, by language index. Returns [note, zone]."""
    note = obj(id_, "Nota", position=list(pos), rotation=[0, yaw, 0], scale=list(size), layer="Consejo",
               components=[comp("BoxCollider"),
                           comp("MeshRenderer", mesh="box", material={"color": [0.93, 0.89, 0.78]})])
    zp = [pos[i] + zone_offset[i] for i in range(3)]
    z = zone(id_ + "-zona", zp, zone_size, comp("Consejo", texto=list(texts), papel="papel-consejo", jugador="player",
                                                  layerView=["Consejo"], distancia=1.5))
    return [note, z]
