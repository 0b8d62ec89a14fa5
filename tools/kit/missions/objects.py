"""Missions of actors spawned from "Cact" records, for the end-to-end tests
of the object list, the collision pass and the records' lifetimes. They
play with course position 0, like the demo, so a record with expiry 0
expires in the first frames of play.

"actors_live_and_die": five buildings in front of the viewer (at the
origin, looking along +z), all active colliders of 3 hit points:
- K (score 5) and its partner S (score 0) overlap: in the first collision
  pass K takes S's 3 and deals 3 (both at 0), then S takes K's 0 and deals
  its 3: K ends at -3 and dies at the next frame's death check, with no
  wreck, removing its record (unload argument 1); S lives on at 0 until
  the shut-down (argument 0).
- W (score 11, explosion and wreck models) and its partner W2 (score -3)
  do the same: W dies into a wreck, which runs its unload script at the
  death (argument 1) and leaves it empty, so the shut-down does not run it
  again; W2 lives on.
- E (score 7), alone, has expiry 0: its record expires (argument 0) and
  takes the actor with it; that is no death.
Each unload script adds argument + 1 to a variable of its own, so the
written-back variables show how often and with which argument each ran:
K -> v7 = 2, E -> v8 = 1, W -> v9 = 2, S -> v18 = 1, W2 -> v21 = 1. The
statistics: created with score >= 0: v13 = 4, v12 = 5 + 0 + 7 + 11 = 23;
friendly: v15 = 3; died: v11 = 2 (K and W), v10 = 16, v14 = 0.

"actors_on_the_course": the flight course of
kit.missions.flight (along x = 12 from z = 1, flown from point 10 at
z = 11 to the finish at z = 15) with three parked tanks (radius about
0.3) standing on the ground:
- R on the course at z = 12.5: the craft rams it. Its hit test answers its
  3 hit points, so it and the player each take 4: R ends at -1 and dies
  at the next death check (no wreck: removed, unload argument 1). Its
  unload script adds argument + 1 to variable 7 and notes the shields
  (variable 31) in variable 8.
- N 1.0 beside the course at z = 13 (within its radius + 1.0 of the craft,
  not within ramming reach), objective index 0x50000 (5): coming near it
  sets objective flag 5.
- F 3.0 beside the course at z = 13, objective index 6: never near.
A backdrop expiring at point 13.5 (z = 14.5) notes objective flags 5 and
6 (plus 10) in variables 20 and 21. N and F live to the shut-down, whose
unload argument 0 adds 1 to variables 18 and 22.

"actor_shot_down": the same flight with a building on the course at
z = 14 (score 6, with an explosion model and a wreck). Flown with the fire
key held, the lasers take it down long before the craft gets there: it
dies into its wreck (the explosion object with it), whose unload script
runs once, at the death, adding argument + 1 to variable 7 and noting the
craft's z (variable 29) in variable 8; the wreck is not hit again, so the
craft flies through it to the finish.
"""

from __future__ import annotations

from kit.flight import player_flight
from kit.missions import BuildContext, Mission, mission
from kit.missions.flight import FLIGHT_COURSE, course_opening, flight_landscape
from kit.payloads.actors import FLAG_COLLIDER, ActorDef, cact, fixed, model_slots, standing
from kit.payloads.control import cctr_arm, cctr_ignored, cnot, zrst
from kit.payloads.images import backdrop, demo_backdrop_payload
from kit.payloads.model_library import ball, building, tank, tree
from kit.payloads.models import cobj
from kit.payloads.player import course_position
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_MISSION_RESULT

NEVER = 0x7FFFFFFF
BUILDING, EXPLOSION, WRECK = 300, 301, 302


def _unload_adds_to(var: int) -> str:
    """Adds argument + 1 to the variable each time it runs."""
    return f"? 1 + {var} @ + {var} !"


def _actor(record_id: int, x: float, z: float, score: int, var: int, expiry: int = NEVER,
           explosion: int = 0, wreck: int = 0) -> object:
    d = ActorDef(position=(fixed(x), 0, fixed(z)), flags=FLAG_COLLIDER, score=score)
    return cact(record_id, model_slots(BUILDING, explosion=explosion, wreck=wreck), d, expiry=expiry,
                unload=_unload_adds_to(var), note=f"actor {record_id}")


@mission("actors_live_and_die")
def actors_live_and_die(ctx: BuildContext) -> Mission:
    records = [
        cnot(),
        cobj(BUILDING, building(), expiry=NEVER, note="the actors' model"),
        cobj(EXPLOSION, ball(), expiry=NEVER, note="W's explosion model"),
        cobj(WRECK, tree(), expiry=NEVER, note="W's wreck model"),
        cctr_arm(),
        zrst(note="starts play"),
        _actor(1, -1.0, 2.5, 5, 7),                                   # K
        _actor(2, -0.9, 2.5, 0, 18),                                  # S
        _actor(3, 1.0, 2.5, 11, 9, explosion=EXPLOSION, wreck=WRECK),  # W
        _actor(4, 0.9, 2.5, -3, 21),                                  # W2
        _actor(5, 0.0, 4.0, 7, 8, expiry=0),                          # E
        cctr_ignored(action="100 39 !", note="end countdown 100"),
    ]
    vars_ = {7: 2, 8: 1, 9: 2, 18: 1, 21: 1, 13: 4, 12: 23, 15: 3, 11: 2, 10: 16}
    expected = {var_int(v): n for v, n in vars_.items()}
    expected[var_int(VAR_MISSION_RESULT)] = MISSION_RESULT_SUCCESS
    return Mission(
        name="actors_live_and_die",
        description="actors collide, die, leave a wreck and expire; unload arguments in the variables",
        records=records,
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars=expected,
        own_test="tests/e2e/test_objects.py",
    )


ON_COURSE_TANK = 310
ON_COURSE_NOTE_POINT = 13.5
SHIELDS_VAR = 31


def _tank(terrain, record_id: int, x: float, z: float, unload: str, **fields: object) -> object:
    d = standing(terrain, x, z, **fields)
    return cact(record_id, model_slots(ON_COURSE_TANK), d, expiry=NEVER, unload=unload,
                note=f"tank {record_id} at ({x}, {z})")


@mission("actors_on_the_course")
def actors_on_the_course(ctx: BuildContext) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    records = [
        *course_opening(terrain),
        backdrop(1, demo_backdrop_payload(), expiry=course_position(ON_COURSE_NOTE_POINT),
                 unload="5 $ 20 ! 6 $ 10 + 21 !", note="notes objective flags 5 and 6"),
        cobj(ON_COURSE_TANK, tank(), expiry=NEVER, note="the tanks' model"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        _tank(terrain, 1, 12.0, 12.5, f"{_unload_adds_to(7)} {SHIELDS_VAR} @ 8 !", score=9),      # R
        _tank(terrain, 2, 13.0, 13.0, _unload_adds_to(18), objective=0x50000, score=2),          # N
        _tank(terrain, 3, 15.0, 13.0, _unload_adds_to(22), objective=6, score=-4),                # F
    ]
    return Mission(
        name="actors_on_the_course",
        description="the craft rams one actor and passes near another: objective flags and shields noted",
        records=records,
        own_test="tests/e2e/test_objects.py",
    )


SHOT_TARGET, SHOT_EXPLOSION, SHOT_WRECK = 320, 321, 322
SHOT_TARGET_Z = 14.0


@mission("actor_shot_down")
def actor_shot_down(ctx: BuildContext) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    target = standing(terrain, 12.0, SHOT_TARGET_Z, score=6)
    records = [
        *course_opening(terrain),
        cobj(SHOT_TARGET, building(), expiry=NEVER, note="the target's model"),
        cobj(SHOT_EXPLOSION, ball(), expiry=NEVER, note="its explosion model"),
        cobj(SHOT_WRECK, tree(), expiry=NEVER, note="its wreck model"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        cact(1, model_slots(SHOT_TARGET, explosion=SHOT_EXPLOSION, wreck=SHOT_WRECK), target, expiry=NEVER,
             unload=f"{_unload_adds_to(7)} 29 @ 8 !", note=f"a building on the course at z = {SHOT_TARGET_Z}"),
    ]
    return Mission(
        name="actor_shot_down",
        description="a building on the course, shot down by the player's lasers into its wreck",
        records=records,
        own_test="tests/e2e/test_objects.py",
    )
