#!/usr/bin/env python3
"""Writes assets/scenes/test-doors.json: the player's test room (its player, HUD and services) with a
partition wall of four doors, a low cabinet, two drawers, the fridge and a lamp switch.
Run from anywhere: python3 tools/make_test_doors.py
"""
import copy
import json
import pathlib

SCENES = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"
room = json.load(open(SCENES / "test-room.json"))
by_id = {o['id']: o for o in room['objects']}
keep = ['luz', 'suelo', 'pared-n', 'pared-s', 'pared-e', 'pared-o', 'player', 'hud', 'libreria', 'menu-pausa', 'vela', 'inventario', 'posicionar', 'objetivo']
objs = [copy.deepcopy(by_id[k]) for k in keep]
player = next(o for o in objs if o['id'] == 'player')
player['position'] = [0, 0, -4]

# Hand reach on the player: the interaction system and the component the door lists drive.
player['components'] += [
    {"type": "InteractionSystem", "fields": {"bones": ["mano-iz", "mano-de", "mano-iz", "mano-iz", "mano-iz"]}},
    {"type": "IkInteractionControl", "fields": {"effectors": [0, 1], "interactionSystem": "player"}},
]

lib = next(o for o in objs if o['id'] == 'libreria')

# No pushable box here: its hint stays hidden.
def hide(objects, id):
    for o in objects:
        if o['id'] == id:
            o['active'] = False
        hide(o.get('children', []), id)
hide(objs, 'caja-aviso')
lib['components'][0]['fields'].update({"sonidoGame": "sonido-juego"})

def box(id, name, pos, scale, color, layer=None, tag=None, rot=None, children=None, extra=None, trigger=False):
    o = {"id": id, "name": name, "position": pos, "scale": scale,
         "components": [{"type": "BoxCollider", **({"fields": {"is_trigger": True}} if trigger else {})},
                        {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": color}}}]}
    if layer: o["layer"] = layer
    if tag: o["tag"] = tag
    if rot: o["rotation"] = rot
    if children: o["children"] = children
    if extra: o["components"] += extra
    return o

def marker(id, name, pos, yaw):
    return {"id": id, "name": name, "position": pos, "rotation": [0, yaw, 0], "components": []}

def call(target, method, arg=None, component=None):
    b = {"target": target, "method": method}
    if arg is not None: b["argument"] = arg
    if component: b["component"] = component
    return b

def hand_reach(target_obj):
    # ObjetoInteractuar with the handle's object, then the right hand reaches for it.
    # By name: object arguments in event lists do not load yet.
    return [call("player", "ObjetoInteractuar", handle_names[target_obj], "IkInteractionControl"),
            call("player", "AplicarIk", 1, "IkInteractionControl")]

def handle_name(id):
    return "Manija" + "".join(p.capitalize() for p in id.split("-"))
class Names(dict):
    def __missing__(self, k): return handle_name(k)
handle_names = Names()

def handle(id, pos, second_half):
    # A hand-reach target: its timeline sends the second half when second_half is set.
    events = []
    if second_half:
        events.append({"time": 0.5, "event": [call("player", "InteractuarSegundo", None, "controlador")]})
    return {"id": id, "name": handle_name(id), "position": pos, "components": [
        {"type": "InteractionObject", "fields": {"duration": 1.0, "events": events}}]}

# The sound service of the doors and furniture.
def clips(*names): return ["doors/" + n for n in names]
objs.append({"id": "sonido-juego", "name": "SonidoJuego", "components": [{"type": "soundGame", "fields": {
    "LockSound": clips("locked-1", "locked-2"), "KnockSound": clips("knock-1", "knock-2"),
    "OpenSound": clips("creak-open-1", "creak-open-2", "creak-open-3"),
    "CloseSound": clips("close-1", "close-2", "slam-1"), "OpenFridge": clips("fridge-open"),
    "CloseFridge": clips("fridge-close"), "OpenCupRope": clips("cabinet-open"), "CloseCupRope": clips("cabinet-close"),
    "OpenDrawer": clips("drawer-open-1", "drawer-open-2"), "CloseDrawer": clips("drawer-close-1", "drawer-close-2"),
    "PickSound": ["player/pickup"], "posSound": "sonido-juego"}}]})

# The partition wall with four doorways at x = -6, -3, 0, 3 (0.9 m gaps), height 2.6.
walls = []
edges = [-20.25, -6.45, -5.55, -3.45, -2.55, -0.45, 0.45, 2.55, 3.45, 20.25]
for k in range(0, len(edges), 2):
    a, b = edges[k], edges[k + 1]
    walls.append(box(f"pared-{k}", f"Pared{k}", [(a + b) / 2, 1.3, 0], [b - a, 2.6, 0.15], [0.55, 0.52, 0.5], layer="Pared"))
for k, x in enumerate([-6, -3, 0, 3]):
    walls.append(box(f"dintel-{k}", f"Dintel{k}", [x, 2.35, 0], [0.9, 0.5, 0.15], [0.55, 0.52, 0.5], layer="Pared"))
objs += walls

def door(key, x, fields, glass=False, lists=None, extra_children=None):
    hid = f"puerta-{key}"; leaf = f"hoja-{key}"
    m = [  # markers 0 to 13 (outside is -z, facing +z; inside faces -z)
        marker(f"{hid}-m0", "Marcador0", [0.45, 0, -0.75], 0),
        marker(f"{hid}-m1", "Marcador1", [0.45, 0, -0.7], 0),
        marker(f"{hid}-m2", "Marcador2", [0.55, 0, -0.8], 0),
        marker(f"{hid}-m3", "Marcador3", [0.75, 0, -0.6], 10),
        marker(f"{hid}-m4", "Marcador4", [0.45, 0, 0.8], 180),
        marker(f"{hid}-m5", "Marcador5", [0.7, 0, 0.9], 170),
        marker(f"{hid}-m6", "Marcador6", [0.45, 0, 0.45], 180),
        marker(f"{hid}-m7", "Marcador7", [0.75, 0, -0.6], 0),
        marker(f"{hid}-m8", "Marcador8", [0.45, 0, -0.65], 0),
        marker(f"{hid}-m9", "Marcador9", [0.45, 0, 1.0], 180),
        marker(f"{hid}-m10", "Marcador10", [0.45, 0, -1.0], 0),
        marker(f"{hid}-m11", "Marcador11", [1.4, 0, 1.2], 180),
        marker(f"{hid}-m12", "Marcador12", [0.45, 0, -1.1], 0),
        marker(f"{hid}-m13", "Marcador13", [1.4, 0, -1.3], 0),
    ]
    color = [0.6, 0.75, 0.8] if glass else [0.4, 0.25, 0.15]
    f = {"clase": 1 if glass else 0, "posicionar": "posicionar", "colider": [{"id": leaf, "component": "BoxCollider"}],
         "pos": [mm["id"] for mm in m], "tiempoPos": [1.2] * 9, "angulos": [[0, 0, 0]] * 9, "tiempoMirar": [4] * 9,
         "jugador": "player", "animDoor": {"id": hid, "component": "Animator"}, "sonido": "sonido-juego"}
    f.update(fields)
    for name, binds in (lists or {}).items():
        f[name] = binds
    leaf_obj = {"id": leaf, "name": "Hoja", "tag": "Puerta", "layer": "Puerta", "components": [
        {"type": "BoxCollider", "fields": {"size": [0.9, 2.0, 0.05], "center": [0.45, 1.0, 0]}},
        {"type": "Door1", "fields": f}],
        "children": [{"id": f"{leaf}-malla", "name": "Malla", "position": [0.45, 1.0, 0], "scale": [0.9, 2.0, 0.05],
                      "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": color}}}]},
                     handle(f"{leaf}-manija", [0.8, 1.0, -0.05], False)]}
    def side(kind, z, depth, sid):
        return {"id": f"{hid}-{sid}", "name": kind, "position": [0.45, 1.0, z], "scale": [1.0, 2.0, depth],
                "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                               {"type": kind, "fields": {"door": leaf}}]}
    sides = [side("Out", -1.35, 0.9, "out"), side("CloseOut", -0.5, 0.8, "closeout"),
             side("CloseInBack", 0.3, 0.5, "closeinback"), side("OpenIn", 1.1, 1.0, "openin"),
             {"id": f"{hid}-enemigo", "name": "DoorInteract", "position": [0.45, 1.0, 0], "scale": [2.0, 2.0, 3.0],
              "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                             {"type": "DoorInteract", "fields": {"tagId": "Doctor", "puertaRef": leaf}}]}]
    hinge = {"id": hid, "name": f"Puerta{key.upper()}", "position": [x - 0.45, 0, 0],
             "components": [{"type": "Animator", "fields": {"controller": "door"}}],
             "children": [leaf_obj] + m + sides + (extra_children or [])}
    # The glass door's outward opening sets no player animation: its hand reach sends the second half.
    objs.append(hinge)
    return hinge

# Every door: the hand reaches for the handle while the player rattles it.
def lock_lists(key):
    h = f"hoja-{key}-manija"
    return {"ikLockOut": hand_reach(f"puerta-{key}-tirar"), "ikLockIn": hand_reach(f"puerta-{key}-tirar")}

def rattle_handle(key):
    return handle(f"puerta-{key}-tirar", [0.8, 1.0, -0.1], False)

door("a", -6, {"unlock": True}, lists={**lock_lists("a"), "ikOpenOut": hand_reach("hoja-a-manija")},
     extra_children=[rattle_handle("a")])
door("b", -3, {"unlock": True}, glass=True,
     lists={**lock_lists("b"), "ikOpenOut": hand_reach("puerta-b-abrir")},
     extra_children=[rattle_handle("b"), handle("puerta-b-abrir", [0.8, 1.0, -0.1], True)])
door("c", 0, {"isLock": True, "mensajeLock": "mensaje-lock"},
     lists={**lock_lists("c"), "ikUnlockKey": hand_reach("hoja-c-manija") + [call("hoja-c", "OpenWithKey", None, "Door1")],
            "ikOpenOutWithKey": []},
     extra_children=[rattle_handle("c")])
door("d", 3, {"knock": True, "mensajeKnock": "mensaje-knock"},
     lists={**lock_lists("d"), "knockDoor": [call("golpes", "SetActive", True)]},
     extra_children=[rattle_handle("d")])
# Door D is a front door: a closed porch behind it, so its back cannot be reached.
objs += [box("porche-iz", "PorcheIzquierda", [2.5, 1.3, 0.9], [0.1, 2.6, 1.8], [0.55, 0.52, 0.5], layer="Pared"),
         box("porche-de", "PorcheDerecha", [3.5, 1.3, 0.9], [0.1, 2.6, 1.8], [0.55, 0.52, 0.5], layer="Pared"),
         box("porche-fondo", "PorcheFondo", [3.0, 1.3, 1.85], [1.1, 2.6, 0.1], [0.55, 0.52, 0.5], layer="Pared")]

# The locked door's and the knock-only door's messages: a line on the HUD in the player's language
# and a sound, each time the door activates them.
LINES = ["Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"]
MSG_LISTS = ["objetoIng", "objetoEsp", "objetoRus", "objetoPor", "objetoAle", "objetoIta", "objetoFra", "objetoChi", "objetoHin"]
hud = next(o for o in objs if o['id'] == 'hud')
def message(id, name, texts):
    line = f"{id}-texto"
    hud.setdefault('children', []).append(
        {"id": line, "name": name + "Texto", "active": False, "components": [
            {"type": "RectTransform", "fields": {"anchor_min": [0.5, 0.3], "anchor_max": [0.5, 0.3], "size_delta": [900, 50]}},
            {"type": "Text", "fields": {"text": texts[0], "font_size": 28, "alignment": "middle_center",
                                        "color": [0.95, 0.95, 0.95, 1], "raycast_target": False}}]})
    f = {k: [line] for k in MSG_LISTS} | {"tiempo": [2.5], "active": True}
    return {"id": id, "name": name, "active": False, "components": [
        {"type": "controlTexto", "fields": f},
        {"type": "Textos", "fields": {"textos": [dict(zip(LINES, texts)) | {"papel": {"id": line, "component": "Text"}}]}},
        {"type": "AudioSource", "fields": {"clip": "ui/click", "play_on_awake": True, "volume": 0.6}}]}
objs.append({"id": "golpes", "name": "Golpes", "active": False, "position": [3, 1.5, 1.2], "components": [
    {"type": "AudioSource", "fields": {"clip": "doors/knock-1", "play_on_awake": True, "volume": 0.8}}]})
objs.append(message("mensaje-lock", "MensajeLock",
                    ["IT'S LOCKED. THERE MUST BE A KEY", "ESTÁ CERRADA. DEBE HABER UNA LLAVE", "ЗАПЕРТО. ГДЕ-ТО ЕСТЬ КЛЮЧ",
                     "ESTÁ TRANCADA. DEVE HAVER UMA CHAVE", "ABGESCHLOSSEN. ES MUSS EINEN SCHLÜSSEL GEBEN",
                     "È CHIUSA. DEVE ESSERCI UNA CHIAVE", "C'EST FERMÉ. IL DOIT Y AVOIR UNE CLÉ", "锁住了。一定有钥匙",
                     "TERKUNCI. PASTI ADA KUNCINYA"]))
objs.append(message("mensaje-knock", "MensajeKnock",
                    ["NOBODY ANSWERS", "NADIE RESPONDE", "НИКТО НЕ ОТВЕЧАЕТ", "NINGUÉM RESPONDE", "NIEMAND ANTWORTET",
                     "NESSUNO RISPONDE", "PERSONNE NE RÉPOND", "没有人回应", "TIDAK ADA YANG MENJAWAB"]))
# The key for door C: its use unlocks the door through DesbloquearPuerta.
objs.append({"id": "llave", "name": "Llave", "components": [{"type": "Eventos", "fields": {
    "eventos": [{"tiempo": 0, "evento": [call("hoja-c", "DesbloquearPuerta", None, "Door1")]}]}}]})

# Furniture along x = 6..12, z = -3 (the player's side of the wall), facing -z.
def furniture_marker(id, pos, yaw=180):
    return marker(id, "Marcador0", pos, yaw)

# The low cabinet door.
objs.append({"id": "gabinete", "name": "Gabinete", "position": [6.7, 0, -3],
             "components": [{"type": "Animator", "fields": {"controller": "drawer-cabinet"}}],
             "children": [
                 {"id": "tapa", "name": "Tapa", "tag": "PuertaGabinete", "layer": "Puerta", "components": [
                     {"type": "BoxCollider", "fields": {"size": [0.6, 0.9, 0.04], "center": [0.3, 0.45, 0]}},
                     {"type": "DoorDrawer", "fields": {
                         "posicionar": "posicionar", "objeto": {"id": "tapa", "component": "BoxCollider"},
                         "jugador": "player", "pos": ["gabinete-m0"], "tiempoPos": [1.2], "tiempoMirar": [4],
                         "angulos": [[0, 0, 0]], "animDrawer": {"id": "gabinete", "component": "Animator"},
                         "sonido": "sonido-juego", "closeDrawer": True, "Libreria": "libreria",
                         "ikOpenDrawer": hand_reach("tapa-manija"), "openDrawer": [call("premio", "SetActive", True)]}}],
                  "children": [{"id": "tapa-malla", "name": "Malla", "position": [0.3, 0.45, 0], "scale": [0.6, 0.9, 0.04],
                                "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.45, 0.3, 0.2]}}}]},
                               handle("tapa-manija", [0.5, 0.5, -0.05], False)]},
                 {"id": "gabinete-cuerpo", "name": "Cuerpo", "position": [0.3, 0.45, 0.28], "scale": [0.62, 0.9, 0.5],
                  "components": [{"type": "BoxCollider"},
                                 {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.4, 0.28, 0.2]}}}]},
                 furniture_marker("gabinete-m0", [0.3, 0, -0.7], 0)]})
objs.append({"id": "premio", "name": "Premio", "active": False, "components": []})

# A chest of drawers (x 8 to 10, 1.3 m high) with a top drawer on the left and a low one on the right.
# Each drawer faces the player (-z) and slides out towards them; its front, box and collider are its
# real size.
DRAWER = [0.55, 0.2, 0.45]
def drawer(id, name, x, y, preset, look=None):
    f = {"mesh": [{"id": f"{id}-cuerpo", "component": "BoxCollider"}], "posicionar": "posicionar", "jugador": "player",
         "pos": [f"{id}-m0"], "tiempoPos": [1.2], "angulos": [[0, 0, 0]], "tiempoMirar": [4],
         "animCajon": {"id": id, "component": "Animator"}, "sonido": "sonido-juego", "cajonCerrado": True,
         preset: True, "ikOpenDrawer": hand_reach(f"{id}-manija"), "ikCloseDrawer": hand_reach(f"{id}-manija")}
    if look: f["ObjToLook"] = look
    objs.append({"id": id, "name": name, "position": [x, y, -3], "rotation": [0, 180, 0],
                 "components": [{"type": "Animator", "fields": {"controller": "drawer"}}],
                 "children": [
                     {"id": f"{id}-cajon", "name": "Cajon", "tag": "Cajon", "layer": "Puerta", "components": [
                         {"type": "BoxCollider", "fields": {"size": [0.6, 0.25, 0.5]}},
                         {"type": "Drawers", "fields": f}],
                      "children": [{"id": f"{id}-cuerpo", "name": "Cuerpo", "components": [
                          {"type": "BoxCollider", "fields": {"size": DRAWER}}],
                          "children": [{"id": f"{id}-malla", "name": "Malla", "scale": DRAWER, "components": [
                              {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.5, 0.35, 0.25]}}}]},
                              {"id": f"{id}-tirador", "name": "Tirador", "position": [0, 0, 0.24], "scale": [0.12, 0.03, 0.03],
                               "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.2, 0.2, 0.2]}}}]}]},
                          handle(f"{id}-manija", [0, 0, 0.27], False)]},
                     furniture_marker(f"{id}-m0", [0, -y, 0.9], 180)]})

# The chest's carcass: the back, the sides, the top, and a flush front round the drawers (z -3.25 to
# -2.75), so each drawer sits in its own opening.
CHEST = [0.38, 0.26, 0.2]
objs += [box("comoda-fondo", "ComodaFondo", [9.0, 0.65, -2.5], [2.0, 1.3, 0.5], CHEST),
         box("comoda-tapa", "ComodaTapa", [9.0, 1.32, -2.95], [2.04, 0.04, 0.6], CHEST),
         box("comoda-iz", "ComodaIzquierda", [7.98, 0.65, -2.95], [0.04, 1.3, 0.6], CHEST),
         box("comoda-de", "ComodaDerecha", [10.02, 0.65, -2.95], [0.04, 1.3, 0.6], CHEST)]
def chest_front(x0, x1, y0, y1):
    k = len([o for o in objs if o['id'].startswith('comoda-frente')])
    return box(f"comoda-frente-{k}", f"ComodaFrente{k}", [(x0 + x1) / 2, (y0 + y1) / 2, -3.0], [x1 - x0, y1 - y0, 0.5], CHEST)
def chest_cell(x0, x1, y0, y1, drawer_y=None):
    if drawer_y is None:
        objs.append(chest_front(x0, x1, y0, y1))
        return
    cx = (x0 + x1) / 2
    lo, hi = drawer_y - 0.125, drawer_y + 0.125
    for part in [(x0, x1, y0, lo), (x0, x1, hi, y1), (x0, cx - 0.3, lo, hi), (cx + 0.3, x1, lo, hi)]:
        objs.append(chest_front(*part))
chest_cell(8.0, 9.0, 0.65, 1.3, 1.1)   # the top drawer
chest_cell(9.0, 10.0, 0.65, 1.3)
chest_cell(8.0, 9.0, 0.0, 0.65)
chest_cell(9.0, 10.0, 0.0, 0.65, 0.3)  # the low drawer

drawer("cajon-arriba", "CajonArriba", 8.5, 1.1, "cajonArriba")
drawer("cajon-abajo", "CajonAbajo", 9.5, 0.3, "cajonAbajo", look="cajon-abajo-dentro")
objs.append({"id": "cajon-abajo-dentro", "name": "NotaEnElCajon", "position": [9.5, 0.3, -3.1], "components": []})

# The fridge: markers 0 open, 1 close from the front, 2 close from behind the door.
objs.append({"id": "heladera", "name": "Heladera", "position": [11, 0, -3],
             "components": [{"type": "Animator", "fields": {"controller": "fridge"}}],
             "children": [
                 {"id": "heladera-puerta", "name": "Puerta", "tag": "Puerta", "layer": "Puerta", "components": [
                     {"type": "BoxCollider", "fields": {"size": [0.7, 1.9, 0.06], "center": [0.35, 0.95, 0]}},
                     {"type": "heladeraDoor", "fields": {
                         "posicionar": "posicionar", "puerta": {"id": "heladera-puerta", "component": "BoxCollider"},
                         "jugador": "player", "sonido": "sonido-juego",
                         "animDoor": {"id": "heladera", "component": "Animator"},
                         "pos": ["heladera-m0", "heladera-m1", "heladera-m2"], "tiempoPos": [1.2, 1.2, 1.2],
                         "tiempoMirar": [4, 4, 4], "angulos": [[0, 0, 0]] * 3,
                         "jumpScare": [call("susto", "SetActive", True)]}}],
                  "children": [{"id": "heladera-malla", "name": "Malla", "position": [0.35, 0.95, 0], "scale": [0.7, 1.9, 0.06],
                                "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.9, 0.9, 0.88]}}}]}]},
                 {"id": "heladera-cuerpo", "name": "Cuerpo", "position": [0.35, 0.95, 0.34], "scale": [0.7, 1.9, 0.6],
                  "components": [{"type": "BoxCollider"},
                                 {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.85, 0.85, 0.83]}}}]},
                 marker("heladera-m0", "Marcador0", [0.5, 0, -0.8], 0),
                 marker("heladera-m1", "Marcador1", [0.9, 0, -0.7], 330),
                 marker("heladera-m2", "Marcador2", [-0.3, 0, -0.6], 30)]})
objs.append({"id": "susto", "name": "Susto", "active": False, "components": []})

# The lamp switch and the day and night lightmap sets.
objs.append({"id": "mapas", "name": "LightMaps", "components": [{"type": "LightMapSwitcher"}]})
objs.append({"id": "lampara-on", "name": "LamparaEncendida", "position": [8, 2.4, -5],
             "components": [{"type": "Light", "fields": {"type": "point", "range": 6, "intensity": 1.0}}]})
objs.append({"id": "lampara-off", "name": "LamparaApagada", "active": False, "position": [8, 2.4, -5], "components": []})
objs.append({"id": "pantalla", "name": "Pantalla", "position": [8, 2.5, -5], "scale": [0.3, 0.2, 0.3],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [1, 0.95, 0.8]}}}]})
objs.append({"id": "interruptor", "name": "Interruptor", "position": [7, 1.2, -0.1], "components": [
    {"type": "lightSwitch", "fields": {"controlMap": "mapas", "luz": ["lampara-on", "lampara-off", "pantalla"],
                                        "matChange": [{"name": "encendida", "color": [1, 0.95, 0.8], "emission": [1, 0.9, 0.6, 1]},
                                                      {"name": "apagada", "color": [0.3, 0.3, 0.3]}]}}]})

# Surfaces: a wooden floor (its footsteps too), papered walls, wooden and glass doors, by their colour.
looks = {(0.55, 0.52, 0.5): ("wallpaper", [2, 1.3]), (0.4, 0.25, 0.15): ("wood-planks", [0.5, 1]),
         (0.6, 0.75, 0.8): ("glass", [1, 1]), (0.45, 0.3, 0.2): ("wood-planks", [0.5, 0.5]),
         (0.4, 0.28, 0.2): ("wood-planks", [0.5, 0.5]), (0.5, 0.35, 0.25): ("wood-planks", [0.5, 0.3])}
def dress(objects):
    for o in objects:
        for c in o.get('components', []):
            m = c.get('fields', {}).get('material') if c['type'] == 'MeshRenderer' else None
            if m and tuple(m.get('color', ())) in looks and 'texture' not in m:
                tex, scale = looks[tuple(m['color'])]
                m.update({"texture": "surfaces/" + tex, "texture_scale": scale})
                if tex == "glass":
                    m.update({"color": [1, 1, 1, 1], "blend": "transparent"})
        dress(o.get('children', []))
dress(objs)
suelo = next(o for o in objs if o['id'] == 'suelo')
suelo['tag'] = 'wood'
suelo['components'][1]['fields']['material'] = {"color": [0.75, 0.65, 0.55], "texture": "surfaces/wood-planks",
                                                "texture_scale": [16, 16]}
settings = copy.deepcopy(room.get('settings', {}))
settings['lightmaps'] = {"day": {"tint": [1, 1, 1]}, "night": {"tint": [0.25, 0.25, 0.35]}}
with open(SCENES / "test-doors.json", "w") as f:
    json.dump({"settings": settings, "objects": objs}, f, indent=1)
    f.write("\n")
