"""Flights for the tests of the player: a straight course over a small
landscape of gentle hills, flown from point 10 to the finish.

Both end by themselves with success; their own test (tests/e2e/
test_flight.py) checks the result and the noted values.

- "flight": nothing but the finish ends it, so a success means the craft
  got there; flown without input it holds the course by itself. A
  backdrop resident until point 12 notes, when it expires, the craft's z
  (variable 27 + 2) in variable 12 (it is also freed at the end of any
  run, so a run that never got there notes where the craft was then).
- "flight_restart": installed with a restart position of point 12 and
  restart gauges of 150 shields, 200 thrust and 222 lasers; the same
  backdrop (resident until point 13) notes z and the three gauges in
  variables 12..15 as the craft passes point 13.
"""

from __future__ import annotations

from kit.flight import NEVER, CoursePlan, player_flight
from kit.missions import BuildContext, Mission, mission
from kit.payloads.control import cnot, zrst
from kit.payloads.images import backdrop, demo_backdrop_payload
from kit.payloads.player import course_position
from kit.payloads.terrain import TerrainMap, cptc, ctil, hills, map_from_functions, material_payload, slot_constant
from kit.playervars import (
    INT_RESTART_LASERS,
    INT_RESTART_MISSILE_COUNT,
    INT_RESTART_SHIELDS,
    INT_RESTART_THRUST,
    var_int,
)
from kit.script import VAR_RESTART_POSITION
from kit.stream import Record

FLIGHT_COURSE = CoursePlan(path=((12.0, 1.0), (12.0, 46.0)), half_width=1.5, start=0, finish=14)
NOTE_VAR = 12  # variables 12.. take what the backdrop's unload script notes
RESTART_POINT = 12
RESTART_GAUGES = {INT_RESTART_SHIELDS: 150, INT_RESTART_THRUST: 200, INT_RESTART_LASERS: 222}
TILE_ID = 1
OWN_TEST = "tests/e2e/test_flight.py"


def flight_landscape() -> TerrainMap:
    """48 samples along z, 24 lines along x: two low hills beside the
    course and one it crosses."""
    height = hills([(6.0, 20.0, 6.0, 0.6), (18.0, 30.0, 7.0, 0.8), (12.0, 38.0, 5.0, 0.3)])
    return map_from_functions(48, 24, height, slot_constant(TILE_ID))


def course_opening(terrain: TerrainMap) -> list[Record]:
    """The three records the missions over the flight landscape open with:
    the first note (LOADING -> IDLE), the landscape and the ground's tiles.
    The course is laid into `terrain` (`player_flight`) before this."""
    return [
        cnot(expiry=NEVER, note="LOADING -> IDLE"),
        cptc(terrain, note="the landscape and its course"),
        ctil(TILE_ID, material_payload("grass"), expiry=NEVER, note="the ground's tiles"),
    ]


def flight_records(note_point: int, note_script: str, play_from: int = 0) -> list:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    return [
        *course_opening(terrain),
        backdrop(1, demo_backdrop_payload(), expiry=course_position(note_point), unload=note_script,
                 note=f"notes the craft at point {note_point}"),
        *flight,
        zrst(dispatch=course_position(play_from), expiry=NEVER, note="starts play"),
    ]


@mission("flight")
def flight(ctx: BuildContext) -> Mission:
    return Mission(
        name="flight",
        description="a straight course flown to its finish: success",
        records=flight_records(12, f"29 @ {NOTE_VAR} !"),
        own_test=OWN_TEST,
    )


@mission("flight_restart")
def flight_restart(ctx: BuildContext) -> Mission:
    script = " ".join(f"{v} @ {NOTE_VAR + k} !" for k, v in enumerate((29, 31, 32, 33)))
    return Mission(
        name="flight_restart",
        description="restarts at point 12 with the saved gauges and flies to the finish",
        records=flight_records(RESTART_POINT + 1, script, play_from=RESTART_POINT),
        player_vars={var_int(VAR_RESTART_POSITION): course_position(RESTART_POINT), **RESTART_GAUGES,
                     INT_RESTART_MISSILE_COUNT: 14},
        own_test=OWN_TEST,
    )
