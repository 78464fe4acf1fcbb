#!/usr/bin/env python3
"""Writes the menu, loading and level scenes under assets/scenes from the short description here.

The levels are built by tools/levels (one module per level, on the shared valley of
tools/levels/world.py). Run from anywhere: python3 tools/make_scenes.py
"""
import json

from levels.common import ROOT, SCENES, call, comp, rect, show, stretch  # the test rooms take them from here too


# ---- building blocks ---------------------------------------------------------------------------

def obj(id_, name=None, components=(), children=(), active=True, **extra):
    o = {"id": id_, "name": name or id_}
    o.update(extra)
    if not active:
        o["active"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def text(id_, s="", size=26, pos=(0, 0), box=(600, 60), amin=(0.5, 0.5), color=(1, 1, 1, 1), target=False):
    return obj(id_, components=[rect(pos, box, amin),
                                comp("Text", text=s, font_size=size, alignment="middle_center",
                                     color=list(color), raycast_target=target)])


# Labels are near white: readable on the dark buttons and panels (a text's own default is dark grey).
LABEL = [0.95, 0.95, 0.95, 1]


def label_text(id_, size=26):
    """The text child that a menu label table writes into."""
    return obj(id_, components=[stretch(), comp("Text", text="", font_size=size, alignment="middle_center",
                                                color=LABEL, raycast_target=False)])


def labelled(id_, pos, box=(400, 50), size=26, amin=(0.5, 0.5)):
    """A plain label: an object whose first child carries the text."""
    return obj(id_, components=[rect(pos, box, amin)], children=[label_text(id_ + "-txt", size)])


def button(id_, pos, on_click, box=(320, 64), size=28, amin=(0.5, 0.5), caption="", active=True):
    lbl = label_text(id_ + "-txt", size)
    if caption:
        lbl["components"][1]["fields"]["text"] = caption
    return obj(id_, active=active, components=[rect(pos, box, amin), comp("Image", color=[0.05, 0.05, 0.06, 0.9]),
                                               comp("Button", on_click=on_click)], children=[lbl])


def dropdown(id_, pos, options, value, handler_target, handler, component, box=(300, 50), extra=()):
    cap = obj(id_ + "-cap", components=[stretch(), comp("Text", text="", font_size=24, alignment="middle_center",
                                                         color=LABEL, raycast_target=False)])
    return obj(id_, components=[rect(pos, box), comp("Image", color=[0.15, 0.15, 0.15, 0.8]),
                                comp("Dropdown", options=options, value=value,
                                     caption_text={"id": id_ + "-cap", "component": "Text"},
                                     on_value_changed=[call(handler_target, handler, component=component)] + list(extra))],
               children=[cap])


def slider(id_, pos, value, handler_target, handler, component, box=(300, 30), extra=()):
    """A bar with its fill up to the value and a handle at it (the Slider moves both); `extra`: more
    bindings after the handler."""
    fill = obj(id_ + "-relleno", components=[stretch(), comp("Image", color=[0.85, 0.7, 0.4, 0.9])])
    handle = obj(id_ + "-manija", components=[rect((0, 0), (18, box[1] + 14)), comp("Image", color=LABEL)])
    return obj(id_, components=[rect(pos, box), comp("Image", color=[0.3, 0.3, 0.3, 0.8]),
                                comp("Slider", min_value=1, max_value=10, value=value,
                                     fill_rect={"id": fill["id"], "component": "RectTransform"},
                                     handle_rect={"id": handle["id"], "component": "RectTransform"},
                                     on_value_changed=[call(handler_target, handler, component=component)] + list(extra))],
               children=[fill, handle])


def camera_bar(id_):
    """The camera-sensitivity bar: stores the slider's value for good (bound after the menu's handler)."""
    return [call(id_, "Sensibilidad", component="barraCamara")]


def quality_menu(id_):
    """The quality selector beside the menu's own handler (it stores the choice and sets the level)."""
    return [call(id_, "Calidad", component="menuCalidad")]


def canvas(id_, children, sort=0):
    return obj(id_, components=[comp("RectTransform"),
                                comp("Canvas", reference_resolution=[1280, 720], sort_order=sort)],
               children=children)


def camera(id_="camara-menu"):
    return obj(id_, "Main Camera", tag="MainCamera", position=[0, 1, -10],
               components=[comp("Camera"), comp("AudioListener")])


SAVE = obj("save-load", "SaveLoad", components=[comp("SaveLoad")])
LANGUAGES = ["ENGLISH", "ESPAÑOL", "РУССКИЙ", "PORTUGUÊS", "DEUTSCH", "ITALIANO", "FRANÇAIS", "中文", "BAHASA INDONESIA"]


def write(name, scene):
    path = SCENES / (name + ".json")
    path.write_text(json.dumps(scene, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


# ---- the main menu -----------------------------------------------------------------------------

def menu_scene():
    M = "menu-control"

    def mc(method, argument=None):
        return call(M, method, argument, "MenuControl")

    click = mc("ClickSound")
    principal = obj("pagina-principal", components=[stretch()], children=[
        text("titulo", "CANDLELIGHT", 64, (0, 220), (900, 100)),
        button("btn-jugar", (0, 60), [click, show("pagina-principal", False), show("pagina-jugar")]),
        button("btn-ajustes", (0, -20), [click, show("pagina-principal", False), show("pagina-ajustes")]),
        button("btn-salir", (0, -100), [click, show("pagina-salir")]),
    ])
    # Confirmation panels are opaque: nothing behind them shows through their question.
    confirm = obj("confirmacion", active=False, components=[rect((0, -40), (900, 360)),
                                                            comp("Image", color=[0.04, 0.04, 0.04, 1])], children=[
        labelled("confirm-pregunta", (0, 80), (860, 120), 28),
        button("confirm-si", (-170, -100), [click, mc("BorrarDatos"), mc("HandleEmpezarJuego", "Cargando-1"),
                                            show("confirmacion", False)], (260, 64)),
        button("confirm-no", (170, -100), [click, show("confirmacion", False)], (260, 64)),
    ])
    jugar = obj("pagina-jugar", active=False, components=[stretch()], children=[
        button("btn-nueva", (0, 80), [click, mc("NuevaPartida")]),
        button("btn-cargar", (0, 0), [click, mc("CargarPartida")]),
        button("btn-volver-jugar", (0, -80), [click, show("pagina-jugar", False), show("pagina-principal")]),
        confirm,
    ])
    A = "ajustes-controles"
    controles = obj(A, components=[rect((170, -10), (320, 400)), comp("barraCamara"), comp("menuCalidad")], children=[
        slider("ctl-sensibilidad", (0, 150), 5, M, "Sensibilidad", "MenuControl", extra=camera_bar(A)),
        dropdown("ctl-dificultad", (0, 85), ["EASY", "NORMAL", "HARD"], 1, M, "Dificultad", "MenuControl"),
        dropdown("ctl-calidad", (0, 20), ["LOW", "MEDIUM", "HIGH"], 1, M, "Calidad", "MenuControl",
                 extra=quality_menu(A)),
        dropdown("ctl-idioma", (0, -45), LANGUAGES, 0, M, "Idioma", "MenuControl"),
        dropdown("ctl-fps", (0, -110), ["30", "60"], 1, M, "Fps", "MenuControl"),
    ])
    ajustes = obj("pagina-ajustes", active=False, components=[stretch()], children=[
        labelled("aj-titulo", (0, 260), (600, 70), 40),
        labelled("aj-sensibilidad", (-200, 140), (340, 50)),
        labelled("aj-dificultad", (-200, 75), (340, 50)),
        labelled("aj-calidad", (-200, 10), (340, 50)),
        labelled("aj-idioma", (-200, -55), (340, 50)),
        button("aj-volver", (-170, -260), [click, show("pagina-ajustes", False), show("pagina-principal")],
               (300, 60)),
        # Privacy opens the consent question again, as its text promises.
        button("aj-privacidad", (170, -260), [click, mc("BorrarPrivacidad"), show("consentimiento"),
                                             show("menu-raiz", False)], (300, 60)),
        controles,
        obj("aj-fps", components=[rect((-200, -120), (340, 50))], children=[
            obj("aj-fps-txt", components=[stretch(), comp("Text", text="", font_size=26, color=LABEL,
                                                           alignment="middle_center", raycast_target=False)])]),
    ])
    salir = obj("pagina-salir", active=False, components=[rect((0, 0), (760, 320)),
                                                          comp("Image", color=[0.04, 0.04, 0.04, 1])],
                children=[
                    labelled("salir-pregunta", (0, 60), (720, 120), 30),
                    button("salir-si", (-150, -90), [click, mc("SalirDelJuego")], (240, 60)),
                    button("salir-no", (150, -90), [click, show("pagina-salir", False)], (240, 60)),
                ])
    raiz = obj("menu-raiz", components=[stretch()], children=[principal, jugar, ajustes, salir,
                                                              text("fps", "", 16, (90, -20), (180, 30), (0, 1))])
    negro = obj("pantalla-negra", components=[stretch(), comp("Fade", fade="negro", velocidad=1.0)], children=[
        obj("negro", components=[stretch(), comp("Image", color=[0, 0, 0, 1], raycast_target=False)]),
    ])
    answered = [show("consentimiento", False), show("menu-raiz"), show("aviso-privacidad", False)]
    consent = obj("consentimiento", active=False, components=[stretch(), comp("Image", color=[0.05, 0.05, 0.05, 0.95])],
                  children=[
                      labelled("priv-texto", (0, 90), (1180, 460), 20),
                      button("priv-aceptar", (-330, -250), [click, mc("AceptarPolitica")] + answered, (280, 60)),
                      button("priv-rechazar", (0, -250), [click, mc("RechazarPolitica")] + answered, (280, 60)),
                      button("priv-info", (330, -250), [click, mc("MasInformacion")], (280, 60)),
                  ])
    aviso = text("aviso-privacidad", "", 14, (0, 20), (600, 30), (0.5, 0))
    ui = canvas("canvas-menu", [raiz, negro, consent, aviso])

    ids = lambda *xs: list(xs)
    control = obj(M, "MenuControl", components=[
        comp("Textos", textos=[{
            "Ing": "FRAME RATE", "Esp": "FOTOGRAMAS", "Rus": "ЧАСТОТА КАДРОВ", "Por": "TAXA DE QUADROS",
            "Ale": "BILDRATE", "Ita": "FOTOGRAMMI", "Fra": "IMAGES/S", "Chino": "帧率", "Ind": "LAJU BINGKAI",
            "papel": {"id": "aj-fps-txt", "component": "Text"}}]),
        comp("MenuControl",
             menuPrincipal=ids("btn-jugar", "btn-ajustes", "btn-salir"),
             menuJugar=ids("btn-nueva", "btn-cargar", "btn-volver-jugar", "confirm-pregunta", "confirm-si",
                           "confirm-no"),
             menuAjustes=ids("aj-titulo", "aj-sensibilidad", "aj-dificultad", "aj-calidad", "aj-idioma",
                             "aj-volver", "aj-privacidad", A),
             menuSalir=ids("salir-pregunta", "salir-si", "salir-no"),
             menuPrivacidad=ids("priv-texto", "priv-aceptar", "priv-rechazar", "priv-info"),
             Menus=ids("menu-raiz", "consentimiento"),
             fade=ids("pantalla-negra", "aviso-privacidad"),
             luz={"id": "luz-menu", "component": "Light"}, velocidad=40.0,
             sonido="ui/click.wav", cam="camara-menu", soundTrack="musica-menu",
             txtIdioma={"id": M, "component": "Textos"},
             NuevoJuego=[show("confirmacion")],
             urlPrivacidad="https://example.com/ads/privacy",
             urlFacebook="https://example.com/candlelight/social",
             urlYoutube="https://example.com/candlelight/videos",
             urlInstagram="https://example.com/candlelight/photos",
             urlVeltrane="https://example.com/candlelight/other-game"),
    ])
    musica = obj("musica-menu", components=[
        comp("AudioSource", clip="music/menu.wav", loop=True, volume=0.0),
        comp("fadeVolume", sonido={"id": "musica-menu", "component": "AudioSource"}, velocidad=1.0,
             MaxVolume=0.6, In=True),
    ])
    luz = obj("luz-menu", components=[comp("Light", type="point", intensity=0.0, range=12.0)], position=[0, 3, -6])
    fps = obj("fps-readout", components=[comp("showFPS", texto={"id": "fps", "component": "Text"})])
    # The reward hub and the ad manager live from the first scene on, across every scene load.
    hub = obj("eventos-recompensa", "ManageEvent", components=[comp("ManageEvent")])
    ads = obj("publicidad", "Publicidad", tag="publicidad", components=[comp("Publicidad")])
    settings = {"render": {"ambient": [0.05, 0.05, 0.07], "fog": True, "fog_color": [0.01, 0.01, 0.02],
                           "fog_start": 4, "fog_end": 16}}
    return {"settings": settings, "objects": [hub, ads, SAVE, camera(), luz, musica, ui, fps, control] + menu_backdrop()}


def menu_backdrop():
    """A dark room behind the menu: a candle on a table; the menu's flash shows the rest."""
    def shape(id_, mesh, pos, scale=(1, 1, 1), tex=None, tscale=(1, 1), color=(1, 1, 1), yaw=0, **mat):
        m = {"color": list(color)}
        if tex:
            m.update({"texture": "surfaces/" + tex, "texture_scale": list(tscale)})
        m.update(mat)
        return obj(id_, position=list(pos), scale=list(scale), rotation=[0, yaw, 0],
                   components=[comp("MeshRenderer", mesh=mesh, material=m)])
    return [
        shape("fondo-suelo", "box", (0, -0.05, -4), (10, 0.1, 10), "wood-planks", (5, 5)),
        shape("fondo-pared", "box", (0, 2, -1.2), (10, 4, 0.2), "wallpaper", (5, 2)),
        shape("fondo-ropero", "meshes/furniture/wardrobe.obj", (-2.4, 0, -2), tex="wood-planks", color=(0.7, 0.6, 0.5)),
        shape("fondo-mesa", "meshes/furniture/table.obj", (1.3, 0, -6.2), tex="wood-planks", yaw=15),
        shape("fondo-silla", "meshes/furniture/chair.obj", (2.2, 0, -5.6), tex="wood-planks", yaw=-70),
        shape("fondo-vela", "meshes/props/candle.obj", (1.1, 0.78, -6.3), color=(0.95, 0.92, 0.8)),
        shape("fondo-llama", "meshes/props/flame.obj", (1.1, 0.915, -6.3), color=(1, 0.7, 0.3),
              emission=[1, 0.6, 0.2, 1], lit=False, blend="additive"),
        obj("fondo-luz-vela", position=[1.1, 1.0, -6.3],
            components=[comp("Light", type="point", intensity=1.4, range=4.5, color=[1, 0.65, 0.3])]),
    ]


# ---- loading scenes ----------------------------------------------------------------------------

def loading_scene(dato, escena):
    L = "cargando"
    cargando = obj(L, "Loading", components=[
        comp("AudioSource", loop=True, play_on_awake=False),
        comp("Loading", dato=dato, escena=escena, loadingBar={"id": "barra", "component": "Image"},
             porcentage={"id": "porcentaje", "component": "Text"}, suavizarCarga=3.0, sonido="music/loading.wav",
             fade="fade-carga", consejos=["tips/tip-1", "tips/tip-2", "tips/tip-3"],
             consejosTexto=[{"id": "consejo-%d" % i, "component": "Text"} for i in range(3)],
             tip={"id": "consejo-imagen", "component": "Image"}, tiempoEntreConsejo=4.0),
    ], children=[
        obj("consejos", components=[stretch()], children=[
            obj("consejo-imagen", components=[rect((0, 120), (320, 180)),
                                              comp("Image", color=[1, 1, 1, 0.85], sprite="tips/tip-1")]),
        ] + [text("consejo-%d" % i, "", 26, (0, -40), (1100, 160)) for i in range(3)]),
        obj("progreso", active=False, components=[stretch()], children=[
            obj("barra-fondo", components=[rect((0, -250), (800, 18)), comp("Image", color=[1, 1, 1, 0.15])]),
            obj("barra", components=[rect((0, -250), (800, 18)),
                                     comp("Image", color=[0.9, 0.75, 0.4, 1], type="filled",
                                          fill_method="horizontal", fill_amount=0)]),
            text("porcentaje", "", 22, (0, -285), (300, 40)),
        ]),
        text("espera", "...", 28, (0, -250), (300, 40)),
        obj("marca", components=[rect((0, 280), (600, 80))], children=[text("marca-txt", "CANDLELIGHT", 40)]),
    ])
    # The loading screen plays the fade's "out" state on waking and "enter" before the switch.
    fade = obj("fade-carga", components=[stretch(), comp("Image", color=[0, 0, 0, 1], raycast_target=False),
                                         comp("fade", Fade={"id": "fade-carga", "component": "Image"},
                                              velocidad=1.5),
                                         comp("Animator", controller="loading-fade")])
    ui = obj("canvas-carga", components=[comp("RectTransform"), comp("Canvas", reference_resolution=[1280, 720])],
             children=[cargando, fade])
    return {"settings": {}, "objects": [SAVE, camera("camara-carga"), ui]}


# ---- levels ------------------------------------------------------------------------------------

def pause_menu_objects():
    P = "menu-pausa"

    def mp(method, argument=None):
        return call(P, method, argument, "menuPausa")

    C = "pausa-controles"
    controles = obj(C, components=[rect((170, 20), (320, 300)), comp("barraCamara"), comp("menuCalidad")], children=[
        slider("pausa-sensibilidad", (0, 110), 5, P, "Sensibilidad", "menuPausa", extra=camera_bar(C)),
        dropdown("pausa-dificultad", (0, 45), ["EASY", "NORMAL", "HARD"], 1, P, "Dificultad", "menuPausa"),
        dropdown("pausa-calidad", (0, -20), ["LOW", "MEDIUM", "HIGH"], 1, P, "Calidad", "menuPausa",
                 extra=quality_menu(C)),
        text("pausa-fps-txt", "FPS", 24, (-340, -85), (300, 50)),
        dropdown("pausa-fps", (0, -85), ["30", "60"], 1, P, "Fps", "menuPausa"),
    ])
    confirm = obj("pausa-confirmacion", active=False, components=[rect((0, 0), (800, 320)),
                                                                  comp("Image", color=[0.04, 0.04, 0.04, 1])], children=[
        labelled("pausa-pregunta", (0, 60), (760, 120), 28),
        button("pausa-si", (-150, -90), [mp("VolverMenu")], (240, 60)),
        button("pausa-no", (150, -90), [show("pausa-confirmacion", False)], (240, 60)),
    ])
    panel = obj("pausa-panel", active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0.85])], children=[
        labelled("pausa-titulo", (0, 260), (600, 70), 40),
        labelled("pausa-lbl-sensibilidad", (-200, 130), (340, 50)),
        labelled("pausa-lbl-dificultad", (-200, 65), (340, 50)),
        labelled("pausa-lbl-calidad", (-200, 0), (340, 50)),
        button("pausa-volver-menu", (0, -200), [show("pausa-confirmacion")], (340, 60)),
        controles,
        button("pausa-reanudar", (560, 300), [mp("Resume"), show("pausa-panel", False), show("hud"),
                                              show("boton-pausa")], (90, 70), caption=">"),
        confirm,
    ])
    # The pause button gives its place to the resume button while the panel is up.
    pausar = button("boton-pausa", (-60, -50), [mp("Pausar"), show("pausa-panel"), show("hud", False),
                                                 show("boton-pausa", False)], (80, 70), amin=(1, 1))
    pausar["components"][1]["fields"].update({"color": [1, 1, 1, 0.8], "sprite": "hud/pause"})
    ui = canvas("canvas-pausa", [pausar, panel], sort=5)
    menu = obj(P, "MenuPausa", components=[comp(
        "menuPausa", jugador="player", botones="hud", camara={"id": "camara", "component": "cam"},
        MenuAjustes=["pausa-titulo", "pausa-lbl-sensibilidad", "pausa-lbl-dificultad", "pausa-lbl-calidad",
                     "pausa-volver-menu", "pausa-pregunta", "pausa-si", "pausa-no", "pausa-controles"],
        eventos=[[], [], []], colorAmbiente=[[0.32, 0.32, 0.36, 1], [0.26, 0.26, 0.3, 1]])])
    return ui, menu


def main():
    write("menu", menu_scene())
    write("Cargando-menu", loading_scene(-1, "menu"))
    for n in (1, 2, 3):
        write("Cargando-%d" % n, loading_scene(n, "nivel-%d" % n))
    from levels import nivel1, nivel2, nivel3
    write("nivel-1", nivel1.scene())
    write("nivel-2", nivel2.scene())
    write("nivel-3", nivel3.scene())
    write("fin", nivel3.end_scene())


if __name__ == "__main__":
    main()
