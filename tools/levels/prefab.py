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
               view, {"target": ID} points the objective arrow at object ID, a list is taken as the
               mission's own event list. Mission 0 shows nothing.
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
      sound={"id": "persecucion", "component": "ChaseSound"} and Kill botones=prefab.BUTTONS.
    - `ManageDead.eventos[N]` runs when the player is revived at checkpoint N (dead_events); the
      checkpoint() volumes move its respawn point and number.
    - The tutorial's fields: botonInventario "boton-inventario", botonClue "boton-pista", botonCrouch
      "boton-agachar"; the checkpoint restore's botonInventario / botonClue the same.
    - Music: `ambience(id, clip, volume)` for a level-wide loop (the road), `music_zone(id, clip, pos, size,
      volume, duck=[...])` for a place's own (the house, the station) that fades the wider one out while
      the player is inside; both go into the level end's ambience_ids. Clips: "music/road.wav",
      "music/house.wav", "music/escape.wav" (quiet: 0.1 to 0.25).
    - GuiBotones.dropEvent is empty here: only the fuel can (TakeGas) takes the right hand other than the
      candle, so the level with it binds its drop: fields(objs, "player", "GuiBotones")["dropEvent"] =
      [call(CAN, "HandleDropBidon", component="TakeGas")].
    - The key's USE calls only its entry: a level puts its lock's unlock first in usar-llave-boton's on_click
      (fields(objs, "usar-llave-boton", "Button")) and sets entrada-llave's idPuerta.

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
      boton-correr, boton-saltar, boton-agachar, boton-accion, boton-soltar   (BUTTONS)
      sangre        damage blood (motor); texto-cansado, texto-lastimado, caja-aviso (push)
      puntero, puntero-texto   the room's own arrow (inactive; mission hints use pista-flecha)
      boton-inventario (BotonInventario), boton-vela (candle button: vela-apagada, vela-indicador),
      encendedor-indicador, panel (the 12-slot inventory: casilla-0..11, icono-KEY, usar-KEY, vista,
      descripcion, titulo), messages mensaje-objeto, mensaje-lleno, texto-no-KEY
      boton-pista   the hint button (MisionManage.VerPublicidad)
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
    punto-guardado  guardarDatos: Guardar(N) saves checkpoint N
    control-muerte  ManageDead; revivir-aqui its respawn point (at the start)
    canvas-anuncios anuncio (RewardAd, its panel anuncio-panel), dialogo-fondo, dialogo-video (ManageVideo)
    eventos-recompensa (ManageEvent), publicidad (Publicidad), save-load (SaveLoad)
    objetivo      a marker ahead of the start (the room arrow's target)
"""
import copy
import pathlib
import sys

from .common import call, canvas, comp, index, load_scene, marker, obj, rect, show, stretch, zone

_TOOLS = pathlib.Path(__file__).resolve().parent.parent
if str(_TOOLS) not in sys.path:
    sys.path.insert(0, str(_TOOLS))

BUTTONS = ["boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"]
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

DESCRIPTIONS = {
    "agua": "A bottle of water. Drink it when you are tired.",
    "venda": "A bandage. Use it when you are hurt.",
    "vela": "A spare candle. It burns for a while.",
    "hacha": "An axe. It breaks boards.",
    "martillo": "A hammer.",
    "cuchillo": "A knife. It cuts the bonnet's cable.",
    "manguera": "A hose. It drains fuel from a barrel.",
    "bocina": "A horn. It belongs on its place.",
    "bidon": "A fuel can. The generator needs it.",
    "llave": "A key. It opens a door.",
}
REFUSALS = [("mensaje-objeto", "MensajeObjeto", "You cannot carry more of these"),
            ("mensaje-lleno", "MensajeInventarioLleno", "The inventory is full"),
            ("texto-no-agua", "TextoNoAgua", "You are not tired"),
            ("texto-no-venda", "TextoNoVenda", "You are not hurt"),
            ("texto-no-hacha", "TextoNoHacha", "The axe is no use here"),
            ("texto-no-manguera", "TextoNoManguera", "The hose is no use here"),
            ("texto-no-cuchillo", "TextoNoCuchillo", "The knife is no use here"),
            ("texto-no-bidon", "TextoNoBidon", "The fuel can is no use here"),
            ("texto-no-bocina", "TextoNoBocina", "The horn is no use here"),
            ("texto-no-llave", "TextoNoLlave", "The key does not fit here")]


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
    ]
    ids = index(player)
    # The flame in the hand: off until the candle is lit; its wax and fire glow.
    llama = ids["llama"]
    llama["active"] = False
    llama["components"][0]["fields"].update({"intensity": 0, "range": 0})
    llama["children"] = llama.get("children", []) + [
        obj("llama-cera", "Cera", position=[0, -0.045, 0], scale=[0.014, 0.07, 0.014], components=[
            comp("MeshRenderer", mesh="box", material={"color": [0.95, 0.92, 0.85], "emission": [0.35, 0.3, 0.2, 1]})]),
        obj("llama-fuego", "Fuego", position=[0, 0.0, 0], scale=[0.008, 0.018, 0.008], components=[
            comp("MeshRenderer", mesh="box", material={"color": [1, 0.8, 0.3], "emission": [1, 0.75, 0.25, 1]})])]
    llama["components"].append(comp("UsandoVela", control="player", Libreria="libreria", thisObj="llama",
                                    luz=ref("llama", "Light")))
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
        children = [ui("icono-%s-texto" % key, "Texto", (0, 10), (100, 30), [text(name, 16, (0.05, 0.05, 0.05, 1))])]
        if stack:
            children.append(ui("icono-%s-cantidad" % key, "Cantidad", (30, -30), (40, 30),
                               [text("0", 20, (0.05, 0.05, 0.05, 1))]))
        pick = [call(ENTRY[key], "Click", None, entry)] + [call(g, "SetActive", g == "usar-" + key) for g in groups]
        icons.append(ui("icono-" + key, "Icono" + title, (0, 0), (90, 90), [image(color), comp("Button", on_click=pick)],
                        children, active=False))
        use = [call(ENTRY[key], "Usar", None, entry)]
        if key == "vela":  # the candle's USE takes it up and closes the panel
            use = [call("vela", "SacarVela", None, entry), call("boton-inventario", "Inventario", None, "BotonInventario")]
        uses.append(ui("usar-" + key, "Usar" + title, (300, -200), (200, 60), [], [
            ui("usar-%s-boton" % key, "Usar%sBoton" % title, (0, 0), (200, 60),
               [image([0.35, 0.3, 0.2, 1]), comp("Button", on_click=use)],
               [ui("usar-%s-texto" % key, "Texto", (0, 0), (200, 40), [text("USE", 26)])])], active=False))
    # Closed at the start: the inventory button opens it.
    return ui("panel", "PanelInventario", (0, 0), (1000, 560), [image([0.05, 0.05, 0.07, 0.92])], [
        ui("rejilla", "Rejilla", (-220, 20), (460, 350), [], slots + icons),
        ui("vista", "VistaGrande", (300, 100), (220, 220), [image([0.2, 0.2, 0.22, 1])]),
        ui("descripcion", "Descripcion", (300, -60), (380, 100), [text("", 20)]),
        ui("titulo", "Titulo", (0, 240), (400, 40), [text("YOUR ITEMS", 28)]),
        *uses], active=False)


def _missions_view(missions):
    eventos = [[]]
    for m in missions:
        if isinstance(m, str):
            eventos.append([show("pista-vista"), call("pista-texto", "set_text", m, "Text")])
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
        obj("pista-flecha-img", active=False, components=[rect(size=(40, 40)), image([0.3, 0.9, 1, 0.95])])])
    # Child 1 is the hint view, child 2 the arrow.
    return obj("misiones", "MisionManage", components=[stretch(), comp(
        "MisionManage", rewardAd=ref("anuncio", "RewardAd"), Libreria=ref("libreria", "libreria"),
        infoToShow=txt("anuncio-info"), idReward=REWARD_HINT, eventos=eventos)],
        children=[obj("pista-nada", components=[rect()]), vista, flecha])


def _hud(room, missions, hud_shown):
    hud = copy.deepcopy(index(room["objects"])["hud"])
    # The room's own arrow points at its objective all the time; the mission hints drive theirs.
    hide([hud], {"puntero", "puntero-texto", "caja-aviso"})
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
           [ui("boton-inventario-texto", "Texto", (0, 0), (200, 40), [text("INVENTORY", 22)])], anchor=(0, 1),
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
    hud["children"] += [_message(i, n, s) for i, n, s in REFUSALS]
    hud["children"].append(_inventory_panel())
    hud["children"] += [
        button("boton-pista", (260, -50), [call("misiones", "VerPublicidad", component="MisionManage")], (90, 60),
               anchor=(0, 1), caption="?", active=hud_shown),
        obj("pista-distancia", components=[rect(size=(120, 30)), text("", 20, LABEL)]),
        _missions_view(missions),
        obj("papel-consejo", "PapelConsejo", components=[rect((0, 170), (620, 300), (0.5, 0)),
                                                         comp("Animator", controller="tip-paper")],
            children=[obj("hoja-consejo", "Hoja", components=[rect((0, -600), (600, 280)),
                                                              image([0.93, 0.89, 0.78, 0.97])],
                          children=[obj("hoja-consejo-txt", components=[
                              stretch(), text("", 24, (0.15, 0.1, 0.05, 1))])])]),
        ui("boton-tiempo", "BotonTiempo", (0, -200), (160, 160), [
            image([0.8, 0.3, 0.2, 0.85], raycast_target=True),
            comp("Button", on_click=[call("boton-tiempo", "click", None, "BotonTimeEvents")]), comp("BotonTimeEvents")],
           [ui("boton-tiempo-texto", "Texto", (0, 0), (160, 40), [text("TAP!", 30)])], active=False),
        # The prompt's "left" state shows its text (an event of the state); the escape hides it again.
        obj("swipe", "Swipe", components=[rect((0, -40), (420, 70)), comp("Animator", controller="story-swipe"),
                                          comp("swipeControl"),
                                          comp("Eventos", eventos=[{"tiempo": 0, "evento": [show("swipe-texto")]}])],
            children=[label("swipe-texto", "<<  SWIPE LEFT", 30, box=(420, 70), active=False)]),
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
    return hud


# ---- the inventory's entries, kept outside the panel so they get messages while it is closed --------

def _entries():
    common = {"textoDescripcion": txt("descripcion"), "emptyItem": "", "BigItem": ref("vista", "Image")}
    out = [obj("parametros", "InventarioParametros", components=[comp(
        "InventarioParametros", control="player", inventario="inventario",
        botInventario=ref("boton-inventario", "BotonInventario"), **common)])]

    def mensaje(key):
        return [DESCRIPTIONS[key]] * 9

    def consumable(key, type_, extra, rect_name, image_name, no_name):
        f = {"control": "player", "objetivo": ref("player", "motor"), "inventario": "inventario",
             rect_name: "icono-" + key, image_name: "icono-" + key, "mensaje": mensaje(key), "item": "",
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
        f = {"parametros": "parametros", r: "icono-" + key, i: "icono-" + key, "mensaje": mensaje(key), "item": "",
             "botones": "usar-" + key}
        if no:
            f[no] = "texto-no-" + key
        out.append(obj("entrada-" + key, "Entrada" + key.title(), components=[comp(type_, **f)]))
    out.append(obj("entrada-llave", "EntradaLlave", components=[comp(
        "llaveInventario", LlaveAnim=[], control="player", inventario="inventario", LlaveGasolinera="icono-llave",
        LlaveImage="icono-llave", mensaje=mensaje("llave"), item="", botones="usar-llave",
        inventory=ref("boton-inventario", "BotonInventario"), textoNoLlave="texto-no-llave", idPuerta="Hoja",
        **common)]))
    vela = obj("vela", "VelaInventario", components=[comp(
        # No candle burning until one is taken: a new game starts without one.
        "VelaInventarioUpdate", jugador="player", vela="icono-vela", velaBoton="boton-vela",
        velaImage="icono-vela", item="", emptyItem="", BigItem=ref("vista", "Image"), botonUsar="usar-vela",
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
    save = [call(ENTRY[key], "Guardar", None, entry) for _, key, _, _, entry, _ in ITEMS if key != "bidon"]
    guardar = obj("guardar-inventario", "GuardarInventario", components=[
        comp("Eventos", eventos=[{"tiempo": 0, "evento": save}])])
    return [vela, inventario] + out + [lighter, restore, guardar]


# ---- the services ----------------------------------------------------------------------------------

SOUND_GAME = {
    "LockSound": ["doors/locked-1", "doors/locked-2"], "KnockSound": ["doors/knock-1", "doors/knock-2"],
    "OpenSound": ["doors/creak-open-1", "doors/creak-open-2"], "CloseSound": ["doors/close-1", "doors/close-2"],
    "OpenCupRope": ["doors/cabinet-open"], "CloseCupRope": ["doors/cabinet-close"], "PickSound": ["player/pickup"],
    "posSound": "sonido-juego"}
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
    anuncio = obj("anuncio", "RewardAd", components=[stretch(), comp(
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
            comp("guardarDatos", texto=txt("guardando"), textoGameObj="guardando")]),
        obj("control-muerte", "ManageDead", components=[comp(
            "ManageDead", rewardAd=ref("anuncio", "RewardAd"), idReward=REWARD_REVIVE, Libreria="libreria",
            pos="revivir-aqui", escena=scene, botones=list(BUTTONS), botonesAparecer=list(BUTTONS),
            botonVela="boton-vela", setFade=ref("pantalla-negra", "SetFade"), eventos=dead_events or [[]])]),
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
                                          evento=[call(id_, "HandleNextLevel", delay, "NextLEvel")]), name="LevelEnd")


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


def revive_offer(question="WATCH A VIDEO TO\nCARRY ON?"):
    """The event list that offers the revive for an ad."""
    return [call("anuncio", "SetInfo", question, "RewardAd"), call("anuncio", "Open", REWARD_REVIVE, "RewardAd")]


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
