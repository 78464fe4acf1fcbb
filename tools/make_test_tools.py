#!/usr/bin/env python3
"""Writes assets/scenes/test-tools.json: the items room (its player, HUD, inventory and tools, built by
make_test_items.py from test-room.json) with what the tools are used on made real: a photograph and a
note to examine, the axe stuck in a log, the barrel, the boarded passage, the horn's place and the
generator with its fuel inlet and cord, along the south side of the room, where the player starts.
Run from anywhere: python3 tools/make_test_tools.py
"""
import json
import pathlib
import runpy

HERE = pathlib.Path(__file__).resolve().parent
SCENES = HERE.parent / "assets" / "scenes"
items = runpy.run_path(str(HERE / "make_test_items.py"))
call, ui, rect, image, text, button = (items[k] for k in ("call", "ui", "rect", "image", "text", "button"))
message, find = items["message"], items["find"]
objs = [o for o in items["objs"] if o["id"] not in ("madera", "barril", "bocina", "generador")]
settings = items["settings"]
hud = find["hud"]
# Lit enough to see the row.
for o in objs:
    if o["id"] == "luz":
        o["components"][0]["fields"]["intensity"] = 0.5
settings.setdefault("render", {})["ambient"] = [0.15, 0.15, 0.16]
# The start faces the photograph, the first of the row.
for o in objs:
    if o["id"] == "player":
        o["position"] = [-9, 0, -10.75]

HUD_BUTTONS = ["boton-inventario", "boton-saltar", "boton-agachar", "boton-accion"]
Z, MZ = -10.0, -10.85  # the row of objects and of their markers, on the south side facing north

def box(color, emission=0.1, mesh="box"):
    return {"type": "MeshRenderer", "fields": {"mesh": mesh, "material": {
        "color": color, "emission": [c * emission for c in color] + [1]}}}

def marker(id, x):
    return {"id": id, "name": "Marcador", "position": [x, 0, MZ], "components": []}

def texts(entries, papel):
    return {"type": "Textos", "fields": {"textos": [dict(e, papel=papel) for e in entries]}}

def nine(ing, esp, rus, por, ale, ita, fra, chino, ind):
    return {"Ing": ing, "Esp": esp, "Rus": rus, "Por": por, "Ale": ale, "Ita": ita, "Fra": fra, "Chino": chino, "Ind": ind}

# ---- examining: the second camera, the viewing spot and the view's controls
# The renderer draws the main camera only: the viewing spot is held just in front of it, and the
# view's "second camera" is the state object shown while something is examined.
view_cam = {"id": "camara-vista", "name": "CamaraVista", "active": False, "components": []}
find["camara"].setdefault("children", []).append(
    {"id": "punto-vista", "name": "PuntoVista", "position": [0, 0.02, 0.36], "components": []})
objs.append(view_cam)
hud["children"] += [
    ui("arrastre", "ArrastreVista", (0, 0), (0, 0), [
        image([1, 1, 1, 0], raycast_target=True),
        {"type": "EventTrigger", "fields": {"triggers": [
            {"event": "drag", "callback": [call("vista-examen", "Drag", None, "CloseLookObject")]}]}}], active=False,
       anchor=(0.5, 0.5)),
    ui("vista-examen", "VistaBotones", (0, 0), (0, 0), [{"type": "CloseLookObject", "fields": {
        "comando": [{"id": "foto", "component": "LookObject"}, {"id": "nota", "component": "LookObject"}]}}], [
        ui("vista-cerrar", "Cerrar", (520, 300), (120, 60), [
            image([0.25, 0.1, 0.1, 0.9]), button([call("vista-examen", "Click", None, "CloseLookObject"), call("arrastre", "SetActive", False)])],
           [ui("vista-cerrar-texto", "Texto", (0, 0), (120, 60), [text("CLOSE", 22)])]),
        ui("vista-texto", "TextoLectura", (0, -250), (900, 120), [text("", 24, (0.95, 0.9, 0.8, 1))], active=False)],
       active=False),
    ui("lupa", "Lupa", (0, -120), (40, 40), [image([0.9, 0.9, 0.6, 0.5])]),
]
# The drag area fills the screen behind the close button.
find["arrastre"] = hud["children"][-3]
hud["children"][-3]["components"][0]["fields"].update({"anchor_min": [0, 0], "anchor_max": [1, 1]})

def picture(id):
    # What the photograph shows, on its face toward the viewer: a night sky, a field and a house.
    def part(k, pos, scale, color, z=-0.0115):
        return {"id": f"{id}-{k}", "name": k.capitalize(), "position": [pos[0], pos[1], z], "scale": [scale[0], scale[1], 0.002],
                "components": [box(color, 0.35)]}
    return [part("cielo", (0, 0.02), (0.26, 0.14), [0.18, 0.22, 0.35]), part("campo", (0, -0.07), (0.26, 0.05), [0.15, 0.3, 0.12]),
            part("casa", (0.05, -0.03), (0.07, 0.07), [0.35, 0.2, 0.12], -0.0135), part("luna", (-0.08, 0.06), (0.03, 0.03), [0.95, 0.95, 0.8], -0.0135)]

def look(id, name, x, read, color, size, entries=()):
    # The hand reaches, and its timeline stops at the touch until the object has flown back.
    reach = {"type": "InteractionObject", "fields": {"duration": 1.0, "events": [
        {"time": 0.35, "pause": True, "event": [call(id, "Show", None, "LookObject"), call("arrastre", "SetActive", True)]}]}}
    fields = {"Read": read, "posTarget": "punto-vista", "thisObj": id, "jugador": "player", "camara": "camara",
              "comando": "vista-examen", "camaraSecundaria": "camara-vista", "id": 0 if id == "foto" else 1,
              "lupa": "lupa", "boton": "vista-examen", "pick": id, "sonido": "sonido-juego",
              "layerToView": [id, f"{id}-malla"], "botones": HUD_BUTTONS}
    comps = [{"type": "BoxCollider", "fields": {"size": list(size)}},
             {"type": "Pick", "fields": {"LookObject": True, "pos": id, "camSecundaria": "cam-sec", "jugador": "player",
                                         "ik": "player", "limite": 0.55}},
             {"type": "LookObject", "fields": fields}, reach]
    if entries:
        comps.append(texts(entries, "vista-texto"))
    # On a stand at eye height.
    objs.append(items["pedestal"](f"{id}-pedestal", x, Z, 1.6))
    objs.append({"id": id, "name": name, "tag": "Look", "layer": "PickUp", "position": [x, 1.6 + size[1] / 2, Z],
                 "rotation": [0, 350, 0], "components": comps,
                 "children": [{"id": f"{id}-malla", "name": "Malla", "scale": list(size), "components": [box(color, 0.3)]},
                              *(picture(id) if id == "foto" else [])]})

look("foto", "Fotografia", -9, False, [0.85, 0.8, 0.7], (0.3, 0.22, 0.02))
look("nota", "Nota", -5.2, True, [0.95, 0.93, 0.85], (0.22, 0.3, 0.01), [nine(
    "Do not go out after dark. The generator is behind the shed: fuel first, then the cord.",
    "No salgas de noche. El generador está detrás del cobertizo: primero el combustible, luego la cuerda.",
    "Не выходи после темноты. Генератор за сараем: сначала топливо, потом шнур.",
    "Não saia depois de escurecer. O gerador está atrás do galpão: primeiro o combustível, depois a corda.",
    "Geh nach Einbruch der Dunkelheit nicht hinaus. Der Generator steht hinter dem Schuppen: erst Treibstoff, dann die Schnur.",
    "Non uscire dopo il buio. Il generatore è dietro il capanno: prima il carburante, poi la corda.",
    "Ne sors pas après la tombée de la nuit. Le générateur est derrière la remise : d'abord le carburant, puis le cordon.",
    "天黑后不要出去。发电机在棚子后面：先加燃料，再拉绳。",
    "Jangan keluar setelah gelap. Generator ada di belakang gudang: isi bahan bakar dulu, lalu tarik talinya.")])

# ---- the tap-mash button the axe's pull reads
hud["children"].append(ui("boton-tiempo", "BotonTiempo", (0, -200), (160, 160), [
    image([0.8, 0.3, 0.2, 0.85]), button([call("boton-tiempo", "click", None, "BotonTimeEvents")]),
    {"type": "BotonTimeEvents"}], [ui("boton-tiempo-texto", "Texto", (0, 0), (160, 40), [text("TAP!", 30)])],
    active=False))
for o in objs:
    if o["id"] == "libreria":
        o["components"][0]["fields"]["botonTimeEvent"] = {"id": "boton-tiempo", "component": "BotonTimeEvents"}

# ---- the stuck axe: pulled out, it goes into the inventory and arms the boards
axe_events = [
    [call("boton-tiempo", "SetActive", True), call("boton-tiempo", "HandleEjecutarBotonEvento", None, "BotonTimeEvents")],
    [call("boton-tiempo", "SetActive", False)],
    [call("hacha", "PickUp", None, "PickHacha"), call("madera", "Armar", "PickUp", "BreakWood")],
    [], [call("sonido-hacha-golpe", "SetActive", True)], []]
objs.append({"id": "tronco", "name": "Tronco", "position": [-1.5, 0.35, Z], "scale": [0.8, 0.7, 0.5],
             "components": [{"type": "BoxCollider"}, box([0.35, 0.24, 0.14])]})
objs.append(marker("hacha-clavada-pos", -1.5))
objs.append({"id": "hacha-clavada", "name": "HachaClavada", "tag": "Interactuar", "layer": "PickUp",
             "position": [-1.5, 0.95, Z], "rotation": [0, 0, 20],
             "components": [{"type": "BoxCollider", "fields": {"size": [0.12, 0.5, 0.12]}},
                            {"type": "hacha", "fields": {"jugador": "player", "Libreria": "libreria",
                                                         "pos": "hacha-clavada-pos", "tiempoPos": 0.4, "eventos": axe_events,
                                                         "botones": HUD_BUTTONS, "sonidoHacha": "sonido-hacha",
                                                         "ui": "hacha-clavada-ui"}}],
             "children": [{"id": "hacha-clavada-malla", "name": "Malla", "scale": [0.06, 0.5, 0.06],
                           "components": [box([0.5, 0.35, 0.2])]},
                          {"id": "hacha-clavada-cabeza", "name": "Cabeza", "position": [0.08, -0.2, 0], "scale": [0.18, 0.1, 0.03],
                           "components": [box([0.6, 0.6, 0.65])]},
                          {"id": "hacha-clavada-ui", "name": "Aviso", "position": [0, 0.4, 0], "components": []}]})
objs.append({"id": "sonido-hacha", "name": "SonidoEsfuerzo", "position": [-1.5, 1.2, Z],
             "components": [{"type": "AudioSource", "fields": {"clip": "player/breath-loop", "loop": True, "play_on_awake": False}},
                            {"type": "fadeSonidoUpdate", "fields": {"volMin": 0, "volMax": 0.8}}]})
objs.append({"id": "sonido-hacha-golpe", "name": "SonidoSacar", "active": False, "position": [-1.5, 1.0, Z],
             "components": [{"type": "AudioSource", "fields": {"clip": "doors/kick"}}]})
# The loose axe the scene hands over: a pick-up out of reach, under the floor.
for o in objs:
    if o["id"] == "hacha":
        o["position"] = [-1.5, -3, Z]

# ---- the barrel: the fuel can and the hose must both be there
barrel_msgs = [("texto-barril-0", "TextoBarrilNada", "It needs fuel and something to pour it with"),
               ("texto-barril-1", "TextoBarrilManguera", "The hose alone is no use: there is no fuel"),
               ("texto-barril-2", "TextoBarrilBidon", "There is fuel, but nothing to pour it with")]
hud["children"] += [message(*m) for m in barrel_msgs]
objs.append(marker("barril-pos", 0.5))
objs.append({"id": "barril", "name": "barril", "tag": "Interactuar", "layer": "PickUp", "position": [0.5, 0.5, Z],
             "components": [{"type": "BoxCollider", "fields": {"size": [0.6, 1.0, 0.6]}},
                            {"type": "barril", "fields": {"texto": [m[0] for m in barrel_msgs], "Libreria": "libreria",
                                                          "pos": "barril-pos", "botones": HUD_BUTTONS, "icon": "barril-icono"}},
                            {"type": "Eventos", "fields": {"eventos": [
                                {"tiempo": 0.5, "evento": [call("sonido-llenar", "SetActive", True)]},
                                {"tiempo": 9.0, "evento": [call("sonido-llenar", "SetActive", False)]}]}}],
             "children": [{"id": "barril-malla", "name": "Malla", "scale": [0.6, 1.0, 0.6], "components": [box([0.25, 0.3, 0.35])]},
                          {"id": "barril-icono", "name": "Icono", "position": [0, 0.7, 0], "scale": [0.1, 0.1, 0.1],
                           "components": [box([0.9, 0.8, 0.2], 0.8)]}]})
objs.append({"id": "sonido-llenar", "name": "SonidoLlenar", "active": False, "position": [0.5, 1, Z],
             "components": [{"type": "AudioSource", "fields": {"clip": "machines/fuel-pour", "loop": True}}]})
# Taking the fuel can or the hose tells the barrel.
for o in objs:
    if o["id"] in ("bidon", "manguera"):
        method = "RecibirBidon" if o["id"] == "bidon" else "RecibirManguera"
        tl = next(c for c in o["components"] if c["type"] == "InteractionObject")
        tl["fields"]["events"][0]["event"].append(call("barril", method, True, "barril"))

# ---- the boarded passage: untagged until the axe is in the inventory
BOARDS = (-0.5, 0.0, 0.5)   # the boards' heights on the passage, bottom to top


def key(t, v):
    return {"time": t, "value": v}


def boards_animator():
    """The boards' "madera": 1 the first strike cracks the middle one, 2 the second sends all three down
    (the passage's events hide them once they lie on the floor)."""
    fallen = [([0.05, -1.15, -0.25], [84, 8, 4]), ([-0.1, -1.1, -0.45], [80, -12, -6]), ([0.15, -1.05, -0.7], [86, 20, 3])]
    def board(k, position, rotation):
        return {"path": "Tabla%d" % k, "position": position, "rotation": rotation}
    still = [board(k, [key(0, [0, y, 0]), key(1, [0, y, 0])], [key(0, [0, 0, 0]), key(1, [0, 0, 0])])
             for k, y in enumerate(BOARDS)]
    cracked = [board(1, [key(0, [0, 0, -0.03]), key(1, [0, 0, -0.03])], [key(0, [0, 0, 4]), key(1, [0, 0, 4])])]
    hit = [board(1, [key(0, [0, 0, 0]), key(0.4, [0, 0, -0.05]), key(1, [0, 0, -0.03])],
                 [key(0, [0, 0, 0]), key(0.3, [0, 0, 9]), key(0.6, [0, 0, 1]), key(1, [0, 0, 4])])]
    down = [board(k, [key(0, [0, y, 0]), key(0.35, [p[0] * 0.5, y + 0.08, p[2] * 0.6]), key(1, p)],
                  [key(0, [0, 0, 0]), key(1, r)]) for k, (y, (p, r)) in enumerate(zip(BOARDS, fallen))]
    lying = [board(k, [key(0, p), key(1, p)], [key(0, r), key(1, r)]) for k, (p, r) in enumerate(fallen)]
    to = lambda state, n: {"to": state, "duration": 0, "conditions": [{"parameter": "madera", "mode": "equals", "value": n}]}
    return {"name": "tablas", "parameters": [{"name": "madera", "type": "int", "default": 0}], "layers": [{
        "name": "Base", "default_state": "enteras", "states": [
            {"name": "enteras", "length": 1.0, "loop": True, "tracks": still, "transitions": [to("golpe", 1), to("caen", 2)]},
            {"name": "golpe", "length": 0.5, "tracks": hit, "transitions": [{"to": "rajadas", "exit_time": 1, "duration": 0}]},
            {"name": "rajadas", "length": 1.0, "loop": True, "tracks": cracked, "transitions": [to("caen", 2)]},
            {"name": "caen", "length": 0.9, "tracks": down, "transitions": [{"to": "caidas", "exit_time": 1, "duration": 0}]},
            {"name": "caidas", "length": 1.0, "loop": True, "tracks": lying}]}]}


def horn_animator():
    """The horn's "put": pressed home onto its bracket in the time the horn's scene gives it."""
    body = {"path": "Cuerpo", "position": [key(0, [0, -0.04, -0.22]), key(0.5, [0, 0.01, -0.06]), key(1, [0, 0, 0])],
            "rotation": [key(0, [0, 0, 30]), key(0.5, [0, 0, 6]), key(1, [0, 0, 0])]}
    rest = {"path": "Cuerpo", "position": [key(0, [0, 0, 0]), key(1, [0, 0, 0])], "rotation": [key(0, [0, 0, 0]), key(1, [0, 0, 0])]}
    return {"name": "bocina", "parameters": [], "layers": [{"name": "Base", "default_state": "puesta", "states": [
        {"name": "puesta", "length": 1.0, "loop": True, "tracks": [rest]},
        {"name": "put", "length": 1.7, "tracks": [body], "transitions": [{"to": "puesta", "exit_time": 1, "duration": 0}]}]}]}


for data in (boards_animator(), horn_animator()):
    (HERE.parent / "assets" / "animators" / (data["name"] + ".json")).write_text(json.dumps(data, indent=1) + "\n")

objs.append(marker("madera-pos", 2.5))
objs.append({"id": "madera", "name": "madera", "tag": "Untagged", "layer": "PickUp", "position": [2.5, 1.2, Z],
             "components": [{"type": "BoxCollider", "fields": {"size": [1.0, 1.6, 0.1]}},
                            {"type": "BreakWood", "fields": {"madera": "madera", "Libreria": "libreria", "pos": "madera-pos",
                                                             "botones": HUD_BUTTONS, "eventos": [
                                [], [call("madera-tablas", "SetActive", False), call("madera", "Armar", "Untagged", "BreakWood")],
                                [], [call("sonido-golpe", "SetActive", False), call("sonido-golpe", "SetActive", True)], []]}}],
             "children": [{"id": "madera-tablas", "name": "Tablas", "components": [{"type": "Animator", "fields": {
                 "controller": "tablas"}}], "children": [
                 {"id": f"madera-tabla-{k}", "name": f"Tabla{k}", "position": [0, y, 0], "scale": [1.0, 0.2, 0.06],
                  "components": [box([0.45, 0.3, 0.15])]} for k, y in enumerate(BOARDS)]}]})
objs.append({"id": "sonido-golpe", "name": "SonidoGolpe", "active": False, "position": [2.5, 1.2, Z],
             "components": [{"type": "AudioSource", "fields": {"clip": "doors/kick"}}]})

# ---- the horn's place: armed when the horn is taken
objs.append(marker("bocina-pos", 4.5))
objs.append({"id": "bocina", "name": "bocina", "tag": "Untagged", "layer": "PickUp", "position": [4.5, 1.2, Z],
             "components": [{"type": "BoxCollider", "fields": {"size": [0.3, 0.3, 0.1]}},
                            {"type": "bocina", "fields": {"Libreria": "libreria", "Bocina": "bocina-puesta", "pos": "bocina-pos",
                                                          "botones": HUD_BUTTONS, "icon": "bocina-icono",
                                                          "eventos": [[], [], [], [], [], [], []]}},
                            {"type": "Eventos", "fields": {"eventos": [{"tiempo": 1.0, "evento": [call("sonido-juego", "SoundPick", 0.5, "soundGame")]}]}}],
             "children": [{"id": "bocina-soporte", "name": "Soporte", "scale": [0.3, 0.3, 0.1], "components": [box([0.35, 0.35, 0.3])]},
                          {"id": "bocina-puesta", "name": "Bocina", "active": False, "position": [0, 0.05, -0.1],
                           "components": [{"type": "Animator", "fields": {"controller": "bocina"}}],
                           "children": [{"id": "bocina-puesta-cuerpo", "name": "Cuerpo", "scale": [0.15, 0.12, 0.15],
                                         "components": [box([0.9, 0.75, 0.2], 0.3)]}]},
                          {"id": "bocina-icono", "name": "Icono", "position": [0, 0.3, 0], "scale": [0.08, 0.08, 0.08],
                           "components": [box([0.9, 0.8, 0.2], 0.8)]}]})

# ---- the generator: fuel into the inlet (armed by taking the fuel can), then the cord (armed by the fuel)
objs.append(marker("generador-gas-pos", -8.1))
objs.append(marker("generador-pos", -7.3))
objs.append({"id": "generador-modelo", "name": "Generador", "position": [-7.6, 0, Z - 0.1], "rotation": [0, 180, 0], "scale": [1.3, 1.3, 1.3],
             "components": [{"type": "Animator"}, {"type": "BoxCollider", "fields": {"size": [0.9, 0.8, 0.6], "center": [0, 0.4, 0]}},
                            box([0.75, 0.55, 0.1], 0.15, "meshes/props/generator.obj")]})
objs.append({"id": "generador-gas", "name": "GeneradorGas", "tag": "Untagged", "layer": "PickUp", "position": [-7.95, 1.15, Z],
             "components": [{"type": "BoxCollider", "fields": {"size": [0.45, 0.35, 0.45]}},
                            {"type": "GeneradorGas", "fields": {"Libreria": "libreria", "pos": "generador-gas-pos",
                                                                "botones": HUD_BUTTONS, "icon": "generador-gas-icono"}},
                            {"type": "Eventos", "fields": {"eventos": [
                                {"tiempo": 0.4, "evento": [call("sonido-gas", "SetActive", True)]},
                                {"tiempo": 3.4, "evento": [call("sonido-gas", "SetActive", False),
                                                           call("generador-gas", "Armar", "Untagged", "GeneradorGas"),
                                                           call("generador", "Armar", "Interactuar", "generador")]}]}}],
             "children": [{"id": "generador-gas-tapa", "name": "Tapa", "scale": [0.1, 0.06, 0.1], "components": [box([0.15, 0.15, 0.15])]},
                          {"id": "generador-gas-icono", "name": "Icono", "position": [0, 0.25, 0], "scale": [0.08, 0.08, 0.08],
                           "components": [box([0.9, 0.8, 0.2], 0.8)]}]})
objs.append({"id": "sonido-gas", "name": "SonidoGas", "active": False, "position": [-7.95, 1, Z],
             "components": [{"type": "AudioSource", "fields": {"clip": "machines/fuel-pour", "loop": True}}]})
objs.append({"id": "generador", "name": "Cuerda", "tag": "Untagged", "layer": "PickUp", "position": [-7.2, 0.75, Z - 0.05],
             "components": [{"type": "BoxCollider", "fields": {"size": [0.4, 0.4, 0.4]}},
                            {"type": "generador", "fields": {
                                "Libreria": "libreria", "pos": "generador-pos", "gen": "generador-modelo", "botones": HUD_BUTTONS,
                                "icon": "generador-icono", "botonGen": {"id": "barra-generador", "component": "botonGenerador"},
                                "clip": ["doors/drawer-open-1", "doors/locked-1", "ui/click", "ui/click", "machines/generator"],
                                "eventos": [[], [], [], [call("sonido-motor", "SetActive", True),
                                                         call("generador", "Armar", "Untagged", "generador")],
                                            [call("sonido-motor", "SetActive", True)]],
                                "misiones": [[], []]}}],
             "children": [{"id": "generador-cuerda", "name": "Tirador", "scale": [0.12, 0.04, 0.04], "components": [box([0.1, 0.1, 0.1])]},
                          {"id": "generador-icono", "name": "Icono", "position": [0, 0.25, 0], "scale": [0.08, 0.08, 0.08],
                           "components": [box([0.9, 0.8, 0.2], 0.8)]}]})
objs.append({"id": "sonido-motor", "name": "SonidoMotor", "active": False, "position": [-7.6, 0.5, Z],
             "components": [{"type": "AudioSource", "fields": {"clip": "machines/generator", "loop": True}}]})
# The fuel can waits on a stand left of the start, the generator stands right of it.
for o in objs:
    if o["id"] == "bidon":
        o["position"] = [-9.9, o["position"][1], Z - 0.2]
        o["components"][0]["fields"]["size"] = [0.4, 0.5, 0.4]  # easy to reach for
    if o["id"] == "bidon-pedestal":
        o["position"] = [-9.9, o["position"][1], Z - 0.2]
# Taking the fuel can arms the inlet.
for o in objs:
    if o["id"] == "bidon":
        tl = next(c for c in o["components"] if c["type"] == "InteractionObject")
        tl["fields"]["events"][0]["event"].append(call("generador-gas", "Armar", "Interactuar", "GeneradorGas"))
    if o["id"] == "bocina-suelta":
        tl = next(c for c in o["components"] if c["type"] == "InteractionObject")
        tl["fields"]["events"][0]["event"].append(call("bocina", "Armar", "Interactuar", "bocina"))

# The timing bar: a tap anywhere on it stops the marker.
hud["children"].append(ui("barra-generador", "BarraGenerador", (0, -150), (360, 60), [
    image([1, 1, 1, 0], raycast_target=True), button([call("barra-generador", "click", None, "botonGenerador")]),
    {"type": "botonGenerador"}], [
    ui("barra", "Barra", (0, 0), (320, 24), [image([0.2, 0.2, 0.2, 0])], [
        ui("barra-marca", "Marca", (-150, 0), (14, 44), [image([1, 1, 1, 0])])]),
    ui("barra-centro", "Centro", (0, 0), (66, 24), [image([0.3, 0.6, 0.3, 0.25])])]))

with open(SCENES / "test-tools.json", "w") as f:
    json.dump({"settings": settings, "objects": objs}, f, indent=1, ensure_ascii=False)
    f.write("\n")
