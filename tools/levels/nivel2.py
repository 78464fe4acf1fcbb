"""nivel-2. For now the player's test room inside the level flow (the menu, the loading scenes, the
checkpoint and the level end)."""
from .common import load_scene


def scene():
    import make_scenes
    return make_scenes.level_scene(load_scene("test-room"), 2, "Cargando-3")
