"""Reading what a headless run wrote: its PNG frames (8-bit RGB, as the
platform writes them), the flip-to-tick lines of its hash file and its WAV
of mixed sound."""

from __future__ import annotations

import math
import struct
import wave
import zlib
from pathlib import Path

TICK_SECONDS = 0.016
RATE = 22050


class Frame:
    def __init__(self, width: int, height: int, rgb: bytes) -> None:
        self.width = width
        self.height = height
        self.rgb = rgb

    def at(self, x: int, y: int) -> tuple[int, int, int]:
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def region(self, x: int, y: int, w: int, h: int) -> list[tuple[int, int, int]]:
        return [self.at(x + i, y + j) for j in range(h) for i in range(w)]


def _unfilter(raw: bytes, width: int, height: int, bpp: int) -> bytes:
    stride = width * bpp
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind != 0:
            raise ValueError(f"PNG filter {kind} is not read here")
        out += line
        prev = line
    return bytes(out)


def read_png(path: Path) -> Frame:
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    pos, idat = 8, b""
    width = height = 0
    colour_type = 2
    while pos < len(data):
        (n,) = struct.unpack_from(">I", data, pos)
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack_from(">IIBB", body)
            if depth != 8 or colour_type not in (2, 6):
                raise ValueError("only 8-bit RGB and RGBA frames are read")
        elif kind == b"IDAT":
            idat += body
    bpp = 3 if colour_type == 2 else 4
    pixels = _unfilter(zlib.decompress(idat), width, height, bpp)
    if bpp == 4:
        pixels = bytes(b for i, b in enumerate(pixels) if i % 4 != 3)
    return Frame(width, height, pixels)


def read_frames(folder: Path) -> dict[int, Frame]:
    """Flip index -> frame, for every frame_NNNNNN.png in the folder."""
    return {int(p.stem.split("_")[1]): read_png(p) for p in sorted(folder.glob("frame_*.png"))}


def read_flip_ticks(path: Path) -> dict[int, int]:
    """Flip index -> the timer tick it was shown at."""
    ticks = {}
    for line in path.read_text().split("\n"):
        if line.strip():
            flip, tick, _ = line.split()
            ticks[int(flip)] = int(tick)
    return ticks


def read_wav_left(path: Path) -> list[int]:
    with wave.open(str(path), "rb") as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE)
        data = w.readframes(w.getnframes())
    return list(struct.unpack(f"<{len(data) // 2}h", data)[0::2])


def rms(samples: list[int], start_s: float, seconds: float) -> float:
    a, b = max(0, round(start_s * RATE)), max(0, round((start_s + seconds) * RATE))
    window = samples[a:b]
    return math.sqrt(sum(s * s for s in window) / len(window)) if window else 0.0


def tone_level(samples: list[int], start_s: float, seconds: float, hz: float) -> float:
    """The amplitude of one frequency in a window (Goertzel), in sample
    units."""
    a, b = max(0, round(start_s * RATE)), max(0, round((start_s + seconds) * RATE))
    window = samples[a:b]
    if not window:
        return 0.0
    k = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for x in window:
        s1, s2 = x + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / len(window)


def expand5(v: int) -> int:
    return (v << 3) | (v >> 2)


def expand6(v: int) -> int:
    return (v << 2) | (v >> 4)


def shown_colour(colour555: int, rgb565: bool) -> tuple[int, int, int]:
    """What a Colour555 looks like in a frame of a 16-bit display."""
    r, g, b = (colour555 >> 10) & 31, (colour555 >> 5) & 31, colour555 & 31
    if rgb565:
        return expand5(r), expand6(g << 1), expand5(b)
    return expand5(r), expand5(g), expand5(b)
