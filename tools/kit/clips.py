"""The mission clip file ("\\BL_DIRO\\MISSIONS\\<name>.STR"): a 2048-byte
index of 256 entries {u32 byte offset, u32 block count}, then each clip as
a run of whole 2048-byte blocks. Unused entries are zero."""

from __future__ import annotations

from dataclasses import dataclass

from kit.binary import pad_to, read_u32, u32

CLIP_BLOCK_BYTES = 2048
CLIP_INDEX_ENTRIES = 256
CLIP_INDEX_BYTES = CLIP_INDEX_ENTRIES * 8


@dataclass(frozen=True)
class ClipIndexEntry:
    offset: int
    blocks: int


def encode_clip_file(clips: list[bytes]) -> bytes:
    """The index and the clips in order; clip k gets index entry k."""
    if len(clips) > CLIP_INDEX_ENTRIES:
        raise ValueError(f"a clip file holds at most {CLIP_INDEX_ENTRIES} clips")
    index = bytearray()
    data = bytearray()
    offset = CLIP_INDEX_BYTES
    for clip in clips:
        padded = pad_to(bytes(clip), CLIP_BLOCK_BYTES)
        index += u32(offset) + u32(len(padded) // CLIP_BLOCK_BYTES)
        data += padded
        offset += len(padded)
    index += bytes(CLIP_INDEX_BYTES - len(index))
    return bytes(index + data)


def parse_clip_index(data: bytes) -> list[ClipIndexEntry]:
    if len(data) < CLIP_INDEX_BYTES:
        raise ValueError("a clip file begins with a 2048-byte index")
    return [ClipIndexEntry(read_u32(data, 8 * k), read_u32(data, 8 * k + 4)) for k in range(CLIP_INDEX_ENTRIES)]


def clip_data(data: bytes, entry: ClipIndexEntry) -> bytes:
    end = entry.offset + entry.blocks * CLIP_BLOCK_BYTES
    if end > len(data):
        raise ValueError("clip runs past the file")
    return data[entry.offset : end]
