"""A mission for the end-to-end test of the moving enemies: the flight
course of kit.missions.flight (the craft along x = 12, play from about
z = 11.6) flown on to point 22, with the weapons' models and

- S, a sleeper flyer (type 9, 3 hit points, score 9) hanging on the
  craft's line at z = 13.5, under the crosshair from the start of play: a
  laser bolt kills it at once; without input the craft rams it at about
  z = 12.1;
- C, a convoy escort unit (type 14, target slot 0, 4 hit points, score
  5) driving along x = 12.7 from z = 13 at about the craft's speed, so it
  stays ahead of the craft, within 10.0 of it;
- R, a slot raider (type 19, 60 hit points, score 0) round a home point
  east of the course: its first shot goes at the craft, the next (a
  homing shot of 5 to 8 hit points) at the convoy, which it destroys at
  about z = 12.1.

- A, an arrival trigger (type 48) at the road's end (12.7, 19.0), waiting
  for the unit of target slot 0 to come within 0.5: the convoy never gets
  there, so A goes at the shut-down (argument 0).

Each record's unload script notes the craft's z (variable 29) when it went
and its argument (1: the unit died, or the trigger fired): S in variables
17 and 18, C in 7 and 8, A in 21 and 22. Each death adds 1 to variable 11
and its score to 10. Its own test is tests/e2e/test_units.py.

"convoy_arrives" is the same mission without the raider: the convoy drives
on to the road's end and sets off the arrival trigger (argument 1).
"""

from __future__ import annotations

from kit.flight import NEVER, CoursePlan, player_flight
from kit.missions import BuildContext, Mission, mission
from kit.missions.flight import FLIGHT_COURSE, course_opening, flight_landscape
from kit.payloads.actors import cact, model_slots
from kit.payloads.control import zrst
from kit.payloads.demo_units import SLEEPER_OBJECTIVE, pellet
from kit.payloads.model_library import fighter, rover
from kit.payloads.models import cobj
from kit.payloads.paths import caph, route
from kit.payloads.standing import arrival_trigger
from kit.payloads.units import at, escort, path_slot, projectile, sleeper, slot_raider
from kit.payloads.weapons import EXPLOSION_MODEL_ID, weapon_models

FLYER_MODEL, CONVOY_MODEL, SHOT_MODEL = 320, 321, 322
CONVOY_PATH = 330
CONVOY_SLOT = 0
CRAFT_X = 12.0
LINE_Y = 0.09  # the craft's height over the ground on this stretch
# (record id, score, first note variable)
SLEEPER = (1, 9, 17)
CONVOY = (2, 5, 7)
RAIDER = (3, 0, 0)
ARRIVAL = (4, 0, 21)
ROAD_END = (12.7, 19.0)
ARRIVAL_REACH = 0.5
OWN_TEST = "tests/e2e/test_units.py"
# The flight course, flown on to point 22 (about z = 23) for the raider's time.
CONVOY_COURSE = CoursePlan(path=FLIGHT_COURSE.path, half_width=FLIGHT_COURSE.half_width, start=0, finish=22)


def _noting(note_var: int) -> str:
    return f"29 @ {note_var} ! ? {note_var + 1} !"


def _convoy_mission(name: str, raider: bool) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, CONVOY_COURSE)
    slots_s = [*model_slots(FLYER_MODEL, explosion=EXPLOSION_MODEL_ID), projectile(SHOT_MODEL)]
    slots_c = [*model_slots(CONVOY_MODEL, explosion=EXPLOSION_MODEL_ID), path_slot(CONVOY_PATH)]
    slots_r = [*model_slots(FLYER_MODEL, explosion=EXPLOSION_MODEL_ID), projectile(SHOT_MODEL)]
    records = [
        *course_opening(terrain),
        *weapon_models(),
        cobj(FLYER_MODEL, fighter(), expiry=NEVER, note="the flyers' model"),
        cobj(CONVOY_MODEL, rover(), expiry=NEVER, note="the convoy's model"),
        cobj(SHOT_MODEL, pellet(), expiry=NEVER, note="the enemies' shot"),
        caph(CONVOY_PATH, route([(12.7, 13.0), ROAD_END]), expiry=NEVER, note="the convoy's route"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        cact(SLEEPER[0], slots_s,
             sleeper(at(CRAFT_X, 13.5), steer_gain=0.02, top_speed=0.01, shot_travel=1.0, shot_period=400,
                     hit_points=3, height=LINE_Y, heading=2048, objective=SLEEPER_OBJECTIVE, score=SLEEPER[1],
                     radar=0x7C00),
             expiry=NEVER, unload=_noting(SLEEPER[2]), note="S, the sleeper on the craft's line"),
        cact(CONVOY[0], slots_c,
             escort(at(12.7, 13.0), hit_points=4, top_speed=0.0055, vertical_speed=0.004, height=0.0,
                    sunk_height=-0.05, stop_interval=100, wait=60, anim_period=4, slot=CONVOY_SLOT,
                    score=CONVOY[1], radar=0x03E0),
             expiry=NEVER, unload=_noting(CONVOY[2]), note="C, the convoy in slot 0"),
        cact(ARRIVAL[0], [], arrival_trigger(at(*ROAD_END), ARRIVAL_REACH, CONVOY_SLOT), expiry=NEVER,
             unload=_noting(ARRIVAL[2]), note="A, waits for the convoy at the road's end"),
    ]
    if raider:
        records.append(
            cact(RAIDER[0], slots_r,
                 slot_raider(at(13.4, 16.0), steer_gain=0.03, top_speed=0.012, shot_travel=2.5, shot_period=20,
                             hit_points=60, aim_mode=1, slot=CONVOY_SLOT, score=RAIDER[1], radar=0x7C00),
                 expiry=NEVER, note="R, the slot raider"))
    return Mission(
        name=name,
        description=("a sleeper on the craft's line, a convoy and the raider that attacks it" if raider else
                     "the convoy drives to the road's end and sets off an arrival trigger"),
        records=records,
        own_test=OWN_TEST,
    )


@mission("convoy")
def convoy(ctx: BuildContext) -> Mission:
    return _convoy_mission("convoy", raider=True)


@mission("convoy_arrives")
def convoy_arrives(ctx: BuildContext) -> Mission:
    return _convoy_mission("convoy_arrives", raider=False)
