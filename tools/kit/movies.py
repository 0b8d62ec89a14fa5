"""The kit's movies for the movie player: the demo movie, and a movie put
into an install's drive, where the player finds it by its game path.

The demo movie is 320x240 8-bit run-length pictures (BI_RLE8) at 15 frames
a second with an IMA ADPCM tune of one note a second. Each picture shows
its own frame number in binary along the top (DEMO_BITS cells, white for
1), a square whose colour names the note playing, a bar of the time gone
and bands that scroll, so a captured frame tells which picture it is and
whether the sound kept with it."""

from __future__ import annotations

import math
import os
import shutil
from pathlib import Path

from kit.avi import (BI_RLE8, IMA_BLOCK_BYTES, IMA_FRAMES_PER_BLOCK, IMA_RATE, AviChunk, AviLayout, AviStream,
                     bitmap_format, encode_avi, ima_encode, ima_format, rle8_encode)

MOVIE_FOLDER = "MOVIES"
DEMO_MOVIE = "DEMO.AVI"
FRAMES_PER_SECOND = 15
WIDTH, HEIGHT = 320, 240
PCM_FRAMES_PER_PICTURE = IMA_RATE // FRAMES_PER_SECOND  # 1470
NOTES = (262, 294, 330, 349, 392, 440, 494, 523, 587, 659)  # Hz, one a second
TONE_LEVEL = 8000
PRE_ROLL_CHUNKS = 11  # one block each, about half a second of sound ahead

DEMO_BITS = 10
BIT_CELL_WIDTH = 32
BIT_CELL_HEIGHT = 8
BLACK, WHITE, GREY = 0, 255, 254
NOTE_COLOURS = (0xFF4040, 0xFF9020, 0xFFE020, 0x60E040, 0x20C0C0, 0x4080FF, 0x9050FF, 0xE040C0, 0xFFFFFF,
                0xC08040)
BAND_FIRST, BAND_COUNT = 16, 16
SQUARE = 48


def demo_palette() -> list[int]:
    palette = [0] * 256
    for i, c in enumerate(NOTE_COLOURS):
        palette[1 + i] = c
    for i in range(BAND_COUNT):
        palette[BAND_FIRST + i] = (0x10 + 4 * i) << 8 | (0x30 + 8 * i)
    palette[GREY] = 0x808080
    palette[WHITE] = 0xFFFFFF
    return palette


def note_at_frame(k: int) -> int:
    return (k // FRAMES_PER_SECOND) % len(NOTES)


def demo_picture(k: int, frames: int) -> list[bytes]:
    """Frame k's rows, top first."""
    rows = []
    square_x = (k * 6) % (2 * (WIDTH - SQUARE))
    if square_x > WIDTH - SQUARE:
        square_x = 2 * (WIDTH - SQUARE) - square_x
    bits = bytes(WHITE if k >> (DEMO_BITS - 1 - b) & 1 else BLACK for b in range(DEMO_BITS)
                 for _ in range(BIT_CELL_WIDTH))
    bar = GREY.to_bytes(1, "little") * (WIDTH * (k + 1) // max(frames, 1))
    square = bytes([1 + note_at_frame(k)]) * SQUARE
    for y in range(HEIGHT):
        if y < BIT_CELL_HEIGHT:
            rows.append(bits)
            continue
        band = bytes([BAND_FIRST + ((y + 2 * k) // 15) % BAND_COUNT]) * WIDTH
        if HEIGHT - 12 <= y < HEIGHT - 4:
            band = bar + band[len(bar):]
        if 96 <= y < 96 + SQUARE:
            band = band[:square_x] + square + band[square_x + SQUARE:]
        rows.append(band)
    return rows


def demo_sound(seconds: float) -> list[int]:
    """The tune as 16-bit samples: NOTES[s] during second s."""
    out = []
    phase = 0.0
    for i in range(int(seconds * IMA_RATE)):
        freq = NOTES[(i // IMA_RATE) % len(NOTES)]
        phase += 2 * math.pi * freq / IMA_RATE
        out.append(int(TONE_LEVEL * math.sin(phase)))
    return out


def demo_movie(seconds: float = 10.0) -> bytes:
    """The demo movie: pictures and sound interleaved as an encoder of the
    period would (a pre-roll of sound, then per picture the sound up to
    its time, in chunks of two blocks where two are due)."""
    frames = int(seconds * FRAMES_PER_SECOND)
    tone = demo_sound(seconds)
    blocks = ima_encode(tone, tone)
    layout = AviLayout(frames_per_second=FRAMES_PER_SECOND)
    layout.streams.append(AviStream(b"vids", bitmap_format(WIDTH, HEIGHT, 8, BI_RLE8, demo_palette()),
                                    rate=FRAMES_PER_SECOND, length=frames, handler=b"mrle"))
    layout.streams.append(AviStream(b"auds", ima_format(), rate=IMA_RATE, scale=IMA_FRAMES_PER_BLOCK,
                                    length=len(blocks), initial_frames=PRE_ROLL_CHUNKS,
                                    sample_size=IMA_BLOCK_BYTES))
    queued = 0
    for _ in range(min(PRE_ROLL_CHUNKS, len(blocks))):
        layout.chunks.append(AviChunk(1, b"wb", blocks[queued]))
        queued += 1
    for k in range(frames):
        layout.chunks.append(AviChunk(0, b"dc", rle8_encode(demo_picture(k, frames))))
        due = PRE_ROLL_CHUNKS + ((k + 1) * PCM_FRAMES_PER_PICTURE + IMA_FRAMES_PER_BLOCK - 1) // IMA_FRAMES_PER_BLOCK
        while queued < min(due, len(blocks)):
            take = 2 if due - queued >= 2 and queued + 1 < len(blocks) else 1
            layout.chunks.append(AviChunk(1, b"wb", b"".join(blocks[queued:queued + take])))
            queued += take
    while queued < len(blocks):
        layout.chunks.append(AviChunk(1, b"wb", blocks[queued]))
        queued += 1
    return encode_avi(layout)


def demo_frame_number(cell_colours: list[int]) -> int:
    """The frame number the top row of a shown picture tells: one colour
    (0xRRGGBB) per bit cell, sampled at each cell's middle."""
    n = 0
    for c in cell_colours:
        n = n << 1 | (1 if (c >> 16) > 0x80 else 0)
    return n


def movie_game_path(name: str) -> str:
    return f"C:\\{MOVIE_FOLDER}\\{name}"


def place_movie(root: str | os.PathLike[str], host_path: str | os.PathLike[str]) -> str:
    """Links (or copies) a host file into the install's drive and returns
    the game path the movie player opens it by."""
    source = Path(host_path).resolve()
    folder = Path(root).resolve() / "drive" / MOVIE_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    name = source.name.upper()
    target = folder / name
    if target.is_symlink() or target.exists():
        target.unlink()
    try:
        target.symlink_to(source)
    except OSError:
        shutil.copyfile(source, target)
    return movie_game_path(name)


def write_demo_movie(root: str | os.PathLike[str], seconds: float = 10.0, name: str = DEMO_MOVIE) -> str:
    folder = Path(root).resolve() / "drive" / MOVIE_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(demo_movie(seconds))
    return movie_game_path(name)
