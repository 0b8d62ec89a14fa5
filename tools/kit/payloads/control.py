"""Control records of the stream: play control ("Cctr"), idle ("Cnot"),
mission end ("Cend"), broadcast trigger ("Ctrg"), checkpoints ("Zrst")
and clip announcements ("STRM")."""

from __future__ import annotations

from kit.binary import i32
from kit.stream import Record
from kit.tags import CCTR, CCTR_ARM_PLAY, CCTR_COMPLETE, CCTR_IGNORED, CEND, CNOT, CTRG, STRM, ZRST

# "Cctr" kinds: where the course starts and finishes.
COURSE_KIND_START_FINISH_MINUS_5 = 1
COURSE_KIND_START_FINISH = 2
COURSE_KIND_NONE = 0  # finish out of reach

CHECKPOINT_COUNT = 8

# A dispatch time no course position reaches while play runs.
NEVER = 0x7FFFFFFF


def course_control_payload(kind: int = COURSE_KIND_NONE, a: int = 0, b: int = 0, c: int = 0) -> bytes:
    """Four words in whole course points: kind, a, b, c."""
    return i32(kind) + i32(a) + i32(b) + i32(c)


def cctr_arm(kind: int = COURSE_KIND_NONE, a: int = 0, b: int = 0, c: int = 0, **fields: object) -> Record:
    """Loads the course limits and arms the start of play."""
    return Record(CCTR, param=CCTR_ARM_PLAY, payload=course_control_payload(kind, a, b, c), **fields)  # type: ignore[arg-type]


def cctr_complete(**fields: object) -> Record:
    """Completes the mission when dispatched."""
    return Record(CCTR, param=CCTR_COMPLETE, **fields)  # type: ignore[arg-type]


def cctr_ignored(**fields: object) -> Record:
    """Dispatched and freed with no effect: a carrier for scripts."""
    return Record(CCTR, param=CCTR_IGNORED, **fields)  # type: ignore[arg-type]


def cnot(**fields: object) -> Record:
    return Record(CNOT, **fields)  # type: ignore[arg-type]


def cend(**fields: object) -> Record:
    return Record(CEND, **fields)  # type: ignore[arg-type]


def ctrg(**fields: object) -> Record:
    return Record(CTRG, **fields)  # type: ignore[arg-type]


def checkpoints_payload(positions: list[int]) -> bytes:
    if len(positions) != CHECKPOINT_COUNT:
        raise ValueError(f"a checkpoint table has {CHECKPOINT_COUNT} positions")
    return b"".join(i32(p) for p in positions)


def zrst(positions: list[int] | None = None, **fields: object) -> Record:
    table = positions if positions is not None else [0] * CHECKPOINT_COUNT
    return Record(ZRST, payload=checkpoints_payload(table), **fields)  # type: ignore[arg-type]


def strm(**fields: object) -> Record:
    """Announces the next clip of the clip file (its number is its place
    among the stream's "STRM" records)."""
    return Record(STRM, **fields)  # type: ignore[arg-type]
