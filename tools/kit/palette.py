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


def _inverse_map(palette: tuple[Rgb, ...]) -> bytes:
    # For each red-green cell the entries are sorted by their red-green
    # distance; a blue search stops once that partial distance alone is
    # beyond the best total found, so each colour looks at a few entries.
    out = bytearray(INVERSE_MAP_BYTES)
    blues = [widen5(v) for v in range(32)]
    entries = list(enumerate(palette))[1:]  # index 0 is colour 0's alone
    for r5 in range(32):
        r = widen5(r5)
        dr = [(r - pr) ** 2 for _, (pr, _, _) in entries]
        for g5 in range(32):
            g = widen5(g5)
            cell = sorted((dr[k] + (g - pg) ** 2, i, pb) for k, (i, (_, pg, pb)) in enumerate(entries))
            base = (r5 << 10) | (g5 << 5)
            for b5, b in enumerate(blues):
                best_d = 1 << 30
                best_i = 0
                for partial, i, pb in cell:
                    if partial > best_d:
                        break
                    d = partial + (b - pb) * (b - pb)
                    if d < best_d or (d == best_d and i < best_i):
                        best_d, best_i = d, i
                out[base | b5] = best_i
    out[0] = 0
    return bytes(out)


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
