"""The demo's moving enemies, beside the stretch of the course the craft
flies (x = 16, z = 12 to 16): guard flyers round home points either side
of it, a sleeper hanging over the lake that wakes when hit, a gunship, two
rovers on a road loop and a tilted tank on the hill to the east, a
tumbler, a convoy (the escort unit in target slot 0, stopping at each
turn of its route) that a slot raider attacks, a hover raider and a hover
chaser. Their shots are the pellet model ("Cobj" 230).

Every unit is created when read (before play) and counted in variables 13
and 12 (its score); none dies without the player's fire, and the escort's
hit points outlast the raider's shots for the whole flight. The guns are
tuned so the craft reaches the finish without input: short ranges, long
periods.
"""

from __future__ import annotations

from kit.payloads.actors import cact, model_slots, spawn_statistics
from kit.payloads.model_library import DEMO_MODEL_IDS, ball
from kit.payloads.models import cobj
from kit.payloads.paths import caph, route
from kit.payloads.player import course_position
from kit.payloads.units import (GUARD_FLYER, HOVER_RAIDER, at, escort, flyer, gun_def, gunship, hover_chaser,
                                hover_raider, path_slot, path_vehicle, projectile, sleeper, slot_raider, tumbler)
from kit.stream import Record

NEVER = 0x7FFFFFFF
PELLET_MODEL = 230
PATH_IDS_FROM = 240
UNIT_IDS_FROM = 460
ESCORT_SLOT = 0
# The sleeper wakes when variable 19 (the last item taken) equals its
# objective index; no item of the demo has this one.
SLEEPER_OBJECTIVE = 120
# The hover raider's engine sound would cover the monitor's first clips:
# it comes in near the finish.
HOVER_RAIDER_POINT = 13.6

# Routes (world x, z), each closed.
ROAD_LOOP = [(13.0, 12.0), (13.0, 18.0), (14.3, 18.0), (14.3, 12.0)]
ROAD_LOOP_B = [(14.3, 16.0), (14.3, 12.0), (13.0, 12.0), (13.0, 18.0), (14.3, 18.0)]
HILL_LOOP = [(19.2, 14.2), (20.9, 14.2), (20.9, 16.9), (19.2, 16.9)]
TUMBLER_LOOP = [(18.6, 11.2), (19.6, 11.2), (19.6, 12.2), (18.6, 12.2)]
CONVOY_ROUTE = [(17.3, 10.5), (17.3, 14.0), (17.6, 19.5)]


def pellet():
    """The enemies' shot: a small bright ball."""
    return ball(rings=6, segments=6, radius=0.03)


def _units(models: dict[str, int]) -> list[tuple[str, object, list[tuple[str, int]],
                                               list[tuple[float, float]] | None]]:
    """(note, def, extra slots, route or None) for each unit."""
    shot = projectile(PELLET_MODEL)
    return [
        ("a guard flyer west of the course",
         flyer(GUARD_FLYER, at(14.2, 13.6), steer_gain=0.02, top_speed=0.018, shot_travel=2.0, shot_period=90,
               hit_points=6, score=15, radar=0x7C00), [shot], None),
        ("a guard flyer east of the course",
         flyer(GUARD_FLYER, at(18.1, 16.4), steer_gain=0.02, top_speed=0.016, shot_travel=2.0, shot_period=120,
               hit_points=6, score=15, radar=0x7C00), [shot], None),
        ("a sleeper over the lake",
         sleeper(at(16.3, 18.2), steer_gain=0.03, top_speed=0.02, shot_travel=2.0, shot_period=100, hit_points=5,
                 height=0.45, heading=2048, objective=SLEEPER_OBJECTIVE, score=20, radar=0x7C00), [shot], None),
        ("a gunship",
         gunship(at(14.8, 19.6), steer_gain=0.015, top_speed=0.012, hit_points=12, anim_period=3, anim_mode=0,
                 gun=gun_def(1.8, 1.8, 140), score=30, radar=0x7C00), [shot], None),
        ("a rover on the road loop",
         path_vehicle(at(*ROAD_LOOP[0]), top_speed=0.006, gun_range=1.5, pause=160, hit_points=5,
                      frame_distance=0.02, score=10), [shot], ROAD_LOOP),
        ("a second rover on the road loop",
         path_vehicle(at(*ROAD_LOOP_B[0]), top_speed=0.006, gun_range=1.5, pause=200, hit_points=5,
                      frame_distance=0.02, score=10), [shot], ROAD_LOOP_B),
        ("a tilted tank on the eastern hill",
         path_vehicle(at(*HILL_LOOP[0]), top_speed=0.005, gun_range=1.5, pause=180, hit_points=6, tilted=True,
                      score=10), [shot], HILL_LOOP),
        ("a tumbler",
         tumbler(at(*TUMBLER_LOOP[0]), top_speed=0.004, height=0.3, rates=(9, 5, 3), anim_period=4, anim_mode=1,
                 gun=gun_def(1.5, 1.5, 200), shot_damage=3, score=10), [shot], TUMBLER_LOOP),
        ("the convoy escort, in slot 0",
         escort(at(*CONVOY_ROUTE[0]), hit_points=600, top_speed=0.006, vertical_speed=0.004, height=0.0,
                sunk_height=-0.06, stop_interval=1, wait=90, anim_period=6, slot=ESCORT_SLOT, score=0,
                radar=0x03E0), [], CONVOY_ROUTE),
        ("a slot raider after the convoy",
         slot_raider(at(18.6, 12.0), steer_gain=0.025, top_speed=0.02, shot_travel=2.0, shot_period=80,
                     hit_points=6, aim_mode=1, slot=ESCORT_SLOT, score=21, radar=0x7C00), [shot], None),
        ("a hover raider",
         hover_raider(at(12.6, 17.5), hit_points=8, height=0.25, gun=gun_def(2.0, 2.0, 40), open_time=24,
                      fire_duration=60, repeats=0, attack_distance=1.4, score=25, radar=0x7C00), [shot], None),
        ("a hover chaser",
         hover_chaser(at(19.0, 18.8), acceleration=0.004, top_speed=0.01, hit_points=7, upright=False, height=0.1,
                      leash=2.5, gun=gun_def(1.6, 1.6, 120), shot_damage=4, score=22, radar=0x7C00), [shot], None),
    ]


# The model each unit shows, by the order above.
_MODELS = ("fighter", "fighter", "fighter", "rover", "rover", "rover", "tank", "tank", "rover", "fighter",
           "rover", "tank")


def demo_units() -> list[Record]:
    """The pellet model, the routes ("Caph") and the units ("Cact"), all
    resident to the end; the library's models (`demo_models`) must come
    first."""
    out: list[Record] = [cobj(PELLET_MODEL, pellet(), expiry=NEVER, note="the enemies' shot")]
    units = _units(DEMO_MODEL_IDS)
    for k, ((note, definition, extra, path), model) in enumerate(zip(units, _MODELS)):
        slots = model_slots(DEMO_MODEL_IDS[model])
        if path is not None:
            pid = PATH_IDS_FROM + k
            out.append(caph(pid, route(path), expiry=NEVER, note=f"the route of {note}"))
            # The escort's path is its first own slot; the vehicles' follow their projectile.
            extra = [path_slot(pid)] if not extra else [*extra, path_slot(pid)]
        fields = {"dispatch": course_position(HOVER_RAIDER_POINT)} if definition.type == HOVER_RAIDER else {}
        out.append(cact(UNIT_IDS_FROM + k, [*slots, *extra], definition, expiry=NEVER, note=note, **fields))
    return out


def demo_unit_statistics() -> dict[int, int]:
    """What the units' creation adds to variables 13 and 12."""
    total: dict[int, int] = {}
    for _, definition, _, _ in _units(DEMO_MODEL_IDS):
        for var, amount in spawn_statistics(definition.encode()).items():
            total[var] = total.get(var, 0) + amount
    return total


def demo_statistics() -> dict[int, int]:
    """The demo's standing actors' and units' statistics together."""
    from kit.payloads.actors import demo_actor_statistics

    total = dict(demo_actor_statistics())
    for var, amount in demo_unit_statistics().items():
        total[var] = total.get(var, 0) + amount
    return total
