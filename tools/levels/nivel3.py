"""nivel-3, "The escape": the gas station by the road in the south.

The skippable intro (a van coming down the road) leaves the player on foot north of the station. The
station is dark and shut: its pump and its door say so. Behind it stands the generator; a small fuel can
lies beside it (the inventory's fuel can, USE on the inlet), then the cord and its timing bar. The power
lights the station, gives its doors their tag and saves checkpoint 4. Inside: the knife on the counter
and the big fuel can (carried in the hand). The lit pump fills the can, the can goes into the tank of
the car at the pumps, the knife opens the jammed bonnet (swipe up), checkpoint 5 is saved and the Doctor,
Enemigo and two walkers close in over the forecourt. The car door seats the player, the car drives off
down the road south, checkpoint 6 is saved where it stops, and `Final` fades out into the end screen
("fin"), whose BACK TO MENU shows the interstitial and goes back through Cargando-menu.

Restore (`cargarDatos`): record 0 for arriving (checkpoint 3 and any unlisted one), 4 at the station's
door with the power on, 5 at the car with the tank full and the bonnet open, 6 on the road south where
the car stopped (the end screen's EXPLORE MAP comes back here).

Route markers for replays: "ruta-3-N" (invisible, in walking order).
"""
import json

from . import world
from .prefab import arrow_to
from .common import (ROOT, box, call, canvas, car_dressing, comp, component, delayed, dress_doctor, index, label,
                     load_scene, marker, obj, rect, ref, shape, show, stretch, take, van_model, zone)
from .world import GROUND as G

LEVEL = 3
START = (-6.0, G, 38.0)
START_YAW = 340.0
ANIMATORS = ROOT / "assets" / "animators"
HUD_BUTTONS = ["boton-correr", "boton-saltar", "boton-agachar", "boton-accion"]

# The car at the pumps faces north; its right side (tank) looks at the pumps.
CAR = world.CAR_AT_PUMPS
CX, CZ = CAR[0], CAR[2]
SX0, SX1, SZ0, SZ1 = world.STATION
GX, GZ = world.GENERATOR[0], world.GENERATOR[2]
ROAD_STOP = (world.ROAD_X, G, -45.0)   # where the escape ends (checkpoint 6)


def at(x, z, dy=0.0):
    return (x, G + dy, z)


# ---- the player, HUD and services -----------------------------------------------------------------

# Each mission's hint in the player's language; the fuel can's also points the arrow at the can.
MISSIONS = [
    {"texts": ["THE STATION HAS NO POWER.\nTHE GENERATOR IS BEHIND IT", "LA ESTACIÓN NO TIENE LUZ.\nEL GENERADOR ESTÁ DETRÁS",
               "НА ЗАПРАВКЕ НЕТ СВЕТА.\nГЕНЕРАТОР ЗА НЕЙ", "O POSTO ESTÁ SEM LUZ.\nO GERADOR FICA ATRÁS DELE",
               "DIE TANKSTELLE HAT KEINEN STROM.\nDER GENERATOR STEHT DAHINTER", "LA STAZIONE NON HA CORRENTE.\nIL GENERATORE È DIETRO",
               "LA STATION N'A PLUS DE COURANT.\nLE GÉNÉRATEUR EST DERRIÈRE", "加油站没电了。\n发电机在它后面",
               "POM BENSIN TIDAK ADA LISTRIK.\nGENERATORNYA DI BELAKANG"],
     "target": "generador-modelo", "name": "generador"},
    # The small can taken: into the generator, through the inventory (its words as the panel has them).
    {"texts": ["FUEL THE GENERATOR: LOOK AT IT,\nOPEN INVENTORY, TAP FUEL CAN, THEN USE",
               "LLENA EL GENERADOR: MÍRALO,\nABRE INVENTARIO, TOCA BIDÓN Y LUEGO USAR",
               "ЗАПРАВЬ ГЕНЕРАТОР: СМОТРИ НА НЕГО,\nОТКРОЙ ИНВЕНТАРЬ, НАЖМИ КАНИСТРА, ПОТОМ БРАТЬ",
               "ABASTEÇA O GERADOR: OLHE PARA ELE,\nABRA INVENTÁRIO, TOQUE GALÃO E DEPOIS USAR",
               "TANKE DEN GENERATOR: SIEH IHN AN,\nÖFFNE INVENTAR, TIPPE KANISTER, DANN NEHMEN",
               "RIFORNISCI IL GENERATORE: GUARDALO,\nAPRI INVENTARIO, TOCCA TANICA, POI USO",
               "REMPLIS LE GÉNÉRATEUR : REGARDE-LE,\nOUVRE INVENTAIRE, TOUCHE BIDON, PUIS UTILISER",
               "给发电机加油：看着它，\n打开物品栏，点燃料桶，再点用",
               "ISI GENERATOR: LIHAT KE SANA,\nBUKA INVENTARIS, KETUK JERIKEN, LALU MENGGUNAKAN"],
     "target": "GeneradorGas", "name": "verter"},
    # Poured: the cord.
    {"texts": ["NOW PULL THE GENERATOR'S CORD:\nLOOK AT IT AND PRESS THE HAND",
               "AHORA TIRA DE LA CUERDA DEL GENERADOR:\nMÍRALO Y PULSA LA MANO",
               "ТЕПЕРЬ ДЁРНИ ШНУР ГЕНЕРАТОРА:\nСМОТРИ НА НЕГО И НАЖМИ РУКУ",
               "AGORA PUXE A CORDA DO GERADOR:\nOLHE PARA ELE E TOQUE NA MÃO",
               "JETZT AN DER SCHNUR DES GENERATORS ZIEHEN:\nSIEH IHN AN UND DRÜCKE DIE HAND",
               "ORA TIRA LA CORDA DEL GENERATORE:\nGUARDALO E PREMI LA MANO",
               "TIRE MAINTENANT LE CORDON DU GÉNÉRATEUR :\nREGARDE-LE ET APPUIE SUR LA MAIN",
               "现在拉发电机的启动绳：\n看着它，按下手形按钮",
               "SEKARANG TARIK TALI GENERATOR:\nLIHAT KE SANA DAN TEKAN TANGAN"],
     "target": "generador", "name": "cuerda"},
    {"texts": ["THE BIG FUEL CAN IS IN THE STATION.\nFILL IT AT THE LIT PUMP,\nTHEN POUR IT INTO THE CAR",
               "EL BIDÓN GRANDE ESTÁ EN LA ESTACIÓN.\nLLÉNALO EN EL SURTIDOR ENCENDIDO\nY VIÉRTELO EN EL AUTO",
               "БОЛЬШАЯ КАНИСТРА В ЗДАНИИ ЗАПРАВКИ.\nНАПОЛНИ ЕЁ У КОЛОНКИ\nИ ЗАЛЕЙ В МАШИНУ",
               "O GALÃO GRANDE ESTÁ NO POSTO.\nENCHA NA BOMBA ACESA\nE DESPEJE NO CARRO",
               "DER GROSSE KANISTER IST IN DER TANKSTELLE.\nFÜLL IHN AN DER HELLEN ZAPFSÄULE\nUND GIESS IHN INS AUTO",
               "LA TANICA GRANDE È NELLA STAZIONE.\nRIEMPILA ALLA POMPA ACCESA\nE VERSALA NELL'AUTO",
               "LE GRAND BIDON EST DANS LA STATION.\nREMPLIS-LE À LA POMPE ALLUMÉE\nET VERSE-LE DANS LA VOITURE",
               "大油桶在加油站里。\n在亮着的油泵加满，\n再倒进车里",
               "JERIKEN BESAR ADA DI DALAM POM.\nISI DI POMPA YANG MENYALA\nLALU TUANG KE MOBIL"],
     # No arrow of its own: the events move it from the can to the pump once the can is in the hand (the
     # hint button would otherwise point it back at the can being carried).
     "name": "bidon"},
    # Once the can is full: where the car takes it.
    {"texts": ["POUR IT INTO THE CAR: THE FUEL CAP\nIS ON ITS RIGHT SIDE,\nOVER THE BACK WHEEL",
               "VIÉRTELO EN EL AUTO: LA TAPA\nESTÁ EN SU LADO DERECHO,\nSOBRE LA RUEDA TRASERA",
               "ЗАЛЕЙ В МАШИНУ: ЛЮЧОК БАКА\nСПРАВА,\nНАД ЗАДНИМ КОЛЕСОМ",
               "DESPEJE NO CARRO: A TAMPA\nFICA NO LADO DIREITO,\nSOBRE A RODA TRASEIRA",
               "GIESS IHN INS AUTO: DER TANKDECKEL\nIST RECHTS,\nÜBER DEM HINTERRAD",
               "VERSALA NELL'AUTO: IL TAPPO\nÈ SUL LATO DESTRO,\nSOPRA LA RUOTA POSTERIORE",
               "VERSE-LE DANS LA VOITURE : LE BOUCHON\nEST SUR LE CÔTÉ DROIT,\nAU-DESSUS DE LA ROUE ARRIÈRE",
               "倒进车里：油箱盖\n在车的右侧，\n后轮上方",
               "TUANG KE MOBIL: TUTUP TANGKINYA\nDI SISI KANAN,\nDI ATAS RODA BELAKANG"],
     "target": "tanque", "name": "tanque"},
    {"texts": ["THE BONNET IS JAMMED.\nOPEN IT WITH THE KNIFE", "EL CAPÓ ESTÁ TRABADO.\nÁBRELO CON EL CUCHILLO",
               "КАПОТ ЗАКЛИНИЛО.\nОТКРОЙ ЕГО НОЖОМ", "O CAPÔ ESTÁ EMPERRADO.\nABRA COM A FACA",
               "DIE MOTORHAUBE KLEMMT.\nÖFFNE SIE MIT DEM MESSER", "IL COFANO È BLOCCATO.\nAPRILO CON IL COLTELLO",
               "LE CAPOT EST COINCÉ.\nOUVRE-LE AVEC LE COUTEAU", "引擎盖卡住了。\n用刀撬开它",
               "KAP MESINNYA MACET.\nBUKA DENGAN PISAU"],
     "target": "capo", "name": "capo"},
    {"texts": ["GET IN THE CAR AND GO!", "¡SUBE AL AUTO Y VETE!", "САДИСЬ В МАШИНУ И УЕЗЖАЙ!", "ENTRE NO CARRO E VÁ!",
               "STEIG INS AUTO UND FAHR LOS!", "SALI IN AUTO E VAI!", "MONTE DANS LA VOITURE ET FILE !", "上车，快走！",
               "MASUK KE MOBIL DAN PERGI!"],
     "target": "puerta-auto", "name": "auto"},
    # Where the car stopped on the road south (the end screen's EXPLORE MAP): nothing left to do.
    {"texts": ["YOU GOT AWAY.\nTHE ROAD SOUTH IS CLEAR", "ESCAPASTE.\nEL CAMINO AL SUR ESTÁ DESPEJADO",
               "ТЫ СБЕЖАЛ.\nДОРОГА НА ЮГ СВОБОДНА", "VOCÊ ESCAPOU.\nA ESTRADA PARA O SUL ESTÁ LIVRE",
               "DU BIST ENTKOMMEN.\nDIE STRASSE NACH SÜDEN IST FREI", "SEI FUGGITO.\nLA STRADA A SUD È LIBERA",
               "TU T'ES ÉCHAPPÉ.\nLA ROUTE DU SUD EST LIBRE", "你逃出来了。\n往南的路畅通了",
               "KAMU BERHASIL KABUR.\nJALAN KE SELATAN SUDAH AMAN"],
     "name": "libre"}]


def mission(name):
    """The number of the mission named `name` (the hint button shows mission N's entry of MISSIONS)."""
    return 1 + [m["name"] for m in MISSIONS].index(name)


# The mission each checkpoint comes back to: its restore and its revive set that hint and its arrow.
CHECKPOINT_MISSION = {3: "generador", 4: "bidon", 5: "auto", 6: "libre"}
ARROW_AT = {"bidon": "bidon"}   # a mission whose arrow the events move on has its first target here


def hint_at(n):
    """Checkpoint n's hint, and its arrow on what it names (none when there is nothing to go to)."""
    name = CHECKPOINT_MISSION[n]
    target = next(m for m in MISSIONS if m["name"] == name).get("target") or ARROW_AT.get(name)
    return [call("misiones", "MisionID", mission(name), "MisionManage")] + (
        arrow_to(target) if target else [call("pista-flecha", "StopTargetPointer", component="pointer")])


def services():
    """The player, HUD and every service the level wires to (ids in prefab.py), with what this level
    adds to them: the carry point of the fuel can, what the DROP button lets go of, the swipe-up prompt."""
    from . import prefab
    # The revive's events by checkpoint: from 5 on the enemies walk in again from their starts.
    dead = [[call(f"pista-reaparecer-{n}", "Accion", component="Eventos")] if n in CHECKPOINT_MISSION else []
            for n in range(7)]
    dead[5].append(call("doctor", "Reset", {"object": "doctor-inicio"}, "Doctor"))
    objs = prefab.objects(LEVEL, start=START, yaw=START_YAW, doctor="doctor", missions=MISSIONS, dead_events=dead)
    ids = index(objs)
    ids["player"]["children"].append(marker("bidon-mano", (-0.14, 0.24, 0.22)))
    # What the hand lets go of (the drop key, and actions that need the hand): the fuel can.
    component(ids["player"], "GuiBotones")["fields"]["dropEvent"] = [
        call("bidon", "HandleDropBidon", component="TakeGas")]
    # The pour steadies the view on the camera anchor: tipped down there for it, so the player watches
    # the can at the filler instead of looking level over the roof; set back when the pour ends.
    cam_anchor = ids["poscam"]
    cam_anchor["components"] = cam_anchor.get("components", []) + [comp("PosRot")]
    ids["bob"].setdefault("children", []).extend([obj("poscam-verter", position=[0, 0, 0], rotation=[45, 0, 0]),
                                                  marker("poscam-recto", (0, 0, 0))])
    # The intro fades the whole HUD out and back (its buttons keep their own states meanwhile).
    ids["hud"]["components"].append(comp("CanvasGroup"))
    return objs


# ---- the intro: a van down the road, skippable ----------------------------------------------------

VAN_STOP = at(world.ROAD_X + 1.6, 44.0)



def van_body(prefix, color=(0.75, 0.75, 0.7)):
    return van_model(prefix, color)


def intro():
    """The van comes down the road from the north and stops by the station; a tap shows SKIP."""
    van = obj("van-intro", position=list(VAN_STOP), rotation=[0, 180, 0], active=False, children=[
        obj("van-intro-anim", components=[comp("Animator", controller="nivel3-van")], children=[
            obj("van-intro-furgoneta", "Furgoneta", children=van_body("van-intro"))])])
    van_nivel = obj("van-nivel", position=list(VAN_STOP), rotation=[0, 180, 0], active=False,
                    components=[comp("BoxCollider", size=[1.9, 2.0, 4.6], center=[0, 1.0, 0])],
                    children=van_body("van-nivel"))
    lights = obj("van-intro-luces", position=[0, 1.0, 2.3], components=[
        comp("Light", type="spot", intensity=1.6, range=25, spot_angle=50, color=[1, 0.95, 0.8])])
    van["children"][0]["children"][0]["children"].append(lights)
    sounds = [
        obj("sonido-intro", active=False, components=[comp("AudioSource", clip="ambience/rain", loop=True, volume=0.25),
                                                      comp("fadeVolume", sonido="sonido-intro")]),
        obj("sonido-van", active=False, position=list(VAN_STOP),
            components=[comp("AudioSource", clip="car/engine", loop=True, volume=0.3, spatial_blend=1.0)]),
        obj("fondo-intro", components=[comp("AudioSource", clip="ambience/rain", loop=True, volume=0.12),
                                       comp("fadeVolume", sonido="fondo-intro", DestroyObj="fondo-intro")]),
    ]
    # The intro's own black screen: it fades in with the van and goes with the intro.
    ui = canvas("canvas-intro", [
        obj("fade-intro", components=[stretch(), comp("Image", color=[0, 0, 0, 1], raycast_target=False),
                                      comp("fade", Fade=ref("fade-intro", "Image"), velocidad=1.5)]),
        obj("toque-intro", components=[stretch(), comp("Image", color=[0, 0, 0, 0], raycast_target=True),
                                       comp("Button", on_click=[call("intro", "HandleActivarBoton", 3.0, "inicio")])]),
        obj("boton-saltar-intro", active=False, components=[
            rect((-120, 60), (180, 60), (1, 0)), comp("Image", color=[0.16, 0.16, 0.19, 0], raycast_target=True),  # fades in dark under its white word
            comp("Button", on_click=[call("intro", "HandleTerminar", component="inicio")]),
            comp("fadeBoton", thisObj="boton-saltar-intro", velocidad=2, imagen=ref("boton-saltar-intro", "Image"))],
            children=[label("boton-saltar-intro-texto", SKIP[0], size=(180, 60), font=24)]),
        # From the first frame: what a tap does here.
        obj("aviso-saltar-intro", components=[
            rect((0, 70), (900, 40), (0.5, 0)), comp("Text", text=SKIP_HINT[0], font_size=22, alignment="middle_center",
                                                    color=[1, 1, 1, 0.7], raycast_target=False),
            comp("Textos", textos=[dict(zip(["Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"], SKIP_HINT),
                                        papel=ref("aviso-saltar-intro", "Text"))])]),
    ], sort=12)
    # The player stays put while the van comes (the intro's first animation event starts this list);
    # the intro's end shows `personaje`, which lets the player go.
    hold = [call("player", "block", component="motor"), call("joy-area", "Lock", component="myJoystick"),
            call("player", "Lock", component="GuiBotones"), call("hud", "set_alpha", 0.0, "CanvasGroup"),
            show("boton-pausa", False)]
    free = [call("player", "unblock", component="motor"), call("joy-area", "Unlock", component="myJoystick"),
            call("player", "Unlock", component="GuiBotones"), call("hud", "set_alpha", 1.0, "CanvasGroup"),
            show("boton-pausa")]
    inicio = obj("intro", "Intro", components=[
        comp("Animator", controller="nivel3-intro"),
        comp("Eventos", eventos=[{"tiempo": 0.0, "evento": hold}]),
        comp("inicio", botonSaltar="boton-saltar-intro", van="van-intro", Fade=ref("fade-intro", "fade"),
             sound="sonido-intro", soundVan="sonido-van", cosas="cosas-intro",
             sonidoBack=ref("fondo-intro", "fadeVolume"), personaje="personaje-intro", camara1="camara-intro",
             van1="van-nivel", boton="toque-intro", Destruir=["fade-intro", "canvas-intro"], Libreria="libreria")])
    props = obj("cosas-intro", children=[
        shape("cono-intro-%d" % k, "box", at(world.ROAD_X + 2.5, 30 - 6 * k, 0.3), (0.3, 0.6, 0.3), (0.9, 0.4, 0.1))
        for k in range(3)])
    personaje = marker("personaje-intro", active=False, components=[comp("onEnable", eventos=[free])])
    return [van, van_nivel, inicio, props, ui, personaje,
            marker("camara-intro", active=False)] + sounds


# ---- the station: doors, lights, the pump and its messages -----------------------------------------

def door(key, hinge, yaw):
    """A house door in a station doorway (the Door1 wiring of the house's doors, without the Doctor's side)."""
    hid, leaf = f"puerta-{key}", f"puerta-{key}-hoja"
    spots = [([0.45, 0, -0.75], 0), ([0.45, 0, -0.7], 0), ([0.55, 0, -0.8], 0), ([0.75, 0, -0.6], 10),
             ([0.45, 0, 0.8], 180), ([0.7, 0, 0.9], 170), ([0.45, 0, 0.45], 180), ([0.75, 0, -0.6], 0),
             ([0.45, 0, -0.65], 0), ([0.45, 0, 1.0], 180), ([0.45, 0, -1.0], 0), ([1.4, 0, 1.2], 180),
             ([0.45, 0, -1.1], 0), ([1.4, 0, -1.3], 0)]
    m = [marker(f"{hid}-m{k}", p, y, name=f"Marcador{k}") for k, (p, y) in enumerate(spots)]
    fields = {"clase": 0, "posicionar": "posicionar", "colider": [ref(leaf, "BoxCollider")],
              "pos": [x["id"] for x in m], "tiempoPos": [1.2] * 9, "angulos": [[0, 0, 0]] * 9,
              "tiempoMirar": [4] * 9, "jugador": "player", "animDoor": ref(hid, "Animator"),
              "sonido": "sonido-juego", "unlock": True}

    def side(kind, z, depth, sid):
        return obj(f"{hid}-{sid}", kind, position=[0.45, 1.0, z], scale=[1.0, 2.0, depth],
                   components=[comp("BoxCollider", is_trigger=True), comp(kind, door=leaf)])
    # The solid leaf first (the one Door1 turns to a trigger as the player walks through), then a deeper
    # trigger on the leaf itself: the door ray reaches it from a step back on either side, and it takes E
    # as the leaf does; open, it lies along the doorway's hinge side and stops no one.
    leaf_obj = obj(leaf, "Hoja", tag="Puerta", layer="Puerta", components=[
        comp("BoxCollider", size=[0.9, 2.05, 0.05], center=[0.45, 1.03, 0]),
        comp("BoxCollider", size=[0.9, 2.05, 0.7], center=[0.45, 1.03, 0], is_trigger=True),
        comp("Door1", **fields)], children=[
        shape(f"{leaf}-malla", "box", (0.45, 1.03, 0), (0.9, 2.05, 0.05), (0.25, 0.35, 0.45), tex="rusty-metal"),
        shape(f"{leaf}-vidrio", "box", (0.45, 1.35, -0.03), (0.6, 0.8, 0.01), (0.5, 0.6, 0.7)),
        marker(f"{hid}-centro", (0.45, 1.45, 0))])
    return obj(hid, "Puerta" + key.capitalize(), position=list(hinge), rotation=[0, yaw, 0],
               components=[comp("Animator", controller="door")],
               children=[leaf_obj] + m + [side("Out", -1.35, 0.9, "out"), side("CloseOut", -0.5, 0.8, "closeout"),
                                          side("CloseInBack", 0.3, 0.5, "closeinback"),
                                          side("OpenIn", 1.1, 1.0, "openin")])


def hud_message(id_, s, pos=(0, 160), seconds=3.0):
    """A message that hides itself a few seconds after it shows."""
    m = label(id_, s, pos=pos, size=(900, 60), font=26, active=False, color=(1, 0.85, 0.6, 1))
    m["components"] += [comp("onEnable", eventos=[[call(id_, "Accion", component="Eventos")]]),
                        comp("Eventos", eventos=[{"tiempo": seconds, "evento": [show(id_, False)]}])]
    return m


MESSAGES = [  # the level's own lines, in the nine languages
    ("texto-sin-luz", ["THE PUMP IS DEAD. THERE IS NO POWER", "LA BOMBA NO FUNCIONA. NO HAY CORRIENTE",
                       "НАСОС НЕ РАБОТАЕТ. НЕТ ЭЛЕКТРИЧЕСТВА", "A BOMBA NÃO FUNCIONA. NÃO HÁ ENERGIA",
                       "DIE PUMPE IST TOT. ES GIBT KEINEN STROM", "LA POMPA NON VA. NON C'È CORRENTE",
                       "LA POMPE EST MORTE. IL N'Y A PAS DE COURANT", "油泵不动了。没有电",
                       "POMPANYA MATI. TIDAK ADA LISTRIK"]),
    ("texto-cerrado", ["LOCKED. THE DOORS NEED POWER", "CERRADO. LAS PUERTAS NECESITAN CORRIENTE",
                       "ЗАПЕРТО. ДВЕРЯМ НУЖНО ЭЛЕКТРИЧЕСТВО", "TRANCADO. AS PORTAS PRECISAM DE ENERGIA",
                       "VERSCHLOSSEN. DIE TÜREN BRAUCHEN STROM", "CHIUSO. LE PORTE HANNO BISOGNO DI CORRENTE",
                       "VERROUILLÉ. LES PORTES ONT BESOIN DE COURANT", "锁住了。门需要电",
                       "TERKUNCI. PINTUNYA BUTUH LISTRIK"]),
    ("texto-lleno", ["THE CAN IS FULL", "EL BIDÓN ESTÁ LLENO", "КАНИСТРА ПОЛНА", "O GALÃO ESTÁ CHEIO",
                     "DER KANISTER IST VOLL", "LA TANICA È PIENA", "LE BIDON EST PLEIN", "油桶满了", "JERIKENNYA PENUH"]),
    ("texto-tanque", ["THE FUEL IS IN THE TANK", "EL COMBUSTIBLE ESTÁ EN EL TANQUE", "ТОПЛИВО В БАКЕ",
                      "O COMBUSTÍVEL ESTÁ NO TANQUE", "DER KRAFTSTOFF IST IM TANK", "IL CARBURANTE È NEL SERBATOIO",
                      "LE CARBURANT EST DANS LE RÉSERVOIR", "油已经加进油箱了", "BENSINNYA SUDAH DI TANGKI"]),
    ("texto-capo", ["THE BONNET IS JAMMED", "EL CAPÓ ESTÁ ATASCADO", "КАПОТ ЗАКЛИНИЛО", "O CAPÔ ESTÁ EMPERRADO",
                    "DIE MOTORHAUBE KLEMMT", "IL COFANO È BLOCCATO", "LE CAPOT EST COINCÉ", "引擎盖卡住了",
                    "KAP MESINNYA MACET"]),
    ("texto-motor", ["THE ENGINE IS FINE. GET IN THE CAR!", "EL MOTOR ESTÁ BIEN. ¡SUBE AL AUTO!",
                     "ДВИГАТЕЛЬ В ПОРЯДКЕ. САДИСЬ В МАШИНУ!", "O MOTOR ESTÁ BEM. ENTRE NO CARRO!",
                     "DER MOTOR IST IN ORDNUNG. STEIG INS AUTO!", "IL MOTORE VA BENE. SALI IN MACCHINA!",
                     "LE MOTEUR VA BIEN. MONTE DANS LA VOITURE !", "引擎没问题。上车！", "MESINNYA BAIK. MASUK KE MOBIL!"]),
    ("texto-luz", ["THE GENERATOR IS RUNNING. THE LIGHTS ARE ON", "EL GENERADOR FUNCIONA. LAS LUCES ESTÁN ENCENDIDAS",
                   "ГЕНЕРАТОР РАБОТАЕТ. СВЕТ ГОРИТ", "O GERADOR ESTÁ FUNCIONANDO. AS LUZES ESTÃO ACESAS",
                   "DER GENERATOR LÄUFT. DAS LICHT IST AN", "IL GENERATORE È ACCESO. LE LUCI SONO ACCESE",
                   "LE GÉNÉRATEUR TOURNE. LES LUMIÈRES SONT ALLUMÉES", "发电机在运转。灯亮了",
                   "GENERATORNYA MENYALA. LAMPUNYA HIDUP"]),
    ("texto-barra", ["TAP WHEN THE MARK IS IN THE MIDDLE", "TOCA CUANDO LA MARCA ESTÉ EN EL CENTRO",
                     "ЖМИ, КОГДА МЕТКА В СЕРЕДИНЕ", "TOQUE QUANDO A MARCA ESTIVER NO MEIO",
                     "TIPPE, WENN DIE MARKE IN DER MITTE IST", "TOCCA QUANDO IL SEGNO È AL CENTRO",
                     "TAPE QUAND LA MARQUE EST AU MILIEU", "标记到中间时点击", "KETUK SAAT TANDA DI TENGAH"]),
]
WORDS = dict(MESSAGES)
SKIP = ["SKIP", "SALTAR", "ПРОПУСК", "PULAR", "ÜBERSPRINGEN", "SALTA", "PASSER", "跳过", "LEWATI"]
# What a tap on the intro does: it shows SKIP, which skips (named as the button reads).
SKIP_HINT = [line.format(word) for line, word in zip([
    "TAP THE SCREEN, THEN TAP {}", "TOCA LA PANTALLA Y LUEGO {}", "НАЖМИТЕ НА ЭКРАН, ЗАТЕМ {}",
    "TOQUE NA TELA E DEPOIS EM {}", "TIPPE AUF DEN BILDSCHIRM, DANN AUF {}", "TOCCA LO SCHERMO, POI {}",
    "TOUCHE L'ÉCRAN, PUIS {}", "点击屏幕，再点{}", "KETUK LAYAR, LALU {}"], SKIP)]
# The bonnet's prompt is a swipe up (the shared prompt's "Up" state): its own words.
SWIPE_UP = ["SWIPE UP", "DESLIZA HACIA ARRIBA", "СМАХНИ ВВЕРХ", "DESLIZE PARA CIMA", "NACH OBEN WISCHEN",
            "SCORRI VERSO L'ALTO", "GLISSE VERS LE HAUT", "向上滑动", "GESER KE ATAS"]


# The pump's E target: a trigger reaching half a metre out from its long sides, so the pick-up ray finds
# it from a stride and a half back (the pump's own box stays what the player walks into).
PUMP_REACH = {"size": [1.6, 1.7, 1.0], "is_trigger": True}


def station():
    out = world.station()
    doors = [door("frente", (SX0, G, world.STATION_DOOR["at"] + 0.45), 90),
             door("trasera", (SX1, G, world.STATION_BACK_DOOR["at"] - 0.45), 270)]
    out += doors
    # Under the station's roof and the canopy the rain leaves the screen; the rain and the wind play outside.
    from . import house
    out.append(obj("casa-lluvia", components=[comp("TriggerHouse", eventos=[
        [call("lluvia", "StopRainDrop", 0.6, "TextureVideo")], [call("lluvia", "StartRainDrop", 0.4, "TextureVideo")]])]))
    out += house.shelters("casa-lluvia")
    from . import prefab
    out += [prefab.ambience("ambiente-0", "ambience/rain.wav", 0.3), prefab.ambience("ambiente-1", "ambience/wind.wav", 0.2)]
    # The station's music, over the forecourt, the building, the generator and the car.
    out += prefab.music_zone("musica-gasolinera", "music/escape.wav", at((SX0 + SX1) / 2, (SZ0 + SZ1) / 2 + 5, 2.0),
                             (60, 10, 56), 0.16)
    # Untagged until the power is on.
    out.append(obj("revisar-puertas", "RevisarGasolinera", components=[comp(
        "RevisarGasolinera", puertas=["puerta-frente-hoja", "puerta-trasera-hoja"])]))
    # Inside: the counter with the knife, the big fuel can on the floor, a shelf.
    out.append(box("mostrador", at(14.5, 19.5, 0.3), (3.0, 0.6, 0.8), (0.45, 0.35, 0.28), "wood-planks"))
    out.append(box("estante-tienda", at(10.0, 21.4, 1.0), (4.0, 2.0, 0.5), (0.4, 0.32, 0.25), "wood-planks"))
    # A scare inside: walking past the shelf knocks a tin off it.
    out.append(obj("lata-susto", "LataSusto", position=list(at(10.0, 21.2, 2.05)), components=[
        comp("Animator", controller="nivel3-lata"),
        comp("jumpScare", sonido="doors/slam-1", sonido1="player/scare", posAudio="lata-susto",
             step=ref("player", "stepFoot"), anim=ref("lata-susto", "Animator"))], children=[
        shape("lata-susto-malla", "box", (0, 0.1, 0), (0.14, 0.2, 0.14), (0.6, 0.62, 0.65), name="Lata")]))
    out.append(zone("zona-susto", at(10.5, 17.8, 1.0), (2.0, 2.0, 3.0), comp("TriggerInEvent", tagId="Player", evento=[
        call("lata-susto", "Intermediario", component="jumpScare"), show("zona-susto", False)])))
    # The dead pump's message, and the station door's, both gone with the power.
    out.append(obj("surtidor-sin-luz", "Surtidor", tag="Interactuar", layer="PickUp",
                   position=list(at(world.PUMPS[0][0], world.PUMPS[0][2], 1.0)),
                   components=[comp("BoxCollider", **PUMP_REACH),
                               comp("gasolinera", texto="texto-sin-luz", thisObj="surtidor-sin-luz")]))
    out.append(obj("aviso-puerta", "AvisoPuerta", tag="Interactuar", layer="PickUp",
                   position=[SX0 - 0.1, G + 1.0, world.STATION_DOOR["at"]],
                   components=[comp("BoxCollider", size=[0.12, 2.0, 1.0]),
                               comp("gasolinera", texto="texto-cerrado", thisObj="aviso-puerta")]))
    # With the power: the pump fills the can (reachable only while the can is held).
    out.append(obj("surtidor-con-luz", "SurtidorEncendido", tag="Interactuar", layer="PickUp", active=False,
                   position=list(at(world.PUMPS[0][0], world.PUMPS[0][2], 1.0)),
                   components=[comp("BoxCollider", **PUMP_REACH),
                               comp("gasolinera", texto="texto-lleno", thisObj="surtidor-con-luz",
                                    evento=[call("revisar-tanque", "CambiarTagAndDestroy", "Interactuar",
                                                 "RevisarGasolinera"), show("sonido-surtidor"), show("tanque-icono"),
                                            call("misiones", "MisionID", mission("tanque"), "MisionManage")] + arrow_to("tanque"),
                                    # The can is full: the pump is done with once its message has gone.
                                    final=[call("revisar-surtidor-lleno", "CambiarTagAndDestroy", "Untagged",
                                                "RevisarGasolinera"), show("sonido-surtidor", False)])]))
    out.append(obj("sonido-surtidor", active=False, position=list(at(world.PUMPS[0][0], world.PUMPS[0][2], 1.0)),
                   components=[comp("AudioSource", clip="machines/fuel-pour", spatial_blend=1.0, max_distance=15)]))
    out.append(obj("revisar-surtidor", "RevisarGasolinera",
                   components=[comp("RevisarGasolinera", puertas=["surtidor-con-luz"])]))
    out.append(obj("revisar-surtidor-lleno", "RevisarGasolinera",
                   components=[comp("RevisarGasolinera", puertas=["surtidor-con-luz"])]))
    # The lights that come on with the generator: under the canopy and inside.
    lights = [obj("luz-marquesina-%d" % k, position=list(at(-1, z, 4.0)),
                  components=[comp("Light", type="point", intensity=1.4, range=14, color=[0.95, 0.95, 0.85])])
              for k, z in enumerate((13.0, 21.0))]
    lights.append(obj("luz-tienda", position=list(at(12, 17, 2.9)),
                      components=[comp("Light", type="point", intensity=1.2, range=10, color=[1, 0.95, 0.8])]))
    # A bare bulb over the big fuel can's crate.
    lights.append(obj("luz-bidon", position=list(at(13.0, 14.0, 2.2)), components=[
        comp("Light", type="point", intensity=1.2, range=4, color=[1, 0.9, 0.7])], children=[
        obj("luz-bidon-bulbo", scale=[0.08, 0.1, 0.08], components=[comp("MeshRenderer", mesh="sphere", material={
            "color": [1, 0.9, 0.7], "emission": [0.9, 0.75, 0.45, 1], "lit": False})])]))
    lights.append(shape("letrero", "box", at(-1, 17, 4.6), (0.2, 0.6, 5.0), (0.9, 0.9, 0.6),
                        name="Letrero"))
    lights[-1]["components"][0]["fields"]["material"]["emission"] = [0.9, 0.8, 0.3, 1]
    out.append(obj("luces-gasolinera", active=False, children=lights))
    # A road lamp on its own line at the forecourt's mouth: the only light before the power.
    out.append(box("farola", at(-6.2, 31.0, 2.5), (0.15, 5.0, 0.15), (0.3, 0.3, 0.32), "rusty-metal"))
    out.append(obj("farola-luz", position=list(at(-7.0, 31.0, 4.8)), components=[
        comp("Light", type="point", intensity=1.0, range=16, color=[1.0, 0.8, 0.55])]))
    out.append(obj("luz-generador", position=list(at(GX, GZ - 2.5, 2.5)),
                   components=[comp("Light", type="point", intensity=0.9, range=8, color=[0.6, 0.7, 1.0])]))
    # Oil lanterns someone left burning lead round the dark station to the generator: one at its
    # corner seen from the road, one by the pumps, two along the south wall.
    for k, (x, z) in enumerate(LANTERNS):
        out += world.lantern("farol-3-%d" % k, (x, G, z), range_=8.0)
    # A spare candle on a crate under the road lamp, for whoever arrives without one.
    out.append(box("caja-vela-inicio", at(-5.6, 31.0, 0.25), (0.4, 0.5, 0.4), (0.5, 0.4, 0.3), "wood-planks",
                   tscale=(1, 1)))
    out += world_item("vela-inicio", "VelaInicio", at(-5.6, 31.0, 0.5), 3, "PickVela",
                      {"Libreria": "libreria", "objeto": "vela", "objetoImage": "icono-vela"}, (1.0, 0.85, 0.55),
                      (0.06, 0.22, 0.06))
    return out


LANTERNS = [(4.0, 24.5), (2.5, 16.5), (3.5, 8.0), (14.5, 8.0)]


# ---- the generator behind the station ----------------------------------------------------------------

# The machine as it stands (its mesh turned a quarter and scaled): half its width across x and half its
# length along z, and its top above the ground.
GEN_HALF = (0.39, 0.585)
GEN_TOP = 1.14
# What the pick-up ray finds of it: the whole machine and a hand's width round it, so the can's USE and
# the cord's E work from its front and both ends, wherever on it the player looks.
GEN_REACH = 0.3
# The inlet's pour lets the player go 6.4 s after it starts: its view is set back after that.
POUR_RELEASED = 6.6


def generator_target(id_, name, at_, icon_id, icon_at, fields, type_, enabled=True, extra=()):
    """One of the generator's two targets (the inlet, then the cord): the whole machine on the pick-up
    layer, an icon where the part is. Only one is on at a time: the boxes are the same."""
    box_ = comp("BoxCollider", size=[2 * (GEN_HALF[0] + GEN_REACH), GEN_TOP + 0.1, 2 * (GEN_HALF[1] + GEN_REACH)],
                is_trigger=True)
    if not enabled:
        box_["enabled"] = False
    icon = obj(icon_id, position=[icon_at[0] - at_[0], icon_at[1] - at_[1], icon_at[2] - at_[2]],
               scale=[0.08, 0.08, 0.08], components=[comp("MeshRenderer", mesh="box", material={
                   "color": [0.9, 0.8, 0.2], "emission": [0.7, 0.6, 0.15, 1]})])
    return obj(id_, name, tag="Untagged", layer="PickUp", position=list(at_),
               components=[box_, comp(type_, **fields)] + list(extra), children=[icon])


def generator():
    gx, gz = GX, GZ
    middle = at(gx, gz, (GEN_TOP + 0.1) / 2)
    out = [
        marker("generador-gas-pos", at(gx - 1.05, gz - 0.4), 90, name="PosGas"),
        marker("generador-pos", at(gx - 1.05, gz + 0.45), 90, name="PosCuerda"),
        obj("generador-modelo", "Generador", position=list(at(gx, gz, 0.1)), rotation=[0, 270, 0], scale=[1.3, 1.3, 1.3],
            components=[comp("Animator", controller="nivel3-generador"), comp("BoxCollider", size=[0.9, 0.8, 0.6], center=[0, 0.4, 0]),
                        comp("MeshRenderer", mesh="meshes/props/generator.obj",
                             material={"color": [0.75, 0.55, 0.1], "emission": [0.08, 0.05, 0.01, 1]})],
            children=[marker("generador-centro", (0, 0.45, 0))]),
        # Poured: the cord takes the machine's place on the ray, and the hint and its arrow go on to it.
        generator_target("GeneradorGas", "GeneradorGas", middle, "generador-gas-icono", at(gx - 0.3, gz - 0.4, 1.3),
                         dict(Libreria="libreria", pos="generador-gas-pos", botones=HUD_BUTTONS,
                              icon="generador-gas-icono"), "GeneradorGas", extra=[
                # The view tips down onto the machine for the pour, and is let go looking at it.
                comp("Eventos", eventos=[
                    {"tiempo": 0.0, "evento": [call("poscam", "Rot", {"object": "poscam-verter"}, "PosRot")]},
                    {"tiempo": 0.4, "evento": [show("sonido-gas")]},
                    {"tiempo": 3.4, "evento": [show("sonido-gas", False),
                                               call("GeneradorGas", "Armar", "Untagged", "GeneradorGas"),
                                               call("GeneradorGas", "set_enabled", False, "BoxCollider"),
                                               call("generador", "set_enabled", True, "BoxCollider"),
                                               call("generador", "Armar", "Interactuar", "generador"),
                                               call("misiones", "MisionID", mission("cuerda"), "MisionManage")]
                                              + arrow_to("generador")},
                    {"tiempo": POUR_RELEASED, "evento": [call("poscam", "Rot", {"object": "poscam-recto"}, "PosRot")]}])]),
        obj("sonido-gas", active=False, position=list(at(gx, gz, 1.0)),
            components=[comp("AudioSource", clip="machines/fuel-pour", loop=True)]),
        generator_target("generador", "Cuerda", middle, "generador-icono", at(gx - 0.35, gz + 0.45, 1.0),
                         dict(Libreria="libreria", pos="generador-pos", gen="generador-modelo",
                              botones=HUD_BUTTONS, icon="generador-icono",
                              botonGen=ref("barra-generador", "botonGenerador"),
                              clip=["doors/drawer-open-1", "doors/locked-1", "ui/click", "ui/click", "machines/generator"],
                              eventos=[[], [], [], power_on(), power_on()], misiones=[[], []]),
                         "generador", enabled=False),
        obj("sonido-motor", active=False, position=list(at(gx, gz, 0.5)),
            components=[comp("AudioSource", clip="machines/generator", loop=True, spatial_blend=1.0, max_distance=25)]),
    ]
    # A note on the station's back wall, read while the player looks at it.
    from . import prefab
    out += prefab.tip_note("nota-generador", at(SX1 + 0.13, GZ - 2.2, 1.2), [
        "THE GENERATOR: FUEL IN THE INLET FIRST,\nTHEN PULL THE CORD",
        "EL GENERADOR: PRIMERO COMBUSTIBLE EN LA ENTRADA,\nLUEGO TIRA DE LA CUERDA",
        "ГЕНЕРАТОР: СНАЧАЛА ТОПЛИВО В ГОРЛОВИНУ,\nПОТОМ ДЁРНИ ШНУР",
        "O GERADOR: PRIMEIRO COMBUSTÍVEL NA ENTRADA,\nDEPOIS PUXE A CORDA",
        "DER GENERATOR: ERST TREIBSTOFF IN DEN EINLASS,\nDANN AN DER SCHNUR ZIEHEN",
        "IL GENERATORE: PRIMA IL CARBURANTE NELL'INGRESSO,\nPOI TIRA LA CORDA",
        "LE GÉNÉRATEUR : D'ABORD LE CARBURANT DANS L'ENTRÉE,\nPUIS TIRE LE CORDON",
        "发电机：先往加注口加燃料，\n再拉启动绳",
        "GENERATOR: ISI BAHAN BAKAR DULU,\nLALU TARIK TALINYA"],
        yaw=90, zone_offset=(2.0, -0.7, 0.0), zone_size=(3, 2, 3))
    # The small fuel can for the generator, lying beside it.
    out.append(box("caja-bidon", at(gx - 0.4, gz - 1.6, 0.2), (0.5, 0.4, 0.5), (0.4, 0.3, 0.2), "wood-planks"))
    out += world_item("bidon-generador", "Bidon", at(gx - 0.4, gz - 1.6, 0.4), 9, "pick",
                      {"objeto": "entrada-bidon", "objetoImage": "icono-bidon"}, (0.8, 0.15, 0.1), (0.25, 0.3, 0.15),
                      extra=[call("GeneradorGas", "Armar", "Interactuar", "GeneradorGas"),
                             call("misiones", "MisionID", mission("verter"), "MisionManage")] + arrow_to("GeneradorGas"))
    return out


def power_on():
    """The generator runs: the station lights, its doors, the lit pump, checkpoint 4. The won pull
    leaves the player's body on its "accion" 5 pose, which would keep every later action (a door's
    second half comes from the body's own state) from playing: it goes back to rest here."""
    return [call("player", "set_parameter", "accion=0", "Animator"), show("sonido-motor"), show("texto-luz"), call("generador", "Armar", "Untagged", "generador"),
            show("luces-gasolinera"),
            call("revisar-puertas", "CambiarTagAndDestroy", "Puerta", "RevisarGasolinera"),
            call("surtidor-sin-luz", "SetActive", False), call("aviso-puerta", "SetActive", False),
            show("surtidor-con-luz"), show("checkpoint-4"), call("misiones", "MisionID", mission("bidon"), "MisionManage"),
            ] + arrow_to("bidon")


def world_item(id_, name, pos, item_id, pickup_type, pickup_fields, color, size, extra=(), reach=None, parts=()):
    """An inventory item on the ground: Pick, its pick-up component and its hand-reach timeline. `reach`
    replaces its collider (a wider target), `parts` add meshes beside its own."""
    tl = comp("InteractionObject", duration=1.0, events=[
        {"time": 0.35, "event": [call(id_, "PickUp", component=pickup_type)] + list(extra)},
        {"time": 0.5, "event": [call(id_, "AfterPick", component="Pick")]},
        {"time": 0.7, "event": [call("player", "Reset", component="controlador")]},
        {"time": 0.75, "event": [call(id_, "Destruir", component="Pick")]}])
    return [obj(id_, name, tag="PickUp", layer="PickUp", position=[pos[0], pos[1] + size[1] / 2, pos[2]], components=[
        reach or comp("BoxCollider", size=[max(size[0], 0.35), max(size[1], 0.35), max(size[2], 0.35)]),
        comp("Pick", camSecundaria="cam-sec", jugador="player", ik="player", idInventario=item_id, limite=0.55,
             layerToChange=0, mensajeObjeto="mensaje-objeto", mensajeInventarioLleno="mensaje-lleno"),
        comp(pickup_type, inventario="inventario", sonido="sonido-juego", **pickup_fields), tl],
        children=[obj(f"{id_}-malla", "Malla", scale=list(size), components=[
            comp("MeshRenderer", mesh="box", material={"color": list(color), "emission": [c * 0.2 for c in color] + [1]})])]
        + list(parts))]


# ---- the fuel can, the car at the pumps, its tank, bonnet and door ----------------------------------------

def car_model(prefix, color):
    # The car at the pumps ("auto") hangs its bonnet and driver's door on hinges of their own.
    hinged = prefix == "auto"
    parts = [shape(f"{prefix}-carroceria", "meshes/car/body.obj", color=color)]
    if not hinged:
        parts.append(shape(f"{prefix}-capo-malla", "meshes/car/bonnet.obj", (0, 0.86, 0.9), color=color))
    parts += [shape(f"{prefix}-puerta-de", "meshes/car/door-right.obj", (0.84, 0, 0.4), color=color)] + car_dressing(prefix)
    if not hinged:
        parts.append(shape(f"{prefix}-puerta-iz", "meshes/car/door-left.obj", (-0.84, 0, 0.4), color=color))
    for k, (x, z) in enumerate([(-0.8, 1.35), (0.8, 1.35), (-0.8, -1.35), (0.8, -1.35)]):
        parts.append(shape(f"{prefix}-rueda-{k}", "meshes/car/wheel.obj", (x, 0.33, z), color=(0.1, 0.1, 0.1)))
    return parts


DOOR_PITCH = 15    # degrees down the view looks at the car's door from the revive's spot
DOOR_OPEN = 60      # degrees the driver's door swings out (the left one by a positive yaw)
BONNET_OPEN = 50    # degrees the bonnet lifts (its front up by a negative pitch)
CAN_FOLLOW = 1.5   # the carried can closes on the hand in about 1/1.5 s, then stays on it


def car():
    """The car at the pumps (local frame: +z forward, +x its right side, toward the pumps)."""
    def lx(x, z):  # car-local to world, the car faces north
        return (CX + x, CZ + z)
    tank_stand = lx(1.75, -1.4)
    # The driver's door swings out on its hinge at its front edge when the car's door animator plays;
    # the bonnet lifts on its hinge at its back edge.
    door_hinge = obj("auto-bisagra-iz", "BisagraIz", position=[-0.84, 0, 0.4], children=[
        shape("auto-puerta-iz", "meshes/car/door-left.obj", color=(0.2, 0.3, 0.5))])
    bonnet_hinge = obj("auto-capo-bisagra", "Capo", children=[
        shape("auto-capo-malla", "meshes/car/bonnet.obj", color=(0.2, 0.3, 0.5))])
    out = [
        obj("bidon", "BidonGrande", tag="Interactuar", layer="PickUp", position=list(at(13.0, 14.0, 0.4)), components=[
            comp("BoxCollider", size=[0.3, 0.47, 0.2], center=[0, 0.235, 0]), comp("Rigidbody", mass=2),
            comp("MeshRenderer", mesh="meshes/props/fuel-can.obj", material={"color": [0.75, 0.1, 0.08]}),
            comp("TakeGas", botonDrop="boton-soltar", thisObj="bidon", jugador="player", Libreria="libreria",
                 # The hand stays: with the can in it the pump and the tank are acted on (on a phone only so).
                 botones=[b for b in HUD_BUTTONS if b != "boton-accion"], posBidon=["bidon-levantar", "bidon-mano"],
                 fallSound=["doors/kick"],
                 # In hand it follows the carry point every frame, until it is dropped or poured.
                 recogerBidon=[call("bidon", "Posicionar", CAN_FOLLOW, "TakeGas"),
                               call("revisar-surtidor", "CambiarTagAndDestroy", "Interactuar", "RevisarGasolinera")]
                 + arrow_to("surtidor-con-luz"))],
            children=[marker("bidon-centro", (0, 0.3, 0))]),
        box("caja-bidon-grande", at(13.0, 14.0, 0.2), (0.6, 0.4, 0.5), (0.4, 0.3, 0.2), "wood-planks"),
        marker("bidon-levantar", at(13.0, 14.0, 0.6)),
        obj("auto", "Auto", tag="Auto", position=list(CAR), components=[
            comp("BoxCollider", size=[1.7, 1.2, 4.3], center=[0, 0.75, 0]),
            comp("Animator", controller="nivel3-huida", apply_root_motion=True)],
            children=car_model("auto", (0.2, 0.3, 0.5)) + [
                # The filler on the right flank over the back wheel: a pale cap on a dark rim, lit a little so
                # it reads at night, and a hand's width of target around it.
                obj("tanque", "Tanque", tag="Interactuar", layer="PickUp", position=[0.87, 0.85, -1.4],
                    components=[comp("BoxCollider", size=[0.1, 0.3, 0.36]), comp(
                                    "Tanque", jugador="player", pos=["tanque-pos", "tanque-vertedor", "bidon-mano"],
                                     tiempoPos=[0.6], tiempoMirar=[0.5], angulos=[[0, 0, 0]], botones=HUD_BUTTONS,
                                     Libreria="libreria", bidon="bidon", tapa="tanque-tapa", mano="bidon-mano",
                                     empezarIk=[call("poscam", "Rot", {"object": "poscam-verter"}, "PosRot")],
                                     fin=[call("poscam", "Rot", {"object": "poscam-recto"}, "PosRot"),
                                          show("tanque-icono", False), show("texto-tanque"),
                                          call("revisar-capo", "CambiarTagAndDestroy", "Interactuar", "RevisarGasolinera"),
                                          call("misiones", "MisionID", mission("capo"), "MisionManage"),
                                          show("zona-capo")] + arrow_to("capo"))]),
                obj("tanque-tapa", position=[0.87, 0.85, -1.4], components=[comp("Animator", controller="outside-parts")],
                    children=[
                        shape("tanque-aro", "sphere", (0, 0, 0), (0.03, 0.2, 0.2), (0.08, 0.08, 0.09)),
                        obj("tanque-tapa-malla", "TapaTanque", position=[0.012, 0, 0], scale=[0.02, 0.15, 0.15],
                            components=[comp("MeshRenderer", mesh="sphere", material={
                                "color": [0.8, 0.8, 0.75], "emission": [0.25, 0.25, 0.2, 1]})])]),
                # What the can is poured into shows once the can is full (the icon the station's things have).
                obj("tanque-icono", position=[1.0, 1.15, -1.4], scale=[0.08, 0.08, 0.08], active=False,
                    components=[comp("MeshRenderer", mesh="box", material={"color": [0.9, 0.8, 0.2],
                                                                        "emission": [0.7, 0.6, 0.15, 1]})]),
                # The pick-up ray passes through the body: from behind or across the car it would find the
                # cap (or the door) and walk the player through the car and out on its roof. The body takes
                # the ray first, all but the cap's side and the bonnet.
                obj("auto-cuerpo-rayo", layer="PickUp", position=[-0.025, 0.9, -0.575],
                    components=[comp("BoxCollider", size=[1.65, 1.4, 3.15], is_trigger=True)]),
                obj("capo", "capo", tag="Interactuar", layer="PickUp", position=[0, 0.95, 1.6], scale=[1.5, 0.1, 1.0],
                    components=[comp("BoxCollider"), comp(
                        "hood", Libreria="libreria", pos="capo-pos", botones=HUD_BUTTONS, icon="capo-icono",
                        eventos=[{"tiempo": 0.0, "evento": [call("misiones", "MisionID", mission("auto"), "MisionManage")]}],
                        eventos1=[{"tiempo": 0.0, "evento": [call("swipe", "Play", "oculto", "Animator"),
                                                             show("swipe-texto", False), show("texto-motor"),
                                                             call("revisar-capo-fin", "CambiarTagAndDestroy", "Untagged",
                                                                  "RevisarGasolinera")]},
                                  {"tiempo": 0.5, "evento": [call("auto-capo", "Play", "abierto", "Animator")]},
                                  # The engine is fine: the bonnet is shut again before the drive.
                                  {"tiempo": 2.2, "evento": [call("auto-capo", "Play", "cerrar", "Animator")]},
                                  # The enemies come: a death from here on revives at the car.
                                  {"tiempo": 2.5, "evento": [call("revisar-puerta-auto", "CambiarTagAndDestroy",
                                                                  "Interactuar", "RevisarGasolinera"),
                                                             show("checkpoint-5"), show("enemigos"),
                                                             call("control-muerte", "Posicionar",
                                                                  {"object": "reaparecer-5"}, "ManageDead"),
                                                             call("control-muerte", "idReset", 5, "ManageDead")]
                                   + arrow_to("puerta-auto")}])]),
                obj("capo-icono", position=[0, 1.3, 1.6], active=False),
                obj("auto-capo", position=[0, 0.86, 0.9], components=[comp("Animator", controller="nivel3-capo")],
                    children=[bonnet_hinge]),
                obj("auto-palanca", position=[0.05, 0.6, 0.3], components=[comp("Animator", controller="nivel3-mandos")]),
                obj("auto-llave", position=[-0.2, 0.75, 0.7], components=[comp("Animator", controller="nivel3-mandos")]),
                obj("auto-puerta", position=[0, 0, 0], components=[comp("Animator", controller="nivel3-puerta")],
                    children=[door_hinge]),
                obj("puerta-auto", "PuertaAuto", tag="Interactuar", layer="PickUp", position=[-0.9, 0.8, 0.4],
                    scale=[0.1, 0.6, 1.0], components=[comp("BoxCollider"), comp(
                        "DoorCar", jugador="player", pos=["puerta-auto-pos"], tiempoPos=[1.0], tiempoMirar=[1.0],
                        angulos=[[0, 0, 0]], botones=HUD_BUTTONS + ["boton-inventario", "boton-pista", "boton-vela"],
                        Libreria="libreria", camino="carro-entrar",
                        bidon=ref("bidon", "BoxCollider"),
                        animatorCar=[ref("auto-palanca", "Animator"), ref("auto-llave", "Animator"),
                                     ref("auto-puerta", "Animator")],
                        Sonido=["doors/switch", "doors/switch", "doors/creak-open-1", "doors/close-1"],
                        # In the car the arrow has nothing left to show.
                        comenzar=[show("texto-motor", False),
                                  call("pista-flecha", "StopTargetPointer", component="pointer")],
                        carEvent=[call("enemigos", "SetActive", False)],
                        ikFinal=[call("huida", "Accion", component="Eventos")], **{"auto": "auto"})]),
                marker("carro-entrar", (-1.6, 0.1, 0.4),
                       components=[comp("Animator", controller="outside-parts", apply_root_motion=True)]),
                obj("auto-faros", position=[0, 0.7, 2.3], active=False, components=[
                    comp("Light", type="spot", intensity=2.0, range=30, spot_angle=55, color=[1, 0.95, 0.8])]),
            ]),
        marker("tanque-pos", at(*tank_stand), 270),
        marker("tanque-vertedor", at(CX + 1.25, CZ - 1.4, 1.0), components=[comp("Animator", controller="outside-parts")]),
        marker("capo-pos", at(CX, CZ + 3.0), 180),
        marker("puerta-auto-pos", at(CX - 1.6, CZ + 0.4), 90),
        # The tank, then the bonnet, then the door: each untagged until the step before it is done.
        obj("revisar-tanque", "RevisarGasolinera", components=[comp("RevisarGasolinera", puertas=["tanque"])]),
        obj("revisar-capo", "RevisarGasolinera", components=[comp("RevisarGasolinera", puertas=["capo"])]),
        obj("revisar-capo-fin", "RevisarGasolinera", components=[comp("RevisarGasolinera", puertas=["capo"])]),
        obj("revisar-puerta-auto", "RevisarGasolinera", components=[comp("RevisarGasolinera", puertas=["puerta-auto"])]),
        zone("zona-capo", at(CX, CZ + 3.0, 1.0), (3, 2, 2), comp("TriggerInEvent", tagId="Player", evento=[
            show("texto-capo"), show("zona-capo", False)]), active=False),
        # The escape: the car turns out of the forecourt onto the road and drives south; where it stops,
        # checkpoint 6, and the end.
        delayed("huida", [(0.0, [show("auto-faros"), call("auto", "Play", "salir", "Animator"), show("sonido-huida")]),
                          (9.0, [call("punto-guardado", "Guardar", 6, "guardarDatos")]),
                          (9.5, [call("fin-nivel", "SiguienteNivel", component="Final")])]),
        obj("sonido-huida", active=False, components=[comp("AudioSource", clip="car/engine", loop=True, volume=0.4)]),
        obj("fin-nivel", "Final", components=[comp("Final", nivel="fin", evento=[
            call("fade-nivel", "fadeIn", component="fade"), call("ambiente-0", "Bajar", 3.5, "fadeSonido"),
            call("ambiente-1", "Bajar", 3.5, "fadeSonido"), call("musica-gasolinera", "Bajar", 3.5, "fadeSonido"),
            show("sonido-motor", False)])]),
    ]
    # The hood's knife: on the counter inside.
    # The counter stands well below the eye: a trigger over the knife, up to chest height and along the
    # counter, puts it in the pick-up ray's reach from where a player stands before or beside the counter.
    # A long bright blade and a dark handle, read against the wood.
    out += world_item("cuchillo", "Cuchillo", at(14.0, 19.3, 0.6), 6, "pick",
                      {"objeto": "entrada-cuchillo", "objetoImage": "icono-cuchillo"}, (0.9, 0.92, 0.95), (0.06, 0.012, 0.24),
                      reach=comp("BoxCollider", size=[1.2, 0.9, 0.8], center=[0, 0.44, 0], is_trigger=True),
                      parts=[shape("cuchillo-mango", "box", (0, 0.01, -0.17), (0.045, 0.03, 0.12), (0.12, 0.07, 0.04))])
    return out


# ---- the enemies closing in after the bonnet -----------------------------------------------------------

def enemies():
    house = load_scene("test-house")
    taken = take(house, "doctor", "doctor-bola", "doctor-mira", "doctor-ultima", "sangre-doctor",
                 "enemigo", "enemigo-ultima", "enemigo-mira", "caminante", "enemy", "enemy-ultima", "enemy-mira")
    by = {o["id"]: o for o in taken}
    doc = dress_doctor(by["doctor"])
    doc["position"] = list(at(2.0, 31.0))
    doc["rotation"] = [0, 200, 0]
    component(doc, "Doctor")["fields"]["wayPoint"] = ["wp-doctor-0", "wp-doctor-1"]
    component(doc, "Doctor")["fields"]["viewSphereRadius"] = 8
    from . import prefab
    # The lethal hit, as the fatality starts, bloods the screen; the revive heals it.
    component(doc, "Kill")["fields"]["eventos"][0] += prefab.blood_hit(80)
    by["doctor-bola"]["position"] = list(at(2.0, 31.0, 1.65))
    by["doctor-mira"]["position"] = list(at(2.0, 30.0, 1.65))
    eg = by["enemigo"]
    eg["active"] = True
    eg["position"] = list(at(4.0, 3.0))
    component(eg, "Enemigo")["fields"]["wayPoint"] = ["wp-enemigo-0", "wp-enemigo-1"]
    by["enemigo-mira"]["position"] = list(at(4.0, 3.0, 1.65))
    en = by["enemy"]
    en["position"] = list(at(-5.0, 30.0))
    component(en, "Enemy")["fields"]["wayPoint"] = ["wp-enemy-0", "wp-enemy-1"]
    by["enemy-mira"]["position"] = list(at(-5.0, 30.0, 1.65))
    cam = by["caminante"]
    cam["position"] = list(at(5.0, 27.0))
    component(cam, "simpleEnemy")["fields"]["target"] = "caminante-meta"
    group = obj("enemigos", active=False, children=[doc, eg, en, cam])
    loose = [by[k] for k in ("doctor-bola", "doctor-mira", "doctor-ultima", "sangre-doctor",
                             "enemigo-ultima", "enemigo-mira", "enemy-ultima", "enemy-mira")]
    # Waypoints are named by their index: an enemy reads the next one from its target's name.
    points = [marker("wp-doctor-0", at(1.0, 24.0), name="0", components=[comp("locatePointToNav")]),
              marker("wp-doctor-1", at(3.0, 10.0), name="1", components=[comp("locatePointToNav")]),
              marker("wp-enemigo-0", at(4.0, 10.0), name="0"), marker("wp-enemigo-1", at(4.5, 4.0), name="1"),
              marker("wp-enemy-0", at(-5.0, 24.0), name="0"), marker("wp-enemy-1", at(-5.0, 29.0), name="1"),
              marker("caminante-meta", at(1.5, 19.5)),
              obj("ruta-doctor", "RutaDoctor", components=[comp("DrawPath", loop=True)])]
    points.append(marker("doctor-inicio", at(2.0, 31.0), 200))
    return [group] + loose + points


# ---- checkpoints and their restore -------------------------------------------------------------------

def checkpoints():
    out = []
    for n, pos, size in ((4, at(SX0 - 2.0, world.STATION_DOOR["at"], 1.0), (3, 2, 6)),
                         (5, at(CX - 1.6, CZ + 0.4, 1.0), (2.5, 2, 5))):
        out.append(zone(f"checkpoint-{n}", pos, size, comp("TriggerInEvent", tagId="Player", evento=[
            call("punto-guardado", "Guardar", n, "guardarDatos"),
            call("control-muerte", "Posicionar", {"object": f"reaparecer-{n}"}, "ManageDead"),
            call("control-muerte", "idReset", n, "ManageDead"), show(f"checkpoint-{n}", False)]), active=False))
    out += [marker("reaparecer-3", START, START_YAW),
            marker("reaparecer-4", at(SX0 - 1.3, world.STATION_DOOR["at"]), 90),  # in the door's reach
            # Back from the car, facing its door: a step from its side the view would look across the low roof.
            marker("reaparecer-5", at(CX - 3.0, CZ + 0.4), 90),
            marker("reaparecer-6", at(ROAD_STOP[0] + 2.6, ROAD_STOP[2] - 1.0), 180)]
    lib = ref("libreria", "libreria")

    def revive_at(n):
        return [call("control-muerte", "Posicionar", {"object": f"reaparecer-{n}"}, "ManageDead"),
                call("control-muerte", "idReset", n, "ManageDead")]
    gen_done = ["GeneradorGas", "generador", "bidon-generador", "surtidor-sin-luz", "aviso-puerta", "checkpoint-4"]
    intro_gone = ["intro", "van-intro", "cosas-intro", "canvas-intro", "fondo-intro", "sonido-intro"]
    # angulos: the camera's yaw (xAngle) and pitch (yAngle).
    records = [
        {"pos": "reaparecer-3", "Libreria": lib, "angulos": [START_YAW, 0], "evento": hint_at(3) + revive_at(3)},
        {"objToDestroy": intro_gone + gen_done,
         "objToActive": ["van-nivel", "luces-gasolinera", "sonido-motor", "surtidor-con-luz"],
         "pos": "reaparecer-4", "Libreria": lib, "angulos": [90, 0],
         "evento": [call("revisar-puertas", "CambiarTagAndDestroy", "Puerta", "RevisarGasolinera")] + hint_at(4)
         + revive_at(4)},
        {"objToDestroy": ["tanque", "revisar-tanque", "revisar-capo", "revisar-capo-fin", "capo", "surtidor-con-luz",
                          "revisar-surtidor", "revisar-surtidor-lleno", "checkpoint-5", "zona-capo"],
         "objToActive": ["enemigos"], "pos": "reaparecer-5", "Libreria": lib, "angulos": [90, DOOR_PITCH],
         "evento": [call("revisar-puerta-auto", "CambiarTagAndDestroy", "Interactuar", "RevisarGasolinera")]
         + hint_at(5) + revive_at(5)},
        {"objToDestroy": ["enemigos", "puerta-auto", "revisar-puerta-auto", "bidon"],
         "objToActive": [], "pos": "reaparecer-6", "Libreria": lib, "angulos": [180, 0],
         "evento": [call("auto-parado", "SetActive", True), call("auto", "SetActive", False)] + hint_at(6)
         + revive_at(6)},
    ]
    # A revive clears the hint's arrow after its checkpoint's events: these put it back just after.
    out += [delayed(f"pista-reaparecer-{n}", [(0.1, hint_at(n))]) for n in sorted(CHECKPOINT_MISSION)]
    out.append(obj("restaurar", "CheckpointRestore", components=[comp("cargarDatos", control=records, id=[3, 4, 5, 6])]))
    # Where the escape ends: the car left on the road, for the end screen's EXPLORE MAP.
    out.append(obj("auto-parado", "AutoParado", position=list(ROAD_STOP), rotation=[0, 180, 0], active=False,
                   components=[comp("BoxCollider", size=[1.7, 1.2, 4.3], center=[0, 0.75, 0])],
                   children=car_model("parado", (0.2, 0.3, 0.5))))
    return out


# ---- replay route -------------------------------------------------------------------------------------

def route():
    pts = [at(-4.0, 30.0), at(2.0, 9.0), at(19.5, 9.0), at(19.6, 15.4), at(18.6, 17.0), at(16.0, 17.0),
           at(13.0, 15.0), at(6.8, 17.0), at(4.0, 17.0), at(-0.2, 15.2), at(5.3, 17.0)]
    return [marker("ruta-3-%d" % k, p) for k, p in enumerate(pts)]


# ---- HUD additions -------------------------------------------------------------------------------------

def hud_parts():
    """The level's messages, the swipe prompt's text and the generator's timing bar."""
    parts = [hud_message(i, s[0]) for i, s in MESSAGES if i != "texto-barra"]
    parts.append(label("texto-barra", WORDS["texto-barra"][0], pos=(0, -100), size=(700, 40), font=24,
                       active=False))
    bar = obj("barra-generador", "BarraGenerador", components=[
        rect((0, -150), (360, 60)), comp("Image", color=[1, 1, 1, 0], raycast_target=True),
        # The tap counts where the press lands: a click would read the mark at the release, after it ran on.
        comp("EventTrigger", triggers=[{"event": "pointer_down", "callback": [
            call("barra-generador", "click", component="botonGenerador")]}]),
        comp("botonGenerador", eventos=[[show("texto-barra"), show("barra-centro"), show("barra-toque")],
                                         [show("texto-barra", False), show("barra-centro", False),
                                          show("barra-toque", False)]])], children=[
        obj("barra", "Barra", components=[rect((0, 0), (320, 24)), comp("Image", color=[0.2, 0.2, 0.2, 0])], children=[
            obj("barra-marca", "Marca", components=[rect((-150, 0), (14, 44)), comp("Image", color=[1, 1, 1, 0])])]),
        # Green where any part of the 14-wide mark scores: centres strictly within 33 of the middle.
        obj("barra-centro", "Centro", active=False, components=[rect((0, 0), (52, 24)), comp("Image", color=[0.3, 0.6, 0.3, 0.25])])])
    # While the bar shows, a tap anywhere is a tap on it: the eyes are on the mark, not on the finger.
    parts.append(obj("barra-toque", "ToqueBarra", active=False, components=[
        stretch(), comp("Image", color=[0, 0, 0, 0], raycast_target=True),
        comp("EventTrigger", triggers=[{"event": "pointer_down", "callback": [
            call("barra-generador", "click", component="botonGenerador")]}])]))
    parts.append(bar)
    return parts


# ---- the scene -----------------------------------------------------------------------------------------

def distance_from_station(o):
    p = o.get("position")
    return 0.0 if p is None else ((p[0] - 6) ** 2 + (p[2] - 17) ** 2) ** 0.5


SIGHT = 130.0   # beyond the thickest fog's end from anywhere the player goes (the road south included)


def valley():
    """The shared valley as far as it can be seen from the station and the road south: the house,
    the barn and the woods far up the road lie beyond the fog and are left out. Nothing but the
    forecourt is navigation-static (the mesh stays small)."""
    out = []
    for o in world.everything():
        if o["id"] in STATION_IDS:
            continue
        big = o["id"] in ("terreno", "carretera", "luz") or o["id"].startswith("borde-")   # the edge all round
        if not big and distance_from_station(o) > SIGHT:
            continue
        if big or distance_from_station(o) > 60:
            world.off_navigation([o])
        out.append(o)
    return out


STATION_IDS = {o["id"] for o in world.station()}


def scene():
    write_animators()
    base = services()
    ids = index(base)
    hud = ids["hud"]
    hud.setdefault("children", []).extend(hud_parts())
    edge_lines, edge_hints = world.edge_hints()
    hud["children"].extend(edge_lines)
    objs = base + valley() + station() + generator() + car() + enemies() + checkpoints() + intro() + route() + edge_hints
    objs += world.storm(world.lightning("tormenta", (0, G + 30, 40)))
    from . import prefab
    prefab.offer_revive_at_game_over(objs)
    prefab.add_aim_mark(objs)
    prefab.add_texts(objs, *[prefab.texts(t, i) for i, t in MESSAGES], prefab.texts(SKIP, "boton-saltar-intro-texto"))
    prefab.reword(objs, "swipe-texto", SWIPE_UP)
    settings = world.settings(fog_end=60)
    from . import prefab
    prefab.settle_hud(objs)
    return {"settings": settings, "objects": objs}


# ---- the end screen -----------------------------------------------------------------------------------

def end_scene():
    """"fin": after the escape. A line that the car got away, then the end message with its two buttons;
    BACK TO MENU shows the interstitial and goes back to the menu through its loading screen."""
    def row(id_, caption_id, button=None):
        inner = [obj(caption_id, components=[stretch(), comp("Text", text="", font_size=26 if button else 24,
                                                              alignment="middle_center", color=[1, 1, 1, 1],
                                                              raycast_target=False)])]
        if button is None:
            return obj(id_, components=[rect((0, 120), (1000, 200))], children=[
                obj(id_ + "-caja", components=[stretch()], children=inner)])
        pos, clicks = button
        return obj(id_, components=[rect(pos, (360, 70))], children=[
            obj(id_ + "-boton", components=[stretch(), comp("Image", color=[0.22, 0.22, 0.26, 0.95]),
                                            comp("Button", on_click=clicks)], children=inner)])
    M = "mensaje-final"
    # Menu loads the menu at once; the load asked right after it takes its place, through the loading screen.
    menu_clicks = [call(M, "Menu", component="MensajeFinal"), call("continuar", "SiguienNivel", "Cargando-menu", "Continue")]
    map_clicks = [call(M, "Mapa", component="MensajeFinal"), call("continuar", "SiguienNivel", "Cargando-3", "Continue")]
    panel = obj(M, "MensajeFinal", active=False, components=[stretch(), comp("MensajeFinal", eventos=[
        [show("fin-titulo", False)], [show(M, False)]])], children=[
        row("fin-mensaje", "fin-mensaje-txt"),
        row("fin-mapa", "fin-mapa-txt", ((-220, -160), map_clicks)),
        row("fin-menu", "fin-menu-txt", ((220, -160), menu_clicks))])
    titulo = obj("fin-titulo", components=[rect((0, 60), (1000, 120)), comp("Text", text="", font_size=44,
                                                                            alignment="middle_center",
                                                                            color=[0.95, 0.85, 0.6, 1],
                                                                            raycast_target=False)])
    nine = ["YOU GOT AWAY", "ESCAPASTE", "ТЫ СБЕЖАЛ", "VOCÊ ESCAPOU", "DU BIST ENTKOMMEN", "SEI FUGGITO",
            "TU T'ES ÉCHAPPÉ", "你逃出来了", "KAMU BERHASIL KABUR"]
    keys = ["Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"]
    continuar = obj("continuar", "Continue", components=[
        comp("Textos", textos=[dict(zip(keys, nine), papel=ref("fin-titulo", "Text"))]),
        comp("Eventos", eventos=[{"tiempo": 2.5, "evento": [show(M), call(M, "EncenderBotones", component="MensajeFinal")]}]),
        comp("Continue")])
    # Over the road at dawn: a veil keeps the words readable, and the black of the escape's fade lifts.
    ui = canvas("canvas-fin", [obj("fin-fondo", components=[stretch(), comp("Image", color=[0.02, 0.02, 0.04, 0.3])]),
                               titulo, panel,
                               obj("fin-negro", components=[stretch(), comp("Image", color=[0, 0, 0, 1], raycast_target=False),
                                                            comp("fade", Fade=ref("fin-negro", "Image"), velocidad=0.6,
                                                                 Out=True)])])
    cam = obj("camara-fin", "Main Camera", tag="MainCamera", position=list(at(world.ROAD_X - 1.2, DAWN_AT, 1.6)),
              rotation=[-2, 172, 0], components=[comp("Camera", clear_color=list(DAWN_SKY), far_clip=400),
                                                 comp("AudioListener")])
    musica = obj("musica-fin", components=[comp("AudioSource", clip="music/menu.wav", loop=True, volume=0.4)])
    save = obj("save-load", "SaveLoad", components=[comp("SaveLoad")])
    return {"settings": dawn_settings(), "objects": [save, cam, musica, ui, continuar] + dawn_road()}


DAWN_AT = 250.0                 # where on the road the end looks south from
DAWN_SKY = (0.62, 0.5, 0.52)


def dawn_settings():
    return {"layers": dict(world.LAYERS),
            "render": {"ambient": [0.5, 0.44, 0.46], "fog": True, "fog_color": list(DAWN_SKY), "fog_start": 10,
                       "fog_end": 170}}


def dawn_road():
    """The road south at first light, as the car that got away sees it: the valley's ground and woods, a
    low sun to the east, the car in the road ahead."""
    near = lambda o: abs(o.get("position", [0, 0, DAWN_AT])[2] - (DAWN_AT - 70)) < 90
    ground = [o for o in world.terrain() if o["id"] in ("terreno", "carretera")]
    woods = [o for o in world.trees() if near(o)]
    sun = [obj("fin-sol", rotation=[16, 300, 0], components=[
               comp("Light", type="directional", intensity=1.3, color=[1.0, 0.72, 0.52])]),
           obj("fin-disco-sol", position=list(at(world.ROAD_X + 95, DAWN_AT - 120, 14)), scale=[16, 16, 16],
               components=[comp("MeshRenderer", mesh="sphere", material={
                   "color": [1.0, 0.75, 0.5], "emission": [1.6, 0.9, 0.45], "lit": False})])]
    car_ = obj("fin-auto", position=list(at(world.ROAD_X + 1.4, DAWN_AT - 9)), rotation=[0, 176, 0],
               children=car_model("fin-auto", (0.2, 0.3, 0.5)) + [
                   obj("fin-auto-luces", position=[0, 0.75, -2.15], scale=[1.3, 0.12, 0.04], components=[
                       comp("MeshRenderer", mesh="box", material={"color": [0.6, 0.05, 0.05],
                                                                  "emission": [1.4, 0.1, 0.08], "lit": False})])])
    return world.off_navigation(ground + woods) + sun + [car_]


# ---- animator controllers of this level --------------------------------------------------------------

def write_animators():
    def key(t, v):
        return {"time": t, "value": v}
    intro_anim = {"name": "nivel3-intro", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "intro", "length": 12.0, "events": [
            {"time": 0.0, "method": "Accion"}, {"time": 0.01, "method": "comenzar"}, {"time": 0.02, "method": "sonido"}, {"time": 0.05, "method": "Van"},
            {"time": 0.06, "method": "sonidoVan"}, {"time": 0.99, "method": "HandleTerminar"}],
         "transitions": [{"to": "fin", "exit_time": 1}]},
        {"name": "fin", "length": 1.0, "loop": True}]}]}
    # Local frame of the van's root (it faces south): it comes from 60 m up the road and brakes.
    van_anim = {"name": "nivel3-van", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "parado", "length": 1.0, "loop": True},
        {"name": "introduccion", "length": 9.0, "tracks": [
            {"path": "Furgoneta", "position": [key(0, [0, 0, -60]), key(0.5, [0, 0, -14]), key(0.8, [0, 0, -2]),
                                                key(1, [0, 0, 0])]}]}]}]}
    # The car's parts for the getting-in sequence.
    mandos = {"name": "nivel3-mandos", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "quieto", "length": 1.0, "loop": True},
        {"name": "palancaAtras", "length": 0.3}, {"name": "palancaAdelante", "length": 0.3},
        {"name": "llaveOn", "length": 0.4}]}]}
    auto_anim = {"name": "nivel3-puerta", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "quieto", "length": 1.0, "loop": True},
        {"name": "open", "length": 0.8, "tracks": [{"path": "BisagraIz", "rotation": [key(0, [0, 0, 0]), key(1, [0, DOOR_OPEN, 0])]}]},
        {"name": "close", "length": 0.6, "tracks": [{"path": "BisagraIz", "rotation": [key(0, [0, DOOR_OPEN, 0]), key(1, [0, 0, 0])]}]}]}]}
    capo_anim = {"name": "nivel3-capo", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "cerrado", "length": 1.0, "loop": True, "tracks": [{"path": "Capo", "rotation": [key(0, [0, 0, 0]), key(1, [0, 0, 0])]}]},
        {"name": "abierto", "length": 0.8, "tracks": [
            {"path": "Capo", "rotation": [key(0, [0, 0, 0]), key(1, [-BONNET_OPEN, 0, 0])]}]},
        {"name": "cerrar", "length": 0.6, "tracks": [
            {"path": "Capo", "rotation": [key(0, [-BONNET_OPEN, 0, 0]), key(1, [0, 0, 0])]}],
         "transitions": [{"to": "cerrado", "exit_time": 1, "duration": 0}]}]}]}
    # The escape: a U-turn to the left out of the forecourt onto the road, then south.
    huida = {"name": "nivel3-huida", "parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "quieto", "length": 1.0, "loop": True},
        {"name": "salir", "length": 2.75, "root_motion": {"velocity": [0, 0, 4.0], "angular": [0, -65.5, 0]},
         "transitions": [{"to": "huida", "exit_time": 1, "duration": 0}]},
        {"name": "huida", "length": 7.5, "root_motion": {"velocity": [0, 0, 8.5]},
         "transitions": [{"to": "parado", "exit_time": 1, "duration": 0}]},
        {"name": "parado", "length": 1.0, "loop": True}]}]}
    # The generator's own poses ("generador" 1 gripped, 2 a hit, 3 a miss, 4 running): it shakes when it runs.
    gen = {"name": "nivel3-generador", "parameters": [{"name": "generador", "type": "int", "default": 0}],
           "layers": [{"name": "Base", "default_state": "quieto", "states": [
               {"name": "quieto", "length": 1.0, "loop": True,
                "transitions": [{"to": "andando", "conditions": [{"parameter": "generador", "mode": "equals", "value": 4}]}]},
               {"name": "andando", "length": 0.2, "loop": True}]}]}
    # The tin that falls off the shelf (jumpScare's bool "caer").
    lata = {"name": "nivel3-lata", "parameters": [{"name": "caer", "type": "bool", "default": False}],
            "layers": [{"name": "Base", "default_state": "arriba", "states": [
                {"name": "arriba", "length": 1.0, "loop": True,
                 "transitions": [{"to": "cae", "conditions": [{"parameter": "caer", "mode": "if"}]}]},
                {"name": "cae", "length": 0.5, "tracks": [
                    {"path": "Lata", "position": [key(0, [0, 0.1, 0]), key(0.3, [0.3, -0.6, -0.4]), key(1, [0.5, -1.95, -0.7])],
                     "rotation": [key(0, [0, 0, 0]), key(1, [80, 30, 90])]}],
                 "transitions": [{"to": "suelo", "exit_time": 1, "duration": 0}]},
                {"name": "suelo", "length": 1.0, "loop": True, "tracks": [
                    {"path": "Lata", "position": [key(0, [0.5, -1.95, -0.7]), key(1, [0.5, -1.95, -0.7])],
                     "rotation": [key(0, [80, 30, 90]), key(1, [80, 30, 90])]}]}]}]}
    for data in (lata, gen, intro_anim, van_anim, mandos, auto_anim, capo_anim, huida):
        path = ANIMATORS / (data["name"] + ".json")
        path.write_text(json.dumps(data, indent=1) + "\n", encoding="utf-8")
