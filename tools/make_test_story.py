#!/usr/bin/env python3
"""Writes assets/scenes/test-story.json: the player's test room (its player, HUD and services) with the
story pieces: the crash ride in a car the scene moves, waking up in the wreck and climbing out, the
tutorial's four panels, the two van intros (each started by walking into its zone), the demon cutscene
(started by walking into its zone in the west), a corner of trigger volumes of every kind (south-east), and on the
east side the Doctor's grab, the house arrival, the window prompts and the fridge spot; a storm with lightning,
a thunder lamp, flickering lamps, a lens flare, rain on the screen, a water stream, hit and healing volumes for
the screen blood, and day and night lightmap sets.
Run from anywhere: python3 tools/make_test_story.py
"""
import copy
import json

from test_room_base import SCENES, call, comp, hud, ids, lib, marker, obj, objs, player, rect, room, show, stretch

def box(id_, pos, scale, color, trigger=False, layer=None, tag=None, extra=(), children=(), active=True, mesh=True):
    c = [comp("BoxCollider", **({"is_trigger": True} if trigger else {}))]
    if mesh: c.append(comp("MeshRenderer", mesh="box", material={"color": color}))
    o = obj(id_, components=c + list(extra), children=children, active=active, position=pos, scale=scale)
    if layer: o["layer"] = layer
    if tag: o["tag"] = tag
    return o

def zone(id_, pos, size, *components, children=()):
    # An invisible trigger volume.
    return obj(id_, components=[comp("BoxCollider", size=size, is_trigger=True)] + list(components), children=children,
               position=pos)

def label(id_, s, pos=(0, 0), size=(700, 60), font=26, active=True, color=(1, 1, 1, 1), extra=(), children=()):
    return obj(id_, components=[rect(pos, size), comp("Text", text=s, font_size=font, alignment="middle_center",
                                                      color=list(color), raycast_target=False)] + list(extra),
               children=children, active=active)

# ---- the player: seated for the ride, without the room's camera opening (the ride releases the camera)
player['position'] = [0, 0, -14]
camara = ids['camara']
camara['components'] = [c for c in camara['components'] if c['type'] != 'Animator']
player['components'].append(comp("WakeUp", jugador="player", camino="camino", vidrio="vidrio", botonObj="boton-vela",
    botonTouch="aviso-salir", interactuar=["PickUp"], quejarse={"id": "quejido", "component": "fadeSonidoUpdate"},
    Libreria="libreria",
    eventos=[[show("boton-tiempo"), call("boton-tiempo", "HandleEjecutarBotonEvento", component="BotonTimeEvents")],
             [call("player", "HandleSalirDelAuto", component="WakeUp")],
             [show("marca-despertar")],
             [show("boton-tiempo", False)],
             [show("marca-trepar"), show("aviso-salir", False)],
             [call("tutorial", "HandleTutorialCaminar", component="tutorial")]]))
# The opening drive's button, which the first intro hides at its end.
player['components'].append(comp("DriveCar", botonObj="boton-conducir"))
ids['menu-pausa']['components'][0]['fields'] = {"refColor": [0.1, 0.03, 0.03, 1], "colorAmbiente": [[0.32, 0.32, 0.36, 1], [0.26, 0.26, 0.3, 1]]}
player['children'].append(obj("quejido", components=[comp("AudioSource", clip="player/breath-loop", loop=True, volume=0),
                                                     comp("fadeSonidoUpdate", volMin=0, volMax=0.6)]))
lib['components'][0]['fields'].update({"Fade": {"id": "fade-nivel", "component": "fade"},
                                       "botonTimeEvent": {"id": "boton-tiempo", "component": "BotonTimeEvents"},
                                       "limpiarTexto": {"id": "limpiar-texto", "component": "CleanText"},
                                       "botonInventario": {"id": "boton-inventario", "component": "BotonInventario"}})
# The real candle: its HUD button and its two icons (not lit, the burn indicator).
ids['vela']['components'][0]['fields'].update({"jugador": "player", "Libreria": "libreria", "velaBoton": "boton-vela",
                                               "icon": ["icono-vela-0", "icono-vela-1"]})
objs.append(obj("guardado", components=[comp("SaveLoad")]))
objs.append(obj("limpiar-texto", components=[comp("CleanText")]))

# ---- HUD: the tap-mash button, the exit prompt, the candle button, the tutorial's panels and buttons
hud['children'] += [
    obj("boton-tiempo", active=False, components=[
        rect((0, -160), (150, 150)), comp("Image", color=[1, 1, 1, 0.35], raycast_target=True),
        comp("Button", on_click=[call("boton-tiempo", "click", component="BotonTimeEvents")]), comp("BotonTimeEvents")],
        children=[label("boton-tiempo-texto", "TAP!", size=(150, 150), font=30)]),
    obj("aviso-salir", active=False, components=[rect((0, 200), (700, 60))], children=[
        label("aviso-salir-texto", "TAP THE HOOD TO CLIMB OUT", extra=[comp("Animator", controller="story-prompt")])]),
    obj("boton-conducir", components=[rect((-90, 380), (90, 90), (1, 0)), comp("Image", color=[0.4, 0.8, 0.4, 0.5])]),
    obj("boton-vela", active=False, components=[rect((90, 240), (90, 90), (0, 0)), comp("Image", color=[1, 0.8, 0.3, 0.5])],
        children=[obj("icono-vela-0", components=[rect((0, 0), (60, 60)), comp("Image", color=[0.5, 0.5, 0.5, 0.8])]),
                  obj("icono-vela-1", active=False, components=[rect((0, 0), (60, 60)),
                      comp("Image", color=[1, 0.7, 0.2, 0.9], type="filled", fill_method="vertical")])]),
    obj("boton-inventario", active=False, components=[
        rect((-90, -90), (100, 100), (1, 1)), comp("Image", color=[0.6, 0.5, 0.4, 0.6], raycast_target=True),
        comp("Button", on_click=[call("tutorial", "ClearTutorialInventario", True, "tutorial"), show("panel-inventario")]),
        comp("BotonInventario", inventario="panel-inventario")]),
    obj("panel-inventario", active=False, components=[rect((0, 0), (620, 360)), comp("Image", color=[0.1, 0.08, 0.06, 0.85])],
        children=[obj("cerrar-inventario", components=[
            rect((270, 140), (60, 60)), comp("Image", color=[0.8, 0.2, 0.2, 0.9], raycast_target=True),
            comp("Button", on_click=[show("panel-inventario", False)])])]),
    obj("boton-pista", active=False, components=[rect((-200, -90), (100, 100), (1, 1)), comp("Image", color=[0.3, 0.6, 0.9, 0.6])]),
    label("mensaje-tutorial", "TUTORIAL COMPLETE", pos=(0, 120), active=False),
]
def panel(k, pos):
    return obj(f"panel-tutorial-{k}", active=False, components=[rect(pos, (620, 130)), comp("Animator", controller="tutorial-panel")],
               children=[obj(f"panel-tutorial-{k}-caja", components=[stretch(), comp("Image", color=[0, 0, 0, 0.6])],
                             children=[label(f"panel-tutorial-{k}-texto", "", size=(600, 120), font=24)])])
hud['children'] += [panel(0, (260, 60)), panel(1, (-260, 60)), panel(2, (-60, -120)), panel(3, (-120, 170))]

objs.append(obj("tutorial", components=[comp("tutorial", jugador="player", botonInventario="boton-inventario",
    botonClue="boton-pista", botonCrouch="boton-agachar", mensaje="mensaje-tutorial",
    MenuTutorial=[f"panel-tutorial-{k}" for k in range(4)], finishTutorial=[show("marca-tutorial")])]))

# The level's screen fade, black at the start: the ride fades the picture in.
objs.append(obj("canvas-fade", components=[comp("RectTransform"), comp("Canvas", reference_resolution=[1280, 720], sort_order=10)],
    children=[obj("fade-nivel", components=[stretch(), comp("Image", color=[0, 0, 0, 1], raycast_target=False),
                                            comp("fade", Fade={"id": "fade-nivel", "component": "Image"}, velocidad=1.2)]),
              obj("fade-intro", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0], raycast_target=False),
                                                          comp("fade", Fade={"id": "fade-intro", "component": "Image"}, velocidad=1.5)]),
              obj("boton-saltar-intro", active=False, components=[
                  rect((-120, 60), (180, 60), (1, 0)), comp("Image", color=[1, 1, 1, 0], raycast_target=True),
                  comp("Button", on_click=[call("intro-b", "HandleTerminar", component="inicio")]),
                  comp("fadeBoton", thisObj="boton-saltar-intro", velocidad=2, imagen={"id": "boton-saltar-intro", "component": "Image"})],
                  children=[label("boton-saltar-intro-texto", "SKIP", size=(180, 60), font=24)]),
              obj("toque-intro", active=False, components=[
                  stretch(), comp("Image", color=[0, 0, 0, 0], raycast_target=True),
                  comp("Button", on_click=[call("intro-b", "HandleActivarBoton", 3.0, "inicio")])])]))

# ---- the crash ride: the car drives north along x = 0 and crashes near the north wall
def car_body(prefix, color):
    return [obj(f"{prefix}-chasis", position=[0, 0.55, 0], scale=[1.8, 0.7, 4.2],
                components=[comp("MeshRenderer", mesh="box", material={"color": color})]),
            obj(f"{prefix}-techo", position=[0, 1.65, -0.6], scale=[1.6, 0.3, 1.8],
                components=[comp("MeshRenderer", mesh="box", material={"color": color})])]
ride = obj("auto", "AutoViaje", position=[0, 0, -14], components=[
    comp("Animator", controller="story-car", apply_root_motion=True),
    comp("Inicio", Fade={"id": "fade-nivel", "component": "fade"}, jugador="player", pos="asiento",
         eventos=[[show("marca-viaje")], [call("fade-nivel", "fadeIn", component="fade"), show("marca-choque")],
                  [show("marca-fin-viaje")]],
         objToDestroy=["cosas-viaje"], objToActive=["choque"])],
    children=car_body("auto", [0.25, 0.3, 0.45]) + [marker("asiento", (-0.4, -0.55, -0.3))])
objs.append(ride)
objs.append(obj("cosas-viaje", children=[box(f"poste-{k}-{s}", [2.2 * s, 1.2, -10 + 6 * k], [0.2, 2.4, 0.2], [0.5, 0.45, 0.4])
                                          for k in range(4) for s in (-1, 1)]))
objs.append(box("arbol", [1.0, 1.5, 17.2], [1.2, 3, 1.2], [0.3, 0.22, 0.12]))
# The wreck, shown 3 s after the ride: its windscreen, the hood to tap and the way out.
objs.append(obj("choque", "AutoChocado", active=False, position=[0, 0, 14], rotation=[0, 8, 4], children=car_body("choque", [0.2, 0.22, 0.3]) + [
    obj("vidrio", position=[0, 1.15, 0.75], children=[
        obj("vidrio-anim", components=[comp("Animator", controller="story-glass")], children=[
            obj("Cristal", "Cristal", scale=[1.5, 0.6, 0.04], rotation=[-30, 0, 0],
                components=[comp("MeshRenderer", mesh="box", material={"color": [0.7, 0.85, 0.95, 0.5]})])])]),
    obj("salida", "Capo", tag="PickUp", layer="PickUp", position=[0, 0.95, 1.6], scale=[1.6, 0.1, 1.0],
        components=[comp("BoxCollider"), comp("MeshRenderer", mesh="box", material={"color": [0.3, 0.3, 0.38]})])]))
objs.append(marker("camino", (-0.4, -0.55, 13.7), components=[comp("Animator", controller="story-path", apply_root_motion=True)]))
for k in ["viaje", "choque", "fin-viaje", "despertar", "trepar", "tutorial"]:
    objs.append(marker(f"marca-{k}", active=False))

# ---- the van intros, each started by walking into its zone (north-west)
def van(id_):
    return obj(id_, active=False, position=[-12, 0, 12], children=[obj(f"{id_}-anim", components=[comp("Animator", controller="story-van")],
        children=[obj(f"{id_}-furgoneta", "Furgoneta", children=car_body(f"{id_}-f", [0.8, 0.8, 0.75]))])])
objs += [van("van-a"), van("van-b")]
objs.append(obj("intro-a", active=False, components=[
    comp("Animator", controller="story-intro"),
    comp("InicioUpdate", Libreria="libreria", Tutorial="tutorial", eventos=[[], [], [], [show("sonido-van-a")],
         [show("marca-fin-intro-a")], [show("marca-cam-intro-a")], [show("marca-click-intro-a")]],
         objToDestroy=["van-a"], objToActive=["marca-intro-a"], **{"auto": "van-a"})]))
objs.append(obj("intro-b", active=False, components=[
    comp("Animator", controller="story-intro-skip"),
    comp("inicio", botonSaltar="boton-saltar-intro", van="van-b", Fade={"id": "fade-intro", "component": "fade"},
         sound="sonido-intro", soundVan="sonido-van-b", cosas="cosas-intro",
         sonidoBack={"id": "fondo-intro", "component": "fadeVolume"}, personaje="personaje-b", camara1="camara-b",
         van1="van-nivel", boton="toque-intro", Destruir=["fade-intro"], Libreria="libreria", Tutorial="tutorial")]))
for k in ["sonido-van-a", "marca-fin-intro-a", "marca-cam-intro-a", "marca-click-intro-a", "marca-intro-a",
          "sonido-van-b", "personaje-b", "camara-b"]:
    objs.append(marker(k, active=False))
objs.append(box("van-nivel", [-15, 0.8, 15], [1.8, 1.6, 4], [0.8, 0.8, 0.75], active=False))
objs.append(obj("cosas-intro", children=[box("cosa-intro", [-10, 0.3, 15], [0.6, 0.6, 0.6], [0.6, 0.3, 0.2])]))
objs.append(obj("sonido-intro", active=False, components=[comp("AudioSource", clip="car/engine", loop=True, volume=0.2),
                                                          comp("fadeVolume", sonido="sonido-intro")]))
objs.append(obj("fondo-intro", components=[comp("AudioSource", clip="ambience/rain", loop=True, volume=0.1),
                                           comp("fadeVolume", sonido="fondo-intro", DestroyObj="fondo-intro")]))
objs.append(zone("zona-intro-a", [-12, 1, 4], [3, 2, 3],
                 comp("TriggerInEvent", tagId="Player", evento=[show("intro-a")])))
objs.append(zone("zona-intro-b", [-6, 1, 4], [3, 2, 3],
                 comp("TriggerInEvent", tagId="Player", evento=[show("intro-b"), show("toque-intro"), show("fade-intro")])))

# ---- the demon cutscene (west): a zone arms it; the first sight of the demon's view objects starts it
objs.append(zone("zona-demonio", [-10, 1, -4], [3, 2, 3],
                 comp("TriggerEvent", thisObj="zona-demonio", tiempoMin=0, tiempoMax=0, tiempoIntervalo=[0],
                      evento=[[show("cinematica")]])))
objs.append(obj("demonio", position=[-18, 0, -4], rotation=[0, 90, 0], components=[
    comp("Animator", controller="story-demon", apply_root_motion=True)],
    children=[obj("demonio-cuerpo", position=[0, 1.1, 0], scale=[0.6, 2.2, 0.4],
                  components=[comp("MeshRenderer", mesh="box", material={"color": [0.35, 0.02, 0.02]})])]))
objs.append(obj("vista-demonio", children=[
    box("vista-demonio-0", [-17.5, 1.2, -4], [1.5, 2.4, 3], [0, 0, 0], trigger=True, layer="Vista", mesh=False)]))
objs.append(marker("marca-demonio", (-12, 0, -4), -90))
objs.append(marker("final-demonio", (-4, 0, -10), 180))
objs.append(marker("camino-demonio", (-12, 0, -4), -90, components=[comp("Animator", controller="story-path", apply_root_motion=True)]))
hud['children'].append(obj("bloqueo", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0], raycast_target=True)]))
objs.append(obj("listo-demonio", components=[comp("Eventos", eventos=[
    {"tiempo": 1.0, "evento": [call("cinematica", "Ready", component="Cinematica")]}])]))
objs.append(obj("cinematica", "Cinematica", active=False, components=[comp("Cinematica",
    demon="demonio", camino="camino-demonio", layerView=["Vista"], Libreria="libreria", pos="marca-demonio",
    posFinal="final-demonio", bloquear="bloqueo",
    botones=["boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"],
    eventos=[[show(f"marca-demonio-{k}")] + ([call("listo-demonio", "Accion", component="Eventos")] if k == 1 else [])
             for k in range(10)],
    objDestroy=["vista-demonio"])]))
for k in range(10):
    objs.append(marker(f"marca-demonio-{k}", active=False))

# ---- trigger volumes of every kind (south-east corner), each showing or hiding a marker
X, Z = 12, -14
def spot(k): return [X + 3 * (k % 3), 1, Z + 3 * (k // 3)]
for k in ["evento", "control", "in", "out", "inout", "pos", "auto", "casa-dentro", "casa-fuera", "visible", "invisible",
          "destruir-0", "destruir-1", "limite", "linea"]:
    objs.append(marker(f"aviso-{k}", active=False))
objs += [
    zone("t-evento", spot(0), [2, 2, 2], comp("TriggerEvent", thisObj="t-evento", tiempoMin=0.5, tiempoMax=1.0,
         tiempoIntervalo=[0.5, 0], evento=[[show("aviso-evento")], [show("aviso-evento", False)]], tiempoDestruir=0.5)),
    zone("t-control", spot(1), [2, 2, 2], comp("triggerEventControl", tagColider="Player", eventos=[[show("aviso-control")]],
         tiempo=[1.0], desactivar=True)),
    zone("t-in", spot(2), [2, 2, 2], comp("TriggerInEvent", tagId="Player", evento=[show("aviso-in")])),
    zone("t-out", spot(3), [2, 2, 2], comp("TriggerOutEvent", tagId="Player", evento=[show("aviso-out")])),
    zone("t-inout", spot(4), [2, 2, 2], comp("TriggerInOutEvent", tagId="Player",
         eventos=[[show("aviso-inout")], [show("aviso-inout", False)]])),
    zone("t-pos", spot(5), [2, 2, 2], comp("TriggerPos", Entro=[show("aviso-pos")], Salio=[show("aviso-pos", False)])),
    zone("t-auto", spot(6), [2, 2, 2], comp("triggerCar", id="Player", vel=[show("aviso-auto")], destruir=True)),
    # Two overlapping volumes that together make one house.
    obj("casa", components=[comp("TriggerHouse", eventos=[[show("aviso-casa-dentro")], [show("aviso-casa-fuera")]])]),
    zone("casa-a", [X + 3, 1, Z + 9], [3, 2, 2], comp("TriggerInOutEvent", tagId="Player",
         eventos=[[call("casa", "Entro", 1, "TriggerHouse")], [call("casa", "Salir", 1, "TriggerHouse")]])),
    zone("casa-b", [X + 5, 1, Z + 9], [3, 2, 2], comp("TriggerInOutEvent", tagId="Player",
         eventos=[[call("casa", "Entro", 1, "TriggerHouse")], [call("casa", "Salir", 1, "TriggerHouse")]])),
    obj("cartel", position=[19.5, 1.5, -8], scale=[0.1, 1, 2], components=[
        comp("MeshRenderer", mesh="box", material={"color": [0.9, 0.8, 0.2]}),
        comp("OnVisible", eventos=[[show("aviso-visible")], [show("aviso-invisible")]])]),
    box("caja-temporal", [X + 6, 0.3, Z + 6], [0.6, 0.6, 0.6], [0.7, 0.5, 0.2]),
    obj("destruir-caja", components=[comp("destruir", objToDestroy=["caja-temporal"], tiempo=20, DestruccionAutomatica=True,
                                          eventos=[[show("aviso-destruir-0")], [show("aviso-destruir-1")]])]),
    zone("t-limite", [18, 1, -18], [4, 2, 4], comp("limite", mensaje="aviso-limite", control="player", layerView=["Pared"])),
    obj("linea", components=[comp("Limite", mensaje="aviso-linea", layer=["Jugador"], MaxTime=5,
                                  lineCast=["linea-a", "linea-b"])],
        children=[marker("linea-a", (8, 1, -12)), marker("linea-b", (8, 1, -18))]),
    zone("t-linea", [6, 1, -15], [2, 2, 6], comp("TriggerInEvent", tagId="Player",
         evento=[call("linea", "Ejecutar", component="Limite")])),
]


# ---- the east side: the Doctor's grab, the house arrival, the window, the fridge
lib['components'][0]['fields'].update({"swipe": "swipe", "sonidoEnemigo": {"id": "sonido-enemigo", "component": "SonidoEnemigo"},
                                       "Doctor": "persecucion", "listener": {"id": "oyente", "component": "ListenerControl"},
                                       "ControlDead": {"id": "control-muerte", "component": "ManageDead"},
                                       "rainDropScreen": {"id": "lluvia", "component": "TextureVideo"}})
objs.append(obj("sonido-enemigo", components=[comp("SonidoEnemigo")]))
objs.append(obj("oyente", components=[comp("ListenerControl")]))
# The game over revives the player where the room starts.
objs.append(obj("revivir-aqui", position=[0, 0, 0]))
objs.append(obj("control-muerte", components=[comp("ManageDead", Libreria="libreria", pos="revivir-aqui",
                                                  escena="test-story")]))
objs.append(obj("persecucion", components=[comp("AudioSource", clip="music/chase", loop=True, volume=0, play_on_awake=False),
    comp("SetVolume", volume=0),
    comp("ChaseSound", velocidad=1, source={"id": "persecucion", "component": "SetVolume"},
         audioSource={"id": "persecucion", "component": "AudioSource"},
         evento=[call("persecucion", "play", component="AudioSource")])]))
hud['children'] += [
    # The prompt's "left" state shows its text (an event of the state); the escape hides it again.
    obj("swipe", components=[rect((0, -40), (420, 70)), comp("Animator", controller="story-swipe"), comp("swipeControl"),
                             comp("Eventos", eventos=[{"tiempo": 0, "evento": [show("swipe-texto")]}]),
                             comp("destruir", objToDestroy=[], eventos=[[show("swipe-texto", False)]])],
        children=[label("swipe-texto", "<<  SWIPE LEFT", size=(420, 70), font=30, active=False)]),
    obj("sangre-agarre", active=False, components=[stretch(), comp("Image", sprite="overlays/blood", color=[0.7, 0.05, 0.05, 0.8],
                                                                   raycast_target=False)]),
    label("mensaje-casa", "THE HOUSE", pos=(0, 160), active=False),
    label("mensaje-ventana", "SOMETHING MOVES BEHIND THE WINDOW", pos=(0, 160), active=False),
]
objs.append(zone("zona-agarre", [14, 1, 2], [2, 2, 2], comp("cinematica", Libreria="libreria", pos="marca-agarre",
    doctor="doctor-agarre", blood="sangre-agarre",
    botones=["boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"],
    eventos=[[show("marca-agarre-0"), show("swipe-texto", False)], [show("marca-agarre-1")]],
    clip=["doctor/voice-1", "doctor/hit-1", "doctor/hit-2", "doctor/whoosh-1"],
    sourcePitch=[{"id": "persecucion", "component": "AudioSource"}])))
objs.append(marker("marca-agarre", (14, 0, 2), 90))
objs.append(obj("doctor-agarre", "DoctorAgarre", active=False, position=[15.3, 0, 2], rotation=[0, -90, 0],
    components=[comp("Animator", controller="story-doctor-grab")],
    children=[obj("doctor-agarre-cuerpo", position=[0, 1.0, 0], scale=[0.6, 2.0, 0.4],
                  components=[comp("MeshRenderer", mesh="box", material={"color": [0.75, 0.75, 0.7]})]),
              obj("doctor-agarre-brazo", position=[0, 1.4, 0], scale=[0.15, 0.15, 0.8],
                  components=[comp("MeshRenderer", mesh="box", material={"color": [0.7, 0.6, 0.55]})])]))
for k in range(2): objs.append(marker(f"marca-agarre-{k}", active=False))

# The house arrival: walked to the viewpoint; the parked car turns into the one that brought the player.
objs.append(zone("zona-casa", [10, 1, 7], [2, 2, 2], comp("triggerCasa", jugador="player", posLook="vista-casa",
    Libreria="libreria", joy={"id": "joy-area", "component": "myJoystick"}, mensaje="mensaje-casa",
    **{"auto": ["auto-casa-nuevo", "auto-casa-viejo"]})))
objs.append(marker("vista-casa", (10, 0, 9), 0))
objs.append(obj("auto-casa-nuevo", active=False, position=[7, 0, 12], children=[
    obj("auto-casa-nuevo-anim", components=[comp("Animator", controller="story-car-idle")], children=car_body("auto-casa-n", [0.5, 0.2, 0.2]))]))
objs.append(obj("auto-casa-viejo", position=[7, 0, 12], children=car_body("auto-casa-v", [0.3, 0.3, 0.3])))

# The window: a frame in a wall piece with a volume on each side and a figure behind it.
# The window mission, with the volume it removes once the prompts are over.
objs.append(obj("ventana-aviso", active=False))
objs.append(obj("ventana", components=[comp("usaVentana", trigger=["ventana-aviso"])]))
objs.append(box("muro-ventana", [17.5, 1.5, 9], [0.2, 3, 4], [0.35, 0.3, 0.28], children=[]))
objs.append(box("cristal-ventana", [17.5, 1.6, 9], [0.25, 1.0, 1.4], [0.6, 0.75, 0.85]))
window = dict(comando={"id": "ventana", "component": "usaVentana"}, targetToLook="objetivo-ventana", secondCam="mira-ventana",
              control={"id": "player", "component": "controlador"}, joy={"id": "joy-area", "component": "myJoystick"},
              camara={"id": "camara", "component": "cam"}, boton={"id": "player", "component": "GuiBotones"},
              mensaje="mensaje-ventana")
objs.append(zone("zona-ventana-dentro", [16.3, 1, 9], [1.6, 2, 2], comp("triggerDentro", **window)))
objs.append(zone("zona-ventana-fuera", [18.8, 1, 9], [1.6, 2, 2], comp("triggerFuera", **window)))
objs.append(box("objetivo-ventana", [19.5, 1.6, 11], [0.4, 1.8, 0.4], [0.1, 0.1, 0.1]))
objs.append(marker("mira-ventana", (16.3, 1.6, 9)))

# The fridge: the volume behind its door.
objs.append(obj("heladera", position=[16, 0, 14], children=[
    box("heladera-cuerpo", [16, 1, 14.5], [1, 2, 0.8], [0.85, 0.85, 0.82]),
    obj("heladera-puerta", position=[15.5, 1, 14.05], components=[comp("BoxCollider", size=[1, 2, 0.1]), comp("heladeraDoor")])]))
objs.append(zone("zona-heladera", [15.2, 1, 13.2], [1.2, 2, 1.2], comp("triggerFreezer", door={"id": "heladera-puerta", "component": "heladeraDoor"})))

# ---- weather and lights: a storm north-east of the room, a thunder lamp, flickering lamps, a flare
def curve(*keys): return [list(k) for k in keys]
objs.append(marker("centro-tormenta", (6, 0, 34)))
objs.append(obj("tormenta", "Rayo", position=[6, 16, 34], components=[
    comp("AudioSource", clip="ambience/thunder-1", volume=0.8, play_on_awake=False, spatial_blend=0),
    comp("rayo", **{"auto": True}, intervaloTiempo=[5, 10], tiempo=[1.2, 2.0], minMaxDistance=[4, 10], ShowRayo=True,
         pos="centro-tormenta", jugador="player", camara="camara", mallas=["box"],
         sonido=["ambience/thunder-1", "ambience/thunder-2", "ambience/thunder-3"],
         rayoMat={"color": [0.9, 0.92, 1.0], "emission": [2, 2, 2.4]}, nubeMat={"color": [0.35, 0.35, 0.45], "emission": [0.6, 0.6, 0.8]},
         curvaRayo=curve((0, 0), (0.2, 1), (1, 1)), curvaNube=curve((0, 0), (0.3, 1), (1, 0.2)),
         curvaParpadeo=curve((0, 1), (0.5, 0.3), (1, 1), (1.5, 0.4), (2, 1), (4, 0.2)),
         curvaParpadeoLuz=curve((0, 0), (0.08, 2.2), (0.2, 0.6), (0.3, 1.8), (0.6, 0.4), (1, 0)))],
    children=[obj("tormenta-nube", scale=[30, 2, 12], components=[comp("MeshRenderer", mesh="box")]),
              obj("tormenta-rayo", scale=[0.3, 16, 0.3], components=[comp("MeshRenderer", mesh="box")]),
              obj("tormenta-mira"),
              obj("tormenta-luz", rotation=[50, 200, 0], components=[comp("Light", type="directional", color=[0.75, 0.8, 1.0], intensity=0)])]))
objs.append(obj("trueno", position=[0, 2.6, -9], components=[comp("trueno", luz={"id": "trueno-luz", "component": "Light"})],
    children=[obj("trueno-chispas", components=[comp("ParticleSystem", play_on_awake=False)]),
              obj("trueno-luz", components=[comp("Light", type="point", color=[0.8, 0.85, 1], range=14, intensity=0)])]))
objs.append(zone("zona-trueno", [0, 1, -11.5], [3, 2, 1], comp("TriggerInEvent", tagId="Player",
    evento=[call("trueno", "HandleThunder", component="trueno"), call("tormenta", "HandleRelampago", True, "rayo")])))
for k, (x, z) in enumerate([(4, -6), (-4, -12)]):
    objs.append(obj(f"lampara-{k}", position=[x, 2.6, z], components=[
        comp("Light", type="point", color=[1, 0.8, 0.55], range=7, intensity=1.2)] +
        ([comp("Flicker", luz={"id": f"lampara-{k}", "component": "Light"}, rangoRandom=0.35, velocidad=1.5)] if k == 0 else
         [comp("LightFlicker", **{"auto": True})]),
        children=[obj(f"lampara-{k}-bulbo", scale=[0.2, 0.2, 0.2],
                      components=[comp("MeshRenderer", mesh="sphere", material={"color": [1, 0.9, 0.7], "emission": [1, 0.85, 0.6]})])]))
objs.append(obj("destello", position=[4, 2.6, -6], components=[comp("LensFlare", brightness=0.8, color=[1, 0.85, 0.6]), comp("flare")]))
# Half a second in, the flare fades in and the rain comes onto the screen.
objs.append(obj("destello-eventos", components=[comp("destruir", tiempo=0.5, DestruccionAutomatica=True, eventos=[
    [], [call("destello", "Aparecer", 0.5, "flare"), call("lluvia", "StartRainDrop", 0.4, "TextureVideo")]])]))

# The rain on the screen, the water stream and the screen blood.
hud['children'].insert(0, obj("lluvia", components=[stretch(), comp("Image", sprite="overlays/rain-0", color=[1, 1, 1, 0], raycast_target=False),
    comp("TextureVideo", video={"id": "lluvia", "component": "Image"}, MenuPausa={"id": "menu-pausa", "component": "menuPausa"},
         frames=[f"overlays/rain-{k}" for k in range(8)])]))
objs.append(obj("chorro", position=[-2, 1.5, -19.9], scale=[0.4, 3, 0.05], components=[
    comp("MeshRenderer", mesh="box", material={"color": [0.6, 0.75, 0.9], "texture": "overlays/rain-0"}),
    comp("AnimatedTextureUVs", MenuPausa={"id": "menu-pausa", "component": "menuPausa"}, eventos=[[show("marca-chorro")], [show("marca-chorro", False)]])]))
objs.append(marker("marca-chorro", active=False))
camara['components'] += [comp("ScreenBlood"), comp("intermediario", blood={"id": "camara", "component": "ScreenBlood"})]
objs.append(zone("zona-golpe", [3.5, 1, -14], [2, 2, 2], comp("TriggerInEvent", tagId="Player",
    evento=[call("player", "Damage", 40, "motor"), call("camara", "Intermediario", 40, "intermediario")])))
objs.append(zone("zona-cura", [6.5, 1, -14], [2, 2, 2], comp("TriggerInEvent", tagId="Player",
    evento=[call("camara", "Botiquin", 100, "intermediario"), call("camara", "Curarse", True, "intermediario")])))

# Opened at a later checkpoint (no ride), the room fades in and frees the view where the player stands.
objs.append(zone("zona-inicio", [0, 1, -14], [1.5, 2, 1.5], comp("TriggerInEvent", tagId="Player",
    evento=[call("fade-nivel", "fadeOut", component="fade"), call("camara", "blockBody", False, "cam")])))

# Day and night lightmaps, named so that only a natural sort puts "lm2" before "lm10".
objs.append(obj("mapas-luz", components=[comp("LightMapSwitcher",
    DayNear=[f"lightmaps/day/lm{k}" for k in (10, 2, 1)], DayDir=[f"lightmaps/day/lm{k}_dir" for k in (2, 10, 1)],
    NightNear=[f"lightmaps/night/lm{k}" for k in (10, 2, 1)])]))

settings = copy.deepcopy(room.get('settings', {}))
settings.setdefault('layers', {})['18'] = 'Vista'
with open(SCENES / "test-story.json", "w") as f:
    json.dump({"settings": settings, "objects": objs}, f, indent=1, ensure_ascii=False)
    f.write("\n")
