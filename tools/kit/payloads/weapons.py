"""The weapons' models: the three player missiles ("Cobj" 4, 5 and 6 for
the missile types 0, 1 and 2) and the explosion ("Cobj" 7) that a missile
leaves where it ends.

The game takes the explosion's life (its updates) from its first
material when that is an animated texture: its frame count. The kit's
explosion is a ball under an animated fire texture of EXPLOSION_FRAMES
frames, so it lives that many frames plus one.
"""

from __future__ import annotations

from kit.payloads.images import rgb555
from kit.payloads.model_library import Mesh
from kit.payloads.models import COLOUR_ANIM, FLAT, OPAQUE, TEXTURE_ANIM, Material, Model, Texture, cobj
from kit.stream import Record

MISSILE_MODEL_IDS = (4, 5, 6)  # missile types 0 (missiles), 1 (nukes), 2 (hellfires)
EXPLOSION_MODEL_ID = 7
EXPLOSION_FRAMES = 6
NEVER = 0x7FFFFFFF

# Body tints of the three types.
_TINTS = ((200, 200, 210), (230, 200, 40), (220, 70, 50))


def missile(kind: int) -> Model:
    """A slim missile, nose toward +z: a square body with a pointed nose,
    four fins and a flickering exhaust beam at its tail."""
    r, g, b = _TINTS[kind]
    materials = [
        Material(FLAT, light=1, base=rgb555(r // 2, g // 2, b // 2), light_colour=rgb555(r // 2, g // 2, b // 2)),
        Material(FLAT, light=1, base=rgb555(40, 40, 45), light_colour=rgb555(60, 60, 70)),
        Material(COLOUR_ANIM, colours=[(0, rgb555(255, 220, 120)), (0, rgb555(255, 140, 30))]),
    ]
    m = Mesh()
    w, tail, body = 0.012, -0.06, 0.04
    m.box((-w, -w, tail), (w, w, body), 0)
    inside = (0.0, 0.0, body)
    nose = (0.0, 0.0, 0.07)
    corners = [(-w, w, body), (w, w, body), (w, -w, body), (-w, -w, body)]
    for k in range(4):
        m.quad([nose, corners[k], corners[(k + 1) % 4]], 0, inside)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        root, tip = (dx * w, dy * w, tail), (dx * 0.03, dy * 0.03, tail)
        m.quad([root, (dx * w, dy * w, tail + 0.03), tip], 1, None, double_sided=True)
    m.beam((0.0, 0.0, tail), (0.0, 0.0, tail - 0.05), 0.012, 0.004, 2)
    return Model(f"missile_{kind}", m.faces, materials, [m.frame()])


def _fire_frames() -> tuple[Texture, list[bytes]]:
    """16 x 16 fire rings, one frame per step of the blast: the bright ring
    moves outward and cools."""
    palette = [0, rgb555(255, 250, 200), rgb555(255, 210, 80), rgb555(240, 120, 20), rgb555(150, 50, 10),
               rgb555(60, 30, 20)]
    frames = []
    for f in range(EXPLOSION_FRAMES):
        texels = bytearray()
        for y in range(16):
            for x in range(16):
                d = max(abs(x - 7.5), abs(y - 7.5))
                texels.append(min(5, 1 + abs(int(d) - f) + f // 2))
        frames.append(bytes(texels))
    return Texture(16, 16, frames[0], palette, OPAQUE), frames


def explosion() -> Model:
    """A ball of fire under an animated texture of EXPLOSION_FRAMES frames
    (its first material, which gives the explosion its life)."""
    from kit.payloads.model_library import ball

    cel, frames = _fire_frames()
    shape = ball(rings=6, segments=8, radius=0.2)
    materials = [Material(TEXTURE_ANIM, texture=cel, frames=frames, hold=0)]
    return Model("explosion", shape.faces, materials, shape.frames)


def weapon_models() -> list[Record]:
    """The missiles' and the explosion's "Cobj" records, resident to the
    end: the player's missiles are launched only with their model loaded."""
    out = [cobj(rid, missile(kind), expiry=NEVER, note=f"missile model, type {kind}")
           for kind, rid in enumerate(MISSILE_MODEL_IDS)]
    out.append(cobj(EXPLOSION_MODEL_ID, explosion(), expiry=NEVER, note="the missiles' explosion"))
    return out

