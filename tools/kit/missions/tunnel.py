"""A mission for the end-to-end test of rail flight: the flight course of
kit.missions.flight (the craft along x = 12, play from about z = 11)
flown on to point 20 (z = 21), with a rail gate standing on it at z = 12.

- The gate (type 25, facing along the course) switches to rail flight as
  the craft passes through it. Its path (`tunnel_path`, "Cmap") runs a
  straight, a bend to the right, a climb and a level stretch, a bend back
  and a straight, and ends in a long open stretch (group word 0) through
  which the stars show (the mission's option words turn them on). Three
  "Ctut" sets texture it: plated walls and ceiling, a grated floor, rock in the
  bends. Its marker path (a "Caph" route along the course) puts the craft
  back on the landscape at about z = 18 when the tunnel ends.
- W: three wall turrets (type 26) on the ceiling of the straight after the
  climb, 6 hit points and a score of 15 each; each fires small shots of 1
  damage down the tunnel while the craft is within 12 sections. The
  crosshair, above the view's centre, passes over them as the craft comes
  up: the lasers held on from tick 1240 to 1460 kill all three.
- M: a moving unit (type 30, a fighter) that sets off ahead of the craft
  when it comes within 30 sections and runs away faster than the craft,
  swaying, firing back.
- Two resident backdrops note what the flight reached when they expire:
  at point 14 (z = 15, inside the tunnel) variable 7 takes `flight_mode`
  (2: rail flight); at point 19 (z = 20, back on the landscape) variable 8
  takes it again (0) and variable 9 the craft's z.

Without input the mission ends with success and nothing dies; each kill
adds 1 to variable 11 and its score to 10. Its own test is
tests/e2e/test_tunnel.py.
"""

from __future__ import annotations

from kit.flight import NEVER, CoursePlan, player_flight
from kit.missions import BuildContext, Mission, mission
from kit.missions.flight import FLIGHT_COURSE, course_opening, flight_landscape
from kit.payloads.control import zrst
from kit.payloads.images import backdrop, demo_backdrop_payload
from kit.payloads.player import course_position
from kit.payloads.tunnel import OPEN, ROCK, WALLS, Gun, Stretch, TunnelIds, TunnelPath, TunnelPlan, build_path, \
    tunnel_records
from kit.payloads.weapons import EXPLOSION_MODEL_ID, weapon_models
from kit.stream import Record

IDS = TunnelIds(gate_model=340, turret_model=341, mover_model=342, shot_model=343, path=350, marker=351,
                sets=(352, 353, 354), actors_from=1)
CRAFT_X = 12.0
GATE_Z = 12.0
EXIT_Z = 18.0  # where the craft comes back onto the landscape
TUNNEL_COURSE = CoursePlan(path=FLIGHT_COURSE.path, half_width=FLIGHT_COURSE.half_width, start=0, finish=20)
RAIL_NOTE_POINT = 14
AFTER_NOTE_POINT = 19
# Variables the backdrops note into.
VAR_MODE_IN_RAIL, VAR_MODE_AFTER, VAR_Z_AFTER = 7, 8, 9
TUNNEL_RADIUS = 0.3
TURRET_SECTIONS = (92, 96, 100)  # the straight after the climb
TURRET = (6, 15)  # hit points, score
MOVER = (4, 20, 104)  # hit points, score, start section
OWN_TEST = "tests/e2e/test_tunnel.py"


def tunnel_path() -> TunnelPath:
    """208 sections: 24 straight, a bend of 600 to the right over 24, 8
    straight, a climb (8 up, 16 level, 8 back), 24 straight, the bend back
    over 24, 8 straight, and an open end of 64 through which the stars show
    until rail flight ends, 78 sections before the path does."""
    stretches = [
        Stretch(24),
        Stretch(24, turn=600, groups=(ROCK,)),
        Stretch(8),
        Stretch(8, rise=200),
        Stretch(16),
        Stretch(8, rise=-200),
        Stretch(24),
        Stretch(24, turn=-600, groups=(ROCK,)),
        Stretch(8),
        Stretch(64, groups=(OPEN,)),
    ]
    return build_path((CRAFT_X, 0.25, GATE_Z), 0, stretches, TUNNEL_RADIUS, WALLS)


def tunnel_plan() -> TunnelPlan:
    return TunnelPlan(ids=IDS, path=tunnel_path(), craft_x=CRAFT_X, gate_z=GATE_Z, exit_z=EXIT_Z,
                      turret_sections=TURRET_SECTIONS, turret_hit_points=TURRET[0], turret_score=TURRET[1],
                      turret_gun=Gun(range_sections=12, damage=1, period=40), mover=MOVER,
                      mover_gun=Gun(range_sections=30, damage=1, period=60))


def _note(point: int, script: str, record_id: int, note: str) -> Record:
    return backdrop(record_id, demo_backdrop_payload(), expiry=course_position(point), unload=script, note=note)


@mission("tunnel")
def tunnel(ctx: BuildContext) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, TUNNEL_COURSE)
    records = [
        *course_opening(terrain),
        *weapon_models(),
        _note(RAIL_NOTE_POINT, f"30 @ {VAR_MODE_IN_RAIL} !", 1, "notes the flight mode inside the tunnel"),
        _note(AFTER_NOTE_POINT, f"30 @ {VAR_MODE_AFTER} ! 29 @ {VAR_Z_AFTER} !", 2,
              "notes the flight mode and the craft's z back on the landscape"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        *tunnel_records(tunnel_plan(), EXPLOSION_MODEL_ID),
    ]
    return Mission(
        name="tunnel",
        description="a rail gate on the course, a tunnel with turrets and a moving unit, back onto the course",
        records=records,
        option_words=["-stars", "2048"],
        own_test=OWN_TEST,
    )
