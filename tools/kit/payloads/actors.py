""""Cact" records: an actor of the game world spawned from the stream.

The payload holds two `StreamChunkItem`s whose id is the record's
parameter: "aRSL", the resource list (pairs {tag, id} naming resident
records; id 0 is an empty slot), and "tACT", the `ActorDef` (little-endian
signed words at fixed offsets; each object type reads its own words from
0x3c on).

Slots the actor base reads: 0 the far (level-of-detail) model, 1 the model,
2 the explosion model, 3 the wreck's far model, 4 the wreck model.
"""

from __future__ import annotations

from dataclasses import dataclass, field

import math

from kit.binary import i32
from kit.chunks import chunk_items
from kit.stream import Record
from kit.tags import CACT, COBJ, tag_bytes

ARSL = "aRSL"
TACT = "tACT"

ONE = 1 << 16  # Fixed 1.0

# ActorDef offsets.
DEF_TYPE = 0x00
DEF_POSITION = 0x18
DEF_OBJECTIVE = 0x24
DEF_LOD = 0x28
DEF_WRECK_LOD = 0x2C
DEF_FLAGS = 0x30
DEF_SCORE = 0x34
DEF_RADAR = 0x38
DEF_TYPE_WORDS = 0x3C

# ActorDef flag bits.
FLAG_SOLID = 1 << 25
FLAG_NO_FLASH = 1 << 26
FLAG_ANIM_FROM_START = 1 << 27
FLAG_FROZEN = 1 << 28
FLAG_COLLIDER = 1 << 29

TYPE_ACTOR = 1

SLOT_FAR_MODEL = 0
SLOT_MODEL = 1
SLOT_EXPLOSION = 2
SLOT_WRECK_FAR_MODEL = 3
SLOT_WRECK_MODEL = 4

# The actor base's defaults, for the kit's own checks.
ACTOR_START_HIT_POINTS = 3
# Types a "Cact" record may not name: created only by code.
CODE_ONLY_TYPES = (8, 22, 23, 34)


def fixed(v: float) -> int:
    """A 16.16 value, rounded toward minus infinity."""
    return math.floor(v * ONE)


@dataclass
class ActorDef:
    type: int = TYPE_ACTOR
    position: tuple[int, int, int] = (0, 0, 0)  # Fixed x, y (up), z
    objective: int = 0
    lod: int = 0
    wreck_lod: int = 0
    flags: int = 0
    score: int = 0
    radar: int = 0
    tail: list[int] = field(default_factory=list)  # the type's own words from 0x3c

    def encode(self) -> bytes:
        head = i32(self.type) + bytes(DEF_POSITION - 4)
        words = [*self.position, self.objective, self.lod, self.wreck_lod, self.flags, self.score, self.radar,
                 *self.tail]
        return head + b"".join(i32(w) for w in words)


def resource_list(pairs: list[tuple[str, int]]) -> bytes:
    return b"".join(tag_bytes(tag) + i32(rid) for tag, rid in pairs)


def model_slots(model: int, explosion: int = 0, wreck: int = 0, far: int = 0, wreck_far: int = 0) -> list[tuple[str, int]]:
    """The five actor slots, each a "Cobj" id (0: empty)."""
    return [(COBJ, far), (COBJ, model), (COBJ, explosion), (COBJ, wreck_far), (COBJ, wreck)]


def cact_payload(record_id: int, resources: list[tuple[str, int]], definition: ActorDef | bytes) -> bytes:
    data = definition.encode() if isinstance(definition, ActorDef) else bytes(definition)
    return chunk_items([(ARSL, record_id, resource_list(resources)), (TACT, record_id, data)])


def cact(record_id: int, resources: list[tuple[str, int]], definition: ActorDef | bytes, **fields: object) -> Record:
    """A "Cact" record (its id, the items' id, in the parameter; never 0)."""
    if record_id == 0:
        raise ValueError("a \"Cact\" record's parameter is its items' id and cannot be 0")
    return Record(CACT, param=record_id, payload=cact_payload(record_id, resources, definition), **fields)  # type: ignore[arg-type]


# --- standing on the map -------------------------------------------------------

def ground_height(terrain, x: int, z: int) -> int:
    """The ground's height (16.16) under world point (x, z), as the game
    interpolates the map: the cell's two triangles, split along the
    diagonal from (line i, position j + 1) to (i + 1, j); the map origin's
    y not included. `terrain` is a `kit.payloads.terrain.TerrainMap` with
    its origin in x and z; the point must lie inside it, off its last line
    and position."""
    mx = x - terrain.origin[0]
    mz = z - terrain.origin[2]
    i, j = mx >> 16, mz >> 16
    if not (0 <= i < terrain.line_count - 1 and 0 <= j < terrain.samples_per_line - 1):
        raise ValueError(f"({x}, {z}) is not inside the map")

    def h(a: int, b: int) -> int:
        return 256 * terrain.height_at(a, b)

    def mul(a: int, b: int) -> int:
        return (a * b) >> 16

    fz, fx = mz & 0xFFFF, mx & 0xFFFF
    if fz + fx <= 0x10000:
        return h(i, j) + mul(h(i, j + 1) - h(i, j), fz) + mul(h(i + 1, j) - h(i, j), fx)
    gz, gx = 0xFFFF - fz, 0xFFFF - fx
    return h(i + 1, j + 1) + mul(h(i + 1, j) - h(i + 1, j + 1), gz) + mul(h(i, j + 1) - h(i + 1, j + 1), gx)


def standing(terrain, x: float, z: float, **fields: object) -> ActorDef:
    """A plain actor standing on the ground at world (x, z) (units)."""
    fx_, fz_ = fixed(x), fixed(z)
    return ActorDef(position=(fx_, ground_height(terrain, fx_, fz_), fz_), **fields)  # type: ignore[arg-type]


# --- the demo's actors ---------------------------------------------------------

DEMO_ACTOR_IDS_FROM = 400
# (model, world x, world z, score): buildings and towers on the valley's
# sides and vehicles parked beside the course (which runs along x = 16
# from z = 12 to the finish at 16); none within ramming reach of the craft.
DEMO_ACTORS = (
    ("building", 14.4, 15.2, 0),
    ("building", 13.6, 17.6, 0),
    ("tower", 18.2, 16.6, 0),
    ("radar_station", 17.9, 19.0, 40),
    ("tank", 17.3, 13.8, 25),
    ("tank", 17.9, 14.9, 25),
    ("fighter", 14.6, 13.4, 30),
)


def demo_actors() -> list[Record]:
    """The demo's plain actors (type 1, resident to the end) on the demo's
    landscape, drawn with the library's models (the demo's "Cobj" ids,
    which must come first)."""
    from kit.flight import demo_landscape
    from kit.payloads.model_library import DEMO_MODEL_IDS

    terrain = demo_landscape()
    out = []
    for k, (model, x, z, score) in enumerate(DEMO_ACTORS):
        rid = DEMO_ACTOR_IDS_FROM + k
        out.append(cact(rid, model_slots(DEMO_MODEL_IDS[model]), standing(terrain, x, z, score=score),
                        expiry=0x7FFFFFFF, note=f"a {model} standing at ({x}, {z})"))
    return out


def spawn_statistics(definition: bytes) -> dict[int, int]:
    """What an actor's creation adds to the statistics variables: an enemy
    (score 0 or more) 1 to variable 13 and its score to 12, a friendly unit
    minus its score to 15."""
    score = int.from_bytes(definition[DEF_SCORE:DEF_SCORE + 4], "little", signed=True) \
        if len(definition) >= DEF_SCORE + 4 else 0
    return {13: 1, 12: score} if score >= 0 else {15: -score}


def demo_actor_statistics() -> dict[int, int]:
    """The statistics the demo's actors leave, as {variable: value} (none
    of them dies)."""
    total: dict[int, int] = {}
    for _, _, _, score in DEMO_ACTORS:
        for var, amount in spawn_statistics(ActorDef(score=score).encode()).items():
            total[var] = total.get(var, 0) + amount
    return total
