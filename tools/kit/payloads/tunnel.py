"""Rail-flight payloads: the tunnel path ("Cmap"), its texture sets
("Ctut"), and the "Cact" tails of the rail gate (type 25), the wall unit
(26) and the moving unit (30), with small models for them.

"Cmap" holds three blocks one after another; each starts with a 4-byte tag
(not read) and a size word, the next block starting that many bytes on:
- sections: tag, size, an unused word, the section count S, then S
  sections of 108 bytes: the centre and ring points 0..7 (x, y, z, 16.16);
- angles: tag, size, then per section yaw, pitch, roll (Angle in the low
  12 bits of three words);
- textures: tag, size (not read), one group word per eight sections (the
  last group may be short): 0 for an open stretch with no walls, else four
  set numbers 1..16, byte 0 for the walls beside ring point 2, byte 1 for
  those beside ring point 4, byte 2 for ring point 6, byte 3 for ring point 0.
Consecutive centres lie 1/8 unit (8192) apart. Ring point 0 is the floor,
2 the left wall (facing along the path), 4 the ceiling, 6 the right wall.

"Ctut" is laid out as the tiles' "Ctil" (kit.payloads.terrain): a "PLUT"
item and per letter 'A'..'E' a "CCB " and a "PDAT" item. Letter k's block
holds 2 << shift images (2, 2, 4, 8, 16; shift 0, 0, 1, 2, 3) of rows x
columns texels; its cel's width x height cover the whole block. Images 0 ..
(1 << shift) - 1 texture the walls that begin at an even ring point (2-3,
4-5, 6-7, 0-1), the rest those at an odd one (1-2, 3-4, 5-6, 7-0); image
s of a half is strip s of the group's eight sections, so a letter of shift
h cuts the group into 1 << h strips along the path. An image's columns run
along the path (near to far), its rows across its wall from the higher
ring point to the lower.

Gate (25) words: 0x38 facing, 0x3C hit value, 0x40 path id; slots 5 the
"Cmap", 6 a "Caph" marker path (its end is where the map marker goes while
the craft rides the rail), 7 onward the "Ctut" sets (set number 1 first).
Rail units (26, 30): 0x38 radar colour, 0x3C facing, 0x40 hit points, 0x44
ring position, 0x48 section, 0x4C path id, 0x50 frame period, 0x54
animation mode, 0x58 ping-pong, 0x5C gun range (sections), 0x60 shot
damage, 0x64 gun period (ticks); slot 5 the shot's model. The moving unit
adds 0x68 speed (x 512 path parameter units a tick), 0x6C travel
(sections), 0x70 trigger distance (sections), 0x74 sway rate, 0x78 sway
amplitude (16.16), 0x7C/0x80 side sway factor and offset, 0x84/0x88 the
vertical ones.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from functools import lru_cache
from typing import Callable

from kit.binary import i32, u32
from kit.payloads.actors import ActorDef, fixed
from kit.payloads.images import rgb555
from kit.payloads.model_library import Mesh
from kit.payloads.models import FLAT, RAMP, Material as ModelMaterial, Model
from kit.payloads.terrain import (Material, Shares, block_shades, capped_shares, fractal, letter_cel, letter_payload,
                                  palette_of, shade_indices)
from kit.stream import Record
from kit.tags import CAPH, CMAP, CTUT, tag_bytes

SECTION_LENGTH = 8192  # 1/8 unit
SECTION_UNITS = SECTION_LENGTH / 65536
RING_POINTS = 8
SECTION_BYTES = 108
ANGLE_BYTES = 12
GROUP_SECTIONS = 8
SECTIONS_HEAD = 16  # tag, size, unused, S
BLOCK_HEAD = 8  # tag, size
MAX_SECTIONS = 32767
TURN = 4096
ANGLE_MASK = 0xFFF
TEXTURE_SETS = 16
# The draw starts this many sections behind the current one, and rail
# flight ends once the path holds no more than base + TUNNEL_END sections.
DRAW_BEHIND = 3
TUNNEL_END = 81

SECTIONS_TAG = "aSEC"
ANGLES_TAG = "aANG"
GROUPS_TAG = "aTEX"

RAIL_GATE = 25
RAIL_UNIT = 26
MOVING_UNIT = 30
# The types above, which the game spawns from "Cact" records.
RAIL_TYPES = (RAIL_GATE, RAIL_UNIT, MOVING_UNIT)
GATE_DEF_BYTES = 0x44
UNIT_DEF_BYTES = 0x68
MOVING_DEF_BYTES = 0x8C
SLOT_PATH = 5
SLOT_MARKER = 6
SLOT_SETS = 7
SLOT_SHOT = 5
MOVING_SPEED_SCALE = 512  # path parameter units a tick per speed unit
# Ring positions of path_wall_frame: 1024 is ring point 0 (the floor), and
# 512 steps go once round through 7, 6, ... 1.
RING_FLOOR = 1024
RING_STEP = 512
FACING_ONCOMING = 0  # a wall unit turned toward the craft coming up the path

LETTERS = "ABCDE"
LETTER_SHIFTS = (0, 0, 1, 2, 3)
# Image rows (across a wall) and columns (along a strip) by letter.
LETTER_ROWS = (8, 16, 16, 32, 32)
LETTER_COLUMNS = (16, 32, 32, 32, 32)
FINE_ALONG = 256  # texels along a group at the finest letter
FINE_ACROSS = 32  # texels across one wall
NOISE_SIDE = 64


def angle(a: float) -> int:
    return round(a) & ANGLE_MASK


def _fixed3(p: tuple[float, float, float]) -> tuple[int, int, int]:
    return (fixed(p[0]), fixed(p[1]), fixed(p[2]))


def _forward(yaw: float, pitch: float) -> tuple[float, float, float]:
    """The camera's forward axis at these angles: yaw 0 along +z, 1024
    along +x; a negative pitch raises the nose."""
    y, p = 2 * math.pi * yaw / TURN, 2 * math.pi * pitch / TURN
    return (math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p))


def _right_up(yaw: float, pitch: float) -> tuple[tuple[float, float, float], tuple[float, float, float]]:
    y, p = 2 * math.pi * yaw / TURN, 2 * math.pi * pitch / TURN
    right = (math.cos(y), 0.0, -math.sin(y))
    up = (math.sin(y) * math.sin(p), math.cos(p), math.cos(y) * math.sin(p))
    return right, up


# --- the path ------------------------------------------------------------------------


@dataclass(frozen=True)
class Section:
    centre: tuple[int, int, int]  # 16.16
    ring: tuple[tuple[int, int, int], ...]  # eight points
    yaw: int
    pitch: int
    roll: int = 0

    def encode(self) -> bytes:
        if len(self.ring) != RING_POINTS:
            raise ValueError("a section has eight ring points")
        return b"".join(i32(v) for p in (self.centre, *self.ring) for v in p)


@dataclass
class TunnelPath:
    sections: list[Section]
    groups: list[int]  # one word per eight sections
    # Overrides for malformed paths: the header's S and the blocks' sizes.
    count: int | None = None
    block_sizes: tuple[int | None, int | None, int | None] = (None, None, None)

    def __post_init__(self) -> None:
        need = -(-len(self.sections) // GROUP_SECTIONS)
        if self.count is None and len(self.groups) != need:
            raise ValueError(f"{len(self.sections)} sections take {need} group words, not {len(self.groups)}")

    def section_block(self) -> bytes:
        body = b"".join(s.encode() for s in self.sections)
        size = self.block_sizes[0] if self.block_sizes[0] is not None else SECTIONS_HEAD + len(body)
        count = len(self.sections) if self.count is None else self.count
        return tag_bytes(SECTIONS_TAG) + u32(size) + u32(0) + u32(count) + body

    def angle_block(self) -> bytes:
        body = b"".join(i32(s.yaw) + i32(s.pitch) + i32(s.roll) for s in self.sections)
        size = self.block_sizes[1] if self.block_sizes[1] is not None else BLOCK_HEAD + len(body)
        return tag_bytes(ANGLES_TAG) + u32(size) + body

    def group_block(self) -> bytes:
        body = b"".join(u32(w) for w in self.groups)
        size = self.block_sizes[2] if self.block_sizes[2] is not None else BLOCK_HEAD + len(body)
        return tag_bytes(GROUPS_TAG) + u32(size) + body

    def payload(self) -> bytes:
        return self.section_block() + self.angle_block() + self.group_block()

    def flown_sections(self) -> int:
        """Where rail flight ends: the first current section whose draw base
        leaves no more than TUNNEL_END sections beyond it."""
        return max(len(self.sections) - TUNNEL_END + DRAW_BEHIND, 0)


def group_word(left: int, top: int, right: int, floor: int) -> int:
    """The set numbers (1..16) of the walls beside ring points 2, 4, 6
    and 0."""
    for n in (left, top, right, floor):
        if not 1 <= n <= TEXTURE_SETS:
            raise ValueError("set numbers are 1..16")
    return left | top << 8 | right << 16 | floor << 24


OPEN = 0  # the group word of an open stretch


@dataclass(frozen=True)
class Stretch:
    """sections sections of the path during which the heading turns by
    `turn` and the climb angle rises by `rise` (Angle units, spread evenly;
    a positive rise climbs); `groups` gives the group words of the groups
    that begin inside the stretch (the last one repeated)."""

    sections: int
    turn: float = 0.0
    rise: float = 0.0
    groups: tuple[int, ...] = ()


def build_path(start: tuple[float, float, float], yaw: float, stretches: list[Stretch], radius: float,
               default_group: int) -> TunnelPath:
    """A path from `start` (world units) heading `yaw`, stretch after
    stretch, with a regular octagonal ring of `radius` units."""
    angles: list[tuple[float, float]] = []
    words: dict[int, int] = {}
    heading, climb = float(yaw), 0.0
    for stretch in stretches:
        first = len(angles)
        for k in range(stretch.sections):
            angles.append((heading, -climb))
            heading += stretch.turn / stretch.sections
            climb += stretch.rise / stretch.sections
        groups = [g for g in range(-(-first // GROUP_SECTIONS), -(-len(angles) // GROUP_SECTIONS))]
        for k, g in enumerate(groups):
            if stretch.groups:
                words[g] = stretch.groups[min(k, len(stretch.groups) - 1)]
    if not 2 <= len(angles) <= MAX_SECTIONS:
        raise ValueError("a path has 2..32767 sections")
    sections = []
    centre = start
    for i, (y, p) in enumerate(angles):
        right, up = _right_up(y, p)
        ring = []
        for k in range(RING_POINTS):
            phi = 2 * math.pi * k / RING_POINTS
            ring.append(_fixed3(tuple(c - radius * (math.cos(phi) * u + math.sin(phi) * r)
                                      for c, u, r in zip(centre, up, right))))
        sections.append(Section(_fixed3(centre), tuple(ring), angle(y), angle(p)))
        if i + 1 < len(angles):
            ny, np_ = angles[i + 1]
            f = _forward((y + ny) / 2, (p + np_) / 2)
            centre = tuple(c + SECTION_UNITS * d for c, d in zip(centre, f))
    n_groups = -(-len(sections) // GROUP_SECTIONS)
    return TunnelPath(sections, [words.get(g, default_group) for g in range(n_groups)])


def cmap(path_id: int, path: TunnelPath, **fields: object) -> Record:
    """A "Cmap" record: the gate names it by this id in its slot 5."""
    return Record(CMAP, param=path_id, payload=path.payload(), **fields)  # type: ignore[arg-type]


def path_end_point(path: TunnelPath) -> tuple[float, float, float]:
    c = path.sections[-1].centre
    return (c[0] / 65536, c[1] / 65536, c[2] / 65536)


# --- texture sets --------------------------------------------------------------------

# A wall pattern: the shade (0..1 along the palette ramp, above 1 the
# accent) at u sections along a group (0..8) and v walls across a wall pair
# (0..2, 1 at the ring point between its two walls).
Pattern = Callable[[float, float], float]


def _panels(u: float, v: float, noise: float) -> float:
    across = v % 1.0
    along = u % 2.0
    if abs(v - 1.0) < 0.05 and (u * 2) % 1.0 < 0.35:
        return 2.0  # a row of lamps along the ridge
    if across < 0.06 or across > 0.94 or along < 0.05:
        return 0.08  # seams between the plates
    if 0.12 < across < 0.16 and int(along * 4) % 2 == 0:
        return 0.95  # rivets
    return 0.35 + 0.3 * across + 0.25 * noise


def _grating(u: float, v: float, noise: float) -> float:
    across = v % 1.0
    if (u * 8) % 1.0 < 0.18 or across < 0.05 or across > 0.95:
        return 0.1
    if int(u) % 4 == 0 and 0.3 < v < 1.7 and ((u + v) * 4) % 1.0 < 0.5:
        return 2.0  # hazard chevrons at the start of every fourth section
    return 0.45 + 0.45 * noise


def _rock(u: float, v: float, noise: float) -> float:
    return 0.15 + 0.85 * noise


@dataclass(frozen=True)
class WallMaterial:
    name: str
    colours: Material
    pattern: Callable[[float, float, float], float]
    seed: int


def _material(name: str, dark, light, accent, pattern, seed) -> WallMaterial:
    return WallMaterial(name, Material(name, dark, light, lambda n: [], accent), pattern, seed)


PLATING = _material("plating", (28, 36, 52), (150, 170, 196), (255, 210, 90), _panels, 71)
GRATING = _material("grating", (30, 28, 24), (140, 132, 110), (236, 196, 40), _grating, 73)
ROCK_WALL = _material("rock", (40, 30, 22), (170, 140, 110), None, _rock, 79)
WALL_MATERIALS = {m.name: m for m in (PLATING, GRATING, ROCK_WALL)}


@lru_cache(maxsize=None)
def _fine_grid(material: WallMaterial) -> tuple[float, ...]:
    """The pattern over a group at the finest letter's texels: FINE_ALONG
    along the path by 2 x FINE_ACROSS across the pair, row by row."""
    across = 2 * FINE_ACROSS
    noise = fractal(NOISE_SIDE, material.seed)
    out = []
    for row in range(across):
        for column in range(FINE_ALONG):
            u = (column + 0.5) / FINE_ALONG * GROUP_SECTIONS
            v = (row + 0.5) / FINE_ACROSS
            out.append(material.pattern(u, v, noise[row % NOISE_SIDE * NOISE_SIDE + column * NOISE_SIDE // FINE_ALONG]))
    return tuple(out)


@lru_cache(maxsize=None)
def _fine_shares(material: WallMaterial) -> Shares:
    return capped_shares(_fine_grid(material))


def letter_images(material: WallMaterial, letter: int, reduce: int = 0) -> bytes:
    """Letter's pixel block: its two halves of 1 << shift strips, each
    image rows x columns palette indices (both halved `reduce` times),
    a texel the mean of a block of the fine texels."""
    fine = _fine_shares(material)
    strips = 1 << LETTER_SHIFTS[letter]
    rows, columns, _, _ = letter_layout(letter, reduce)
    step_along = FINE_ALONG // (strips * columns)
    step_across = FINE_ACROSS // rows
    out = bytearray()
    for half in range(2):
        for strip in range(strips):
            for r in range(rows):
                # Rows run from the higher ring point down: v grows with the row.
                row0 = half * FINE_ACROSS + r * step_across
                starts = [(row0 + i) * FINE_ALONG + strip * columns * step_along for i in range(step_across)]
                out += shade_indices(block_shades(fine, starts, step_along, columns))
    return bytes(out)


def letter_layout(letter: int, reduce: int = 0) -> tuple[int, int, int, int]:
    """rows, columns, and the cel's width and height (the whole block)."""
    images = 2 << LETTER_SHIFTS[letter]
    rows, columns = max(LETTER_ROWS[letter] >> reduce, 1), max(LETTER_COLUMNS[letter] >> reduce, 1)
    return rows, columns, columns, rows * images


@lru_cache(maxsize=None)
def texture_set_payload(name: str, reduce: int = 0) -> bytes:
    """The set of a wall material; `reduce` halves its images' sides."""
    material = WALL_MATERIALS[name]
    letters = []
    for letter in range(len(LETTERS)):
        rows, columns, width, height = letter_layout(letter, reduce)
        letters.append((letter_cel(rows, columns, width, height), letter_images(material, letter, reduce)))
    return letter_payload(palette_of(material.colours), letters)


def ctut(set_id: int, name: str, **fields: object) -> Record:
    """A "Ctut" texture set; the gate names it by this id in its slots 7 on."""
    return Record(CTUT, param=set_id, payload=texture_set_payload(name), **fields)  # type: ignore[arg-type]


# --- the objects' defs -----------------------------------------------------------------


def gate_def(position: tuple[float, float, float], *, facing: int, hit_value: int, path_id: int,
             **fields: object) -> ActorDef:
    """A rail gate standing at world (x, _, z) (it sets its own height),
    facing `facing` (its opening's axis)."""
    return ActorDef(type=RAIL_GATE, position=_fixed3(position), radar=facing & ANGLE_MASK,
                    tail=[hit_value, path_id], **fields)  # type: ignore[arg-type]


def gate_slots(model_slots: list[tuple[str, int]], path_id: int, marker_id: int,
               set_ids: list[int]) -> list[tuple[str, int]]:
    if len(model_slots) != SLOT_PATH:
        raise ValueError("the actor's five slots come first")
    return [*model_slots, (CMAP, path_id), (CAPH, marker_id), *((CTUT, s) for s in set_ids)]


@dataclass(frozen=True)
class Gun:
    range_sections: int
    damage: int
    period: int


def rail_unit_def(*, section: int, ring_position: int, path_id: int, hit_points: int, facing: int = FACING_ONCOMING,
                  radar_colour: int = 0x7C00, frame_period: int = 0, anim_mode: int = 0, ping_pong: int = 0,
                  gun: Gun | None = None, **fields: object) -> ActorDef:
    """A wall unit (26) on the wall of `section` at `ring_position`."""
    g = gun or Gun(0, 0, 0)
    tail = [facing, hit_points, ring_position, section, path_id, frame_period, anim_mode, ping_pong,
            g.range_sections, g.damage, g.period]
    return ActorDef(type=RAIL_UNIT, radar=radar_colour, tail=tail, **fields)  # type: ignore[arg-type]


@dataclass(frozen=True)
class Sway:
    rate: int = 0
    amplitude: float = 0.0  # units
    side_factor: int = 0
    side_offset: int = 0
    up_factor: int = 0
    up_offset: int = 1024  # cos(1024) = 0: no vertical sway


def moving_unit_def(*, section: int, path_id: int, hit_points: int, speed: int, travel: int, trigger: int,
                    yaw: int = 2048, sway: Sway = Sway(), **fields: object) -> ActorDef:
    """A moving unit (30) starting at `section` of the path, which, once the
    craft comes within `trigger` sections, runs `travel` sections on at
    `speed` x 512 path parameter units a tick, turned by `yaw`."""
    unit = rail_unit_def(section=section, ring_position=0, path_id=path_id, hit_points=hit_points, facing=yaw,
                         **fields)
    unit.type = MOVING_UNIT
    unit.tail += [speed, travel, trigger, sway.rate, fixed(sway.amplitude), sway.side_factor, sway.side_offset,
                  sway.up_factor, sway.up_offset]
    return unit


# --- models ---------------------------------------------------------------------------


def gate_model() -> Model:
    """An arch over the course: two pillars and a lintel across x, open
    along z, high enough for the craft to pass under."""
    materials = [ModelMaterial(FLAT, light=1, base=rgb555(90, 80, 110), light_colour=rgb555(150, 140, 170)),
                 ModelMaterial(RAMP, ramp=(rgb555(40, 10, 60), rgb555(230, 160, 255)))]
    m = Mesh()
    for x in (-0.2, 0.16):
        m.box((x, 0.0, -0.03), (x + 0.04, 0.3, 0.03), 0)
    m.box((-0.22, 0.3, -0.04), (0.22, 0.35, 0.04), [1, 1, 0, 0, 0, 0])
    return Model("rail gate", m.faces, materials, [m.frame()])


def turret(frames: int = 4) -> Model:
    """A wall turret, its base on the wall (+y inward), barrel toward +z:
    a stem holds the gun housing far enough out that its shots start well
    inside the tunnel (the tracking ends a shot beyond two thirds of the
    wall's distance). Through its frames the housing rises."""
    materials = [ModelMaterial(FLAT, light=1, base=rgb555(120, 60, 50), light_colour=rgb555(160, 110, 90)),
                 ModelMaterial(FLAT, light=1, base=rgb555(60, 60, 70), light_colour=rgb555(120, 120, 140)),
                 ModelMaterial(FLAT, light=0, base=rgb555(250, 220, 90))]
    meshes = []
    for f in range(frames):
        lift = 0.02 * f / max(frames - 1, 1)
        m = Mesh()
        m.box((-0.07, 0.0, -0.07), (0.07, 0.04, 0.07), 0)
        m.box((-0.02, 0.04, -0.02), (0.02, 0.1 + lift, 0.02), 1)
        m.box((-0.05, 0.1 + lift, -0.05), (0.05, 0.17 + lift, 0.06), 0)
        m.beam((0.0, 0.14 + lift, 0.06), (0.0, 0.14 + lift, 0.16), 0.014, 0.012, 2)
        meshes.append(m)
    out = [m.frame() for m in meshes]
    radius = max(fr.radius for fr in out)
    for fr in out:
        fr.radius = radius
        fr.vertices[0] = out[0].vertices[0]
    muzzle = len(meshes[0].vertices) - 1
    return Model("turret", meshes[0].faces, materials, out, animated=True, gun_points=(muzzle, muzzle))


# --- a tunnel's records ------------------------------------------------------------------

# The sets' numbers in a gate's slots 7, 8 and 9, and the group words of
# plated walls and of rock, both over a grated floor.
SET_PLATING, SET_GRATING, SET_ROCK = 1, 2, 3
SET_MATERIALS = ("plating", "grating", "rock")
WALLS = group_word(SET_PLATING, SET_PLATING, SET_PLATING, SET_GRATING)
ROCK = group_word(SET_ROCK, SET_ROCK, SET_ROCK, SET_GRATING)
CEILING = (RING_FLOOR + 4 * RING_STEP) & ANGLE_MASK  # ring point 4
NEVER = 0x7FFFFFFF
GATE_HIT_VALUE = 40
MOVER_SPEED = 14  # 7168 path parameter units a tick: a little faster than the craft
MOVER_SWAY = Sway(rate=16, amplitude=0.08, side_factor=1, up_factor=1, up_offset=0)


@dataclass(frozen=True)
class TunnelIds:
    """Record ids of a tunnel's share of a mission."""

    gate_model: int
    turret_model: int
    mover_model: int
    shot_model: int
    path: int
    marker: int
    sets: tuple[int, int, int]
    actors_from: int  # the gate, then the turrets, then the moving unit


@dataclass(frozen=True)
class TunnelPlan:
    """A gate on a course along x = craft_x at gate_z, its path, and the
    units in it: ceiling turrets at the given sections and, when `mover`
    is given, a moving unit. The craft comes back onto the course at
    exit_z when rail flight ends."""

    ids: TunnelIds
    path: TunnelPath
    craft_x: float
    gate_z: float
    exit_z: float
    turret_sections: tuple[int, ...]
    turret_hit_points: int
    turret_score: int
    turret_gun: Gun
    mover: tuple[int, int, int] | None = None  # hit points, score, start section
    mover_gun: Gun | None = None
    mover_travel: int = 60
    mover_trigger: int = 30

    def marker_end_z(self) -> float:
        """The marker moves with the current section over the whole path's
        S, so its end lies beyond exit_z for the flown share to reach it."""
        return self.gate_z + (self.exit_z - self.gate_z) * len(self.path.sections) / self.path.flown_sections()

    def actor_defs(self) -> list[tuple[str, ActorDef]]:
        i = self.ids
        out = [("the rail gate on the course",
                gate_def((self.craft_x, 0.0, self.gate_z), facing=0, hit_value=GATE_HIT_VALUE, path_id=i.path))]
        for section in self.turret_sections:
            out.append((f"a ceiling turret at section {section}",
                        rail_unit_def(section=section, ring_position=CEILING, path_id=i.path,
                                      hit_points=self.turret_hit_points, frame_period=8, anim_mode=1, ping_pong=1,
                                      gun=self.turret_gun, score=self.turret_score)))
        if self.mover is not None:
            hit_points, score, section = self.mover
            out.append(("a moving unit that flees ahead of the craft",
                        moving_unit_def(section=section, path_id=i.path, hit_points=hit_points, speed=MOVER_SPEED,
                                        travel=self.mover_travel, trigger=self.mover_trigger, sway=MOVER_SWAY,
                                        gun=self.mover_gun, score=score, radar_colour=0x7C1F)))
        return out

    def statistics(self) -> dict[int, int]:
        """What the creation of its actors adds to variables 13 and 12."""
        from kit.payloads.actors import spawn_statistics

        total: dict[int, int] = {}
        for _, d in self.actor_defs():
            for var, amount in spawn_statistics(d.encode()).items():
                total[var] = total.get(var, 0) + amount
        return total


def tunnel_models(ids: TunnelIds) -> list[Record]:
    from kit.payloads.demo_units import pellet
    from kit.payloads.model_library import fighter
    from kit.payloads.models import cobj

    return [
        cobj(ids.gate_model, gate_model(), expiry=NEVER, note="the rail gate"),
        cobj(ids.turret_model, turret(), expiry=NEVER, note="the wall turrets"),
        cobj(ids.mover_model, fighter(), expiry=NEVER, note="the moving unit"),
        cobj(ids.shot_model, pellet(), expiry=NEVER, note="the rail units' shots"),
    ]


def tunnel_records(plan: TunnelPlan, explosion_model: int) -> list[Record]:
    """The models, the three sets, the path, the marker route, the gate and
    the units, all resident to the end ("Cobj" explosion_model, the units'
    explosion, must be resident too)."""
    from kit.payloads.actors import cact, model_slots
    from kit.payloads.paths import caph, route
    from kit.payloads.units import projectile

    i = plan.ids
    gate = gate_slots(model_slots(i.gate_model), i.path, i.marker, list(i.sets))
    units = [*model_slots(i.turret_model, explosion=explosion_model), projectile(i.shot_model)]
    mover = [*model_slots(i.mover_model, explosion=explosion_model), projectile(i.shot_model)]
    records = [
        *tunnel_models(i),
        *(ctut(set_id, name, expiry=NEVER, note=f"the tunnel's {name}")
          for set_id, name in zip(i.sets, SET_MATERIALS)),
        cmap(i.path, plan.path, expiry=NEVER, note=f"the tunnel path, {len(plan.path.sections)} sections"),
        caph(i.marker, route([(plan.craft_x, plan.gate_z), (plan.craft_x, plan.marker_end_z())], closed=False),
             expiry=NEVER, note="the map marker's way while the craft rides the rail"),
    ]
    for k, (note, d) in enumerate(plan.actor_defs()):
        slots = gate if k == 0 else (mover if d.type == MOVING_UNIT else units)
        records.append(cact(i.actors_from + k, slots, d, expiry=NEVER, note=note))
    return records

# --- the test fixture ----------------------------------------------------------------

FIXTURE_REDUCE = 2
FIXTURE_SETS = ("plating", "grating", "rock")


def fixture_path() -> TunnelPath:
    """168 sections: 16 straight, a bend to the right over 24, a climb (8
    up, 16 level, 8 back), 32 straight and an open end of 64; walls of set
    1, floor of set 2, rock (set 3) in the bend."""
    rock = group_word(3, 3, 3, 2)
    return build_path((0.0, 0.0, 0.0), 0, [Stretch(16), Stretch(24, turn=600, groups=(rock,)), Stretch(8, rise=200),
                                           Stretch(16), Stretch(8, rise=-200), Stretch(32),
                                           Stretch(64, groups=(OPEN,))], 0.3, group_word(1, 1, 1, 2))


def fixture_records() -> list[tuple[str, int, bytes]]:
    """The fixture's path and its three sets (set number k + 1 is record
    k + 1), as (tag, parameter, payload): the game's tests load and draw
    them (tests/render/data/kit_tunnel.bin)."""
    out = [("Cmap", 1, fixture_path().payload())]
    for k, name in enumerate(FIXTURE_SETS):
        out.append(("Ctut", k + 1, texture_set_payload(name, FIXTURE_REDUCE)))
    return out


def fixture_bytes() -> bytes:
    """Per record its tag, parameter (i32), payload length (u32) and
    payload."""
    return b"".join(tag.encode("ascii") + i32(param) + u32(len(p)) + p for tag, param, p in fixture_records())


FUZZ_MODE_SET, FUZZ_MODE_PATH, FUZZ_MODE_DRAW = 1, 2, 4
FUZZ_PROBES = bytes(range(8))


def fuzz_seeds() -> dict[str, bytes]:
    """Seeds of the tunnel fuzz target (a mode byte, eight probe bytes,
    the payload): the fixture's path drawn, and one of its sets."""
    path = fixture_path().payload()
    return {
        "kit_path": bytes([FUZZ_MODE_PATH | FUZZ_MODE_DRAW]) + FUZZ_PROBES + path,
        "kit_set": bytes([FUZZ_MODE_SET]) + FUZZ_PROBES + texture_set_payload(FIXTURE_SETS[0], FIXTURE_REDUCE),
    }


def write_fixtures(root: str) -> list[str]:
    """Writes tests/render/data/kit_tunnel.bin and the fuzz seeds under
    tests/fuzz/corpus/tunnel_fuzz/; returns the files written."""
    from pathlib import Path

    out = Path(root) / "tests/render/data/kit_tunnel.bin"
    out.write_bytes(fixture_bytes())
    written = [str(out)]
    seeds = Path(root) / "tests/fuzz/corpus/tunnel_fuzz"
    seeds.mkdir(parents=True, exist_ok=True)
    for name, data in fuzz_seeds().items():
        (seeds / name).write_bytes(data)
        written.append(str(seeds / name))
    return written


if __name__ == "__main__":
    import sys

    for written in write_fixtures(sys.argv[1] if len(sys.argv) > 1 else "."):
        print(written)
