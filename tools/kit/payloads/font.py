"""The cockpit font ("2fnt" in the 640-wide programs, "1fnt" in the 320-wide
ones): 38 glyphs in the order A-Z, 0-9, '-', '/', each h rows of w bytes,
one byte a pixel holding a shade 0..3 (0 background, 3 full ink); glyph g
starts at byte g x w x h. 10 x 14 in "2fnt", 5 x 7 in "1fnt".

The kit draws the glyphs on a 5 x 7 grid. The small font shades the
strokes' inner corners; the large one is the grid doubled, with the
staircase of diagonal strokes filled in shade 1 and the strokes' lower
right edges in shade 2, so it reads as smooth, lit type.
"""

from __future__ import annotations

GLYPH_ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-/"
SMALL = (5, 7)
LARGE = (10, 14)
INK = 3
EDGE = 2
SMOOTH = 1

_GRID = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
}


def glyph_grid(ch: str) -> list[list[bool]]:
    rows = _GRID[ch]
    if len(rows) != SMALL[1] or any(len(r) != SMALL[0] for r in rows):
        raise ValueError(f"glyph {ch!r} is not 5 x 7")
    return [[c == "#" for c in r] for r in rows]


def _ink(grid: list[list[bool]], x: int, y: int) -> bool:
    return 0 <= y < len(grid) and 0 <= x < len(grid[0]) and grid[y][x]


def small_glyph(ch: str) -> list[list[int]]:
    """5 x 7 shades: ink, with an empty cell between two strokes that meet
    at a corner given shade 1."""
    g = glyph_grid(ch)
    out = []
    for y in range(SMALL[1]):
        row = []
        for x in range(SMALL[0]):
            if g[y][x]:
                row.append(INK)
            elif (_ink(g, x - 1, y) or _ink(g, x + 1, y)) and (_ink(g, x, y - 1) or _ink(g, x, y + 1)) and \
                    not (_ink(g, x - 1, y) and _ink(g, x + 1, y)):
                row.append(SMOOTH)
            else:
                row.append(0)
        out.append(row)
    return out


def large_glyph(ch: str) -> list[list[int]]:
    """10 x 14 shades: the grid doubled; a stroke's lower right rim in
    shade 2; where two cells touch only diagonally, the two empty
    sub-pixels at the joint in shade 1."""
    g = glyph_grid(ch)
    w, h = LARGE
    out = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            gx, gy = x // 2, y // 2
            if not g[gy][gx]:
                continue
            right_rim = x % 2 == 1 and not _ink(g, gx + 1, gy)
            low_rim = y % 2 == 1 and not _ink(g, gx, gy + 1)
            out[y][x] = EDGE if right_rim and low_rim else INK
    for gy in range(SMALL[1]):
        for gx in range(SMALL[0]):
            for dx in (-1, 1):
                # Cells (gx, gy) and (gx + dx, gy + 1) touch at a corner only.
                if g[gy][gx] and _ink(g, gx + dx, gy + 1) and not _ink(g, gx + dx, gy) and not _ink(g, gx, gy + 1):
                    near_x = 2 * gx + (1 if dx > 0 else 0)
                    far_x = 2 * (gx + dx) + (0 if dx > 0 else 1)
                    if out[2 * gy + 2][near_x] == 0:
                        out[2 * gy + 2][near_x] = SMOOTH
                    if out[2 * gy + 1][far_x] == 0:
                        out[2 * gy + 1][far_x] = SMOOTH
    return out


def font_payload(large: bool) -> bytes:
    """The 38 glyphs back to back."""
    make = large_glyph if large else small_glyph
    out = bytearray()
    for ch in GLYPH_ORDER:
        for row in make(ch):
            out += bytes(row)
    return bytes(out)


def glyph_shades(payload: bytes, large: bool, ch: str) -> list[list[int]]:
    """A glyph read back from a font payload (for checking)."""
    w, h = LARGE if large else SMALL
    g = GLYPH_ORDER.index(ch.upper())
    start = g * w * h
    return [list(payload[start + y * w:start + (y + 1) * w]) for y in range(h)]
