"""The house's furnishing, shared by levels 1 and 2: a door in each doorway of world.house(), the kitchen
with its fridge, the living room with a chest of drawers and a low cabinet, the lamps and their switch.

Everything here stands in world coordinates; pieces of furniture are built in their own frame (front
toward -z) and turned into the room. The ids the levels wire to:
- doors: hinge "puerta-KEY", leaf "hoja-KEY" (component Door1, named "Hoja": the door animator moves the child of that name),
  markers "puerta-KEY-m0".."-m13", side triggers, the Doctor's side reference "puerta-KEY-lado", its
  approach trigger "puerta-KEY-enemigo" (only with a doctor) and "puerta-KEY-check". KEY is one of DOORS.
- kitchen: fridge "heladera" (door "heladera-puerta", heladeraDoor), its volume "zona-heladera".
- living room: chest "comoda" with drawers "cajon-arriba" and "cajon-abajo" (the Drawers component on
  "cajon-arriba-cajon" / "cajon-abajo-cajon"), cabinet "gabinete" (its door "gabinete-tapa", DoorDrawer).
- lamps: "lampara-sala" (lit) / "lampara-sala-apagada", shade "lampara-sala-pantalla", the switch
  "interruptor" (lightSwitch) and the plate on the wall "interruptor-placa" (Interactuar).
- SPOTS: where levels put items (x, y, z of a surface top).

The services these wire to are the prefab's: "player", "posicionar", "libreria", "sonido-juego".
"""
import math

from . import prefab, world
from .common import box, call, comp, marker, obj, ref, shape, zone

G = world.GROUND
PLAYER, POSITIONER, LIBRARY, SOUNDS = "player", "posicionar", "libreria", "sonido-juego"

# Doorway key -> the world's doorway (local +z of each points into the room it leads to).
DOORS = {
    "frente": world.FRONT_DOOR, "atras": world.BACK_DOOR, "cocina": world.HALL_KITCHEN,
    "sala": world.HALL_LIVING, "pasillo": world.HALL_BACK, "sala-atras": world.BACK_LIVING,
    "cuarto-0": world.UP_ROOMS[0], "cuarto-1": world.UP_ROOMS[1], "cuarto-2": world.UP_ROOMS[2],
}

# Tops of surfaces the levels put items on (x, y, z).
SPOTS = {
    "mesada": (53.3, G + 0.92, 166.45),      # the kitchen counter
    "mesa-cocina": (55.4, G + 0.8, 167.9),   # the kitchen table
    "comoda": (65.3, G + 1.34, 166.0),      # on the chest of drawers
    "mesa-sala": (63.2, G + 0.8, 166.0),     # the living room table
    "mesita-hall": (60.6, G + 0.8, 170.3),   # a small table in the hall
    "gabinete": (62.7, G + 0.1, 171.6),    # inside the low cabinet
}

MARKERS = [  # door markers 0 to 13 (the outside is local -z, facing +z; the inside faces -z)
    ([0.45, 0, -0.75], 0), ([0.45, 0, -0.7], 0), ([0.55, 0, -0.8], 0), ([0.75, 0, -0.6], 10),
    ([0.45, 0, 0.8], 180), ([0.7, 0, 0.9], 170), ([0.45, 0, 0.45], 180), ([0.75, 0, -0.6], 0),
    ([0.45, 0, -0.65], 0), ([0.45, 0, 1.0], 180), ([0.45, 0, -1.0], 0), ([1.4, 0, 1.2], 180),
    ([0.45, 0, -1.1], 0), ([1.4, 0, -1.3], 0)]


def right(yaw):
    r = math.radians(yaw)
    return (math.cos(r), 0.0, -math.sin(r))


def forward(yaw):
    r = math.radians(yaw)
    return (math.sin(r), 0.0, math.cos(r))


def local_to_world(origin, yaw, p):
    rx, fz = right(yaw), forward(yaw)
    return (origin[0] + rx[0] * p[0] + fz[0] * p[2], origin[1] + p[1], origin[2] + rx[2] * p[0] + fz[2] * p[2])


def handle_name(id_):
    return "Manija" + "".join(p.capitalize() for p in id_.split("-"))


def handle(id_, pos, second_half=False):
    """A hand-reach target; its timeline sends the second half when asked."""
    events = [{"time": 0.5, "event": [call(PLAYER, "InteractuarSegundo", component="controlador")]}] if second_half else []
    return obj(id_, handle_name(id_), position=list(pos), components=[comp("InteractionObject", duration=1.0, events=events)])


def hand_reach(handle_id):
    # By name: the handle's object is looked up by its name.
    return [call(PLAYER, "ObjetoInteractuar", handle_name(handle_id), "IkInteractionControl"),
            call(PLAYER, "AplicarIk", 1, "IkInteractionControl")]


def door(key, place=None, fields=None, lists=None, doctor=None, enemy_tag="Doctor", name=None):
    """A wooden door hung in a doorway: the leaf, markers 0 to 13, the four side triggers, the enemy's
    side reference and triggers. `fields` adds to the Door1 fields (isLock, knock, unlock, messages...)."""
    place = place or DOORS[key]
    yaw = place["yaw"]
    hid, leaf = "puerta-%s" % key, "hoja-%s" % key
    hinge_pos = local_to_world(place["pos"], yaw, (-0.45, 0, 0))
    m = [marker("%s-m%d" % (hid, k), p, y, name="Marcador%d" % k) for k, (p, y) in enumerate(MARKERS)]
    rattle = "%s-tirar" % hid
    f = {"clase": 0, "posicionar": POSITIONER, "colider": [{"id": leaf, "component": "BoxCollider"}],
         "pos": [mm["id"] for mm in m], "tiempoPos": [1.2] * 9, "angulos": [[0, 0, 0]] * 9, "tiempoMirar": [4] * 9,
         "jugador": PLAYER, "animDoor": {"id": hid, "component": "Animator"}, "sonido": SOUNDS, "unlock": True,
         "ikLockOut": hand_reach(rattle), "ikLockIn": hand_reach(rattle), "ikOpenOut": hand_reach(leaf + "-manija")}
    f.update(fields or {})
    f.update(lists or {})
    ref_ = "%s-lado" % hid
    leaf_obj = obj(leaf, name or "Hoja", tag="Puerta", layer="Puerta", components=[
        comp("BoxCollider", size=[0.9, 2.0, 0.05], center=[0.45, 1.0, 0]), comp("Door1", **f)], children=[
        obj(leaf + "-malla", "Malla", position=[0.45, 1.0, 0], scale=[0.9, 2.0, 0.05], components=[
            comp("MeshRenderer", mesh="box", material={"color": [0.55, 0.4, 0.3], "texture": "surfaces/wood-planks",
                                                       "texture_scale": [0.5, 1]})]),
        obj(leaf + "-pomo", "Pomo", position=[0.8, 1.0, -0.05], scale=[0.06, 0.06, 0.06], components=[
            comp("MeshRenderer", mesh="sphere", material={"color": [0.8, 0.7, 0.3]})]),
        handle(leaf + "-manija", [0.8, 1.0, -0.05])])

    def side(kind, z, depth, sid):
        return obj("%s-%s" % (hid, sid), kind, position=[0.45, 1.0, z], scale=[1.0, 2.0, depth], components=[
            comp("BoxCollider", is_trigger=True), comp(kind, door=leaf)])
    children = [leaf_obj, handle(rattle, [0.8, 1.0, -0.1])] + m + [
        side("Out", -1.35, 0.9, "out"), side("CloseOut", -0.5, 0.8, "closeout"),
        side("CloseInBack", 0.3, 0.5, "closeinback"), side("OpenIn", 1.1, 1.0, "openin"),
        # The enemy's reference for the side it stands on: its local +x points inside (the pull side).
        obj(ref_, "LadoPuerta", position=[0.45, 0, 0], rotation=[0, -90, 0])]
    if doctor:
        children.append(obj("%s-enemigo" % hid, "DoorInteract", position=[0.45, 1.0, 0], scale=[2.0, 2.0, 3.0],
                            components=[comp("BoxCollider", is_trigger=True),
                                        comp("DoorInteract", tagId=enemy_tag, puertaRef=ref_,
                                             evento=[call(doctor, "PuertaInteractuar", component="Doctor")])]))
    children.append(obj("%s-check" % hid, "DoorCheck", tag="DoorCheck", layer="MarcaPuerta", position=[0.45, 0.9, 0],
                        scale=[0.9, 2.2, 0.3], components=[
                            comp("BoxCollider", is_trigger=True),
                            comp("DoorCheck", Puerta={"id": leaf, "component": "Door1"}, PuertaObj=ref_,
                                 tagId=enemy_tag)]))
    return obj(hid, "Puerta" + "".join(p.capitalize() for p in key.split("-")), position=list(hinge_pos),
               rotation=[0, yaw, 0], components=[comp("Animator", controller="door")], children=children)


def doors(doctor=None, fields=None, skip=()):
    """Every doorway's door; `fields` maps a key to extra Door1 fields (locks, knocks, messages)."""
    fields = fields or {}
    return [door(k, fields=fields.get(k), doctor=doctor) for k in DOORS if k not in skip]


# ---- furniture -------------------------------------------------------------------------------------------

WOOD = {"color": [0.55, 0.4, 0.3], "texture": "surfaces/wood-planks", "texture_scale": [0.5, 0.5]}


def mesh(id_, pos, scale, material, shape_="box", rot=None, name=None):
    o = obj(id_, name or "Malla", position=list(pos), scale=list(scale),
            components=[comp("MeshRenderer", mesh=shape_, material=dict(material))])
    if rot:
        o["rotation"] = list(rot)
    return o


def solid(id_, pos, scale, material, layer="Mueble", name=None):
    o = obj(id_, name, position=list(pos), scale=list(scale), layer=layer,
            components=[comp("BoxCollider", navigation_static=True), comp("MeshRenderer", mesh="box", material=dict(material))])
    return o


def placed(id_, pos, yaw, children, components=(), name=None):
    """A piece of furniture built in its own frame, its front toward local -z."""
    return obj(id_, name, position=list(pos), rotation=[0, yaw, 0], components=list(components), children=children)


def fridge(pos, yaw, scare=()):
    """The fridge: markers 0 open, 1 close from the front, 2 close from behind the door; `scare` fires as
    it opens."""
    door_ = obj("heladera-puerta", "Puerta", tag="Puerta", layer="Puerta", position=[-0.35, 0, -0.34], components=[
        comp("BoxCollider", size=[0.7, 1.78, 0.06], center=[0.35, 0.9, 0]),
        comp("heladeraDoor", posicionar=POSITIONER, puerta={"id": "heladera-puerta", "component": "BoxCollider"},
             jugador=PLAYER, sonido=SOUNDS, animDoor={"id": "heladera", "component": "Animator"},
             pos=["heladera-m0", "heladera-m1", "heladera-m2"], tiempoPos=[1.2, 1.2, 1.2], tiempoMirar=[4, 4, 4],
             angulos=[[0, 0, 0]] * 3, jumpScare=list(scare))],
        children=[mesh("heladera-puerta-malla", [0.35, 0.9, 0], [0.7, 1.78, 0.06], {"color": [0.88, 0.88, 0.85]}),
                  mesh("heladera-manija-malla", [0.62, 1.1, -0.05], [0.03, 0.35, 0.03], {"color": [0.6, 0.6, 0.6]})])
    body = obj("heladera-cuerpo", "Cuerpo", position=[0, 0, 0.03], layer="Mueble", components=[
        comp("BoxCollider", size=[0.7, 1.8, 0.62], center=[0, 0.9, 0.03], navigation_static=True),
        comp("MeshRenderer", mesh="meshes/furniture/fridge.obj", material={"color": [0.85, 0.85, 0.83]})])
    f = placed("heladera", pos, yaw, [body, door_,
                                     marker("heladera-m0", (0.15, 0, -1.1), 0, name="Marcador0"),
                                     marker("heladera-m1", (0.55, 0, -1.0), 330, name="Marcador1"),
                                     marker("heladera-m2", (-0.65, 0, -0.9), 30, name="Marcador2")],
               [comp("Animator", controller="fridge")], name="Heladera")
    # The volume behind the open door (on the hinge side, in front of the body).
    behind = local_to_world(pos, yaw, (-0.55, 1.0, -0.75))
    zone = obj("zona-heladera", position=list(behind), rotation=[0, yaw, 0], components=[
        comp("BoxCollider", size=[0.8, 2, 0.8], is_trigger=True),
        comp("triggerFreezer", door={"id": "heladera-puerta", "component": "heladeraDoor"})])
    return [f, zone]


DRAWER = [0.55, 0.2, 0.45]
CHEST = {"color": [0.45, 0.32, 0.24], "texture": "surfaces/wood-planks", "texture_scale": [0.5, 0.5]}


def drawer(id_, x, y, preset, look=None):
    """One drawer of the chest, in the chest's frame (front at z = -0.25, sliding toward -z)."""
    f = {"mesh": [{"id": id_ + "-cuerpo", "component": "BoxCollider"}], "posicionar": POSITIONER, "jugador": PLAYER,
         "pos": [id_ + "-m0"], "tiempoPos": [1.2], "angulos": [[0, 0, 0]], "tiempoMirar": [4],
         "animCajon": {"id": id_, "component": "Animator"}, "sonido": SOUNDS, "cajonCerrado": True, preset: True,
         "ikOpenDrawer": hand_reach(id_ + "-manija"), "ikCloseDrawer": hand_reach(id_ + "-manija")}
    if look:
        f["ObjToLook"] = look
    return obj(id_, "Cajon" + id_.split("-")[-1].capitalize(), position=[x, y, 0], rotation=[0, 180, 0],
               components=[comp("Animator", controller="drawer")], children=[
        obj(id_ + "-cajon", "Cajon", tag="Cajon", layer="Puerta", components=[
            comp("BoxCollider", size=[0.6, 0.25, 0.5]), comp("Drawers", **f)], children=[
            obj(id_ + "-cuerpo", "Cuerpo", components=[comp("BoxCollider", size=DRAWER)], children=[
                mesh(id_ + "-malla", (0, 0, 0), DRAWER, CHEST),
                mesh(id_ + "-tirador", (0, 0, 0.24), (0.12, 0.03, 0.03), {"color": [0.2, 0.2, 0.2]})]),
            handle(id_ + "-manija", [0, 0, 0.27])]),
        marker(id_ + "-m0", (0, -y, 0.9), 180, name="Marcador0")])


def chest(pos, yaw, inside=None):
    """A chest of drawers 2 m wide, 1.3 m high: a top drawer on the left, a low one on the right."""
    parts = [mesh("comoda-fondo", (0, 0.65, 0.25), (2.0, 1.3, 0.5), CHEST),
             mesh("comoda-tapa", (0, 1.32, -0.05), (2.04, 0.04, 0.6), CHEST)]
    cells = []

    def front(x0, x1, y0, y1):
        cells.append(mesh("comoda-frente-%d" % len(cells), ((x0 + x1) / 2, (y0 + y1) / 2, 0), (x1 - x0, y1 - y0, 0.5), CHEST))

    def cell(x0, x1, y0, y1, drawer_y=None):
        if drawer_y is None:
            front(x0, x1, y0, y1)
            return
        cx, lo, hi = (x0 + x1) / 2, drawer_y - 0.125, drawer_y + 0.125
        for p in [(x0, x1, y0, lo), (x0, x1, hi, y1), (x0, cx - 0.3, lo, hi), (cx + 0.3, x1, lo, hi)]:
            front(*p)
    cell(-1.0, 0.0, 0.65, 1.3, 1.1)
    cell(0.0, 1.0, 0.65, 1.3)
    cell(-1.0, 0.0, 0.0, 0.65)
    cell(0.0, 1.0, 0.0, 0.65, 0.3)
    # The carcass collider keeps the player out; the drawers' own colliders sit in front of it.
    body = obj("comoda-cuerpo", "Carcasa", layer="Mueble", components=[
        comp("BoxCollider", size=[2.04, 1.34, 0.3], center=[0, 0.67, 0.2], navigation_static=True)])
    children = parts + cells + [body, drawer("cajon-arriba", -0.5, 1.1, "cajonArriba"),
                                drawer("cajon-abajo", 0.5, 0.3, "cajonAbajo", look=inside)]
    if inside:
        children.append(obj(inside, "DentroDelCajon", position=[0.5, 0.3, -0.1]))
    return placed("comoda", pos, yaw, children, name="Comoda")


def cabinet(pos, yaw, opened=()):
    """The low cabinet: one door hinged on its left; `opened` fires as it opens."""
    tapa = obj("gabinete-tapa", "Tapa", tag="PuertaGabinete", layer="Puerta", position=[-0.3, 0, -0.28], components=[
        comp("BoxCollider", size=[0.6, 0.8, 0.04], center=[0.3, 0.42, 0]),
        comp("DoorDrawer", posicionar=POSITIONER, objeto={"id": "gabinete-tapa", "component": "BoxCollider"},
             jugador=PLAYER, pos=["gabinete-m0"], tiempoPos=[1.2], tiempoMirar=[4], angulos=[[0, 0, 0]],
             animDrawer={"id": "gabinete", "component": "Animator"}, sonido=SOUNDS, closeDrawer=True, Libreria=LIBRARY,
             ikOpenDrawer=hand_reach("gabinete-tapa-manija"), openDrawer=list(opened))],
        children=[mesh("gabinete-tapa-malla", (0.3, 0.42, 0), (0.6, 0.8, 0.04), WOOD),
                  handle("gabinete-tapa-manija", [0.5, 0.5, -0.05])])
    # Its back half is solid, so the open door and what is inside stay in reach.
    body = obj("gabinete-cuerpo", "Cuerpo", layer="Mueble", components=[
        comp("BoxCollider", size=[0.86, 0.84, 0.25], center=[0, 0.42, 0.15], navigation_static=True)], children=[
        mesh("gabinete-fondo", (0, 0.42, 0.25), (0.86, 0.84, 0.04), WOOD),
        mesh("gabinete-techo", (0, 0.82, 0), (0.86, 0.04, 0.54), WOOD),
        mesh("gabinete-piso", (0, 0.04, 0), (0.86, 0.04, 0.54), WOOD),
        mesh("gabinete-lado-0", (-0.41, 0.42, 0), (0.04, 0.84, 0.54), WOOD),
        mesh("gabinete-lado-1", (0.41, 0.42, 0), (0.04, 0.84, 0.54), WOOD)])
    return placed("gabinete", pos, yaw, [body, tapa, marker("gabinete-m0", (0, 0, -0.8), 0, name="Marcador0")],
                  [comp("Animator", controller="drawer-cabinet")], name="Gabinete")


def furniture_piece(id_, mesh_, pos, yaw, size, material, name=None):
    """A plain piece of furniture: its mesh and a box collider of its size (navigation-static)."""
    return obj(id_, name, position=list(pos), rotation=[0, yaw, 0], layer="Mueble", components=[
        comp("BoxCollider", size=list(size), center=[0, size[1] / 2, 0], navigation_static=True),
        comp("MeshRenderer", mesh=mesh_, material=dict(material))])


def kitchen(scare=()):
    x0, x1, z0, z1 = world.KITCHEN
    out = fridge((x0 + 0.5, G, 168.0), 270, scare)   # against the west wall, opening east
    out.append(furniture_piece("cocina-mesada", "meshes/furniture/kitchen.obj", (53.9, G, z0 + 0.45), 180, (2.04, 0.92, 0.64),
                               {"color": [0.75, 0.72, 0.68]}, "Mesada"))
    # The table stands clear of the way from the window to the fridge and of the door's swing.
    out.append(furniture_piece("cocina-mesa", "meshes/furniture/table.obj", (55.4, G, 167.9), 0, (1.4, 0.78, 0.9), WOOD, "MesaCocina"))
    for k, (dx, yaw) in enumerate([(-0.9, 90), (0.9, 270)]):
        out.append(furniture_piece("cocina-silla-%d" % k, "meshes/furniture/chair.obj", (55.4 + dx, G, 167.9), yaw,
                                   (0.44, 0.99, 0.44), WOOD))
    return out


def living(cabinet_opened=(), drawer_inside=None):
    x0, x1, z0, z1 = world.LIVING
    out = [chest((x1 - 0.6, G, 166.0), 90, inside=drawer_inside),   # against the east wall, facing west
           cabinet((62.7, G, z1 - 0.37), 0, cabinet_opened)]          # under the north window, facing south
    out.append(furniture_piece("sala-mesa", "meshes/furniture/table.obj", (63.2, G, 166.0), 90, (1.4, 0.78, 0.9), WOOD, "MesaSala"))
    out.append(furniture_piece("sala-silla", "meshes/furniture/chair.obj", (62.2, G, 166.0), 90, (0.44, 0.99, 0.44), WOOD))
    out.append(furniture_piece("sala-ropero", "meshes/furniture/wardrobe.obj", (x0 + 0.45, G, 161.2), 270, (1.08, 2.06, 0.68),
                               {"color": [0.6, 0.45, 0.35], "texture": "surfaces/wood-planks", "texture_scale": [1, 1]}, "Ropero"))
    out.append(furniture_piece("hall-mesita", "meshes/furniture/cabinet.obj", (60.6, G, 170.3), 90, (0.86, 0.84, 0.54), WOOD, "Mesita"))
    return out


def bedrooms():
    up = G + world.STOREY
    out = []
    for k, (x0, x1, z0, z1) in enumerate(world.UP_ROOMS_AREA):
        out.append(furniture_piece("cama-%d" % k, "meshes/furniture/bed.obj", ((x0 + x1) / 2, up, z1 - 1.2), 180,
                                   (1.56, 0.6, 2.05), {"color": [0.65, 0.6, 0.55]}, "Cama%d" % k))
    return out


def lamps(on=False, flicker=True, switch_events=(), switch_text=None):
    """The living room's lamp and its switch beside the hall doorway. The switch plate is an Interactuar
    object whose first use fires `switch_events` (the level binds LightOn and what follows)."""
    lit = obj("lampara-sala", "LamparaEncendida", active=on, position=[64.8, G + 2.4, 169.0], components=[
        comp("Light", type="point", range=7, intensity=1.3, color=[1, 0.85, 0.6])] +
        ([comp("Flicker", luz={"id": "lampara-sala", "component": "Light"}, rangoRandom=0.3, velocidad=1.5)] if flicker else []))
    out = [lit, obj("lampara-sala-apagada", "LamparaApagada", active=not on, position=[64.8, G + 2.4, 169.0]),
           furniture_piece("lampara-pie", "meshes/furniture/lamp.obj", (64.8, G, 169.6), 0, (0.44, 1.6, 0.44),
                           {"color": [0.6, 0.55, 0.45]}, "LamparaPie"),
           obj("lampara-sala-pantalla", "Pantalla", position=[64.8, G + 2.7, 169.0], scale=[0.35, 0.2, 0.35], components=[
               comp("MeshRenderer", mesh="sphere", material={"color": [0.3, 0.3, 0.3]})]),
           obj("mapas-luz", "LightMaps", components=[comp("LightMapSwitcher")]),
           obj("interruptor", "Interruptor", components=[comp(
               "lightSwitch", controlMap="mapas-luz", luz=["lampara-sala", "lampara-sala-apagada", "lampara-sala-pantalla"],
               matChange=[{"name": "encendida", "color": [1, 0.95, 0.8], "emission": [1, 0.9, 0.6, 1]},
                          {"name": "apagada", "color": [0.3, 0.3, 0.3]}])])]
    if switch_events:
        out.append(obj("interruptor-placa", "PlacaInterruptor", tag="Interactuar", layer="PickUp",
                       position=[61.12, G + 1.3, 168.2], scale=[0.04, 0.12, 0.08], components=[
                           comp("BoxCollider"), comp("MeshRenderer", mesh="box", material={"color": [0.9, 0.88, 0.8]}),
                           comp("InteractuarObjeto", thisObj="interruptor-placa", evento=[list(switch_events), []],
                                Destruir=False, **({"texto": switch_text} if switch_text else {}))]))
    return out


def objects(doctor=None, door_fields=None, scare=(), cabinet_opened=(), drawer_inside=None, lamp_on=False,
            switch_events=(), switch_text=None):
    """The whole furnishing: doors, kitchen, living room, bedrooms and the lamps."""
    return (doors(doctor, door_fields) + kitchen(scare) + living(cabinet_opened, drawer_inside) + bedrooms()
            + lamps(lamp_on, switch_events=switch_events, switch_text=switch_text))


# ---- the sound of the night, outside and in --------------------------------------------------------------

ATMOSPHERE_IDS = ["ambiente-lluvia", "ambiente-viento", "ambiente-casa", "musica-carretera", "musica-casa"]


def shelters(counter, extra=()):
    """Volumes under the valley's other roofs (world.SHELTERS, and `extra` of the same form) that count in
    and out on the TriggerHouse `counter`, as the house's floors do: the rain leaves the screen under
    any roof and comes back only once the player is out from under all of them."""
    out = []
    for name, x0, x1, z0, z1, h in list(world.SHELTERS) + list(extra):
        out.append(zone("techo-lluvia-" + name, ((x0 + x1) / 2, G + h / 2, (z0 + z1) / 2), (x1 - x0 - 0.2, h, z1 - z0 - 0.2),
                        comp("TriggerInOutEvent", tagId="Player", eventos=[
                            [call(counter, "Entro", 1, "TriggerHouse")], [call(counter, "Salir", 1, "TriggerHouse")]])))
    return out


def atmosphere(shelter=()):
    """Rain and wind outside; the house's creaks inside, switched by zones over both floors, where the
    rain also leaves the screen; the road's music outside, the house's (quieter) inside. A level end
    fades ATMOSPHERE_IDS."""
    out = [prefab.ambience("ambiente-lluvia", "ambience/rain.wav", 0.35), prefab.ambience("ambiente-viento", "ambience/wind.wav", 0.2),
           prefab.ambience("ambiente-casa", "ambience/house-1.wav", 0.3)]
    out[2]["active"] = False
    out.append(obj("cambio-ambiente", components=[comp(
        "triggerSoundChange", sonidoSubir=["ambiente-casa"], soundUp=[ref("ambiente-casa", "fadeSonido")],
        sonidoBajar=["ambiente-lluvia", "ambiente-viento"],
        soundDown=[ref("ambiente-lluvia", "fadeSonido"), ref("ambiente-viento", "fadeSonido")], velocidad=[1.0, 1.0])]))
    # Indoors the rain leaves the screen; it comes back outside (one house of two floor volumes).
    out.append(obj("casa-lluvia", components=[comp("TriggerHouse", eventos=[
        [call("lluvia", "StopRainDrop", 1.0, "TextureVideo")], [call("lluvia", "StartRainDrop", 0.4, "TextureVideo")]])]))
    x0, x1, z0, z1 = world.HOUSE_X + world.HOUSE_Z
    for k in range(2):
        out.append(zone("zona-ambiente-%d" % k, ((x0 + x1) / 2, G + 1.4 + k * world.STOREY, (z0 + z1) / 2),
                        (x1 - x0 - 0.4, 2.8, z1 - z0 - 0.4),
                        comp("triggerSound", control=ref("cambio-ambiente", "triggerSoundChange"), i=k, id=k),
                        comp("TriggerInOutEvent", tagId="Player", eventos=[
                            [call("casa-lluvia", "Entro", 1, "TriggerHouse"), call("casa-luna", "Entro", 1, "TriggerHouse")],
                            [call("casa-lluvia", "Salir", 1, "TriggerHouse"), call("casa-luna", "Salir", 1, "TriggerHouse")]])))
    # Inside, the moon no longer lights the rooms: the house is dark beyond the candle, the lamps and
    # the lightning.
    out.append(obj("casa-luna", components=[comp("TriggerHouse", eventos=[
        [call("luz", "DownIntensity", world.INDOOR_MOON, "fadeLigth")], [call("luz", "UpIntensity", world.MOON, "fadeLigth")]])]))
    out += shelters("casa-lluvia", shelter)
    # Music: the road's outside, the house's (quieter) over both floors inside, in its place.
    out.append(prefab.ambience("musica-carretera", "music/road.wav", 0.2))
    out += prefab.music_zone("musica-casa", "music/house.wav", ((x0 + x1) / 2, G + world.STOREY, (z0 + z1) / 2),
                             (x1 - x0 - 0.4, 2 * world.STOREY, z1 - z0 - 0.4), 0.12, duck=["musica-carretera"])
    return out


def house_noises(objs):
    """Now and then, while the player is inside, the house makes a sound of its own: a creak, a step
    upstairs, a knock. Started and stopped with the rain's house volumes of `objs` (atmosphere())."""
    noises = obj("ruidos-casa", "RuidosCasa", components=[comp(
        "RandomSound", timeInterval=16.0, volume=0.35, jugador=PLAYER,
        sonido=["doors/creak-open-2", "doctor/step-2", "doctor/step-4", "doors/knock-1"])])
    ev = prefab.fields(objs, "casa-lluvia", "TriggerHouse")["eventos"]
    ev[0].append(call("ruidos-casa", "HandleEjecutar", component="RandomSound"))
    ev[1].append(call("ruidos-casa", "StopHandleEjecutar", component="RandomSound"))
    return [noises]


def gutter_streams():
    """Rain running off the roof where the gutter is broken, at the two front corners of the house: the
    water's texture runs while it is in sight, and its splash is heard then."""
    x0, x1 = world.HOUSE_X
    z1 = world.HOUSE_Z[1]
    top = 2 * world.STOREY - 0.2
    out = []
    for k, x in enumerate((x0 - 0.15, x1 + 0.15)):
        sid = "chorro-%d" % k
        out.append(obj(sid, "Chorro", position=[x, G + top / 2, z1 + 0.15], scale=[0.12, top, 0.12], components=[
            comp("MeshRenderer", mesh="box", material={
                "color": [0.75, 0.85, 1.0, 0.8], "texture": "overlays/water-stream", "blend": "transparent",
                "emission": [0.08, 0.1, 0.13, 1]}),
            comp("AnimatedTextureUVs", MenuPausa=ref("menu-pausa", "menuPausa"),
                 eventos=[[call(sid + "-sonido", "SetActive", True)], [call(sid + "-sonido", "SetActive", False)]])]))
        out.append(obj(sid + "-canaleta", "Canaleta", position=[x, G + top + 0.05, z1 + 0.1], scale=[0.2, 0.12, 0.5],
                       components=[comp("MeshRenderer", mesh="box", material={"color": [0.35, 0.35, 0.37]})]))
        out.append(obj(sid + "-sonido", "SonidoChorro", active=False, position=[x, G + 0.2, z1 + 0.15], components=[
            comp("AudioSource", clip="ambience/rain", loop=True, volume=0.3, spatial_blend=1, min_distance=1,
                 max_distance=9)]))
    return out
