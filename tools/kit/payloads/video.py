"""Monitor clips: what one clip of the mission clip file holds.

A clip, little-endian: a 12-byte head (u32 counts of "VID!" chunks, "AUD!"
chunks and all chunks), then chunks, each a tag, a u32 length and a body:

- "VID!": `length` bytes: a kind byte (0 key frame, anything else delta
  frame) and a run-coded 64 x 48 picture of Colour555 pixels in row order;
- "AUD!": 1472 bytes: 1470 bytes of 8-bit unsigned mono sound at 22050 Hz
  (one block of the game's sound stream) and 2 bytes that are dropped;
- a zero tag ends the clip (its length word is read and ignored).

Run coding: a signed control byte c; c >= 0: c + 1 literal pixels follow
(u16 each); c < 0: 1 - c pixels (2..129) are covered, by one u16 pixel
repeated in a key frame, or left as they were (nothing follows) in a delta
frame. The runs of a picture cover exactly its 3072 pixels.

The game plays one sound block per refill of its stream (1/15 s), and
decodes the pictures in front of each block on the way, so a clip that
puts one picture before each sound block runs at 15 pictures a second.
"""

from __future__ import annotations

import functools
import math
import struct
from bisect import bisect_right
from dataclasses import dataclass
from itertools import groupby

from kit.binary import read_u32, u32
from kit.payloads.sound import to_u8
from kit.tags import tag_bytes

WIDTH = 64
HEIGHT = 48
PIXELS = WIDTH * HEIGHT
AUDIO_BLOCK_BYTES = 1470
AUDIO_CHUNK_BYTES = AUDIO_BLOCK_BYTES + 2
PICTURE_BUFFER_BYTES = 6144  # the longest "VID!" body the game decodes
KEY_FRAME = 0
DELTA_FRAME = 1
VID = "VID!"
AUD = "AUD!"
HEADER_BYTES = 12
CHUNK_HEAD_BYTES = 8
SAMPLE_RATE = 22050
SILENCE = 0x80

LITERAL_MAX = 128
COVER_MIN = 2
COVER_MAX = 129

Picture = list[int]  # PIXELS Colour555 values


def _check_picture(picture: Picture) -> None:
    if len(picture) != PIXELS or any(not 0 <= p <= 0xFFFF for p in picture):
        raise ValueError(f"a picture is {PIXELS} 16-bit pixels")


def _literal(pixels: list[int]) -> bytes:
    return bytes([len(pixels) - 1]) + struct.pack(f"<{len(pixels)}H", *pixels)


def _cover(n: int) -> int:
    """The control byte that covers n pixels with a repeat or a skip."""
    return (1 - n) & 0xFF


def _run_lengths(marks: list) -> list[int]:
    """Per pixel, how many pixels from it on carry the same mark."""
    runs: list[int] = []
    for _, group in groupby(marks):
        runs.extend(range(sum(1 for _ in group), 0, -1))
    return runs


def _encode(values: list[int], keep: list[bool] | None) -> bytes:
    """Key frame (keep None): repeats for runs of equal pixels; delta frame:
    skips over the pixels kept from the picture before. A literal run
    stops where a cover of at least `longer` pixels could start."""
    if keep is None:
        runs, longer = _run_lengths(values), 3
    else:
        runs, longer = [n if k else 0 for n, k in zip(_run_lengths(keep), keep)], COVER_MIN
    starts = [i for i, n in enumerate(runs) if n >= longer]
    out = bytearray()
    i = 0
    while i < len(values):
        n = min(runs[i], COVER_MAX)
        if n >= COVER_MIN:
            out.append(_cover(n))
            if keep is None:
                out += struct.pack("<H", values[i])
            i += n
            continue
        start = i
        at = bisect_right(starts, start)
        i = min(starts[at] if at < len(starts) else len(values), start + LITERAL_MAX)
        out += _literal(values[start:i])
    return bytes(out)


def encode_key_frame(picture: Picture) -> bytes:
    """The runs of a whole picture (without the kind byte)."""
    _check_picture(picture)
    return _encode(picture, None)


def encode_delta_frame(before: Picture, picture: Picture) -> bytes:
    """The runs that turn `before` into `picture` (without the kind byte)."""
    _check_picture(before)
    _check_picture(picture)
    return _encode(picture, [a == b for a, b in zip(before, picture)])


def decode_frame(body: bytes, before: Picture | None) -> Picture:
    """A picture from its runs (kind byte excluded); `before` None for a key
    frame. Raises ValueError when the runs do not cover the picture exactly
    or run past the body."""
    out = list(before) if before is not None else [0] * PIXELS
    pos, d = 0, 0
    while d < PIXELS:
        if pos >= len(body):
            raise ValueError(f"the runs end after {d} pixels")
        c = struct.unpack_from("<b", body, pos)[0]
        pos += 1
        if c >= 0:
            n = c + 1
            if pos + 2 * n > len(body):
                raise ValueError("a literal run passes the body's end")
            out[d:d + n] = struct.unpack_from(f"<{n}H", body, pos)
            pos += 2 * n
        else:
            n = 1 - c
            if before is None:
                if pos + 2 > len(body):
                    raise ValueError("a repeat run passes the body's end")
                out[d:d + n] = [struct.unpack_from("<H", body, pos)[0]] * n
                pos += 2
        d += n
        if d > PIXELS:
            raise ValueError("the runs pass the picture's end")
    return out


# --- chunks and clips ------------------------------------------------------

def chunk(tag: str | bytes, body: bytes, length: int | None = None) -> bytes:
    return tag_bytes(tag) + u32(len(body) if length is None else length) + bytes(body)


def vid_chunk(kind: int, runs: bytes) -> bytes:
    body = bytes([kind]) + runs
    if len(body) > PICTURE_BUFFER_BYTES:
        raise ValueError(f"a picture of {len(body)} bytes is longer than the game's {PICTURE_BUFFER_BYTES}")
    return chunk(VID, body)


def aud_chunk(sound: bytes) -> bytes:
    if len(sound) != AUDIO_BLOCK_BYTES:
        raise ValueError(f"a sound block is {AUDIO_BLOCK_BYTES} bytes")
    return chunk(AUD, bytes(sound) + b"\0\0")


END_CHUNK = bytes(CHUNK_HEAD_BYTES)


@dataclass
class Clip:
    """One clip: pictures, and sound cut into blocks (the last one padded
    with silence)."""

    pictures: list[Picture]
    sound: bytes
    key_every: int = 8  # a key frame every this many pictures

    def sound_blocks(self) -> list[bytes]:
        blocks = []
        for k in range(0, len(self.sound), AUDIO_BLOCK_BYTES):
            block = self.sound[k:k + AUDIO_BLOCK_BYTES]
            blocks.append(block + bytes([SILENCE]) * (AUDIO_BLOCK_BYTES - len(block)))
        return blocks

    def picture_chunks(self) -> list[bytes]:
        out = []
        for i, picture in enumerate(self.pictures):
            if i % self.key_every == 0:
                out.append(vid_chunk(KEY_FRAME, encode_key_frame(picture)))
            else:
                out.append(vid_chunk(DELTA_FRAME, encode_delta_frame(self.pictures[i - 1], picture)))
        return out

    def encode(self) -> bytes:
        """The head, then picture k before sound block k (pictures or blocks
        left over follow), then the end tag."""
        pictures = self.picture_chunks()
        sounds = [aud_chunk(b) for b in self.sound_blocks()]
        body = bytearray()
        for k in range(max(len(pictures), len(sounds))):
            if k < len(pictures):
                body += pictures[k]
            if k < len(sounds):
                body += sounds[k]
        head = u32(len(pictures)) + u32(len(sounds)) + u32(len(pictures) + len(sounds))
        return head + bytes(body) + END_CHUNK


@dataclass
class DecodedClip:
    counts: tuple[int, int, int]
    pictures: list[Picture]
    sound_blocks: list[bytes]
    ended: bool  # the end tag was met


def decode_clip(data: bytes) -> DecodedClip:
    """Walks a clip as the game plays it (independently of the game)."""
    counts = (read_u32(data, 0), read_u32(data, 4), read_u32(data, 8))
    pos = HEADER_BYTES
    pictures: list[Picture] = []
    blocks: list[bytes] = []
    while pos + CHUNK_HEAD_BYTES <= len(data):
        tag, length = data[pos:pos + 4], read_u32(data, pos + 4)
        pos += CHUNK_HEAD_BYTES
        if tag == bytes(4):
            return DecodedClip(counts, pictures, blocks, True)
        if tag == tag_bytes(AUD):
            blocks.append(data[pos:pos + AUDIO_BLOCK_BYTES])
            pos += AUDIO_CHUNK_BYTES
            continue
        body = data[pos:pos + length]
        pos += length
        if tag == tag_bytes(VID):
            before = pictures[-1] if pictures and body[0] != KEY_FRAME else None
            pictures.append(decode_frame(body[1:], before))
    return DecodedClip(counts, pictures, blocks, False)


# --- what the demo's clips show and say --------------------------------------

def channel5(v: float) -> int:
    """A 5-bit channel from 0..1."""
    return max(0, min(31, round(v * 31)))


def rgb(r: float, g: float, b: float) -> int:
    """A Colour555 from channels 0..1."""
    return channel5(r) << 10 | channel5(g) << 5 | channel5(b)


def planet_pictures(count: int) -> list[Picture]:
    """A lit planet turning over a star field, its bands drifting by."""
    cx, cy, radius = 32.0, 25.0, 17.5
    # Per pixel, once: what lies there and, on the disk, where and how lit
    # (and the blue channel, which the turning leaves alone).
    places = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx, dy = (x + 0.5 - cx) / radius, (y + 0.5 - cy) / radius
            d2 = dx * dx + dy * dy
            if d2 <= 1.0:
                dz = math.sqrt(1.0 - d2)
                light = max(0.08, -0.35 * dx - 0.45 * dy + 0.8 * dz)
                places.append(("disk", light, math.atan2(dx, dz), dy * 9.0, channel5(light * 0.25)))
            elif d2 < 1.12:
                places.append(("air", rgb(0.1, 0.2, 0.45)))
            elif (x * 37 + y * 77) % 89 == 0:
                places.append(("star", x))
            else:
                places.append(("space", rgb(0.0, 0.0, 0.08)))
    bright_star, dim_star = rgb(0.9, 0.9, 1.0), rgb(0.5, 0.5, 0.7)
    out = []
    for f in range(count):
        spin = f * 0.09
        picture = []
        for place in places:
            kind = place[0]
            if kind == "disk":
                _, light, longitude, latitude, blue = place
                band = 0.5 + 0.5 * math.sin(latitude + math.sin((longitude + spin) * 3.0) * 0.8)
                picture.append(channel5(light * (0.55 + 0.4 * band)) << 10 | channel5(light * (0.35 + 0.3 * band)) << 5
                               | blue)
            elif kind == "star":
                picture.append(bright_star if (place[1] + f // 4) % 3 else dim_star)
            else:
                picture.append(place[1])
        out.append(picture)
    return out


def sweep_pictures(count: int) -> list[Picture]:
    """A scanner: rings, a turning beam that leaves a fading trail, and a
    contact that lights up as the beam passes it."""
    cx, cy = 31.5, 23.5
    contact = (44.0, 14.0)
    contact_angle = math.atan2(contact[1] - cy, contact[0] - cx)
    turn = 2 * math.pi
    places = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx, dy = x - cx, y - cy
            r = math.hypot(dx, dy)
            ring = r < 22 and (abs(r - 7) < 0.5 or abs(r - 14) < 0.5 or abs(r - 21) < 0.5)
            places.append((r, math.atan2(dy, dx), 0.25 if ring else 0.0, math.hypot(x - contact[0], y - contact[1]) < 1.6))
    outside = rgb(0.02, 0.05, 0.03)
    red = channel5(0.05) << 10
    out = []
    for f in range(count):
        beam = f * 2 * math.pi / 24
        seen = max(0.0, 1.0 - ((beam - contact_angle) % turn) / 3)
        contact_colour = rgb(0.3 + 0.7 * seen, 0.3 + 0.5 * seen, 0.1)
        picture = []
        for r, angle, ring_light, is_contact in places:
            if is_contact:
                picture.append(contact_colour)
            elif r >= 22:
                picture.append(outside)
            else:
                glow = max(0.0, 1.0 - ((beam - angle) % turn) / 1.2)
                g = 0.08 + 0.7 * glow + ring_light
                picture.append(red | channel5(min(1.0, g)) << 5 | channel5(0.12 + 0.2 * glow))
        out.append(picture)
    return out


# "STAND BY" in a 5 x 7 grid font of its own, two pixels a grid cell.
_STANDBY_GLYPHS = {
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
}


def standby_pictures(count: int) -> list[Picture]:
    """A test card: colour bars, a bright line rolling down them, and
    "STAND BY" blinking in the middle."""
    bars = [rgb(0.75, 0.75, 0.75), rgb(0.75, 0.75, 0.0), rgb(0.0, 0.75, 0.75), rgb(0.0, 0.75, 0.0),
            rgb(0.75, 0.0, 0.75), rgb(0.75, 0.0, 0.0), rgb(0.0, 0.0, 0.75), rgb(0.1, 0.1, 0.1)]
    lit: set[tuple[int, int]] = set()
    for word, top in (("STAND", 10), ("BY", 28)):
        left = (WIDTH - (len(word) * 6 - 1) * 2) // 2
        for i, ch in enumerate(word):
            for gy, row in enumerate(_STANDBY_GLYPHS[ch]):
                for gx, cell in enumerate(row):
                    if cell == "#":
                        for sy in range(2):
                            for sx in range(2):
                                lit.add((left + (i * 6 + gx) * 2 + sx, top + gy * 2 + sy))
    white, black, line = rgb(1.0, 1.0, 1.0), rgb(0.0, 0.0, 0.0), rgb(0.95, 0.95, 0.95)

    @functools.lru_cache(maxsize=None)
    def row(y: int, shown: bool, rolled: bool) -> tuple[int, ...]:
        out = []
        for x in range(WIDTH):
            if shown and (x, y) in lit:
                out.append(white)
            elif shown and 8 <= y < 26 and 6 <= x < 58 or shown and 26 <= y < 44 and 20 <= x < 44:
                out.append(black)
            elif rolled:
                out.append(line)
            else:
                out.append(bars[x * len(bars) // WIDTH])
        return tuple(out)

    # A picture is made of rows of a few kinds: built once each.
    out = []
    for f in range(count):
        roll = f % HEIGHT
        shown = (f // 6) % 2 == 0
        out.append([p for y in range(HEIGHT) for p in row(y, shown, y == roll)])
    return out


def silence(seconds: float) -> bytes:
    return bytes([SILENCE]) * round(seconds * SAMPLE_RATE)


def voice_sound(seconds: float) -> bytes:
    """Speech-like sound: a pitched buzz through two vowel formants that
    change from syllable to syllable, with the syllables' loudness rising
    and falling and a pause every fourth one."""
    vowels = [(730, 1090), (270, 2290), (530, 1840), (570, 840), (440, 1020)]
    base_pitch = 125.0
    table_size = 512
    # One period of each vowel's buzz: harmonics weighted by their nearness
    # to the formants; the pitch then only changes how fast it is read.
    harmonics = range(1, 24)
    # The harmonics' sines and their falling strength are the same for
    # every vowel: worked out once.
    sines = [[math.sin(2 * math.pi * h * i / table_size) for h in harmonics] for i in range(table_size)]
    strengths = [h ** 0.3 for h in harmonics]
    tables = []
    for f1, f2 in vowels:
        weights = [math.exp(-((h * base_pitch - f1) / 120) ** 2) + 0.6 * math.exp(-((h * base_pitch - f2) / 160) ** 2)
                   for h in harmonics]
        tables.append([sum(w * s / d for w, s, d in zip(weights, row, strengths)) for row in sines])
    n = round(seconds * SAMPLE_RATE)
    syllable = SAMPLE_RATE // 5
    rise_and_fall = [math.sin(math.pi * (j / syllable)) ** 0.7 for j in range(syllable)]
    out = []
    phase = 0.0
    for i in range(n):
        k = i // syllable
        table = tables[(k * 3) % len(vowels)]
        phase += (base_pitch + 25 * math.sin(i / SAMPLE_RATE * 2 * math.pi * 1.3)) / SAMPLE_RATE
        envelope = rise_and_fall[i % syllable] if k % 4 != 3 else 0.0
        out.append(table[int(phase * table_size) % table_size] * envelope)
    top = max((abs(v) for v in out), default=1.0) or 1.0
    return to_u8([v / top for v in out])


def ping_sound(seconds: float, every: float = 0.5, hz: float = 1320.0) -> bytes:
    """A sonar ping every `every` seconds: a tone that dies away."""
    n = round(seconds * SAMPLE_RATE)
    out = []
    for i in range(n):
        t = (i / SAMPLE_RATE) % every
        out.append(math.sin(2 * math.pi * hz * i / SAMPLE_RATE) * math.exp(-t * 9.0) * (1.0 if t < every else 0))
    return to_u8(out)


def demo_clips() -> list[bytes]:
    """Clip 0: a "STAND BY" test card, silent (2.4 s); clip 1: a planet
    turning, with a voice (1.6 s); clip 2: the scanner, with pings (1.2 s)."""
    return list(_demo_clips())


@functools.lru_cache(maxsize=1)
def _demo_clips() -> tuple[bytes, ...]:
    standby = Clip(standby_pictures(36), silence(2.4), key_every=6)
    planet = Clip(planet_pictures(24), voice_sound(1.6))
    scanner = Clip(sweep_pictures(18), ping_sound(1.2))
    return standby.encode(), planet.encode(), scanner.encode()
