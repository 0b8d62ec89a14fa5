"""Missions of the emplacements, for the end-to-end tests.

"popups_wake": the flight course of kit.missions.flight (along x = 12,
flown from point 10 at z = 11 to the finish at z = 15) with three pop-up
turrets (the kit's windmill, four frames) ahead of the craft, beside and
on the course beyond the finish. They stay hidden until a "Ctrg" record,
due at point 10.5, wakes them: each rises 0-255 ticks later, fires at the
craft for 150 ticks (a shot every 30 ticks, 5-8 damage each) and sinks.
A backdrop expiring at point 13.9 notes the shields (variable 31) in
variable 20 and the turrets' records, unloaded at the shut-down
(argument 0), add 1 each to variable 21.

"popups_asleep": the same mission without the "Ctrg" record: the pop-ups
never rise and the craft keeps its full shields.

"drone_swarm": the same course with a drone hive (stock 3) beside it at
z = 13, its drones (small balls) attacking whenever the craft
is within 8.0. Each drone that rams the craft costs the craft the drone's
hit points + 1 (6-9) and goes back to the stock, so the hive launches
another. A backdrop expiring at point 13.9 notes the shields in variable
20; the hive's record, unloaded at the shut-down, adds 1 to variable 21.

"drone_hive_without_model": the same hive with a tile record instead of a
"Cobj" in its slot 6: it launches nothing and the craft keeps its shields.

"slow_guns": the same landscape with the course flown on to point 24
(z = 25) and two pop-up turrets beside its start, woken at point 10.5,
that never sink and fire every 20 ticks with a shot speed of 0x20 x64:
with the random spread their shots barely move, stand or fly backwards,
so they end by their life, not their travel. When the craft passes point
22, 25 parked tanks (score 1) are dispatched beside the course, and every
one of them must find room on the object list: their creation counts
them in variable 13 with the two turrets.
"""

from __future__ import annotations

from kit.flight import CoursePlan, player_flight
from kit.missions import BuildContext, Mission, mission
from kit.missions.flight import FLIGHT_COURSE, TILE_ID, course_opening, flight_landscape
from kit.payloads.actors import cact, fixed, model_slots, standing
from kit.payloads.control import ctrg, zrst
from kit.payloads.ground import TYPE_POPUP_TURRET, GunDef, ground_def, popup_turret, with_projectile
from kit.payloads.images import backdrop, demo_backdrop_payload
from kit.payloads.model_library import ball, tank, tower, windmill
from kit.payloads.models import cobj
from kit.payloads.player import course_position
from kit.payloads.standing import drone_hive, hive_slots, unit_slots
from kit.tags import COBJ, CTIL

NEVER = 0x7FFFFFFF
POPUP_MODEL, POPUP_SHOT = 330, 331
WAKE_POINT = 10.5
NOTE_POINT = 13.9
SHIELDS_NOTE_VAR = 20
UNLOADS_VAR = 21
# (x, z) of the three turrets.
POPUPS = ((12.0, 17.0), (13.2, 15.8), (10.8, 15.8))
POPUP_GUN = GunDef(range=fixed(8.0), shot_speed=0x40000, shot_travel=fixed(6.0), period=30)


def _popups_mission(name: str, wake: bool) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    popups = [
        cact(340 + k, with_projectile(POPUP_MODEL, POPUP_SHOT),
             ground_def(TYPE_POPUP_TURRET, fixed(x), fixed(z),
                        popup_turret(hit_points=40, height=0, ticks_per_frame=4, heading=0, time_up=150,
                                     gun=POPUP_GUN), score=15),
             expiry=NEVER, unload=f"{UNLOADS_VAR} @ 1 + {UNLOADS_VAR} !", note=f"a pop-up turret at ({x}, {z})")
        for k, (x, z) in enumerate(POPUPS)
    ]
    records = [
        *course_opening(terrain),
        backdrop(1, demo_backdrop_payload(), expiry=course_position(NOTE_POINT),
                 unload=f"31 @ {SHIELDS_NOTE_VAR} !", note="notes the shields"),
        cobj(POPUP_MODEL, windmill(), expiry=NEVER, note="the pop-ups' model"),
        cobj(POPUP_SHOT, ball(rings=6, segments=8, radius=0.05), expiry=NEVER, note="their shots' model"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        *popups,
    ]
    if wake:
        records.append(ctrg(dispatch=course_position(WAKE_POINT), note="wakes the pop-ups"))
    return Mission(
        name=name,
        description="pop-up turrets that " + ("a trigger record wakes" if wake else "nothing wakes"),
        records=records,
        own_test="tests/e2e/test_ground.py",
    )


@mission("popups_wake")
def popups_wake(ctx: BuildContext) -> Mission:
    return _popups_mission("popups_wake", True)


@mission("popups_asleep")
def popups_asleep(ctx: BuildContext) -> Mission:
    return _popups_mission("popups_asleep", False)


HIVE_MODEL, DRONE_MODEL = 332, 333
HIVE_AT = (12.9, 13.0)
HIVE_STOCK = 3
HIVE_ATTACK_RANGE = 8.0


def _hive_mission(name: str, with_model: bool) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    x, z = HIVE_AT
    slots = hive_slots(HIVE_MODEL, DRONE_MODEL) if with_model else unit_slots(HIVE_MODEL, (COBJ, 0), (CTIL, TILE_ID))
    hive = drone_hive((fixed(x), 0, fixed(z)), HIVE_STOCK, HIVE_ATTACK_RANGE, run_length=8.0, height=0.0)
    records = [
        *course_opening(terrain),
        backdrop(1, demo_backdrop_payload(), expiry=course_position(NOTE_POINT),
                 unload=f"31 @ {SHIELDS_NOTE_VAR} !", note="notes the shields"),
        cobj(HIVE_MODEL, tower(), expiry=NEVER, note="the hive's model"),
        cobj(DRONE_MODEL, ball(rings=6, segments=8, radius=0.1), expiry=NEVER, note="the drones' model"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        cact(350, slots, hive, expiry=NEVER, unload=f"{UNLOADS_VAR} @ 1 + {UNLOADS_VAR} !",
             note=f"a drone hive at ({x}, {z})"),
    ]
    return Mission(
        name=name,
        description="a drone hive whose drones ram the craft" if with_model else "a drone hive with no drones' model",
        records=records,
        own_test="tests/e2e/test_ground.py",
    )


@mission("drone_swarm")
def drone_swarm(ctx: BuildContext) -> Mission:
    return _hive_mission("drone_swarm", True)


@mission("drone_hive_without_model")
def drone_hive_without_model(ctx: BuildContext) -> Mission:
    return _hive_mission("drone_hive_without_model", False)


SLOW_GUN_MODEL, SLOW_SHOT_MODEL, SLOW_TANK_MODEL = 334, 335, 336
SLOW_GUNS = ((10.5, 11.5), (13.5, 11.5))
SLOW_GUN = GunDef(range=fixed(8.0), shot_speed=0x20, shot_travel=fixed(4.0), period=20)
SLOW_GUN_SCORE = 15
SLOW_GUNS_COURSE = CoursePlan(path=FLIGHT_COURSE.path, half_width=FLIGHT_COURSE.half_width, start=0, finish=24)
LATE_POINT = 22
LATE_TANKS = 25
ALWAYS_UP = 0x7FFFFFFF  # a pop-up's time up: it never sinks


@mission("slow_guns")
def slow_guns(ctx: BuildContext) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, SLOW_GUNS_COURSE)
    guns = [
        cact(360 + k, with_projectile(SLOW_GUN_MODEL, SLOW_SHOT_MODEL),
             ground_def(TYPE_POPUP_TURRET, fixed(x), fixed(z),
                        popup_turret(hit_points=40, height=0, ticks_per_frame=4, heading=0, time_up=ALWAYS_UP,
                                     gun=SLOW_GUN), score=SLOW_GUN_SCORE),
             expiry=NEVER, note=f"a slow gun at ({x}, {z})")
        for k, (x, z) in enumerate(SLOW_GUNS)
    ]
    late_z = 1.0 + LATE_POINT + 1.0
    tanks = [
        cact(370 + k, model_slots(SLOW_TANK_MODEL),
             standing(terrain, (8.0 if k % 10 < 5 else 14.0) + 0.5 * (k % 5), late_z + 0.6 * (k // 10), score=1),
             dispatch=course_position(LATE_POINT), expiry=NEVER, note=f"late tank {k}")
        for k in range(LATE_TANKS)
    ]
    records = [
        *course_opening(terrain),
        cobj(SLOW_GUN_MODEL, windmill(), expiry=NEVER, note="the slow guns' model"),
        cobj(SLOW_SHOT_MODEL, ball(rings=6, segments=8, radius=0.05), expiry=NEVER, note="their shots' model"),
        cobj(SLOW_TANK_MODEL, tank(), expiry=NEVER, note="the late tanks' model"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        *guns,
        ctrg(dispatch=course_position(WAKE_POINT), note="wakes the slow guns"),
        *tanks,
    ]
    return Mission(
        name="slow_guns",
        description="slow guns fire for a long flight; late actors still find room on the object list",
        records=records,
        own_test="tests/e2e/test_ground.py",
    )
