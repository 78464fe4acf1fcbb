"""nivel-2 "The house": the crash on the road, the way back into the house by its back door, the Doctor's
patrol through the house (doors, a wardrobe to hide in, the grab in the hall), the tools (the stuck axe in
the woodshed, the boarded cellar passage, the barrel, the horn), the ladder to the barn's loft, the barn
yard with Enemigo, Enemy and the walker, the scares, and the way out by the barn's far gate.

Checkpoint 1 (coming from level 1) plays the crash; CargarDatos restores 2 (at the back door, damage 30)
and 3 (in the barn yard, damage 40). The components are wired as in the test rooms (test-house,
test-story, test-tools, test-outside), taken from their scene files and set into the valley.

Invisible route markers for replays (walk-to): "ruta-2-N" from the wreck to the back door, through the
house, to the woodshed, the cellar and the barn; named below where they are placed.
"""
import copy
import json
import math

from . import house as furnishing, prefab, world
from .common import (DOCTOR_COLORS, ROOT, box, call, car_dressing, comp, component, delayed, doctor_face, dress_doctor,
                     figure_part, index, load_scene, marker, obj, rect, rename, show, walk, zone)

G = world.GROUND


def _rot(yaw, v):
    """A local (x, z) offset turned by yaw (degrees; yaw 90 takes +z to +x)."""
    a = math.radians(yaw)
    return (v[0] * math.cos(a) + v[1] * math.sin(a), -v[0] * math.sin(a) + v[1] * math.cos(a))


def _at(o, pos, yaw=None):
    o["position"] = [float(p) for p in pos]
    if yaw is not None:
        r = o.get("rotation", [0, 0, 0])
        o["rotation"] = [r[0], yaw, r[2]]
    return o


def _shift(o, dx, dy, dz):
    p = o.get("position", [0, 0, 0])
    o["position"] = [p[0] + dx, p[1] + dy, p[2] + dz]
    return o


class Source:
    """Objects taken (deep copies) from a test room's scene file."""

    def __init__(self, name):
        self.scene = load_scene(name)
        self.by_id = index(self.scene["objects"])

    def get(self, id_):
        return copy.deepcopy(self.by_id[id_])


# ---- the player, the HUD and the services ----------------------------------------------------------------

OPENING_HIDDEN = prefab.BUTTONS + ["boton-inventario", "boton-pista"]
# The line shown as control comes back, and each mission's hint, in the player's language.
# The wreck's prompt (the story room's line, with its English kept).
CLIMB_OUT = ["TAP THE HOOD TO CLIMB OUT", "TOCA EL CAPÓ PARA SALIR", "НАЖМИ НА КАПОТ, ЧТОБЫ ВЫБРАТЬСЯ",
             "TOQUE NO CAPÔ PARA SAIR", "TIPPE AUF DIE HAUBE, UM RAUSZUKLETTERN", "TOCCA IL COFANO PER USCIRE",
             "TAPE SUR LE CAPOT POUR SORTIR", "点击引擎盖爬出去", "KETUK KAP MESIN UNTUK KELUAR"]
BACK_DOOR_LINE = ["GET BACK INTO THE HOUSE BY THE BACK DOOR", "VUELVE A ENTRAR EN LA CASA POR LA PUERTA TRASERA",
                  "ВЕРНИСЬ В ДОМ ЧЕРЕЗ ЗАДНЮЮ ДВЕРЬ", "VOLTE PARA A CASA PELA PORTA DOS FUNDOS",
                  "GEH DURCH DIE HINTERTÜR ZURÜCK INS HAUS", "RIENTRA IN CASA DALLA PORTA SUL RETRO",
                  "RETOURNE DANS LA MAISON PAR LA PORTE DE DERRIÈRE", "从后门回到房子里", "MASUK KEMBALI KE RUMAH LEWAT PINTU BELAKANG"]
MISSIONS = [
    {"texts": ["GET BACK INTO THE HOUSE BY THE BACK DOOR:\nACROSS THE FIELD, UNDER ITS LAMP",
               "VUELVE A LA CASA POR LA PUERTA TRASERA:\nCRUZANDO EL CAMPO, BAJO SU FAROL",
               "ВЕРНИСЬ В ДОМ ЧЕРЕЗ ЗАДНЮЮ ДВЕРЬ:\nЧЕРЕЗ ПОЛЕ, ПОД ЕЁ ФОНАРЁМ",
               "VOLTE PARA A CASA PELA PORTA DOS FUNDOS:\nDO OUTRO LADO DO CAMPO, SOB A LANTERNA",
               "ZURÜCK INS HAUS DURCH DIE HINTERTÜR:\nÜBER DAS FELD, UNTER IHRER LATERNE",
               "RIENTRA IN CASA DALLA PORTA SUL RETRO:\nOLTRE IL CAMPO, SOTTO LA SUA LANTERNA",
               "RETOURNE DANS LA MAISON PAR LA PORTE DE DERRIÈRE :\nDE L'AUTRE CÔTÉ DU CHAMP, SOUS SA LANTERNE",
               "从后门回到房子里：\n穿过田野，就在它的灯下",
               "MASUK KEMBALI LEWAT PINTU BELAKANG:\nDI SEBERANG LADANG, DI BAWAH LENTERANYA"]},
    # Past the back door the arrow shows the wardrobe, the one place to hide from the Doctor.
    {"texts": ["WHEN THE DOCTOR COMES, HIDE\nIN THIS ROOM'S WARDROBE.\nTHEN FIND SOMETHING TO BREAK THE BOARDS",
               "SI VIENE EL DOCTOR, ESCÓNDETE\nEN EL ROPERO DE ESTE CUARTO.\nLUEGO BUSCA ALGO PARA ROMPER LAS TABLAS",
               "КОГДА ИДЁТ ДОКТОР, ПРЯЧЬСЯ\nВ ШКАФ В ЭТОЙ КОМНАТЕ.\nПОТОМ НАЙДИ, ЧЕМ СЛОМАТЬ ДОСКИ",
               "QUANDO O DOUTOR VIER, ESCONDA-SE\nNO ARMÁRIO DESTE QUARTO.\nDEPOIS ACHE ALGO PARA QUEBRAR AS TÁBUAS",
               "KOMMT DER DOKTOR, VERSTECK DICH\nIM SCHRANK DIESES ZIMMERS.\nDANN FINDE ETWAS GEGEN DIE BRETTER",
               "SE ARRIVA IL DOTTORE, NASCONDITI\nNELL'ARMADIO DI QUESTA STANZA.\nPOI TROVA QUALCOSA PER ROMPERE LE ASSI",
               "SI LE DOCTEUR VIENT, CACHE-TOI\nDANS L'ARMOIRE DE CETTE PIÈCE.\nPUIS TROUVE DE QUOI BRISER LES PLANCHES",
               "医生来时，\n躲进这个房间的衣柜。\n然后找东西砸开木板",
               "SAAT DOKTER DATANG, BERSEMBUNYILAH\nDI LEMARI KAMAR INI.\nLALU CARI ALAT UNTUK MEMATAHKAN PAPAN"],
     "target": "ropero-flecha"},
    {"texts": ["GET TO THE BARN", "LLEGA AL GRANERO", "ДОБЕРИСЬ ДО АМБАРА", "CHEGUE AO CELEIRO", "GEH ZUR SCHEUNE",
               "RAGGIUNGI IL FIENILE", "VA JUSQU'À LA GRANGE", "去谷仓", "PERGI KE LUMBUNG"]},
    {"texts": ["LEAVE BY THE BARN'S FAR GATE", "SAL POR EL PORTÓN DEL FONDO DEL GRANERO",
               "УХОДИ ЧЕРЕЗ ДАЛЬНИЕ ВОРОТА АМБАРА", "SAIA PELO PORTÃO DO FUNDO DO CELEIRO",
               "GEH DURCH DAS HINTERE TOR DER SCHEUNE", "ESCI DAL CANCELLO IN FONDO AL FIENILE",
               "SORS PAR LE PORTAIL DU FOND DE LA GRANGE", "从谷仓远端的大门离开", "KELUAR LEWAT GERBANG UJUNG LUMBUNG"]},
    # Back at the back door (a load, a revive, a restart), still outside: in first, then the wardrobe.
    {"texts": ["GO IN BY THIS BACK DOOR.\nIF THE DOCTOR COMES, HIDE IN\nTHE WARDROBE OF THE ROOM BEHIND IT",
               "ENTRA POR ESTA PUERTA TRASERA.\nSI VIENE EL DOCTOR, ESCÓNDETE EN\nEL ROPERO DEL CUARTO DE DETRÁS",
               "ВОЙДИ ЧЕРЕЗ ЭТУ ЗАДНЮЮ ДВЕРЬ.\nЕСЛИ ИДЁТ ДОКТОР, ПРЯЧЬСЯ\nВ ШКАФ В КОМНАТЕ ЗА НЕЙ",
               "ENTRE POR ESTA PORTA DOS FUNDOS.\nSE O DOUTOR VIER, ESCONDA-SE\nNO ARMÁRIO DO QUARTO ATRÁS DELA",
               "GEH DURCH DIESE HINTERTÜR HINEIN.\nKOMMT DER DOKTOR, VERSTECK DICH\nIM SCHRANK DES ZIMMERS DAHINTER",
               "ENTRA DA QUESTA PORTA SUL RETRO.\nSE ARRIVA IL DOTTORE, NASCONDITI\nNELL'ARMADIO DELLA STANZA DIETRO",
               "ENTRE PAR CETTE PORTE DE DERRIÈRE.\nSI LE DOCTEUR VIENT, CACHE-TOI\nDANS L'ARMOIRE DE LA PIÈCE DERRIÈRE",
               "从这扇后门进去。\n医生来时，\n躲进门后房间的衣柜",
               "MASUK LEWAT PINTU BELAKANG INI.\nSAAT DOKTER DATANG, BERSEMBUNYILAH\nDI LEMARI KAMAR DI BALIKNYA"],
     "target": "puerta-atras-flecha"},
]


# A death in or at the wardrobe leaves it as the revive finds it: free, the climb in or out undone.
WARDROBE_FREE = call("ropero", "ResetRopero", component="hide")


def player_and_services(story, house, tools_src):
    """The prefab's player, HUD and services, with what this level adds: waking up in the wreck (on the
    player, with its moan), the exit prompt, the wardrobe's exit button and the level's Doctor."""
    # From the barn yard on the house's Doctor rests, as the checkpoint's restore leaves it: a revive
    # there sends it home and keeps it hidden.
    out = prefab.objects(2, start=RIDE_START, yaw=180, doctor="doctor", missions=MISSIONS, dead_events=[
        [], [], [WARDROBE_FREE, *at_the_back_door()],
        [WARDROBE_FREE, call("doctor", "Reset", {"object": "doctor-inicio-0"}, "Doctor"), show("doctor", False)]])
    ids = index(out)
    player, hud = ids["player"], ids["hud"]
    component(player, "controlador")["fields"]["layerPickUp"] = ["PickUp", "Escondite"]
    src = story.by_id["player"]
    wake = copy.deepcopy([c for c in src["components"] if c["type"] == "WakeUp"][0])
    f = wake["fields"]
    f["interactuar"] = ["Toque"]
    # The candle's button is the candle entry's to show, once its restore finds something to light.
    f.pop("botonObj", None)
    f["eventos"][2] = []
    f["eventos"][3] = f["eventos"][3] + [show("salida-vidrio")]
    f["eventos"][4] = [show("aviso-salir", False)]
    # Control back after the climb: the body leaves its car poses, and the way to the house shows.
    f["eventos"][5] = [call("player", "set_parameter", "amx=0", "Animator"),
                       call("player", "set_parameter", "vidrio=0", "Animator"), show("mision-casa"),
                       # In the dark the hint's arrow shows the back door, until its checkpoint.
                       *prefab.arrow_to("respawn-2")] + [
        show(b) for b in OPENING_HIDDEN]
    player["components"].append(wake)
    # The controls stay off the screen through the ride and the wreck (the restore shows them again).
    for o in walk([hud]):
        if o["id"] in OPENING_HIDDEN:
            o["active"] = False
    player["children"].append(copy.deepcopy(index(story.scene["objects"])["quejido"]))
    hud["children"].append(copy.deepcopy(index(story.scene["objects"])["aviso-salir"]))
    hud["children"] += [copy.deepcopy(tools_src.by_id[k]) for k in ("texto-barril-0", "texto-barril-1", "texto-barril-2")]
    prefab.add_texts(out, *[prefab.texts(t, "texto-barril-%d" % k) for k, t in enumerate(prefab.BARREL)],
                     prefab.texts(BACK_DOOR_LINE, "mision-casa"), prefab.texts(CLIMB_OUT, "aviso-salir-texto"))
    # The prefab's way out of a hiding place; its label lets the press through to the button.
    salir = index([hud])["boton-salir"]
    component(salir["children"][0], "Text")["fields"]["raycast_target"] = False
    hud["children"].append(obj("mision-casa", active=False, components=[
        rect((0, 200), (900, 60)), comp("Text", text=BACK_DOOR_LINE[0], font_size=26, alignment="middle_center",
                                        color=[1, 1, 1, 0.9], raycast_target=False),
        comp("destruir", tiempo=6, DestruccionAutomatica=True, objToDestroy=[], eventos=[[], [show("mision-casa", False)]])]))
    return out


# ---- the crash -------------------------------------------------------------------------------------------

RIDE_START = (world.ROAD_X + 1.6, G, 290.0)
WRECK = (-4.6, G, 146.0)          # against the tree east of the road
WRECK_YAW = 140.0
CRASH_TREE = (-3.3, G, 143.6)


SEAT = (-0.4, 0.1, 0.0)    # the driver's seat in the car's frame (the outdoor room's car)


def car_body(prefix, color, lights=False):
    """The generated car (body, bonnet, doors, wheels), its front toward +z."""
    paint = {"color": list(color), "texture": "surfaces/rusty-metal", "texture_scale": [1, 1]}
    part = lambda id_, mesh_, pos, mat: obj(id_, position=list(pos), components=[
        comp("MeshRenderer", mesh="meshes/car/" + mesh_ + ".obj", material=dict(mat))])
    out = [part(prefix + "-carroceria", "body", (0, 0, 0), paint), part(prefix + "-capo", "bonnet", (0, 0.86, 0.9), paint),
           part(prefix + "-puerta-iz", "door-left", (-0.84, 0, 0.4), paint),
           part(prefix + "-puerta-de", "door-right", (0.84, 0, 0.4), paint)]
    for k, (x, z) in enumerate([(-0.8, 1.35), (0.8, 1.35), (-0.8, -1.35), (0.8, -1.35)]):
        out.append(part("%s-rueda-%d" % (prefix, k), "wheel", (x, 0.33, z), {"color": [0.1, 0.1, 0.1]}))
    out += car_dressing(prefix)
    if lights:
        out.append(obj(prefix + "-faros", position=[0, 0.8, 2.3], rotation=[6, 0, 0], components=[
            comp("Light", type="spot", range=45, spot_angle=70, intensity=5.0, color=[1, 0.95, 0.8])]))
        # What the lights show of the road ahead (the renderer's spot reaches only so far on the wet road).
        out.append(obj(prefix + "-luz-delante", position=[0, 1.2, 9.0], components=[
            comp("Light", type="point", range=14, intensity=1.6, color=[1, 0.95, 0.85])]))
    return out


# The ride's timeline (seconds): the drive down the road, the swerve into the tree; within each, when the
# Doctor shows in the lights, the brake and the crash (fractions of the state, its animation events).
RIDE, SWERVE = 10.8, 2.0
SEEN_AT, BRAKE_AT, CRASH_AT = 0.7, 0.75, 0.85


def sound(id_, clip, pos=(0, 0, 0), volume=0.9, far=40.0):
    """A sound where it happens, played each time its object is shown."""
    return obj(id_, active=False, position=list(pos), components=[comp(
        "AudioSource", clip=clip, volume=volume, play_on_awake=True, spatial_blend=1, min_distance=3, max_distance=far)])


def crash(story):
    out = []
    ride = story.get("auto")
    _at(ride, RIDE_START, 180)
    ride["components"][0]["fields"]["controller"] = "nivel2-auto"
    f = component(ride, "Inicio")["fields"]
    f["eventos"] = [[call("sonidos-choque", "Accion", component="Eventos")],
                    [call("fade-nivel", "fadeIn", component="fade")], []]
    f["objToDestroy"] = ["cosas-viaje"]
    f["objToActive"] = ["choque"]
    seat = [c for c in ride["children"] if c["id"] == "asiento"][0]
    seat["position"] = list(SEAT)
    ride["children"] = car_body("auto", (0.25, 0.3, 0.45), lights=True) + [seat] + [
        sound("choque-freno", "car/brake", (0, 0.4, 0.5)), sound("choque-golpe", "car/crash", (0, 0.6, 1.8), 1.0),
        sound("choque-vidrio", "car/glass", (0, 1.1, 0.9))]
    out.append(ride)
    # The Doctor on the road ahead, lit by the headlights as the car swerves: the voice is its own.
    out.append(obj("cosas-viaje", children=[
        obj("doctor-carretera", "DoctorCarretera", position=[world.ROAD_X + 1.0, G, 151.0], rotation=[0, 0, 0],
            children=doctor_figure("doctor-carretera") + [sound("choque-voz", "doctor/voice-2", (0, 1.6, 0), 1.0, 60.0)])]))
    # The ride's sounds on its timeline: the voice as the lights reach the Doctor (with the brake's event),
    # the tyres as the car brakes half a second later, the crash and the windscreen with the impact.
    crash_at = RIDE + SWERVE * CRASH_AT
    out.append(delayed("sonidos-choque", [(RIDE * BRAKE_AT, [show("choque-voz")]),
                                          (RIDE * BRAKE_AT + 0.5, [show("choque-freno")]),
                                          (crash_at, [show("choque-golpe")]), (crash_at + 0.05, [show("choque-vidrio")])]))
    out.append(obj("arbol-choque", position=list(CRASH_TREE), components=[
        comp("BoxCollider", size=[0.7, 5, 0.7], center=[0, 2.5, 0]),
        comp("MeshRenderer", mesh="meshes/outside/tree-1.obj",
             material={"texture": "surfaces/bark", "texture_scale": [1, 2]})]))
    wreck = story.get("choque")
    _at(wreck, WRECK)
    wreck["rotation"] = [0, WRECK_YAW, 4]
    keep = [c for c in wreck["children"] if c["id"] in ("vidrio", "salida")]
    salida = [c for c in keep if c["id"] == "salida"][0]
    # The bonnet to tap is the body's own: only its collider is kept, on a layer the tap's ray sees and
    # the action button's does not (nothing there answers the button).
    salida["components"] = [c for c in salida["components"] if c["type"] != "MeshRenderer"]
    salida["layer"] = "Toque"
    # The car as the tree left it: crumpled at the nose, the bonnet buckled, a front wheel torn off.
    paint = {"color": [0.2, 0.22, 0.3], "texture": "surfaces/rusty-metal", "texture_scale": [1, 1]}
    hulk = [obj("choque-carroceria", components=[comp("MeshRenderer", mesh="meshes/car/wreck.obj", material=paint)])]
    for k, (x, z, tilt) in enumerate([(0.8, 1.2, 25), (-0.8, -1.35, 0), (0.8, -1.35, 0)]):
        hulk.append(obj("choque-rueda-%d" % k, position=[x, 0.33, z], rotation=[0, tilt, 8 if tilt else 0], components=[
            comp("MeshRenderer", mesh="meshes/car/wheel.obj", material={"color": [0.1, 0.1, 0.1]})]))
    hulk.append(obj("choque-rueda-suelta", position=[-1.6, 0.11, 1.9], rotation=[0, 30, 90], components=[
        comp("MeshRenderer", mesh="meshes/car/wheel.obj", material={"color": [0.1, 0.1, 0.1]})]))
    wreck["children"] = hulk + keep + [
        obj("choque-humo", position=[0, 1.0, 2.0], components=[
            comp("Light", type="point", range=5, intensity=0.6, color=[1, 0.4, 0.2])]),
        sound("salida-vidrio", "car/glass", (0, 1.1, 0.9), 0.8)]
    wreck["components"] = [comp("BoxCollider", size=[1.8, 1.3, 4.2], center=[0, 0.65, 0])]
    out.append(wreck)
    seat_off = _rot(WRECK_YAW, (SEAT[0], SEAT[2]))
    out.append(marker("camino", (WRECK[0] + seat_off[0], G + SEAT[1], WRECK[2] + seat_off[1]), WRECK_YAW,
                      components=[comp("Animator", controller="story-path", apply_root_motion=True)]))
    return out


def car_animator():
    """The ride: down the road south at 12 m/s, the Doctor in the lights, the brake, the swerve east into
    the tree beside the road (the wreck stands where the swerve ends)."""
    return {"name": "nivel2-auto", "parameters": [], "layers": [{"name": "Base", "default_state": "viaje", "states": [
        {"name": "viaje", "length": RIDE, "root_motion": {"velocity": [0, 0, 12]},
         "events": [{"time": SEEN_AT, "method": "HandleBrake"}, {"time": BRAKE_AT, "method": "HandleBrakeCar"}],
         "transitions": [{"to": "giro", "exit_time": 1, "duration": 0}]},
        {"name": "giro", "length": SWERVE, "root_motion": {"velocity": [0, 0, 7], "angular": [0, -20, 0]},
         "events": [{"time": CRASH_AT, "method": "HandleCrash"}, {"time": 0.95, "method": "HanldeEnd", "float": 1.0}],
         "transitions": [{"to": "choque", "exit_time": 1, "duration": 0}]},
        {"name": "choque", "length": 1.0, "loop": True}]}]}


# ---- the house: its furnishing, its doors, a cellar ------------------------------------------------------

def door(house, key, place, enemy="doctor", fields=None):
    """The house room's door, turned into a doorway of the valley (local -z is its outer side)."""
    src = house.get("puerta-frente" if enemy == "doctor" else "puerta-enemigo")
    old = "frente" if enemy == "doctor" else "enemigo"
    mapping = {o["id"]: o["id"].replace(old, key) for o in walk(src)}
    rename(src, mapping)
    x, _, z = place["pos"]
    off = _rot(place["yaw"], (-0.45, 0))
    _at(src, (x + off[0], G, z + off[1]), place["yaw"])
    if fields:
        for o in walk(src):
            for c in o.get("components", []):
                if c["type"] == "Door1":
                    c["fields"].update(fields)
    return src


def furnishing_objects():
    """The house's furnishing, its doors worked by the Doctor; the doorway from the back room to the hall
    stays open (the grab waits in the hall beyond it)."""
    return [o for o in furnishing.objects(doctor="doctor") if o["id"] != "puerta-pasillo"]


def house_lights():
    # Someone left the lamp by the back door burning: the way in shows across the dark field.
    out = world.lantern("farol-atras", (world.HOUSE_X[0] - 0.8, G, world.BACK_DOOR["pos"][2] + 1.5), height=2.3, range_=11.0)
    # A bulb over the door itself, so the door reads in the dark, not only the lantern's post.
    d = world.BACK_DOOR["pos"]
    out.append(obj("bombilla-puerta-atras", position=[d[0] - 0.6, G + 2.4, d[2]], components=[
        comp("Light", type="point", color=[1, 0.85, 0.6], range=5.0, intensity=1.6)]))
    out.append(marker("puerta-atras-flecha", (d[0], G + 1.2, d[2])))
    for k, (x, y, z) in enumerate([(56.5, G + 2.5, 163.0), (59.0, G + 2.5, 169.0), (63.5, G + 2.5, 166.0)]):
        out.append(obj("lampara-casa-%d" % k, position=[x, y, z], components=[
            comp("Light", type="point", color=[1, 0.75, 0.5], range=6, intensity=0.7)] + (
            [comp("Flicker", luz={"id": "lampara-casa-%d" % k, "component": "Light"}, rangoRandom=0.35, velocidad=1.5)]
            if k == 1 else [])))
    return out


def flickering(objects):
    """The living room's lamp flickers on its own: the house's power is failing."""
    component(index(objects)["lampara-casa-2"], "Light")  # the lamp it acts on
    index(objects)["lampara-casa-2"]["components"].append(comp("LightFlicker", minIntensity=0.3, maxIntensity=1.0,
                                                               **{"auto": True}))


# ---- the Doctor, its wardrobe and the game over ----------------------------------------------------------

WARDROBE = (54.4, G, 165.45)       # in the back room, against the wall to the hall, doors toward the room
DOCTOR_START = (63.5, G, 161.5)    # the living room's south end
# Its round: the living room and the back room, by the door between them, past the wardrobe.
DOCTOR_WAYPOINTS = [(63.5, G, 164.5), (54.2, G, 164.0)]
# Where its round starts when the player steps in at the back door (checkpoint 2, however they came
# back): the living room's far end, so there is time to get into the wardrobe.
DOCTOR_AT_CHECKPOINT_2 = (63.5, G, 170.8)


def doctor_figure(prefix):
    c = DOCTOR_COLORS
    parts = [("torso", "torso", c["torso"]), ("cabeza", "head", c["head"]), ("pelo", "hair", c["hair"]),
             ("brazo-i", "arm-l", c["arm"]), ("brazo-d", "arm-r", c["arm"]), ("pierna-i", "leg-l", c["leg"]),
             ("pierna-d", "leg-r", c["leg"])]
    return [figure_part(prefix + "-" + k, "doctor", part, {"color": col}) for k, part, col in parts] + doctor_face(prefix)


def demon_figure(prefix):
    """The demon's body of the generated meshes, glowing faintly so the dark shows it."""
    mat = {"color": [0.22, 0.04, 0.03], "emission": [0.3, 0.04, 0.03, 1]}
    parts = [("torso", "torso"), ("cabeza", "head"), ("brazo-i", "arm-l"), ("brazo-d", "arm-r"), ("pierna-i", "leg-l"),
             ("pierna-d", "leg-r")]
    return [figure_part(prefix + "-" + k, "demon", part, mat) for k, part in parts]


def doctor(house):
    out = [house.get("sangre-doctor")]
    dx, dz = WARDROBE[0] - (-3.5), WARDROBE[2] - 9.45
    rop = house.get("ropero")
    out.append(_shift(rop, dx, G, dz))
    # The arrow past the back door points at the wardrobe's doors; it goes once the player is in.
    out.append(marker("ropero-flecha", (WARDROBE[0], G + 1.0, WARDROBE[2] - 0.5)))
    component(rop, "hide")["fields"]["eventos"][0].append(call("pista-flecha", "StopTargetPointer", component="pointer"))
    out.append(_shift(house.get("ropero-revision"), dx, G, dz))
    wps = []
    for k, p in enumerate(DOCTOR_WAYPOINTS):
        wps.append(obj("wp-%d" % k, str(k), position=list(p), components=[comp("locatePointToNav")]))
    out += wps
    out.append(house.get("ruta"))
    doc = dress_doctor(house.get("doctor"))
    _at(doc, DOCTOR_START, 0)
    # The lethal hit, as the fatality starts, bloods the screen; the revive heals it.
    component(doc, "Kill")["fields"]["eventos"][0] += prefab.blood_hit(80)
    f = component(doc, "Doctor")["fields"]
    f["wayPoint"] = [w["id"] for w in wps]
    # A house of two floors: the floors hide the player from the Doctor as the walls do.
    f["hitLayer"] = f["hitLayer"] + ["Suelo"]
    for k in ("doctor-bola", "doctor-mira"):
        o = house.get(k)
        _shift(o, DOCTOR_START[0] - 3.5, G, DOCTOR_START[2] - 7.0)
        out.append(o)
    out.append(_at(house.get("doctor-ultima"), DOCTOR_START))
    out.append(doc)
    return out


RESPAWN_2 = (world.BACK_DOOR_STAND[0], G, world.BACK_DOOR_STAND[2])
RESPAWN_3 = (world.BARN_YARD_STAND[0], G, world.BARN_YARD_STAND[2])


def game_over():
    return [marker("doctor-inicio-0", DOCTOR_START, 0), marker("doctor-inicio-1", (64.5, G + world.STOREY, 161.8), 270),
            marker("doctor-inicio-2", DOCTOR_AT_CHECKPOINT_2, 270),
            # At the back door (come in from the wreck, loaded, revived or restarted) the Doctor is out of
            # play until the player steps in; then its round starts from the far end of the house: however
            # long the player takes to find the door, there is time to reach the wardrobe. A moment after
            # the call, so a restore at the scene's creation is not undone by the Doctor's own start.
            delayed("doctor-espera-2", [(0.1, [call("doctor", "Reset", {"object": "doctor-inicio-2"}, "Doctor"),
                                               show("doctor", False)])]),
            # Just inside the back door: the round starts, and the hint and its arrow move on to the
            # wardrobe. Shown again at each arrival.
            zone("entrada-2", (BACK_ROOM_ENTRY[0], G + 1, BACK_ROOM_ENTRY[1]), (1.4, 2, 2.2), comp(
                "TriggerInEvent", tagId="Player", evento=[
                    show("entrada-2", False), call("doctor", "Reset", {"object": "doctor-inicio-2"}, "Doctor"),
                    mission(2), *prefab.arrow_to("ropero-flecha")]), active=False)]


BACK_ROOM_ENTRY = (world.BACK_DOOR["pos"][0] + 1.1, world.BACK_DOOR["pos"][2])


def at_the_back_door():
    """Every way back to checkpoint 2: the Doctor out of play until the entry, the hint and the arrow on
    the back door."""
    return [call("doctor-espera-2", "Accion", component="Eventos"), show("entrada-2"), mission(5),
            *prefab.arrow_to("puerta-atras-flecha")]


def mission(n):
    """The hint button's mission from here on (MISSIONS[n - 1])."""
    return call("misiones", "MisionID", n, "MisionManage")


def checkpoints():
    """Checkpoint 2 at the back door (saves, and the revive comes back here) and 3 in the barn yard;
    each moves the hint on: the boards to break, then the far gate."""
    s, y = world.BACK_DOOR_STAND, world.BARN_YARD_STAND
    # Coming in from the wreck, the Doctor's round starts as at the restore and the revive, whatever the
    # walk here took; only once, so stepping out and back does not move it.
    return (prefab.checkpoint(2, (s[0] - 0.6, G + 1, s[2] + 1.1), (1.6, 2, 3.0), respawn=RESPAWN_2, respawn_yaw=90,
                              events=[*at_the_back_door(), show("checkpoint-2", False)])
            + prefab.checkpoint(3, (y[0], G + 1, y[2]), (3, 2, 6), respawn=RESPAWN_3, respawn_yaw=0,
                                events=[mission(4)]))


def restore():
    """CargarDatos: from checkpoint 2 the ride and the wreck are gone; from 3 the house's Doctor rests.
    Each starts hurt (the restore's damage), with its screen blood, on its checkpoint's mission."""
    return [prefab.blood_later("sangre-restaurada-2", 30), prefab.blood_later("sangre-restaurada-3", 40),
            obj("restaurar", "CheckpointRestore", components=[comp(
        "CargarDatos", jugador="player", boton="hud",
        objToDestroy=["auto", "cosas-viaje", "checkpoint-2"], objToActive=["choque"],
        objToDestroy1=["checkpoint-3", "zona-agarre"], objToActive1=["choque"],
        eventos=[[call("control-muerte", "Posicionar", {"object": "respawn-3"}, "ManageDead"),
                  call("control-muerte", "idReset", 3, "ManageDead"), show("doctor", False), mission(4),
                  call("sangre-restaurada-3", "Accion", component="Eventos")]
                 + [show(b) for b in OPENING_HIDDEN],
                 [call("control-muerte", "Posicionar", {"object": "respawn-2"}, "ManageDead"),
                  call("control-muerte", "idReset", 2, "ManageDead"), *at_the_back_door(),
                  call("sangre-restaurada-2", "Accion", component="Eventos")] + [show(b) for b in OPENING_HIDDEN]])])]


# ---- the tools: the stuck axe, the boarded cellar, the barrel, the horn ------------------------------------

CELLAR = (68.0, 72.0, 150.0, 154.0)          # a stone hut over the cellar steps, its door boarded up
CELLAR_DOOR = {"at": 70.0, "pos": (70.0, G, 154.0), "yaw": 180}
STUMP = (72.5, G, 177.8)                     # in the woodshed, before its back wall


def _group(objs, src, dst, yaw, dy=0.0):
    """Root objects of a test room's row moved as one: `src` of the room lands on `dst`, turned by yaw."""
    for o in objs:
        p = o.get("position", [0, 0, 0])
        off = _rot(yaw, (p[0] - src[0], p[2] - src[2]))
        o["position"] = [dst[0] + off[0], dst[1] + p[1] + dy, dst[2] + off[1]]
        r = o.get("rotation", [0, 0, 0])
        o["rotation"] = [r[0], (r[1] + yaw) % 360, r[2]]
    return objs


def cellar():
    x0, x1, z0, z1 = CELLAR
    stone = (0.45, 0.45, 0.47)
    out = world.wall("sotano-n", z1, x0, x1, "x", G, 2.6, [world.door_opening(CELLAR_DOOR["at"])], tex="plaster",
                     color=stone)
    out += world.wall("sotano-s", z0, x0, x1, "x", G, 2.6, tex="plaster", color=stone)
    out += world.wall("sotano-e", x1, z0, z1, "z", G, 2.6, tex="plaster", color=stone)
    out += world.wall("sotano-o", x0, z0, z1, "z", G, 2.6, tex="plaster", color=stone)
    out.append(world.floor("piso-sotano", x0, x1, z0, z1, G + 0.02, tag="concreto", tex="floor-tiles",
                           color=(0.5, 0.5, 0.5)))
    out.append(box("techo-sotano", ((x0 + x1) / 2, G + 2.7, (z0 + z1) / 2), (x1 - x0 + 0.4, 0.15, z1 - z0 + 0.4),
                   (0.3, 0.3, 0.32), "rusty-metal"))
    out.append(obj("luz-sotano", position=[70.0, G + 2.3, 152.0], components=[
        comp("Light", type="point", range=5, intensity=0.5, color=[0.9, 0.8, 0.6])]))
    return out


CRATE = (72.5, G, 173.3)     # a crate left against the woodshed's door, pushed aside westward


def crate(room):
    """The test room's pushable crate, barring the woodshed's door: pushed from its east side."""
    out = [room.get(k) for k in ("caja", "caja-pos", "caja-seguir")]
    box_, pos, _ = out
    # As in the room: its size and its stand point fit the hold point on the player.
    _at(box_, (CRATE[0], G + 0.4, CRATE[2]))
    # Its "can be pushed" sign is a mark on the crate, not a label left on the screen.
    component(box_, "Empujar")["fields"]["ui"] = "caja-icono"
    box_["children"] = [obj("caja-icono", "Icono", position=[0, 0.75, 0], scale=[0.12, 0.12, 0.12], components=[
        comp("MeshRenderer", mesh="sphere", material={"color": [1, 1, 0.8], "emission": [0.8, 0.8, 0.6, 1]})])]
    _at(pos, (CRATE[0] + 0.8, G, CRATE[2]), 270)
    return out


def tools(tl):
    out = []
    # The axe stuck in the stump: taking it out puts the axe in the inventory and arms the boards.
    axe = [tl.get(k) for k in ("tronco", "hacha-clavada-pos", "hacha-clavada", "sonido-hacha", "sonido-hacha-golpe",
                               "hacha")]
    out += _group(axe, (-1.5, 0, -10.0), STUMP, 0)
    out.append(obj("luz-lenera", position=[72.5, G + 2.2, 176.5], components=[
        comp("Light", type="point", range=5, intensity=0.45, color=[1, 0.75, 0.5])]))
    # The boards across the cellar's door: two strikes of the axe; once broken they stop barring the way.
    boards = [tl.get(k) for k in ("madera-pos", "madera", "sonido-golpe")]
    wood = [o for o in boards if o["id"] == "madera"][0]
    wood["components"][0]["fields"]["size"] = [1.1, 2.0, 0.1]
    ev = component(wood, "BreakWood")["fields"]["eventos"]
    ev[1] = ev[1] + [call("madera", "set_enabled", False, "BoxCollider"), mission(3)]
    # Wider than the room's, across the whole doorway (their animator sets each board's place and pose).
    for c in walk(wood):
        if c["id"] == "madera-tablas":
            c["scale"] = [1.1, 1.0, 1.0]
    out += _group(boards, (2.5, 0, -10.0), (CELLAR_DOOR["pos"][0], G, CELLAR_DOOR["pos"][2] + 0.05), 180, dy=0.0)
    # In the cellar: the barrel (it needs fuel and a hose to pour with) and the horn's place on the wall,
    # with the loose horn on the shelf beside it.
    barrel = [tl.get(k) for k in ("barril-pos", "barril", "sonido-llenar")]
    out += _group(barrel, (0.5, 0, -10.0), (71.3, G, 152.9), 90)
    horn = [tl.get(k) for k in ("bocina-pos", "bocina")]
    out += _group(horn, (4.5, 0, -10.0), (70.7, G, 150.25), 180)
    loose = tl.get("bocina-suelta")
    _at(loose, (69.0, G + 0.86, 150.55))
    out.append(loose)
    out.append(box("estante-sotano", (69.0, G + 0.4, 150.55), (0.8, 0.8, 0.5), (0.35, 0.28, 0.2), "wood-planks",
                   layer="Mueble"))
    return out


# ---- the fixed ladder to the barn's loft ----------------------------------------------------------------

LADDER = (124.1, G, 94.0)   # against the loft's edge, in the gap of its railing; the loft lies toward -x
LADDER_YAW = 270
LADDER_IDS = ("escalera", "escalera-malla", "escalera-pie", "escalera-bajada", "escalera-cabeza", "dir-abajo",
              "dir-arriba", "curva-subir", "curva-salir", "carro-escalera", "escalera-entrar-abajo",
              "escalera-entrar-arriba", "escalera-salir-abajo", "escalera-salir-arriba")


def ladder(outside):
    """The outdoor room's fixed ladder: its loft stands 2.5 m high, the barn's 3 m, so what is at the top
    goes up by the difference and the ladder grows by it."""
    lift = world.BARN_LOFT_Y - G - 2.5
    out = []
    for k in LADDER_IDS:
        o = outside.get(k)
        if o["position"][1] >= 1.9 and k not in ("escalera",):
            o["position"][1] += lift
        out.append(o)
    ids = index(out)
    lad = ids["escalera"]
    lad["position"][1] += lift / 2
    lad["scale"][1] += lift
    ids["escalera-malla"]["scale"][1] *= (2.5 + lift) / 2.5
    component(lad, "UsarEscalera")["fields"]["colider"] = [{"id": "altillo-granero", "component": "BoxCollider"}]
    _group(out, (-8.0, 0, 4.5), LADDER, LADDER_YAW)
    return out


def ladder_grip(objects):
    """At the ladder's head, a bar across it to take hold of from the loft: acting on it takes the
    ladder as the ladder itself does. A trigger (the player's rays find triggers), so it blocks no one."""
    lad = index(objects)["escalera"]
    head_y = lad["position"][1] + lad["scale"][1] / 2
    grip = obj("escalera-asidero", "AsideroEscalera", tag="Escalera", layer="Puerta",
               position=[LADDER[0] - 0.12, head_y - 0.25, LADDER[2]], scale=[0.08, 0.08, 0.9], components=[
                   comp("BoxCollider", is_trigger=True), comp("ConectToUsarEscalera", usarEscalera=prefab.ref("escalera", "UsarEscalera")),
                   comp("MeshRenderer", mesh="box", material={"color": [0.5, 0.36, 0.22], "texture": "surfaces/wood-planks"})])
    return [grip]


# ---- the grab in the hall ------------------------------------------------------------------------------

GRAB = (59.0, G, 168.6)


def grab(story):
    out = []
    z = story.get("zona-agarre")
    _at(z, (GRAB[0], G + 1, GRAB[2]))
    # The patrolling Doctor is the one that grabs: it leaves its round for the scene and, a while after
    # the player has torn free, comes back down from the upstairs corridor.
    component(z, "cinematica")["fields"]["eventos"] = [
        [show("swipe-texto", False), show("doctor-agarre", False)],
        [show("zona-agarre-doctor", False), call("doctor-vuelve", "Accion", component="Eventos")]]
    out.append(z)
    out.append(delayed("doctor-vuelve", [(25.0, [show("doctor"),
                                                 call("doctor", "Reset", {"object": "doctor-inicio-1"}, "Doctor")])]))
    out.append(zone("zona-agarre-doctor", (GRAB[0], G + 1, GRAB[2]), (2, 2, 2),
                    comp("TriggerInEvent", tagId="Player", evento=[show("doctor", False)])))
    out.append(marker("marca-agarre", GRAB, 0))
    d = story.get("doctor-agarre")
    _at(d, (GRAB[0], G, GRAB[2] + 1.3), 180)
    # The figure of the house's Doctor over the room's boxes: its grab moves the arm box.
    arm = [c for c in d["children"] if c["id"] == "doctor-agarre-brazo"]
    arm[0]["name"] = "doctor-agarre-brazo"  # the path its animator's track names
    d["children"] = arm + doctor_figure("doctor-agarre")
    out.append(d)
    return out


# ---- the barn: Enemigo, Enemy, the walker, the scares, the end ----------------------------------------------

def barn(house):
    out = []
    side = world.BARN_SIDE_DOOR
    out.append(door(house, "granero", {"pos": side["pos"], "yaw": side["yaw"]}, enemy="enemigo"))
    en = house.get("enemigo")
    _at(en, (127.0, G, 101.0))
    en["active"] = True
    wps = [("enemigo-wp-0", (127.0, G, 101.0)), ("enemigo-wp-1", (114.0, G, 100.0)), ("enemigo-wp-2", (114.0, G, 112.0))]
    f = component(en, "Enemigo")["fields"]
    f["wayPoint"] = [w[0] for w in wps]
    for id_, p in wps:
        out.append(obj(id_, id_[-1], position=list(p)))
    out.append(_at(house.get("enemigo-ultima"), (120, G, 100)))
    m = house.get("enemigo-mira")
    out.append(_at(m, (127, G + 1.65, 101)))
    out.append(en)
    # Enemy by the barn's east side: a presence that faces the player from afar.
    e_wps = [("enemy-wp-0", (144.0, G, 100.0)), ("enemy-wp-1", (144.0, G, 110.0)), ("enemy-wp-2", (140.0, G, 112.0))]
    for id_, p in e_wps:
        out.append(obj(id_, id_[-1], position=list(p)))
    out.append(_at(house.get("enemy-ultima"), (144, G, 104)))
    out.append(_at(house.get("enemy-mira"), (144, G + 1.65, 104)))
    out.append(_at(house.get("enemy"), (144.0, G, 100.0)))
    # The walker crosses the yard toward the fields.
    out.append(marker("caminante-meta", (148.0, G, 80.5), 0))
    out.append(_at(house.get("caminante"), (116.0, G, 80.5)))
    return out


def scares(house):
    out = []
    # The demon apparition on the barn's loft: the zone in the middle of the loft, the demon at its far end.
    up = world.BARN_LOFT_Y
    sz = house.get("susto-zona")
    _at(sz, (121.0, up + 1, 99.0))
    sz["scale"] = [4.0, 2.0, 1.5]
    out.append(sz)
    out.append(marker("susto-pie", (121.0, up, 99.5), 0))
    demon = _at(house.get("susto-demonio"), (121.0, up, 106.5), 180)
    demon["children"] = demon_figure("susto-demonio")
    out.append(demon)
    out.append(_at(house.get("susto-luz"), (121.0, up + 2.2, 105.5)))
    # Something falls in the woodshed.
    cae = _at(house.get("cae-zona"), (72.5, G + 1, 175.5))
    # It falls once: the zone goes with it.
    component(cae, "TriggerInEvent")["fields"]["evento"].append(show("cae-zona", False))
    out.append(cae)
    out.append(_at(house.get("cae-objeto"), (74.0, G + 2.3, 177.5)))
    # The demon figure at the edge of the woods, seen from the way to the barn.
    # It faces away from the track: coming down it from the cellar the player meets it side-on (its
    # bearing 40 to 120 degrees), and it goes once the player is past (the bearing falls below 40).
    figura = _at(house.get("figura"), (96.0, G, 134.0), 225)
    component(figura, "demonManage")["fields"]["angulos"] = [40, 120]
    out.append(figura)
    out.append(_at(house.get("figura-zona"), (88.0, G + 1, 138.0)))
    return out


def storm(story):
    """Lightning now and then over the fields north of the house, with its thunder."""
    centre = _at(story.get("centro-tormenta"), (60.0, G, 215.0))
    bolt = _at(story.get("tormenta"), (60.0, G + 16, 215.0))
    component(bolt, "rayo")["fields"]["minMaxDistance"] = [10, 40]
    return [centre] + world.storm(bolt)


def capture_at_the_gate():
    """The barn's far gate is shut: acting on it, the player is caught from behind, held looking down at
    the ground while the Doctor's voice comes, and the level ends into the next (its NextLEvel)."""
    gate = world.BARN_FAR_GATE["pos"]
    stand = (gate[0], G, gate[2] - 0.9)
    hold = prefab.BUTTONS + ["boton-inventario", "boton-pista"]
    leaf = obj("porton-granero", "PortonGranero", tag="Interactuar", layer="PickUp", position=[gate[0], G + 1.6, gate[2]],
               components=[
                   comp("BoxCollider", size=[3.0, 3.2, 0.3], is_trigger=True),
                   comp("Catch", Libreria=prefab.ref("libreria", "libreria"), pos="porton-granero-pie", botones=hold,
                        sonido="doctor/voice-2"),
                   comp("Eventos", eventos=[
                       {"tiempo": 0.3, "evento": [call("porton-granero", "Sonido", component="Catch")]},
                       {"tiempo": 3.0, "evento": [call("guardar-inventario", "Accion", component="Eventos"),
                                                  call("fin-nivel", "HandleNextLevel", 0.5, "NextLEvel")]}])])
    # The leaf itself, apart: the player's ray is given the trigger above; this stops a player, and the
    # enemies' walks too (it is part of the navigation mesh's obstacles).
    wood = box("porton-granero-hoja", (gate[0], G + 1.6, gate[2]), (3.0, 3.2, 0.12), (0.42, 0.2, 0.16), "wood-planks",
               layer="Pared", nav=True)
    return [leaf, wood, marker("porton-granero-pie", stand, 0)]


def end_gate():
    # Beyond the shut gate's leaf: the level ends through the capture at it.
    gate = world.BARN_FAR_GATE["pos"]
    return (gate[0], G + 1, gate[2] + 2.0)


def route():
    """Invisible markers a replay walks along (walk-to ruta-2-N)."""
    pts = [
        (4.0, 150.0), (30.0, 157.0), (51.35, 162.5),    # 0-2: from the wreck to the back door
        (53.5, 162.5), (55.0, 164.0),                   # 3-4: in through the back door, the wardrobe's front
        (59.0, 164.6), (59.0, 168.3),                   # 5-6: the door to the hall, the grab
        (59.0, 165.2), (53.2, 162.5), (50.6, 162.2),    # 7-9: back through the back room and out
        (50.5, 158.5), (67.5, 158.5), (68.0, 171.0),    # 10-12: round the house
        (72.5, 172.6), (72.5, 176.8),                   # 13-14: the woodshed's door, the axe
        (72.5, 172.0), (68.5, 156.5), (70.0, 155.2),    # 15-17: to the cellar's boarded door
        (70.0, 152.0),                                  # 18: in the cellar (the barrel, the horn)
        (70.0, 153.3), (70.0, 156.5), (73.6, 156.2),    # 19-21: out of the cellar, past its corner
        (82.0, 144.0), (108.0, 118.0), (111.5, 97.0), (116.0, 86.0),  # 22-25: along the track, round the barn
        (139.6, 85.3),                                  # 26: checkpoint 3 in the yard
        (127.0, 88.0), (127.0, 93.5),                   # 27-28: the barn's south gate
        (124.8, 94.0),                                  # 29: the ladder's foot
        (121.0, 94.5), (121.0, 100.0),                  # 30-31: on the loft, the demon
        (123.4, 94.0),                                  # 32: the ladder's head
        (127.0, 104.0), (127.0, 109.0)]                 # 33-34: down, to the far gate
    # Where to look to take the ladder from the loft: its top rungs.
    top = marker("ruta-2-escalera-arriba", (LADDER[0], world.BARN_LOFT_Y + 0.9, LADDER[2]))
    shelf = marker("ruta-2-estante", (69.0, G, 151.6))   # before the cellar's shelf and its horn
    push = marker("ruta-2-caja", (CRATE[0] + 1.2, G, CRATE[2] - 0.3))   # beside the crate at the woodshed
    hall = marker("ruta-2-pasillo", (59.0, G, 165.15))   # close enough to the hall's door to open it
    return [marker("ruta-2-%d" % k, (x, G, z)) for k, (x, z) in enumerate(pts)] + [top, shelf, hall, push]


def heart_at_the_wardrobe():
    """While the Doctor is in the back room, by the wardrobe, the player hears a heartbeat."""
    beat = obj("latido", "Latido", active=False, components=[
        comp("AudioSource", clip="player/heartbeat", loop=True, volume=0.5, play_on_awake=True)])
    return [beat, zone("zona-ropero-doctor", (56.5, G + 1, 163.0), (8.6, 2, 5.6), comp(
        "TriggerPos", Tag="Doctor", Entro=[show("latido")], Salio=[show("latido", False)]))]


# ---- the tip note --------------------------------------------------------------------------------------

HIDE_TIP = ["HIDE IN THE WARDROBE WHEN THE DOCTOR IS NEAR.\nCOME OUT ONLY WHEN HE HAS GONE.",
            "ESCÓNDETE EN EL ROPERO SI EL DOCTOR ESTÁ CERCA.\nSAL SOLO CUANDO SE HAYA IDO.",
            "ПРЯЧЬСЯ В ШКАФ, КОГДА ДОКТОР РЯДОМ.\nВЫХОДИ, ТОЛЬКО КОГДА ОН УЙДЁТ.",
            "ESCONDA-SE NO ARMÁRIO SE O DOUTOR ESTIVER PERTO.\nSAIA SÓ QUANDO ELE TIVER IDO.",
            "VERSTECK DICH IM SCHRANK, WENN DER DOKTOR NAH IST.\nKOMM ERST RAUS, WENN ER WEG IST.",
            "NASCONDITI NELL'ARMADIO SE IL DOTTORE È VICINO.\nESCI SOLO QUANDO SE N'È ANDATO.",
            "CACHE-TOI DANS L'ARMOIRE QUAND LE DOCTEUR EST PROCHE.\nNE SORS QUE QUAND IL EST PARTI.",
            "医生靠近时，躲进衣柜。\n等他走了再出来。",
            "BERSEMBUNYILAH DI LEMARI SAAT DOKTER DEKAT.\nKELUARLAH HANYA SETELAH DIA PERGI."]


def tip():
    """A note pinned on the back room's south wall, by the back door: the wardrobe is the way to hide."""
    return prefab.tip_note("consejo-ropero", (53.6, G + 1.6, 160.09), HIDE_TIP, size=(0.4, 0.3, 0.03),
                           zone_offset=(0.0, -0.7, 1.7), zone_size=(3.0, 2.0, 2.6))


# ---- the scene ------------------------------------------------------------------------------------------

def scene():
    story, house = Source("test-story"), Source("test-house")
    tl, outside, room = Source("test-tools"), Source("test-outside"), Source("test-room")
    (ROOT / "assets" / "animators" / "nivel2-auto.json").write_text(json.dumps(car_animator(), indent=1) + "\n")
    ambience = furnishing.atmosphere(shelter=[("sotano",) + CELLAR + (2.6,)])
    edge_lines, edge_hints = world.edge_hints()
    objects = (player_and_services(story, house, tl) + world.everything() + world.fallen_tree()
               + crash(story) + furnishing_objects() + house_lights() + doctor(house) + game_over()
               + grab(story) + cellar() + crate(room) + tools(tl) + ladder(outside) + barn(house) + scares(house) + storm(story) + checkpoints() + route() + ambience + tip() + heart_at_the_wardrobe() + capture_at_the_gate()
               + [prefab.level_end_next("Cargando-3", end_gate(), ambience_ids=furnishing.ATMOSPHERE_IDS)] + restore()
               + edge_hints)
    prefab.hud_add(objects, *edge_lines)
    prefab.add_aim_mark(objects)
    flickering(objects)
    objects += furnishing.house_noises(objects)
    objects += furnishing.gutter_streams()
    objects += ladder_grip(objects)
    prefab.offer_revive_at_game_over(objects)
    prefab.settle_hud(objects)
    return {"settings": world.settings(), "objects": objects}
