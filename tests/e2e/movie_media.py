"""What the movie player's end-to-end tests need beside the harness: test
movies made by Debian's ffmpeg from its own test sources (once per test
process), ffmpeg's own decode of them to compare frames with, and readers
for the captured PNG frames and the WAV of the sound."""

from __future__ import annotations

import array
import atexit
import operator
import shutil
import struct
import subprocess
import tempfile
import unittest
import wave
import zlib
from pathlib import Path

FFMPEG = shutil.which("ffmpeg")
MOVIE_SECONDS = 10
FPS = 15
TONE_HZ = 440
_cache = Path(tempfile.mkdtemp(prefix="bl-movies-"))
atexit.register(shutil.rmtree, _cache, True)


def require_ffmpeg() -> str:
    if FFMPEG is None:
        raise unittest.SkipTest("ffmpeg is not installed (run-tests.sh installs it)")
    return FFMPEG


def ffmpeg_movie(name: str, video: list[str] | None, audio: list[str] | None, size: str = "320x240",
                 seconds: float = MOVIE_SECONDS, tone: int = TONE_HZ) -> Path:
    """An AVI of ffmpeg's test picture and a sine tone, encoded with the
    given codec options (None leaves the stream out); made once."""
    path = _cache / name
    if path.exists():
        return path
    cmd = [require_ffmpeg(), "-hide_banner", "-loglevel", "error", "-y"]
    if video is not None:
        cmd += ["-f", "lavfi", "-i", f"testsrc=size={size}:rate={FPS}:duration={seconds}"]
    if audio is not None:
        cmd += ["-f", "lavfi", "-i", f"sine=frequency={tone}:sample_rate=44100:duration={seconds}"]
    cmd += (["-c:v", *video] if video is not None else ["-vn"]) + (["-c:a", *audio] if audio is not None else ["-an"])
    subprocess.run(cmd + [str(path)], check=True, timeout=600)
    return path


def ffmpeg_frames(path: Path) -> list[bytes]:
    """ffmpeg's decode of a movie's pictures: 320x240 RGB24 each, scaled
    bilinearly as the player scales."""
    out = subprocess.run([require_ffmpeg(), "-hide_banner", "-loglevel", "error", "-i", str(path), "-vf",
                          "scale=320:240:flags=bilinear", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True, timeout=300).stdout
    size = 320 * 240 * 3
    return [out[i:i + size] for i in range(0, len(out) - size + 1, size)]


def read_png(path: Path) -> tuple[int, int, bytes]:
    """Width, height and RGB bytes of an 8-bit RGB PNG as the headless
    backend writes it (no interlace; any row filter)."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 2):
                raise ValueError("only 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 3 * width
    rows: list[bytearray] = []
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if f else 0):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line
    return width, height, b"".join(rows)


SAMPLE_STEP = 2  # pictures are compared on every second pixel of every second row


def crop_movie_picture(width: int, rgb: bytes, x0: int, y0: int, scale: int, step: int = SAMPLE_STEP) -> bytes:
    """The 320x240 movie picture out of a captured screen (placed at (x0,
    y0), each pixel scale x scale), sampled on a grid of `step` movie
    pixels."""
    out = bytearray()
    stride = 3 * scale * step
    for y in range(0, 240, step):
        at = 3 * ((y0 + y * scale) * width + x0)
        row = rgb[at:at + 3 * 320 * scale]
        samples = bytearray(len(range(0, 320, step)) * 3)
        for c in range(3):
            samples[c::3] = row[c::stride]
        out += samples
    return bytes(out)


def sample_picture(rgb: bytes, step: int = SAMPLE_STEP) -> bytes:
    """A 320x240 RGB picture sampled as crop_movie_picture samples."""
    return crop_movie_picture(320, rgb, 0, 0, 1, step)


def mean_difference(a: bytes, b: bytes) -> float:
    return sum(map(abs, map(operator.sub, a, b))) / max(len(a), 1)


def read_wav(path: Path) -> tuple[int, array.array]:
    """Rate and the left channel of a 16-bit stereo WAV."""
    with wave.open(str(path)) as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            raise ValueError("16-bit stereo expected")
        samples = array.array("h", w.readframes(w.getnframes()))
        return w.getframerate(), samples[0::2]


def sound_span(samples: array.array, rate: int, level: int = 1000) -> tuple[float, float]:
    """Seconds of the first and the last sample louder than level."""
    first = next((i for i, v in enumerate(samples) if abs(v) > level), None)
    if first is None:
        return 0.0, 0.0
    last = next(i for i in range(len(samples) - 1, first - 1, -1) if abs(samples[i]) > level)
    return first / rate, last / rate


def frequency(samples: array.array, rate: int, start: float, seconds: float) -> float:
    """The tone's pitch from its rising zero crossings."""
    a, b = int(start * rate), int((start + seconds) * rate)
    part = samples[a:b]
    rising = sum(1 for x, y in zip(part, part[1:]) if x < 0 <= y)
    return rising / seconds
