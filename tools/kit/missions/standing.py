"""A mission of the units that stand and wait, for the end-to-end test of
items and triggers: the flight course of kit.missions.flight (along
x = 12 from z = 1, flown from point 10 at z = 11 to the finish at z = 15).

- A backdrop expiring at point 10.2 (z = 11.2) sets the shields, thrust
  and lasers (variables 31, 32, 33) to 100 and the missiles (36) to 0;
  the supply (34) starts at 0.
- A pick-up (objective 9, radius 1.0) on the course at z = 12, at the
  craft's height: collected as the craft flies through it (variable 19 :=
  9, "O2 LOADED"); it removes itself (its unload script adds argument + 1
  to variable 0: 2) before it can be rammed, so it costs no shields.
- Two item waits for item 9: the first consumes it at its next check and
  fires (its unload script adds argument + 1 to variable 21: 2); the
  second never sees it and goes at the shut-down (variable 22: 1).
- A supply depot (one refill, stocks 250, 3 missiles, near radius 1.0)
  0.6 beside the course at z = 13.5, out of ramming reach: the craft
  passing gets 100 of each gauge and 2 missiles.
- A backdrop expiring at point 13 (z = 14) copies the gauges into
  variables 6 (shields: 200), 7 (thrust: 200 less the burn), 8 (lasers:
  200) and 9 (supply: 100), and the missiles (36) into 18.
- A proximity trigger at z = 14.3 (radius 0.5) whose unload script adds
  argument + 1 to variable 25 (2) and sets the end countdown (variable
  39) to 30 ticks: the mission ends through it, with success, before the
  craft reaches the finish.
"""

from __future__ import annotations

from kit.flight import player_flight
from kit.missions import BuildContext, Mission, mission
from kit.missions.flight import FLIGHT_COURSE, course_opening, flight_landscape
from kit.payloads.actors import cact, fixed, ground_height
from kit.payloads.control import zrst
from kit.payloads.images import backdrop, demo_backdrop_payload
from kit.payloads.model_library import ball, building
from kit.payloads.models import cobj
from kit.payloads.player import course_position
from kit.payloads.standing import item_wait, pickup, proximity_trigger, supply_depot, unit_slots

NEVER = 0x7FFFFFFF
ITEM_MODEL, DEPOT_MODEL = 330, 331
ITEM = 9
CLEARANCE = 0.15  # the craft's height above the ground
PICKUP_Z, DEPOT_X, DEPOT_Z, TRIGGER_Z = 12.0, 12.6, 13.5, 14.3
GAUGE_VARS = {6: 31, 7: 32, 8: 33, 9: 34, 18: 36}  # noted: variable <- game value


def _adds_to(var: int) -> str:
    return f"? 1 + {var} !"


def _at(terrain, x: float, z: float) -> tuple[int, int, int]:
    fx, fz = fixed(x), fixed(z)
    return (fx, ground_height(terrain, fx, fz), fz)


@mission("items_and_triggers")
def items_and_triggers(ctx: BuildContext) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    lower = " ".join(f"100 {v} !" for v in (31, 32, 33)) + " 0 36 !"
    note = " ".join(f"{game} @ {var} !" for var, game in GAUGE_VARS.items())
    item = pickup(_at(terrain, 12.0, PICKUP_Z), objective=ITEM, radius=1.0, height=CLEARANCE)
    depot = supply_depot(_at(terrain, DEPOT_X, DEPOT_Z), radius=1.0, stocks=(250, 250, 250, 250), missiles=3,
                         refills=1, missile_type=1, hit_points=1000)
    records = [
        *course_opening(terrain),
        cobj(ITEM_MODEL, ball(), expiry=NEVER, note="the pick-up's model"),
        cobj(DEPOT_MODEL, building(), expiry=NEVER, note="the depot's model"),
        backdrop(1, demo_backdrop_payload(), expiry=course_position(10.2), unload=lower,
                 note="lowers the shields, thrust and lasers to 100, the missiles to 0"),
        backdrop(2, demo_backdrop_payload(), expiry=course_position(13.0), unload=note,
                 note="notes the gauges and missiles after the depot"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        cact(1, unit_slots(ITEM_MODEL), item, expiry=NEVER, unload=_adds_to(0),
             note=f"a pick-up on the course at z = {PICKUP_Z}"),
        cact(2, [], item_wait(ITEM), expiry=NEVER, unload=_adds_to(21), note="waits for the item: fires"),
        cact(3, [], item_wait(ITEM), expiry=NEVER, unload=_adds_to(22), note="waits for the item: too late"),
        cact(4, unit_slots(DEPOT_MODEL), depot, expiry=NEVER, note="a depot beside the course"),
        cact(5, [], proximity_trigger(_at(terrain, 12.0, TRIGGER_Z), 0.5), expiry=NEVER,
             unload=f"{_adds_to(25)} ? {{ 30 39 ! }}", note="ends the mission"),
    ]
    return Mission(
        name="items_and_triggers",
        description="a pick-up sets off an item wait, a depot refills the gauges, a trigger ends the mission",
        records=records,
        own_test="tests/e2e/test_standing.py",
    )
