"""AVI files for the movie player, written from the format: a RIFF writer
for exact layouts (streams with their header words and format records,
'movi' chunks in the order given, optionally in 'rec ' lists), the format
records (BITMAPINFOHEADER, WAVEFORMATEX), an IMA ADPCM encoder for the
movie sound of the period (22050 Hz stereo, 1024-byte blocks of 1017
sample frames) and a run-length encoder for 8-bit pictures (BI_RLE8)."""

from __future__ import annotations

import functools
import re
import struct
from dataclasses import dataclass, field

BI_RGB = 0
BI_RLE8 = 1
WAVE_FORMAT_PCM = 0x0001
WAVE_FORMAT_IMA_ADPCM = 0x0011

IMA_BLOCK_BYTES = 1024
IMA_CHANNELS = 2
IMA_RATE = 22050
IMA_FRAMES_PER_BLOCK = 1017  # one in each channel's header, 1016 coded
IMA_FRAME_PCM_BYTES = 4 * IMA_FRAMES_PER_BLOCK  # what a block plays as 16-bit stereo

IMA_STEPS = (
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871,
    5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
    27086, 29794, 32767,
)
IMA_INDEX_CHANGE = (-1, -1, -1, -1, 2, 4, 6, 8)


def _u16(v: int) -> bytes:
    return struct.pack("<H", v)


def _u32(v: int) -> bytes:
    return struct.pack("<I", v)


def riff_chunk(fourcc: bytes, data: bytes) -> bytes:
    if len(fourcc) != 4:
        raise ValueError("a chunk id is four bytes")
    return fourcc + _u32(len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind: bytes, body: bytes) -> bytes:
    return riff_chunk(b"LIST", kind + body)


@dataclass
class AviStream:
    kind: bytes  # b"vids" or b"auds"
    format: bytes
    rate: int = 15
    scale: int = 1
    length: int = 0
    initial_frames: int = 0
    sample_size: int = 0
    handler: bytes = b"\0\0\0\0"

    def header(self) -> bytes:
        return (self.kind + self.handler + _u32(0) + _u16(0) + _u16(0) + _u32(self.initial_frames) + _u32(self.scale)
                + _u32(self.rate) + _u32(0) + _u32(self.length) + _u32(0) + _u32(0xFFFFFFFF) + _u32(self.sample_size)
                + bytes(8))


@dataclass
class AviChunk:
    stream: int
    kind: bytes  # b"dc", b"db", b"wb"
    data: bytes
    in_rec_list: bool = False

    def encode(self) -> bytes:
        if not 0 <= self.stream <= 99:
            raise ValueError("stream numbers are two digits")
        return riff_chunk(b"%02d" % self.stream + self.kind, self.data)


@dataclass
class AviLayout:
    streams: list[AviStream] = field(default_factory=list)
    chunks: list[AviChunk] = field(default_factory=list)
    frames_per_second: int = 15


def encode_avi(layout: AviLayout) -> bytes:
    """A RIFF 'AVI ' file: the header list, then the 'movi' list with the
    chunks in order. No index: players read the 'movi' list itself."""
    avih = bytearray(56)
    struct.pack_into("<I", avih, 0, 1_000_000 // max(layout.frames_per_second, 1))
    struct.pack_into("<I", avih, 24, len(layout.streams))
    header = riff_chunk(b"avih", bytes(avih))
    for s in layout.streams:
        header += riff_list(b"strl", riff_chunk(b"strh", s.header()) + riff_chunk(b"strf", s.format))
    movi = b"".join(riff_list(b"rec ", c.encode()) if c.in_rec_list else c.encode() for c in layout.chunks)
    return riff_chunk(b"RIFF", b"AVI " + riff_list(b"hdrl", header) + riff_list(b"movi", movi))


def bitmap_format(width: int, height: int, bits: int, compression: int = BI_RGB,
                  palette: tuple[int, ...] | list[int] = ()) -> bytes:
    """BITMAPINFOHEADER and its colour table (0xRRGGBB entries, stored blue,
    green, red, 0)."""
    head = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 0, 0, len(palette), 0)
    return head + b"".join(struct.pack("<I", c & 0xFFFFFF) for c in palette)


def wave_format(tag: int, channels: int, rate: int, block_align: int, bits: int, extra: bytes = b"",
                bytes_per_second: int | None = None) -> bytes:
    if bytes_per_second is None:
        bytes_per_second = rate * block_align
    return struct.pack("<HHIIHHH", tag, channels, rate, bytes_per_second, block_align, bits, len(extra)) + extra


def ima_format() -> bytes:
    per_second = IMA_RATE * IMA_BLOCK_BYTES // IMA_FRAMES_PER_BLOCK
    return wave_format(WAVE_FORMAT_IMA_ADPCM, IMA_CHANNELS, IMA_RATE, IMA_BLOCK_BYTES, 4,
                       _u16(IMA_FRAMES_PER_BLOCK), per_second)


def _ima_encode_channel(samples: list[int], index: int, codes: list[int]) -> int:
    """4-bit codes for samples[1:] from samples[0] and the step index the
    block's header carries; the state follows what a decoder makes of each
    code (the difference ((2 x magnitude + 1) x step) / 8). Returns the
    step index at the end, for the next block's header."""
    predictor = samples[0]
    steps, change = IMA_STEPS, IMA_INDEX_CHANGE
    append = codes.append
    for sample in samples[1:]:
        step = steps[index]
        diff = sample - predictor
        if diff < 0:
            magnitude = min(7, -diff * 4 // step)
            predictor -= ((2 * magnitude + 1) * step) >> 3
            append(magnitude | 8)
            if predictor < -32768:
                predictor = -32768
        else:
            magnitude = min(7, diff * 4 // step)
            predictor += ((2 * magnitude + 1) * step) >> 3
            append(magnitude)
            if predictor > 32767:
                predictor = 32767
        index = min(88, max(0, index + change[magnitude]))
    return index


def ima_encode(left: list[int], right: list[int]) -> list[bytes]:
    """IMA ADPCM blocks of 1017 sample frames (the last one padded with
    silence) from two channels of 16-bit samples."""
    if len(left) != len(right):
        raise ValueError("both channels need the same length")
    blocks = []
    indices = [0, 0]
    for start in range(0, len(left), IMA_FRAMES_PER_BLOCK):
        block = bytearray()
        coded: list[bytes] = []
        for c, channel in enumerate((left, right)):
            if c == 1 and right is left:
                block += block[:4]
                coded.append(coded[0])
                continue
            samples = list(channel[start:start + IMA_FRAMES_PER_BLOCK])
            samples.extend([0] * (IMA_FRAMES_PER_BLOCK - len(samples)))
            block += struct.pack("<hBB", samples[0], indices[c], 0)
            codes: list[int] = []
            indices[c] = _ima_encode_channel(samples, indices[c], codes)
            coded.append(bytes(codes[i] | codes[i + 1] << 4 for i in range(0, len(codes), 2)))
        # Four bytes (eight samples) of each channel in turn.
        for at in range(0, len(coded[0]), 4):
            block += coded[0][at:at + 4] + coded[1][at:at + 4]
        blocks.append(bytes(block))
    return blocks


_RUNS = re.compile(rb"(.)\1{0,254}", re.S)


def rle8_encode(rows_top_down: list[bytes]) -> bytes:
    """BI_RLE8 of a whole picture: runs of up to 255 equal bytes, each row
    ended by an end-of-line code, the bottom row first, then end of
    bitmap."""
    out = bytearray()
    for row in reversed(rows_top_down):
        out += _rle8_row(row)
    out[-2:] = b"\0\1"
    return bytes(out)


@functools.lru_cache(maxsize=4096)
def _rle8_row(row: bytes) -> bytes:
    out = bytearray()
    for run in _RUNS.finditer(row):
        out += bytes((run.end() - run.start(), row[run.start()]))
    return bytes(out + b"\0\0")


def pal8_rows(rows_top_down: list[bytes]) -> bytes:
    """An uncompressed 8-bit picture as stored: bottom row first, rows
    padded to four bytes."""
    return b"".join(row + bytes(-len(row) % 4) for row in reversed(rows_top_down))
