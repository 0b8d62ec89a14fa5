"""The walk's model of the objects that move a mission on: the pick-ups
the craft flies through (variable 19 := the item's objective index) and
the item waits that consume it (variable 19 := -1) and fire a delay
later. An object that removes itself runs its record's unload script with
argument 1; whatever is left at the shut-down runs it with argument 0.

The craft is taken to fly along the course's centre line (the "aPTO"
points of the map, one unit apart) at the walk's fine course position, so
only pick-ups near that line are collected; every other object, the
triggers included, stays until the shut-down.
"""

from __future__ import annotations

from dataclasses import dataclass

from kit.chunks import parse_chunk_items
from kit.script import ScriptVars, script_eval
from kit.stream import Record

FIX_ONE = 0x10000
VAR_LAST_ITEM = 19
ITEM_CONSUMED = -1
ITEM_WAIT_CHECK_PERIOD = 30
ITEM_WAIT_DELAY_SHIFT = 10
COURSE_POINT_BYTES = 20
# The words the pick-up and the item wait read.
DEF_POSITION_X, DEF_POSITION_Z = 0x18, 0x20
DEF_OBJECTIVE, DEF_LOD = 0x24, 0x28
PICKUP_DEF_RADIUS = 0x4C
TYPE_ITEM_WAIT, TYPE_PICKUP = 15, 41


def _word(data: bytes, offset: int) -> int:
    return int.from_bytes(data[offset:offset + 4], "little", signed=True) if len(data) >= offset + 4 else 0


def objective_index(word: int) -> int:
    """An actor's objective word as the actor keeps it: a word with high
    bits holds its index there; a negative index is 0."""
    if (word & 0xFFFFFFFF) >> 16:
        word >>= 16
    return max(word, 0)


def course_points(payload: bytes) -> list[tuple[int, int]]:
    """The (x, z) of each course point of a "Cptc" payload (none when it
    has none or is malformed)."""
    try:
        items = parse_chunk_items(payload)
    except ValueError:
        return []
    for item in items:
        if item.tag == b"aPTO":
            data = item.data
            return [(_word(data, k + 4), _word(data, k)) for k in range(0, len(data) - COURSE_POINT_BYTES + 1,
                                                                        COURSE_POINT_BYTES)]
    return []


def course_xz(points: list[tuple[int, int]], position: int) -> tuple[int, int] | None:
    """The centre line's (x, z) at a fine course position (16.16)."""
    if not points:
        return None
    k = min(max(position // FIX_ONE, 0), len(points) - 1)
    (ax, az), (bx, bz) = points[k], points[min(k + 1, len(points) - 1)]
    f = position - k * FIX_ONE if position >= 0 else 0
    f = min(f, FIX_ONE)
    return (ax + (bx - ax) * f // FIX_ONE, az + (bz - az) * f // FIX_ONE)


@dataclass
class _Pickup:
    record: Record
    x: int
    z: int
    radius: int
    objective: int


@dataclass
class _ItemWait:
    record: Record
    awaited: int
    delay: int
    countdown: int = ITEM_WAIT_CHECK_PERIOD


class MissionObjects:
    """The pick-ups and item waits alive, and every other spawned record
    whose unload script runs at the shut-down."""

    def __init__(self, variables: ScriptVars) -> None:
        self.vars = variables
        self.alive: list[object] = []

    def spawn(self, rec: Record, kind: int, definition: bytes) -> None:
        if kind == TYPE_PICKUP:
            self.alive.append(_Pickup(rec, _word(definition, DEF_POSITION_X), _word(definition, DEF_POSITION_Z),
                                      _word(definition, PICKUP_DEF_RADIUS),
                                      objective_index(_word(definition, DEF_OBJECTIVE))))
        elif kind == TYPE_ITEM_WAIT:
            self.alive.append(_ItemWait(rec, _word(definition, DEF_OBJECTIVE),
                                        _word(definition, DEF_LOD) >> ITEM_WAIT_DELAY_SHIFT))
        else:
            self.alive.append(rec)

    def update(self, ticks: int, craft: tuple[int, int] | None) -> None:
        for thing in list(self.alive):
            if isinstance(thing, _Pickup) and craft is not None and self._within(thing, craft):
                self.vars.put(VAR_LAST_ITEM, thing.objective)
                self._remove(thing)
            elif isinstance(thing, _ItemWait) and self._wait(thing, ticks):
                self._remove(thing)

    def shut_down(self) -> None:
        for thing in list(self.alive):
            self._remove(thing, argument=0)

    @staticmethod
    def _within(p: _Pickup, craft: tuple[int, int]) -> bool:
        dx, dz = craft[0] - p.x, craft[1] - p.z
        return dx * dx + dz * dz < p.radius * p.radius

    def _wait(self, w: _ItemWait, ticks: int) -> bool:
        """One look at variable 19 an update; True when the wait fires."""
        if w.countdown >= 0:
            w.countdown -= ticks
            if w.countdown < 0:
                w.countdown = ITEM_WAIT_CHECK_PERIOD
                if self.vars.get(VAR_LAST_ITEM) == w.awaited:
                    w.countdown = ITEM_CONSUMED
                    self.vars.put(VAR_LAST_ITEM, ITEM_CONSUMED)
        if w.countdown >= 0:
            return False
        w.delay -= ticks
        return w.delay < 0

    def _remove(self, thing: object, argument: int = 1) -> None:
        self.alive.remove(thing)
        rec = thing if isinstance(thing, Record) else thing.record  # type: ignore[attr-defined]
        if rec.unload:
            script_eval(rec.unload, argument, self.vars)
