"""The colours an install shows, counted from its own records: every
texture, cel and cockpit picture, the monitor pictures and clips, the flat
and ramp colours of the models, the text and radar colours, the sky, and
the shades the game makes of them through its fog and flash tables. The
kit's picture palette is quantised from this census (`kit.quantise`).

A census maps each `Colour555` (never 0: index 0 is the transparent texel
and black) to a weight, about the number of pixels that show it, and names
the colours that must show exactly: the sky and the heaviest of those
drawn as they are (the cockpit, the monitor pictures, the game's own
colours), which the fog never touches and which cover the screen. Records
whose payload does not parse are passed over: the census only steers the
palette, it never refuses an install.
"""

from __future__ import annotations

import struct
from collections import Counter
from dataclasses import dataclass, field
from typing import Iterable

from kit.chunks import parse_chunk_items
from kit.payloads.images import FORMAT_16BIT, decode_sprite, parse_items
from kit.payloads.video import PIXELS as MONITOR_PIXELS
from kit.payloads.video import decode_clip
from kit.stream import Record
from kit.tags import CACT, CBCK, CHRZ, COBJ, CTIL, CTUT, CTXT, CWGR, variant_tags


@dataclass
class Census:
    weights: Counter = field(default_factory=Counter)  # Colour555 -> weight
    exact: list[int] = field(default_factory=list)  # heaviest first


DEFAULT_GRAY = 16  # the "gray" option word's default
FOG_LEVELS = 8
FLASH_LEVELS = 7
FLASH_STEP = 4
CHANNEL_MAX = 31
CCB_FORMAT_WORD = 4 + 13 * 4  # the item's leading word, then the cel's format word
CEL_FORMAT_MASK = 7
DEF_RADAR = 0x38

SPRITE_TAGS = {t.encode() for family in ("cockpit", "crosshair", "goal", "laser") for t in variant_tags(family)}
TEXTURE_TAGS = {CTIL.encode(), CTUT.encode()}

# How much each kind of colour counts, in pixels: the sky fills most of
# the 3-D view; flat colours cover faces and text, not whole pictures; a
# clip counts as one monitor picture however long it runs.
SKY_WEIGHT = 200_000
SKY_SHADE_WEIGHT = 200
VIEW_FLASH_WEIGHT = 20_000
DEATH_FADE_WEIGHT = 16
VIEW_FLASH = 0x4000  # a hit's dark red over the whole view
FLAT_WEIGHT = 256
FIXED_WEIGHT = 32
CLIP_WEIGHT = MONITOR_PIXELS
FLASH_SHARE = 0.05  # the flash tables show for a few frames a hit
# At most this many entries go to colours shown exactly, each drawn on at
# least EXACT_MIN_WEIGHT pixels; the rest of the palette is quantised.
EXACT_MAX = 64
EXACT_MIN_WEIGHT = 16

# Colours the game draws on its own, outside any picture.
GAME_COLOURS = (
    0x0012, 0x00B3, 0x0175, 0x0180, 0x0240, 0x0300, 0x3000, 0x4800, 0x6000,  # the gauge bars
    0x308D, 0x50F6, 0x72DC,  # a lit missile lamp
    0x6318, 0x4210, 0x2108, 0x4000, 0x7FE0, 0x4200,  # the radar's own mark
    0x294A,  # the course edges and the rail path on the radar
    0x7FFF,  # the glyphs' full ink
)
# Text colours whose font shades are drawn (a third, two thirds, the colour
# itself): the number field, the pause text and the status words.
TEXT_COLOURS = (0x2BF0, 0x25B9, 0x41A1, 0x49E2, 0x5223, 0x5A64, 0x0154, 0x028A, 0x4C84, 0x58C6, 0x6508, 0x714A,
                0x7C00, 0x7E94, 0x421C, 0x7D54, 0x1E40, 0x4D62, 0x50F6, 0x70E0, 0x0260, 0x0199, 0x7CA5, 0x14BF,
                0x7CB4)


def channels(c: int) -> tuple[int, int, int]:
    return (c >> 10) & 31, (c >> 5) & 31, c & 31


def pack(r: int, g: int, b: int) -> int:
    return r << 10 | g << 5 | b


def fog_shade(c: int, level: int, gray: int) -> int:
    """The fog table's colour of level L: red fades toward 0, green and
    blue move toward the gray level (truncating toward zero)."""
    r, g, b = channels(c)
    return pack(r - r * level // 8, g + _eighths(gray - g, level), b + _eighths(gray - b, level))


def _eighths(delta: int, level: int) -> int:
    """delta x level / 8, truncated toward zero."""
    q = abs(delta) * level // 8
    return q if delta >= 0 else -q


def flash_shade(c: int, level: int) -> int:
    r, g, b = channels(c)
    step = FLASH_STEP * level
    return pack(min(r + step, CHANNEL_MAX), min(g + step, CHANNEL_MAX), min(b + step, CHANNEL_MAX))


def sky_colour(flash: int, gray: int) -> int:
    step = FLASH_STEP * flash
    return pack(min(step, CHANNEL_MAX), min(step + gray, CHANNEL_MAX), min(step + gray, CHANNEL_MAX))


def _add(census: Counter, colours: dict[int, float] | Counter) -> None:
    for c, w in colours.items():
        c &= 0x7FFF
        if c and w > 0:
            census[c] += w


def _u16s(data: bytes, count: int) -> list[int]:
    count = min(count, len(data) // 2)
    return list(struct.unpack_from(f"<{count}H", data)) if count > 0 else []


def _plut(body: bytes) -> list[int]:
    if len(body) < 4:
        return []
    (count,) = struct.unpack_from("<I", body)
    return _u16s(body[4:], count)


def _cel_is_16bit(body: bytes) -> bool:
    if len(body) < CCB_FORMAT_WORD + 4:
        return False
    (fmt,) = struct.unpack_from("<I", body, CCB_FORMAT_WORD)
    return fmt & CEL_FORMAT_MASK == FORMAT_16BIT


def _texels(pixels: bytes, palette: list[int], is_16bit: bool) -> Counter:
    """The colours of one block of texels, counted."""
    if is_16bit:
        return Counter(_u16s(pixels, len(pixels) // 2))
    counts = Counter(pixels)
    out: Counter = Counter()
    for index, n in counts.items():
        if index < len(palette):
            out[palette[index]] += n
    return out


def _cel_items(items: Iterable[tuple[bytes, bytes]], cel_tag: bytes, palette_tag: bytes, pixel_tag: bytes) -> Counter:
    """Texels paired as the game pairs them: each pixel item with the cel
    and palette met last before it."""
    out: Counter = Counter()
    palette: list[int] = []
    is_16bit = False
    for tag, body in items:
        if tag == cel_tag:
            is_16bit = _cel_is_16bit(body)
        elif tag == palette_tag:
            palette = _plut(body)
        elif tag == pixel_tag:
            out.update(_texels(body, palette, is_16bit))
    return out


def _sprite_colours(body: bytes) -> Counter:
    if len(body) < 8:
        return Counter()
    (first,) = struct.unpack_from("<I", body, 4)
    frames = decode_sprite(body, first // 4)
    return Counter(p for rows in frames for row in rows for p in row if p is not None)


def _image_record(record: Record) -> Counter:
    items = parse_items(record.payload)
    if _tag(record) in SPRITE_TAGS:
        out: Counter = Counter()
        for tag, body in items:
            if tag == b"PDAT":
                out.update(_sprite_colours(body))
        return out
    if _tag(record) == CWGR.encode():
        return Counter(p for tag, body in items if tag == b"PDAT" for p in _u16s(body, MONITOR_PIXELS))
    return _cel_items(items, b"CCB ", b"PLUT", b"PDAT")


def _material_colours(body: bytes) -> Counter:
    """Flat faces from their base toward their lit colour, and ramps from
    colour A to colour B."""
    out: Counter = Counter()
    if len(body) < 4:
        return out
    (count,) = struct.unpack_from("<I", body)
    for k in range(min(count, (len(body) - 4) // 16)):
        w0, _, w2, w3 = struct.unpack_from("<4I", body, 4 + 16 * k)
        kind = w0 & 0xFF
        if kind == 1:
            base, light = w2 >> 16, w3 & 0xFFFF
            ends = (base, _lit(base, light)) if (w0 >> 12) & 15 else (base, base)
        elif kind == 3:
            ends = (w3 & 0xFFFF, w3 >> 16)
        else:
            continue
        for step in range(8):
            out[_blend(ends[0], ends[1], step / 7)] += FLAT_WEIGHT / 8
    return out


def _lit(base: int, light: int) -> int:
    return pack(*(min(a + b, CHANNEL_MAX) for a, b in zip(channels(base), channels(light))))


def _blend(a: int, b: int, t: float) -> int:
    return pack(*(round(x + (y - x) * t) for x, y in zip(channels(a), channels(b))))


def _colour_list(body: bytes) -> Counter:
    if len(body) < 4:
        return Counter()
    (count,) = struct.unpack_from("<I", body)
    words = _u16s(body[4:], 2 * count)
    return Counter({c: FLAT_WEIGHT for c in words[1::2]})


def _model_record(record: Record) -> Counter:
    items = [(i.tag, i.data) for i in parse_chunk_items(record.payload)]
    out = _cel_items(items, b"3DCB", b"3DPL", b"3DPD")
    for tag, body in items:
        if tag == b"3DTL":
            out.update(_material_colours(body))
        elif tag == b"3DCL":
            out.update(_colour_list(body))
    return out


def _texture_record(record: Record) -> Counter:
    return _cel_items(((i.tag, i.data) for i in parse_chunk_items(record.payload)), b"CCB ", b"PLUT", b"PDAT")


def _text_record(record: Record) -> list[int]:
    out = []
    for i in parse_chunk_items(record.payload):
        if i.tag == b"tACT" and len(i.data) >= 28:
            r, g, b = struct.unpack_from("<3I", i.data, 16)
            out.append(pack(r & 31, g & 31, b & 31))
    return out


def _radar_colour(record: Record) -> list[int]:
    for i in parse_chunk_items(record.payload):
        if i.tag == b"tACT" and len(i.data) >= DEF_RADAR + 4:
            return [struct.unpack_from("<I", i.data, DEF_RADAR)[0] & 0x7FFF]
    return []


def _tag(record: Record) -> bytes:
    return record.tag.encode("ascii") if isinstance(record.tag, str) else bytes(record.tag)


def font_shades(c: int) -> list[int]:
    """A text colour's font shades 1..3: a third, two thirds, itself."""
    r, g, b = channels(c)
    return [pack(r // 3, g // 3, b // 3), pack(2 * r // 3, 2 * g // 3, 2 * b // 3), c]


def _shaded(textures: Counter, gray: int) -> Counter:
    """Textures as the fog and flash tables show them: every fog level
    alike (the ground fades with distance), the flashes now and then."""
    out: Counter = Counter()
    for c, w in textures.items():
        for level in range(FOG_LEVELS):
            out[fog_shade(c, level, gray)] += w / FOG_LEVELS
        for level in range(1, FLASH_LEVELS + 1):
            out[flash_shade(c, level)] += w * FLASH_SHARE / FLASH_LEVELS
    return out


def _text_shades(colours: Iterable[int]) -> Counter:
    return Counter({shade: FIXED_WEIGHT for c in colours for shade in font_shades(c)})


def _record_colours(record: Record) -> tuple[Counter, Counter]:
    """(drawn through the shade tables, drawn as they are)."""
    tag = _tag(record)
    if tag in TEXTURE_TAGS:
        return _texture_record(record), Counter()
    if tag == COBJ.encode():
        return _model_record(record), Counter()
    if tag in (CBCK.encode(), CHRZ.encode()):
        return _image_record(record), Counter()
    if tag in SPRITE_TAGS or tag == CWGR.encode():
        return Counter(), _image_record(record)
    if tag == CTXT.encode():
        return Counter(), _text_shades(_text_record(record))
    if tag == CACT.encode():
        return Counter(), Counter({c: FIXED_WEIGHT for c in _radar_colour(record)})
    return Counter(), Counter()


def _clip_colours(clip: bytes) -> Counter:
    pictures = decode_clip(clip).pictures
    counts = Counter(p for picture in pictures for p in picture)
    total = sum(counts.values())
    return Counter({c: CLIP_WEIGHT * n / total for c, n in counts.items()}) if total else Counter()


def install_census(records: list[Record], clips: list[bytes], gray: int = DEFAULT_GRAY) -> Census:
    """The census of an install's records and clips, for the gray level
    its option words set (the fog colour and the sky)."""
    gray &= CHANNEL_MAX
    shaded: Counter = Counter()
    plain: Counter = Counter()
    for record in records:
        try:
            through_tables, as_they_are = _record_colours(record)
        except (ValueError, IndexError, struct.error):
            continue  # a deliberately broken record shows nothing
        shaded.update(through_tables)
        plain.update(as_they_are)
    for clip in clips:
        try:
            plain.update(_clip_colours(clip))
        except (ValueError, IndexError, struct.error):
            continue
    for c in GAME_COLOURS:
        plain[c] += FIXED_WEIGHT
    plain[VIEW_FLASH] += VIEW_FLASH_WEIGHT
    for red in range(1, CHANNEL_MAX + 1):
        plain[red << 10] += DEATH_FADE_WEIGHT
    plain.update(_text_shades(TEXT_COLOURS))
    weights: Counter = Counter()
    _add(weights, _shaded(shaded, gray))
    _add(weights, plain)
    sky = _sky(gray)
    _add(weights, sky)
    exact = [sky_colour(0, gray)] + [c for c, w in sorted(plain.items(), key=lambda e: (-e[1], e[0]))
                                      if w >= EXACT_MIN_WEIGHT and c & 0x7FFF]
    return Census(weights, list(dict.fromkeys(exact))[:EXACT_MAX])


def _sky(gray: int) -> Counter:
    """The sky and the tunnel's far end: the fill at every flash level,
    and at every gray level the fades and the far cap pass through."""
    out: Counter = Counter({sky_colour(0, gray): SKY_WEIGHT})
    for flash in range(FLASH_LEVELS + 1):
        for level in range(gray + 1):
            out[sky_colour(flash, level)] += SKY_SHADE_WEIGHT
    return out


def option_gray(words: list[str]) -> int:
    """The gray level an option string's words set: the last "-gray N",
    else the default."""
    gray = DEFAULT_GRAY
    for k, word in enumerate(words[:-1]):
        if word == "-gray":
            digits = ""
            for ch in words[k + 1]:
                if not ch.isdigit():
                    break
                digits += ch
            gray = int(digits or "0") & CHANNEL_MAX
    return gray
