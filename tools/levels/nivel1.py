"""nivel-1, "The road": the ride in the self-driving car down the road at night, the tutorial beside the
parked car, the walk down the track to the house, the locked front door, the ladder and the kitchen
window, the ground floor and the demon upstairs; the level ends into Cargando-2.

The route markers the replays walk along are "ruta-*" (empty objects; see ROUTE).
"""
import math

from . import house, prefab, world
from .common import (DOCTOR_COLORS, box, call, car_dressing, comp, doctor_face, figure_part, marker, obj, rect,
                     shape, show, stretch, van_model, zone)

G = world.GROUND
BUTTONS = prefab.BUTTONS
LIB = "libreria"


def ref(id_, component):
    return {"id": id_, "component": component}


def nine(*texts):
    return dict(zip(["Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"], texts))


# ---- HUD pieces -------------------------------------------------------------------------------------------

def label(id_, s, pos=(0, 160), size=(900, 60), font=26, active=False, color=(1, 0.9, 0.75, 1)):
    return obj(id_, components=[rect(pos, size), comp("Text", text=s, font_size=font, alignment="middle_center",
                                                      color=list(color), raycast_target=False)], active=active)


def message(id_, texts, seconds=3.0, pos=(0, 160), size=(1000, 60), font=26):
    """A line in the player's language that hides itself `seconds` after it shows."""
    m = label(id_, texts["Ing"], pos, size, font)
    m["components"] += [
        comp("Textos", textos=[dict(texts, papel=ref(id_, "Text"))]),
        comp("onEnable", eventos=[[call(id_, "Accion", component="Eventos")]]),
        comp("Eventos", eventos=[{"tiempo": seconds, "evento": [show(id_, False)]}])]
    return m


def door_message(id_, line_texts):
    """A door's message: a controlTexto line on the HUD (the door shows the object, the line follows)."""
    line = id_ + "-texto"
    hud_line = label(line, line_texts["Ing"], (0, -120), (1000, 50), 28)
    lists = ["objetoIng", "objetoEsp", "objetoRus", "objetoPor", "objetoAle", "objetoIta", "objetoFra", "objetoChi",
             "objetoHin"]
    ctl = obj(id_, active=False, components=[
        comp("controlTexto", **{k: [line] for k in lists}, tiempo=[2.5], active=True),
        comp("Textos", textos=[dict(line_texts, papel=ref(line, "Text"))])])
    return hud_line, ctl


def typed_message(id_, variants):
    """A door's message typed out letter by letter: one line per language, each with its own few
    wordings, a new one at each showing (the line of the player's language is kept, the others go)."""
    lists = ["objetoIng", "objetoEsp", "objetoRus", "objetoPor", "objetoAle", "objetoIta", "objetoFra", "objetoChi",
             "objetoHin"]
    lines = []
    for lang, words in zip(lists, variants):
        lid = "%s-%s" % (id_, lang[6:].lower())
        line = label(lid, "", (0, -120), (1000, 50), 28, active=True)
        line["components"].append(comp("autoWriter", myText=list(words), texto=ref(lid, "Text"), velocidad=40))
        lines.append(line)
    ctl = obj(id_, active=False, components=[comp(
        "controlTexto", **{k: [l["id"]] for k, l in zip(lists, lines)}, idiomaControl=[l["id"] for l in lines],
        tiempo=[3.0], active=True)])
    return obj(id_ + "-lineas", children=lines, components=[rect((0, 0), (0, 0))]), ctl


TRASERA = [
    ["LOCKED. THERE MUST BE A KEY", "IT WON'T OPEN. WHERE IS THE KEY?", "STILL LOCKED. THE KEY MUST BE IN THE HOUSE"],
    ["CERRADA. DEBE HABER UNA LLAVE", "NO ABRE. ¿DÓNDE ESTÁ LA LLAVE?", "SIGUE CERRADA. LA LLAVE DEBE ESTAR EN LA CASA"],
    ["ЗАПЕРТО. ГДЕ-ТО ЕСТЬ КЛЮЧ", "НЕ ОТКРЫВАЕТСЯ. ГДЕ ЖЕ КЛЮЧ?", "ВСЁ ЕЩЁ ЗАПЕРТО. КЛЮЧ ГДЕ-ТО В ДОМЕ"],
    ["TRANCADA. DEVE HAVER UMA CHAVE", "NÃO ABRE. ONDE ESTÁ A CHAVE?", "AINDA TRANCADA. A CHAVE DEVE ESTAR NA CASA"],
    ["ZU. ES MUSS EINEN SCHLÜSSEL GEBEN", "SIE GEHT NICHT AUF. WO IST DER SCHLÜSSEL?",
     "IMMER NOCH ZU. DER SCHLÜSSEL MUSS IM HAUS SEIN"],
    ["CHIUSA. DEVE ESSERCI UNA CHIAVE", "NON SI APRE. DOV'È LA CHIAVE?", "ANCORA CHIUSA. LA CHIAVE DEV'ESSERE IN CASA"],
    ["FERMÉE. IL DOIT Y AVOIR UNE CLÉ", "ELLE NE S'OUVRE PAS. OÙ EST LA CLÉ ?",
     "TOUJOURS FERMÉE. LA CLÉ DOIT ÊTRE DANS LA MAISON"],
    ["锁着。一定有钥匙", "打不开。钥匙在哪儿？", "还是锁着。钥匙一定在屋子里"],
    ["TERKUNCI. PASTI ADA KUNCINYA", "TIDAK BISA DIBUKA. DI MANA KUNCINYA?", "MASIH TERKUNCI. KUNCINYA PASTI DI DALAM RUMAH"],
]

TEXTS = {
    "casa": nine("A HOUSE... MAYBE SOMEONE CAN HELP", "UNA CASA... QUIZÁS ALGUIEN PUEDA AYUDAR",
                 "ДОМ... МОЖЕТ, КТО-ТО ПОМОЖЕТ", "UMA CASA... TALVEZ ALGUÉM POSSA AJUDAR",
                 "EIN HAUS... VIELLEICHT KANN JEMAND HELFEN", "UNA CASA... FORSE QUALCUNO PUÒ AIUTARE",
                 "UNE MAISON... QUELQU'UN POURRA PEUT-ÊTRE AIDER", "一座房子……也许有人能帮忙",
                 "SEBUAH RUMAH... MUNGKIN ADA YANG BISA MEMBANTU"),
    "ventana": nine("SOMETHING MOVED INSIDE", "ALGO SE MOVIÓ ADENTRO", "ВНУТРИ ЧТО-ТО ДВИНУЛОСЬ",
                    "ALGO SE MEXEU LÁ DENTRO", "DRINNEN HAT SICH ETWAS BEWEGT", "QUALCOSA SI È MOSSO DENTRO",
                    "QUELQUE CHOSE A BOUGÉ À L'INTÉRIEUR", "里面有东西在动", "ADA SESUATU BERGERAK DI DALAM"),
    "lock": nine("IT'S LOCKED", "ESTÁ CERRADA", "ЗАПЕРТО", "ESTÁ TRANCADA", "ABGESCHLOSSEN", "È CHIUSA",
                 "C'EST FERMÉ", "锁住了", "TERKUNCI"),
    "knock": nine("NOBODY ANSWERS", "NADIE RESPONDE", "НИКТО НЕ ОТВЕЧАЕТ", "NINGUÉM RESPONDE", "NIEMAND ANTWORTET",
                  "NESSUNO RISPONDE", "PERSONNE NE RÉPOND", "没有人回应", "TIDAK ADA YANG MENJAWAB"),
    "encendedor": nine("A LIGHTER. NOW THE CANDLE CAN BE LIT", "UN ENCENDEDOR. AHORA PUEDO ENCENDER LA VELA",
                       "ЗАЖИГАЛКА. ТЕПЕРЬ МОЖНО ЗАЖЕЧЬ СВЕЧУ", "UM ISQUEIRO. AGORA POSSO ACENDER A VELA",
                       "EIN FEUERZEUG. JETZT KANN ICH DIE KERZE ANZÜNDEN", "UN ACCENDINO. ORA POSSO ACCENDERE LA CANDELA",
                       "UN BRIQUET. JE PEUX ALLUMER LA BOUGIE", "一个打火机。现在可以点蜡烛了",
                       "KOREK API. SEKARANG LILINNYA BISA DINYALAKAN"),
    "luz": nine("THE POWER IS GOING OUT...", "SE ESTÁ YENDO LA LUZ...", "СВЕТ ГАСНЕТ...", "A LUZ ESTÁ ACABANDO...",
                "DER STROM FÄLLT AUS...", "LA CORRENTE SE NE VA...", "LE COURANT S'EN VA...", "要停电了……",
                "LISTRIKNYA MATI..."),
    "tutorial": nine("TUTORIAL COMPLETE", "TUTORIAL COMPLETADO", "ОБУЧЕНИЕ ЗАВЕРШЕНО", "TUTORIAL CONCLUÍDO",
                     "TUTORIAL ABGESCHLOSSEN", "TUTORIAL COMPLETATO", "TUTORIEL TERMINÉ", "教程完成", "TUTORIAL SELESAI"),
    "regreso": nine("THE TRACK LEADS DOWN TO A HOUSE", "EL CAMINO BAJA HASTA UNA CASA", "ТРОПА ВЕДЁТ ВНИЗ К ДОМУ",
                    "A TRILHA DESCE ATÉ UMA CASA", "DER WEG FÜHRT HINUNTER ZU EINEM HAUS",
                    "IL SENTIERO SCENDE VERSO UNA CASA", "LE CHEMIN DESCEND VERS UNE MAISON", "小路通往一座房子",
                    "JALAN SETAPAK MENUJU SEBUAH RUMAH"),
    "pista-1": nine("TAKE THE CANDLE AND THE LIGHTER FROM THE CAR'S SEAT, THEN FIND A WAY INTO THE HOUSE",
                    "TOMA LA VELA Y EL ENCENDEDOR DEL ASIENTO DEL AUTO Y BUSCA CÓMO ENTRAR EN LA CASA",
                    "ВОЗЬМИ СВЕЧУ И ЗАЖИГАЛКУ С СИДЕНЬЯ МАШИНЫ И НАЙДИ, КАК ПОПАСТЬ В ДОМ",
                    "PEGUE A VELA E O ISQUEIRO NO BANCO DO CARRO E ACHE UM JEITO DE ENTRAR NA CASA",
                    "NIMM KERZE UND FEUERZEUG VOM AUTOSITZ UND FINDE EINEN WEG INS HAUS",
                    "PRENDI LA CANDELA E L'ACCENDINO DAL SEDILE DELL'AUTO, POI TROVA UN MODO PER ENTRARE IN CASA",
                    "PRENDS LA BOUGIE ET LE BRIQUET SUR LE SIÈGE DE LA VOITURE, PUIS TROUVE UN MOYEN D'ENTRER",
                    "从车座上拿起蜡烛和打火机，然后设法进入房子",
                    "AMBIL LILIN DAN KOREK API DARI KURSI MOBIL, LALU CARI JALAN MASUK KE RUMAH"),
    "coche": nine("THE CAR WON'T START AGAIN", "EL AUTO NO VUELVE A ARRANCAR", "МАШИНА БОЛЬШЕ НЕ ЗАВОДИТСЯ",
                  "O CARRO NÃO PEGA MAIS", "DAS AUTO SPRINGT NICHT MEHR AN", "L'AUTO NON RIPARTE",
                  "LA VOITURE NE REDÉMARRE PLUS", "车再也发动不了了", "MOBILNYA TIDAK MAU MENYALA LAGI"),
}

NOTE = nine(
    "If you find this, leave. Do not go upstairs. He keeps the key of the back door in the cabinet.",
    "Si encuentras esto, vete. No subas. Guarda la llave de la puerta trasera en el gabinete.",
    "Если ты это нашёл, уходи. Не поднимайся наверх. Ключ от задней двери он держит в шкафчике.",
    "Se encontrar isto, vá embora. Não suba. Ele guarda a chave da porta dos fundos no armário.",
    "Wenn du das findest, geh. Geh nicht nach oben. Den Schlüssel der Hintertür hat er im Schränkchen.",
    "Se trovi questo, vattene. Non salire. Tiene la chiave della porta sul retro nell'armadietto.",
    "Si tu trouves ceci, pars. Ne monte pas. Il garde la clé de la porte de derrière dans le meuble.",
    "如果你看到这个，快离开。别上楼。他把后门的钥匙放在柜子里。",
    "Jika kamu menemukan ini, pergilah. Jangan naik. Kunci pintu belakang ada di lemari kecil.")


def tutorial_panels():
    def panel(k, pos):
        return obj("panel-tutorial-%d" % k, active=False, components=[rect(pos, (620, 130)),
                                                                       comp("Animator", controller="tutorial-panel")],
                   children=[obj("panel-tutorial-%d-caja" % k, components=[stretch(), comp("Image", color=[0, 0, 0, 0.6])],
                                 children=[label("panel-tutorial-%d-texto" % k, "", (0, 0), (600, 120), 24, True,
                                                 (1, 1, 1, 1))])])
    # Look (right side), walk (left side), the crouch step's panel and the inventory step's panel.
    return [panel(0, (260, 60)), panel(1, (-260, 60)), panel(2, (-60, -120)), panel(3, (-120, 170))]


# What the view hides while an object is examined: the HUD's buttons but the pause (DROP hides by itself).
EXAMINE_HIDES = ["boton-inventario", "boton-pista", "boton-vela"] + BUTTONS
# Where an examined object is held, in front of the camera (the player is scaled 2.5: 0.135 is 34 cm). Near
# enough that the photograph fills half the screen's height and the note more, both clear of CLOSE below.
VIEW_SPOTS = {"foto": ("punto-vista", 0.135), "nota": ("punto-vista-nota", 0.165)}


def examine_view():
    """The examined object's controls: the drag area, the close button, the reading text.
    CLOSE sits at the bottom middle, away from the pause button and the HUD's corners; the note's text lies
    on the card itself, within what the card covers at 16:9 and at the wider phone screens."""
    def ui(id_, pos, size, components=(), children=(), active=True, amin=(0.5, 0.5)):
        o = obj(id_, components=[rect(pos, size, amin)] + list(components), children=list(children))
        if not active:
            o["active"] = False
        return o
    text = lambda s, size, color=(1, 1, 1, 1): comp("Text", text=s, font_size=size, alignment="middle_center",
                                                    color=list(color), raycast_target=False)
    drag = ui("arrastre", (0, 0), (0, 0), [comp("Image", color=[1, 1, 1, 0], raycast_target=True), comp(
        "EventTrigger", triggers=[{"event": "drag", "callback": [call("vista-examen", "Drag", component="CloseLookObject")]}])],
        active=False)
    drag["components"][0]["fields"].update({"anchor_min": [0, 0], "anchor_max": [1, 1]})
    view = ui("vista-examen", (0, 0), (0, 0), [comp("CloseLookObject", comando=[ref("foto", "LookObject"),
                                                                               ref("nota", "LookObject")])], [
        ui("vista-cerrar", (0, 60), (220, 70), [
            comp("Image", color=[0.25, 0.1, 0.1, 0.9]),
            comp("Button", on_click=[call("vista-examen", "Click", component="CloseLookObject"), show("arrastre", False)])],
           [ui("vista-cerrar-texto", (0, 0), (220, 70), [text("CLOSE", 28)])], amin=(0.5, 0)),
        # Ink on the card: the card is about 260 by 360 units on the widest screens.
        ui("vista-texto", (0, 0), (220, 300), [text("", 22, (0.12, 0.08, 0.05, 1))], active=False)], active=False)
    view["components"][0]["fields"].update({"anchor_min": [0, 0], "anchor_max": [1, 1]})  # the whole screen
    return [drag, view]


# ---- the ride ------------------------------------------------------------------------------------------

def car_model(prefix, color, open_side=0, door_opens=False):
    """The car's parts. Each front door hangs on its hinge ("BisagraIz", "BisagraDe") at its front edge;
    the one on `open_side` (-1 the driver's, +1 the passenger's) stands open; with `door_opens` the
    driver's hinge is under the door animator "PREFIX-puerta-anim" instead."""
    parts = [shape(prefix + "-carroceria", "meshes/car/body.obj", color=color),
             shape(prefix + "-capo-malla", "meshes/car/bonnet.obj", (0, 0.86, 0.9), color=color)] + car_dressing(prefix)
    for side, key, name, mesh in ((-1, "iz", "BisagraIz", "left"), (1, "de", "BisagraDe", "right")):
        door = shape("%s-puerta-%s" % (prefix, key), "meshes/car/door-%s.obj" % mesh, color=color)
        if side == open_side:
            # Solid as drawn: the open door stands out from the body's box, and walking into it would put
            # the eye inside the panel. Its free end is left open, so the restore's spot beside it is clear.
            door["components"].append(comp("BoxCollider", size=[0.16, 1.04, 1.06], center=[0.04 * side, 0.82, -0.42]))
        hinge = obj("%s-bisagra-%s" % (prefix, key), name, position=[side * 0.84, 0, 0.4],
                    rotation=[0, -DOOR_OPEN * side if side == open_side else 0, 0], children=[door])
        if door_opens and side < 0:
            hinge = obj(prefix + "-puerta-anim", components=[comp("Animator", controller="nivel1-puerta")], children=[hinge])
        parts.append(hinge)
    for k, (x, z) in enumerate([(-0.8, 1.35), (0.8, 1.35), (-0.8, -1.35), (0.8, -1.35)]):
        parts.append(shape("%s-rueda-%d" % (prefix, k), "meshes/car/wheel.obj", (x, 0.33, z), color=(0.1, 0.1, 0.1)))
    # The dome light: on while a door stands open, so what lies on the seats shows at night.
    parts.append(obj(prefix + "-luz-interior", active=open_side != 0, position=[0, 1.25, -0.2], components=[
        comp("Light", type="point", range=2.4, intensity=1.3, color=[1.0, 0.85, 0.6])]))
    return parts


DEMON_SKIN = {"color": [0.16, 0.04, 0.035], "emission": [0.05, 0.008, 0.006, 1]}
DOOR_OPEN = 62   # degrees a door swings out on its hinge (the left one by a positive yaw)


def door_animator():
    """The ride's car: the driver's door swings open as the car parks (its dome light comes on);
    DriveCar's OpenDoorCar plays "abrir"."""
    def key(t, v):
        return {"time": t, "value": v}
    return {"name": "nivel1-puerta", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "cerrada", "length": 1.0, "loop": True},
        {"name": "abrir", "length": 0.9, "tracks": [
            {"path": "BisagraIz", "rotation": [key(0, [0, 0, 0]), key(1, [0, DOOR_OPEN, 0])]}],
         "transitions": [{"to": "abierta", "exit_time": 1}]},
        {"name": "abierta", "length": 1.0, "loop": True, "tracks": [
            {"path": "BisagraIz", "rotation": [key(0, [0, DOOR_OPEN, 0]), key(1, [0, DOOR_OPEN, 0])]}]}]}]}


CAR_COLOR = (0.55, 0.1, 0.1)
# Where the ride stops: the west shoulder, heading south; the player steps out on the road side. The
# restore (controlCargar) puts the player at world.CAR_PARK, on the car's other side, before its open
# door (a step back from the hinge, so the door does not stand between the player and the seat).
PARKED = (-14.65, G, 370.06)
PARKED_YAW = 185.9
RIDE_STOP = 20.6   # seconds into the ride: the handbrake


# The ride car's moving parts, in the order of DriveCar.animatorCar: gear lever, key, driver's door
# (car_model's door animator), clutch pedal, brake pedal. The lever, key and pedals swing their child
# "Pieza" (animator "nivel1-mandos").
CAR_PARTS = ["auto-palanca", "auto-llave", "auto-puerta-anim", "auto-embrague", "auto-freno"]


def car_parts():
    """The ride's small moving parts by the driver's seat."""
    dark = (0.12, 0.12, 0.13)

    def part(id_, pos, pieces):
        return obj(id_, position=list(pos), components=[comp("Animator", controller="nivel1-mandos")],
                   children=[obj(id_ + "-pieza", "Pieza", children=pieces)])
    lever = part("auto-palanca", (0.02, 0.38, 0.25), [
        shape("auto-palanca-vara", "box", (0, 0.12, 0), (0.02, 0.24, 0.02), dark),
        shape("auto-palanca-pomo", "sphere", (0, 0.25, 0), (0.05, 0.05, 0.05), (0.2, 0.2, 0.2))])
    key = part("auto-llave", (-0.22, 0.72, 0.62), [
        shape("auto-llave-malla", "box", (0, 0, -0.03), (0.03, 0.012, 0.06), (0.8, 0.7, 0.35))])
    pedals = [part(id_, (x, 0.18, 0.78), [shape(id_ + "-malla", "box", (0, 0.06, 0), (0.07, 0.12, 0.02), dark)])
              for id_, x in (("auto-embrague", -0.55), ("auto-freno", -0.38))]
    return [lever, key] + pedals


def with_animator(parts, id_, controller):
    """The parts, the one with that id given an animator."""
    for o in parts:
        if o["id"] == id_:
            o.setdefault("components", []).append(comp("Animator", controller=controller))
    return parts


def ride_gestures():
    """The ride's gestures on DriveCar, timed from the start of the ride: the brake as the car stops, the
    key and the door as it parks (the door stands open before the carrier takes the player out, which
    HandleEstacionar starts 1.5 s in), the lever, the left hand off the wheel. The door is left open,
    its dome light on, so the candle and the lighter on the driver's seat show from beside the car."""
    out = RIDE_STOP + 0.6
    gesture = lambda t, method, *more: {"tiempo": t, "evento": [call("player", method, component="DriveCar")] + list(more)}
    return [gesture(RIDE_STOP - 0.8, "HandleFrenarIK"),
            # Parked: the key turned, the engine off before the player steps out.
            gesture(RIDE_STOP + 0.3, "Llave", show("motor-sonido-0", False), show("motor-sonido-1", False)),
            gesture(RIDE_STOP + 0.3, "OpenDoorCar", show("auto-luz-interior")),
            gesture(RIDE_STOP + 0.5, "Palanca"),
            gesture(out + 0.4, "EndIkLeft"),
            gesture(out + 0.6, "Cuerpo"),
            gesture(out + 2.2, "Cuerpo1")]


# The engine is heard from the car, not everywhere.
ENGINE_3D = {"spatial_blend": 1, "min_distance": 3, "max_distance": 40, "rolloff": "linear"}


def ride():
    """The car with the player seated in it, its guide and path, the van that passes, the intro."""
    start = (world.CAR_START[0], G, world.CAR_START[2])
    car = obj("auto", "Auto", tag="Auto", position=list(start), rotation=[0, 180, 0], components=[
        dict(comp("BoxCollider", size=[1.7, 1.2, 4.3], center=[0, 0.75, 0]), enabled=False),
        comp("VehicleController", max_speed=8.0, acceleration=5.0, rolling_resistance=0.6),
        comp("selfDrive", target=ref("auto", "VehicleController"), cubeToFollow="guia", car="auto", maxSteerAngle=5,
             velocidad=0.8, minVelocidad=0.55, maxVelocidad=0.8, detener=True)],
        children=with_animator(car_model("auto", CAR_COLOR, door_opens=True), "auto-interior", "nivel1-interior")
        + car_parts() + [
            marker("asiento", (-0.4, 0.1, 0.0)),
            marker("carro-salida", (-0.4, 0.1, 0.0), components=[comp("Animator", controller="outside-carrier",
                                                                       apply_root_motion=True)]),
            marker("junto-auto", (-1.9, 0.0, 0.0), -90),
            obj("faros", position=[0, 0.8, 2.2], rotation=[8, 0, 0], components=[
                comp("Light", type="spot", spot_angle=60, range=35, intensity=1.6, color=[1, 0.95, 0.8])]),
            obj("motor-sonido-0", active=False, components=[comp("AudioSource", clip="car/engine", loop=True, volume=0.3,
                                                                 **ENGINE_3D)]),
            obj("motor-sonido-1", active=False, components=[comp("AudioSource", clip="car/engine", loop=True,
                                                                 volume=0.15, **ENGINE_3D)])] + glovebox("auto-", "final-"))
    # The guide runs ahead along the road and pulls over to the west shoulder.
    nodes = [(start[0], 430.0), (start[0] - 0.3, 400.0), (-11.5, 388.0), (-14.4, 379.0), (-14.9, 366.0)]
    origin = (start[0], G, 445.0)
    path = marker("camino-auto", origin, children=[
        marker("nudo-%d" % (k + 1), (x - origin[0], 0, z - origin[2])) for k, (x, z) in enumerate(nodes)])
    guide = [marker("guia", (origin[0], G + 0.5, origin[2])), path,
             obj("cubo-guia", components=[comp("DriveCube", camino="camino-auto", obj="guia", velocidad=6.0, car="auto")])]
    # It eases off toward the stopped guide, then brakes and lets the player out.
    viaje = obj("viaje", components=[comp("Eventos", eventos=[
        {"tiempo": RIDE_STOP - 3.0, "evento": [call("auto", "MinVel", 0.0, "selfDrive")]},
        {"tiempo": RIDE_STOP, "evento": [call("auto", "StopCar", component="selfDrive")]},
        {"tiempo": RIDE_STOP + 0.6, "evento": [call("player", "HandleEstacionar", component="DriveCar")]}]
        + ride_gestures())])
    # The intro: a van comes up the road and passes; its end starts the tutorial's look step.
    van = obj("van", "Van", active=False, position=[-11.8, G, 392.0], children=[
        obj("van-anim", components=[comp("Animator", controller="nivel1-van")], children=[
            obj("van-furgoneta", "Furgoneta", children=van_model("van") + [
                obj("van-faros", position=[0, 0.9, 2.35], components=[
                    comp("Light", type="spot", spot_angle=55, range=25, intensity=1.4, color=[1, 0.95, 0.8])]),
                obj("van-sonido", active=False, components=[
                    comp("AudioSource", clip="car/engine", loop=True, volume=0.5, spatial_blend=1, min_distance=3,
                         max_distance=40)])])])])
    intro = obj("intro", "Intro", components=[
        comp("Animator", controller="story-intro"),
        comp("InicioUpdate", Libreria=LIB, Tutorial=ref("tutorial", "tutorial"),
             eventos=[[], [], [], [show("van-sonido")], [], [], []], objToDestroy=["van"], objToActive=[],
             **{"auto": "van"})])
    return [car] + guide + [viaje, van, intro]


def controls_animator():
    """The ride car's lever, key and pedals: each animator swings its "Pieza" and holds the last pose."""
    def state(name, rotation, length=0.3):
        return {"name": name, "length": length, "tracks": [{"path": "Pieza", "rotation": [
            {"time": 0, "value": list(rotation[0])}, {"time": 1, "value": list(rotation[1])}]}]}
    rest = [0, 0, 0]
    return {"name": "nivel1-mandos", "parameters": [], "layers": [{"name": "Base", "default_state": "quieto", "states": [
        {"name": "quieto", "length": 1.0, "loop": True},
        state("palancaAtras", (rest, [-28, 0, 0])), state("llaveOff", (rest, [0, 0, -70])),
        state("embreague", (rest, [22, 0, 0])), state("frenar", (rest, [22, 0, 0])),
        state("desfrenar", ([22, 0, 0], rest))]}]}


def interior_animator():
    """The ride car's interior (DriveCar.carAmx): it rests in its "middle" pose."""
    return {"name": "nivel1-interior", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "middle", "length": 1.0, "loop": True}]}]}


def van_animator():
    """The van's pass: it drives north along its own +z, past the car."""
    return {"name": "nivel1-van", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "parado", "length": 1.0, "loop": True},
        {"name": "introduccion", "length": 7.0, "tracks": [{"path": "Furgoneta", "position": [
            {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 84]}]}]}]}]}


def glovebox(prefix, twin, side=-1):
    """What was emptied from the glovebox onto a front seat (side -1 the driver's, +1 the passenger's, on the
    side the player stands, whose door stands open): a candle and the lighter, in the car's frame. Taking
    one hides its `twin` in the other car model (the ride's car and the parked one)."""
    # On the seat's cushion, by its outer edge, a hand's breadth apart: each takes an aim a hand's width
    # off it from beside the car without the other catching it.
    x, z, seat, apart = 0.46 * side, -0.05, 0.55, 0.32
    candle = pickup(prefix + "vela", "VelaGuantera", (x, seat + 0.09, z), 3, "PickVela",
                    {"Libreria": LIB, "objeto": "vela", "objetoImage": "icono-vela"}, [1.0, 0.85, 0.55], (0.06, 0.22, 0.06),
                    extra=[show(twin + "vela", False)], hit=(0.3, 0.3, 0.3))
    # Drawn as the candle it is, a little larger than life so it reads, standing on the seat round the
    # pick-up's middle (where a look aims).
    malla = candle["children"][0]
    malla.update({"scale": [1.5, 1.5, 1.5], "position": [0, -0.09, 0]})
    malla["components"][0]["fields"].update({"mesh": "meshes/props/candle.obj", "material": {
        "color": [0.95, 0.9, 0.78], "emission": [0.3, 0.25, 0.16, 1]}})
    lighter = obj(prefix + "encendedor", "Encendedor", tag="Interactuar", layer="PickUp", position=[x, seat + 0.01, z - apart],
                  components=[comp("BoxCollider", size=[0.3, 0.36, 0.24], center=[0, 0.12, 0]),
                              comp("InteractuarObjeto", thisObj=prefix + "encendedor", texto="mensaje-encendedor",
                                   evento=[[show(prefix + "encendedor-malla", False), show(twin + "encendedor", False)], []],
                                   Destruir=True)],
                  children=[obj(prefix + "encendedor-malla", scale=[0.035, 0.016, 0.07], components=[
                      comp("MeshRenderer", mesh="box", material={"color": [0.85, 0.15, 0.1], "emission": [0.35, 0.06, 0.03, 1]})])])
    # Between the two, where the arrow points once the tutorial is done.
    return [candle, lighter, marker(prefix + "guia", (x, seat + 0.1, z - apart / 2))]


def parked_car():
    """The car as it stands after the ride (shown by the restore and on the arrival at the house)."""
    return [obj("auto-final", "AutoFinal", active=False, position=list(PARKED), rotation=[0, PARKED_YAW, 0], components=[
        comp("BoxCollider", size=[1.7, 1.2, 4.3], center=[0, 0.75, 0])], children=[
        obj("auto-final-anim", components=[comp("Animator", controller="story-car-idle")],
            children=car_model("auto-final", CAR_COLOR, open_side=1))] + glovebox("final-", "auto-", side=1))]


# ---- items -----------------------------------------------------------------------------------------------

def pickup(id_, name, pos, item_id, pickup_type, pickup_fields, color, size, yaw=0, extra=(), hit=None,
           walk_through=False):
    """A hand pick-up: Pick, its item's pick-up component and the hand-reach timeline; `hit` is a
    collider larger than the thing itself, for small things; `walk_through` makes it one the aim finds
    but a walker passes (for things on the way)."""
    events = [{"time": 0.35, "event": [call(id_, "PickUp", component=pickup_type)] + list(extra)},
              {"time": 0.5, "event": [call(id_, "AfterPick", component="Pick")]},
              {"time": 0.7, "event": [call("player", "Reset", component="controlador")]},
              {"time": 0.75, "event": [call(id_, "Destruir", component="Pick")]}]
    return obj(id_, name, tag="PickUp", layer="PickUp", position=list(pos), rotation=[0, yaw, 0], components=[
        comp("BoxCollider", size=list(hit or size), **({"is_trigger": True} if walk_through else {})),
        comp("Pick", camSecundaria="cam-sec", jugador="player", ik="player", idInventario=item_id, limite=0.55,
             layerToChange=0, mensajeObjeto="mensaje-objeto", mensajeInventarioLleno="mensaje-lleno"),
        comp(pickup_type, inventario="inventario", sonido="sonido-juego", **pickup_fields),
        comp("InteractionObject", duration=1.0, events=events)], children=[
        obj(id_ + "-malla", "Malla", scale=list(size), components=[comp("MeshRenderer", mesh="box", material={
            "color": list(color), "emission": [c * 0.15 for c in color] + [1]})])])


def items():
    s = house.SPOTS
    water = pickup("agua-cocina", "Agua", (s["mesada"][0], s["mesada"][1] + 0.1, s["mesada"][2]), 0, "PickAgua",
                   {"maxAgua": ref("entrada-agua", "AguaInventario"), "objeto": "entrada-agua", "objetoImage": "icono-agua"},
                   [0.3, 0.55, 0.95], (0.14, 0.2, 0.14))
    bandage = pickup("venda-comoda", "Venda", (s["comoda"][0], s["comoda"][1] + 0.04, s["comoda"][2] - 0.3), 1, "PickVenda",
                     {"maxVenda": ref("entrada-venda", "VendaInventario"), "objeto": "entrada-venda",
                      "objetoImage": "icono-venda"}, [0.95, 0.95, 0.9], (0.16, 0.08, 0.16))
    # The back door's key, shown in the cabinet as it opens.
    key = pickup("llave-trasera", "Llave", (s["gabinete"][0], s["gabinete"][1] + 0.02, s["gabinete"][2]), 10, "pickLlave",
                 {"objeto": "entrada-llave", "objetoImage": "icono-llave"}, [0.85, 0.7, 0.3], (0.08, 0.03, 0.04),
                 hit=(0.3, 0.12, 0.2))
    key["active"] = False
    candle2 = pickup("vela-cocina", "VelaCocina", (s["mesa-cocina"][0] + 0.3, s["mesa-cocina"][1] + 0.11, s["mesa-cocina"][2]),
                     3, "PickVela", {"Libreria": LIB, "objeto": "vela", "objetoImage": "icono-vela"}, [1.0, 0.85, 0.55],
                     (0.06, 0.22, 0.06), hit=(0.25, 0.3, 0.25))  # as big a mark as the spares outside
    return [water, bandage, key, candle2]


def look_object(id_, name, pos, yaw, read, color, size, entries=()):
    """Something to examine: the hand reaches, its timeline pauses at the touch while it is on view."""
    reach = comp("InteractionObject", duration=1.0, events=[{"time": 0.35, "pause": True, "event": [
        call(id_, "Show", component="LookObject"), show("arrastre")]}])
    fields = {"Read": read, "posTarget": VIEW_SPOTS[id_][0], "thisObj": id_, "jugador": "player", "camara": "camara",
              "comando": "vista-examen", "camaraSecundaria": "camara-vista", "id": 0 if id_ == "foto" else 1,
              "lupa": "lupa", "boton": "vista-examen", "pick": id_, "sonido": "sonido-juego",
              "layerToView": [id_, id_ + "-malla"], "botones": list(EXAMINE_HIDES)}
    comps = [comp("BoxCollider", size=list(size)),
             comp("Pick", LookObject=True, pos=id_, camSecundaria="cam-sec", jugador="player", ik="player", limite=0.55),
             comp("LookObject", **fields), reach]
    if entries:
        comps.append(comp("Textos", textos=[dict(e, papel="vista-texto") for e in entries]))
    # Lit from within enough to be seen in a dark room; a note's paper brighter, for its ink.
    glow = 0.75 if read else 0.55
    children = [obj(id_ + "-malla", "Malla", scale=list(size), components=[comp("MeshRenderer", mesh="box", material={
        "color": list(color), "emission": [c * glow for c in color] + [1]})])]
    if id_ == "foto":
        # What the photograph shows on its face: a night sky, a field and this house.
        def part(k, p, sc, col, z=-0.0115):
            return obj("foto-" + k, position=[p[0], p[1], z], scale=[sc[0], sc[1], 0.002], components=[
                comp("MeshRenderer", mesh="box", material={"color": col, "emission": [c * glow for c in col] + [1]})])
        children += [part("cielo", (0, 0.02), (0.26, 0.14), [0.18, 0.22, 0.35]),
                     part("campo", (0, -0.07), (0.26, 0.05), [0.15, 0.3, 0.12]),
                     part("casa", (0.05, -0.03), (0.07, 0.07), [0.35, 0.2, 0.12], -0.0135),
                     part("figura", (-0.06, -0.04), (0.02, 0.06), [0.05, 0.05, 0.05], -0.0135)]
    return obj(id_, name, tag="Look", layer="PickUp", position=list(pos), rotation=[0, yaw, 0], components=comps,
               children=children)


# ---- the house's story -----------------------------------------------------------------------------------

WIN = world.KITCHEN_WINDOW["pos"]           # (54.5, G + 1.4, 172.0), at the sill
SILL = world.KITCHEN_WINDOW["sill"]
LADDER = (51.6, G, 170.9)                   # leaning on the west wall, clear of its window
# Set down under the kitchen window, leant on its sill with the top in the opening.
LADDER_DROP = (WIN[0], G, 172.62)
LADDER_LEAN = 20
LADDER_CARRY = (-0.152, 0.58, -0.44)        # its foot behind the left shoulder
LADDER_CARRY_TILT = 12
LADDER_LAMP = (49.8, G, 173.9)
CORNER = (50.6, G, 173.8)                   # the way round the north-west corner, clear of the walls              # off the house's north-west corner, seen from the gate
PORCH_SPARE = (61.0, G + 0.25, 173.3)       # crates by the locked front door


def ladder_and_window():
    drop_marker = (LADDER_DROP[0], G, LADDER_DROP[2] + 1.2)
    out = [
        obj("escalera-suelta", "EscaleraSuelta", tag="Puerta", layer="Puerta", position=list(LADDER), rotation=[6, 90, 0],
            components=[comp("BoxCollider", size=[0.5, 2.6, 0.4], center=[0, 1.3, 0]),
                        comp("pickEscalera", jugador="player", jugadorEscalera="ancla-escalera", escalera="escalera-suelta",
                             Libreria=LIB, pos="escalera-suelta-pos", botones=BUTTONS,
                             colider=ref("escalera-suelta", "BoxCollider"), sonido="player/pickup",
                             comienzo=[show("punto-escalera")])],
            children=[shape("escalera-suelta-malla", "meshes/props/ladder.obj", (0, 0, 0), (1, 0.87, 1), (0.55, 0.4, 0.25),
                            tex="wood-planks")]),
        marker("escalera-suelta-pos", (LADDER[0] - 0.7, G, LADDER[2]), 90),
        marker("mira-escalera", (LADDER[0], G + 1.4, LADDER[2])),
        obj("punto-escalera", "PuntoEscalera", tag="Cajon", layer="Puerta", active=False,
            position=[LADDER_DROP[0], G + 0.6, 172.3], scale=[0.8, 1.2, 0.3], components=[
                # The ladder's place glows on the wall: found by candle light, or without one. Its target
                # stands higher than the glow, to above the eye, so a player on it facing the wall finds it.
                comp("BoxCollider", size=[1, 2.2 / 1.2, 1], center=[0, (2.2 / 1.2 - 1) / 2, 0]), comp("MeshRenderer", mesh="box", material={
                    "color": [1, 0.85, 0.5, 0.3], "emission": [0.7, 0.55, 0.3], "lit": False, "blend": "transparent"}),
                comp("dropEscalera", Libreria=LIB, PickEscalera=ref("escalera-suelta", "pickEscalera"), jugador="player",
                     escalera="escalera-parada", pos="punto-escalera-pos", sonido="player/pickup",
                     comienzo=[show("ventana")])],
            children=[obj("punto-escalera-luz", position=[0, 0.2, 1.2], components=[
                comp("Light", type="point", range=3.5, intensity=0.8, color=[1, 0.8, 0.5])])]),
        marker("punto-escalera-pos", drop_marker, 180),
        shape("escalera-parada", "meshes/props/ladder.obj", LADDER_DROP, (1, 0.87, 1), (0.55, 0.4, 0.25),
              rotation=[LADDER_LEAN, 180, 0], active=False, tex="wood-planks", children=[
                  # Aimed at from where it was set down (beyond the window's reach), E climbs in as at
                  # the window; a deep trigger, in reach from there, that the walk up to the window goes through.
                  obj("escalera-parada-toque", tag="Interactuar", layer="PickUp", position=[0, 1.5, 0], components=[
                      comp("BoxCollider", size=[0.55, 3.0, 0.8], is_trigger=True),
                      comp("InteractuarObjeto", evento=[[call("ventana", "Interactuar", component="climbWindow")]])])]),
        # The window and the wall under it, where the ladder stands: aimed at either, E climbs in.
        obj("ventana", "Ventana", tag="Interactuar", layer="PickUp", active=False, position=[WIN[0], G + 1.2, WIN[2]],
            scale=[1.0, 2.4, 0.26], components=[
                comp("BoxCollider"),
                # The vault lets the player through the wall's sill and lintel pieces of this window too.
                comp("Obstaculo", distancia=5, centro=ref("ventana", "BoxCollider"), derecha=ref("casa-n-1", "BoxCollider"),
                     izquierda=ref("casa-n-2", "BoxCollider")),
                comp("climbWindow", Libreria=LIB, pos=["ventana-fuera", "ventana-dentro"])]),
        marker("ventana-fuera", (WIN[0], G, WIN[2] + 0.9), 180),
        marker("ventana-dentro", (WIN[0], G + 0.03, WIN[2] - 0.9), 0),
        zone("ventana-lado-fuera", (WIN[0], G + 1, WIN[2] + 1.8), (2.6, 2, 2.2),
             comp("TriggerInEvent", tagId="Player", evento=[call("ventana", "Detectar", True, "climbWindow")])),
        # Inside, the hint turns to searching the ground floor.
        zone("ventana-lado-dentro", (WIN[0], G + 1, WIN[2] - 1.5), (2.6, 2, 1.8),
             comp("TriggerInEvent", tagId="Player", evento=[call("ventana", "Detectar", False, "climbWindow"),
                                                          call("misiones", "MisionID", 2, "MisionManage"),
                                                          call("pista-flecha", "StopTargetPointer", component="pointer")])),
    ]
    # The window prompt: coming along the front of the house, the view turns to the kitchen window.
    window = dict(comando=ref("mision-ventana", "usaVentana"), control=ref("player", "controlador"),
                  joy=ref("joy-area", "myJoystick"), camara=ref("camara", "cam"), boton=ref("player", "GuiBotones"),
                  mensaje="mensaje-ventana")
    out += [
        obj("mision-ventana", components=[comp("usaVentana", trigger=["ventana-aviso"])]),
        marker("ventana-aviso", (WIN[0], G + 1.5, WIN[2] + 0.3)),
        zone("zona-ventana-fuera", (56.6, G + 1, 173.4), (1.2, 2, 1.6),
             comp("triggerFuera", **window, targetToLook="objetivo-ventana", secondCam="mira-ventana")),
        zone("zona-ventana-dentro", (WIN[0], G + 1, 170.0), (1.8, 2, 1.0),
             comp("triggerDentro", **window, targetToLook="objetivo-ventana-fuera", secondCam="mira-ventana")),
        marker("objetivo-ventana", (53.4, G + 1.5, 168.5)),
        marker("objetivo-ventana-fuera", (58.0, G + 1.5, 180.0)),
        marker("mira-ventana", (56.6, G + 1.6, 173.4)),
    ]
    return out


# ---- the way to the house ------------------------------------------------------------------------------

# Spare candles left on crates at two of the track's lanterns (world.LANTERNS): a candle burns 100 s and
# the walk from the car to the house takes about as long.
SPARES = [1, 3]
WAY = nine("FOLLOW THE LANTERNS DOWN THE TRACK TO THE HOUSE", "SIGUE LOS FAROLES POR EL CAMINO HASTA LA CASA",
           "ИДИ ПО ТРОПЕ ОТ ФОНАРЯ К ФОНАРЮ ДО ДОМА", "SIGA AS LANTERNAS PELA TRILHA ATÉ A CASA",
           "FOLGE DEN LATERNEN DEN WEG HINUNTER ZUM HAUS", "SEGUI LE LANTERNE LUNGO IL SENTIERO FINO ALLA CASA",
           "SUIS LES LANTERNES LE LONG DU CHEMIN JUSQU'À LA MAISON", "沿着小路上的灯笼走到房子那里",
           "IKUTI LENTERA DI SEPANJANG JALAN SETAPAK KE RUMAH")
# At the gate: the front door is locked, the way in is the ladder by the lamp at the house's side.
HOUSE = nine("THE DOOR IS LOCKED.\nA LADDER LEANS BY THE LAMP AT THE SIDE:\nCARRY IT TO THE LIT WINDOW",
             "LA PUERTA ESTÁ CERRADA.\nHAY UNA ESCALERA JUNTO AL FAROL DEL COSTADO:\nLLÉVALA A LA VENTANA ILUMINADA",
             "ДВЕРЬ ЗАПЕРТА.\nУ ФОНАРЯ СБОКУ ДОМА СТОИТ ЛЕСТНИЦА:\nОТНЕСИ ЕЁ К ОСВЕЩЁННОМУ ОКНУ",
             "A PORTA ESTÁ TRANCADA.\nHÁ UMA ESCADA JUNTO À LANTERNA DO LADO:\nLEVE-A ATÉ A JANELA ACESA",
             "DIE TÜR IST ZU.\nBEI DER LATERNE AN DER SEITE LEHNT EINE LEITER:\nTRAG SIE ZUM HELLEN FENSTER",
             "LA PORTA È CHIUSA.\nUNA SCALA È VICINO ALLA LANTERNA SUL LATO:\nPORTALA ALLA FINESTRA ILLUMINATA",
             "LA PORTE EST FERMÉE.\nUNE ÉCHELLE EST PRÈS DE LA LANTERNE DU CÔTÉ :\nPORTE-LA À LA FENÊTRE ÉCLAIRÉE",
             "门锁着。\n房子侧面的灯笼旁靠着一把梯子：\n把它搬到亮着灯的窗下",
             "PINTUNYA TERKUNCI.\nADA TANGGA DEKAT LENTERA DI SAMPING:\nBAWA KE JENDELA YANG TERANG")
# Once the ladder stands: how to get in by it.
WINDOW = nine("THE LADDER REACHES THE WINDOW:\nAIM AT IT AND PRESS E TO CLIMB IN",
              "LA ESCALERA LLEGA A LA VENTANA:\nAPUNTA A ELLA Y PULSA E PARA ENTRAR",
              "ЛЕСТНИЦА ДОСТАЁТ ДО ОКНА:\nНАВЕДИСЬ НА НЕЁ И НАЖМИ E, ЧТОБЫ ЗАЛЕЗТЬ",
              "A ESCADA ALCANÇA A JANELA:\nMIRE NELA E APERTE E PARA ENTRAR",
              "DIE LEITER REICHT ZUM FENSTER:\nZIEL DARAUF UND DRÜCK E ZUM EINSTEIGEN",
              "LA SCALA ARRIVA ALLA FINESTRA:\nMIRALA E PREMI E PER ENTRARE",
              "L'ÉCHELLE ATTEINT LA FENÊTRE :\nVISE-LA ET APPUIE SUR E POUR ENTRER",
              "梯子够到窗户了：\n对准它按 E 爬进去",
              "TANGGA SAMPAI KE JENDELA:\nBIDIK DAN TEKAN E UNTUK MASUK")
INSIDE = ["SEARCH THE GROUND FLOOR", "REGISTRA LA PLANTA BAJA", "ОБЫЩИ ПЕРВЫЙ ЭТАЖ", "VASCULHE O TÉRREO",
          "DURCHSUCHE DAS ERDGESCHOSS", "PERQUISISCI IL PIANO TERRA", "FOUILLE LE REZ-DE-CHAUSSÉE", "搜查一楼",
          "GELEDAH LANTAI BAWAH"]
# After the three of the house: the lighter's pick or the track's head moves the hint to the track, the
# gate on to the house.
WAY_MISSION, HOUSE_MISSION, WINDOW_MISSION = 4, 5, 6


arrow_to = prefab.arrow_to


def way_mission():
    """The track's hint: its line, and the arrow on whichever lantern is next."""
    return [show("pista-vista"), call("textos-pista-camino", "Ejecutar", 0, "Textos"),
            call("pista-flecha", "StartTargetPointer", component="pointer")]


def house_mission():
    """At the gate: the house's own hint."""
    return [show("pista-vista"), call("textos-pista-camino", "Ejecutar", 1, "Textos")]


def window_mission():
    """With the ladder under the window: the way in by it."""
    return [show("pista-vista"), call("textos-pista-camino", "Ejecutar", 2, "Textos")]


def spare_spot(n):
    """Where lantern n's spare stands: beside its post, toward the nearest point of the track."""
    import math
    px, pz = world.LANTERNS[n]
    best = None
    for (ax, az), (bx, bz) in zip(world.TRACK, world.TRACK[1:]):
        t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (pz - az) * (bz - az)) / ((bx - ax) ** 2 + (bz - az) ** 2)))
        qx, qz = ax + t * (bx - ax), az + t * (bz - az)
        d = math.hypot(qx - px, qz - pz)
        if best is None or d < best[0]:
            best = (d, qx, qz)
    d, qx, qz = best
    return px + (qx - px) / d * 0.18, pz + (qz - pz) / d * 0.18


def way_to_the_house():
    """The spares on their crates, the zones that move the arrow on from lantern to lantern, the gate
    that ends the track's hint, and the porch lamp the track leads to."""
    out = [obj("textos-pista-camino", components=[comp("Textos", textos=[
        dict(WAY, papel=ref("pista-texto", "Text")), dict(HOUSE, papel=ref("pista-texto", "Text")),
        dict(WINDOW, papel=ref("pista-texto", "Text"))])])]
    for n in SPARES:
        # On a pale shelf nailed to its lantern's post on the track's side, in the lamp's light: seen from
        # the track at eye height, over the fallen tree, and nothing on the ground for a walker to run into.
        x, z = spare_spot(n)
        out.append(box("repisa-vela-%d" % n, (x, G + 1.6, z), (0.22, 0.03, 0.22), (0.95, 0.95, 0.9), collider=False,
                       emission=[0.5, 0.45, 0.35]))
        out.append(pickup("vela-camino-%d" % n, "VelaCamino", (x, G + 1.725, z), 3, "PickVela",
                          {"Libreria": LIB, "objeto": "vela", "objetoImage": "icono-vela"}, [1.0, 0.85, 0.55],
                          (0.06, 0.22, 0.06), hit=(0.25, 0.3, 0.25), walk_through=True))
    last = len(world.LANTERNS) - 1
    for n, (x, z) in enumerate(world.LANTERNS[:last]):
        on = [call("pista-flecha", "PointerTarget", {"object": "farol-%d-pie" % (n + 1)}, "pointer")]
        if n == 0:  # on the track, with or without what the car held, the hint is the track's
            on = [call("misiones", "MisionID", WAY_MISSION, "MisionManage")] + arrow_to("farol-1-pie")
        out.append(zone("guia-camino-%d" % n, (x, G + 1, z), (18, 3, 18), comp("TriggerInEvent", tagId="Player", evento=on)))
    x, z = world.LANTERNS[last]
    # At the gate the arrow goes on to the loose ladder, round the house's north-west corner: the way in
    # is by the kitchen window, and a straight arrow would point through the walls.
    out.append(zone("guia-camino-%d" % last, (x + 1.8, G + 1, z - 1.5), (8, 3, 4), comp("TriggerInEvent", tagId="Player", evento=[
        *arrow_to("guia-esquina"), call("misiones", "MisionID", HOUSE_MISSION, "MisionManage"),
        call("guia-camino-%d" % last, "SetActive", False)])))
    out += corner_guides()
    # Someone left the porch lamp burning, and a spare candle by the locked door.
    out += world.lantern("farol-porche", (61.6, G, 174.45), height=2.3, range_=7.0)
    # Two crates stacked, the candle on top at waist height: taken from a step off without stooping.
    out.append(box("caja-vela-porche", PORCH_SPARE, (0.4, 0.5, 0.4), (0.5, 0.4, 0.3), "wood-planks", tscale=(1, 1)))
    out.append(box("caja-vela-porche-arriba", (PORCH_SPARE[0], G + 0.7, PORCH_SPARE[2]), (0.36, 0.4, 0.36),
                   (0.55, 0.45, 0.33), "wood-planks", tscale=(1, 1), rot=(0, 15, 0)))
    out.append(pickup("vela-porche", "VelaPorche", (PORCH_SPARE[0], G + 1.01, PORCH_SPARE[2]), 3, "PickVela",
                      {"Libreria": LIB, "objeto": "vela", "objetoImage": "icono-vela"}, [1.0, 0.85, 0.55],
                      (0.06, 0.22, 0.06), hit=(0.25, 0.3, 0.25)))
    # A lamp at the house's corner shows the loose ladder from the gate; a candle on the kitchen's sill
    # lights the window it goes to. Its light falls outside, on the wall and the ladder's spot: the
    # kitchen behind stays as dark as the rest of the house.
    out += world.lantern("farol-escalera", LADDER_LAMP, height=2.3, range_=8.0)
    out.append(obj("vela-alfeizar", "VelaAlfeizar", position=[WIN[0] + 0.35, G + SILL + 0.08, WIN[2] - 0.02], components=[
        comp("MeshRenderer", mesh="box", material={"color": [1, 0.9, 0.7], "emission": [1.6, 1.0, 0.45], "lit": False})],
        scale=[0.05, 0.16, 0.05]))
    out.append(obj("vela-alfeizar-luz", position=[WIN[0] + 0.35, G + SILL + 0.2, WIN[2] + 0.5], components=[
        comp("Light", type="point", range=3.0, intensity=1.6, color=[1, 0.72, 0.4])]))
    return out


def corner_guides():
    """At the corner the arrow turns: on to the loose ladder, or, with the ladder in the hands, on to its
    spot. The pick and the set-down switch the two."""
    turn = lambda id_, target, active: zone(id_, (CORNER[0], G + 1, CORNER[2]), (2.6, 3, 2.2), comp(
        "TriggerInEvent", tagId="Player", evento=[call("pista-flecha", "PointerTarget", {"object": target}, "pointer")]),
        active=active)
    return [marker("guia-esquina", (CORNER[0], G + 0.8, CORNER[2])),
            turn("guia-esquina-ida", "escalera-suelta", True), turn("guia-esquina-vuelta", "punto-escalera", False)]


def wire_the_way(objs):
    """Whoever takes the lighter is shown the track; whoever carries the ladder, the spot it goes to."""
    for prefix in ("auto-", "final-"):
        prefab.fields(objs, prefix + "encendedor", "InteractuarObjeto")["evento"][0] += [
            call("misiones", "MisionID", WAY_MISSION, "MisionManage")] + arrow_to("farol-0-pie")
    prefab.fields(objs, "escalera-suelta", "pickEscalera")["comienzo"] += arrow_to("guia-esquina") + [
        show("guia-esquina-ida", False), show("guia-esquina-vuelta")]
    prefab.fields(objs, "punto-escalera", "dropEscalera")["comienzo"] += arrow_to("ventana") + [
        call("misiones", "MisionID", WINDOW_MISSION, "MisionManage"), show("guia-esquina-vuelta", False)]


def arrival():
    """The house arrival: walked to the gate's viewpoint; the ride car gives its place to the parked one.
    The gate stands open in the fence's gap."""
    gate = []
    for k, x in enumerate((57.4, 60.6)):
        gate += [box("porton-poste-%d" % k, (x, G + 0.7, 186.0), (0.16, 1.4, 0.16), (0.4, 0.32, 0.25), "wood-planks",
                     collider=False), world.post_collider("porton-poste-%d-col" % k, (x, G, 186.0), 1.4, 0.09)]
    gate.append(box("porton-hoja", (60.6 + 0.08, G + 0.62, 186.0 - 1.45), (0.06, 1.0, 2.9), (0.45, 0.36, 0.28),
                    "wood-planks", rot=(0, 12, 0)))
    # A lantern by the east gate post lights the open gate and the fence line off to that side.
    gate += world.lantern("farol-porton", (61.4, G, 186.4))
    return gate + [zone("zona-casa", (59.0, G + 1, 188.0), (4, 2, 2), comp(
        "triggerCasa", jugador="player", posLook="vista-casa", Libreria=LIB, joy=ref("joy-area", "myJoystick"),
        mensaje="mensaje-casa", **{"auto": ["auto-final", "auto"]})),
        marker("vista-casa", (59.0, G, 186.8), 180)]


def scares():
    out = []
    # The fridge: a head among the shelves, and a bang.
    out.append(obj("susto-heladera", "SustoHeladera", active=False, position=[52.55, G + 1.15, 168.0], components=[
        comp("AudioSource", clip="player/scare", volume=0.9, play_on_awake=True),
        comp("destruir", objToDestroy=["susto-heladera"], tiempo=6, DestruccionAutomatica=True, eventos=[[], []])],
        children=[obj("susto-heladera-cabeza", rotation=[0, 90, 20], scale=[0.8, 0.8, 0.8], components=[
            comp("MeshRenderer", mesh="meshes/demon/head.obj", material={"color": [0.55, 0.3, 0.28]})])]))
    # The wind in the hall: the back room's door shakes as the player passes.
    d = world.HALL_BACK["pos"]
    out.append(zone("viento-zona", (59.0, G + 1, 167.6), (3.6, 2, 1.0), comp("TriggerInEvent", tagId="Player", evento=[
        call("viento", "HandleEjecutar", 1.0, "WindScare"), call("viento-zona", "SetActive", False)])))
    out.append(obj("viento", "VientoPuerta", components=[comp("WindScare", door="puerta-pasillo",
                                                              objToActive=["viento-%d" % k for k in range(5)])]))
    for k in range(5):
        out.append(obj("viento-%d" % k, active=k == 4, position=[d[0] - 0.6 + 0.3 * k, G + 2.2, d[2] - 0.3],
                       components=[comp("AudioSource", clip="ambience/wind", volume=0.5, play_on_awake=True)] if k == 2 else []))
    # The first glimpse of the Doctor: out in the yard beyond the living room's window, by a flash.
    out.append(zone("zona-doctor", (63.5, G + 1, 168.0), (2.5, 2, 2.0), comp("TriggerInEvent", tagId="Player", evento=[
        show("doctor-vistazo"), call("tormenta", "HandleRelampago", True, "rayo"),
        call("doctor-vistazo", "Accion", component="Eventos"), call("zona-doctor", "SetActive", False)])))
    c = DOCTOR_COLORS
    parts = [("torso", "torso", c["torso"]), ("cabeza", "head", c["head"]), ("pelo", "hair", c["hair"]),
             ("pierna-0", "leg-l", c["leg"]), ("pierna-1", "leg-r", c["leg"]), ("brazo-0", "arm-l", c["arm"]),
             ("brazo-1", "arm-r", c["arm"])]
    out.append(obj("doctor-vistazo", "DoctorVistazo", active=False, position=[69.5, G, 169.0], rotation=[0, 270, 0],
                   components=[comp("Eventos", eventos=[{"tiempo": 1.8, "evento": [show("doctor-vistazo", False)]}])],
                   children=[figure_part("doctor-vistazo-" + k, "doctor", part, {"color": col}) for k, part, col in parts]
                   + doctor_face("doctor-vistazo")))
    return out


def storm():
    """Lightning over the valley now and then, and on cue, with its crack and thunder."""
    return world.storm(world.lightning("tormenta", (40, G + 30, 250)))


def demon():
    """Upstairs: a few steps down the corridor arm the cutscene; the first look along it starts it."""
    up = G + world.STOREY
    return [
        zone("zona-demonio", (57.8, up + 1, 162.0), (1.5, 2, 3.0), comp(
            "TriggerEvent", thisObj="zona-demonio", tiempoMin=0, tiempoMax=0, tiempoIntervalo=[0],
            evento=[[show("cinematica")]])),
        obj("demonio", "Demonio", position=[65.0, up, 161.8], rotation=[0, 270, 0], components=[
            comp("Animator", controller="story-demon", apply_root_motion=True)], children=[
            figure_part("demonio-torso", "demon", "torso", DEMON_SKIN),
            obj("demonio-ojos", position=[0, 1.94, 0.335], scale=[0.11, 0.022, 0.02], components=[
                comp("MeshRenderer", mesh="box", material={"color": [1, 0.3, 0.1], "emission": [1.5, 0.35, 0.1, 1],
                                                           "lit": False})]),
            figure_part("demonio-cabeza", "demon", "head", DEMON_SKIN),
            figure_part("demonio-pierna-0", "demon", "leg-l", DEMON_SKIN),
            figure_part("demonio-pierna-1", "demon", "leg-r", DEMON_SKIN),
            figure_part("demonio-brazo-0", "demon", "arm-l", DEMON_SKIN),
            figure_part("demonio-brazo-1", "demon", "arm-r", DEMON_SKIN),
            obj("demonio-luz", position=[0, 2.2, 0.8], components=[
                comp("Light", type="point", range=9, intensity=2.2, color=[1, 0.25, 0.15])])]),
        obj("vista-demonio", children=[
            box("vista-demonio-0", (64.5, up + 1.2, 161.8), (1.2, 2.4, 3.2), render=False, layer="Vista",
                extra=[])]),
        marker("marca-demonio", (56.5, up, 161.8), 90),
        marker("final-demonio", (55.0, G + 0.03, 168.0), 180),
        marker("camino-demonio", (56.5, up, 161.8), 90, components=[comp("Animator", controller="story-path",
                                                                           apply_root_motion=True)]),
        obj("listo-demonio", components=[comp("Eventos", eventos=[
            {"tiempo": 1.0, "evento": [call("cinematica", "Ready", component="Cinematica")]}])]),
        obj("cinematica", "Cinematica", active=False, components=[comp(
            "Cinematica", demon="demonio", camino="camino-demonio", layerView=["Vista"], Libreria=LIB, pos="marca-demonio",
            posFinal="final-demonio", bloquear="bloqueo", botones=BUTTONS,
            # [2]: the cutscene's hold on the player's capsule reads as leaving the house: no rain indoors.
            # [9], its very end after the camera's slow moves back: the inventory is saved, the level ends.
            eventos=[[], [call("listo-demonio", "Accion", component="Eventos")],
                     [call("lluvia", "StopRainDrop", 2.0, "TextureVideo")], [show("demonio-grito")], [], [], [],
                     [], [], prefab.save_inventory() + [call("fin-nivel", "HandleNextLevel", 0.5, "NextLEvel")]],
            objDestroy=["vista-demonio"])]),
        obj("demonio-grito", active=False, position=[64.0, up + 1.6, 161.8], components=[
            comp("AudioSource", clip="doctor/voice-3", volume=1.0, play_on_awake=True)]),
    ]


def house_glow(objs):
    """The house's lights of mood: the corridor upstairs lit by a bulb that flickers, and the living room
    lamp's glare, which comes with the switch and goes with the power. Wires the switch plate and the
    power cut of `objs` to the glare; returns the new objects."""
    up = G + world.STOREY
    bulb = obj("lampara-pasillo", "LamparaPasillo", position=[59.0, up + 2.5, 161.8], components=[
        comp("Light", type="point", range=5.5, intensity=0.8, color=[1, 0.78, 0.5]),
        comp("LightFlicker", minIntensity=0.15, maxIntensity=1.0, minFlickerTime=0.05, maxFlickerTime=0.25,
             **{"auto": True})], children=[
        obj("lampara-pasillo-bulbo", scale=[0.08, 0.1, 0.08], components=[comp("MeshRenderer", mesh="sphere", material={
            "color": [1, 0.9, 0.7], "emission": [0.8, 0.6, 0.35, 1], "lit": False})])])
    glare = obj("destello-sala", "DestelloSala", position=[64.8, G + 2.3, 169.0], components=[
        comp("LensFlare", brightness=0.9, color=[1, 0.85, 0.6]), comp("flare")])
    prefab.fields(objs, "interruptor-placa", "InteractuarObjeto")["evento"][0].append(
        call("destello-sala", "Aparecer", 1.5, "flare"))
    prefab.fields(objs, "apagon", "Eventos")["eventos"][0]["evento"].append(
        call("destello-sala", "Desaparecer", 3.0, "flare"))
    return [bulb, glare]


def watcher_in_the_woods():
    """On the way down the track, someone stands among the trees: the first time the player sees him, a
    start; once the player looks away, he is gone."""
    dark = {"color": [0.06, 0.06, 0.07]}
    figure = obj("figura-bosque", "FiguraBosque", active=False, position=[38.3, G, 251.9], rotation=[0, 300, 0], children=[
        shape("figura-bosque-torso", "meshes/doctor/torso.obj", (0, 0.75, 0), color=dark["color"]),
        shape("figura-bosque-cabeza", "meshes/doctor/head.obj", (0, 1.5, 0), color=dark["color"]),
        shape("figura-bosque-pierna-0", "meshes/doctor/leg.obj", (-0.13, 0, 0), color=dark["color"]),
        shape("figura-bosque-pierna-1", "meshes/doctor/leg.obj", (0.13, 0, 0), color=dark["color"]),
        obj("figura-bosque-ojos", position=[0, 1.62, 0.14], scale=[0.12, 0.02, 0.02], components=[
            comp("MeshRenderer", mesh="box", material={"color": [1, 0.3, 0.2], "emission": [0.9, 0.15, 0.1, 1],
                                                       "lit": False})]),
        obj("figura-bosque-susto", active=False, components=[
            comp("AudioSource", clip="player/scare", volume=0.8, play_on_awake=True)])])
    # Seen: the start plays; no longer seen: he has gone.
    figure["children"][0]["components"].append(comp("OnVisible", eventos=[
        [show("figura-bosque-susto")], [show("figura-bosque", False)]]))
    return [figure, zone("zona-figura-bosque", (24.0, G + 1, 268.0), (12, 2, 4), comp(
        "TriggerInEvent", tagId="Player", evento=[show("figura-bosque"), show("zona-figura-bosque", False)]))]


def watched_by_the_doctor(objs):
    """The first glimpse of the Doctor, out in the yard by a flash: the view is drawn to him while his
    head turns to the player. Wires the glimpse's zone of `objs`; returns the new objects."""
    doctor = prefab.index(objs)["doctor-vistazo"]
    doctor["components"] += [
        comp("LookAtIK", target="camara", head="doctor-vistazo-cabeza", body="doctor-vistazo-torso", body_weight=0,
             head_weight=0, eyes_weight=0),
        comp("IkLookAtControl")]
    prefab.fields(objs, "zona-doctor", "TriggerInEvent")["evento"] += [
        call("doctor-vistazo", "HandleMirarHacia", 2.0, "IkLookAtControl"),
        call("mirar-doctor", "Ejecutar", {"object": "doctor-vistazo-cabeza"}, "PlayerLookAt")]
    # The player's own auxiliary view (cam-sec, at the eyes) is what turns to face him.
    return [obj("mirar-doctor", "MirarDoctor", components=[comp(
        "PlayerLookAt", jugador="player", secondCam="cam-sec", tiempoMirar=1.3, velocidad=0.12)])]


def gate_in_the_wind():
    """The open gate creaks on its hinges as the player goes through it, each time after a while."""
    creak = obj("porton-crujido", "CrujidoPorton", active=False, position=[60.6, G + 0.8, 185.0], components=[
        comp("AudioSource", clip="doors/creak-open-1", volume=0.6, play_on_awake=True, spatial_blend=1, min_distance=2,
             max_distance=25)])
    return [creak, zone("zona-porton", (59.0, G + 1, 186.0), (3.2, 2, 1.2), comp(
        "triggerEventControl", tagColider="Player", eventos=[[show("porton-crujido")], [show("porton-crujido", False)]],
        tiempo=[1.5, 6.0]))]


def flash_on_the_road(objs):
    """Half way down the road the ride passes under a flash of sheet lightning, far off and silent (the
    storm's own clock brings the bolts with their thunder). The car carries a sensor the road's volume
    knows it by (the car's own collider is off while the player sits in it)."""
    car = prefab.index(objs)["auto"]
    car["children"].append(obj("auto-sensor", "SensorAuto", tag="Auto", position=[0, 1.0, 0], components=[
        comp("BoxCollider", size=[1.6, 1.0, 4.0], is_trigger=True)]))
    return [obj("rayo-carretera", "RayoCarretera", position=[world.CAR_START[0], G + 1.5, 410.0], components=[
        comp("BoxCollider", size=[10, 4, 3], is_trigger=True), comp("Rigidbody", is_kinematic=True),
        comp("triggerCar", id="Auto", vel=[call("trueno", "HandleThunder", component="trueno")], destruir=True)])]


MOUSE = (54.9, G + 0.03, 170.3)   # on the kitchen floor, just inside the window


def kitchen_mouse():
    """A mouse on the kitchen floor scurries off under the counter as the player comes in by the window."""
    mouse = obj("raton-cuerpo", "RatonCuerpo", active=False, components=[comp("Animator", controller="nivel1-raton")],
                children=[obj("raton-figura", "Raton", children=[
                    obj("raton-malla", scale=[0.06, 0.05, 0.12], position=[0, 0.025, 0], components=[
                        comp("MeshRenderer", mesh="box", material={"color": [0.22, 0.2, 0.19]})]),
                    obj("raton-cola", scale=[0.01, 0.01, 0.1], position=[0, 0.015, -0.1], components=[
                        comp("MeshRenderer", mesh="box", material={"color": [0.35, 0.28, 0.26]})])])])
    script = obj("raton", "RatonCocina", position=list(MOUSE), children=[mouse], components=[
        comp("raton", Libreria=LIB, mouse="raton-cuerpo", sonido="ambience/mouse")])
    return [script, zone("zona-raton", (MOUSE[0], G + 1, MOUSE[2]), (2, 2, 2), comp(
        "TriggerInEvent", tagId="Player", evento=[call("raton", "Ejecutar", component="raton")]))]


def mouse_animator():
    """The mouse's run: off toward the counter, along the kitchen floor, turned the way it runs."""
    return {"name": "nivel1-raton", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "corre", "length": 0.8, "tracks": [{"path": "Raton", "position": [
            {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [-1.8, 0, -1.5]}], "rotation": [
            {"time": 0, "value": [0, 230, 0]}, {"time": 1, "value": [0, 230, 0]}]}]}]}]}


BELL = (59.75, G + 1.4, 172.16)   # beside the front door, on the porch side


def doorbell(objs):
    """The doorbell beside the front door: on the porch it lights up and waits for a tap on it; it rings
    inside and, as with the knock, nobody answers. Coming onto the porch again arms it again.
    A tap is cast from the camera it finds first under the player's camera object: a switched-off copy
    of the view's own camera, so the cast goes where the player sees."""
    camara = prefab.index(objs)["camara"]
    view = dict(next(c for c in camara["components"] if c["type"] == "Camera"), enabled=False)
    camara.setdefault("children", []).insert(0, obj("camara-toques", "CamaraToques", components=[view]))
    bell = obj("timbre", "Timbre", tag="boton", layer="PickUp", position=list(BELL), components=[
        comp("BoxCollider", size=[0.09, 0.12, 0.05]),
        comp("MeshRenderer", mesh="box", material={"color": [0.75, 0.7, 0.55]}),
        comp("botonClick", target="timbre-frente", thisObj="timbre", Libreria=LIB, interactuar=["PickUp"],
             eventos=[[show("timbre-luz")], [show("timbre-luz", False), show("timbre-sonido", False), show("timbre-sonido"),
                                              show("mensaje-knock")]])],
        children=[obj("timbre-luz", active=False, position=[0, 0, 0.03], scale=[0.5, 0.5, 0.5], components=[
            comp("MeshRenderer", mesh="sphere", material={"color": [1, 0.85, 0.5], "emission": [0.9, 0.7, 0.35, 1],
                                                          "lit": False})])])
    return [bell, marker("timbre-frente", (BELL[0], BELL[1], BELL[2] + 3.0)),
            obj("timbre-sonido", active=False, position=[59.0, G + 2.0, 170.0], components=[
                comp("AudioSource", clip="doors/bell", volume=0.8, play_on_awake=True, spatial_blend=1, min_distance=3,
                     max_distance=30)]),
            zone("zona-porche", (59.0, G + 1, 173.3), (4, 2, 2.4), comp(
                "TriggerInEvent", tagId="Player", evento=[call("timbre", "BotonOn", component="botonClick")]))]


# Where the replays walk: the track's bends and the way through the house.
ROUTE = [
    ("ruta-auto", (-12.0, G, 370.0)), ("ruta-camino-0", (-4.0, G, 366.0)), ("ruta-camino-1", (5.5, G, 340.0)),
    ("ruta-camino-2", (5.0, G, 332.0)), ("ruta-camino-3", (20.0, G, 280.0)), ("ruta-camino-4", (38.0, G, 230.0)),
    ("ruta-camino-5", (55.0, G, 195.0)), ("ruta-puerta", (59.0, G, 172.6)), ("ruta-frente-0", (55.8, G, 173.6)),
    ("ruta-esquina", (51.0, G, 173.0)), ("ruta-escalera", (51.0, G, 171.3)),
    ("mira-heladera", (52.9, G + 1.3, 168.0)), ("ruta-cocina-centro", (53.9, G, 169.3)),
    ("ruta-cocina", (56.1, G, 169.0)), ("ruta-hall", (59.0, G, 169.0)),
    ("ruta-foto", (59.9, G, 169.8)), ("ruta-hall-sur", (59.0, G, 167.4)), ("ruta-hall-sala", (60.2, G, 168.9)),
    ("ruta-sala", (62.6, G, 168.6)), ("ruta-interruptor", (61.8, G, 168.3)), ("ruta-sala-oeste", (61.5, G, 167.5)),
    ("ruta-sala-sur", (61.75, G, 163.0)),
    ("ruta-atras", (59.5, G, 163.0)), ("ruta-pie-escalera", (60.2, G, 160.8)),
    ("ruta-escalera-medio", (58.0, G + 1.2, 160.8)), ("ruta-escalera-arriba", (54.8, G + world.STOREY, 160.8)), ("ruta-pasillo", (58.0, G + world.STOREY, 161.9)),
]


# The first mission's hint: where the candle and the lighter are, in the player's language.
FIRST_MISSION = [show("pista-vista"), call("pista-textos", "Ejecutar", 0, "Textos")]



def scene():
    write_animators()
    start = (world.CAR_START[0] - 0.4, G + 0.1, world.CAR_START[2])
    # The ride and the restore fade the picture in themselves.
    # The first mission's hint says where the candle and the lighter are, in the player's language.
    objs = prefab.objects(1, start=start, yaw=180, fade_out=False, missions=[
        FIRST_MISSION, {"texts": INSIDE},
        {"target": "ruta-escalera-arriba"}, way_mission(), house_mission(), window_mission()])
    ids = prefab.index(objs)
    player = ids["player"]
    # The ladder rides on the left shoulder, its far end low ahead: in sight at the bottom left, clear
    # of the aim, of DROP and the buttons on the right, and of the top bar, also while aimed down at its
    # spot. In the player's units (scaled 2.5); the ladder's length forward, its rungs upright.
    player["children"].append(obj("ancla-escalera", position=list(LADDER_CARRY), rotation=[0, 90, 90 + LADDER_CARRY_TILT]))
    player["components"].append(comp(
        "DriveCar", Tutorial=ref("tutorial", "tutorial"), guardar=ref("punto-guardado", "guardarDatos"), jugador="player",
        camaraObj="camara", botonObj="boton-conducir", pos="asiento", path=["auto", "carro-salida", "junto-auto"],
        Libreria=LIB, Fade=ref("fade-nivel", "fade"), engineSound=["motor-sonido-0", "motor-sonido-1"],
        carAmx="auto-interior", animatorCar=[ref(k, "Animator") for k in CAR_PARTS], openDoor="abrir",
        Sonido=["doors/switch", "doors/switch", "doors/creak-open-1", "doors/close-1", "player/crouch-1", "player/crouch-2"],
        objToActive=["marca-checkpoint"],
        empezar=[call("auto", "DriveCar", component="selfDrive"), call("viaje", "Accion", component="Eventos")],
        **{"auto": "auto"}))
    # The view while examining: a spot just in front of the camera for each object, and the state object of the view.
    ids["camara"].setdefault("children", []).extend(
        obj(spot, "PuntoVista", position=[0, 0, z]) for spot, z in VIEW_SPOTS.values())
    prefab.fields(objs, "sonido-juego", "soundGame").update({
        "OpenFridge": ["doors/fridge-open"], "CloseFridge": ["doors/fridge-close"],
        "OpenDrawer": ["doors/drawer-open-1", "doors/drawer-open-2"],
        "CloseDrawer": ["doors/drawer-close-1", "doors/drawer-close-2"]})

    lock_line, lock_ctl = door_message("mensaje-lock", TEXTS["lock"])
    knock_line, knock_ctl = door_message("mensaje-knock", TEXTS["knock"])
    back_line, back_ctl = typed_message("mensaje-trasera", TRASERA)
    # The house shows itself by a flash of lightning as the player arrives.
    house_message = message("mensaje-casa", TEXTS["casa"], 4.0)
    prefab.fields([house_message], "mensaje-casa", "onEnable")["eventos"][0].append(
        call("tormenta", "HandleRelampago", True, "rayo"))
    prefab.hud_add(objs, *tutorial_panels())
    prefab.hud_add(objs, *examine_view())
    prefab.add_aim_mark(objs)
    prefab.fields(objs, "pista-flecha", "pointer")["target"] = "auto-guia"  # the ride's car; the restore's is "final-guia"  # the examine view hides it while an object is on view (LookObject.lupa)
    prefab.add_texts(objs, prefab.texts(prefab.CLOSE, "vista-cerrar-texto"))
    prefab.hud_add(objs,
                   obj("boton-conducir", active=False, components=[rect((-90, 380), (10, 10), (1, 0))]),
                   message("mensaje-tutorial", TEXTS["tutorial"], 3.0, (0, 120)),
                   house_message,
                   message("mensaje-ventana", TEXTS["ventana"], 5.0),  # read while the view turns to the window and back
                   message("mensaje-encendedor", TEXTS["encendedor"], 3.0),
                   message("mensaje-luz", TEXTS["luz"], 3.0),
                   message("mensaje-regreso", TEXTS["regreso"], 4.0),
                   lock_line, knock_line, back_line,
                   obj("bloqueo", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0], raycast_target=True)]))
    story = [lock_ctl, knock_ctl, back_ctl,
             obj("tutorial", components=[comp(
                 "tutorial", jugador="player", botonInventario="boton-inventario", botonClue="boton-pista",
                 botonCrouch="boton-agachar", mensaje="mensaje-tutorial", MenuTutorial=["panel-tutorial-%d" % k for k in range(4)],
                 finishTutorial=[call("aviso-guantera", "Accion", component="Eventos")])]),
             # Once the tutorial is done: where the candle and the lighter are (they are the next step),
             # the first mission's hint as "?" gives it, and the arrow on the seat of the car there is
             # (the ride's, or the parked one the restore puts in its place, which aims it).
             obj("aviso-guantera", components=[comp("Eventos", eventos=[
                 {"tiempo": 0.5, "evento": [call("pista-flecha", "StartTargetPointer", component="pointer")]},
                 {"tiempo": 3.2, "evento": FIRST_MISSION}])]),  # once "TUTORIAL COMPLETE" has gone
             obj("pista-textos", components=[comp("Textos", textos=[dict(TEXTS["pista-1"], papel=ref("pista-texto", "Text"))])]),
             obj("camara-vista", "CamaraVista", active=False),
             marker("marca-checkpoint", active=False),
             marker("camara-inicio", name="CamaraInicio"),
             obj("cosas-viaje", "CosasViaje")]

    # The restore beside the parked car: no ride, the tutorial's walk or the controls at once.
    restore = obj("restaurar", "CheckpointRestore", components=[comp(
        "controlCargar", texto="mensaje-regreso", textoToDestroy=[], objToDestroy=["intro", "viaje", "cubo-guia"],
        objToActive=[], jugador="player", **{"auto": "auto"}, AutoDefinitivo="van", AutoFinal="auto-final",
        camaraJugador="camara", camara="camara-inicio", cosas="cosas-viaje", boton="hud", Fade=ref("fade-nivel", "fade"),
        eventos=[[call("pista-flecha", "PointerTarget", {"object": "final-guia"}, "pointer")]], botonInventario="boton-inventario", botonClue="boton-pista", Tutorial=ref("tutorial", "tutorial"),
        Libreria=LIB)])

    fields = {"frente": {"isLock": True, "knock": True, "unlock": False, "mensajeLock": "mensaje-lock",
                         "mensajeKnock": "mensaje-knock"},
              "atras": {"isLock": True, "unlock": False, "mensajeLock": "mensaje-trasera",
                        "ikUnlockKey": house.hand_reach("hoja-atras-manija") + [call("hoja-atras", "OpenWithKey", component="Door1")],
                        "ikOpenOutWithKey": []}}
    furnishing = house.objects(door_fields=fields, scare=[show("susto-heladera")],
                               cabinet_opened=[show("llave-trasera")], drawer_inside="cajon-abajo-dentro",
                               switch_events=[call("interruptor", "LightOn", component="lightSwitch"),
                                              call("apagon", "Accion", component="Eventos")],
                               switch_text="mensaje-luz")
    # The light comes on, then the power fails.
    furnishing.append(obj("apagon", components=[comp("Eventos", eventos=[
        {"tiempo": 2.5, "evento": [call("interruptor", "ApagarLuz", component="lightSwitch"),
                                   call("misiones", "MisionID", 3, "MisionManage")]}])]))
    # The inventory button tells the tutorial it was used.
    prefab.fields(objs, "boton-inventario", "Button")["on_click"].insert(
        0, call("tutorial", "ClearTutorialInventario", True, "tutorial"))
    # The key opens the back door alone: its entry names that leaf, and readies the lock once accepted.
    prefab.fields(objs, "entrada-llave", "llaveInventario")["idPuerta"] = house.door_name("atras")

    s = house.SPOTS
    looks = [look_object("foto", "Fotografia", (s["mesita-hall"][0], s["mesita-hall"][1] + 0.12, s["mesita-hall"][2]), 270,
                         False, [0.85, 0.8, 0.7], (0.3, 0.22, 0.02)),
             look_object("nota", "Nota", (s["mesa-sala"][0], s["mesa-sala"][1] + 0.01, s["mesa-sala"][2] + 0.2), 270, True,
                         [0.95, 0.93, 0.85], (0.22, 0.3, 0.01), [NOTE])]

    # A note on a post before the fallen tree.
    tips = prefab.tip_note("consejo-arbol", (7.2, G + 1.3, 342.0), [
        "A TREE HAS FALLEN ACROSS THE TRACK: CROUCH TO GET UNDER IT", "UN ÁRBOL CAYÓ SOBRE EL CAMINO: AGÁCHATE PARA PASAR",
        "НА ТРОПУ УПАЛО ДЕРЕВО: ПРИГНИСЬ, ЧТОБЫ ПРОЙТИ", "UMA ÁRVORE CAIU NA TRILHA: ABAIXE-SE PARA PASSAR",
        "EIN BAUM LIEGT ÜBER DEM WEG: DUCK DICH, UM DRUNTER DURCHZUKOMMEN",
        "UN ALBERO È CADUTO SUL SENTIERO: ABBASSATI PER PASSARE",
        "UN ARBRE EST TOMBÉ SUR LE CHEMIN : ACCROUPIS-TOI POUR PASSER", "一棵树倒在小路上：蹲下才能过去",
        "SEBUAH POHON TUMBANG DI JALAN: MERUNDUKLAH UNTUK LEWAT"],
        size=(0.4, 0.3, 0.03), zone_offset=(-1.5, -0.3, 2.5), yaw=180)
    tips.append(box("consejo-arbol-poste", (7.2, G + 0.75, 342.05), (0.12, 1.5, 0.12), (0.45, 0.35, 0.25), "bark"))
    ends = tips + [prefab.level_end_next("Cargando-2", (0, -50, 0), (1, 1, 1),
                                  ambience_ids=house.ATMOSPHERE_IDS)]
    route = [marker(i, p, name="Ruta") for i, p in ROUTE]
    # What the replays look at to use a door: the middle of its doorway, at eye height.
    route += [marker("mira-" + k, (d["pos"][0], d["pos"][1] + 1.5, d["pos"][2]), name="Mira") for k, d in house.DOORS.items()]

    valley = world.everything(glass=False) + world.window_panes(skip=[("n", world.KITCHEN_WINDOW["at"], 0)]) + \
        world.fallen_tree()
    settings = world.settings(fog_end=60)
    settings["layers"]["17"] = "Examinar"
    edge_lines, edge_hints = world.edge_hints()
    prefab.hud_add(objs, *edge_lines)
    objs += (story + ride() + parked_car() + valley + furnishing + items() + looks + ladder_and_window() + arrival()
             + way_to_the_house() + scares() + storm() + demon() + house.atmosphere() + ends + route + [restore]
             + edge_hints)
    wire_the_way(objs)
    objs += house_glow(objs)
    objs += house.house_noises(objs)
    objs += house.gutter_streams()
    objs += watcher_in_the_woods()
    objs += watched_by_the_doctor(objs)
    objs += gate_in_the_wind()
    objs += flash_on_the_road(objs)
    objs += kitchen_mouse()
    objs += doorbell(objs)
    # Nothing walks the navigation mesh in this level (the Doctor is only glimpsed).
    world.off_navigation(objs)
    prefab.settle_hud(objs)
    return {"settings": settings, "objects": objs}


def write_animators():
    import json
    from .common import ROOT
    for name, data in (("nivel1-van", van_animator()), ("nivel1-puerta", door_animator()),
                       ("nivel1-raton", mouse_animator()), ("nivel1-mandos", controls_animator()),
                       ("nivel1-interior", interior_animator())):
        (ROOT / "assets" / "animators" / (name + ".json")).write_text(json.dumps(data, indent=1) + "\n")
