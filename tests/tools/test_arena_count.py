"""The arena_fill mission against a model of the game's block descriptors:
its stream, read and handled as the game does, loads every record in both
descriptor counts (640 and 256) with nothing to spare, and one backdrop
more would not."""

import struct
import unittest

import kitpath  # noqa: F401

from kit.missions import get_mission
from kit.missions.arena import (COLOUR_IDS_FROM, HEAP_DESCRIPTORS_8, HEAP_DESCRIPTORS_16, START_UP_BLOCKS,
                                colour_backdrop)
from kit.payloads.images import FORMAT_16BIT, parse_items
from kit.stream import RECORD_HEADER_BYTES, Record
from kit.tags import CBCK

ARENA_BYTES = 0x580000
RECORD_HEAD_BYTES = 64  # the record's head fields; any size that fits does
START_UP_BLOCK_BYTES = 4096
WIDE_TEXEL_BYTES = 2
UNUSED, ALLOCATED, FREE = 0, 1, 2
CCB_FORMAT_OFFSET = 4 + 13 * 4  # the skipped word, then word 13 of the cel


class Descriptors:
    """The arena: a table of [address, size, state] descriptors, an exact
    fit first, else the first larger block, split into the first unused
    descriptor; a freed block takes in the free blocks that follow it."""

    def __init__(self, count: int) -> None:
        self.table = [[0, 0, UNUSED] for _ in range(count)]
        self.table[0] = [0, ARENA_BYTES, FREE]
        self.fewest_unused = count

    def unused(self) -> int:
        return sum(d[2] == UNUSED for d in self.table)

    def alloc(self, size: int) -> int | None:
        size = (size + 3) & ~3
        spare = next((i for i, d in enumerate(self.table) if d[2] == UNUSED), None)
        if spare is None:
            return None
        free = [i for i, d in enumerate(self.table) if d[2] == FREE and d[1] >= size]
        exact = [i for i in free if self.table[i][1] == size]
        if not free:
            return None
        i = (exact or free)[0]
        address, have, _ = self.table[i]
        self.table[i] = [address, size, ALLOCATED]
        if have > size:
            self.table[spare] = [address + size, have - size, FREE]
        self.fewest_unused = min(self.fewest_unused, self.unused())
        return address

    def free(self, address: int) -> None:
        i = next(i for i, d in enumerate(self.table) if d[2] == ALLOCATED and d[0] == address)
        self.table[i][2] = FREE
        end = address + self.table[i][1]
        for d in self.table:
            if d[2] == FREE and d[0] == end:
                self.table[i][1] += d[1]
                end += d[1]
                d[:] = [0, 0, UNUSED]


def wide_frames(r: Record) -> int:
    """The frames of an 8-bit image: one wide texture each in the 16-bit builds."""
    items = parse_items(r.payload)
    (fmt,) = struct.unpack_from("<I", next(body for tag, body in items if tag == b"CCB "), CCB_FORMAT_OFFSET)
    return 0 if fmt & 7 == FORMAT_16BIT else sum(tag == b"PDAT" for tag, _ in items)


def replay(records: list[Record], descriptors: int, wide_textures: bool) -> Descriptors | None:
    """Reads and handles the stream as the game does: a pass completes one
    record and reads the next one's header (taking its block) before the
    record is handled; backdrops stay, with their wide textures; the
    control records are freed once handled. None when a block is refused."""
    arena = Descriptors(descriptors)
    for _ in range(START_UP_BLOCKS):
        if arena.alloc(START_UP_BLOCK_BYTES) is None:
            return None
    blocks = []
    for r in records:
        address = arena.alloc(RECORD_HEAD_BYTES + len(r.encode()) - RECORD_HEADER_BYTES)
        if address is None:
            return None
        blocks.append(address)
        if len(blocks) < 2:
            continue
        handled, handled_at = records[len(blocks) - 2], blocks[-2]
        if not handle(arena, handled, handled_at, wide_textures):
            return None
    return arena if handle(arena, records[-1], blocks[-1], wide_textures) else None


def handle(arena: Descriptors, r: Record, address: int, wide_textures: bool) -> bool:
    if r.tag != CBCK:
        arena.free(address)
        return True
    for _ in range(wide_frames(r) if wide_textures else 0):
        if arena.alloc(WIDE_TEXEL_BYTES) is None:
            return False
    return True


class ArenaCount(unittest.TestCase):
    def test_the_mission_fills_both_counts_and_loads_every_record(self):
        records = get_mission("arena_fill").records
        for descriptors, wide in ((HEAP_DESCRIPTORS_16, True), (HEAP_DESCRIPTORS_8, False)):
            with self.subTest(descriptors=descriptors):
                arena = replay(records, descriptors, wide)
                self.assertIsNotNone(arena)
                self.assertEqual(arena.fewest_unused, 0)

    def test_one_backdrop_more_does_not_load(self):
        records = get_mission("arena_fill").records
        colour = [i for i, r in enumerate(records) if r.tag == CBCK]
        more = records[:colour[-1] + 1] + [colour_backdrop(COLOUR_IDS_FROM + 999)] + records[colour[-1] + 1:]
        for descriptors, wide in ((HEAP_DESCRIPTORS_16, True), (HEAP_DESCRIPTORS_8, False)):
            with self.subTest(descriptors=descriptors):
                self.assertIsNone(replay(more, descriptors, wide))


if __name__ == "__main__":
    unittest.main()
