#!/usr/bin/env python3
"""Writes assets/scenes/test-house.json: the player's test room (its player, HUD and services) with a small
two-room house on a navigation mesh, two doors the Doctor works, a wardrobe to hide in, obstacles on the
layers the Doctor's search looks through, and the Doctor itself, a humanoid of primitives. Also writes the
Doctor's animator controllers (assets/animators/doctor*.json, ropero*.json). The sounds are the
generated content clips (audio/doctor, audio/doors, audio/music, audio/player).
Run from anywhere: python3 tools/make_test_house.py
"""
import copy
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENES = ROOT / "assets" / "scenes"
ANIMATORS = ROOT / "assets" / "animators"

room = json.load(open(SCENES / "test-room.json"))
by_id = {o['id']: o for o in room['objects']}
keep = ['luz', 'suelo', 'pared-n', 'pared-s', 'pared-e', 'pared-o', 'player', 'hud', 'libreria', 'menu-pausa', 'vela',
        'inventario', 'posicionar', 'objetivo']
objs = [copy.deepcopy(by_id[k]) for k in keep]
obj = {o['id']: o for o in objs}


def hide_id(objects, id):
    for o in objects:
        if o['id'] == id:
            o['active'] = False
        hide_id(o.get('children', []), id)


hide_id(objs, 'caja-aviso')

# The ground and the outer walls carry the navigation mesh.
for k in ['suelo', 'pared-n', 'pared-s', 'pared-e', 'pared-o']:
    obj[k]['components'][0].setdefault('fields', {})['navigation_static'] = True

player = obj['player']
player['position'] = [-1.7, 0, 7.2]
ctl = next(c for c in player['components'] if c['type'] == 'controlador')
ctl['fields']['layerPickUp'] = ['PickUp', 'Escondite']  # the wardrobe answers the action button too


# ---- small builders (as in make_test_doors.py)

def box(id, name, pos, scale, color, layer=None, tag=None, rot=None, children=None, extra=None, trigger=False,
        static=True):
    f = {}
    if trigger: f["is_trigger"] = True
    if static and not trigger: f["navigation_static"] = True
    o = {"id": id, "name": name, "position": pos, "scale": scale,
         "components": [{"type": "BoxCollider", **({"fields": f} if f else {})},
                        {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": color}}}]}
    if layer: o["layer"] = layer
    if tag: o["tag"] = tag
    if rot: o["rotation"] = rot
    if children: o["children"] = children
    if extra: o["components"] += extra
    return o


def mesh(id, name, pos, scale, color, rot=None, shape="box"):
    o = {"id": id, "name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "fields": {"mesh": shape, "material": {"color": color}}}]}
    if rot: o["rotation"] = rot
    return o


def marker(id, name, pos, yaw):
    return {"id": id, "name": name, "position": pos, "rotation": [0, yaw, 0], "components": []}


def call(target, method, arg=None, component=None):
    b = {"target": target, "method": method}
    if arg is not None: b["argument"] = arg
    if component: b["component"] = component
    return b


# ---- layers

settings = copy.deepcopy(room.get('settings', {}))
settings['layers'].update({"11": "Mueble", "13": "Estante", "15": "Escondite", "19": "Enemigo", "22": "MarcaPuerta"})
settings['navigation'] = {"agent_radius": 0.3, "agent_height": 1.8, "cell_size": 0.1, "cell_height": 0.05}

# ---- the house: room A (z 0..5) behind the front wall, room B (z 5..10) behind the inner wall; x -5..5

WALL = [0.5, 0.47, 0.44]
house = []
H = 2.6


def wall_with_door(prefix, z, door_x, x0=-5.0, x1=5.0):
    a, b = door_x - 0.45, door_x + 0.45
    parts = [(x0, a), (b, x1)]
    out = []
    for k, (p, q) in enumerate(parts):
        out.append(box(f"{prefix}-{k}", f"Pared{prefix.capitalize()}{k}", [(p + q) / 2, H / 2, z], [q - p, H, 0.15], WALL,
                       layer="Pared"))
    out.append(box(f"{prefix}-dintel", f"Dintel{prefix.capitalize()}", [door_x, 2.35, z], [0.9, 0.5, 0.15], WALL,
                   layer="Pared"))
    return out


house += wall_with_door("frente", 0.0, -2.0)
house += wall_with_door("interior", 5.0, 2.0)
house.append(box("casa-fondo", "ParedFondo", [0, H / 2, 10.0], [10.15, H, 0.15], WALL, layer="Pared"))
house.append(box("casa-oeste", "ParedOeste", [-5.0, H / 2, 5.0], [0.15, H, 10.15], WALL, layer="Pared"))
house.append(box("casa-este", "ParedEste", [5.0, H / 2, 5.0], [0.15, H, 10.15], WALL, layer="Pared"))
# Wooden floors (their tag picks the Doctor's footsteps).
house.append(box("piso-a", "PisoA", [0, 0.005, 2.5], [10, 0.01, 5], [0.42, 0.3, 0.2], layer="Suelo", tag="wood"))
house.append(box("piso-b", "PisoB", [0, 0.005, 7.5], [10, 0.01, 5], [0.4, 0.28, 0.19], layer="Suelo", tag="wood"))
# Obstacles the search cannot see through: a crate (layer 11) and a shelf (layer 13).
house.append(box("caja-mueble", "CajaMueble", [3.5, 0.4, 2.0], [0.8, 0.8, 0.8], [0.35, 0.3, 0.25], layer="Mueble"))
house.append(box("estante", "Estante", [-1.0, 0.9, 8.6], [0.4, 1.8, 1.2], [0.3, 0.22, 0.16], layer="Estante"))
objs += house


# ---- doors: the door of make_test_doors.py, plus its crossing marker and the Doctor's side reference

def door(key, x, z, fields=None, enemy="doctor"):
    hid = f"puerta-{key}"
    leaf = f"hoja-{key}"
    m = [  # markers 0 to 13 (the outside is -z, facing +z; the inside faces -z)
        marker(f"{hid}-m0", "Marcador0", [0.45, 0, -0.75], 0),
        marker(f"{hid}-m1", "Marcador1", [0.45, 0, -0.7], 0),
        marker(f"{hid}-m2", "Marcador2", [0.55, 0, -0.8], 0),
        marker(f"{hid}-m3", "Marcador3", [0.75, 0, -0.6], 10),
        marker(f"{hid}-m4", "Marcador4", [0.45, 0, 0.8], 180),
        marker(f"{hid}-m5", "Marcador5", [0.7, 0, 0.9], 170),
        marker(f"{hid}-m6", "Marcador6", [0.45, 0, 0.45], 180),
        marker(f"{hid}-m7", "Marcador7", [0.75, 0, -0.6], 0),
        marker(f"{hid}-m8", "Marcador8", [0.45, 0, -0.65], 0),
        marker(f"{hid}-m9", "Marcador9", [0.45, 0, 1.0], 180),     # pull stand point (inside)
        marker(f"{hid}-m10", "Marcador10", [0.45, 0, -1.0], 0),    # push stand point (outside)
        marker(f"{hid}-m11", "Marcador11", [1.4, 0, 1.2], 180),    # wait point, pull side
        marker(f"{hid}-m12", "Marcador12", [0.45, 0, -1.1], 0),    # kick stand point
        marker(f"{hid}-m13", "Marcador13", [1.4, 0, -1.3], 0),     # wait point for the kick
    ]
    f = {"clase": 0, "posicionar": "posicionar", "colider": [{"id": leaf, "component": "BoxCollider"}],
         "pos": [mm["id"] for mm in m], "tiempoPos": [1.2] * 9, "angulos": [[0, 0, 0]] * 9, "tiempoMirar": [4] * 9,
         "jugador": "player", "animDoor": {"id": hid, "component": "Animator"}, "sonido": "sonido-juego",
         "unlock": True}
    f.update(fields or {})
    ref = f"{hid}-lado"
    leaf_obj = {"id": leaf, "name": "Hoja", "tag": "Puerta", "layer": "Puerta", "components": [
        {"type": "BoxCollider", "fields": {"size": [0.9, 2.0, 0.05], "center": [0.45, 1.0, 0]}},
        {"type": "Door1", "fields": f}],
        "children": [mesh(f"{leaf}-malla", "Malla", [0.45, 1.0, 0], [0.9, 2.0, 0.05], [0.4, 0.25, 0.15]),
                     mesh(f"{leaf}-pomo", "Pomo", [0.8, 1.0, -0.05], [0.06, 0.06, 0.06], [0.8, 0.7, 0.3], shape="sphere")]}

    def side(kind, zz, depth, sid):
        return {"id": f"{hid}-{sid}", "name": kind, "position": [0.45, 1.0, zz], "scale": [1.0, 2.0, depth],
                "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                               {"type": kind, "fields": {"door": leaf}}]}
    children = [leaf_obj] + m + [
        side("Out", -1.35, 0.9, "out"), side("CloseOut", -0.5, 0.8, "closeout"),
        side("CloseInBack", 0.3, 0.5, "closeinback"), side("OpenIn", 1.1, 1.0, "openin"),
        # The Doctor's reference for the side it stands on: its local +x points inside (the pull side).
        {"id": ref, "name": "LadoPuerta", "position": [0.45, 0, 0], "rotation": [0, -90, 0], "components": []},
        {"id": f"{hid}-enemigo", "name": "DoorInteract", "position": [0.45, 1.0, 0], "scale": [2.0, 2.0, 3.0],
         "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                        {"type": "DoorInteract", "fields": {"tagId": "Doctor", "puertaRef": ref, "evento": [
                            call("doctor", "PuertaInteractuar", None, "Doctor")]}}]},
        {"id": f"{hid}-check", "name": "DoorCheck", "tag": "DoorCheck", "layer": "MarcaPuerta",
         "position": [0.45, 0.9, 0], "scale": [0.9, 2.2, 0.3],
         "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                        {"type": "DoorCheck", "fields": {"Puerta": {"id": leaf, "component": "Door1"},
                                                         "PuertaObj": ref, "tagId": "Doctor"}}]}]
    if enemy != "doctor":  # Enemigo finds its doors by scanning its path: no approach trigger
        children = [c for c in children if c["id"] != f"{hid}-enemigo"]
        children[-1]["components"][1]["fields"]["tagId"] = "Enemigo"
    hinge = {"id": hid, "name": f"Puerta{key.capitalize()}", "position": [x - 0.45, 0, z],
             "components": [{"type": "Animator", "fields": {"controller": "door"}}], "children": children}
    objs.append(hinge)
    return hinge


door("frente", -2.0, 0.0)
door("interior", 2.0, 5.0)

# The sound services of the doors and of the enemy.
objs.append({"id": "sonido-juego", "name": "SonidoJuego", "components": [{"type": "soundGame", "fields": {
    "LockSound": ["doors/locked-1", "doors/locked-2"], "KnockSound": ["doors/knock-1", "doors/knock-2"],
    "OpenSound": ["doors/creak-open-1", "doors/creak-open-2"], "CloseSound": ["doors/close-1", "doors/close-2"],
    "OpenCupRope": ["doors/cabinet-open"], "CloseCupRope": ["doors/cabinet-close"], "posSound": "sonido-juego"}}]})
objs.append({"id": "sonido-enemigo", "name": "SonidoEnemigo", "components": [{"type": "SonidoEnemigo", "fields": {
    "DoorHit": ["doors/slam-1", "doors/slam-2"], "DoorOpenHit": "doors/kick", "HitPlayer": ["doctor/hit-1", "doctor/hit-2"],
    "OutPlayerHide": "doctor/drag-out", "RoperoOpen": ["doors/cabinet-open"], "RoperoClose": ["doors/cabinet-close"],
    "Whoosh": ["doctor/whoosh-1", "doctor/whoosh-2"]}}]})

# The enemy positioner.
objs.append({"id": "posicionar-enemigo", "name": "PosicionarEnemigo",
             "components": [{"type": "PosicionarRotar", "fields": {"target": "doctor"}}]})

lib = obj['libreria']
lib['components'][0]['fields'].update({"sonidoGame": "sonido-juego", "sonidoEnemigo": "sonido-enemigo",
                                       "PosicionarEnemigo": "posicionar-enemigo", "Doctor": "doctor"})

# ---- the exit button of the wardrobe (HUD)

obj['hud']['children'].append(
    {"id": "boton-salir", "name": "BotonSalir", "active": False, "components": [
        {"type": "RectTransform", "fields": {"anchor_min": [1, 0], "anchor_max": [1, 0], "anchored_position": [-250, 230],
                                             "size_delta": [130, 110]}},
        {"type": "Image", "fields": {"color": [0.9, 0.9, 1, 0.45], "raycast_target": True}},
        {"type": "Button", "fields": {"on_click": [call("boton-salir", "BotonDown", None, "botonRopero")]}},
        {"type": "botonRopero"}],
     "children": [{"id": "boton-salir-texto", "name": "TextoSalir", "components": [
         {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
         {"type": "Text", "fields": {"text": "SALIR", "font_size": 26, "alignment": "middle_center"}}]}]})

# ---- the wardrobe in room B, against the back wall, doors toward -z


def louvred_leaf(side, toward, width=0.48, color=(0.45, 0.3, 0.18)):
    """A wardrobe door from its hinge (`toward` +1 or -1 along x): a panel below, slats with gaps at eye
    height and a crack where the two doors meet, so the one hiding inside watches the room."""
    c, x = list(color), lambda u: toward * u
    out = [mesh("ropero-hoja-%s" % side, "Hoja", [x(width / 2), 0.6, 0], [width, 1.1, 0.03], c),
           mesh("ropero-hoja-%s-arriba" % side, "Travesano", [x(width / 2), 1.99, 0], [width, 0.12, 0.03], c),
           mesh("ropero-hoja-%s-bisagra" % side, "Larguero", [x(0.03), 1.55, 0], [0.06, 0.76, 0.03], c),
           mesh("ropero-hoja-%s-canto" % side, "Larguero", [x(width - 0.03), 1.55, 0], [0.06, 0.76, 0.03], c)]
    for k in range(6):
        out.append(mesh("ropero-hoja-%s-lama-%d" % (side, k), "Lama", [x(width / 2), 1.2 + 0.125 * k, 0],
                        [width - 0.12, 0.055, 0.02], c, rot=[25, 0, 0]))
    return out


RX, RZ = -3.5, 9.45
hud_buttons = ["boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"]
wardrobe = {
    "id": "ropero", "name": "ropero", "tag": "Interactuar", "layer": "Escondite", "position": [RX, 0, RZ],
    "components": [
        {"type": "BoxCollider", "fields": {"size": [1.1, 2.1, 0.9], "center": [0, 1.05, -0.05], "is_trigger": True}},
        {"type": "hide", "fields": {
            "colider": "ropero-frente", "icon": "ropero-icono", "botExit": "boton-salir", "Libreria": "libreria",
            "pos": ["ropero-p0", "ropero-p1", "ropero-p2", "ropero-p3", "ropero-p4"],
            "Path": ["ropero-entrada", "ropero-salida", "ropero-puertas"],
            "eventos": [[], [], [], [], []], "botones": hud_buttons,
            "sound": ["ropero-respiracion", "ropero-cerca"]}}],
    "children": [
        box("ropero-fondo", "Fondo", [0, 1.05, 0.4], [1.1, 2.1, 0.06], [0.3, 0.2, 0.12]),
        box("ropero-izq", "LadoIzquierdo", [-0.53, 1.05, 0], [0.06, 2.1, 0.85], [0.3, 0.2, 0.12]),
        box("ropero-der", "LadoDerecho", [0.53, 1.05, 0], [0.06, 2.1, 0.85], [0.3, 0.2, 0.12]),
        box("ropero-techo", "Techo", [0, 2.08, 0], [1.1, 0.06, 0.85], [0.3, 0.2, 0.12]),
        # The front that keeps the player out, away while climbing in and out.
        {"id": "ropero-frente", "name": "Frente", "position": [0, 1.05, -0.45], "scale": [1.0, 2.0, 0.04],
         "components": [{"type": "BoxCollider"}]},
        {"id": "ropero-puertas", "name": "Puertas", "position": [0, 0, -0.45],
         "components": [{"type": "Animator", "fields": {"controller": "ropero"}}],
         "children": [
             {"id": "ropero-bisagra-i", "name": "BisagraIzq", "position": [-0.5, 0, 0], "children": louvred_leaf("i", 1)},
             {"id": "ropero-bisagra-d", "name": "BisagraDer", "position": [0.5, 0, 0], "children": louvred_leaf("d", -1)}]},
        {"id": "ropero-icono", "name": "Icono", "position": [0, 2.3, -0.5], "scale": [0.12, 0.12, 0.12],
         "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "material": {
             "color": [1, 1, 0.8], "emission": [0.8, 0.8, 0.6, 1]}}}]},
        # Paths: inside, facing out; and out in front, facing out.
        {"id": "ropero-entrada", "name": "CaminoEntrada", "position": [0, 0, 0.05], "rotation": [0, 180, 0],
         "components": [{"type": "Animator", "fields": {"controller": "ropero-camino"}}],
         "children": [{"id": "ropero-entrada-guia", "name": "Guia", "components": []}]},
        {"id": "ropero-salida", "name": "CaminoSalida", "position": [0, 0, -1.0], "rotation": [0, 180, 0],
         "components": [{"type": "Animator", "fields": {"controller": "ropero-camino"}}],
         "children": [{"id": "ropero-salida-guia", "name": "Guia", "components": []}]},
        marker("ropero-p0", "Marcador0", [0, 0, -1.0], 0),     # the player climbs in from here
        marker("ropero-p1", "Marcador1", [0, 0, 0.05], 180),   # the player inside
        marker("ropero-p2", "Marcador2", [0, 0, -1.05], 0),    # the Doctor drags out from here
        marker("ropero-p3", "Marcador3", [0, 0, -1.15], 0),    # the Doctor looks in from here
        marker("ropero-p4", "Marcador4", [0, 0, -1.9], 0),     # the inspection point
        {"id": "ropero-respiracion", "name": "Respiracion", "components": [
            {"type": "AudioSource", "fields": {"clip": "player/breath-loop", "loop": True, "play_on_awake": False, "volume": 0}},
            {"type": "SetVolume", "fields": {"volume": 0}}]},
        {"id": "ropero-cerca", "name": "Cerca", "components": [
            {"type": "AudioSource", "fields": {"clip": "doctor/breath", "loop": True, "play_on_awake": False, "volume": 0}},
            {"type": "SetVolume", "fields": {"volume": 0}}]},
    ]}
objs.append(wardrobe)
# The inspection trigger around the inspection point.
objs.append({"id": "ropero-revision", "name": "RoperoCheck", "position": [RX, 1.0, RZ - 1.9], "scale": [1.6, 2.0, 1.6],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "RoperoCheck", "fields": {"Ropero": {"id": "ropero", "component": "hide"},
                                                               "tagId": "Doctor", "evento": [[
                                call("doctor", "RoperoInteractuarGetOutPlayer", None, "Doctor"),
                                call("doctor", "RoperoInteractuarHecharVistazo", None, "Doctor")]]}}]})

# ---- waypoints: room B, room A, outside

waypoints = [("wp-0", [3.5, 0, 8.0]), ("wp-1", [-3.5, 0, 2.5]), ("wp-2", [-3.0, 0, -4.0])]
for k, (id, p) in enumerate(waypoints):
    objs.append({"id": id, "name": str(k), "position": p, "components": [{"type": "locatePointToNav"}]})
objs.append({"id": "ruta", "name": "RutaDoctor", "components": [{"type": "DrawPath", "fields": {"loop": True}}]})

# ---- the Doctor's look rig, look target and last-seen marker

objs.append({"id": "doctor-bola", "name": "BolaIk", "position": [3.5, 1.65, 7.0], "children": [
    {"id": "doctor-bola-mira", "name": "Mira", "position": [0, 0, 2],
     "components": [{"type": "Animator", "fields": {"controller": "doctor-mirada"}}],
     "children": [{"id": "doctor-bola-punto", "name": "Punto", "components": []}]}]})
objs.append({"id": "doctor-mira", "name": "MiraDoctor", "position": [3.5, 1.65, 6.0],
             "components": [{"type": "lookTargetFollower", "fields": {"target": "doctor-bola-mira", "velocidad": 2}}]})
objs.append({"id": "doctor-ultima", "name": "UltimaPosicion", "position": [0, 0, 0], "components": []})

# ---- the chase music

objs.append({"id": "persecucion", "name": "MusicaPersecucion", "components": [
    {"type": "AudioSource", "fields": {"clip": "music/chase", "loop": True, "play_on_awake": False, "volume": 0}},
    {"type": "SetVolume", "fields": {"volume": 0}},
    {"type": "ChaseSound", "fields": {"velocidad": 1, "source": {"id": "persecucion", "component": "SetVolume"},
                                      "audioSource": {"id": "persecucion", "component": "AudioSource"},
                                      "evento": [call("persecucion", "play", None, "AudioSource")]}}]})

# ---- the Doctor

SKIN = [0.78, 0.72, 0.66]
COAT = [0.85, 0.85, 0.82]
DARK = [0.2, 0.2, 0.22]


def limb(id, name, pos, length, width, color, children=()):
    return {"id": id, "name": name, "position": pos, "children": [
        mesh(f"{id}-malla", "Malla", [0, -length / 2, 0], [width, length, width], color)] + list(children)}


doctor = {
    "id": "doctor", "name": "Doctor", "tag": "Doctor", "layer": "Enemigo", "position": [-3.0, 0, -4.0],
    "components": [
        {"type": "NavMeshAgent", "fields": {"speed": 0.5, "angular_speed": 120, "acceleration": 4, "stopping_distance": 1.2,
                                            "radius": 0.3, "height": 1.8, "update_rotation": False}},
        {"type": "Animator", "fields": {"controller": "doctor"}},
        {"type": "Rigidbody", "fields": {"is_kinematic": True}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
        {"type": "LookAtIK", "fields": {"target": "doctor-mira", "head": "doctor-cabeza", "body": "doctor-cuerpo",
                                        "body_weight": 0, "head_weight": 0}},
        {"type": "AudioSource", "fields": {"play_on_awake": False, "spatial_blend": 1, "min_distance": 1, "max_distance": 15}},
        {"type": "Kill", "fields": {
            "Libreria": "libreria", "pos": ["kill-pos-0", "kill-pos-1", "kill-pos-2"],
            "bloodPos": ["kill-sangre-0", "kill-sangre-1", "kill-sangre-2"], "doctor": "doctor", "botones": hud_buttons,
            "eventos": [[], []], "blood": "sangre-doctor", "groundIK": {"id": "doctor", "component": "GrounderIK"},
            "CaminoPos": ["kill-camino-0", "kill-camino-1"], "layer": ["Default", "Pared", "Mueble", "Estante", "Puerta"],
            "soundFatality": ["doctor/voice-1", "doctor/hit-2", "doctor/voice-2"]}},
        {"type": "GrounderIK", "fields": {"weight": 0.75}},
        {"type": "Doctor", "fields": {
            "matanza": {"id": "doctor", "component": "Kill"}, "jugador": "player", "Libreria": "libreria",
            "pivot": "doctor-ojos", "viewSphereCenter": [0, 1, 4], "viewSphereRadius": 6,
            "layer": ["Jugador"], "hitLayer": ["Default", "Puerta", "Mueble", "Pared", "Estante", "Obstaculo", "Jugador"],
            "wayPoint": [w[0] for w in waypoints], "BrakingDistance": 1.5, "lastPositionTarget": "doctor-ultima",
            "eventos": [[]], "targetTrackedIK": "doctor-mira", "bolaIk": "doctor-bola", "arma": "doctor-arma",
            "sound": {"id": "persecucion", "component": "ChaseSound"}}},
        {"type": "CheckHidePlace", "fields": {"rango": 6, "centroEsfera": [0, 1, 1]}},
        {"type": "StepEnemiy", "fields": {
            "madera": ["doctor/step-1", "doctor/step-2"], "concreto": ["doctor/step-3"],
            "tierra": ["doctor/step-4"], "agua": ["doctor/step-4"], "enemigo": "doctor",
            "layer": ["Suelo"], "start": "doctor-pie-a", "end": "doctor-pie-b"}},
    ],
    "children": [
        {"id": "doctor-cuerpo", "name": "Cuerpo", "position": [0, 1.1, 0], "children": [
            mesh("doctor-cuerpo-malla", "Malla", [0, 0, 0], [0.5, 0.75, 0.28], COAT),
            mesh("doctor-mandil", "Mandil", [0, -0.2, 0.15], [0.4, 0.6, 0.02], [0.6, 0.15, 0.12])]},
        {"id": "doctor-cabeza", "name": "Cabeza", "position": [0, 1.66, 0], "children": [
            mesh("doctor-cabeza-malla", "Malla", [0, 0, 0], [0.24, 0.28, 0.26], SKIN, shape="sphere"),
            mesh("doctor-mascara", "Mascara", [0, -0.04, 0.12], [0.18, 0.1, 0.04], [0.9, 0.92, 0.95]),
            mesh("doctor-ojo-i", "OjoIzq", [-0.05, 0.03, 0.12], [0.04, 0.03, 0.02], [0.05, 0.02, 0.02]),
            mesh("doctor-ojo-d", "OjoDer", [0.05, 0.03, 0.12], [0.04, 0.03, 0.02], [0.05, 0.02, 0.02]),
            {"id": "doctor-ojos", "name": "Ojos", "position": [0, 0.03, 0.14], "components": []}]},
        limb("doctor-brazo-i", "BrazoIzq", [-0.32, 1.45, 0], 0.7, 0.12, COAT),
        limb("doctor-brazo-d", "BrazoDer", [0.32, 1.45, 0], 0.7, 0.12, COAT, children=[
            {"id": "doctor-arma", "name": "Arma", "position": [0, -0.72, 0.12], "children": [
                mesh("doctor-arma-mango", "Mango", [0, 0, 0], [0.04, 0.04, 0.18], DARK),
                mesh("doctor-arma-hoja", "Hoja", [0, 0, 0.25], [0.02, 0.1, 0.35], [0.75, 0.75, 0.8])]}]),
        limb("doctor-pierna-i", "PiernaIzq", [-0.13, 0.75, 0], 0.75, 0.15, DARK),
        limb("doctor-pierna-d", "PiernaDer", [0.13, 0.75, 0], 0.75, 0.15, DARK),
        # The fatalities: the player's stand points (facing the Doctor for 1 and 2, his back to it for 3),
        # where the blood goes, and the line that must be clear behind the player for fatality 2.
        marker("kill-pos-0", "Fatalidad1", [0, 0, 0.9], 180),
        marker("kill-pos-1", "Fatalidad2", [0, 0, 1.0], 180),
        marker("kill-pos-2", "Fatalidad3", [0, 0, 0.7], 0),
        marker("kill-sangre-0", "Sangre1", [0, 1.3, 0.75], 0),
        marker("kill-sangre-1", "Sangre2", [0, 1.1, 0.85], 0),
        marker("kill-sangre-2", "Sangre3", [0, 1.4, 0.6], 0),
        marker("kill-camino-0", "CaminoDesde", [0, 0.5, 1.0], 0),
        marker("kill-camino-1", "CaminoHasta", [0, 0.5, 3.0], 0),
        {"id": "doctor-pie-a", "name": "PieArriba", "position": [0, 0.3, 0], "components": []},
        {"id": "doctor-pie-b", "name": "PieAbajo", "position": [0, -0.2, 0], "components": []},
    ]}
objs.append(doctor)
objs.append({"id": "sangre-doctor", "name": "SangreFatalidad", "active": False, "children": [
    mesh("sangre-doctor-malla", "Malla", [0, 0, 0], [0.25, 0.25, 0.05], [0.55, 0.02, 0.02], shape="sphere")]})

# ---- game over: the revive at the last checkpoint

# Respawn points: outside the front door, and in room A once its checkpoint was crossed; where the Doctor
# goes back to for each.
objs.append(marker("respawn-0", "Reaparecer0", [-2.5, 0, -3.0], 180))
objs.append(marker("respawn-1", "Reaparecer1", [-3.0, 0, 1.5], 0))
objs.append(marker("doctor-inicio-0", "DoctorInicio0", [3.5, 0, 8.0], 0))
objs.append(marker("doctor-inicio-1", "DoctorInicio1", [3.0, 0, -4.0], 0))
objs.append({"id": "checkpoint-1", "name": "Checkpoint1", "position": [-2.0, 1.0, 1.0], "scale": [1.6, 2.0, 1.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "TriggerEvent", "fields": {"thisObj": "checkpoint-1", "tiempoIntervalo": [0], "evento": [[
                                call("control-muerte", "Posicionar", {"object": "respawn-1"}, "ManageDead"),
                                call("control-muerte", "idReset", 1, "ManageDead")]]}}]})
objs.append({"id": "control-muerte", "name": "ControlMuerte", "components": [{"type": "ManageDead", "fields": {
    "escena": "test-house", "Libreria": "libreria", "pos": "respawn-0", "botones": hud_buttons,
    "botonesAparecer": hud_buttons, "botonVela": "boton-vela", "idReward": 1,
    "setFade": {"id": "pantalla-negra", "component": "SetFade"},
    "eventos": [[call("doctor", "Reset", {"object": "doctor-inicio-0"}, "Doctor")],
                [call("doctor", "Reset", {"object": "doctor-inicio-1"}, "Doctor")]]}}]})
objs.append({"id": "escuchar", "name": "Listener", "components": [{"type": "ListenerControl"}]})
objs.append({"id": "deslizar", "name": "Swipe", "components": [{"type": "swipeControl"}]})
lib['components'][0]['fields'].update({"ControlDead": "control-muerte", "listener": "escuchar", "swipe": "deslizar"})
obj['hud']['children'] += [
    {"id": "boton-vela", "name": "BotonVela", "active": False, "components": [
        {"type": "RectTransform", "fields": {"anchor_min": [1, 0], "anchor_max": [1, 0], "anchored_position": [-400, 120],
                                             "size_delta": [100, 100]}},
        {"type": "Image", "fields": {"color": [1, 0.85, 0.5, 0.45]}}]},
    {"id": "pantalla-negra", "name": "PantallaNegra", "components": [
        {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
        {"type": "Image", "fields": {"color": [0, 0, 0, 0]}},
        {"type": "SetFade", "fields": {"fade": {"id": "pantalla-negra", "component": "Image"}}}]}]

# ---- scares and looks, east of the house

DEMON = [0.35, 0.02, 0.02]
# The demon apparition: walking into the zone lights the candle, walks the player onto his stand point
# looking at the demon, grows a light and turns the ambient red while the demon walks.
objs.append({"id": "susto-zona", "name": "ZonaSusto", "position": [9.0, 1.0, -5.0], "scale": [2.0, 2.0, 2.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "jumpscare", "fields": {
                                "Libreria": "libreria", "pos": "susto-pie", "botones": hud_buttons,
                                "evento": [[], [], []], "demon": "susto-demonio", "luz": {"id": "susto-luz", "component": "Light"},
                                "objToDestroy": ["susto-demonio"], "color": [0.35, 0.08, 0.08, 1]}}]})
objs.append(marker("susto-pie", "PieSusto", [9.0, 0, -6.0], 180))
objs.append({"id": "susto-demonio", "name": "DemonioSusto", "active": False, "position": [9.0, 0, -10.0],
             "components": [{"type": "Animator", "fields": {"controller": "story-demon", "apply_root_motion": True}}],
             "children": [mesh("susto-demonio-cuerpo", "Cuerpo", [0, 1.1, 0], [0.6, 2.2, 0.4], DEMON)]})
objs.append({"id": "susto-luz", "name": "LuzSusto", "position": [9.0, 2.2, -9.0],
             "components": [{"type": "Light", "fields": {"type": "point", "range": 0, "color": [1, 0.3, 0.2], "intensity": 2}}]})

# A falling object: the zone in front of it drops it with two sounds, and the player's steps sound scared.
objs.append({"id": "cae-zona", "name": "ZonaCae", "position": [12.0, 1.0, 2.0], "scale": [2.0, 2.0, 2.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "TriggerInEvent", "fields": {"tagId": "Player", "evento": [
                                call("cae-objeto", "Intermediario", None, "jumpScare")]}}]})
objs.append({"id": "cae-objeto", "name": "ObjetoCae", "position": [12.0, 2.3, 3.5], "components": [
    {"type": "jumpScare", "fields": {"sonido": "doors/slam-1", "sonido1": "player/scare", "posAudio": "cae-objeto",
                                     "step": {"id": "player", "component": "stepFoot"}}}],
    "children": [mesh("cae-objeto-malla", "Malla", [0, 0, 0], [0.4, 0.4, 0.4], [0.4, 0.35, 0.3])]})

# The wind on the front door: walking out of it past the zone shakes it a second later.
objs.append({"id": "viento-zona", "name": "ZonaViento", "position": [-2.0, 1.0, -2.5], "scale": [2.0, 2.0, 1.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "TriggerInEvent", "fields": {"tagId": "Player", "evento": [
                                call("viento", "HandleEjecutar", {"float": 1.0}, "WindScare")]}}]})
objs.append({"id": "viento", "name": "VientoPuerta", "components": [{"type": "WindScare", "fields": {
    "door": "hoja-frente", "objToActive": ["viento-0", "viento-1", "viento-2", "viento-3", "viento-4"]}}]})
for k in range(5):
    objs.append({"id": f"viento-{k}", "name": f"Viento{k}", "active": k == 4, "position": [-2.0 + 0.3 * k, 2.2, -0.3],
                 "components": []})

# The demon figure at the far east wall: shown while the player is far and looks its way, hidden when he
# looks away; its look-at fades in when it shows.
objs.append({"id": "figura", "name": "FiguraDemonio", "position": [13.5, 0, 9.0], "rotation": [0, 225, 0],
             "components": [{"type": "LookAtIK", "fields": {"target": "player", "head": "figura-cabeza", "body": "figura-cuerpo",
                                                             "body_weight": 0, "head_weight": 0}},
                            {"type": "DemonLook"},
                            {"type": "demonManage", "fields": {"jugador": "player", "angulos": [-30, 30], "distancia": 6,
                                                               "eventos": [[call("figura-malla", "SetActive", False)],
                                                                           [call("figura-malla", "SetActive", True),
                                                                            call("figura", "HandleLookAt", {"float": 1.0}, "DemonLook")]]}}],
             "children": [{"id": "figura-malla", "name": "Malla", "active": False, "children": [
                 {"id": "figura-cuerpo", "name": "Cuerpo", "position": [0, 1.0, 0], "children": [
                     mesh("figura-cuerpo-malla", "Malla", [0, 0, 0], [0.5, 1.9, 0.35], DEMON)]},
                 {"id": "figura-cabeza", "name": "Cabeza", "position": [0, 2.1, 0], "children": [
                     mesh("figura-cabeza-malla", "Malla", [0, 0, 0], [0.3, 0.3, 0.3], DEMON, shape="sphere")]}]}]})
objs.append({"id": "figura-zona", "name": "ZonaFigura", "position": [9.0, 1.0, 6.0], "scale": [3.0, 2.0, 3.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "TriggerInEvent", "fields": {"tagId": "Player", "evento": [
                                call("figura", "Mostrarse", None, "demonManage")]}}]})

# Look-at targets: a watcher whose head turns to the player, and a zone that holds the camera on it.
objs.append({"id": "vigia", "name": "Vigia", "position": [12.0, 0, 6.0], "rotation": [0, 270, 0],
             "components": [{"type": "LookAtIK", "fields": {"target": "player", "head": "vigia-cabeza", "body": "vigia-cuerpo",
                                                             "body_weight": 0, "head_weight": 0, "eyes_weight": 0}},
                            {"type": "IkLookAtControl"}],
             "children": [{"id": "vigia-cuerpo", "name": "Cuerpo", "position": [0, 0.9, 0], "children": [
                              mesh("vigia-cuerpo-malla", "Malla", [0, 0, 0], [0.45, 1.7, 0.3], COAT)]},
                          {"id": "vigia-cabeza", "name": "Cabeza", "position": [0, 1.9, 0], "children": [
                              mesh("vigia-cabeza-malla", "Malla", [0, 0, 0], [0.25, 0.28, 0.26], SKIN, shape="sphere"),
                              mesh("vigia-nariz", "Nariz", [0, 0, 0.14], [0.05, 0.05, 0.08], SKIN)]}]})
objs.append({"id": "mirar-segunda", "name": "SegundaCamara", "components": []})
# The approach positioner the apparition walks the player with.
objs.append({"id": "posicionar-pick", "name": "PosicionarPick", "components": [{"type": "Posicionar", "fields": {
    "jugador": "player", "camSec": "mirar-segunda", "camara": {"id": "camara", "component": "cam"},
    "joy": {"id": "joy-area", "component": "myJoystick"}}}]})
lib['components'][0]['fields']["posicionarPick"] = "posicionar-pick"
objs.append({"id": "mirar-mensaje", "name": "MensajeMirar", "active": False, "components": []})
objs.append({"id": "mirar", "name": "MirarVigia", "components": [{"type": "PlayerLookAt", "fields": {
    "jugador": "player", "secondCam": "cam-sec", "mensaje": "mirar-mensaje", "tiempoMirar": 2, "velocidad": 0.07}}]})
objs.append({"id": "mirar-zona", "name": "ZonaMirar", "position": [10.0, 1.0, 3.5], "scale": [2.0, 2.0, 1.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "TriggerInEvent", "fields": {"tagId": "Player", "evento": [
                                call("vigia", "HandleMirarHacia", {"float": 1.0}, "IkLookAtControl"),
                                call("mirar", "Ejecutar", {"object": "vigia-cabeza"}, "PlayerLookAt")]}}]})

# ---- the lighter enemies, east of the house: one that patrols, chases and faces the player without
# harm, and a walker that goes to its target

def figure(prefix, color):
    return [{"id": f"{prefix}-cuerpo", "name": "Cuerpo", "position": [0, 1.0, 0], "children": [
                mesh(f"{prefix}-cuerpo-malla", "Malla", [0, 0, 0], [0.45, 1.0, 0.28], color)]},
            {"id": f"{prefix}-cabeza", "name": "Cabeza", "position": [0, 1.65, 0], "children": [
                mesh(f"{prefix}-cabeza-malla", "Malla", [0, 0, 0], [0.24, 0.28, 0.26], SKIN, shape="sphere"),
                mesh(f"{prefix}-nariz", "Nariz", [0, 0, 0.14], [0.05, 0.05, 0.08], SKIN),
                {"id": f"{prefix}-ojos", "name": "Ojos", "position": [0, 0.03, 0.14], "components": []}]},
            limb(f"{prefix}-brazo-i", "BrazoIzq", [-0.3, 1.45, 0], 0.6, 0.11, color),
            limb(f"{prefix}-brazo-d", "BrazoDer", [0.3, 1.45, 0], 0.6, 0.11, color),
            limb(f"{prefix}-pierna-i", "PiernaIzq", [-0.12, 0.55, 0], 0.55, 0.14, DARK),
            limb(f"{prefix}-pierna-d", "PiernaDer", [0.12, 0.55, 0], 0.55, 0.14, DARK)]


agent = {"type": "NavMeshAgent", "fields": {"speed": 0.5, "angular_speed": 120, "acceleration": 4, "stopping_distance": 1.2,
                                            "radius": 0.3, "height": 1.8, "update_rotation": False}}
enemy_wps = [("enemy-wp-0", [9.0, 0, 12.0]), ("enemy-wp-1", [16.0, 0, 12.0]), ("enemy-wp-2", [16.0, 0, -2.0])]
for k, (id, p) in enumerate(enemy_wps):
    objs.append({"id": id, "name": str(k), "position": p, "components": []})
objs.append({"id": "enemy-ultima", "name": "UltimaPosicionEnemy", "position": [12, 0, 8], "components": []})
objs.append({"id": "enemy-mira", "name": "MiraEnemy", "position": [12, 1.65, 12], "children": [
    {"id": "enemy-mira-punto", "name": "Mira", "position": [0, 0, 2],
     "components": [{"type": "Animator", "fields": {"controller": "doctor-mirada"}}],
     "children": [{"id": "enemy-mira-guia", "name": "Punto", "components": []}]}]})
objs.append({"id": "enemy", "name": "Enemy", "tag": "Enemigo", "layer": "Enemigo", "position": [12.0, 0, 12.0],
             "components": [agent, {"type": "Animator", "fields": {"controller": "enemigo-ligero", "apply_root_motion": True}},
                            {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
                            {"type": "LookAtIK", "fields": {"head": "enemy-cabeza", "body": "enemy-cuerpo",
                                                            "body_weight": 0, "head_weight": 0}},
                            {"type": "Enemy", "fields": {
                                "jugador": "player", "targetToLook": "enemy-mira", "pivot": "enemy-ojos",
                                "wayPoint": [w[0] for w in enemy_wps], "lastPositionTarget": "enemy-ultima",
                                "layer": ["Jugador"], "hitLayer": ["Default", "Pared", "Mueble", "Jugador"]}}],
             "children": figure("enemy", [0.3, 0.32, 0.4])})
objs.append(marker("caminante-meta", "MetaCaminante", [16.0, 0, 16.0], 0))
objs.append({"id": "caminante", "name": "Caminante", "position": [7.0, 0, 16.0],
             "components": [dict(agent, fields=dict(agent["fields"], stopping_distance=0.1, speed=0.8, update_rotation=True)),
                            {"type": "Animator", "fields": {"controller": "enemigo-ligero"}},
                            {"type": "simpleEnemy", "fields": {"target": "caminante-meta"}}],
             "children": figure("caminante", [0.25, 0.3, 0.22])})

# ---- Enemigo in the north-west: a closed room (x -20..-8, z 12..20) whose door it pulls from inside and
# pushes (on patrol) or kicks (in a chase) from outside, walking between a waypoint in it and one outside

objs += wall_with_door("enemigo-pared", 12.0, -14.0, x0=-20.0, x1=-8.0)
objs.append(box("enemigo-pared-e", "ParedEnemigoEste", [-8.0, H / 2, 16.0], [0.15, H, 8.15], WALL, layer="Pared"))
door("enemigo", -14.0, 12.0, enemy="enemigo")
enemigo_wps = [("enemigo-wp-0", [-14.0, 0, 17.0]), ("enemigo-wp-1", [-14.0, 0, 6.0])]
for k, (id, p) in enumerate(enemigo_wps):
    objs.append({"id": id, "name": str(k), "position": p, "components": []})
objs.append({"id": "enemigo-ultima", "name": "UltimaPosicionEnemigo", "position": [-14, 0, 8], "components": []})
objs.append({"id": "enemigo-mira", "name": "MiraEnemigo", "position": [-14, 1.65, 17], "children": [
    {"id": "enemigo-mira-punto", "name": "Mira", "position": [0, 0, 2],
     "components": [{"type": "Animator", "fields": {"controller": "doctor-mirada"}}],
     "children": [{"id": "enemigo-mira-guia", "name": "Punto", "components": []}]}]})
# It wakes when the player first comes near its room.
objs.append({"id": "enemigo-zona", "name": "ZonaEnemigo", "position": [-14.0, 1.0, 5.0], "scale": [12.0, 2.0, 10.0],
             "components": [{"type": "BoxCollider", "fields": {"is_trigger": True}},
                            {"type": "TriggerInEvent", "fields": {"tagId": "Player", "evento": [
                                call("enemigo", "SetActive", True)]}}]})
objs.append({"id": "enemigo", "name": "Enemigo", "tag": "Enemigo", "layer": "Enemigo", "position": [-14.0, 0, 17.0],
             "active": False,
             "components": [dict(agent, fields=dict(agent["fields"], update_rotation=True)),
                            {"type": "Animator", "fields": {"controller": "enemigo", "apply_root_motion": True}},
                            {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
                            {"type": "LookAtIK", "fields": {"head": "enemigo-cabeza", "body": "enemigo-cuerpo",
                                                            "body_weight": 0, "head_weight": 0}},
                            {"type": "Enemigo", "fields": {
                                "Libreria": "libreria", "jugador": "player", "pivot": "enemigo-ojos",
                                "viewSphereCenter": [0, 1, 4], "viewSphereRadius": 6, "layer": ["Jugador"],
                                "hitLayer": ["Default", "Puerta", "Pared", "Mueble", "Jugador"],
                                "wayPoint": [w[0] for w in enemigo_wps], "BrakingDistance": 1.5,
                                "lastPositionTarget": "enemigo-ultima", "targetToLook": "enemigo-mira",
                                "eventos": [[]]}}],
             "children": figure("enemigo", [0.22, 0.3, 0.25])})

# ---- a scripted capture in the south-west corner: act on it and the player is caught (its scene events
# would end it; here none are bound)

objs.append({"id": "captura", "name": "Captura", "tag": "Interactuar", "layer": "PickUp", "position": [-12.0, 0.6, -12.0],
             "scale": [0.6, 1.2, 0.6],
             "components": [{"type": "BoxCollider"},
                            {"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.3, 0.05, 0.05]}}},
                            {"type": "Catch", "fields": {"Libreria": "libreria", "pos": "captura-pie", "botones": hud_buttons,
                                                         "sonido": "doctor/voice-3"}},
                            {"type": "Eventos"}]})
objs.append(marker("captura-pie", "PieCaptura", [-12.0, 0, -10.8], 180))

with open(SCENES / "test-house.json", "w") as f:
    json.dump({"settings": settings, "objects": objs}, f, indent=1)
    f.write("\n")


# ---- animator controllers

def key(t, v):
    return {"time": t, "value": v}


def pose(arms=(0, 0), legs=(0, 0), body=0, head=0, arm_yaw=(0, 0)):
    """A still pose: arm and leg pitches (negative raises forward), body pitch, head pitch."""
    return [
        {"path": "BrazoIzq", "rotation": [key(0, [arms[0], arm_yaw[0], 0]), key(1, [arms[0], arm_yaw[0], 0])]},
        {"path": "BrazoDer", "rotation": [key(0, [arms[1], arm_yaw[1], 0]), key(1, [arms[1], arm_yaw[1], 0])]},
        {"path": "PiernaIzq", "rotation": [key(0, [legs[0], 0, 0]), key(1, [legs[0], 0, 0])]},
        {"path": "PiernaDer", "rotation": [key(0, [legs[1], 0, 0]), key(1, [legs[1], 0, 0])]},
        {"path": "Cuerpo", "rotation": [key(0, [body, 0, 0]), key(1, [body, 0, 0])]},
    ]


def moving(frames):
    """Tracks from a list of (time, arms, legs, body) keys."""
    out = {}
    for t, arms, legs, body in frames:
        for path, v in (("BrazoIzq", arms[0]), ("BrazoDer", arms[1]), ("PiernaIzq", legs[0]), ("PiernaDer", legs[1]),
                        ("Cuerpo", body)):
            out.setdefault(path, []).append(key(t, [v, 0, 0]))
    return [{"path": p, "rotation": k} for p, k in out.items()]


def cond(p, mode, v=None):
    c = {"parameter": p, "mode": mode}
    if v is not None: c["value"] = v
    return c


def to(state, *conds, exit_time=None, duration=0.15):
    t = {"to": state, "duration": duration}
    if conds: t["conditions"] = list(conds)
    if exit_time is not None: t["exit_time"] = exit_time
    return t


free = cond("forzarIdle", "if_not")
actions = [to("tirar", cond("accion", "equals", 1)), to("empujar", cond("accion", "equals", 2)),
           to("patear", cond("accion", "equals", 3)), to("mirarRopero", cond("accion", "equals", 4)),
           to("sacar", cond("accion", "equals", 5))]
turns_idle = []
for k in (1, 2, 3, 4, -1, -2, -3, -4):
    turns_idle.append(to(f"giro{k}", cond("angle", "equals", k), free, duration=0.1))
    turns_idle.append(to(f"giro{k}", cond("Turn", "equals", k), free, duration=0.1))
turns_walk = [to(f"giroCaminando{k}", cond("angle", "equals", k), free, duration=0.1) for k in (2, 4, -2, -4)]

states = [
    {"name": "idle", "length": 2, "loop": True, "tracks": pose(arms=(4, 4)),
     "transitions": actions + [to("Reposo", cond("atacar", "if")), to("Reposo", cond("fatality", "greater", 0)),
                               to("locomotion", cond("Forward", "greater", 0.1), free)] + turns_idle},
    # Walking: the agent carries the Doctor; the state turns it toward its path ("angulo" sets the rate).
    {"name": "locomotion", "tag": "root", "length": 1, "loop": True, "speed_parameter": "angulo",
     "root_motion": {"velocity": [0, 0, 0], "angular": [0, 70, 0]},
     "transitions": actions + [to("Reposo", cond("atacar", "if")), to("idle", cond("forzarIdle", "if")),
                               to("idle", cond("Forward", "less", 0.1))] + turns_walk},
    # The attack stance: arms up, turning toward the player.
    {"name": "Reposo", "tag": "root", "length": 1, "loop": True, "speed_parameter": "angulo",
     "root_motion": {"velocity": [0, 0, 0], "angular": [0, 90, 0]},
     "tracks": pose(arms=(-55, -75), legs=(-10, 8), body=8),
     "transitions": [to("golpe1", cond("attack", "equals", 1), duration=0.05),
                     to("golpe2", cond("attack", "equals", 2), duration=0.05),
                     to("fatalidad1", cond("fatality", "equals", 1), duration=0.1),
                     to("fatalidad2", cond("fatality", "equals", 2), duration=0.1),
                     to("fatalidad3", cond("fatality", "equals", 3), duration=0.1),
                     to("idle", cond("atacar", "if_not"))]},
    # The fatalities: held until "fatality" goes back to 0.
    {"name": "fatalidad1", "length": 2.0, "loop": True, "tracks": moving([
        (0, (-55, -75), (-10, 8), 8), (0.4, (-120, -150), (-10, 8), -10), (0.7, (-30, -40), (-18, 10), 25), (1, (-55, -75), (-10, 8), 8)]),
     "transitions": [to("idle", cond("fatality", "equals", 0), duration=0.2)]},
    {"name": "fatalidad2", "length": 1.6, "loop": True, "tracks": moving([
        (0, (-55, -75), (-10, 8), 8), (0.5, (-90, -90), (-20, 10), 20), (1, (-55, -75), (-10, 8), 8)]),
     "transitions": [to("idle", cond("fatality", "equals", 0), duration=0.2)]},
    {"name": "fatalidad3", "length": 2.2, "loop": True, "tracks": moving([
        (0, (-55, -75), (-10, 8), 8), (0.3, (-160, -40), (-10, 8), -5), (0.6, (-20, -60), (-18, 10), 30), (1, (-55, -75), (-10, 8), 8)]),
     "transitions": [to("idle", cond("fatality", "equals", 0), duration=0.2)]},
    {"name": "golpe1", "length": 1.0, "tracks": moving([
        (0, (-55, -75), (-10, 8), 8), (0.35, (-50, -170), (-10, 8), -5), (0.6, (-45, -20), (-18, 10), 18),
        (1, (-55, -75), (-10, 8), 8)]),
     "events": [{"time": 0.55, "method": "PlayerDamage", "float": 10}],
     "transitions": [to("Reposo", exit_time=1, duration=0.1)]},
    {"name": "golpe2", "length": 1.0, "tracks": moving([
        (0, (-55, -75), (-10, 8), 8), (0.35, (-170, -60), (-10, 8), -5), (0.6, (-20, -60), (-18, 10), 18),
        (1, (-55, -75), (-10, 8), 8)]),
     "events": [{"time": 0.55, "method": "PlayerDamage1", "float": 10}],
     "transitions": [to("Reposo", exit_time=1, duration=0.1)]},
    # Doors: pull toward itself, push away, kick.
    {"name": "tirar", "length": 1.4, "tracks": moving([
        (0, (4, 4), (0, 0), 0), (0.35, (4, -80), (0, -10), 10), (0.6, (4, -45), (-15, 10), -12), (1, (4, 4), (0, 0), 0)]),
     "events": [{"time": 0.45, "method": "SegundaParteDoor", "int": 1}],
     "transitions": [to("idle", cond("accion", "equals", 0), duration=0.2)]},
    {"name": "empujar", "length": 1.4, "tracks": moving([
        (0, (4, 4), (0, 0), 0), (0.3, (-80, -80), (-20, 10), 12), (0.55, (-85, -85), (-25, 15), 18), (1, (4, 4), (0, 0), 0)]),
     "events": [{"time": 0.3, "method": "SegundaParteDoor", "int": 2}],
     "transitions": [to("idle", cond("accion", "equals", 0), duration=0.2)]},
    {"name": "patear", "length": 1.0, "tracks": moving([
        (0, (4, 4), (0, 0), 0), (0.3, (-20, -20), (0, 40), -12), (0.45, (-30, -30), (0, -85), -18), (1, (4, 4), (0, 0), 0)]),
     "events": [{"time": 0.45, "method": "SegundaParteDoor", "int": 3}],
     "transitions": [to("idle", cond("accion", "equals", 0), duration=0.2)]},
    # Wardrobes: open and look in; drag the player out; let go.
    {"name": "mirarRopero", "length": 1.0, "loop": True, "tracks": pose(arms=(-70, -70), body=20, arm_yaw=(-30, 30)),
     "transitions": [to("soltar", cond("accion", "equals", 50)), to("idle", cond("accion", "equals", 0))]},
    {"name": "sacar", "length": 1.5, "tracks": moving([
        (0, (4, 4), (0, 0), 0), (0.3, (-95, -95), (-20, 10), 25), (0.7, (-60, -60), (10, -15), -10), (1, (-60, -60), (10, -15), -10)]),
     "transitions": [to("soltar", cond("accion", "equals", 50)), to("idle", cond("accion", "equals", 0))]},
    {"name": "soltar", "length": 0.8, "tracks": moving([
        (0, (-60, -60), (0, 0), -5), (1, (4, 4), (0, 0), 0)]),
     "transitions": [to("idle", cond("accion", "equals", 0), duration=0.2)]},
]
for k in (1, 2, 3, 4, -1, -2, -3, -4):
    length = 0.3 + 0.15 * abs(k)
    states.append({"name": f"giro{k}", "tag": "root", "length": length,
                   "root_motion": {"velocity": [0, 0, 0], "angular": [0, 45 * k / length, 0]},
                   "tracks": pose(arms=(4, 4), legs=(-12 if k > 0 else 12, 12 if k > 0 else -12)),
                   "transitions": [to("idle", exit_time=1, duration=0.1)]})
for k in (2, 4, -2, -4):
    length = 0.6 if abs(k) == 2 else 0.9
    states.append({"name": f"giroCaminando{k}", "tag": "root", "length": length,
                   "root_motion": {"velocity": [0, 0, 0], "angular": [0, 45 * k / length, 0]},
                   "transitions": [to("locomotion", exit_time=1, duration=0.1)]})

# The walk cycle on a layer of its own: the legs and arms swing and the feet send their steps.
walk = {"name": "paso", "length": 1.1, "loop": True, "tracks": moving([
    (0, (-20, 20), (25, -25), 3), (0.5, (20, -20), (-25, 25), 3), (1, (-20, 20), (25, -25), 3)]),
    "events": [{"time": 0.25, "method": "Step"}, {"time": 0.75, "method": "Step"}],
    "transitions": [to("quieto", cond("Forward", "less", 0.1), duration=0.2)]}
still = {"name": "quieto", "length": 1, "loop": True,
         "transitions": [to("paso", cond("Forward", "greater", 0.1), duration=0.2)]}

params = [{"name": "Forward", "type": "float", "default": 0}, {"name": "angulo", "type": "float", "default": 0},
          {"name": "angle", "type": "int", "default": 0}, {"name": "Turn", "type": "int", "default": 0},
          {"name": "attack", "type": "int", "default": 0}, {"name": "manos", "type": "int", "default": 0},
          {"name": "accion", "type": "int", "default": 0}, {"name": "fatality", "type": "int", "default": 0},
          {"name": "forzarIdle", "type": "bool", "default": False}, {"name": "atacar", "type": "bool", "default": False}]
doctor_anim = {"name": "doctor", "parameters": params,
               "layers": [{"name": "Base", "default_state": "idle", "states": states},
                          {"name": "Pasos", "weight": 1, "default_state": "quieto", "states": [still, walk]}]}

# The neutral look rig: ahead on patrol, sweeping side to side at rest.
look_anim = {"name": "doctor-mirada", "parameters": [{"name": "idle", "type": "int", "default": 0}],
             "layers": [{"name": "Base", "default_state": "patrulla", "states": [
                 {"name": "patrulla", "length": 1, "loop": True,
                  "tracks": [{"path": "Punto", "position": [key(0, [0, -0.2, 0]), key(1, [0, -0.2, 0])]}],
                  "transitions": [to("reposo", cond("idle", "equals", 1), duration=0.5)]},
                 {"name": "reposo", "length": 6, "loop": True,
                  "tracks": [{"path": "Punto", "position": [key(0, [0, 0, 0]), key(0.25, [1.6, -0.3, 0]),
                                                             key(0.75, [-1.6, 0.1, 0]), key(1, [0, 0, 0])]}],
                  "transitions": [to("patrulla", cond("idle", "equals", 0), duration=0.5)]}]}]}

# The wardrobe's doors and its climbing paths.
def doors(frames):
    return [{"path": "BisagraIzq", "rotation": [key(t, [0, -a, 0]) for t, a in frames]},
            {"path": "BisagraDer", "rotation": [key(t, [0, a, 0]) for t, a in frames]}]


ropero_anim = {"name": "ropero", "parameters": [], "layers": [{"name": "Base", "default_state": "cerrado", "states": [
    {"name": "cerrado", "length": 1, "loop": True, "tracks": doors([(0, 0), (1, 0)])},
    {"name": "enter", "length": 2.4, "tracks": doors([(0, 0), (0.2, 100), (0.75, 100), (1, 0)]),
     "transitions": [to("cerrado", exit_time=1, duration=0)]},
    {"name": "exit", "length": 1.6, "tracks": doors([(0, 0), (0.25, 100), (0.8, 100), (1, 0)]),
     "transitions": [to("cerrado", exit_time=1, duration=0)]},
    {"name": "find", "length": 3.5, "tracks": doors([(0, 0), (0.1, 120), (0.85, 120), (1, 0)]),
     "transitions": [to("cerrado", exit_time=1, duration=0)]},
    {"name": "search", "length": 2.6, "tracks": doors([(0, 0), (0.25, 95), (0.7, 95), (1, 0)]),
     "transitions": [to("cerrado", exit_time=1, duration=0)]}]}]}
path_anim = {"name": "ropero-camino", "parameters": [], "layers": [{"name": "Base", "default_state": "quieto", "states": [
    {"name": "quieto", "length": 1, "loop": True, "tracks": [{"path": "Guia", "position": [key(0, [0, 0, 0]), key(1, [0, 0, 0])]}]},
    {"name": "enter", "length": 2, "tracks": [{"path": "Guia", "position": [key(0, [0, 0, -1]), key(1, [0, 0, 0])]}],
     "transitions": [to("quieto", exit_time=1)]},
    {"name": "exit", "length": 1.5, "tracks": [{"path": "Guia", "position": [key(0, [0, 0, 1]), key(1, [0, 0, 0])]}],
     "transitions": [to("quieto", exit_time=1)]}]}]}

# The lighter enemies move like the Doctor, without its footstep layer.
light_anim = {"name": "enemigo-ligero", "parameters": params, "layers": [doctor_anim["layers"][0]]}
# Enemigo's strikes both call its hurt feedback.
enemigo_anim = copy.deepcopy(light_anim)
enemigo_anim["name"] = "enemigo"
for st in enemigo_anim["layers"][0]["states"]:
    for ev in st.get("events", []):
        if ev["method"] == "PlayerDamage1": ev["method"] = "PlayerDamage"
for name, data in (("enemigo", enemigo_anim), ("doctor", doctor_anim), ("doctor-mirada", look_anim), ("ropero", ropero_anim),
                   ("ropero-camino", path_anim), ("enemigo-ligero", light_anim)):
    with open(ANIMATORS / f"{name}.json", "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
