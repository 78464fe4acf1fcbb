#!/usr/bin/env python3
"""Writes assets/scenes/test-level.json: the shared valley with the player, HUD and services of
tools/levels/prefab.py standing beside the parked car, a checkpoint a few steps ahead of it and a level
end on the gravel track. It proves the prefab on its own, away from any level's story.
Run from anywhere: python3 tools/levels/prefab_check.py
"""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))

from levels import prefab, world  # noqa: E402
from levels.common import marker, write_scene  # noqa: E402

G = world.GROUND


def ahead(metres, yaw=world.CAR_PARK_YAW, at=world.CAR_PARK):
    r = math.radians(yaw)
    return (round(at[0] + math.sin(r) * metres, 2), at[1], round(at[2] + math.cos(r) * metres, 2))


def scene():
    objects = prefab.objects(1, start=world.CAR_PARK, yaw=world.CAR_PARK_YAW, scene="test-level", hud_shown=True)
    cp = ahead(5)
    objects += prefab.checkpoint(1, (cp[0], G + 1, cp[2]), size=(4, 2, 2), respawn_yaw=world.CAR_PARK_YAW)
    objects += [prefab.ambience("ambiente-0", "ambience/rain.wav", 0.3)]
    objects.append(prefab.level_end_next("Cargando-2", (-5.0, G + 1, 360.0), (3, 2, 3), ambience_ids=["ambiente-0"]))
    objects.append(marker("marca-inicio", world.CAR_PARK, world.CAR_PARK_YAW))
    objects.append(prefab.restore([
        (0, {"pos": "marca-inicio", "angulos": [world.CAR_PARK_YAW, 0]}),
        (1, {"pos": "respawn-1", "angulos": [world.CAR_PARK_YAW, 0], "objToDestroy": ["checkpoint-1"]}),
    ]))
    return {"settings": world.settings(), "objects": objects + world.everything()}


if __name__ == "__main__":
    write_scene("test-level", scene())
