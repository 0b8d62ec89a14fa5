"""The palette file "COLORS.INF": records of 0x8300 bytes numbered from 1,
each a 256-entry palette (768 bytes of red, green, blue) followed by its
32768-entry inverse colour map, the palette index for each 15-bit colour.

The map is a true nearest-colour search: the 5-bit channels of a colour
are widened to 8 bits by bit replication (v << 3 | v >> 2, so 0 -> 0 and
31 -> 255), and the palette entry at the least squared distance in RGB
space is taken; on a tie, the lowest index. Index 0 is black and only
colour 0 maps there: the keyed 8-bit drawers leave index 0 unpainted, so
a near-black colour sent there would become a hole where the 16-bit
drawers paint it. Every other colour takes the nearest other entry.
"""

from __future__ import annotations

import colorsys
from functools import lru_cache
from itertools import product, repeat
from operator import add, itemgetter, sub

PALETTE_ENTRIES = 256
PALETTE_BYTES = 768
INVERSE_MAP_BYTES = 32768
COLORS_RECORD_BYTES = 0x8300

Rgb = tuple[int, int, int]


def widen5(v: int) -> int:
    return (v << 3) | (v >> 2)


def colour555_rgb(c: int) -> Rgb:
    return widen5((c >> 10) & 31), widen5((c >> 5) & 31), widen5(c & 31)


def check_palette(palette: list[Rgb]) -> None:
    """A game palette: 256 entries, index 0 black and no other black."""
    if len(palette) != PALETTE_ENTRIES:
        raise ValueError(f"a palette has {PALETTE_ENTRIES} entries")
    if palette[0] != (0, 0, 0):
        raise ValueError("palette index 0 must be black")
    if (0, 0, 0) in palette[1:]:
        raise ValueError("only palette index 0 may be black")
    for rgb in palette:
        if len(rgb) != 3 or not all(0 <= v <= 255 for v in rgb):
            raise ValueError(f"bad palette entry {rgb!r}")


def palette_bytes(palette: list[Rgb]) -> bytes:
    return bytes(v for rgb in palette for v in rgb)


def nearest_index(palette: list[Rgb], rgb: Rgb) -> int:
    """Plain search, for checking the map: black is index 0, any other
    colour the nearest entry but 0."""
    r, g, b = rgb
    if rgb == (0, 0, 0):
        return 0
    best, best_d = 0, None
    for i, (pr, pg, pb) in enumerate(palette):
        if i == 0:
            continue
        d = (r - pr) ** 2 + (g - pg) ** 2 + (b - pb) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


CHANNEL_LEVELS = 32
INDEX_BITS = 8
INDEX_MASK = (1 << INDEX_BITS) - 1
LANE_BYTES = 4
LANE_BITS = 8 * LANE_BYTES
LANE_BLOCK = 8  # 5-bit levels along each channel of a block searched in lanes
BLOCK_LANES = LANE_BLOCK ** 3
LANE_TOPS = int.from_bytes(((1 << (LANE_BITS - 1)).to_bytes(LANE_BYTES, "little")) * BLOCK_LANES, "little")


def _squares(values: list[int], order: list[int] | None = None) -> list[list[int]]:
    """Per 5-bit level, the squared gap from its widened value to each
    entry's channel value, shifted up to leave room for an entry's index
    in the low bits (`order`, given for one channel only)."""
    order = order or [0] * len(values)
    return [[(widen5(v) - p) ** 2 << INDEX_BITS | i for p, i in zip(values, order)] for v in range(CHANNEL_LEVELS)]


def _lane_min(a: int, b: int) -> int:
    """Lane by lane, the lesser of two lane sets. A lane's top bit is
    clear in both; set before the subtraction, it survives exactly where
    a >= b, and is then widened to a mask of the lane's other bits."""
    taken = ((a | LANE_TOPS) - b) & LANE_TOPS
    mask = taken - (taken >> (LANE_BITS - 1))
    return a ^ ((a ^ b) & mask)


class _InverseSearch:
    """The nearest entry of every colour, block by block of the cube.

    A distance carries its entry's index in its low bits, so the least
    one names the nearest entry and, of a tie, the lowest index. An
    entry i can be nearest somewhere in a block only if it is no farther
    than the entry j nearest the block's middle somewhere there;
    d(x, i) - d(x, j) is linear in x and a sum over the channels, so its
    least value over the block is the sum of each channel's least value
    at the block's two ends. Halving a block leaves fewer candidates.

    A block of LANE_BLOCK levels a side is then searched over its
    candidates all colours at once: one big integer holds a candidate's
    distances to the block's colours in lanes of LANE_BITS bits, and
    Python's integer operations take the least lane by lane."""

    def __init__(self, palette: tuple[Rgb, ...]) -> None:
        self.out = bytearray(INVERSE_MAP_BYTES)
        entries = palette[1:]  # index 0 is colour 0's alone
        indices = list(range(1, len(palette)))
        self.squares = [_squares([rgb[axis] for rgb in entries], indices if axis == 2 else None) for axis in range(3)]
        self.patterns: dict[tuple[int, int], list[int | None]] = {}

    def block(self, corner: tuple[int, int, int], size: int, at: list[int]) -> None:
        if len(at) > 1:
            at = self._candidates(corner, size, at)
        if len(at) == 1:
            self._fill(corner, size, bytes([at[0] + 1]) * size)
        elif size == LANE_BLOCK:
            self._lanes(corner, at)
        else:
            half = size // 2
            for dr, dg, db in product((0, half), repeat=3):
                self.block((corner[0] + dr, corner[1] + dg, corner[2] + db), half, at)

    def _candidates(self, corner: tuple[int, int, int], size: int, at: list[int]) -> list[int]:
        """The entries of `at` that are somewhere in the block no farther
        than the one nearest its middle."""
        get = itemgetter(*at)
        red, green, blue = (sq[c + size // 2] for sq, c in zip(self.squares, corner))
        j = (min(map(add, map(add, get(red), get(green)), get(blue))) & INDEX_MASK) - 1
        lows = []
        for sq, c in zip(self.squares, corner):
            first, last = sq[c], sq[c + size - 1]
            lows.append(map(min, map(sub, get(first), repeat(first[j])), map(sub, get(last), repeat(last[j]))))
        return [k for k, low in zip(at, map(add, map(add, lows[0], lows[1]), lows[2])) if low <= 0]

    def _pattern(self, axis: int, first: int, k: int) -> int:
        """Entry k's share of the distance along one channel, in the lanes
        of a block whose levels along it start at `first`; the lanes run
        red-major, blue-minor."""
        lanes = [self.squares[axis][first + i][k].to_bytes(LANE_BYTES, "little") for i in range(LANE_BLOCK)]
        if axis == 0:
            data = b"".join(lane * LANE_BLOCK ** 2 for lane in lanes)
        elif axis == 1:
            data = b"".join(lane * LANE_BLOCK for lane in lanes) * LANE_BLOCK
        else:
            data = b"".join(lanes) * LANE_BLOCK ** 2
        return int.from_bytes(data, "little")

    def _patterns(self, axis: int, first: int) -> list[int | None]:
        """The cache of `_pattern` for one channel's block position."""
        key = (axis, first)
        if key not in self.patterns:
            self.patterns[key] = [None] * len(self.squares[axis][0])
        return self.patterns[key]

    def _lanes(self, corner: tuple[int, int, int], at: list[int]) -> None:
        caches = [self._patterns(axis, c) for axis, c in enumerate(corner)]
        least = None
        for k in at:
            lanes = 0
            for axis, cache in enumerate(caches):
                if cache[k] is None:
                    cache[k] = self._pattern(axis, corner[axis], k)
                lanes += cache[k]
            least = lanes if least is None else _lane_min(least, lanes)
        self._fill(corner, LANE_BLOCK, least.to_bytes(BLOCK_LANES * LANE_BYTES, "little")[::LANE_BYTES])

    def _fill(self, corner: tuple[int, int, int], size: int, indices: bytes) -> None:
        """Writes a block's indices, red-major, blue-minor (or one row of
        them for every row)."""
        r0, g0, b0 = corner
        row = 0
        for r5 in range(r0, r0 + size):
            for g5 in range(g0, g0 + size):
                at = r5 << 10 | g5 << 5 | b0
                self.out[at:at + size] = indices[row:row + size]
                row = (row + size) % len(indices)


def _inverse_map(palette: tuple[Rgb, ...]) -> bytes:
    search = _InverseSearch(palette)
    search.block((0, 0, 0), CHANNEL_LEVELS, list(range(len(palette) - 1)))
    search.out[0] = 0
    return bytes(search.out)


@lru_cache(maxsize=16)
def inverse_map(palette: tuple[Rgb, ...]) -> bytes:
    check_palette(list(palette))
    return _inverse_map(palette)


def colors_record(palette: list[Rgb]) -> bytes:
    check_palette(palette)
    return palette_bytes(palette) + inverse_map(tuple(palette))


def encode_colors(palettes: list[list[Rgb]]) -> bytes:
    return b"".join(colors_record(p) for p in palettes)


def colors_record_offset(n: int) -> int:
    if n < 1:
        raise ValueError("palette records are numbered from 1")
    return (n - 1) * COLORS_RECORD_BYTES


def read_colors_record(data: bytes, n: int) -> tuple[list[Rgb], bytes]:
    off = colors_record_offset(n)
    if off + COLORS_RECORD_BYTES > len(data):
        raise ValueError(f"no palette record {n}")
    raw = data[off : off + PALETTE_BYTES]
    pal = [(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]) for i in range(PALETTE_ENTRIES)]
    return pal, data[off + PALETTE_BYTES : off + COLORS_RECORD_BYTES]


# The kit's made-up palettes. An install's first record is made from its
# own pictures (kit.colour_census, kit.quantise); records 2 and 3 are the
# ramps and the warm tones; the colour cube is for tests that want a
# palette with no picture behind it.

def cube_palette() -> list[Rgb]:
    """A 6 x 7 x 6 colour cube (black at index 0) and four greys."""
    levels6 = [0, 51, 102, 153, 204, 255]
    levels7 = [0, 42, 85, 128, 170, 212, 255]
    pal = [(r, g, b) for r in levels6 for g in levels7 for b in levels6]
    pal += [(32, 32, 32), (96, 96, 96), (160, 160, 160), (224, 224, 224)]
    return pal


def ramp_palette() -> list[Rgb]:
    """Sixteen hues in sixteen shades each, dark to bright, the way shade
    tables like them; entry 0 is black and every other shade is lit."""
    pal: list[Rgb] = []
    for hue in range(16):
        for shade in range(16):
            if hue == 15:
                v = round(255 * (shade + 1) / 16)
                rgb = (v, v, v)
            else:
                h = hue / 15
                r, g, b = colorsys.hsv_to_rgb(h, 0.85, (shade + 1) / 16)
                rgb = (round(r * 255), round(g * 255), round(b * 255))
            pal.append(rgb)
    pal[0] = (0, 0, 0)
    return [rgb if i == 0 or rgb != (0, 0, 0) else (1, 1, 1) for i, rgb in enumerate(pal)]


def warm_palette() -> list[Rgb]:
    """A dusk palette: earth, fire and sky tones."""
    pal: list[Rgb] = [(0, 0, 0)]
    for i in range(1, 256):
        band, step = divmod(i, 64)
        t = (step + 1) / 64
        if band == 0:
            rgb = (round(40 + 120 * t), round(20 + 70 * t), round(10 + 30 * t))
        elif band == 1:
            rgb = (round(120 + 135 * t), round(40 + 160 * t), round(10 + 40 * t))
        elif band == 2:
            rgb = (round(20 + 100 * t), round(40 + 120 * t), round(80 + 175 * t))
        else:
            rgb = (round(30 + 200 * t), round(60 + 180 * t), round(20 + 60 * t))
        pal.append(rgb)
    return pal


def exact_colour(i: int) -> int:
    """The 15-bit colour of entry i of the exact palette."""
    return 0x7FFF if i == 255 else i * 128 + (i * 37) % 128


def exact_palette() -> list[Rgb]:
    """256 distinct 15-bit colours widened by bit replication, black at 0
    and white at 255: each maps to its own index, so a picture drawn in
    these colours is the same in both pixel kinds."""
    return [colour555_rgb(exact_colour(i)) for i in range(PALETTE_ENTRIES)]


KIT_PALETTES = (cube_palette, ramp_palette, warm_palette)
LATER_RECORD_PALETTES = (ramp_palette, warm_palette)
