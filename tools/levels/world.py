"""The valley the three levels share: terrain, the road, the house, the woodshed, the barn and the gas
station, with the places the levels wire their components to.

Y up, metres. The valley floor is at GROUND. The road runs north-south at x = ROAD_X; the house stands
east of it (x 52..66, z 160..172, front door north), the barn south-east (x 118..136, z 92..108), the
gas station by the road in the south (z 0..30). Floors that the enemies walk on are navigation-static;
the open terrain is not (it would make the navigation mesh huge and slow to build).
"""
from .common import box, call, comp, marker, obj, rect, shape

GROUND = 27.6

# ---- the level settings ------------------------------------------------------------------------------

LAYERS = {"8": "Suelo", "9": "Puerta", "10": "PickUp", "11": "Mueble", "12": "Pared", "13": "Estante",
          "14": "Obstaculo", "15": "Escondite", "16": "Jugador", "18": "Vista", "19": "Enemigo", "20": "Consejo",
          "21": "Borde", "22": "MarcaPuerta", "23": "Toque"}
# "Toque": what only a tap on the screen reaches (the wreck's way out), never the action button's ray.


def settings(fog_end=60):
    """Night: a dark blue ambient, thick fog, a navigation mesh for the enemies."""
    return {"layers": dict(LAYERS),
            "render": {"ambient": [0.05, 0.06, 0.1], "fog": True, "fog_color": [0.015, 0.02, 0.035],
                       "fog_start": 4, "fog_end": fog_end},
            "navigation": {"agent_radius": 0.3, "agent_height": 1.8, "cell_size": 0.15, "cell_height": 0.05}}


# ---- the storm -----------------------------------------------------------------------------------------

# A flash with its roll once a minute. The clock waits exactly this long: a spread would draw on the
# one random generator the enemies' patrols draw on too, and move them.
STORM_EVERY = 60.0


def lightning(id_="tormenta", at=(40, GROUND + 30, 250), pos="player", cloud=(60, 3, 25), bolt=(0.4, 30, 0.4),
              spread=(25, 60)):
    """The lightning over the valley (`rayo`): cloud, bolt, aim and light, a roll of thunder with each
    flash. Its own loop is off; storm() times it."""
    def curve(*keys):
        return [list(k) for k in keys]
    return obj(id_, "Rayo", position=list(at), components=[
        comp("AudioSource", clip="ambience/thunder-1", volume=0.8, play_on_awake=False, spatial_blend=0),
        comp("rayo", **{"auto": False}, intervaloTiempo=[0, 0], tiempo=[1.2, 2.0], minMaxDistance=list(spread),
             ShowRayo=True, pos=pos, jugador="player", camara="camara", mallas=["box"],
             sonido=["ambience/thunder-1", "ambience/thunder-2", "ambience/thunder-3"],
             rayoMat={"color": [0.9, 0.92, 1.0], "emission": [2, 2, 2.4]},
             nubeMat={"color": [0.35, 0.35, 0.45], "emission": [0.6, 0.6, 0.8]},
             curvaRayo=curve((0, 0), (0.2, 1), (1, 1)), curvaNube=curve((0, 0), (0.3, 1), (1, 0.2)),
             curvaParpadeo=curve((0, 1), (0.5, 0.3), (1, 1), (1.5, 0.4), (2, 1), (4, 0.2)),
             curvaParpadeoLuz=curve((0, 0), (0.08, 2.2), (0.2, 0.6), (0.3, 1.8), (0.6, 0.4), (1, 0)))],
        children=[obj(id_ + "-nube", scale=list(cloud), components=[comp("MeshRenderer", mesh="box")]),
                  obj(id_ + "-rayo", scale=list(bolt), components=[comp("MeshRenderer", mesh="box")]),
                  obj(id_ + "-mira"),
                  obj(id_ + "-luz", rotation=[50, 200, 0], components=[
                      comp("Light", type="directional", color=[0.75, 0.8, 1.0], intensity=0)])])


def storm(bolt):
    """The lightning object `bolt` (a `rayo`) as a storm a player can bear: its own quick loop off; a
    clock (RandomSound) every STORM_EVERY seconds plays the crack at the player and at once flashes the
    valley (`trueno`: light, the fog drawn in, a burst of spray) and the bolt with its roll.
    Returns [bolt, thunder, clock]."""
    bid = bolt["id"]
    for c in bolt["components"]:
        if c["type"] == "rayo":
            c["fields"]["auto"] = False
    thunder = obj("trueno", "Trueno", position=list(bolt.get("position", [0, GROUND + 20, 0])), components=[
        comp("trueno", luz={"id": "trueno-luz", "component": "Light"})], children=[
        obj("trueno-chispas", components=[comp("ParticleSystem", play_on_awake=False)]),
        obj("trueno-luz", rotation=[60, 210, 0], components=[
            comp("Light", type="directional", color=[0.8, 0.85, 1.0], intensity=0)])])
    clock = obj("tormenta-reloj", "RelojTormenta", components=[
        comp("RandomSound", timeInterval=STORM_EVERY, noRandomTimeInterval=True, volume=0.7, sonido=["ambience/lightning"],
             jugador="player",
             evento=[call("trueno", "HandleThunder", component="trueno"), call(bid, "HandleRelampago", True, "rayo")]),
        comp("onEnable", eventos=[[call("tormenta-reloj", "HandleEjecutar", component="RandomSound")]])])
    return [bolt, thunder, clock]


MOON = 0.22   # the moonlight's intensity outdoors; indoors it fades to INDOOR_MOON (no shadows keep it out)
INDOOR_MOON = 0.025


def moon():
    return obj("luz", "Luna", rotation=[55, 30, 0],
               components=[comp("Light", type="directional", intensity=MOON, color=[0.5, 0.58, 0.85]),
                           comp("fadeLigth", luz={"id": "luz", "component": "Light"}, velocidad=0.5)])


# ---- walls with openings -------------------------------------------------------------------------------

WALL = [0.55, 0.52, 0.48]
OUTER = [0.42, 0.4, 0.38]
THICK = 0.2


def door_opening(at, width=0.9, top=2.1):
    return (at, width, 0.0, top)


def window_opening(at, width=1.0, sill=0.9, top=2.0):
    return (at, width, sill, top)


def wall(id_, fixed, a, b, axis, y0, height, openings=(), tex="plaster", color=WALL, thick=THICK, nav=True):
    """A straight wall from a to b along x (axis "x", at z = fixed) or along z (at x = fixed), bottom at
    y0, cut by openings (centre along the wall, width, bottom and top above y0)."""
    parts = []

    def piece(k, p, q, lo, hi):
        if q - p < 0.01 or hi - lo < 0.01:
            return
        mid, h = (p + q) / 2, hi - lo
        if axis == "x":
            pos, scale = (mid, y0 + lo + h / 2, fixed), (q - p, h, thick)
        else:
            pos, scale = (fixed, y0 + lo + h / 2, mid), (thick, h, q - p)
        parts.append(box("%s-%d" % (id_, k), pos, scale, color, tex, layer="Pared", nav=nav))

    cuts = sorted(openings)
    at, k = a, 0
    for centre, width, lo, hi in cuts:
        p, q = centre - width / 2, centre + width / 2
        piece(k, at, p, 0, height); k += 1
        piece(k, p, q, 0, lo); k += 1
        piece(k, p, q, hi, height); k += 1
        at = q
    piece(k, at, b, 0, height)
    return parts


def floor(id_, x0, x1, z0, z1, y, tag="wood", tex="wood-planks", color=(0.75, 0.65, 0.55), thick=0.2, nav=True):
    """A floor slab whose top is at y."""
    return box(id_, ((x0 + x1) / 2, y - thick / 2, (z0 + z1) / 2), (x1 - x0, thick, z1 - z0), color, tex,
               layer="Suelo", tag=tag, nav=nav)


def stairs(id_, x_low, x_high, z0, z1, y_low, y_high, tag="wood"):
    """A straight flight as a ramp (the controller climbs it like a slope), rising along x."""
    import math
    run, rise = x_high - x_low, y_high - y_low
    length = math.hypot(run, rise)
    angle = math.degrees(math.atan2(rise, abs(run)))
    # Rotating about z tips +x up for a positive angle; a flight rising toward -x tips the other way.
    roll = angle if run > 0 else -angle
    return box(id_, ((x_low + x_high) / 2, (y_low + y_high) / 2 - 0.1, (z0 + z1) / 2), (length, 0.2, z1 - z0),
               (0.6, 0.5, 0.42), "wood-planks", layer="Suelo", tag=tag, rot=(0, 0, roll), nav=True)


# ---- the terrain and the road ----------------------------------------------------------------------------

ROAD_X = -10.0
ROAD_WIDTH = 7.0
ROAD_Z = (-110.0, 476.0)


def terrain():
    g = GROUND
    out = [
        box("terreno", (60, g - 0.5, 200), (700, 1, 700), (0.55, 0.62, 0.5), "grass", (200, 200), layer="Suelo",
            tag="tierra"),
        box("carretera", (ROAD_X, g - 0.48, (ROAD_Z[0] + ROAD_Z[1]) / 2), (ROAD_WIDTH, 1, ROAD_Z[1] - ROAD_Z[0]),
            (0.7, 0.7, 0.72), "asphalt", (2, 150), layer="Suelo", tag="concreto"),
    ]
    # A dirt track from the roadside where the car parks down to the house's gate: paler than the grass,
    # so the candle finds it.
    for k, (a, b) in enumerate(zip(TRACK, TRACK[1:])):
        out.append(track_piece("camino-%d" % k, a, b, color=(0.85, 0.78, 0.66)))
    # The house's yard and the way to the barn (navigation-static: the Doctor leaves the house).
    out.append(box("patio-casa", (59, g - 0.49, 166), (40, 1, 36), (0.5, 0.56, 0.45), "grass", (12, 12),
                   layer="Suelo", tag="tierra", nav=True))
    out.append(track_piece("camino-granero", (66.0, 160.0), (138.0, 88.0), width=3.0, nav=True))
    out.append(box("patio-granero", (131, g - 0.49, 95), (44, 1, 40), (0.55, 0.52, 0.45), "gravel", (14, 14),
                   layer="Suelo", tag="grava", nav=True))
    return out


# Bends of the track from the parked car to the house's gate (x, z).
TRACK = [(-5.0, 368.0), (6.0, 330.0), (20.0, 280.0), (38.0, 230.0), (55.0, 195.0), (59.0, 184.0)]


def track_piece(id_, a, b, width=2.6, nav=False, color=(0.6, 0.55, 0.5)):
    import math
    dx, dz = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dz) + width
    yaw = math.degrees(math.atan2(dx, dz))
    return box(id_, ((a[0] + b[0]) / 2, GROUND - 0.485, (a[1] + b[1]) / 2), (width, 1, length), color,
               "gravel", (1, length / 2), layer="Suelo", tag="grava", rot=(0, yaw, 0), nav=nav)


# Lanterns on posts along the track, each within sight of the next through the fog: at its head by the
# road, at the fallen tree, at two bends and at the gate (x, z).
# Each stands two metres or more off the track's middle, where a walker does not run into it.
LANTERNS = [(-2.6, 369.5), (7.6, 338.5), (22.6, 279.3), (39.9, 231.0), (56.0, 186.5)]


def track_guides():
    """What shows the track at night: white-capped posts along both its edges, and the lanterns."""
    import math
    out = []
    k = 0
    for a, b in zip(TRACK, TRACK[1:]):
        dx, dz = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dz)
        nx, nz = dz / length, -dx / length    # the track's right-hand side
        t = 4.0
        while t < length - 2.0:
            f = t / length
            for side in (-1, 1):
                x, z = a[0] + dx * f + side * 1.9 * nx, a[1] + dz * f + side * 1.9 * nz
                # No collider: a post must not catch a player who walks the edge.
                out.append(box("poste-camino-%d" % k, (x, GROUND + 0.35, z), (0.1, 0.7, 0.1), (0.5, 0.42, 0.34), "bark",
                               collider=False, children=[obj("poste-camino-%d-tapa" % k, position=[0, 0.45, 0],
                                                             scale=[1.2, 0.12, 1.2], components=[comp(
                                                                 "MeshRenderer", mesh="box", material={
                                                                     "color": [0.95, 0.95, 0.9],
                                                                     "emission": [0.35, 0.35, 0.32]})])]))
                k += 1
            t += 9.0
    for n, (x, z) in enumerate(LANTERNS):
        out += lantern("farol-%d" % n, (x, GROUND, z))
    return out


def post_collider(id_, foot, height, radius=0.08):
    """A thin post's collider, round: a walker who brushes it slides past instead of stopping dead on a
    flat face."""
    return obj(id_, position=[foot[0], foot[1] + height / 2, foot[2]],
               components=[comp("CapsuleCollider", radius=radius, height=height)])


def lantern(id_, pos, height=1.9, range_=9.0):
    """A lit lantern hung on a post: its glass glows through the fog, its light falls round the post."""
    x, y, z = pos
    # The foot is what the objective arrow points at: the arrow stands over it, clear of the glow.
    return [marker(id_ + "-pie", (x, y + 0.4, z)),
            box(id_ + "-poste", (x, y + height / 2, z), (0.14, height, 0.14), (0.45, 0.36, 0.28), "wood-planks",
                tscale=(1, 1), collider=False),
            post_collider(id_ + "-poste-col", (x, y, z), height),
            box(id_, (x, y + height + 0.05, z + 0.16), (0.22, 0.3, 0.22), (0.8, 0.45, 0.15), collider=False,
                emission=[2.2, 0.9, 0.25], lit=False,
                children=[obj(id_ + "-luz", position=[0, 0.2, 0], components=[
                    comp("Light", type="point", range=range_, intensity=2.4, color=[1, 0.72, 0.4])])])]


# ---- the valley's edge ---------------------------------------------------------------------------------

# Where the valley closes (x0, x1, z0, z1): a bank of rising ground all round, too steep to climb, and
# across the road at either end the trees the storm brought down.
VALLEY = (-40.0, 185.0, -115.0, 480.0)
EDGE_LAYER = "Borde"


def edges():
    """The valley's edge: an unseen wall on layer "Borde" along each side (what stops a player and what
    the boundary hints look for), the bank rising behind it, and the fallen trees on the road."""
    import math
    x0, x1, z0, z1 = VALLEY
    slope, run = math.radians(38.0), 30.0
    lift = run / 2 * math.sin(slope) - 0.5 * math.cos(slope)    # the bank's centre above its foot
    reach = run / 2 * math.cos(slope) + 0.5 * math.sin(slope)   # and beyond it
    spare = 2 * run                                              # the banks overlap at the corners
    out = []
    for side, (fixed, out_dir, a, b) in {"n": (z1, 1, x0, x1), "s": (z0, -1, x0, x1),
                                         "e": (x1, 1, z0, z1), "o": (x0, -1, z0, z1)}.items():
        mid, length = (a + b) / 2, b - a
        if side in "ns":
            wall_pos, wall_size = (mid, GROUND + 6, fixed + out_dir * 0.5), (length + 2, 12, 1)
            bank_pos, bank_size = (mid, GROUND + lift, fixed + out_dir * reach), (length + spare, 1, run)
            rot = (-out_dir * math.degrees(slope), 0, 0)
        else:
            wall_pos, wall_size = (fixed + out_dir * 0.5, GROUND + 6, mid), (1, 12, length + 2)
            bank_pos, bank_size = (fixed + out_dir * reach, GROUND + lift, mid), (run, 1, length + spare)
            rot = (0, 0, out_dir * math.degrees(slope))
        out.append(box("borde-%s" % side, wall_pos, wall_size, render=False, layer=EDGE_LAYER))
        out.append(box("borde-%s-loma" % side, bank_pos, bank_size, (0.42, 0.5, 0.38), "grass",
                       (max(bank_size[0], bank_size[2]) / 3.5, run / 3.5), collider=False, rot=rot))
    # The road runs into the fallen trees at both ends.
    for side, z, yaw in (("n", z1 - 7.0, 10), ("s", z0 + 8.0, 160)):
        for k, (dx, dz, dyaw) in enumerate([(-1.0, 0.0, 0), (2.5, 2.2, 25)]):
            x, zz, y_ = ROAD_X + dx, z + dz, yaw + dyaw
            out.append(shape("arbol-corte-%s-%d" % (side, k), "meshes/outside/tree-%d.obj" % (2 + k),
                             (x, GROUND + 0.5, zz), (1.2, 1.2, 1.2), tex="bark", tscale=(1, 2), rotation=[0, y_, 88]))
            out.append(box("arbol-corte-%s-%d-tronco" % (side, k), (x, GROUND + 0.6, zz), (9, 0.8, 0.8), render=False,
                           rot=(0, y_ - 90, 0)))
    return out


def edge_hints(control="player", message_box=((0, 120), (1100, 60))):
    """The boundary hints of a level: `limite` strips along the inside of every side (looking at the edge
    from within reach shows its line), and a `Limite` line across the road before each roadblock. Returns
    (HUD lines, scene objects); the lines say it in the player's language and hide themselves."""
    x0, x1, z0, z1 = VALLEY
    pos, size = message_box

    def line(id_, texts):
        keys = ["Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"]
        return obj(id_, active=False, components=[
            rect(pos, size), comp("Text", text=texts[0], font_size=26, alignment="middle_center",
                                  color=[1, 0.9, 0.75, 1], raycast_target=False),
            comp("Textos", textos=[dict(zip(keys, texts), papel={"id": id_, "component": "Text"})]),
            comp("onEnable", eventos=[[call(id_, "Accion", component="Eventos")]]),
            comp("Eventos", eventos=[{"tiempo": 3.5, "evento": [call(id_, "SetActive", False)]}])])
    hud = [line("mensaje-borde", EDGE_TEXTS["borde"]), line("mensaje-corte", EDGE_TEXTS["corte"])]
    strip = 5.0
    zones = []
    for side, (cx, cz, sx, sz) in {
            "n": ((x0 + x1) / 2, z1 - strip / 2, x1 - x0, strip), "s": ((x0 + x1) / 2, z0 + strip / 2, x1 - x0, strip),
            "e": (x1 - strip / 2, (z0 + z1) / 2, strip, z1 - z0), "o": (x0 + strip / 2, (z0 + z1) / 2, strip, z1 - z0)}.items():
        zones.append(obj("limite-%s" % side, "Limite", position=[cx, GROUND + 1.5, cz], components=[
            comp("BoxCollider", size=[sx, 3, sz], is_trigger=True),
            comp("limite", mensaje="mensaje-borde", control=control, layerView=[EDGE_LAYER])]))
    for side, z in (("n", z1 - 13.0), ("s", z0 + 14.0)):
        id_ = "linea-corte-%s" % side
        zones.append(obj(id_, "LineaCorte", components=[
            comp("Limite", mensaje="mensaje-corte", layer=["Jugador"], MaxTime=10, lineCast=[id_ + "-a", id_ + "-b"]),
            comp("onEnable", eventos=[[call(id_, "Ejecutar", component="Limite")]])], children=[
            marker(id_ + "-a", (ROAD_X - 6.0, GROUND + 0.8, z)), marker(id_ + "-b", (ROAD_X + 6.0, GROUND + 0.8, z))]))
    return hud, zones


EDGE_TEXTS = {
    "borde": ["THE GROUND RISES TOO STEEPLY HERE. I SHOULD TURN BACK",
              "AQUÍ EL TERRENO ES DEMASIADO EMPINADO. MEJOR ME VUELVO",
              "ЗДЕСЬ СЛИШКОМ КРУТОЙ СКЛОН. ЛУЧШЕ ВЕРНУТЬСЯ",
              "AQUI O TERRENO É ÍNGREME DEMAIS. MELHOR VOLTAR",
              "HIER IST ES ZU STEIL. ICH SOLLTE UMKEHREN",
              "QUI IL TERRENO È TROPPO RIPIDO. MEGLIO TORNARE INDIETRO",
              "LA PENTE EST TROP RAIDE ICI. JE DEVRAIS FAIRE DEMI-TOUR",
              "这里的坡太陡了。我该回去了",
              "TANAH DI SINI TERLALU CURAM. SEBAIKNYA AKU KEMBALI"],
    "corte": ["TREES DOWN ACROSS THE ROAD. THERE IS NO WAY THROUGH",
              "HAY ÁRBOLES CAÍDOS SOBRE LA CARRETERA. NO SE PUEDE PASAR",
              "ДОРОГУ ПЕРЕГОРОДИЛИ ПОВАЛЕННЫЕ ДЕРЕВЬЯ. ЗДЕСЬ НЕ ПРОЙТИ",
              "HÁ ÁRVORES CAÍDAS NA ESTRADA. NÃO DÁ PARA PASSAR",
              "BÄUME LIEGEN QUER ÜBER DER STRASSE. HIER KOMMT MAN NICHT DURCH",
              "CI SONO ALBERI CADUTI SULLA STRADA. NON SI PASSA",
              "DES ARBRES SONT TOMBÉS SUR LA ROUTE. IMPOSSIBLE DE PASSER",
              "倒下的树挡住了道路。过不去",
              "POHON-POHON TUMBANG MENUTUP JALAN. TIDAK BISA LEWAT"],
}


# The self-driving car's route in level 1: from the north down the road to the roadside spot.
CAR_START = (ROAD_X + 1.6, GROUND, 455.0)
CAR_PARK = (-16.49, 28.11, 370.70)
CAR_PARK_YAW = 47.2


def fallen_tree():
    """Across the track: crawl under it (its trunk leaves about a metre of head room)."""
    x, z = 5.0, 336.0
    return [
        shape("arbol-caido", "meshes/outside/tree-2.obj", (x, GROUND + 1.15, z), (1, 1, 1), tex="bark",
              tscale=(1, 2), rotation=[0, 20, 88]),
        box("arbol-caido-tronco", (x, GROUND + 1.35, z), (7, 0.5, 0.5), render=False, rot=(0, -70, 0)),
    ]


def trees():
    """Woods along the road and around the house; a few stand close enough to shelter the car."""
    import random
    rnd = random.Random(7)
    out = []
    k = 0
    for z in range(-60, 470, 9):
        for side in (-1, 1):
            x = ROAD_X + side * (8 + rnd.random() * 10)
            if abs(z - 370) < 12 and side < 0:
                continue  # the parking spot stays clear
            if -10 < z < 45 and side > 0:
                continue  # the gas station
            if off_track(x, z) < 3.0:
                continue  # the track to the house stays open
            out.append(tree("arbol-%d" % k, x, z, rnd)); k += 1
    for x, z in [(40, 190), (45, 150), (75, 190), (80, 150), (85, 175), (35, 170), (100, 130), (95, 75),
                 (160, 125), (110, 60), (150, 60), (165, 90)]:
        out.append(tree("arbol-%d" % k, x, z, rnd)); k += 1
    return out


def off_track(x, z):
    """How far (x, z) lies from the track to the house."""
    import math
    best = math.inf
    for (ax, az), (bx, bz) in zip(TRACK, TRACK[1:]):
        dx, dz = bx - ax, bz - az
        t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz)))
        best = min(best, math.hypot(x - ax - t * dx, z - az - t * dz))
    return best


def tree(id_, x, z, rnd):
    m = "meshes/outside/tree-%d.obj" % rnd.randint(1, 3)
    s = 0.9 + rnd.random() * 0.5
    return obj(id_, position=[x, GROUND, z], rotation=[0, rnd.randint(0, 359), 0], scale=[s, s, s], components=[
        comp("BoxCollider", size=[0.5, 5, 0.5], center=[0, 2.5, 0]),
        comp("MeshRenderer", mesh=m, material={"texture": "surfaces/bark", "texture_scale": [1, 2]})])


def fence(id_, a, b, gaps=(), pale=False):
    """A fence of 2 m sections from a to b (x, z), leaving gaps (distance along, width); a `pale` one is of
    weathered grey wood, which a lamp shows at night."""
    import math
    dx, dz = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dz)
    yaw = math.degrees(math.atan2(dx, dz)) - 90
    out, t, k = [], 1.0, 0
    while t < length:
        if not any(abs(t - g) < w / 2 + 1 for g, w in gaps):
            f = t / length
            out.append(obj("%s-%d" % (id_, k), position=[a[0] + dx * f, GROUND, a[1] + dz * f], rotation=[0, yaw, 0],
                           components=[comp("BoxCollider", size=[2, 1.2, 0.1], center=[0, 0.6, 0]),
                                       comp("MeshRenderer", mesh="meshes/outside/fence.obj",
                                            material=dict({"texture": "surfaces/wood-planks", "texture_scale": [1, 1]},
                                                          **({"color": [1.0, 1.0, 0.95], "emission": [0.1, 0.1, 0.09]}
                                                             if pale else {})))]))
            k += 1
        t += 2.0
    return out


# ---- the house -----------------------------------------------------------------------------------------

HOUSE_X = (52.0, 66.0)
HOUSE_Z = (160.0, 172.0)
STOREY = 3.0     # floor to floor
CEILING = 2.8    # ground-floor wall height

# Doorways (centre x or z on their wall) and what they join; a level puts a door (or nothing) in each.
FRONT_DOOR = {"wall": "n", "at": 59.0, "pos": (59.0, GROUND, 172.0), "yaw": 180}   # hall <- porch
BACK_DOOR = {"wall": "w", "at": 162.5, "pos": (52.0, GROUND, 162.5), "yaw": 90}    # back room <- yard
HALL_KITCHEN = {"at": 169.0, "pos": (57.0, GROUND, 169.0), "yaw": 270}            # wall x = 57
HALL_LIVING = {"at": 169.0, "pos": (61.0, GROUND, 169.0), "yaw": 90}              # wall x = 61
HALL_BACK = {"at": 59.0, "pos": (59.0, GROUND, 166.0), "yaw": 180}                # wall z = 166
BACK_LIVING = {"at": 163.0, "pos": (61.0, GROUND, 163.0), "yaw": 90}              # wall x = 61
UP_ROOMS = [{"at": x, "pos": (x, GROUND + STOREY, 163.5), "yaw": 0} for x in (54.0, 59.5, 64.0)]  # corridor -> rooms
BACK_DOOR_STAND = (51.05, 27.68, 161.37)

# Rooms (x0, x1, z0, z1): where the levels put furniture, items and lamps.
HALL = (57.0, 61.0, 166.0, 172.0)
KITCHEN = (52.0, 57.0, 166.0, 172.0)
LIVING = (61.0, 66.0, 160.0, 172.0)
BACK_ROOM = (52.0, 61.0, 160.0, 166.0)
UP_CORRIDOR = (52.0, 66.0, 160.0, 163.5)
UP_ROOMS_AREA = [(52.0, 57.0, 163.5, 172.0), (57.0, 62.0, 163.5, 172.0), (62.0, 66.0, 163.5, 172.0)]
# Windows (wall, centre): the kitchen's front window is the one the ladder reaches.
# Its sill is high, over the counter: out of reach from the ground, so the way in is by the ladder.
KITCHEN_WINDOW = {"wall": "n", "at": 54.5, "pos": (54.5, GROUND + 1.4, 172.0), "sill": 1.4, "top": 2.4}
WINDOWS = {"n": [54.5, 63.5], "s": [56.0, 64.0], "e": [163.0, 169.0], "w": [169.0]}
STAIRS = {"x_low": 60.5, "x_high": 55.5, "z": (160.2, 161.5)}


def house(glass=True):
    """The shell: outer walls with the front and back doorways and the windows, inner walls with their
    doorways, both floors, the stairs, the roof and the porch. No doors, furniture or lights."""
    g, x0, x1, z0, z1 = GROUND, HOUSE_X[0], HOUSE_X[1], HOUSE_Z[0], HOUSE_Z[1]
    out = []
    win = lambda side: [window_opening(c, **window_height(side, c)) for c in WINDOWS[side]]
    # Ground floor.
    out += wall("casa-n", z1, x0, x1, "x", g, STOREY, [door_opening(FRONT_DOOR["at"])] + win("n"), color=OUTER)
    out += wall("casa-s", z0, x0, x1, "x", g, STOREY, win("s"), color=OUTER)
    out += wall("casa-e", x1, z0, z1, "z", g, STOREY, win("e"), color=OUTER)
    out += wall("casa-o", x0, z0, z1, "z", g, STOREY, [door_opening(BACK_DOOR["at"])] + win("w"), color=OUTER)
    out += wall("casa-ic", 57.0, 166.0, 172.0, "z", g, CEILING, [door_opening(HALL_KITCHEN["at"])], tex="wallpaper")
    out += wall("casa-il", 61.0, 160.0, 172.0, "z", g, CEILING, [door_opening(HALL_LIVING["at"]),
                                                                  door_opening(BACK_LIVING["at"])], tex="wallpaper")
    out += wall("casa-ib", 166.0, 52.0, 61.0, "x", g, CEILING, [door_opening(HALL_BACK["at"])], tex="wallpaper")
    out.append(floor("piso-cocina", *KITCHEN[:2], *KITCHEN[2:], g + 0.03, tag="concreto", tex="floor-tiles",
                     color=(0.8, 0.8, 0.78)))
    out.append(floor("piso-hall", *HALL[:2], *HALL[2:], g + 0.03))
    out.append(floor("piso-sala", *LIVING[:2], *LIVING[2:], g + 0.03, tag="alfombra", tex="carpet", color=(0.6, 0.35, 0.3)))
    out.append(floor("piso-atras", *BACK_ROOM[:2], *BACK_ROOM[2:], g + 0.03))
    # Upper floor: a slab with the stairwell left open above the flight.
    up = g + STOREY
    sx0, sx1 = STAIRS["x_high"], STAIRS["x_low"]
    out.append(floor("piso-alto-o", x0, sx0, z0, z1, up))
    out.append(floor("piso-alto-e", sx0, x1, STAIRS["z"][1] + 0.1, z1, up))
    out.append(floor("piso-alto-s", sx1, x1, z0, STAIRS["z"][1] + 0.1, up))
    out.append(stairs("escalera-casa", STAIRS["x_low"], STAIRS["x_high"], *STAIRS["z"], g, up))
    out += wall("casa-alta-n", z1, x0, x1, "x", up, STOREY, win("n"), color=OUTER)
    out += wall("casa-alta-s", z0, x0, x1, "x", up, STOREY, win("s"), color=OUTER)
    out += wall("casa-alta-e", x1, z0, z1, "z", up, STOREY, win("e"), color=OUTER)
    out += wall("casa-alta-o", x0, z0, z1, "z", up, STOREY, win("w"), color=OUTER)
    out += wall("casa-pasillo", 163.5, x0, x1, "x", up, CEILING, [door_opening(d["at"]) for d in UP_ROOMS],
                tex="wallpaper")
    out += wall("casa-cuarto-1", 57.0, 163.5, z1, "z", up, CEILING, tex="wallpaper")
    out += wall("casa-cuarto-2", 62.0, 163.5, z1, "z", up, CEILING, tex="wallpaper")
    # Ceilings and the roof (two slopes meeting over the middle).
    out.append(box("techo-alto", ((x0 + x1) / 2, up + STOREY + 0.05, (z0 + z1) / 2), (x1 - x0 + 0.4, 0.1, z1 - z0 + 0.4),
                   (0.4, 0.38, 0.35), "plaster"))
    for k, (dz, roll) in enumerate([(-3.1, 30), (3.1, -30)]):
        out.append(box("tejado-%d" % k, ((x0 + x1) / 2, up + STOREY + 1.8, (z0 + z1) / 2 + dz),
                       (x1 - x0 + 1.0, 0.15, 7.4), (0.3, 0.22, 0.2), "wood-planks", rot=(roll, 0, 0)))
    # The porch before the front door, and its steps.
    # Level with the hall's floor: from a raised porch the front doorway's lintel is too low to walk under.
    out.append(floor("porche", 56.0, 62.0, z1 + 0.1, z1 + 2.6, g + 0.08, nav=True))
    out.append(box("porche-escalon", (59, g + 0.02, z1 + 2.9), (3, 0.04, 0.6), (0.6, 0.5, 0.42), "wood-planks",
                   layer="Suelo", tag="wood", nav=True))
    for k, x in enumerate((56.2, 61.8)):
        out.append(box("porche-poste-%d" % k, (x, g + 1.5, z1 + 2.45), (0.15, 2.5, 0.15), (0.5, 0.4, 0.32),
                       "wood-planks", collider=False))
        out.append(post_collider("porche-poste-%d-col" % k, (x, g + 0.25, z1 + 2.45), 2.5))
    out.append(box("porche-techo", (59, g + 2.8, z1 + 1.35), (6.4, 0.12, 2.7), (0.35, 0.27, 0.22), "wood-planks"))
    if glass:
        out += window_panes()
    return out


def window_height(side, centre):
    """The sill and top of a window: the kitchen's own, the others' by default."""
    k = KITCHEN_WINDOW
    return {"sill": k["sill"], "top": k["top"]} if (side, centre) == (k["wall"], k["at"]) else {}


def window_panes(skip=()):
    """Glass in every window but those listed by (wall, centre, floor)."""
    out = []
    for storey, y in ((0, GROUND), (1, GROUND + STOREY)):
        for side, centres in WINDOWS.items():
            for c in centres:
                if (side, c, storey) in skip:
                    continue
                fixed = {"n": HOUSE_Z[1], "s": HOUSE_Z[0], "e": HOUSE_X[1], "w": HOUSE_X[0]}[side]
                h = {"sill": 0.9, "top": 2.0, **window_height(side, c)}
                mid, tall = y + (h["sill"] + h["top"]) / 2, h["top"] - h["sill"]
                if side in "ns":
                    pos, scale = (c, mid, fixed), (1.0, tall, 0.03)
                else:
                    pos, scale = (fixed, mid, c), (0.03, tall, 1.0)
                out.append(box("vidrio-%s-%d-%d" % (side, int(c * 10), storey), pos, scale, (0.6, 0.7, 0.8, 0.35),
                               "glass", (1, 1), blend="transparent"))
    return out


# ---- the woodshed, the barn and the gas station -----------------------------------------------------------

WOODSHED = (70.0, 75.0, 174.0, 179.0)
WOODSHED_DOOR = {"at": 72.5, "pos": (72.5, GROUND, 174.0), "yaw": 0}   # south wall


def woodshed():
    g, (x0, x1, z0, z1) = GROUND, WOODSHED
    out = wall("lenera-s", z0, x0, x1, "x", g, 2.6, [door_opening(WOODSHED_DOOR["at"], 1.2)], tex="wood-planks",
               color=(0.5, 0.4, 0.3))
    out += wall("lenera-n", z1, x0, x1, "x", g, 2.6, tex="wood-planks", color=(0.5, 0.4, 0.3))
    out += wall("lenera-e", x1, z0, z1, "z", g, 2.6, tex="wood-planks", color=(0.5, 0.4, 0.3))
    out += wall("lenera-o", x0, z0, z1, "z", g, 2.6, tex="wood-planks", color=(0.5, 0.4, 0.3))
    out.append(floor("piso-lenera", x0, x1, z0, z1, g + 0.01))
    out.append(box("techo-lenera", ((x0 + x1) / 2, g + 2.7, (z0 + z1) / 2), (x1 - x0 + 0.6, 0.12, z1 - z0 + 0.6),
                   (0.3, 0.25, 0.2), "wood-planks", rot=(5, 0, 0)))
    return out


BARN = (118.0, 136.0, 92.0, 108.0)
BARN_HEIGHT = 6.0
BARN_SOUTH_GATE = {"at": 127.0, "pos": (127.0, GROUND, 92.0), "yaw": 0}    # from the yard
BARN_FAR_GATE = {"at": 127.0, "pos": (127.0, GROUND, 108.0), "yaw": 0}     # the level's way out
BARN_SIDE_DOOR = {"at": 100.0, "pos": (118.0, GROUND, 100.0), "yaw": 90}   # west wall
BARN_LOFT = (118.0, 124.0, 92.0, 108.0)
BARN_LOFT_Y = GROUND + 3.0
BARN_YARD = (112.0, 150.0, 78.0, 92.0)
BARN_YARD_STAND = (139.63, 28.17, 85.24)


# What keeps the rain off, outside the house: (name, x0, x1, z0, z1, height of the space under it).
SHELTERS = [("porche", 56.0, 62.0, 172.1, 174.6, 2.7), ("lenera", WOODSHED[0], WOODSHED[1], WOODSHED[2], WOODSHED[3], 2.6),
            ("granero", BARN[0], BARN[1], BARN[2], BARN[3], BARN_HEIGHT),
            ("tienda", 6.0, 18.0, 12.0, 22.0, 3.2), ("marquesina", -4.5, 2.5, 11.5, 22.5, 4.0)]


def barn():
    g, (x0, x1, z0, z1) = GROUND, BARN
    col, tex = (0.45, 0.22, 0.18), "wood-planks"
    out = wall("granero-s", z0, x0, x1, "x", g, BARN_HEIGHT, [door_opening(BARN_SOUTH_GATE["at"], 3.0, 3.2)],
               tex=tex, color=col, thick=0.25)
    out += wall("granero-n", z1, x0, x1, "x", g, BARN_HEIGHT, [door_opening(BARN_FAR_GATE["at"], 3.0, 3.2)],
                tex=tex, color=col, thick=0.25)
    out += wall("granero-e", x1, z0, z1, "z", g, BARN_HEIGHT, [window_opening(100.0, 1.2, 3.5, 4.5)], tex=tex,
                color=col, thick=0.25)
    out += wall("granero-o", x0, z0, z1, "z", g, BARN_HEIGHT, [door_opening(BARN_SIDE_DOOR["at"])], tex=tex,
                color=col, thick=0.25)
    out.append(floor("piso-granero", x0, x1, z0, z1, g + 0.01, tag="grava", tex="gravel", color=(0.6, 0.55, 0.45)))
    lx0, lx1, lz0, lz1 = BARN_LOFT
    out.append(floor("altillo-granero", lx0, lx1, lz0, lz1, BARN_LOFT_Y))
    out.append(box("altillo-baranda", (lx1 - 0.05, BARN_LOFT_Y + 0.5, (lz0 + lz1) / 2 + 2), (0.1, 1.0, lz1 - lz0 - 4),
                   (0.4, 0.3, 0.22), tex, layer="Pared", nav=True))
    for k, (dx, roll) in enumerate([(-4.6, -35), (4.6, 35)]):
        out.append(box("tejado-granero-%d" % k, ((x0 + x1) / 2 + dx, g + BARN_HEIGHT + 1.6, (z0 + z1) / 2),
                       (11.4, 0.15, z1 - z0 + 1.0), (0.25, 0.2, 0.2), "rusty-metal", rot=(0, 0, roll)))
    # The yard's fence, open toward the house.
    yx0, yx1, yz0, yz1 = BARN_YARD
    out += fence("cerca-granero-s", (yx0, yz0), (yx1, yz0))
    out += fence("cerca-granero-o", (yx0, yz0), (yx0, yz1), gaps=[(6.0, 3.0)])
    out += fence("cerca-granero-e", (yx1, yz0), (yx1, yz1 + 22))
    return out


STATION = (6.0, 18.0, 12.0, 22.0)
STATION_DOOR = {"at": 17.0, "pos": (6.0, GROUND, 17.0), "yaw": 270}        # west wall, to the forecourt
STATION_BACK_DOOR = {"at": 17.0, "pos": (18.0, GROUND, 17.0), "yaw": 90}   # east wall, to the generator
GENERATOR = (21.0, GROUND, 17.0)
PUMPS = [(-1.0, GROUND, 14.0), (-1.0, GROUND, 20.0)]
CAR_AT_PUMPS = (-3.0, GROUND, 17.0)


def station():
    g, (x0, x1, z0, z1) = GROUND, STATION
    out = [box("gasolinera-patio", (0, g - 0.47, 17), (12, 1, 30), (0.6, 0.6, 0.62), "asphalt", (4, 10),
               layer="Suelo", tag="concreto", nav=True)]
    out += wall("gasolinera-o", x0, z0, z1, "z", g, 3.2, [door_opening(STATION_DOOR["at"], 1.0),
                                                         window_opening(14.0, 2.0, 0.8, 2.4)], color=(0.7, 0.7, 0.68))
    out += wall("gasolinera-e", x1, z0, z1, "z", g, 3.2, [door_opening(STATION_BACK_DOOR["at"])], color=(0.7, 0.7, 0.68))
    out += wall("gasolinera-n", z1, x0, x1, "x", g, 3.2, color=(0.7, 0.7, 0.68))
    out += wall("gasolinera-s", z0, x0, x1, "x", g, 3.2, color=(0.7, 0.7, 0.68))
    out.append(floor("piso-gasolinera", x0, x1, z0, z1, g + 0.01, tag="concreto", tex="floor-tiles"))
    out.append(box("techo-gasolinera", ((x0 + x1) / 2, g + 3.25, (z0 + z1) / 2), (x1 - x0 + 0.4, 0.15, z1 - z0 + 0.4),
                   (0.5, 0.5, 0.5), "rusty-metal"))
    # The canopy over the pumps, on four posts.
    out.append(box("marquesina", (-1, g + 4.2, 17), (7, 0.3, 11), (0.75, 0.75, 0.72), "rusty-metal", collider=False))
    for k, (x, z) in enumerate([(-4, 12.5), (2, 12.5), (-4, 21.5), (2, 21.5)]):
        out.append(box("marquesina-poste-%d" % k, (x, g + 2.1, z), (0.25, 4.2, 0.25), (0.7, 0.7, 0.7), "rusty-metal"))
    for k, p in enumerate(PUMPS):
        out.append(box("surtidor-%d" % k, (p[0], g + 0.8, p[2]), (0.6, 1.6, 0.9), (0.7, 0.2, 0.15), "rusty-metal"))
    out.append(box("generador-base", (GENERATOR[0], g + 0.05, GENERATOR[2]), (2.0, 0.1, 2.0), (0.5, 0.5, 0.5),
                   "asphalt", layer="Suelo", tag="concreto", nav=True))
    return out


def everything(glass=True):
    """The whole valley (no doors, furniture or lights inside)."""
    return ([moon()] + terrain() + trees() + house(glass) + woodshed() + barn() + station()
            + fence("cerca-casa", (40.0, 186.0), (78.0, 186.0), gaps=[(19.0, 3.0)], pale=True) + track_guides() + edges())


def off_navigation(objects):
    """Takes these objects (and their children) out of the navigation mesh: a level without enemies
    builds none, and loads that much faster."""
    from .common import walk
    for o in walk(objects):
        for c in o.get("components", []):
            if c["type"] == "BoxCollider" and c.get("fields", {}).get("navigation_static"):
                del c["fields"]["navigation_static"]
    return objects


def marker_at(id_, place, yaw=None, dy=0.0):
    p = place["pos"] if isinstance(place, dict) else place
    return marker(id_, (p[0], p[1] + dy, p[2]), place.get("yaw", 0) if yaw is None and isinstance(place, dict) else (yaw or 0))
