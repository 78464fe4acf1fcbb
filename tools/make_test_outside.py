#!/usr/bin/env python3
"""Writes assets/scenes/test-outside.json: the player's test room outdoors. West: a fixed ladder up to a
loft. North-east: a loose ladder to carry to its spot beside a window, and the window to climb through.
East: a short road with the self-driving car, its guide and path nodes; the player starts seated in it
("amx" 1) on a new game and is let out when it parks. South: the fuel can, the tank of a parked car with
its bonnet and driver's door, and a gas station with its message point and doors.
Run from anywhere: python3 tools/make_test_outside.py
"""
import copy
import json

from test_room_base import SCENES, call, comp, hud, ids, lib, marker, obj, objs, player, rect, room, show, stretch

def box(id_, pos, scale, color, layer=None, tag=None, extra=(), children=(), active=True, mesh=True, tex=None, rot=None):
    mat = {"color": color}
    if tex: mat.update({"texture": "surfaces/" + tex, "texture_scale": [max(scale[0], scale[2]) / 2, scale[1] / 2]})
    c = [comp("BoxCollider")]
    if mesh: c.append(comp("MeshRenderer", mesh="box", material=mat))
    o = obj(id_, components=c + list(extra), children=children, active=active, position=list(pos), scale=list(scale))
    if rot: o["rotation"] = list(rot)
    if layer: o["layer"] = layer
    if tag: o["tag"] = tag
    return o

def shape(id_, mesh, pos=(0, 0, 0), scale=(1, 1, 1), color=(1, 1, 1), yaw=0, active=True, rotation=None, **extra):
    return obj(id_, position=list(pos), scale=list(scale), rotation=list(rotation or [0, yaw, 0]), active=active,
               components=[comp("MeshRenderer", mesh=mesh, material={"color": list(color)})], **extra)

def zone(id_, pos, size, *components):
    # An invisible trigger volume.
    return obj(id_, components=[comp("BoxCollider", size=list(size), is_trigger=True)] + list(components),
               position=list(pos))

def curve(id_, points):
    # Six control points of one curve of a chain.
    o = points[0]
    return marker(id_, o, children=[marker(f"{id_}-{k}", [p[i] - o[i] for i in range(3)]) for k, p in enumerate(points)])

def label(id_, s, pos=(0, 0), size=(700, 60), font=26, active=True):
    return obj(id_, components=[rect(pos, size), comp("Text", text=s, font_size=font, alignment="middle_center",
                                                      color=[1, 1, 1, 1], raycast_target=False)], active=active)

def delayed(id_, entries):
    # Delayed scene events, started by calling Accion.
    return obj(id_, components=[comp("Eventos", eventos=[{"tiempo": t, "evento": e} for t, e in entries])])

BUTTONS = ["boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"]

# ---- the player, services and the outdoors
ids['luz']['components'][0]['fields'] = {**ids['luz']['components'][0].get('fields', {}), "intensity": 0.9}
ids['suelo']['components'][1]['fields']['material'] = {"color": [0.35, 0.42, 0.3]}
# The room's camera opening is replaced by the car's: the ride holds the camera and lets it go.
camara = ids['camara']
camara['components'] = [c for c in camara['components'] if c['type'] != 'Animator']
# Off the car (a later checkpoint) the player starts before the fixed ladder.
player['position'] = [-8, 0, 2.2]
player['children'].append(marker("ancla-escalera", (0.1, 0.02, 0.1)))
lib['components'][0]['fields'].update({
    "posicionarPick": {"id": "posicionar-pick", "component": "Posicionar"},
    "posicionarObjeto": {"id": "posicionar-objeto", "component": "PosicionarObjeto"},
    "sonidoGame": {"id": "sonido-juego", "component": "soundGame"},
    "Fade": {"id": "fade-nivel", "component": "fade"},
    "swipe": "swipe"})
objs += [
    obj("posicionar-pick", components=[comp("Posicionar", jugador="player", camSec="cam-sec", camara="camara", joy="joy-area")]),
    obj("posicionar-objeto", components=[comp("PosicionarObjeto")]),
    obj("sonido-juego", components=[comp("soundGame", PickSound=["player/pickup"], posSound="sonido-juego")]),
    obj("guardar", components=[comp("guardarDatos")]),
]

# ---- HUD: the drop button, the car's button, the swipe prompt, the tutorial's panels, the station message
hud['children'] += [
    obj("boton-bidon", active=False, components=[
        rect((-200, 240), (90, 90), (1, 0)), comp("Image", color=[0.9, 0.5, 0.2, 0.6], raycast_target=True),
        comp("Button", on_click=[call("bidon", "HandleDropBidon", component="TakeGas")])]),
    obj("boton-conducir", active=False, components=[rect((-90, 380), (90, 90), (1, 0)), comp("Image", color=[0.4, 0.8, 0.4, 0.5])]),
    obj("swipe", components=[rect((0, -40), (200, 200)), comp("swipeControl"), comp("Animator", controller="outside-parts")],
        children=[label("swipe-texto", "SWIPE UP", size=(300, 60), font=30, active=False)]),
    label("texto-gasolinera", "THE STATION IS CLOSED", pos=(0, 160), active=False),
    label("dialogo-ventana", "SOMETHING MOVED INSIDE", pos=(0, 200), active=False),
]
def panel(k, pos):
    return obj(f"panel-tutorial-{k}", active=False, components=[rect(pos, (620, 130)), comp("Animator", controller="tutorial-panel")],
               children=[obj(f"panel-tutorial-{k}-caja", components=[stretch(), comp("Image", color=[0, 0, 0, 0.6])],
                             children=[label(f"panel-tutorial-{k}-texto", "", size=(600, 120), font=24)])])
hud['children'] += [panel(k, p) for k, p in enumerate([(260, 60), (-260, 60), (-60, -120), (-120, 170)])]
objs.append(obj("tutorial", components=[comp("tutorial", jugador="player", MenuTutorial=[f"panel-tutorial-{k}" for k in range(4)])]))
# The level's screen fade, black at the start and cleared as the level opens (the ride clears it again).
objs.append(obj("canvas-fade", components=[comp("RectTransform"), comp("Canvas", reference_resolution=[1280, 720], sort_order=10)],
    children=[obj("fade-nivel", components=[stretch(), comp("Image", color=[0, 0, 0, 1], raycast_target=False),
                                            comp("fade", Fade={"id": "fade-nivel", "component": "Image"}, velocidad=1.2),
                                            comp("onEnable", eventos=[[call("fade-nivel", "fadeOut", component="fade")]])])]))

# ---- west: the fixed ladder up to a loft (foot at z = 3.6, the ladder at z = 4.5, the loft beyond)
LX = -8.0
objs += [
    box("altillo", (LX, 2.4, 7.0), (4, 0.2, 4.8), [0.45, 0.35, 0.25], tex="wood-planks"),
    box("altillo-pata-1", (LX - 1.8, 1.15, 8.8), (0.2, 2.3, 0.2), [0.4, 0.3, 0.2]),
    box("altillo-pata-2", (LX + 1.8, 1.15, 8.8), (0.2, 2.3, 0.2), [0.4, 0.3, 0.2]),
    box("altillo-baranda", (LX, 3.0, 9.3), (4, 1.0, 0.1), [0.4, 0.3, 0.2]),
    obj("escalera", "EscaleraFija", tag="Escalera", layer="Puerta", position=[LX, 1.8, 4.5], scale=[0.6, 3.6, 0.12],
        components=[comp("BoxCollider"), comp("UsarEscalera",
            jugador="player", Libreria="libreria", posDireccion=["dir-abajo", "dir-arriba"], colider=[{"id": "altillo", "component": "BoxCollider"}],
            pos=["escalera-pie", "escalera-bajada", "escalera-cabeza"], tiempoPos=[1.0, 1.2, 1.0], tiempoMirar=[1.0, 1.0, 1.0],
            angulo=[[0, 0, 0]] * 3, curvas=["curva-salir"], curvasDown=["curva-subir"], path="carro-escalera",
            sonido=["player/ladder-1", "player/ladder-2", "player/ladder-3"], botones=BUTTONS,
            colLadder={"id": "escalera", "component": "BoxCollider"})]),
    shape("escalera-malla", "meshes/props/ladder.obj", (LX, 0, 4.5), (1.2, 1.2, 1.5), (0.55, 0.4, 0.25)),
    marker("escalera-pie", (LX, 0, 3.7), 0), marker("escalera-bajada", (LX, 0, 3.3), 0),
    marker("escalera-cabeza", (LX, 2.5, 5.7), 180),
    marker("dir-abajo", (LX, 4.0, 4.2)), marker("dir-arriba", (LX, -2.0, 4.2)),
    curve("curva-subir", [(LX, 0, 3.7), (LX, 0.05, 3.8), (LX, 0.1, 3.9), (LX, 0.15, 4.0), (LX, 0.2, 4.1), (LX, 0.25, 4.2)]),
    curve("curva-salir", [(LX, 1.9, 4.2), (LX, 2.4, 4.2), (LX, 2.8, 4.4), (LX, 2.8, 4.9), (LX, 2.6, 5.3), (LX, 2.5, 5.7)]),
    marker("carro-escalera", (LX, 2.5, 5.7), 180, components=[comp("Animator", controller="outside-carrier", apply_root_motion=True)]),
    zone("escalera-entrar-abajo", (LX, 1, 3.6), (1.4, 2, 1.2), comp("triggerEnterLadderDown", usarEscalera="escalera")),
    zone("escalera-entrar-arriba", (LX, 3.4, 5.9), (1.4, 1.8, 1.2), comp("triggerEnterLadderUp", usarEscalera="escalera")),
    zone("escalera-salir-abajo", (LX, 0.6, 4.2), (1.0, 1.2, 0.8), comp("triggerExitLadder", usarEscalera="escalera", abajo=True)),
    zone("escalera-salir-arriba", (LX, 3.9, 4.2), (1.0, 0.6, 0.8), comp("triggerExitLadder", usarEscalera="escalera", abajo=False)),
]

# ---- north-east: the loose ladder, its spot beside the window, and the window in a wall at z = 12
WX, WZ = 8.0, 12.0
objs += [
    # Leaning on a fence post, within the action ray's reach.
    box("poste-escalera", (4.0, 1.2, 7.35), (0.3, 2.4, 0.3), [0.4, 0.3, 0.2]),
    obj("escalera-suelta", "EscaleraSuelta", tag="Puerta", layer="Puerta", position=[4.0, 0.0, 7.1], rotation=[-6, 0, 0],
        components=[
        comp("BoxCollider", size=[0.5, 2.6, 0.12], center=[0, 1.3, 0]),
        comp("pickEscalera", jugador="player", jugadorEscalera="ancla-escalera", escalera="escalera-suelta", Libreria="libreria",
             pos="escalera-suelta-pos", botones=BUTTONS, colider={"id": "escalera-suelta", "component": "BoxCollider"},
             sonido="player/pickup", comienzo=[show("punto-escalera")])],
        children=[shape("escalera-suelta-malla", "meshes/props/ladder.obj", (0, 0, 0), (1, 0.87, 1), (0.55, 0.4, 0.25))]),
    marker("escalera-suelta-pos", (4.0, 0, 6.45), 0),
    obj("punto-escalera", "PuntoEscalera", tag="Cajon", layer="Puerta", active=False, position=[WX - 2.0, 0.6, WZ - 0.4],
        scale=[0.8, 1.2, 0.3], components=[comp("BoxCollider"), comp("MeshRenderer", mesh="box", material={"color": [1, 1, 1, 0.15]}),
        comp("dropEscalera", Libreria="libreria", PickEscalera={"id": "escalera-suelta", "component": "pickEscalera"}, jugador="player",
             escalera="escalera-parada", pos="punto-escalera-pos", sonido="player/pickup")]),
    marker("punto-escalera-pos", (WX - 2.0, 0, WZ - 1.2), 0),
    shape("escalera-parada", "meshes/props/ladder.obj", (WX - 2.0, 0, WZ - 0.35), (1, 0.9, 1), (0.55, 0.4, 0.25), active=False,
          rotation=[-8, 0, 0]),
    box("pared-ventana-iz", (WX - 3.1, 1.5, WZ), (5.0, 3, 0.3), [0.6, 0.55, 0.5], layer="Pared", tex="wallpaper"),
    box("pared-ventana-de", (WX + 3.1, 1.5, WZ), (5.0, 3, 0.3), [0.6, 0.55, 0.5], layer="Pared", tex="wallpaper"),
    box("pared-ventana-arriba", (WX, 2.6, WZ), (1.2, 0.8, 0.3), [0.6, 0.55, 0.5], layer="Pared"),
    obj("ventana", "Ventana", tag="Interactuar", layer="PickUp", position=[WX, 0.45, WZ], scale=[1.2, 0.9, 0.3], components=[
        comp("BoxCollider"), comp("MeshRenderer", mesh="box", material={"color": [0.5, 0.4, 0.3]}),
        comp("Obstaculo", distancia=5, centro={"id": "ventana", "component": "BoxCollider"}),
        comp("climbWindow", Libreria="libreria", pos=["ventana-fuera", "ventana-dentro"])]),
    marker("ventana-fuera", (WX, 0, WZ - 0.9), 0), marker("ventana-dentro", (WX, 0, WZ + 0.9), 180),
    zone("ventana-lado-fuera", (WX, 1, WZ - 2), (3, 2, 2.5), comp("TriggerInEvent", tagId="Player", evento=[call("ventana", "Detectar", True, "climbWindow")])),
    zone("ventana-lado-dentro", (WX, 1, WZ + 2), (3, 2, 2.5), comp("TriggerInEvent", tagId="Player", evento=[call("ventana", "Detectar", False, "climbWindow")])),
    obj("mision-ventana", components=[comp("usaVentana", trigger=["ventana-aviso"], dialogoObservar="dialogo-ventana")]),
    marker("ventana-aviso", (WX, 1.5, WZ - 0.5)),
]

# ---- east: the road, the self-driving car with the player seated in it, the guide and its path nodes
RX = 14.0
objs.append(box("carretera", (RX, -0.49, -1), (5, 1, 36), [0.18, 0.18, 0.2], mesh=True))
def car_model(prefix, color):
    parts = [shape(f"{prefix}-carroceria", "meshes/car/body.obj", color=color),
             shape(f"{prefix}-capo-malla", "meshes/car/bonnet.obj", (0, 0.86, 0.9), color=color),
             shape(f"{prefix}-puerta-iz", "meshes/car/door-left.obj", (-0.84, 0, 0.4), color=color),
             shape(f"{prefix}-puerta-de", "meshes/car/door-right.obj", (0.84, 0, 0.4), color=color)]
    for k, (x, z) in enumerate([(-0.8, 1.35), (0.8, 1.35), (-0.8, -1.35), (0.8, -1.35)]):
        parts.append(shape(f"{prefix}-rueda-{k}", "meshes/car/wheel.obj", (x, 0.33, z), color=(0.1, 0.1, 0.1)))
    return parts
objs.append(obj("auto", "Auto", tag="Auto", position=[RX, 0, -15], components=[
    dict(comp("BoxCollider", size=[1.7, 1.2, 4.3], center=[0, 0.75, 0]), enabled=False),
    comp("VehicleController", max_speed=4.0, acceleration=6.0, rolling_resistance=0.6),
    comp("selfDrive", target={"id": "auto", "component": "VehicleController"}, cubeToFollow="guia", car="auto",
         maxSteerAngle=5, velocidad=0.8, minVelocidad=0.05, maxVelocidad=0.8, detener=True)],
    children=car_model("auto", (0.55, 0.1, 0.1)) + [
        marker("asiento", (-0.4, 0.1, 0.0)),
        marker("carro-salida", (-0.4, 0.1, 0.0), components=[comp("Animator", controller="outside-carrier", apply_root_motion=True)]),
        marker("junto-auto", (-1.9, 0.0, 0.0), -90),
        obj("motor-sonido-0", active=False, components=[comp("AudioSource", clip="car/engine", loop=True, volume=0.3)]),
        obj("motor-sonido-1", active=False, components=[comp("AudioSource", clip="car/engine", loop=True, volume=0.15)])]))
objs.append(marker("guia", (RX, 0.5, -4)))
# The nodes are children of the path's parent, in its own frame.
objs.append(marker("camino-auto", (RX, 0, -4), children=[
    marker("nudo-1", (0, 0, 2)), marker("nudo-2", (-0.8, 0, 5)), marker("nudo-3", (0, 0, 9)), marker("nudo-4", (0, 0, 12))]))
objs.append(obj("cubo-guia", components=[comp("DriveCube", camino="camino-auto", obj="guia", velocidad=2.5, car="auto")]))
player['components'].append(comp("DriveCar", Tutorial="tutorial", guardar="guardar", jugador="player", camaraObj="camara",
    botonObj="boton-conducir", pos="asiento", path=["auto", "carro-salida", "junto-auto"], Libreria="libreria",
    Fade={"id": "fade-nivel", "component": "fade"}, engineSound=["motor-sonido-0", "motor-sonido-1"],
    Sonido=["doors/switch", "doors/switch", "doors/creak-open-1", "doors/close-1", "player/crouch-1", "player/crouch-2"],
    objToActive=["marca-checkpoint"], empezar=[call("auto", "DriveCar", component="selfDrive"), call("viaje", "Accion", component="Eventos")],
    **{"auto": "auto"}))
objs.append(marker("marca-checkpoint", active=False))
# The ride (started by the drive's `empezar`): the car brakes behind its stopped guide and the player is let out.
viaje = delayed("viaje", [(10.9, [call("auto", "StopCar", component="selfDrive")]),
                          (11.4, [call("player", "HandleEstacionar", component="DriveCar")])])
objs.append(viaje)

# ---- south: the fuel can, a parked car with its tank, bonnet and driver's door, and the gas station
SZ = -10.0
objs += [
    obj("bidon", "Bidon", tag="Interactuar", layer="PickUp", position=[-2.0, 0.0, SZ + 3], components=[
        comp("BoxCollider", size=[0.26, 0.47, 0.16], center=[0, 0.235, 0]), comp("Rigidbody", mass=2),
        comp("MeshRenderer", mesh="meshes/props/fuel-can.obj", material={"color": [0.75, 0.1, 0.08]}),
        comp("TakeGas", botonDrop="boton-bidon", thisObj="bidon", jugador="player", Libreria="libreria", botones=BUTTONS,
             posBidon=["bidon-levantar", "bidon-mano"], fallSound=["doors/kick"],
             # In hand it follows the carry point every frame, until it is dropped or poured.
             recogerBidon=[call("bidon", "Posicionar", 1.5, "TakeGas")])]),
    marker("bidon-levantar", (-2.0, 0.2, SZ + 3)),
    obj("auto-parado", "AutoParado", position=[-6.0, 0, SZ], rotation=[0, 90, 0], components=[
        comp("BoxCollider", size=[1.7, 1.2, 4.3], center=[0, 0.75, 0])],
        children=car_model("parado", (0.2, 0.3, 0.5)) + [
            obj("tanque", "Tanque", tag="Interactuar", layer="PickUp", position=[0.9, 0.8, -1.4], scale=[0.1, 0.2, 0.2],
                components=[comp("BoxCollider"), comp("MeshRenderer", mesh="box", material={"color": [0.1, 0.1, 0.1]}),
                            comp("Tanque", jugador="player", pos=["tanque-pos", "tanque-vertedor", "bidon-mano"], tiempoPos=[0.6],
                                 tiempoMirar=[0.5], angulos=[[0, 0, 0]], botones=BUTTONS, Libreria="libreria", bidon="bidon",
                                 tapa="tanque-tapa", mano="bidon-mano")]),
            obj("tanque-tapa", position=[0.92, 0.8, -1.4], components=[comp("Animator", controller="outside-parts")]),
            obj("capo", "capo", tag="Interactuar", layer="PickUp", position=[0, 0.95, 1.6], scale=[1.5, 0.1, 1.0],
                components=[comp("BoxCollider"), comp("hood", Libreria="libreria", pos="capo-pos", botones=BUTTONS)]),
            obj("puerta-auto", "PuertaAuto", tag="Interactuar", layer="PickUp", position=[-0.9, 0.8, 0.4], scale=[0.1, 0.6, 1.0],
                components=[comp("BoxCollider"), comp("DoorCar", jugador="player", pos=["puerta-auto-pos"], tiempoPos=[1.0],
                    tiempoMirar=[1.0], angulos=[[0, 0, 0]], botones=BUTTONS, Sonido=["doors/switch", "doors/switch",
                    "doors/creak-open-1", "doors/close-1"], Libreria="libreria", camino="carro-entrar", **{"auto": "auto-parado"})]),
            marker("carro-entrar", (-1.6, 0.1, 0.4), components=[comp("Animator", controller="outside-parts", apply_root_motion=True)])]),
    # The parked car faces +x: its right side looks south.
    marker("tanque-pos", (-7.4, 0, SZ - 1.7), 0),
    marker("tanque-vertedor", (-7.4, 1.0, SZ - 1.2), components=[comp("Animator", controller="outside-parts")]),
    marker("capo-pos", (-3.0, 0, SZ), -90),
    marker("puerta-auto-pos", (-5.6, 0, SZ + 1.6), 180),
    box("gasolinera", (6.0, 1.5, -17.0), (8, 3, 4), [0.8, 0.78, 0.7], layer="Pared", tex="wallpaper"),
    box("gasolinera-puerta-1", (4.8, 1.0, -14.95), (1.0, 2, 0.1), [0.3, 0.5, 0.7], layer="Puerta", tag="Puerta"),
    box("gasolinera-puerta-2", (7.2, 1.0, -14.95), (1.0, 2, 0.1), [0.3, 0.5, 0.7], layer="Puerta", tag="Puerta"),
    box("surtidor", (6.0, 0.8, -12.5), (0.5, 1.6, 0.4), [0.8, 0.2, 0.15], layer="PickUp", tag="Interactuar",
        extra=[comp("gasolinera", texto="texto-gasolinera", thisObj="surtidor")]),
    obj("revisar-gasolinera", components=[comp("RevisarGasolinera", puertas=["gasolinera-puerta-1", "gasolinera-puerta-2"])]),
]
# The carry point of the can in the right hand.
player['children'].append(marker("bidon-mano", (0.09, 0.24, 0.16)))

# The save state first: the car reads the checkpoint when it is created.
objs.insert(0, obj("guardado", components=[comp("SaveLoad")]))

settings = copy.deepcopy(room.get('settings', {}))
with open(SCENES / "test-outside.json", "w") as f:
    json.dump({"settings": settings, "objects": objs}, f, indent=1, ensure_ascii=False)
    f.write("\n")
