"""Image payloads: the tagged items of every 2-D image and texture record.

An image payload is a run of items, each a four-character tag, a u32 size
(the 8 head bytes included) and a body:

- "CCB ": a u32 the game does not read, then the 68-byte cel control block
  (seventeen little-endian words: flags, next, pixels, palette, x, y, six
  mapping deltas, mix, format, columns, width, height). Width and height
  are pixel counts; the format's bits 0-2 are 6 for 16-bit Colour555
  pixels and anything else for 8-bit palette indices, bits 6-14 hold the
  rows - 1; the columns word's bits 0-9 hold the columns - 1.
- "PDAT": the pixels, one item per animation frame (or a run-coded sprite).
- "PLUT": a u32 entry count, then u16 Colour555 entries.
- "ANIM": two u32 the game does not read, the frame count, the period.

Texel 0 is transparent wherever a cel is drawn as a rectangle: palettes
keep black at index 0 and no other colour there, and 16-bit images draw
visible black as `VISIBLE_BLACK`.

Sprites ("PDAT" bodies of the cockpit pictures): u32 current frame, a u32
offset (from byte 4) per frame, and each frame a row-count byte and rows of
runs ended by a zero byte. A run's control byte holds the kind in its top
two bits (0x40 literal: n pixels follow; 0x80 skip: none; 0xC0 repeat: one
pixel follows) and n - 1 (n = 1..64) in the low six.
"""

from __future__ import annotations

import struct

from kit.binary import u32
from kit.stream import Record
from kit.tags import CBCK, CHRZ, tag_bytes

CCB_BYTES = 68
FORMAT_16BIT = 6
FORMAT_8BIT = 1
VISIBLE_BLACK = 0x0421  # (1, 1, 1): black that is not the transparent texel 0
MAX_SIDE = 512

RUN_LITERAL = 0x40
RUN_SKIP = 0x80
RUN_REPEAT = 0xC0
RUN_MAX = 64
REPEAT_MIN = 3  # shorter repeats are cheaper as literals


def rgb555(r: int, g: int, b: int) -> int:
    """A Colour555 from 8-bit channels."""
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)


def item(tag: str | bytes, body: bytes) -> bytes:
    return tag_bytes(tag) + u32(8 + len(body)) + bytes(body)


def parse_items(payload: bytes) -> list[tuple[bytes, bytes]]:
    """The (tag, body) pairs of a payload of items as item() writes them;
    an item whose size does not fit the payload is an error."""
    out, pos = [], 0
    while pos < len(payload):
        if pos + 8 > len(payload):
            raise ValueError(f"an item header at {pos} runs past the payload")
        size = struct.unpack_from("<I", payload, pos + 4)[0]
        if size < 8 or pos + size > len(payload):
            raise ValueError(f"the item at {pos} has size {size}")
        out.append((payload[pos:pos + 4], payload[pos + 8:pos + size]))
        pos += size
    return out


def _check_side(n: int, what: str) -> None:
    if n < 1 or n > MAX_SIDE or n & (n - 1):
        raise ValueError(f"{what} {n} is not a power of two from 1 to {MAX_SIDE}")


def ccb(width: int, height: int, fmt: int, flags: int = 0, mix: int = 0, power_of_two: bool = True) -> bytes:
    """Textures need sides that are powers of two; run-coded pictures (the
    cockpit's) only sides that fit the columns and rows fields."""
    if power_of_two:
        _check_side(width, "width")
        _check_side(height, "height")
    elif not (1 <= width <= 1024 and 1 <= height <= 512):
        raise ValueError(f"a {width} x {height} picture does not fit the cel's fields")
    words = [flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, mix, fmt | (height - 1) << 6, width - 1, width, height]
    return struct.pack("<17I", *words)


def ccb_item(width: int, height: int, fmt: int, flags: int = 0, mix: int = 0, power_of_two: bool = True) -> bytes:
    return item("CCB ", u32(0) + ccb(width, height, fmt, flags, mix, power_of_two))


def pdat_item(pixels: bytes) -> bytes:
    return item("PDAT", pixels)


def plut_item(colours: list[int]) -> bytes:
    return item("PLUT", u32(len(colours)) + struct.pack(f"<{len(colours)}H", *colours))


def anim_item(frames: int, period: int) -> bytes:
    return item("ANIM", u32(0) + u32(0) + u32(frames) + u32(period))


def checked_palette(colours: list[int]) -> list[int]:
    """Index 0 is black (transparent) and no other entry is 0."""
    if not colours or colours[0] != 0:
        raise ValueError("palette entry 0 must be black (0)")
    if any(c == 0 for c in colours[1:]):
        raise ValueError("only palette entry 0 may be black (0)")
    if any(not 0 <= c <= 0x7FFF for c in colours):
        raise ValueError("palette entries are 15-bit colours")
    return colours


def indexed_image(width: int, height: int, frames: list[bytes], palette: list[int], period: int | None = None,
                  flags: int = 0) -> bytes:
    """An 8-bit image: one "PDAT" per frame of width x height indices."""
    checked_palette(palette)
    for f in frames:
        if len(f) != width * height:
            raise ValueError(f"a frame holds {len(f)} indices, not {width * height}")
        if max(f, default=0) >= len(palette):
            raise ValueError("an index has no palette entry")
    out = ccb_item(width, height, FORMAT_8BIT, flags) + plut_item(palette)
    if period is not None:
        out += anim_item(len(frames), period)
    return out + b"".join(pdat_item(f) for f in frames)


def colour_image(width: int, height: int, pixels: list[int], flags: int = 0) -> bytes:
    """A 16-bit image of Colour555 pixels (0 stays transparent)."""
    if len(pixels) != width * height or any(not 0 <= p <= 0x7FFF for p in pixels):
        raise ValueError("pixels must be width x height 15-bit colours")
    return ccb_item(width, height, FORMAT_16BIT, flags) + pdat_item(struct.pack(f"<{len(pixels)}H", *pixels))


# --- run-coded sprites -----------------------------------------------------

Row = list  # pixels of one row: a Colour555, or None for transparent


def _encode_row(row: Row) -> bytes:
    out = bytearray()
    i = 0
    while i < len(row):
        if row[i] is None:
            n = 1
            while i + n < len(row) and row[i + n] is None and n < RUN_MAX:
                n += 1
            out.append(RUN_SKIP | (n - 1))
        else:
            n = 1
            while i + n < len(row) and row[i + n] == row[i] and n < RUN_MAX:
                n += 1
            if n >= REPEAT_MIN:
                out.append(RUN_REPEAT | (n - 1))
                out += struct.pack("<H", row[i])
            else:
                n = 0
                while i + n < len(row) and row[i + n] is not None and n < RUN_MAX:
                    # A literal stops before a repeat worth its own run.
                    if n and row[i + n:i + n + REPEAT_MIN] == [row[i + n]] * REPEAT_MIN:
                        break
                    n += 1
                out.append(RUN_LITERAL | (n - 1))
                out += struct.pack(f"<{n}H", *row[i:i + n])
        i += n
    out.append(0)
    return bytes(out)


def encode_sprite(frames: list[list[Row]], current_frame: int = 0) -> bytes:
    """SpriteData of the frames (each a list of rows, at most 255)."""
    bodies = []
    for rows in frames:
        if len(rows) > 255:
            raise ValueError("a sprite frame has at most 255 rows")
        bodies.append(bytes([len(rows)]) + b"".join(_encode_row(r) for r in rows))
    table_bytes = 4 * len(frames)
    offsets, pos = [], table_bytes
    for body in bodies:
        offsets.append(pos)
        pos += len(body)
    return u32(current_frame) + b"".join(u32(o) for o in offsets) + b"".join(bodies)


def decode_sprite(data: bytes, frame_count: int) -> list[list[Row]]:
    """The frames back from SpriteData; raises ValueError on malformed data."""
    frames = []
    for f in range(frame_count):
        (offset,) = struct.unpack_from("<I", data, 4 + 4 * f)
        pos = 4 + offset
        rows_count = data[pos]
        pos += 1
        rows = []
        for _ in range(rows_count):
            row: Row = []
            while True:
                control = data[pos]
                pos += 1
                if control == 0:
                    break
                n = (control & 0x3F) + 1
                kind = control & 0xC0
                if kind == RUN_LITERAL:
                    row += list(struct.unpack_from(f"<{n}H", data, pos))
                    pos += 2 * n
                elif kind == RUN_SKIP:
                    row += [None] * n
                elif kind == RUN_REPEAT:
                    row += [struct.unpack_from("<H", data, pos)[0]] * n
                    pos += 2
                else:
                    raise ValueError(f"run kind 0 at byte {pos - 1}")
            rows.append(row)
        frames.append(rows)
    return frames


def trim_row(row: Row) -> Row:
    """A row as the drawer leaves it: trailing transparent pixels dropped."""
    row = list(row)
    while row and row[-1] is None:
        row.pop()
    return row


# --- records ---------------------------------------------------------------

def backdrop(record_id: int, payload: bytes, **fields: object) -> Record:
    """A "Cbck" record: a resident image resource (its id in the parameter)."""
    return Record(CBCK, param=record_id, payload=payload, **fields)  # type: ignore[arg-type]


def horizon(payload: bytes, **fields: object) -> Record:
    """A "Chrz" record: the horizon image."""
    return Record(CHRZ, payload=payload, **fields)  # type: ignore[arg-type]


def demo_backdrop_payload() -> bytes:
    """A 16 x 8 two-frame indexed image: a sky gradient with a moving dot."""
    palette = [0] + [rgb555(40 + 12 * i, 80 + 10 * i, 200) for i in range(8)] + [rgb555(255, 255, 255)]
    frames = []
    for f in range(2):
        pixels = bytearray(1 + (y % 8) for y in range(8) for _ in range(16))
        pixels[3 * 16 + 4 + 6 * f] = 9
        frames.append(bytes(pixels))
    return indexed_image(16, 8, frames, palette, period=8)


def demo_horizon_payload() -> bytes:
    """A 32 x 4 16-bit strip of distant hills."""
    pixels = [rgb555(40, 90 + 10 * y, 60) if (x * 7 + y * 13) % 5 else VISIBLE_BLACK for y in range(4) for x in range(32)]
    return colour_image(32, 4, pixels)
