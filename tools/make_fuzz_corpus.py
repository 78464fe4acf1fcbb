#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (fuzz/corpus/<target>/seed-*) from the shipped scenes,
animators and settings, plus hand-written replays, store values and event lists, and the shared
dictionary fuzz/candlelight.dict of the keys, component, field and method names the loaders know.
Inputs the fuzzers found are kept next to the seeds; this script only rewrites the seed-* files.
Run from anywhere: python3 tools/make_fuzz_corpus.py
"""
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
CORPUS = ROOT / "fuzz" / "corpus"


def write(target, name, data):
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (d / ("seed-" + name)).write_bytes(data)


def walk(j, keys, strings):
    if isinstance(j, dict):
        for k, v in j.items():
            keys.add(k)
            if k in ("type", "method", "component", "event", "state", "parameter", "layer") \
                    and isinstance(v, str):
                strings.add(v)
            walk(v, keys, strings)
    elif isinstance(j, list):
        for v in j:
            walk(v, keys, strings)


def event_lists(j, out):
    """Every list of bindings ({"target", "method", ...}) in a document."""
    if isinstance(j, dict):
        for v in j.values():
            event_lists(v, out)
    elif isinstance(j, list):
        if j and all(isinstance(e, dict) and "target" in e and "method" in e for e in j):
            out.append(j)
        for v in j:
            event_lists(v, out)


keys, strings = set(), set()

# Scenes: every shipped scene, and the small bad files that once crashed the loader.
for f in sorted((ASSETS / "scenes").glob("*.json")):
    write("scene", f.stem + ".json", f.read_bytes())
    walk(json.loads(f.read_text(encoding="utf-8")), keys, strings)
small_scenes = {
    "name-number": '{"objects":[{"name":5}]}',
    "position-string": '{"objects":[{"id":"a","position":"x","rotation":[1,2]}]}',
    "deep-children": '{"objects":[' + '{"id":"a","children":[' * 80 + '{}' + ']}' * 80 + ']}',
    "deep-settings": '{"settings":' + '{"a":' * 80 + '1' + '}' * 80 + ',"objects":[]}',
    "layers": '{"settings":{"layers":{"40":"X","-1":"Y","8":5}},"objects":[{"id":"a","layer":99}]}',
    "binding": '{"objects":[{"id":"a","components":[{"type":"Button","fields":{"on_click":'
               '[{"target":"a","method":"SetActive","argument":{"object":"zz"}}]}}]}]}',
    "empty": '{}',
}
for name, text in small_scenes.items():
    write("scene", name + ".json", text)

# Animator controllers.
for f in sorted((ASSETS / "animators").glob("*.json")):
    write("animator", f.stem + ".json", f.read_bytes())
    walk(json.loads(f.read_text(encoding="utf-8")), keys, strings)

# The settings file.
settings = (ASSETS / "settings.json").read_text(encoding="utf-8")
write("settings", "shipped.json", settings)
write("settings", "wrong-types.json", '{"ads":{"key":5,"banner":"","interstitial":null,"rewarded":["x"]}}')
write("settings", "no-ads.json", '{"ads":[]}')
walk(json.loads(settings), keys, strings)

# Replays: every command, with the forms the reader accepts.
replay_commands = ["tap", "touch-down", "touch-move", "touch-up", "mouse-move", "mouse-down", "mouse-up",
                   "key-down", "key-up", "click-text", "expect-scene", "expect-text", "screenshot", "quit",
                   "wait-text", "wait-scene", "look-at", "walk-to", "expect-near", "run"]
write("replay", "every-command.replay",
      "# every command once\n"
      "0 tap 100 200\n0.05 touch-down 1 10 10\n0.1 touch-move 1 20 30\n0.15 touch-up 1\n"
      "0.2 mouse-move 300 400\n0.25 mouse-down 1\n0.3 mouse-up 1\n0.35 key-down left shift\n"
      "0.4 key-up left shift\n0.45 click-text \"NEW GAME\"\n0.5 expect-scene menu\n"
      "0.55 expect-text \"ACCEPT\"\n0.6 screenshot /dev/null\n0.9 quit\n")
write("replay", "walk.replay", "0 key-down w\n0.5 key-up w\n0.6 key-down e # act\n0.7 key-up e\n")
write("replay", "holds.replay",
      "# relative times and the commands that hold the script\n"
      "+0.1 wait-scene test 0.2\n+0 key-down w\n0.05 wait-text \"GO\" 0.1\n+0.05 look-at Cam 0.2\n"
      "+0 walk-to \"a b\" 0.5 0.2 run\n+0 expect-near cam 1\n+0.1 quit\n")
write("replay", "bad-lines.replay", "0.2 tap 1\n0.1 tap 1 2\nx quit\n0.3 click-text \"open\n")

# Store values: every key the game reads or writes, with a sound value and with hostile ones.
store_keys = {"idioma": "i", "fps": "i", "concentimiento": "i", "calidad": "i", "dificultad": "i",
              "sensibilidad": "f", "escena": "i", "juego": "i", "tutorial": "s", "casillaVela": "i",
              "cantidadVela": "i", "duracionVela": "f", "casillaVenda": "i", "cantidadVenda": "i",
              "casillaAgua": "i", "cantidadAgua": "i", "juegoGuardado": "i", "saveCheck": "i",
              "push": "f", "speed": "f", "tocar": "f", "correrTrotar": "f", "RotarCaminarCorrer": "f"}
sound = {"i": "1", "f": "0.5", "s": "tutorial"}
write("store", "sound", "".join(f"{k} {t} {sound[t]}\n" for k, t in store_keys.items()))
write("store", "large", "".join(f"{k} i 2147483647\n" for k in store_keys))
write("store", "negative", "".join(f"{k} i -2147483648\n" for k in store_keys))
write("store", "not-numbers", "".join(f"{k} f nan\n" for k in store_keys))
write("store", "strings", "".join(f"{k} s x\n" for k in store_keys))
write("store", "floats-as-ints", "".join(f"{k} f 1e30\n" for k in store_keys))

# Event lists: every list of bindings in the doors room, which the event target adds its list to.
doors = json.loads((ASSETS / "scenes" / "test-doors.json").read_text(encoding="utf-8"))
lists = []
event_lists(doors, lists)
seen = set()
for i, l in enumerate(lists):
    text = json.dumps(l)
    if text not in seen:
        seen.add(text)
        write("events", f"doors-{len(seen):02d}.json", text)
ids = []


def collect_ids(objs):
    for o in objs:
        if "id" in o:
            ids.append(o["id"])
        collect_ids(o.get("children", []))


collect_ids(doors["objects"])
arguments = [True, 3, -1, 1e30, "x", [1, 2, 3], {"object": ids[0]}, {"clip": "nope.wav"}, {"int": 2147483647},
             {"float": -0.0}, None, {"object": "missing"}, [1, "a"]]
write("events", "object-methods.json",
      json.dumps([{"target": t, "method": m, "argument": a}
                  for t, m, a in zip(ids * 3, ["SetActive"] * 3 * len(ids), arguments * len(ids))][:40]))

# The dictionary: keys of every shipped file, names the loaders register, replay commands, store keys.
src = "\n".join(p.read_text(encoding="utf-8") for p in (ROOT / "src").rglob("*.cpp"))
names = set(re.findall(r"ENGINE_(?:COMPONENT|RECORD)\(\s*(\w+)", src))
names |= set(re.findall(r"\.(?:field|method|routine)\(\s*\"([^\"]+)\"", src))
words = keys | strings | names | set(replay_commands) | set(store_keys)
words = sorted(w for w in words if 0 < len(w) <= 48 and all(32 <= ord(c) < 127 for c in w))


def quote(w):
    return '"' + w.replace("\\", "\\\\").replace('"', '\\"') + '"'


lines = ["# Keys, component, field and method names the loaders know; replay commands; store keys."]
lines += [f"w{i}={quote(w)}" for i, w in enumerate(words)]
lines += ['j1="{"', 'j2="}"', 'j3="["', 'j4="]"', 'j5="\\":"', 'j6="null"', 'j7="true"', 'j8="1e309"',
          'j9="-0.0"', 'j10="NaN"']
(ROOT / "fuzz" / "candlelight.dict").write_text("\n".join(lines) + "\n", encoding="utf-8")
print(f"{len(words)} dictionary words; corpora under {CORPUS}")

# The font target's seeds are made fonts, not shipped files.
import make_font_seeds  # noqa: E402

make_font_seeds.main()
