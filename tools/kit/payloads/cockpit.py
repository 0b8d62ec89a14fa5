"""The cockpit's records: the cockpit pictures ("Zcp2" / "Zcp1"), the
crosshair ("2sig" / "1sig"), the laser bolts ("2laz" / "1laz"), the goal
picture ("2gol" / "1gol"), the monitor pictures ("Cwgr"), the font
("2fnt" / "1fnt", see `kit.payloads.font`) and the message records
("Ctxt").

Picture payloads are image items (see `kit.payloads.images`):

- cockpit: a "CCB " whose height is the cockpit frame's row count (the
  game puts the frame's bottom edge on the dashboard's top row) and one
  "PDAT" sprite of two frames: 0 the frame over the bottom of the 3-D
  view, 1 the dashboard;
- crosshair: "CCB " (its width and height centre it on the aim point)
  and a "PDAT" sprite of two frames: 0 normal, 1 target locked;
- laser: "CCB ", "ANIM" (the frame count: bolt ages, at most 9) and one
  "PDAT" sprite per age, each of two frames (0 the left bolt, 1 the
  right one);
- goal: "CCB " and a one-frame "PDAT" sprite;
- monitor picture: "CCB " and a "PDAT" of 64 x 48 Colour555 pixels (6144
  bytes; the game refuses a shorter one).

"Ctxt": `StreamChunkItem`s with the record's parameter as their id: "tACT"
(seven u32: not read, priority, keep-timer flag, duration in units of 6
ticks, red, green, blue 0..31) and "tEXT" (the text and a zero byte).

The layout below is the screen the game programs draw (rows counted from
the dashboard's top, which is the row below the 3-D view).
"""

from __future__ import annotations

import math
from dataclasses import dataclass, field
from functools import lru_cache

from kit.binary import u32
from kit.builds import BUILDS, is_wide
from kit.chunks import chunk_item
from kit.payloads import font as kit_font
from kit.payloads.images import (FORMAT_16BIT, anim_item, ccb_item, encode_sprite, item, pdat_item)
from kit.payloads.video import PIXELS as MONITOR_PIXELS
from kit.payloads.video import HEIGHT as MONITOR_HEIGHT
from kit.payloads.video import WIDTH as MONITOR_WIDTH
from kit.stream import Record
from kit.tags import CTXT, CWGR, STRM, variant_tag

COCKPIT_FRAME_ROWS_WIDE = 64
LASER_AGES = 8
LASER_AGES_MAX = 9


@dataclass(frozen=True)
class Box:
    x: int
    y: int
    width: int
    rows: int


@dataclass(frozen=True)
class Layout:
    """Where the game draws the cockpit's parts (y from the dashboard top)."""

    screen_width: int
    dashboard_rows: int
    monitor: Box
    radar: Box
    bar_x: int
    bar_y: tuple[int, int, int]  # thrust, lasers, shields
    bar_rows: int
    bar_max: int
    lamp_x: int
    lamp_y: int
    lamp_step: tuple[int, int]
    lamp_size: int
    aim: tuple[int, int]
    message: Box
    number: Box
    glyph_pitch: int


WIDE = Layout(640, 144, Box(444, 13, 128, 96), Box(264, 26, 112, 92), 94, (64, 46, 28), 6, 88, 216, 42, (16, 10), 6,
              (320, 120), Box(82, 94, 118, 14), Box(302, 128, 34, 14), 12)
NARROW = Layout(320, 72, Box(222, 6, 64, 48), Box(132, 13, 56, 46), 47, (32, 23, 14), 3, 44, 108, 21, (8, 5), 3,
                (160, 60), Box(41, 47, 59, 7), Box(151, 64, 17, 7), 6)


def layout_for(program: str) -> Layout:
    return WIDE if is_wide(program) else NARROW


def view_rows(program: str) -> int:
    return BUILDS[program].height - layout_for(program).dashboard_rows


# --- a small raster of Colour555 pixels (None: transparent) ----------------

def rgb(r: float, g: float, b: float) -> int:
    """A Colour555 from channels 0..1, never 0 (the kit keeps 0 for none)."""
    def c(v: float) -> int:
        return max(0, min(31, round(v * 31)))
    colour = c(r) << 10 | c(g) << 5 | c(b)
    return colour or 0x0421


@lru_cache(maxsize=None)  # the pictures shade a few colours by a few factors, pixel after pixel
def shade(colour: int, factor: float) -> int:
    r, g, b = (colour >> 10) & 31, (colour >> 5) & 31, colour & 31
    return rgb(r * factor / 31, g * factor / 31, b * factor / 31)


class Raster:
    def __init__(self, width: int, rows: int, fill: int | None = None) -> None:
        self.width = width
        self.rows = rows
        self.pixels: list[list[int | None]] = [[fill] * width for _ in range(rows)]

    def set(self, x: int, y: int, colour: int | None) -> None:
        if 0 <= x < self.width and 0 <= y < self.rows:
            self.pixels[y][x] = colour

    def rect(self, x: int, y: int, w: int, h: int, colour: int | None) -> None:
        for yy in range(max(y, 0), min(y + h, self.rows)):
            for xx in range(max(x, 0), min(x + w, self.width)):
                self.pixels[yy][xx] = colour

    def frame(self, x: int, y: int, w: int, h: int, top_left: int, bottom_right: int, width: int = 1) -> None:
        """A bevel: light edges at the top and left, dark at the bottom and
        right (a raised panel; swap the colours for an inset one)."""
        for k in range(width):
            self.rect(x + k, y + k, w - 2 * k, 1, top_left)
            self.rect(x + k, y + k, 1, h - 2 * k, top_left)
            self.rect(x + k, y + h - 1 - k, w - 2 * k, 1, bottom_right)
            self.rect(x + w - 1 - k, y + k, 1, h - 2 * k, bottom_right)

    def text(self, x: int, y: int, text: str, colour: int, large: bool, pitch: int) -> None:
        """Stamps glyphs of the kit's font, shades 1..3 as a third, two
        thirds and all of the colour."""
        for i, ch in enumerate(text):
            if ch == " ":
                continue
            glyph = kit_font.large_glyph(ch) if large else kit_font.small_glyph(ch)
            for gy, row in enumerate(glyph):
                for gx, s in enumerate(row):
                    if s:
                        self.set(x + i * pitch + gx, y + gy, shade(colour, s / 3))


# --- the cockpit frame and the dashboard -------------------------------------

STEEL = rgb(0.42, 0.45, 0.50)
STEEL_LIGHT = rgb(0.70, 0.73, 0.78)
STEEL_DARK = rgb(0.16, 0.17, 0.20)
RECESS = rgb(0.05, 0.05, 0.07)
AMBER = rgb(0.95, 0.70, 0.25)
HOOD = rgb(0.22, 0.23, 0.27)


def inset_bezel(pic: Raster, box: Box, margin: int) -> None:
    """A recess with an inset frame (dark above and left, light below and
    right) `margin` pixels round a box, each side narrowed to what the
    picture holds: the number field lies only 2 rows (1 in the 320-wide
    programs) above the bottom of the screen."""
    left = min(margin, box.x)
    top = min(margin, box.y)
    right = min(margin, pic.width - box.x - box.width)
    bottom = min(margin, pic.rows - box.y - box.rows)
    x, y = box.x - left, box.y - top
    w, h = box.width + left + right, box.rows + top + bottom
    pic.rect(x, y, w, h, RECESS)
    pic.frame(x, y, w, h, STEEL_DARK, STEEL_LIGHT)


def dashboard_picture(lay: Layout) -> Raster:
    """The panel below the view: brushed bands, inset slots for the bars,
    lamps and text fields, bezels round the radar and the monitor."""
    s = lay.screen_width / 640
    pic = Raster(lay.screen_width, lay.dashboard_rows)
    for y in range(lay.dashboard_rows):
        band = 0.9 + 0.1 * math.cos(y / lay.dashboard_rows * math.pi) - (0.04 if (y // max(1, round(6 * s))) % 2 else 0)
        pic.rect(0, y, lay.screen_width, 1, shade(STEEL, band))
    rim = max(1, round(3 * s))
    pic.rect(0, 0, lay.screen_width, rim, STEEL_LIGHT)
    pic.rect(0, rim, lay.screen_width, 1, STEEL_DARK)
    bevel = max(1, round(2 * s))
    # Status bar slots, each labelled.
    labels = ("THR", "LAS", "SHD")
    large = lay.screen_width == 640
    for bar, y in enumerate(lay.bar_y):
        pad = max(1, round(2 * s))
        pic.rect(lay.bar_x - pad, y - pad, lay.bar_max + 1 + 2 * pad, lay.bar_rows + 2 * pad, RECESS)
        pic.frame(lay.bar_x - pad - 1, y - pad - 1, lay.bar_max + 3 + 2 * pad, lay.bar_rows + 2 * pad + 2, STEEL_DARK,
                  STEEL_LIGHT)
        glyph_rows = 14 if large else 7
        pic.text(lay.bar_x - 4 * lay.glyph_pitch + round(4 * s), y + lay.bar_rows // 2 - glyph_rows // 2, labels[bar],
                 AMBER, large, lay.glyph_pitch)
    # The missile lamps' panel and their dark sockets.
    sx, sy = lay.lamp_step
    px, py = lay.lamp_x - round(4 * s), lay.lamp_y - round(4 * s)
    pw, ph = sx + lay.lamp_size + round(8 * s), 6 * sy + lay.lamp_size + round(8 * s)
    pic.rect(px, py, pw, ph, RECESS)
    pic.frame(px, py, pw, ph, STEEL_DARK, STEEL_LIGHT, bevel)
    for k in range(14):
        x, y = lay.lamp_x + (k % 2) * sx, lay.lamp_y + (k // 2) * sy
        pic.rect(x - 1, y - 1, lay.lamp_size + 2, lay.lamp_size + 2, rgb(0.12, 0.06, 0.06))
    # Bezels: raised round the radar and the monitor, inset round the texts.
    for box, width in ((lay.radar, round(6 * s)), (lay.monitor, round(8 * s))):
        width = max(2, width)
        pic.rect(box.x - width, box.y - width, box.width + 2 * width, box.rows + 2 * width, STEEL_DARK)
        pic.frame(box.x - width, box.y - width, box.width + 2 * width, box.rows + 2 * width, STEEL_LIGHT, STEEL_DARK,
                  max(1, width // 3))
        pic.rect(box.x, box.y, box.width, box.rows, RECESS)
        for cx in (box.x - width // 2 - 1, box.x + box.width + width // 2):
            for cy in (box.y - width // 2 - 1, box.y + box.rows + width // 2):
                pic.rect(cx, cy, max(1, round(2 * s)), max(1, round(2 * s)), STEEL_LIGHT)  # screws
    for box in (lay.message, lay.number):
        inset_bezel(pic, box, max(1, round(3 * s)))
    # Vents at the right-hand end.
    for k in range(6):
        y = round((20 + 14 * k) * s)
        pic.rect(round(600 * s), y, round(30 * s), max(1, round(5 * s)), RECESS)
        pic.rect(round(600 * s), y + max(1, round(5 * s)), round(30 * s), 1, STEEL_LIGHT)
    return pic


def cockpit_frame_picture(lay: Layout) -> Raster:
    """What overlaps the bottom of the view: the hood, highest in the
    middle, and two canopy struts rising from its ends. Everything else is
    transparent."""
    s = lay.screen_width / 640
    rows = round(COCKPIT_FRAME_ROWS_WIDE * s)
    w = lay.screen_width
    pic = Raster(w, rows)
    for x in range(w):
        u = (x - w / 2) / (w / 2)
        top = round((24 + 24 * u * u) * s)
        for y in range(top, rows):
            depth = (y - top) / max(1, rows - top)
            colour = STEEL_LIGHT if y == top else shade(HOOD, 1.0 - 0.5 * depth)
            pic.set(x, y, colour)
    strut = round(18 * s)
    for y in range(rows):
        reach = round((rows - y) * 1.6)
        for side in (0, 1):
            for k in range(strut):
                x = reach + k
                light = 0.6 + 0.4 * math.sin(k / strut * math.pi)
                colour = STEEL_LIGHT if k == 0 else shade(STEEL, light)
                pic.set(x if side == 0 else w - 1 - x, y, colour)
    return pic


def sprite_ccb(width: int, height: int) -> bytes:
    """A "CCB " item for a run-coded picture of any size (not a texture)."""
    return ccb_item(width, height, FORMAT_16BIT, power_of_two=False)


def cockpit_payload(program: str) -> bytes:
    lay = layout_for(program)
    frame = cockpit_frame_picture(lay)
    dash = dashboard_picture(lay)
    return sprite_ccb(lay.screen_width, frame.rows) + pdat_item(encode_sprite([frame.pixels, dash.pixels]))


# --- crosshair, laser bolts, goal -------------------------------------------

def crosshair_frames(size: int) -> list[list[list[int | None]]]:
    """Normal: a broken green ring with ticks; locked: a red diamond in
    corner brackets."""
    c = (size - 1) / 2
    normal, locked = Raster(size, size), Raster(size, size)
    green, red = rgb(0.3, 1.0, 0.4), rgb(1.0, 0.3, 0.2)
    r = size * 0.34
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            on_axis = abs(x - c) < 0.6 or abs(y - c) < 0.6
            if abs(d - r) < 0.7 and not on_axis:
                normal.set(x, y, green)
            if on_axis and r * 1.2 < d < size / 2:
                normal.set(x, y, green)
            if abs(abs(x - c) + abs(y - c) - r) < 0.7:
                locked.set(x, y, red)
    arm = max(2, size // 5)
    for cx, cy, dx, dy in ((0, 0, 1, 1), (size - 1, 0, -1, 1), (0, size - 1, 1, -1), (size - 1, size - 1, -1, -1)):
        for k in range(arm):
            locked.set(cx + dx * k, cy, red)
            locked.set(cx, cy + dy * k, red)
    normal.set(round(c), round(c), green)
    locked.set(round(c), round(c), red)
    return [normal.pixels, locked.pixels]


def crosshair_payload(program: str) -> bytes:
    size = 32 if is_wide(program) else 16
    return sprite_ccb(size, size) + pdat_item(encode_sprite(crosshair_frames(size)))


def bolt_frames(width: int, rows: int) -> list[list[list[int | None]]]:
    """A glowing bolt flying in toward the aim point: the left one slants
    up to the right, the right one up to the left."""
    left = Raster(width, rows)
    for y in range(rows):
        for x in range(width):
            # Distance from the diagonal from the bottom left to the top right.
            u, v = x / max(1, width - 1), 1 - y / max(1, rows - 1)
            d = abs(u - v) * min(width, rows)
            if d < 1.0:
                left.set(x, y, rgb(1.0, 1.0, 0.8))
            elif d < 2.2:
                left.set(x, y, rgb(1.0, 0.45, 0.2))
            elif d < 3.2:
                left.set(x, y, rgb(0.6, 0.12, 0.08))
    right = [list(reversed(row)) for row in left.pixels]
    return [left.pixels, right]


def laser_payload(program: str, ages: int = LASER_AGES) -> bytes:
    if not 1 <= ages <= LASER_AGES_MAX:
        raise ValueError(f"the laser has 1 to {LASER_AGES_MAX} bolt ages")
    s = 1 if is_wide(program) else 0.5
    sprites = []
    for age in range(ages):
        width, rows = max(4, round((48 - 5 * age) * s)), max(3, round((24 - 2.5 * age) * s))
        sprites.append(pdat_item(encode_sprite(bolt_frames(width, rows))))
    return sprite_ccb(round(48 * s), round(24 * s)) + anim_item(ages, 1) + b"".join(sprites)


def goal_payload(program: str) -> bytes:
    """A target emblem the size of the monitor's picture."""
    w, h = MONITOR_WIDTH, MONITOR_HEIGHT
    pic = Raster(w, h, rgb(0.02, 0.04, 0.10))
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - w / 2 + 0.5, y - h / 2 + 0.5)
            if int(d) % 6 == 0 and d < 22:
                pic.set(x, y, rgb(0.9, 0.8, 0.2))
    pic.text(w // 2 - 11, h - 9, "GOAL", rgb(1.0, 1.0, 1.0), False, 6)
    return sprite_ccb(w, h) + pdat_item(encode_sprite([pic.pixels]))


# --- monitor pictures ("Cwgr") ----------------------------------------------

def briefing_map() -> list[int]:
    """A map of the mission area: contour bands, a river, the route as a
    dotted line and the target marked with a cross."""
    out = []
    route = [(6, 40), (20, 30), (34, 28), (46, 16), (56, 9)]
    for y in range(MONITOR_HEIGHT):
        for x in range(MONITOR_WIDTH):
            height = math.sin(x * 0.13) * math.cos(y * 0.17) + 0.5 * math.sin((x + 2 * y) * 0.07)
            band = int((height + 1.5) * 3)
            colour = rgb(0.10 + 0.06 * band, 0.22 + 0.07 * band, 0.08 + 0.02 * band)
            if abs(y - (24 + 8 * math.sin(x * 0.1))) < 1.2:
                colour = rgb(0.15, 0.35, 0.85)
            out.append(colour)
    for (x0, y0), (x1, y1) in zip(route, route[1:]):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for k in range(0, steps, 2):
            x, y = x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps
            out[y * MONITOR_WIDTH + x] = rgb(1.0, 0.9, 0.3)
    tx, ty = route[-1]
    for k in range(-3, 4):
        for x, y in ((tx + k, ty + k), (tx + k, ty - k)):
            out[y * MONITOR_WIDTH + x] = rgb(1.0, 0.2, 0.15)
    return out


def monitor_picture_payload(pixels: list[int]) -> bytes:
    if len(pixels) != MONITOR_PIXELS or any(not 0 <= p <= 0x7FFF for p in pixels):
        raise ValueError(f"a monitor picture is {MONITOR_PIXELS} Colour555 pixels")
    import struct

    return sprite_ccb(MONITOR_WIDTH, MONITOR_HEIGHT) + item("PDAT", struct.pack(f"<{MONITOR_PIXELS}H", *pixels))


# --- records ------------------------------------------------------------------

def cockpit_record(program: str, **fields: object) -> Record:
    return Record(variant_tag("cockpit", program), payload=cockpit_payload(program), **fields)  # type: ignore[arg-type]


def crosshair_record(program: str, **fields: object) -> Record:
    return Record(variant_tag("crosshair", program), payload=crosshair_payload(program), **fields)  # type: ignore[arg-type]


def laser_record(program: str, **fields: object) -> Record:
    return Record(variant_tag("laser", program), payload=laser_payload(program), **fields)  # type: ignore[arg-type]


def goal_record(program: str, **fields: object) -> Record:
    return Record(variant_tag("goal", program), payload=goal_payload(program), **fields)  # type: ignore[arg-type]


def font_record(program: str, **fields: object) -> Record:
    return Record(variant_tag("font", program), payload=kit_font.font_payload(is_wide(program)), **fields)  # type: ignore[arg-type]


def monitor_picture_record(pixels: list[int], **fields: object) -> Record:
    return Record(CWGR, payload=monitor_picture_payload(pixels), **fields)  # type: ignore[arg-type]


def ctxt_payload(message_id: int, text: str, priority: int, duration_units: int, colour: tuple[int, int, int],
                 keep_timer: bool = False) -> bytes:
    r, g, b = colour
    action = u32(0) + u32(priority) + u32(1 if keep_timer else 0) + u32(duration_units) + u32(r) + u32(g) + u32(b)
    return chunk_item("tACT", message_id, action) + chunk_item("tEXT", message_id, text.encode("ascii") + b"\0")


def ctxt(message_id: int, text: str, priority: int, duration_units: int, colour: tuple[int, int, int],
         keep_timer: bool = False, **fields: object) -> Record:
    """A message for the line: shown with the chime for 6 x duration_units
    ticks unless a line of higher priority shows."""
    payload = ctxt_payload(message_id, text, priority, duration_units, colour, keep_timer)
    return Record(CTXT, param=message_id, payload=payload, **fields)  # type: ignore[arg-type]


# --- the demo's share ---------------------------------------------------------

# Records after the clip announcements wait behind this much filler: the
# game tops its 16 KB record ring up only between clips, so they are read
# once both clips have played.
AFTER_CLIPS_FILLER_BYTES = 20 * 1024


@dataclass
class CockpitDemo:
    # Read while the game loads: the cockpit is complete from the first frame.
    pictures: list[Record] = field(default_factory=list)
    # Read once play can start: the clip announcements and what follows
    # them. (While a clip is read the game does not let time pass in its
    # loading loop, so a clip must not hold the stream back there.)
    announcements: list[Record] = field(default_factory=list)
    clips: list[bytes] = field(default_factory=list)


def demo_cockpit(program: str) -> CockpitDemo:
    """The cockpit pictures and font, three clips for the monitor (a
    silent test card while the start countdown beeps, then a planet with a
    voice and a scanner with pings), and, once they have played, a message
    on the line and a map in the monitor."""
    from kit.payloads.video import demo_clips
    from kit.stream import filler_record

    pictures = [
        font_record(program, note="the font"),
        cockpit_record(program, note="the cockpit frame and dashboard"),
        crosshair_record(program, note="the crosshair"),
        laser_record(program, note="the laser bolts"),
        goal_record(program, note="the goal picture"),
    ]
    announcements = [
        Record(STRM, note="plays clip 0 in the monitor"),
        Record(STRM, note="clip 1, after clip 0"),
        Record(STRM, note="clip 2, after clip 1"),
        filler_record(AFTER_CLIPS_FILLER_BYTES, note="holds what follows until the clips have played"),
        ctxt(7, "GOOD LUCK", 10, 30, (31, 28, 8), note="a message on the line"),
        monitor_picture_record(briefing_map(), note="the map in the monitor"),
    ]
    return CockpitDemo(pictures, announcements, demo_clips())
