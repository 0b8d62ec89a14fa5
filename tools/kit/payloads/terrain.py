"""Terrain payloads: the "Cptc" height map with its course, and the "Ctil"
tile sets.

Both payloads are runs of `StreamChunkItem`s (tag, u32 size including the
12-byte head, a third head word, data).

"Cptc" items:
- "tPCH": the 180-byte header: N (samples per map line, along z), M (map
  lines, along x), the origin x, y, z (16.16), two words the game sets or
  ignores, the level count (1..5), the course record (point count, base
  course position, a reserved word, two address words the game sets) and
  32 tile ids (slot i draws the "Ctil" record whose id is tile id i).
- "aPCH": N x M cells of two bytes, line by line (cell of line x, position
  z at x * N + z): the height (1/256 unit a step) and the attribute, whose
  bits 3-7 are the tile slot (0: no ground in the cell).
- "aPTO": course points, 20 bytes each: z, x, direction z, direction x,
  half width (16.16).
- "aPTH": course edges, 24 bytes each: the two border points (x, y, z)
  beside each course point.

"Ctil" items carry their letter 'A'..'E' (detail level 0..4) in the top
byte of the third head word: for each letter a "CCB " item (a word, then
the 68-byte cel) and a "PDAT" item (the pixels), and one "PLUT" item for
all letters (a u32 count, then Colour555 entries). Level a's texture holds
4^a square frames back to back; the cel's rows give the frame's side and
its width and height cover the whole block. Frame numbers are base-4
paths, coarsest digit first: digit 0 is the quarter at the cell's first
corner, 1 the +z quarter, 2 the +x quarter, 3 the far one. A frame's rows
run along x and its columns along z.
"""

from __future__ import annotations

import math
import struct
from dataclasses import dataclass, field
from functools import lru_cache
from itertools import repeat
from operator import add, itemgetter, mul, sub, truediv
from typing import Callable

from kit.binary import fixed, i32, u32
from kit.chunks import chunk_item
from kit.payloads.images import FORMAT_8BIT, ccb, checked_palette, rgb555
from kit.stream import Record
from kit.tags import CPTC, CTIL

HEADER_BYTES = 180
TILE_SLOTS = 32
LEVELS = 5
LETTERS = "ABCDE"
MAX_HEIGHT_BYTE = 255
HEIGHT_STEPS = 256  # height bytes a unit
TILE_SHIFT = 3
POINT_BYTES = 20
EDGE_BYTES = 24
FIX_ONE = 65536

# Frame sides of letters A..E: 32, 32, 64, 64 and 128 texels a tile side.
DEFAULT_SIDES = (32, 16, 16, 8, 8)


# --- the map ---------------------------------------------------------------

@dataclass
class CoursePoint:
    z: int  # 16.16
    x: int
    direction_z: int
    direction_x: int
    half_width: int

    def encode(self) -> bytes:
        return b"".join(i32(v) for v in (self.z, self.x, self.direction_z, self.direction_x, self.half_width))


@dataclass
class CourseEdge:
    first: tuple[int, int, int]  # x, y, z (16.16)
    second: tuple[int, int, int]

    def encode(self) -> bytes:
        return b"".join(i32(v) for v in (*self.first, *self.second))


@dataclass
class TerrainMap:
    """A height map: heights and slots by line x (0..M-1) and position z
    (0..N-1), index x * N + z."""

    samples_per_line: int  # N, along z
    line_count: int  # M, along x
    heights: list[int]
    slots: list[int]
    origin: tuple[int, int, int] = (0, 0, 0)  # 16.16
    levels: int = LEVELS
    tile_ids: list[int] = field(default_factory=lambda: list(range(TILE_SLOTS)))
    course_base: int = 0
    course_points: list[CoursePoint] = field(default_factory=list)
    course_edges: list[CourseEdge] = field(default_factory=list)
    # The header's point count when it should differ from the arrays.
    point_count: int | None = None

    def __post_init__(self) -> None:
        cells = self.samples_per_line * self.line_count
        if len(self.heights) != cells or len(self.slots) != cells:
            raise ValueError(f"a {self.line_count} x {self.samples_per_line} map has {cells} cells")
        if any(not 0 <= h <= MAX_HEIGHT_BYTE for h in self.heights):
            raise ValueError("heights are bytes")
        if any(not 0 <= s < TILE_SLOTS for s in self.slots):
            raise ValueError("tile slots are 0..31")
        if len(self.tile_ids) != TILE_SLOTS:
            raise ValueError("a map has 32 tile ids")

    def height_at(self, line: int, position: int) -> int:
        return self.heights[line * self.samples_per_line + position]

    def header(self) -> bytes:
        count = len(self.course_points) if self.point_count is None else self.point_count
        out = (i32(self.samples_per_line) + i32(self.line_count) + b"".join(i32(v) for v in self.origin)
               + u32(0) + u32(0) + i32(self.levels)
               + u32(count) + i32(self.course_base) + u32(0) + u32(0) + u32(0)
               + b"".join(i32(t) for t in self.tile_ids))
        assert len(out) == HEADER_BYTES
        return out

    def cells(self) -> bytes:
        out = bytearray()
        for h, s in zip(self.heights, self.slots):
            out += bytes((h, s << TILE_SHIFT))
        return bytes(out)

    def payload(self) -> bytes:
        items = [chunk_item("tPCH", 0, self.header()), chunk_item("aPCH", 0, self.cells())]
        if self.course_points or self.course_edges:
            items.append(chunk_item("aPTH", 0, b"".join(e.encode() for e in self.course_edges)))
            items.append(chunk_item("aPTO", 0, b"".join(p.encode() for p in self.course_points)))
        return b"".join(items)


def cptc(terrain: TerrainMap, **fields: object) -> Record:
    """The "Cptc" record of a map."""
    return Record(CPTC, payload=terrain.payload(), **fields)  # type: ignore[arg-type]


# --- height functions (map units: x along lines, z along a line) -----------

HeightFn = Callable[[float, float], float]
SlotFn = Callable[[float, float, float], int]


def flat(height: float) -> HeightFn:
    return lambda x, z: height


def ramp(base: float, slope_x: float = 0.0, slope_z: float = 0.0) -> HeightFn:
    return lambda x, z: base + slope_x * x + slope_z * z


def hills(peaks: list[tuple[float, float, float, float]]) -> HeightFn:
    """Sum of smooth bumps (centre x, centre z, radius, height)."""
    def f(x: float, z: float) -> float:
        total = 0.0
        for cx, cz, radius, height in peaks:
            d = math.hypot(x - cx, z - cz) / radius
            if d < 1.0:
                total += height * 0.5 * (1.0 + math.cos(math.pi * d))
        return total
    return f


def valley(axis_x: float, width: float, depth: float, rim: float) -> HeightFn:
    """A trough along z centred on line axis_x: rim height outside, rim -
    depth at the bottom."""
    def f(x: float, z: float) -> float:
        d = min(abs(x - axis_x) / width, 1.0)
        return rim - depth * 0.5 * (1.0 + math.cos(math.pi * d))
    return f


def river_bed(path: list[tuple[float, float]], width: float, depth: float) -> HeightFn:
    """A negative channel (add it to another function) along a polyline of
    (x, z) points."""
    def f(x: float, z: float) -> float:
        d = min(_distance_to_path(path, x, z) / width, 1.0)
        return -depth * 0.5 * (1.0 + math.cos(math.pi * d))
    return f


def combine(*functions: HeightFn) -> HeightFn:
    return lambda x, z: sum(fn(x, z) for fn in functions)


def _distance_to_path(path: list[tuple[float, float]], x: float, z: float) -> float:
    best = math.inf
    for (ax, az), (bx, bz) in zip(path, path[1:]):
        dx, dz = bx - ax, bz - az
        length = dx * dx + dz * dz
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / length))
        best = min(best, math.hypot(x - (ax + t * dx), z - (az + t * dz)))
    return best


def height_byte(units: float) -> int:
    return max(0, min(MAX_HEIGHT_BYTE, round(units * HEIGHT_STEPS)))


def slot_constant(slot: int) -> SlotFn:
    return lambda x, z, h: slot


def map_from_functions(n: int, m: int, height: HeightFn, slot: SlotFn, **fields: object) -> TerrainMap:
    """N samples a line, M lines; sample (x, z) takes height(x, z) (units)
    and slot(x, z, that height)."""
    heights, slots = [], []
    for x in range(m):
        for z in range(n):
            h = height(float(x), float(z))
            heights.append(height_byte(h))
            slots.append(slot(float(x), float(z), h))
    return TerrainMap(n, m, heights, slots, **fields)  # type: ignore[arg-type]


def course_along(points: list[tuple[float, float]], half_width: float, y: float = 0.0) -> tuple[list[CoursePoint], list[CourseEdge]]:
    """Course points one unit apart along a polyline of map (x, z) points
    given in world units, with their edges half_width to each side."""
    samples = _resample(points)
    out_points, out_edges = [], []
    for k, (x, z) in enumerate(samples):
        nx, nz = samples[min(k + 1, len(samples) - 1)]
        px, pz = samples[max(k - 1, 0)]
        dx, dz = nx - px, nz - pz
        length = math.hypot(dx, dz) or 1.0
        dx, dz = dx / length, dz / length
        out_points.append(CoursePoint(fixed(z), fixed(x), fixed(dz), fixed(dx), fixed(half_width)))
        # The side (-dx, dz) in (z, x) terms is (x, z) = (dz, -dx).
        left = (fixed(x - dz * half_width), fixed(y), fixed(z + dx * half_width))
        right = (fixed(x + dz * half_width), fixed(y), fixed(z - dx * half_width))
        out_edges.append(CourseEdge(left, right))
    return out_points, out_edges


def _resample(points: list[tuple[float, float]]) -> list[tuple[float, float]]:
    out = [points[0]]
    carry = 0.0
    for (ax, az), (bx, bz) in zip(points, points[1:]):
        length = math.hypot(bx - ax, bz - az)
        t = 1.0 - carry
        while t <= length:
            out.append((ax + (bx - ax) * t / length, az + (bz - az) * t / length))
            t += 1.0
        carry = length - (t - 1.0)
    return out


# --- tile sets -------------------------------------------------------------

# A texture: the grid of resolution x resolution texel shades (rows along
# x, columns along z, texel centres), each 0..1 along the palette ramp or
# above 1 for the accent colour.
Texture = Callable[[int], list[float]]


def _lattice(ix: int, iy: int, seed: int) -> float:
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def _axis_weights(resolution: int, period: int) -> list[tuple[int, int, float]]:
    out = []
    for k in range(resolution):
        x = (k + 0.5) / resolution * period
        i = math.floor(x)
        f = x - i
        out.append((i % period, (i + 1) % period, f * f * (3 - 2 * f)))
    return out


@lru_cache(maxsize=None)
def noise_grid(resolution: int, period: int, seed: int) -> tuple[float, ...]:
    """Smooth value noise at texel centres that repeats every tile (period
    lattice cells a side)."""
    table = [[_lattice(ix, iy, seed) for ix in range(period)] for iy in range(period)]
    axis = _axis_weights(resolution, period)
    lefts, rights = _picker([x0 for x0, _, _ in axis]), _picker([x1 for _, x1, _ in axis])
    fractions = [fx for _, _, fx in axis]
    out: list[float] = []
    for y0, y1, fy in axis:
        row0, row1 = table[y0], table[y1]
        mixed = list(map(add, row0, map(mul, map(sub, row1, row0), repeat(fy))))
        a, b = lefts(mixed), rights(mixed)
        out += map(add, a, map(mul, map(sub, b, a), fractions))
    return tuple(out)


def _picker(at: list[int]) -> Callable[[list[float]], tuple[float, ...]]:
    return itemgetter(*at) if len(at) > 1 else lambda values: (values[at[0]],)


def fractal(resolution: int, seed: int, base: int = 4, octaves: int = 4) -> list[float]:
    total = [0.0] * (resolution * resolution)
    weight, scale = 0.0, 1.0
    for k in range(octaves):
        grid = noise_grid(resolution, base << k, seed + k)
        total = list(map(add, total, map(mul, repeat(scale), grid)))
        weight += scale
        scale *= 0.55
    return list(map(truediv, total, repeat(weight)))


def _coordinates(resolution: int) -> tuple[list[float], list[float]]:
    """u (along z) and v (along x) of every texel, row by row."""
    centres = [(k + 0.5) / resolution for k in range(resolution)]
    return centres * resolution, [c for c in centres for _ in range(resolution)]


@dataclass(frozen=True)
class Material:
    name: str
    dark: tuple[int, int, int]
    light: tuple[int, int, int]
    texture: Texture
    accent: tuple[int, int, int] | None = None


FINEST = 128  # texels a tile side at the finest letter of the default sides
RAMP = 62  # palette entries 1..62 a ramp, 63 the accent


def palette_of(material: Material) -> list[int]:
    colours = [0]
    for k in range(RAMP):
        t = k / (RAMP - 1)
        r, g, b = (round(d + (l - d) * t) for d, l in zip(material.dark, material.light))
        colours.append(rgb555(r, g, b) or 0x0421)
    colours.append(rgb555(*(material.accent or material.light)) or 0x0421)
    return checked_palette(colours)


def _grass(n: int) -> list[float]:
    return [0.15 + 0.75 * f + 0.1 * g for f, g in zip(fractal(n, 11), noise_grid(n, 32, 5))]


def _rock(n: int) -> list[float]:
    return [0.08 if abs(c - 0.5) < 0.03 else 0.2 + 0.8 * f for f, c in zip(fractal(n, 23, base=2), noise_grid(n, 8, 29))]


def _sand(n: int) -> list[float]:
    u, v = _coordinates(n)
    return [0.3 + 0.4 * (0.5 + 0.5 * math.sin(2 * math.pi * (6 * y + 0.6 * w))) + 0.3 * g
            for y, w, g in zip(v, noise_grid(n, 4, 41), noise_grid(n, 64, 43))]


def _water(n: int) -> list[float]:
    u, v = _coordinates(n)
    return [0.2 + 0.5 * (0.5 + 0.5 * math.sin(2 * math.pi * (3 * x + 2 * y + w))) + 0.3 * f
            for x, y, w, f in zip(u, v, noise_grid(n, 4, 53), fractal(n, 57, base=8, octaves=2))]


def _road(n: int) -> list[float]:
    u, v = _coordinates(n)
    out = []
    for x, y, g in zip(u, v, noise_grid(n, 32, 61)):
        if abs(y - 0.5) < 0.03 and (x * 4) % 1.0 < 0.55:
            out.append(2.0)  # the accent: the centre line
        else:
            out.append(0.3 + 0.3 * g + 0.3 * (1.0 - min(1.0, min(y, 1.0 - y) * 10)))
    return out


GRASS = Material("grass", (24, 64, 16), (120, 176, 64), _grass)
ROCK = Material("rock", (56, 52, 48), (176, 168, 156), _rock)
SAND = Material("sand", (140, 118, 72), (236, 216, 156), _sand)
WATER = Material("water", (16, 36, 104), (80, 132, 208), _water)
ROAD = Material("road", (44, 44, 48), (124, 124, 130), _road, accent=(232, 228, 196))
MATERIALS = {m.name: m for m in (GRASS, ROCK, SAND, WATER, ROAD)}


def frame_origin(frame: int, level: int) -> tuple[int, int]:
    """The (row, column) of frame's sub-square among the 2^level x 2^level
    of the tile: digits coarsest first, bit 0 the +z (column) half, bit 1
    the +x (row) half."""
    row = column = 0
    for k in range(level):
        digit = (frame >> (2 * (level - 1 - k))) & 3
        column = column * 2 + (digit & 1)
        row = row * 2 + (digit >> 1)
    return row, column


def shade_indices(shades: list[float]) -> bytes:
    """The palette index of each shade: 1..RAMP along the ramp for 0..1
    (rounded, clamped), the accent above 1."""
    steps = map(round, map(mul, shades, repeat(RAMP - 1)))
    return bytes([RAMP + 1 if t > 1.0 else 1 + (k if 0 <= k < RAMP else max(0, min(RAMP - 1, k)))
                  for t, k in zip(shades, steps)])


Shares = tuple[list[float], bytes]  # texel shades capped at 1, and which texels are the accent


def capped_shares(texels: tuple[float, ...]) -> Shares:
    return [min(t, 1.0) for t in texels], bytes(t > 1.0 for t in texels)


def block_shades(shares: Shares, starts: list[int], step: int, count: int) -> list[float]:
    """The shades of `count` blocks side by side, each `step` texels wide
    from each of the rows starting at `starts`: the mean of the block's
    texels capped at 1, summed row by row in order, or the accent where
    more than half of them are. The blocks are summed together, one
    texel of each at a time."""
    capped, accents = shares
    size = len(starts) * step
    totals: list[float] = [0] * count
    accent = [0] * count
    for start in starts:
        stop = start + count * step
        for first in range(start, start + step):
            totals = list(map(add, totals, capped[first:stop:step]))
            accent = list(map(add, accent, accents[first:stop:step]))
    return [2.0 if 2 * a > size else t / size for t, a in zip(totals, accent)]


@lru_cache(maxsize=None)
def _texture_grid(material: Material, resolution: int) -> tuple[float, ...]:
    """The texture at resolution x resolution; coarser grids average the
    finest one, so far ground does not shimmer."""
    if resolution < FINEST and FINEST % resolution == 0:
        fine = _finest_shares(material)
        k = FINEST // resolution
        out: list[float] = []
        for r in range(resolution):
            out += block_shades(fine, [(r * k + i) * FINEST for i in range(k)], k, resolution)
        return tuple(out)
    return tuple(material.texture(resolution))


@lru_cache(maxsize=None)
def _finest_shares(material: Material) -> Shares:
    return capped_shares(_texture_grid(material, FINEST))


@lru_cache(maxsize=None)
def _index_grid(material: Material, resolution: int) -> bytes:
    return shade_indices(list(_texture_grid(material, resolution)))


def level_pixels(material: Material, level: int, side: int) -> bytes:
    """Level's block: 4^level frames of side x side indices in frame
    order."""
    resolution = side << level
    grid = _index_grid(material, resolution)
    out = bytearray()
    for frame in range(4 ** level):
        row0, column0 = frame_origin(frame, level)
        for r in range(side):
            base = (row0 * side + r) * resolution + column0 * side
            out += grid[base:base + side]
    return bytes(out)


def letter_id(level: int) -> int:
    return ord(LETTERS[level]) << 24


def letter_cel(rows: int, columns: int, width: int, height: int) -> bytes:
    """An 8-bit texture cel: one frame of rows x columns texels (the format
    and columns words), the whole pixel block width x height."""
    words = bytearray(ccb(width, height, FORMAT_8BIT))
    struct.pack_into("<II", words, 52, FORMAT_8BIT | (rows - 1) << 6, columns - 1)
    return bytes(words)


def tile_cel(side: int, level: int) -> bytes:
    """The cel of a level: rows and columns the frame's side, width and
    height the whole square block (2^level frames a side)."""
    block = side << level
    return letter_cel(side, side, block, block)


def letter_payload(palette: list[int], letters: list[tuple[bytes, bytes]]) -> bytes:
    """A set of lettered textures: one "PLUT" item for all, then for letter
    k ('A' + k) its "CCB " item (a word, then the cel) and its "PDAT"."""
    items = [chunk_item("PLUT", 0, u32(len(palette)) + b"".join(c.to_bytes(2, "little") for c in palette))]
    for level, (cel, pixels) in enumerate(letters):
        items.append(chunk_item("CCB ", letter_id(level), u32(0) + cel))
        items.append(chunk_item("PDAT", letter_id(level), pixels))
    return b"".join(items)


def tile_payload(material: Material, sides: tuple[int, ...] = DEFAULT_SIDES) -> bytes:
    if len(sides) != LEVELS:
        raise ValueError("one frame side a level")
    return letter_payload(palette_of(material), [(tile_cel(side, level), level_pixels(material, level, side))
                                                 for level, side in enumerate(sides)])


@lru_cache(maxsize=None)
def material_payload(name: str, sides: tuple[int, ...] = DEFAULT_SIDES) -> bytes:
    return tile_payload(MATERIALS[name], sides)


def ctil(tile_id: int, payload: bytes, **fields: object) -> Record:
    """A "Ctil" record: the tile set of one tile id (its parameter)."""
    return Record(CTIL, param=tile_id, payload=payload, **fields)  # type: ignore[arg-type]


# --- the demo landscape ----------------------------------------------------

SLOT_GRASS, SLOT_ROCK, SLOT_SAND, SLOT_WATER, SLOT_ROAD = 1, 2, 3, 4, 5
DEMO_MATERIALS = {SLOT_GRASS: "grass", SLOT_ROCK: "rock", SLOT_SAND: "sand", SLOT_WATER: "water", SLOT_ROAD: "road"}

DEMO_SAMPLES_PER_LINE = 64  # along z
DEMO_LINES = 32  # along x
DEMO_VALLEY_X = 16.0  # the valley's axis (the demo's course runs along it)
DEMO_LAKE = (15, 16, 15, 18)  # the lake's cells: lines and positions from, to (the shore keeps the demo's actors dry)
DEMO_LAKE_LEVEL = 0.1
DEMO_ROAD_X = 13  # the map line the road runs along
DEMO_STARS = 2048


def _demo_height(x: float, z: float) -> float:
    ground = combine(
        valley(DEMO_VALLEY_X, width=4.0, depth=0.4, rim=0.52),
        hills([(12.0, 16.5, 2.2, 0.55), (20.0, 15.5, 2.4, 0.6), (16.5, 21.5, 2.2, 0.45), (11.5, 9.0, 2.5, 0.35),
               (21.0, 9.5, 2.5, 0.4), (12.5, 26.0, 3.0, 0.4), (20.5, 28.0, 3.0, 0.45)]),
        river_bed([(16.0, 19.0), (15.5, 24.0), (16.5, 32.0), (16.0, 60.0)], width=0.8, depth=0.05),
    )(x, z)
    x0, x1, z0, z1 = DEMO_LAKE
    if x0 <= x <= x1 + 1 and z0 <= z <= z1 + 1:  # every corner of the lake's cells
        return DEMO_LAKE_LEVEL
    return ground


def _demo_slot(x: float, z: float, h: float) -> int:
    x0, x1, z0, z1 = DEMO_LAKE
    if x0 <= x <= x1 and z0 <= z <= z1:
        return SLOT_WATER
    if x0 - 1 <= x <= x1 + 1 and z0 - 1 <= z <= z1 + 1 and h < 0.3:
        return SLOT_SAND
    if x == DEMO_ROAD_X and 2 <= z <= 60:
        return SLOT_ROAD
    if h > 0.62:
        return SLOT_ROCK
    return SLOT_GRASS


def demo_terrain_map() -> TerrainMap:
    """The demo's map (origin 0, so map and world coordinates agree): a
    valley along z at x = 16 with hills on its rims, a lake across it from
    z = 15 to 19 and a road beside it."""
    return map_from_functions(DEMO_SAMPLES_PER_LINE, DEMO_LINES, _demo_height, _demo_slot)


def demo_tile_records() -> list[Record]:
    """The demo map's five tile sets, resident to the end."""
    return [ctil(slot, material_payload(name), expiry=0x7FFFFFFF, note=f"{name} tiles")
            for slot, name in DEMO_MATERIALS.items()]


# --- the test fixture ------------------------------------------------------

FIXTURE_SIDES = (8, 8, 4, 4, 2)


def fixture_records() -> list[tuple[str, int, bytes]]:
    """The demo's map and its tile sets at smaller frame sides, as (tag,
    parameter, payload): the C++ golden pictures and the benchmark draw
    them (tests/render/data/kit_terrain.bin)."""
    out = [("Cptc", 0, demo_terrain_map().payload())]
    for slot, name in DEMO_MATERIALS.items():
        out.append(("Ctil", slot, material_payload(name, FIXTURE_SIDES)))
    return out


def fixture_bytes() -> bytes:
    """The fixture file: per record its tag, parameter (i32), payload
    length (u32) and payload."""
    return b"".join(tag.encode("ascii") + i32(param) + u32(len(p)) + p for tag, param, p in fixture_records())
