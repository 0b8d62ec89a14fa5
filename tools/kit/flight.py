"""Flights: the records that make a mission a flight along a course over a
landscape, and a small landscape of the kit's own for the flight tests.

`player_flight` gives what a mission adds before the record that starts
play: the player ("Cplr") and the course control ("Cctr" with the course's
start and finish points), with the course itself written into the map's
"Cptc" (its "aPTO" points and "aPTH" edges). A record's scripts run when
it is read, which is mostly before play; what a flight reached is seen
through the unload script of a resident record expiring at a course point.
"""

from __future__ import annotations

from dataclasses import dataclass

from kit.payloads.player import COURSE_START_LEAD, course_control, cplr
from kit.payloads.terrain import TerrainMap, course_along
from kit.stream import Record

NEVER = 0x7FFFFFFF


@dataclass(frozen=True)
class CoursePlan:
    """A course through map points (x, z in map units), flown from point
    `start` + 10 to point `finish`."""

    path: tuple[tuple[float, float], ...]
    half_width: float
    start: int
    finish: int

    @property
    def placement(self) -> int:
        return self.start + COURSE_START_LEAD


def lay_course(terrain: TerrainMap, plan: CoursePlan) -> int:
    """Writes the course into the map; returns its number of points."""
    points, edges = course_along(list(plan.path), plan.half_width)
    if plan.finish >= len(points):
        raise ValueError(f"the finish {plan.finish} lies beyond the course's {len(points)} points")
    terrain.course_base = 0
    terrain.course_points = points
    terrain.course_edges = edges
    return len(points)


def player_flight(terrain: TerrainMap, plan: CoursePlan) -> list[Record]:
    """The course laid into `terrain` (whose "Cptc" must come before these
    records), then the player and the course control that arms play: both
    go before the record that starts play."""
    lay_course(terrain, plan)
    return [
        cplr(expiry=NEVER, note="the player"),
        course_control(plan.start, plan.finish, note=f"course from {plan.start} to {plan.finish}"),
    ]


# --- the demo's flight -------------------------------------------------------

DEMO_COURSE = CoursePlan(path=((16.0, 2.0), (16.0, 62.0)), half_width=2.0, start=0, finish=20)


def demo_landscape() -> TerrainMap:
    """The kit's demo landscape (a valley along the course, hills on its
    rims, a lake the course crosses before the rail gate)."""
    from kit.payloads.terrain import demo_terrain_map

    return demo_terrain_map()


def demo_flight(action: str = "") -> list[Record]:
    """The demo's landscape with its course, its tile sets, the player and
    the course control (running `action` when read)."""
    from kit.payloads.terrain import cptc, demo_tile_records

    terrain = demo_landscape()
    flight = player_flight(terrain, DEMO_COURSE)
    flight[1].action = action
    return [cptc(terrain, note="the landscape and its course"), *demo_tile_records(), *flight]
