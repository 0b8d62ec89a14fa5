"""A mission for the end-to-end test of the player's weapons: the flight
course of kit.missions.flight with the missiles' models and two targets
on the craft's line ahead of its start, plain actors (type 1, 3 hit
points) with the kit's ball model and the weapons' explosion:

- L (score 9) at z = 13, under the crosshair from the start of play: a
  laser bolt that reaches it does the full power of 4 and kills it;
- M (score 6) at z = 14.5, behind it, for the lasers once L is gone, or
  for a missile (a straight one: a plain actor is not on the radar, so a
  missile never locks on it).

Without input the craft rams both on its way (L at z = 12.8, M at 14.3)
and flies on to the finish (success). Its own test (tests/e2e/
test_weapons.py) fires at them with a script; each record's unload script
notes the craft's z (variable 29) when it went, its argument (1: the
actor died) and the craft's shields (variable 31), and each kill adds 1
to variable 11 and its score to 10.
"""

from __future__ import annotations

from kit.flight import NEVER, player_flight
from kit.missions import BuildContext, Mission, mission
from kit.missions.flight import FLIGHT_COURSE, course_opening, flight_landscape
from kit.payloads.actors import ActorDef, cact, fixed, model_slots
from kit.payloads.control import zrst
from kit.payloads.model_library import ball
from kit.payloads.models import cobj
from kit.payloads.weapons import EXPLOSION_MODEL_ID, weapon_models

TARGET_MODEL = 310
CRAFT_X = 12.0
TARGET_Y = 0.09  # the height of the craft's line over this flat stretch
# (record id, z, score, shields note variable, first note variable)
LASER_TARGET = (1, 13.0, 9, 21, 17)
MISSILE_TARGET = (2, 14.5, 6, 22, 7)
VAR_SHIELDS = 31  # the shields gauge's current value
OWN_TEST = "tests/e2e/test_weapons.py"


def _target(record_id: int, z: float, score: int, shields_var: int, note_var: int):
    """Its record's unload script notes the craft's z (variable 29) in
    variable note_var, its argument (1: the actor died, 0: the shut-down)
    in note_var + 1 and the craft's shields in shields_var."""
    d = ActorDef(position=(fixed(CRAFT_X), fixed(TARGET_Y), fixed(z)), score=score)
    return cact(record_id, model_slots(TARGET_MODEL, explosion=EXPLOSION_MODEL_ID), d, expiry=NEVER,
                unload=f"29 @ {note_var} ! ? {note_var + 1} ! {VAR_SHIELDS} @ {shields_var} !",
                note=f"target {record_id}, score {score}")


@mission("weapons")
def weapons_fire(ctx: BuildContext) -> Mission:
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)  # lays the course into the map first
    records = [
        *course_opening(terrain),
        *weapon_models(),
        cobj(TARGET_MODEL, ball(rings=8, segments=8, radius=0.2), expiry=NEVER, note="the targets' model"),
        *flight,
        zrst(expiry=NEVER, note="starts play"),
        _target(*LASER_TARGET),
        _target(*MISSILE_TARGET),
    ]
    return Mission(
        name="weapons",
        description="two targets ahead of the craft for its lasers and a missile",
        records=records,
        own_test=OWN_TEST,
    )
