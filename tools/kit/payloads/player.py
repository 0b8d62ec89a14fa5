"""The player's records and the course positions they are placed by.

"Cplr" (re)starts the player; the game does not read its payload. A course
position is 16.16: whole course points in the high half. "Cctr" with
parameter 0 (kit.payloads.control.cctr_arm) gives the course's start and
finish in whole points; the player is placed 10 points after the start.
"""

from __future__ import annotations

from kit.payloads.control import COURSE_KIND_START_FINISH, cctr_arm
from kit.stream import Record
from kit.tags import CPLR

FIX_ONE = 0x10000
COURSE_START_LEAD = 10  # points between the course start and the placement
SPEED_NORMAL = 0x6000  # 0.375
SPEED_BOOST = 0x10000  # 1.0
# Ticks one course point takes at a speed: the craft moves speed / 64 a tick.
TICKS_PER_POINT_NORMAL = 64 * FIX_ONE // SPEED_NORMAL
TICKS_PER_POINT_BOOST = 64 * FIX_ONE // SPEED_BOOST


def course_position(points: float) -> int:
    """The course position of a number of course points."""
    return int(round(points * FIX_ONE))


def cplr(**fields: object) -> Record:
    """Loads (or reloads) the player."""
    return Record(CPLR, **fields)  # type: ignore[arg-type]


def course_control(start: int, finish: int, **fields: object) -> Record:
    """Arms the start of play with the course running from point `start`
    (the player appears at start + 10) to the finish at point `finish`."""
    if finish <= start + COURSE_START_LEAD:
        raise ValueError("the finish must lie beyond the placement, 10 points after the start")
    return cctr_arm(COURSE_KIND_START_FINISH, start, 0, finish, **fields)

