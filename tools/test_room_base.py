"""The player's test room that the outdoor and story test rooms start from: its lights, floor, walls,
player, HUD and services copied out of test-room.json, and the small scene builders both use.
"""
import copy
import json
import pathlib

SCENES = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"
room = json.load(open(SCENES / "test-room.json"))
by_id = {}
def index(o):
    by_id[o['id']] = o
    for c in o.get('children', []): index(c)
for o in room['objects']: index(o)
keep = ['luz', 'suelo', 'pared-n', 'pared-s', 'pared-e', 'pared-o', 'player', 'hud', 'libreria', 'menu-pausa', 'vela',
        'inventario', 'posicionar', 'objetivo']
objs = [copy.deepcopy(by_id[k]) for k in keep]
ids = {}
for o in objs:
    stack = [o]
    while stack:
        x = stack.pop(); ids[x['id']] = x; stack += x.get('children', [])
player, hud, lib = ids['player'], ids['hud'], ids['libreria']
ids['caja-aviso']['active'] = False  # no pushable box here

def comp(type_, **fields):
    c = {"type": type_}
    if fields: c["fields"] = fields
    return c

def obj(id_, name=None, components=(), children=(), active=True, **extra):
    o = {"id": id_, "name": name or "".join(p.capitalize() for p in id_.split("-")), "components": list(components)}
    if children: o["children"] = list(children)
    if not active: o["active"] = False
    o.update(extra)
    return o

def call(target, method, argument=None, component=None):
    b = {"target": target, "method": method}
    if argument is not None: b["argument"] = argument
    if component: b["component"] = component
    return b

def show(target, on=True): return call(target, "SetActive", on)

def marker(id_, pos=(0, 0, 0), yaw=0, active=True, **extra):
    return obj(id_, position=list(pos), rotation=[0, yaw, 0], active=active, **extra)

def rect(pos=(0, 0), size=(100, 40), amin=(0.5, 0.5), amax=None):
    return comp("RectTransform", anchor_min=list(amin), anchor_max=list(amax or amin), anchored_position=list(pos),
                size_delta=list(size))

def stretch(): return comp("RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], size_delta=[0, 0])
