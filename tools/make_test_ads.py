#!/usr/bin/env python3
"""Writes assets/scenes/test-ads.json: the player's test room (its player, HUD and services) with the
ads and hints: the rewarded-ad panel, the hint button with its objective arrow, a tip note on a wall,
two item offers, the revive's reward id, and the rewarded-video dialog. Also writes the tip paper's
animator, assets/animators/tip-paper.json. Run from anywhere: python3 tools/make_test_ads.py
"""
import copy
import json
import pathlib
import sys

TOOLS = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
from make_scenes import button as menu_button, call, canvas, comp, obj, pause_menu_objects, rect, show, stretch, text  # noqa: E402

ROOT = TOOLS.parent
SCENES = ROOT / "assets" / "scenes"
ANIMATORS = ROOT / "assets" / "animators"

room = json.loads((SCENES / "test-room.json").read_text(encoding="utf-8"))
scene = copy.deepcopy(room)
objects = [o for o in scene["objects"] if o["id"] != "menu-pausa"]
scene["settings"].setdefault("layers", {})["18"] = "Consejo"


def hide_in(objs, ids):
    for o in objs:
        if o["id"] in ids:
            o["active"] = False
        hide_in(o.get("children", []), ids)


# The room's own arrow points at its objective all the time; here the hint button drives one.
hide_in(objects, {"puntero", "puntero-texto", "caja-aviso"})

AD = "anuncio"          # the rewarded-ad panel
MISION = "misiones"     # the mission hints
TIENDA = "tienda"       # the item offers
DIALOGO = "dialogo-video"
PAUSA = "menu-pausa"
ID_REVIVIR, ID_PISTA, ID_AGUA, ID_VENDA = 1, 2, 3, 4


def button(id_, pos, on_click, box=(320, 64), size=28, amin=(0.5, 0.5), caption=""):
    """A button whose caption reads clearly over the dark panels."""
    b = menu_button(id_, pos, on_click, box, size, amin, caption)
    b["components"][1]["fields"]["color"] = [0.22, 0.22, 0.26, 0.95]
    b["children"][0]["components"][1]["fields"]["color"] = [1, 1, 1, 1]
    return b


def rc(method, argument=None):
    return call(AD, method, argument, "RewardAd")


def offer_ad(question, reward_id):
    return [rc("SetInfo", question), rc("Open", reward_id)]


def label(id_, s, size=24, pos=(0, 0), box=(600, 60), amin=(0.5, 0.5), color=(1, 1, 1, 1)):
    return text(id_, s, size, pos, box, amin, color)


def panel(id_, children, pos=(0, 0), box=(760, 400), color=(0.04, 0.04, 0.06, 0.96), active=False):
    return obj(id_, active=active, components=[rect(pos, box), comp("Image", color=list(color))], children=children)


# ---- the rewarded-ad panel ---------------------------------------------------------------------

icono = obj("anuncio-icono", components=[rect((0, 20), (90, 90)),
                                          comp("Image", color=[0.95, 0.8, 0.35, 1], type="filled",
                                               fill_method="radial360", fill_amount=0)])
vistas = obj("anuncio-panel", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0.7])], children=[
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
anuncio = obj(AD, "RewardAd", components=[stretch(), comp(
    "RewardAd", panelVideo="anuncio-oferta", errorInternet="anuncio-sin-internet", videoCargando="anuncio-cargando",
    cancel={"id": "anuncio-cerrar", "component": "Button"}, info={"id": "anuncio-info", "component": "Text"},
    icon={"id": "anuncio-icono", "component": "Image"}, controlPausa={"id": PAUSA, "component": "menuPausa"},
    OpenPanel=[show("anuncio-panel"), show("anuncio-oferta"), show("anuncio-cargando", False),
               show("anuncio-sin-internet", False)],
    ClosePanel=[show("anuncio-panel", False)])], children=[vistas])

# ---- mission hints: child 1 the hint view, child 2 the arrow -----------------------------------

vista_pista = panel("pista-vista", [
    label("pista-texto", "", 26, (0, 20), (640, 120)),
    button("pista-cerrar", (0, -70), [show("pista-vista", False),
                                      call("player", "set_bool_false", "forceIdle", "Animator")], (200, 56),
           caption="OK"),
], pos=(0, 150), box=(680, 220))
flecha = obj("pista-flecha", components=[
    rect(amin=(0, 0)),
    comp("pointer", canvas="canvas-ayuda", cam="camara", texto="pista-distancia")], children=[
    obj("pista-flecha-img", active=False, components=[rect(size=(40, 40)), comp("Image", color=[0.3, 0.9, 1, 0.95], sprite="hud/arrow")]),
])
mision = obj(MISION, "MisionManage", components=[stretch(), comp(
    "MisionManage", rewardAd={"id": AD, "component": "RewardAd"}, Libreria={"id": "libreria", "component": "libreria"},
    infoToShow={"id": "anuncio-info", "component": "Text"}, idReward=ID_PISTA,
    eventos=[
        [],
        [show("pista-vista"), call("pista-texto", "set_text", "MISSION 1\nREAD THE NOTE AHEAD OF YOU", "Text")],
        [call(MISION, "MostrarUbicacion", {"object": "objetivo"}, "MisionManage")],
    ])], children=[
    obj("pista-nada", components=[rect()]),
    vista_pista,
    flecha,
])

# ---- item offers ---------------------------------------------------------------------------------


def sc(method, argument=None):
    return call(TIENDA, method, argument, "Store")


tienda = obj(TIENDA, "Store", components=[rect((0, 0), (700, 380)), comp("Image", color=[0.05, 0.05, 0.08, 0.95]), comp(
    "Store", rewardAd={"id": AD, "component": "RewardAd"}, controlPausa={"id": PAUSA, "component": "menuPausa"},
    objectReward=[
        {"name": "agua", "info": {"id": "oferta-agua-info", "component": "Text"}, "idReward": ID_AGUA,
         "Recompensado": [show("premio-agua"), show(TIENDA, False)]},
        {"name": "venda", "info": {"id": "oferta-venda-info", "component": "Text"}, "idReward": ID_VENDA,
         "Recompensado": [show("premio-venda"), show(TIENDA, False)]},
    ])], children=[
    label("tienda-titulo", "FREE ITEMS", 34, (0, 140), (600, 60)),
    button("oferta-agua", (-160, 0), [sc("VerPublicidad", "agua")]
           + offer_ad("WATCH A VIDEO TO GET\nA BOTTLE OF WATER?", ID_AGUA), (280, 70), caption="WATER"),
    button("oferta-venda", (160, 0), [sc("VerPublicidad", "venda")]
           + offer_ad("WATCH A VIDEO TO GET\nA BANDAGE?", ID_VENDA), (280, 70), caption="BANDAGE"),
    label("oferta-agua-info", "WATCH A VIDEO TO GET\nA BOTTLE OF WATER?", 16, (-160, -70), (300, 50)),
    label("oferta-venda-info", "WATCH A VIDEO TO GET\nA BANDAGE?", 16, (160, -70), (300, 50)),
    button("tienda-cerrar", (0, -140), [show(TIENDA, False)], (220, 56), caption="CLOSE"),
])

# ---- the rewarded-video dialog: six views by position ------------------------------------------


def caja(id_, size=26, box=(700, 150), pos=(0, 60)):
    """A view's text: an object whose child 0 carries the Text."""
    return obj(id_, components=[rect(pos, box)], children=[
        obj(id_ + "-txt", components=[stretch(), comp("Text", text="", font_size=size, alignment="middle_center",
                                                       color=[1, 1, 1, 1], raycast_target=False)])])


def vc(method, argument=None):
    return call(DIALOGO, method, argument, "ManageVideo")


VISTA = comp("Image", color=[0.04, 0.04, 0.06, 0.96])
dialogo_vistas = [
    obj("video-pregunta", active=False, components=[stretch(), VISTA], children=[
        caja("video-pregunta-caja"), button("video-ver", (0, -110), [vc("MostrarAnuncio")], (340, 64))]),
    obj("video-cargando", active=False, components=[stretch(), VISTA], children=[caja("video-cargando-caja")]),
    obj("video-error", active=False, components=[stretch(), VISTA], children=[
        caja("video-error-caja"), button("video-error-reintentar", (0, -110), [vc("MostrarAnuncio")], (340, 64))]),
    obj("video-incompleto", active=False, components=[stretch(), VISTA], children=[
        caja("video-incompleto-caja"), button("video-incompleto-reintentar", (0, -110), [vc("MostrarAnuncio")],
                                              (340, 64))]),
    obj("video-no-disponible", active=False, components=[stretch(), VISTA], children=[
        caja("video-no-disponible-caja"), button("video-no-disponible-reintentar", (0, -110), [vc("MostrarAnuncio")],
                                                 (340, 64))]),
    obj("video-cerrar-vista", active=False, components=[stretch()], children=[
        button("video-cerrar", (360, 170), [vc("Cerrar")], (64, 64), caption="X")]),
]
todas = ["video-pregunta", "video-cargando", "video-error", "video-incompleto", "video-no-disponible",
         "video-cerrar-vista"]
dialogo = obj(DIALOGO, "ManageVideo", components=[
    rect((0, 0), (800, 420)),
    {"type": "Image", "enabled": False, "fields": {"color": [0.03, 0.03, 0.05, 0.97]}},
    comp("ManageVideo", controlPausa={"id": PAUSA, "component": "menuPausa"},
         # Closing hides the views and the dialog itself (its image shows once an ad was asked for).
         eventos=[[show(v, False) for v in todas] + [show("dialogo-fondo", False), show(DIALOGO, False)],
                  [show(DIALOGO), show("dialogo-fondo")]]),
], children=dialogo_vistas)
dialogo_fondo = obj("dialogo-fondo", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0.7])])

# ---- the HUD's help buttons and the rewards they bring ------------------------------------------

ayuda = canvas("canvas-ayuda", [
    button("boton-pista", (70, -50), [call(MISION, "VerPublicidad", component="MisionManage")], (90, 60),
           amin=(0, 1), caption="?"),
    button("boton-pista-anuncio", (200, -50), offer_ad("WATCH A VIDEO TO GET\nA HINT?", ID_PISTA), (150, 60),
           amin=(0, 1), caption="HINT AD"),
    button("boton-mision-2", (340, -50), [call(MISION, "MisionID", 2, "MisionManage")], (110, 60), amin=(0, 1),
           caption="M2"),
    button("boton-tienda", (470, -50), [show(TIENDA)], (130, 60), amin=(0, 1), caption="SHOP"),
    button("boton-video", (620, -50), [vc("MsmVerPublicidad", "A CANDLE")], (150, 60), amin=(0, 1), caption="VIDEO"),
    button("boton-revivir", (780, -50), offer_ad("WATCH A VIDEO TO\nCARRY ON?", ID_REVIVIR), (150, 60),
           amin=(0, 1), caption="REVIVE"),
    label("premio-agua", "+1 WATER", 26, (0, -120), (400, 40), (0.5, 1), (0.5, 0.85, 1, 1)),
    label("premio-venda", "+1 BANDAGE", 26, (0, -160), (400, 40), (0.5, 1), (1, 0.7, 0.7, 1)),
    obj("pista-distancia", components=[rect(size=(120, 30)), comp("Text", text="", font_size=20,
                                                                   alignment="middle_center")]),
    mision,
    tienda,
    obj("papel-consejo", components=[rect((0, 170), (620, 300), (0.5, 0)), comp("Animator", controller="tip-paper")],
        children=[obj("hoja-consejo", "Hoja", components=[rect((0, -600), (600, 280)),
                                                          comp("Image", color=[0.93, 0.89, 0.78, 0.97])],
                      children=[obj("hoja-consejo-txt", components=[
                          stretch(), comp("Text", text="", font_size=24, alignment="middle_center",
                                          color=[0.15, 0.1, 0.05, 1], raycast_target=False)])])]),
], sort=3)
for o in ayuda["children"]:
    if o["id"] in ("premio-agua", "premio-venda"):
        o["active"] = False
anuncios = canvas("canvas-anuncios", [anuncio, dialogo_fondo, dialogo], sort=8)

# ---- the tip note on a stand ahead of the player --------------------------------------------------------------

TIP = ["THE DOCTOR HEARS YOU RUN.\nCROUCH NEAR HIM.",
       "EL DOCTOR TE OYE CORRER.\nAGÁCHATE CERCA DE ÉL.",
       "ДОКТОР СЛЫШИТ, КАК ТЫ БЕЖИШЬ.\nПРИСЯДЬ РЯДОМ С НИМ.",
       "O DOUTOR OUVE VOCÊ CORRER.\nAGACHE-SE PERTO DELE.",
       "DER DOKTOR HÖRT DICH RENNEN.\nDUCK DICH IN SEINER NÄHE.",
       "IL DOTTORE TI SENTE CORRERE.\nABBASSATI VICINO A LUI.",
       "LE DOCTEUR T'ENTEND COURIR.\nACCROUPIS-TOI PRÈS DE LUI.",
       "医生能听到你奔跑。\n靠近他时要蹲下。",
       "DOKTER MENDENGAR KAMU BERLARI.\nMERUNDUKLAH DI DEKATNYA."]
nota = {"id": "nota", "name": "Nota", "position": [0, 1.5, 6.0], "scale": [0.6, 0.8, 0.05], "layer": "Consejo",
        "components": [{"type": "BoxCollider"},
                       {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.93, 0.89, 0.78]}}}]}
poste = {"id": "nota-poste", "name": "Poste", "position": [0, 0.55, 6.05], "scale": [0.08, 1.1, 0.08],
         "components": [{"type": "BoxCollider"},
                        {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.3, 0.2, 0.12]}}}]}
zona = {"id": "zona-consejo", "name": "ZonaConsejo", "position": [0, 1, 4.0], "components": [
    {"type": "BoxCollider", "fields": {"size": [4, 2, 4], "is_trigger": True}},
    {"type": "Consejo", "fields": {"texto": TIP, "papel": "papel-consejo", "jugador": "player",
                                   "layerView": ["Consejo"], "distancia": 1.5}}]}

# ---- the revive's side of the reward protocol ----------------------------------------------------

muerte = obj("control-muerte", "ManageDead", components=[comp("ManageDead", rewardAd={"id": AD, "component": "RewardAd"},
                                                                idReward=ID_REVIVIR, Libreria="libreria",
                                                                pos="revivir-aqui", escena="test-ads")])
revivir_aqui = obj("revivir-aqui", "RevivirAqui", position=[0, 0, 0])  # the respawn point: where the player starts

for o in objects:
    if o["id"] == "libreria":
        o["components"][0]["fields"].update({"misiones": {"id": MISION, "component": "MisionManage"},
                                             "ControlDead": {"id": "control-muerte", "component": "ManageDead"}})

ui, menu = pause_menu_objects()
# The hub and the ad manager come first: a run that starts here has them before any listener wakes;
# one that comes from the menu keeps the menu's, and these copies remove themselves.
hub = obj("eventos-recompensa", "ManageEvent", components=[comp("ManageEvent")])
ads = obj("publicidad", "Publicidad", tag="publicidad", components=[comp("Publicidad")])
save = obj("save-load", "SaveLoad", components=[comp("SaveLoad")])
scene["objects"] = [hub, ads, save] + objects + [menu, ui, nota, poste, zona, muerte, revivir_aqui, ayuda, anuncios]

paper = {
    "name": "tip-paper",
    "parameters": [],
    "layers": [{"name": "Base", "default_state": "fuera", "states": [
        {"name": "fuera", "length": 0.1, "loop": True, "tracks": [
            {"path": "Hoja", "position": [{"time": 0, "value": [0, -600, 0]}, {"time": 1, "value": [0, -600, 0]}]}]},
        {"name": "on", "length": 0.4, "tracks": [
            {"path": "Hoja", "position": [{"time": 0, "value": [0, -600, 0]}, {"time": 1, "value": [0, 0, 0]}]}]},
        {"name": "off", "length": 0.4, "tracks": [
            {"path": "Hoja", "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, -600, 0]}]}]},
    ]}],
}


def write(path, data):
    path.write_text(json.dumps(data, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


write(SCENES / "test-ads.json", scene)
write(ANIMATORS / "tip-paper.json", paper)
