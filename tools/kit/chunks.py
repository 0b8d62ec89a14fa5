"""`StreamChunkItem`s: the tagged items inside a payload, back to back:
tag, size (the 12-byte item head included), id, then the data."""

from __future__ import annotations

from dataclasses import dataclass

from kit.binary import i32, pad_to, read_i32, read_u32, u32
from kit.tags import tag_bytes

ITEM_HEAD_BYTES = 12


def chunk_item(tag: str | bytes, item_id: int, data: bytes, align: int = 1) -> bytes:
    """One item; with align > 1 the data is zero-padded so the next item
    starts on that multiple (the size counts the padding)."""
    body = pad_to(bytes(data), align) if align > 1 else bytes(data)
    return tag_bytes(tag) + u32(ITEM_HEAD_BYTES + len(body)) + i32(item_id) + body


def chunk_items(items: list[tuple[str | bytes, int, bytes]], align: int = 1) -> bytes:
    return b"".join(chunk_item(t, i, d, align) for t, i, d in items)


@dataclass
class ChunkItem:
    offset: int
    tag: bytes
    size: int
    item_id: int
    data: bytes


def parse_chunk_items(payload: bytes) -> list[ChunkItem]:
    """Splits a payload into items; raises ValueError on a size below the
    item head or running past the payload."""
    out = []
    pos = 0
    while pos < len(payload):
        if pos + ITEM_HEAD_BYTES > len(payload):
            raise ValueError(f"item head at {pos} runs past the payload")
        size = read_u32(payload, pos + 4)
        if size < ITEM_HEAD_BYTES or pos + size > len(payload):
            raise ValueError(f"item at {pos} has a bad size {size}")
        out.append(ChunkItem(pos, payload[pos : pos + 4], size, read_i32(payload, pos + 8),
                             payload[pos + ITEM_HEAD_BYTES : pos + size]))
        pos += size
    return out


def find_chunk_data(payload: bytes, tag: str | bytes, item_id: int) -> bytes | None:
    """The data of the first item with that tag and id (none for id 0)."""
    if item_id == 0:
        return None
    want = tag_bytes(tag)
    for item in parse_chunk_items(payload):
        if item.tag == want and item.item_id == item_id:
            return item.data
    return None
