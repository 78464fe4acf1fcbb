"""Small builders for scene JSON shared by the level generators."""
import copy
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SCENES = ROOT / "assets" / "scenes"


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def obj(id_, name=None, components=(), children=(), active=True, **extra):
    o = {"id": id_, "name": name or "".join(p.capitalize() for p in id_.split("-"))}
    o.update(extra)
    if not active:
        o["active"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def ref(id_, component):
    return {"id": id_, "component": component}


def call(target, method, argument=None, component=None):
    b = {"target": target, "method": method}
    if argument is not None:
        b["argument"] = argument
    if component:
        b["component"] = component
    return b


def show(target, on=True):
    return call(target, "SetActive", on)


def material(color=(1, 1, 1), tex=None, tscale=(1, 1), **extra):
    m = {"color": list(color)}
    if tex:
        m.update({"texture": "surfaces/" + tex, "texture_scale": list(tscale)})
    m.update(extra)
    return m


def box(id_, pos, scale, color=(1, 1, 1), tex=None, tscale=None, layer=None, tag=None, rot=None, nav=False,
        collider=True, render=True, extra=(), children=(), active=True, name=None, **mat):
    """A solid box: a collider and a textured cube, its texture repeated about once every 2 m."""
    c = []
    if collider:
        c.append(comp("BoxCollider", navigation_static=True) if nav else comp("BoxCollider"))
    if render:
        ts = tscale or (max(scale[0], scale[2]) / 2, max(scale[1], min(scale[0], scale[2])) / 2)
        c.append(comp("MeshRenderer", mesh="box", material=material(color, tex, ts, **mat)))
    o = obj(id_, name, components=c + list(extra), children=children, active=active, position=list(pos),
            scale=list(scale))
    if rot:
        o["rotation"] = list(rot)
    if layer:
        o["layer"] = layer
    if tag:
        o["tag"] = tag
    return o


def shape(id_, mesh, pos=(0, 0, 0), scale=(1, 1, 1), color=(1, 1, 1), yaw=0, tex=None, tscale=(1, 1),
          collider_size=None, collider_center=None, active=True, rotation=None, name=None, **extra):
    """A generated mesh, with a box collider when a size is given."""
    c = []
    if collider_size:
        c.append(comp("BoxCollider", size=list(collider_size), center=list(collider_center or (0, collider_size[1] / 2, 0))))
    c.append(comp("MeshRenderer", mesh=mesh, material=material(color, tex, tscale)))
    return obj(id_, name, position=list(pos), scale=list(scale), rotation=list(rotation or [0, yaw, 0]), active=active,
               components=c, **extra)


def zone(id_, pos, size, *components, name=None, active=True):
    """An invisible trigger volume."""
    return obj(id_, name, components=[comp("BoxCollider", size=list(size), is_trigger=True)] + list(components),
               position=list(pos), active=active)


def marker(id_, pos=(0, 0, 0), yaw=0, active=True, name=None, **extra):
    return obj(id_, name, position=list(pos), rotation=[0, yaw, 0], active=active, **extra)


def rect(pos=(0, 0), size=(100, 40), amin=(0.5, 0.5), amax=None):
    return comp("RectTransform", anchor_min=list(amin), anchor_max=list(amax or amin), anchored_position=list(pos),
                size_delta=list(size))


def stretch():
    return comp("RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], size_delta=[0, 0])


def label(id_, s="", pos=(0, 0), size=(700, 60), font=26, active=True, amin=(0.5, 0.5), color=(1, 1, 1, 1)):
    return obj(id_, components=[rect(pos, size, amin), comp("Text", text=s, font_size=font, alignment="middle_center",
                                                            color=list(color), raycast_target=False)], active=active)


def canvas(id_, children, sort=0):
    return obj(id_, components=[comp("RectTransform"), comp("Canvas", reference_resolution=[1280, 720], sort_order=sort)],
               children=children)


def delayed(id_, entries):
    """Delayed scene events, started by calling Accion."""
    return obj(id_, components=[comp("Eventos", eventos=[{"tiempo": t, "evento": e} for t, e in entries])])


# ---- scenes on disk ------------------------------------------------------------------------------

def load_scene(name):
    return json.loads((SCENES / (name + ".json")).read_text(encoding="utf-8"))


def write_scene(name, scene):
    path = SCENES / (name + ".json")
    path.write_text(json.dumps(scene, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    print("wrote", path.relative_to(ROOT))


def walk(objects):
    """Every object of a tree (or a list of trees), parents first."""
    stack = list(reversed(objects if isinstance(objects, list) else [objects]))
    while stack:
        o = stack.pop()
        yield o
        stack.extend(reversed(o.get("children", [])))


def index(objects):
    return {o["id"]: o for o in walk(objects)}


def take(scene, *ids):
    """Deep copies of a scene's objects (or nested objects) by id."""
    by_id = index(scene["objects"])
    return [copy.deepcopy(by_id[i]) for i in ids]


def component(o, type_):
    """The first component of that type on an object (its fields dict created when missing)."""
    for c in o.get("components", []):
        if c["type"] == type_:
            c.setdefault("fields", {})
            return c
    raise KeyError("%s has no %s" % (o["id"], type_))


def rename(tree, mapping):
    """Renames objects and every reference to them (any string equal to an old id) in place."""
    def fix(v):
        if isinstance(v, dict):
            return {k: fix(x) for k, x in v.items()}
        if isinstance(v, list):
            return [fix(x) for x in v]
        if isinstance(v, str) and v in mapping:
            return mapping[v]
        return v
    fixed = fix(tree)
    if isinstance(tree, list):
        tree[:] = fixed
    else:
        tree.clear()
        tree.update(fixed)
    return tree


def move(o, offset, yaw=None):
    """Shifts a root object by an offset (and sets its yaw)."""
    p = o.get("position", [0, 0, 0])
    o["position"] = [p[i] + offset[i] for i in range(3)]
    if yaw is not None:
        r = o.get("rotation", [0, 0, 0])
        o["rotation"] = [r[0], yaw, r[2]]
    return o


# ---- the generated vehicles ----------------------------------------------------------------------------

GLASS = {"color": [0.32, 0.4, 0.46, 0.3], "blend": "transparent"}


def glowing(id_, mesh, color, pos=(0, 0, 0)):
    """A lamp's lens: drawn in its own colour, unlit, so it reads in the dark."""
    return obj(id_, position=list(pos), components=[comp("MeshRenderer", mesh=mesh, material={
        "color": list(color), "emission": list(color) + [1], "lit": False})])


def car_dressing(prefix, seats=(0.12, 0.11, 0.1)):
    """What the car's painted shell carries: the seats and dashboard, the glass, the lamps."""
    return [shape(prefix + "-interior", "meshes/car/inside.obj", color=seats),
            obj(prefix + "-vidrios", components=[comp("MeshRenderer", mesh="meshes/car/glass.obj", material=dict(GLASS))]),
            glowing(prefix + "-faros-malla", "meshes/car/headlamps.obj", (1.0, 0.93, 0.75)),
            glowing(prefix + "-pilotos", "meshes/car/taillamps.obj", (0.7, 0.04, 0.03))]


def van_model(prefix, color=(0.75, 0.75, 0.7), tex="rusty-metal"):
    """The van of the generated meshes: body, glass, lamps and wheels (origin on the ground, nose +z)."""
    return [shape(prefix + "-carroceria", "meshes/car/van.obj", color=color, tex=tex),
            obj(prefix + "-vidrio", components=[comp("MeshRenderer", mesh="meshes/car/van-glass.obj", material=dict(GLASS))]),
            glowing(prefix + "-faros-malla", "meshes/car/van-headlamps.obj", (1.0, 0.93, 0.75))] + [
        shape("%s-rueda-%d" % (prefix, k), "meshes/car/wheel.obj", (x, 0.36, z), (1.15, 1.25, 1.25), (0.1, 0.1, 0.1))
        for k, (x, z) in enumerate([(-0.85, 1.5), (0.85, 1.5), (-0.85, -1.5), (0.85, -1.5)])]


# ---- the generated figures -----------------------------------------------------------------------------

# Where each part's pivot goes in the figure's frame (feet on the ground at the origin), as the meshes
# under meshes/doctor and meshes/demon are made: limbs meet the body, feet the floor.
JOINTS = {"doctor": {"torso": (0, 1.1, 0), "head": (0, 1.66, 0), "hair": (0, 1.66, 0), "arm-l": (-0.32, 1.45, 0),
                     "arm-r": (0.32, 1.45, 0), "leg-l": (-0.13, 0.75, 0), "leg-r": (0.13, 0.75, 0)},
          "demon": {"torso": (0, 1.05, 0), "head": (0, 1.92, 0.22), "arm-l": (-0.27, 1.7, 0.1), "arm-r": (0.27, 1.7, 0.1),
                    "leg-l": (-0.13, 1.05, 0), "leg-r": (0.13, 1.05, 0)}}
# The figures' own pictures carry their colours (the Doctor's) or their grain under the scene's tint
# (the demon's); the Doctor's parts draw it untinted.
DOCTOR_COLORS = {"torso": [1, 1, 1], "arm": [1, 1, 1], "head": [1, 1, 1], "hair": [1, 1, 1], "leg": [1, 1, 1]}
FIGURE_TEXTURE = {"doctor": "figures/doctor", "demon": "figures/demon"}


def figure_mesh(who, part):
    """The mesh of a part of JOINTS[who]: the Doctor's arms are a left and a right, the rest are one for both sides."""
    return part if who == "doctor" and part.startswith("arm-") else part.split("-")[0]


def figure_part(id_, who, part, material, name=None):
    """One part of a figure at its joint: `part` is a key of JOINTS[who] ("arm-l" uses the arm mesh)."""
    mat = dict(material)
    mat.setdefault("texture", FIGURE_TEXTURE[who])
    return obj(id_, name, position=list(JOINTS[who][part]),
               components=[comp("MeshRenderer", mesh="meshes/%s/%s.obj" % (who, figure_mesh(who, part)), material=mat)])


def dress_doctor(doc):
    """The house's Doctor wears the generated figure: each joint the animators turn ("Cuerpo", "Cabeza",
    "BrazoIzq", ...) keeps its name, place and children (the weapon, the mask and eyes); its body boxes
    give way to the meshes, hung at the joint."""
    c = DOCTOR_COLORS
    looks = {"Cuerpo": ("torso", c["torso"]), "Cabeza": ("head", c["head"]), "BrazoIzq": ("arm-l", c["arm"]),
             "BrazoDer": ("arm-r", c["arm"]), "PiernaIzq": ("leg", c["leg"]), "PiernaDer": ("leg", c["leg"])}
    tex = FIGURE_TEXTURE["doctor"]
    for joint in doc["children"]:
        if joint.get("name") not in looks:
            continue
        mesh, col = looks[joint["name"]]
        keep = [ch for ch in joint.get("children", []) if ch.get("name") not in ("Malla", "Mandil")]
        joint["children"] = [obj(joint["id"] + "-figura", "Figura", components=[
            comp("MeshRenderer", mesh="meshes/doctor/%s.obj" % mesh, material={"color": list(col), "texture": tex})])] + keep
        if mesh == "head":
            joint["children"].append(obj(joint["id"] + "-pelo", "Pelo", components=[
                comp("MeshRenderer", mesh="meshes/doctor/hair.obj", material={"color": list(c["hair"]), "texture": tex})]))
            for ch in joint["children"]:
                face = FACE.get(ch.get("name"))
                if face:
                    ch.update(position=list(face[0]), scale=list(face[1]), components=[
                        comp("MeshRenderer", mesh=face[2], material={"color": list(face[3])})])
    return doc


# The mask and eyes on the Doctor's generated head (its joint's frame): a curved cloth mask, dark
# eyes deep under the brow where the face's picture sinks them.
FACE = {"Mascara": ((0, 0, 0), (1, 1, 1), "meshes/doctor/mask.obj", (0.86, 0.87, 0.84)),
        "OjoIzq": ((-0.045, 0.027, 0.084), (0.03, 0.018, 0.016), "sphere", (0.05, 0.02, 0.02)),
        "OjoDer": ((0.045, 0.027, 0.084), (0.03, 0.018, 0.016), "sphere", (0.05, 0.02, 0.02))}


def doctor_face(prefix):
    """The Doctor's mask and eyes on the head of a generated figure (the house's Doctor has its own)."""
    hx, hy, hz = JOINTS["doctor"]["head"]
    return [obj(prefix + suffix, position=[hx + pos[0], hy + pos[1], hz + pos[2]], scale=list(scale),
                components=[comp("MeshRenderer", mesh=mesh, material={"color": list(color)})])
            for suffix, (pos, scale, mesh, color) in (("-mascara", FACE["Mascara"]), ("-ojo-i", FACE["OjoIzq"]),
                                                      ("-ojo-d", FACE["OjoDer"]))]
