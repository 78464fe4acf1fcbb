#!/usr/bin/env python3
"""Writes assets/scenes/test-items.json: the player's test room, dark, with the HUD's inventory button,
the 12-slot panel and the candle button; water, bandages and candles to pick up (several of each), the
axe, hammer, knife, hose, horn, fuel can and the key, each with its hand-reach timeline; what each tool
is used on; a door the key opens; and the lighter.
Run from anywhere: python3 tools/make_test_items.py
"""
import copy
import json
import pathlib

from levels.prefab import DESCRIPTIONS, EMPTY_ITEM, ICONS  # the same texts and pictures as every level

SCENES = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"
room = json.load(open(SCENES / "test-room.json"))
by_id = {o['id']: o for o in room['objects']}
keep = ['luz', 'suelo', 'pared-n', 'pared-s', 'pared-e', 'pared-o', 'player', 'hud', 'libreria', 'menu-pausa',
        'vela', 'inventario', 'posicionar', 'objetivo']
objs = [copy.deepcopy(by_id[k]) for k in keep]
find = {}
def index(o):
    find[o['id']] = o
    for c in o.get('children', []):
        index(c)
for o in objs:
    index(o)

def comp(id, type):
    return next(c for c in find[id]['components'] if c['type'] == type)

def call(target, method, arg=None, component=None):
    b = {"target": target, "method": method}
    if arg is not None: b["argument"] = arg
    if component: b["component"] = component
    return b

# A dark room: the candle is the light.
comp('luz', 'Light')['fields']['intensity'] = 0.04
player = find['player']
player['position'] = [0, 0, -5.1]
comp('player', 'controlador')['fields']['inventario'] = "inventario"
player['components'] += [
    {"type": "InteractionSystem", "fields": {"bones": ["mano-iz", "mano-de", "mano-iz", "mano-iz", "mano-iz"]}},
    {"type": "IkInteractionControl", "fields": {"effectors": [0, 1], "interactionSystem": "player"}},
]
# The flame: a flickering point light that follows the candle hand while it is shown.
llama = find['llama']
llama['active'] = False
llama['components'][0]['fields'].update({"intensity": 0, "range": 0})
# The candle in the hand: its wax below the flame's light, and the flame itself, glowing.
llama['children'] = llama.get('children', []) + [
    {"id": "llama-cera", "name": "Cera", "position": [0, -0.045, 0], "scale": [0.014, 0.07, 0.014],
     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.95, 0.92, 0.85], "emission": [0.35, 0.3, 0.2, 1]}}}]},
    {"id": "llama-fuego", "name": "Fuego", "position": [0, 0.0, 0], "scale": [0.008, 0.018, 0.008],
     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [1, 0.8, 0.3], "emission": [1, 0.75, 0.25, 1]}}}]}]
llama['components'].append({"type": "UsandoVela", "fields": {
    "control": "player", "Libreria": "libreria", "thisObj": "llama",
    "luz": {"id": "llama", "component": "Light"}}})

def hide(objects, id):
    for o in objects:
        if o['id'] == id:
            o['active'] = False
        hide(o.get('children', []), id)
hide(objs, 'caja-aviso')

# ---- sound service
objs.append({"id": "sonido-juego", "name": "SonidoJuego", "components": [{"type": "soundGame", "fields": {
    "LockSound": ["doors/locked-1", "doors/locked-2"], "KnockSound": ["doors/knock-1", "doors/knock-2"],
    "OpenSound": ["doors/creak-open-1", "doors/creak-open-2"], "CloseSound": ["doors/close-1", "doors/close-2"],
    "PickSound": ["player/pickup"], "posSound": "sonido-juego"}}]})

# ---- HUD: the inventory button, the candle button, the panel
hud = find['hud']

def rect(pos, size, anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchor_min": list(anchor), "anchor_max": list(anchor),
                                                 "anchored_position": list(pos), "size_delta": list(size)}}

def image(color, **kw):
    return {"type": "Image", "fields": {"color": color, **kw}}

def text(s, size=22, color=(1, 1, 1, 1), align="middle_center"):
    return {"type": "Text", "fields": {"text": s, "font_size": size, "color": list(color), "alignment": align}}

def ui(id, name, pos, size, components=(), children=(), active=True, anchor=(0.5, 0.5)):
    o = {"id": id, "name": name, "position": [pos[0], pos[1], 0], "components": [rect(pos, size, anchor), *components],
         "children": list(children)}
    if not active: o["active"] = False
    return o

def button(on_click):
    return {"type": "Button", "fields": {"on_click": on_click}}

def label(id, s, size=22):
    return ui(id, "Texto", (0, 0), (200, 40), [text(s, size)])

def message(id, name, s):
    # A message that hides itself 2 s after it is shown.
    return ui(id, name, (0, 160), (700, 50), [text(s, 26, (1, 0.85, 0.6, 1)),
        {"type": "onEnable", "fields": {"eventos": [[call(id, "Accion", None, "Eventos")]]}},
        {"type": "Eventos", "fields": {"eventos": [{"tiempo": 2.0, "evento": [call(id, "SetActive", False)]}]}}],
        active=False)

hud['children'] += [
    ui("boton-inventario", "BotonInventario", (110, -50), (180, 60), [
        image([0.2, 0.2, 0.25, 0.85]), button([call("boton-inventario", "Inventario", None, "BotonInventario")]),
        {"type": "BotonInventario", "fields": {
            "inventario": "panel", "Pausa": "menu-pausa", "joy": {"id": "joy-area", "component": "myJoystick"},
            "boton": {"id": "player", "component": "GuiBotones"}, "control": "player", "Libreria": "libreria",
            "Obj": ["boton-vela", "boton-saltar", "boton-agachar"], "camara": "camara"}}],
       [label("boton-inventario-texto", "INVENTORY")], anchor=(0, 1)),
    ui("boton-vela", "BotonVela", (-250, 380), (90, 90), [
        image([0.15, 0.12, 0.1, 0.8]), button([call("vela", "handleVelaBoton", None, "VelaInventarioUpdate")])],
       [ui("vela-apagada", "VelaApagada", (0, 0), (40, 70), [image([0.6, 0.6, 0.55, 1])]),
        ui("vela-indicador", "VelaIndicador", (0, 0), (40, 70),
           [image([1, 0.6, 0.15, 1], type="filled", fill_method="vertical", fill_amount=1.0)], active=False),
        ui("boton-vela-texto", "Texto", (0, -60), (120, 30), [text("CANDLE", 18)])],
       active=False, anchor=(1, 0)),
    message("mensaje-objeto", "MensajeObjeto", "You cannot carry more of these"),
    message("mensaje-lleno", "MensajeInventarioLleno", "The inventory is full"),
    message("texto-no-agua", "TextoNoAgua", "You are not tired"),
    message("texto-no-venda", "TextoNoVenda", "You are not hurt"),
    message("texto-no-hacha", "TextoNoHacha", "The axe is no use here"),
    message("texto-no-manguera", "TextoNoManguera", "The hose is no use here"),
    message("texto-no-cuchillo", "TextoNoCuchillo", "The knife is no use here"),
    message("texto-no-bidon", "TextoNoBidon", "The fuel can is no use here"),
    message("texto-no-bocina", "TextoNoBocina", "The horn is no use here"),
    message("texto-no-llave", "TextoNoLlave", "The key does not fit here"),
]

# The panel: 12 slot anchors in a 4 x 3 grid, the icons on the same parent, the big view, the
# description and one USE group per entry.
ITEMS = [  # id, key, label, colour, entry component, stackable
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
slots = []
for k in range(12):
    c, r = k % 4, k // 4
    slots.append(ui(f"casilla-{k}", f"Casilla{k}", (-165 + 110 * c, 110 - 110 * r), (100, 100),
                    [image([0.25, 0.25, 0.28, 0.9], raycast_target=False)]))
entry_id = {key: f"entrada-{key}" for _, key, *_ in ITEMS}
entry_id["vela"] = "vela"
groups = [f"usar-{key}" for _, key, *_ in ITEMS]
icons = []
for id, key, name, color, entry, stack in ITEMS:
    show_group = [call(g, "SetActive", g == f"usar-{key}") for g in groups]
    children = [ui(f"icono-{key}-texto", "Texto", (0, -38), (100, 22), [text(name, 14, (0.95, 0.95, 0.95, 1))])]
    if stack:
        children.append(ui(f"icono-{key}-cantidad", "Cantidad", (30, -30), (40, 30), [text("0", 20, (0.05, 0.05, 0.05, 1))]))
    icons.append(ui(f"icono-{key}", f"Icono{name.title().replace(' ', '')}", (0, 0), (90, 90),
                    [image([1, 1, 1, 1], sprite=ICONS[key]), button([call(entry_id[key], "Click", None, entry)] + show_group)], children,
                    active=False))
use_groups = []
for id, key, name, color, entry, stack in ITEMS:
    use = [call(entry_id[key], "Usar", None, entry)]
    if key == "vela":  # the candle's USE takes it up and closes the panel
        use = [call("vela", "SacarVela", None, entry), call("boton-inventario", "Inventario", None, "BotonInventario")]
    if key == "llave":  # the scene opens the lock for the key's use
        use = [call("puerta-hoja", "DesbloquearPuerta", None, "Door1")] + use
    use_groups.append(ui(f"usar-{key}", f"Usar{name.title().replace(' ', '')}", (300, -200), (200, 60), [],
                         [ui(f"usar-{key}-boton", f"Usar{name.title().replace(' ', '')}Boton", (0, 0), (200, 60),
                             [image([0.35, 0.3, 0.2, 1]), button(use)],
                             [label(f"usar-{key}-texto", "USE", 26)])], active=False))
hud['children'].append(ui("panel", "PanelInventario", (0, 0), (1000, 560), [image([0.05, 0.05, 0.07, 0.92])], [
    ui("rejilla", "Rejilla", (-220, 20), (460, 350), [], slots + icons),
    ui("vista", "VistaGrande", (300, 100), (220, 220), [image([1, 1, 1, 1], sprite=EMPTY_ITEM)]),
    ui("descripcion", "Descripcion", (300, -60), (380, 100), [text("", 20)]),
    ui("titulo", "Titulo", (0, 240), (400, 40), [text("YOUR ITEMS", 28)]),
    *use_groups]))

def txt(id):
    return {"id": id, "component": "Text"}

def mensaje(key):
    return list(DESCRIPTIONS[key])

common = {"textoDescripcion": txt("descripcion"), "emptyItem": EMPTY_ITEM, "BigItem": {"id": "vista", "component": "Image"}}

# ---- the entries (on objects of their own, outside the panel, so they get messages while it is closed)
objs.append({"id": "parametros", "name": "InventarioParametros", "components": [{"type": "InventarioParametros", "fields": {
    "control": "player", "inventario": "inventario", "botInventario": {"id": "boton-inventario", "component": "BotonInventario"},
    **common}}]})

def consumable(key, type, extra, rect_name, image_name, no_name, no_id, anim_field):
    f = {"control": "player", "objetivo": {"id": "player", "component": "motor"}, "inventario": "inventario",
         rect_name: f"icono-{key}", image_name: f"icono-{key}", "mensaje": mensaje(key), "item": ICONS[key],
         "showCantidad": txt(f"icono-{key}-cantidad"), "botones": f"usar-{key}",
         "inventory": {"id": "boton-inventario", "component": "BotonInventario"}, no_name: no_id, "Libreria": "libreria",
         **common, **extra}
    objs.append({"id": f"entrada-{key}", "name": f"Entrada{key.title()}", "components": [{"type": type, "fields": f}]})
consumable("agua", "AguaInventario", {"aguaAnim": []}, "agua", "AguaImage", "textoNoAgua", "texto-no-agua", "aguaAnim")
consumable("venda", "VendaInventario", {"vendaAnim": "venda-mano"}, "venda", "VendaImage", "textoNoVenda", "texto-no-venda", "vendaAnim")
find['camrig']['children'].append({"id": "venda-mano", "name": "VendaEnMano", "position": [0, -0.15, 0.3], "scale": [0.08, 0.08, 0.08],
    "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.95, 0.95, 0.9]}}}]})

vela = find['vela']
vela['components'][0]['fields'] = {
    "jugador": "player", "vela": "icono-vela", "velaBoton": "boton-vela", "velaImage": "icono-vela", "item": ICONS["vela"],
    "emptyItem": EMPTY_ITEM, "BigItem": {"id": "vista", "component": "Image"}, "botonUsar": "usar-vela", "mensaje": mensaje("vela"),
    "texto": [txt("descripcion"), txt("icono-vela-cantidad")], "icon": ["vela-apagada", "vela-indicador"],
    "Libreria": "libreria", "inventario": "panel", "inventarioControl": "inventario"}

TOOLS = {  # key: (component, rect field, image field, message field)
    "hacha": ("HachaInventario", "Hacha", "HachaImage", "textoNoHacha"),
    "martillo": ("MartilloInventario", "Martillo", "MartilloImage", None),
    "cuchillo": ("CuchilloInventario", "Cuchillo", "CuchilloImage", "textoNoCuchillo"),
    "manguera": ("MangueraInventario", "Manguera", "MangueraImage", "textoNoManguera"),
    "bocina": ("BocinaInventario", "Bocina", "BocinaImage", "textoNoBocina"),
    "bidon": ("BidonInventario", "Bidon", "BidonImage", "textoNoBidon"),
}
for key, (type, r, i, no) in TOOLS.items():
    f = {"parametros": "parametros", r: f"icono-{key}", i: f"icono-{key}", "mensaje": mensaje(key), "item": ICONS[key],
         "botones": f"usar-{key}"}
    if key == "martillo":
        f["mensaje"] = DESCRIPTIONS[key][:2]  # English, and Spanish for every other language
    if no: f[no] = f"texto-no-{key}"
    objs.append({"id": f"entrada-{key}", "name": f"Entrada{key.title()}", "components": [{"type": type, "fields": f}]})
objs.append({"id": "entrada-llave", "name": "EntradaLlave", "components": [{"type": "llaveInventario", "fields": {
    "LlaveAnim": [], "control": "player", "inventario": "inventario", "LlaveGasolinera": "icono-llave",
    "LlaveImage": "icono-llave", "mensaje": mensaje("llave"), "item": ICONS["llave"], "botones": "usar-llave",
    "inventory": {"id": "boton-inventario", "component": "BotonInventario"}, "textoNoLlave": "texto-no-llave",
    "idPuerta": "Hoja", **common}}]})

# The lighter: its own indicator, never switched on by the game.
hud['children'].append(ui("encendedor-indicador", "EncendedorIndicador", (-360, 380), (30, 60),
                          [image([0.9, 0.8, 0.3, 1], type="filled", fill_method="vertical")], active=False, anchor=(1, 0)))
objs.append({"id": "encendedor", "name": "Encendedor", "components": [{"type": "encendedor", "fields": {
    "icon": ["encendedor-indicador", "encendedor-indicador"], "Libreria": "libreria", "particulaVela": "llama"}}]})

# ---- the model: slots, the icon of each id, the limits
objeto = [None] * 11
for id, key, *_ in ITEMS:
    objeto[id] = f"icono-{key}"
limits = [5, 5, 1, 5, 1, 1, 1, 1, 1, 1, 1]
find['inventario']['components'][0] = {"type": "ControlInventario", "fields": {
    "slot": [f"casilla-{k}" for k in range(12)], "objeto": objeto,  # id 2 is not used
    "Cantidad": [0] * 11, "CantidadLimite": limits}}

lib = find['libreria']
lib['components'][0]['fields'].update({
    "sonidoGame": "sonido-juego", "aguaInventario": "entrada-agua", "vendaInventario": "entrada-venda",
    "botonInventario": {"id": "boton-inventario", "component": "BotonInventario"}})

# ---- the world items: on pedestals along z = 0, each with Pick, its pick-up component and a timeline
def pedestal(id, x, z, h=0.9):
    return {"id": id, "name": "Pedestal", "position": [x, h / 2, z], "scale": [0.4, h, 0.4],
            "components": [{"type": "BoxCollider"},
                           {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.3, 0.25, 0.2]}}}]}

def timeline(pickup_type):
    return {"type": "InteractionObject", "fields": {"duration": 1.0, "events": [
        {"time": 0.35, "event": [call("@self", "PickUp", None, pickup_type)]},
        {"time": 0.5, "event": [call("@self", "AfterPick", None, "Pick")]},
        {"time": 0.7, "event": [call("player", "Reset", None, "controlador")]},
        {"time": 0.75, "event": [call("@self", "Destruir", None, "Pick")]}]}}

def world_item(id, name, x, z, item_id, pickup_type, pickup_fields, color, size=(0.14, 0.2, 0.14), h=0.9):
    tl = timeline(pickup_type)
    for e in tl["fields"]["events"]:
        for b in e["event"]:
            if b["target"] == "@self": b["target"] = id
    o = {"id": id, "name": name, "tag": "PickUp", "layer": "PickUp", "position": [x, h + size[1] / 2, z],
         "components": [{"type": "BoxCollider", "fields": {"size": list(size)}},
                        {"type": "Pick", "fields": {"camSecundaria": "cam-sec", "jugador": "player", "ik": "player",
                                                    "idInventario": item_id, "limite": 0.55, "layerToChange": 0,
                                                    "mensajeObjeto": "mensaje-objeto", "mensajeInventarioLleno": "mensaje-lleno"}},
                        {"type": pickup_type, "fields": {"inventario": "inventario", "sonido": "sonido-juego", **pickup_fields}},
                        tl],
         "children": [{"id": f"{id}-malla", "name": "Malla", "scale": list(size), "components": [
             {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": color[:3], "emission": [c * 0.15 for c in color[:3]] + [1]}}}]}]}
    objs.append(pedestal(f"{id}-pedestal", x, z, h))
    objs.append(o)

def entry_fields(key):
    return {"objeto": entry_id[key], "objetoImage": f"icono-{key}"}

x = -7.5
for k in range(3):
    world_item(f"agua-{k}", f"Agua{k}", x, 0, 0, "PickAgua", {"maxAgua": {"id": "entrada-agua", "component": "AguaInventario"}, **entry_fields("agua")}, ITEMS[0][3]); x += 1.0
for k in range(3):
    world_item(f"venda-{k}", f"Venda{k}", x, 0, 1, "PickVenda", {"maxVenda": {"id": "entrada-venda", "component": "VendaInventario"}, **entry_fields("venda")}, ITEMS[1][3], (0.16, 0.08, 0.16)); x += 1.0
for k in range(6):
    world_item(f"vela-{k}", f"Vela{k}", x, 0, 3, "PickVela", {"Libreria": "libreria", **entry_fields("vela")}, ITEMS[2][3], (0.06, 0.22, 0.06)); x += 1.0
# One more candle on a shelf right in front of the start, at eye height, and a cupboard behind it
# for the flame to light.
world_item("vela-estante", "VelaEstante", 0, -4.0, 3, "PickVela", {"Libreria": "libreria", **entry_fields("vela")}, ITEMS[2][3], (0.06, 0.22, 0.06), h=1.52)
objs.append({"id": "armario", "name": "Armario", "position": [0, 1.0, -3.55], "scale": [1.6, 2.0, 0.5],
             "components": [{"type": "BoxCollider"},
                            {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.75, 0.7, 0.6]}}}]})
world_item("hacha", "Hacha", x, 0, 4, "PickHacha", entry_fields("hacha"), ITEMS[3][3], (0.1, 0.3, 0.1)); x += 1.0
world_item("martillo", "Martillo", x, 0, 5, "PickMartillo", entry_fields("martillo"), ITEMS[4][3], (0.1, 0.25, 0.1)); x += 1.0
world_item("cuchillo", "Cuchillo", x, 0, 6, "pick", entry_fields("cuchillo"), ITEMS[5][3], (0.04, 0.2, 0.04))
world_item("manguera", "Manguera", -7.5, -2.5, 7, "pick", entry_fields("manguera"), ITEMS[6][3], (0.25, 0.08, 0.25))
world_item("bocina-suelta", "BocinaSuelta", -6.5, -2.5, 8, "pick", entry_fields("bocina"), ITEMS[7][3], (0.15, 0.12, 0.15))
world_item("bidon", "Bidon", -5.5, -2.5, 9, "pick", entry_fields("bidon"), ITEMS[8][3], (0.2, 0.25, 0.12))
world_item("llave", "Llave", -4.5, -2.5, 10, "pickLlave", entry_fields("llave"), ITEMS[9][3], (0.08, 0.03, 0.04))

# ---- what the tools are used on
def target(id, name, tag, type, pos, size, color):
    objs.append({"id": id, "name": name, "tag": tag, "layer": "PickUp", "position": pos, "scale": size,
                 "components": [{"type": "BoxCollider"}, {"type": type},
                                {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": color}}}]})
target("madera", "madera", "PickUp", "BreakWood", [6, 1.2, 4], [1.0, 1.6, 0.1], [0.45, 0.3, 0.15])
target("barril", "barril", "Interactuar", "barril", [8, 0.5, 4], [0.6, 1.0, 0.6], [0.25, 0.3, 0.35])
target("bocina", "bocina", "Interactuar", "bocina", [10, 1.2, 4], [0.3, 0.3, 0.1], [0.35, 0.35, 0.3])
target("capo", "capo", "Interactuar", "hood", [12, 0.9, 4], [1.4, 0.1, 1.0], [0.2, 0.25, 0.5])
target("generador", "GeneradorGas", "Interactuar", "GeneradorGas", [14, 0.6, 4], [0.8, 1.2, 0.6], [0.4, 0.4, 0.2])

# ---- the door the key opens: a wooden door at x = 0, z = 4 in its own frame
def marker(id, name, pos, yaw):
    return {"id": id, "name": name, "position": pos, "rotation": [0, yaw, 0], "components": []}
def handle(id, pos, second_half):
    events = [{"time": 0.5, "event": [call("player", "InteractuarSegundo", None, "controlador")]}] if second_half else []
    return {"id": id, "name": "Manija" + "".join(p.capitalize() for p in id.split("-")), "position": pos,
            "components": [{"type": "InteractionObject", "fields": {"duration": 1.0, "events": events}}]}
def hand_reach(handle_id):
    name = "Manija" + "".join(p.capitalize() for p in handle_id.split("-"))
    return [call("player", "ObjetoInteractuar", name, "IkInteractionControl"), call("player", "AplicarIk", 1, "IkInteractionControl")]

hid, leaf = "puerta", "puerta-hoja"
m = [marker(f"{hid}-m{k}", f"Marcador{k}", p, yaw) for k, (p, yaw) in enumerate([
    ([0.45, 0, -0.75], 0), ([0.45, 0, -0.7], 0), ([0.55, 0, -0.8], 0), ([0.75, 0, -0.6], 10), ([0.45, 0, 0.8], 180),
    ([0.7, 0, 0.9], 170), ([0.45, 0, 0.45], 180), ([0.75, 0, -0.6], 0), ([0.45, 0, -0.65], 0), ([0.45, 0, 1.0], 180),
    ([0.45, 0, -1.0], 0), ([1.4, 0, 1.2], 180), ([0.45, 0, -1.1], 0), ([1.4, 0, -1.3], 0)])]
door_fields = {"clase": 0, "posicionar": "posicionar", "colider": [{"id": leaf, "component": "BoxCollider"}],
               "pos": [mm["id"] for mm in m], "tiempoPos": [1.2] * 9, "angulos": [[0, 0, 0]] * 9, "tiempoMirar": [4] * 9,
               "jugador": "player", "animDoor": {"id": hid, "component": "Animator"}, "sonido": "sonido-juego",
               "isLock": True,
               "ikLockOut": hand_reach("puerta-tirar"), "ikLockIn": hand_reach("puerta-tirar"),
               "ikOpenOut": hand_reach("puerta-hoja-manija"),
               "ikUnlockKey": hand_reach("puerta-hoja-manija") + [call(leaf, "OpenWithKey", None, "Door1")],
               "ikOpenOutWithKey": []}
def side(kind, z, depth, sid):
    return {"id": f"{hid}-{sid}", "name": kind, "position": [0.45, 1.0, z], "scale": [1.0, 2.0, depth],
            "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}}, {"type": kind, "fields": {"door": leaf}}]}
objs.append({"id": hid, "name": "PuertaConLlave", "position": [-0.45, 0, 4],
             "components": [{"type": "Animator", "fields": {"controller": "door"}}],
             "children": [
                 {"id": leaf, "name": "Hoja", "tag": "Puerta", "layer": "Puerta", "components": [
                     {"type": "BoxCollider", "fields": {"size": [0.9, 2.0, 0.05], "center": [0.45, 1.0, 0]}},
                     {"type": "Door1", "fields": door_fields}],
                  "children": [{"id": f"{leaf}-malla", "name": "Malla", "position": [0.45, 1.0, 0], "scale": [0.9, 2.0, 0.05],
                                "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.4, 0.25, 0.15]}}}]},
                               handle(f"{leaf}-manija", [0.8, 1.0, -0.05], False)]},
                 handle("puerta-tirar", [0.8, 1.0, -0.1], False),
                 *m,
                 side("Out", -1.35, 0.9, "out"), side("CloseOut", -0.5, 0.8, "closeout"),
                 side("CloseInBack", 0.3, 0.5, "closeinback"), side("OpenIn", 1.1, 1.0, "openin")]})
for k, (a, b) in enumerate([(-3.0, -0.45), (0.45, 3.0)]):
    objs.append({"id": f"marco-{k}", "name": f"Marco{k}", "layer": "Pared", "position": [(a + b) / 2, 1.3, 4],
                 "scale": [b - a, 2.6, 0.15], "components": [{"type": "BoxCollider"},
                 {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.55, 0.52, 0.5]}}}]})
objs.append({"id": "dintel", "name": "Dintel", "layer": "Pared", "position": [0, 2.35, 4], "scale": [0.9, 0.5, 0.15],
             "components": [{"type": "BoxCollider"},
                            {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.55, 0.52, 0.5]}}}]})

# Another door, painted on the wall beside it: the key does not fit it.
objs.append({"id": "puerta-falsa", "name": "PuertaFalsa", "tag": "Puerta", "layer": "Puerta", "position": [2.0, 1.0, 3.9],
             "scale": [0.9, 2.0, 0.05], "components": [{"type": "BoxCollider"},
             {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.3, 0.2, 0.12]}}}]})

# ---- scene events: the candle restored at the start of the level; one save point for every entry
objs.append({"id": "restaurar", "name": "RestaurarVela", "components": [
    {"type": "onEnable", "fields": {"eventos": [[call("restaurar", "Accion", None, "Eventos")]]}},
    {"type": "Eventos", "fields": {"eventos": [{"tiempo": 0.1, "evento": [call("vela", "CargarDatos", None, "VelaInventarioUpdate")]}]}}]})
save = [call(entry_id[key], "Guardar", None, entry) for _, key, _, _, entry, _ in ITEMS if key != "bidon"]
objs.append({"id": "guardar", "name": "GuardarInventario", "components": [
    {"type": "Eventos", "fields": {"eventos": [{"tiempo": 0, "evento": save}]}}]})

settings = copy.deepcopy(room.get('settings', {}))
settings.setdefault('render', {})['ambient'] = [0.025, 0.025, 0.03]
with open(SCENES / "test-items.json", "w") as f:
    json.dump({"settings": settings, "objects": objs}, f, indent=1, ensure_ascii=False)
    f.write("\n")
