""""Caph" records: object paths, the horizontal routes that ground units
walk for ever.

The payload holds two `StreamChunkItem`s, each found by the game as the
first item with its tag:
- "tAPH", the header: three signed words; word 2 is the segment count n
  (words 0 and 1 are not read);
- "aAPH", the segments: n records of three 16.16 words {direction z,
  direction x, length}. The direction is used as stored (a unit vector
  here), the length is counted against the distance walked. Note the
  order: z before x.

A follower starts before the first segment, walks segment after segment,
and after the last begins the first again; a segment is left only when
more distance arrives than it has left.
"""

from __future__ import annotations

import math
from dataclasses import dataclass

from kit.binary import i32, read_i32
from kit.chunks import chunk_items, parse_chunk_items
from kit.stream import Record
from kit.tags import CAPH

TAPH = "tAPH"
AAPH = "aAPH"
SEGMENT_BYTES = 12
ONE = 1 << 16


def fixed(v: float) -> int:
    return math.floor(v * ONE)


@dataclass(frozen=True)
class Segment:
    """One straight stretch: its direction (z, x) and length, all 16.16."""

    dz: int
    dx: int
    length: int

    def encode(self) -> bytes:
        return i32(self.dz) + i32(self.dx) + i32(self.length)


def route(points: list[tuple[float, float]], closed: bool = True) -> list[Segment]:
    """The segments through world points (x, z) in units, in order; a
    closed route also runs from the last point back to the first, so its
    laps repeat on the same ground."""
    stops = list(points) + ([points[0]] if closed else [])
    out = []
    for (x0, z0), (x1, z1) in zip(stops, stops[1:]):
        dx, dz = x1 - x0, z1 - z0
        length = math.hypot(dx, dz)
        if length == 0:
            raise ValueError(f"a route has two points at ({x0}, {z0}) in a row")
        out.append(Segment(fixed(dz / length), fixed(dx / length), fixed(length)))
    return out


def caph_payload(record_id: int, segments: list[Segment], count: int | None = None) -> bytes:
    """The two items; count overrides the header's segment count."""
    n = len(segments) if count is None else count
    header = i32(0) + i32(0) + i32(n)
    return chunk_items([(TAPH, record_id, header), (AAPH, record_id, b"".join(s.encode() for s in segments))])


def caph(record_id: int, segments: list[Segment], **fields: object) -> Record:
    """A resident "Caph" record; units name it by this id in their "aRSL"."""
    return Record(CAPH, param=record_id, payload=caph_payload(record_id, segments), **fields)  # type: ignore[arg-type]


def parse_segments(payload: bytes) -> list[Segment]:
    """The segments a payload holds: the smaller of the header's count and
    what "aAPH" holds; none when an item is missing or the count is below 1."""
    header = segments = None
    for item in parse_chunk_items(payload):
        if item.tag == TAPH.encode() and header is None:
            header = item.data
        if item.tag == AAPH.encode() and segments is None:
            segments = item.data
    if header is None or segments is None or len(header) < 12:
        return []
    n = min(read_i32(header, 8), len(segments) // SEGMENT_BYTES)
    return [Segment(read_i32(segments, k * 12), read_i32(segments, k * 12 + 4), max(0, read_i32(segments, k * 12 + 8)))
            for k in range(max(0, n))]


def _mul(a: int, b: int) -> int:
    return (a * b) >> 16


def _wrap(v: int) -> int:
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def end_point(segments: list[Segment], start: tuple[int, int]) -> tuple[int, int]:
    """Where one walk of the whole route from start (z, x) ends, (z, x)."""
    z, x = start
    for s in segments:
        z, x = _wrap(z + _mul(s.dz, s.length)), _wrap(x + _mul(s.dx, s.length))
    return z, x


class Walker:
    """A follower as the game moves one: `advance` moves (x, z) by a
    distance and answers the segments started."""

    def __init__(self, segments: list[Segment]) -> None:
        self.segments = segments
        self.length = self.covered = 0
        self.dz, self.dx = ONE, 0
        self.next = 0

    def advance(self, x: int, z: int, d: int) -> tuple[int, int, int]:
        started = 0
        if not self.segments or d <= 0:
            return x, z, 0
        idle = 0
        while True:
            part = self.length - self.covered if self.covered + d > self.length else d
            rest = d - part
            self.covered += part
            x, z = _wrap(x + _mul(part, self.dx)), _wrap(z + _mul(part, self.dz))
            idle = 0 if part > 0 else idle
            if rest <= 0 or idle >= len(self.segments):
                return x, z, started
            s = self.segments[self.next]
            self.dz, self.dx, self.length, self.covered = s.dz, s.dx, s.length, 0
            self.next = (self.next + 1) % len(self.segments)
            started += 1
            idle += 1
            d = rest


# Seeds of the path fuzz target: a header of four distances, then a payload.
FUZZ_SEEDS = {
    "square": (route([(0, 0), (2, 0), (2, 2), (0, 2)]), None),
    "example": ([Segment(ONE, 0, 2 * ONE), Segment(0, ONE, 3 * ONE)], None),
    "count_beyond": ([Segment(ONE, 0, ONE)], 9),
    "no_length": ([Segment(ONE, 0, 0), Segment(0, ONE, -ONE)], None),
}


def write_fixtures(root: str) -> list[str]:
    """Writes the seeds of the "Caph" fuzz target under
    tests/fuzz/corpus/objpath_fuzz/. Returns the files written."""
    from pathlib import Path

    seeds = Path(root) / "tests/fuzz/corpus/objpath_fuzz"
    seeds.mkdir(parents=True, exist_ok=True)
    head = i32(ONE // 3) + i32(5 * ONE) + i32(0x7FFFFFFF) + i32(1)
    written = []
    cases = {name: caph_payload(1, segs, count) for name, (segs, count) in FUZZ_SEEDS.items()}
    for name, payload in cases.items():
        path = seeds / name
        path.write_bytes(head + payload)
        written.append(str(path))
    return written


if __name__ == "__main__":
    import sys

    for p in write_fixtures(sys.argv[1] if len(sys.argv) > 1 else "."):
        print(p)
