"""The "Cact" tails of the moving units: the flyers (types 7, 6, 9, 19,
39), the path vehicles (20, 21, 40, 4, 16), the escort unit (14) and the
hover craft (36, 47).

Each builder answers an `ActorDef` whose tail holds the type's own words
from 0x3c on, in the game's layout: signed 32-bit words; speeds and steer
gains are given here in units a tick and stored x64; distances and heights
in units (16.16); periods and times in ticks; angles as 12-bit values.

Resource slots after the actor's five (0-4, `model_slots`):
- flyers 7, 6, 9, 19, gunship 39, hover craft 36 and 47: slot 5 the
  projectile model;
- path vehicles 20 and 21, tumbler 16: slot 5 the projectile, 6 the path;
- morphing vehicle 40: 5 the first path, 6 the second, 7 the far model
  after the change, 8 the model after; type 4 adds 9 the projectile;
- escort unit 14: slot 5 its path.
"""

from __future__ import annotations

from kit.payloads.actors import ActorDef, fixed
from kit.tags import CAPH, COBJ

GUARD_FLYER = 7
WAITING_FLYER = 6
SLEEPER_FLYER = 9
SLOT_RAIDER = 19
GUNSHIP = 39
PATH_VEHICLE = 20
TILTED_PATH_VEHICLE = 21
MORPH_VEHICLE = 40
MORPH_GUNNER = 4
PATH_TUMBLER = 16
ESCORT_UNIT = 14
HOVER_RAIDER = 36
HOVER_CHASER = 47
# The types above, which the game spawns from "Cact" records.
UNIT_TYPES = (GUARD_FLYER, WAITING_FLYER, SLEEPER_FLYER, SLOT_RAIDER, GUNSHIP, PATH_VEHICLE, TILTED_PATH_VEHICLE,
              MORPH_VEHICLE, MORPH_GUNNER, PATH_TUMBLER, ESCORT_UNIT, HOVER_RAIDER, HOVER_CHASER)

SHOT_SPEED = 0x20000  # a GunDef's shot speed as the directly filled guns use it (x64)


def speed(units_a_tick: float) -> int:
    """A speed or gain word: x64, in 16.16."""
    return fixed(units_a_tick * 64)


def gun_def(range_: float, shot_travel: float, period: int, shot_speed: int = SHOT_SPEED) -> list[int]:
    """The four words of a basic gun: range, shot speed, travel, period."""
    return [fixed(range_), shot_speed, fixed(shot_travel), period]


def _def(kind: int, position: tuple[int, int, int], tail: list[int], **fields: object) -> ActorDef:
    return ActorDef(type=kind, position=position, tail=tail, **fields)  # type: ignore[arg-type]


def at(x: float, z: float, y: float = 0.0) -> tuple[int, int, int]:
    """A start position; the units set their own height above the ground."""
    return (fixed(x), fixed(y), fixed(z))


def flyer(kind: int, position: tuple[int, int, int], *, steer_gain: float, top_speed: float, shot_travel: float,
          shot_period: int, hit_points: int, **fields: object) -> ActorDef:
    """A guard (7) or waiting (6) flyer."""
    tail = [speed(steer_gain), speed(top_speed), fixed(shot_travel), shot_period, hit_points]
    return _def(kind, position, tail, **fields)


def sleeper(position: tuple[int, int, int], *, steer_gain: float, top_speed: float, shot_travel: float,
            shot_period: int, hit_points: int, height: float, heading: int, **fields: object) -> ActorDef:
    tail = [speed(steer_gain), speed(top_speed), fixed(shot_travel), shot_period, hit_points, fixed(height), 0,
            heading & 4095]
    return _def(SLEEPER_FLYER, position, tail, **fields)


def slot_raider(position: tuple[int, int, int], *, steer_gain: float, top_speed: float, shot_travel: float,
                shot_period: int, hit_points: int, aim_mode: int, slot: int, **fields: object) -> ActorDef:
    tail = [speed(steer_gain), speed(top_speed), fixed(shot_travel), shot_period, hit_points, 0, 0, aim_mode, slot]
    return _def(SLOT_RAIDER, position, tail, **fields)


def gunship(position: tuple[int, int, int], *, steer_gain: float, top_speed: float, hit_points: int,
            anim_period: int, anim_mode: int, gun: list[int], **fields: object) -> ActorDef:
    tail = [speed(steer_gain), speed(top_speed), hit_points, anim_period, anim_mode, *gun]
    return _def(GUNSHIP, position, tail, **fields)


def path_vehicle(position: tuple[int, int, int], *, top_speed: float, gun_range: float, pause: int, hit_points: int,
                 height: float = 0.0, frame_distance: float = 0.0, tilted: bool = False,
                 **fields: object) -> ActorDef:
    """Types 20 and 21: the gun's range is also its shot travel (the range
    tested is one more)."""
    tail = [0, speed(top_speed), fixed(gun_range), pause, hit_points, fixed(height), 0, 0, fixed(frame_distance)]
    return _def(TILTED_PATH_VEHICLE if tilted else PATH_VEHICLE, position, tail, **fields)


def morph_vehicle(position: tuple[int, int, int], *, top_speed: float, hit_points: int, hit_points_after: int,
                  height: float, check_period: int, lod_after: float, speed_after: float,
                  gun: list[int] | None = None, shot_damage: int = 0, **fields: object) -> ActorDef:
    """Type 40, or with a gun type 4."""
    tail = [speed(top_speed), hit_points, hit_points_after, fixed(height), check_period, fixed(lod_after),
            speed(speed_after)]
    if gun is None:
        return _def(MORPH_VEHICLE, position, tail, **fields)
    return _def(MORPH_GUNNER, position, [*tail, *gun, shot_damage], **fields)


def tumbler(position: tuple[int, int, int], *, top_speed: float, height: float, rates: tuple[int, int, int],
            anim_period: int, anim_mode: int, gun: list[int], shot_damage: int, **fields: object) -> ActorDef:
    """rates: yaw, roll, pitch in angle units a tick, stored x64."""
    tail = [speed(top_speed), 0, fixed(height), *(r * 64 for r in rates), anim_period, anim_mode, *gun, shot_damage]
    return _def(PATH_TUMBLER, position, tail, **fields)


def escort(position: tuple[int, int, int], *, hit_points: int, top_speed: float, vertical_speed: float,
           height: float, sunk_height: float, stop_interval: int, wait: int, anim_period: int, slot: int,
           **fields: object) -> ActorDef:
    """wait in ticks (stored x1024)."""
    tail = [hit_points, speed(top_speed), speed(vertical_speed), fixed(height), fixed(sunk_height), stop_interval,
            wait * 1024, anim_period, 0, slot]
    return _def(ESCORT_UNIT, position, tail, **fields)


def hover_raider(position: tuple[int, int, int], *, hit_points: int, height: float, gun: list[int], open_time: int,
                 fire_duration: int, repeats: int, attack_distance: float, **fields: object) -> ActorDef:
    tail = [hit_points, fixed(height), 0, 0, *gun, open_time, fire_duration, repeats, fixed(attack_distance)]
    return _def(HOVER_RAIDER, position, tail, **fields)


def hover_chaser(position: tuple[int, int, int], *, acceleration: float, top_speed: float, hit_points: int,
                 upright: bool, height: float, leash: float, gun: list[int], shot_damage: int, aim_mode: int = 1,
                 **fields: object) -> ActorDef:
    tail = [speed(acceleration), speed(top_speed), hit_points, int(upright), fixed(height), fixed(leash), *gun,
            shot_damage, aim_mode]
    return _def(HOVER_CHASER, position, tail, **fields)


def unit_slots(base: list[tuple[str, int]], *extra: tuple[str, int]) -> list[tuple[str, int]]:
    """The actor's five slots followed by the type's own."""
    return [*base, *extra]


def projectile(model_id: int) -> tuple[str, int]:
    return (COBJ, model_id)


def path_slot(path_id: int) -> tuple[str, int]:
    return (CAPH, path_id)


# --- fuzz seeds -----------------------------------------------------------------

def fuzz_seed_units() -> dict[str, ActorDef]:
    """One def of each unit type, for the seeds of the "Cact" fuzz target."""
    p = at(0.5, 1.0)
    g = gun_def(3, 2, 20)
    return {
        "unit_guard_flyer": flyer(GUARD_FLYER, p, steer_gain=0.05, top_speed=0.02, shot_travel=2, shot_period=20,
                                  hit_points=3),
        "unit_waiting_flyer": flyer(WAITING_FLYER, p, steer_gain=0.05, top_speed=0.02, shot_travel=2,
                                    shot_period=20, hit_points=3),
        "unit_sleeper": sleeper(p, steer_gain=0.05, top_speed=0.02, shot_travel=2, shot_period=20, hit_points=3,
                                height=0.3, heading=1024),
        "unit_slot_raider": slot_raider(p, steer_gain=0.05, top_speed=0.02, shot_travel=2, shot_period=20,
                                        hit_points=3, aim_mode=2, slot=0),
        "unit_gunship": gunship(p, steer_gain=0.05, top_speed=0.02, hit_points=3, anim_period=-1, anim_mode=1, gun=g),
        "unit_path_vehicle": path_vehicle(p, top_speed=0.5, gun_range=2, pause=20, hit_points=3,
                                          frame_distance=0.001),
        "unit_tilted_vehicle": path_vehicle(p, top_speed=0.5, gun_range=2, pause=20, hit_points=3, tilted=True),
        "unit_morph_vehicle": morph_vehicle(p, top_speed=0.5, hit_points=3, hit_points_after=5, height=0,
                                            check_period=0, lod_after=2, speed_after=1),
        "unit_morph_gunner": morph_vehicle(p, top_speed=0.5, hit_points=3, hit_points_after=5, height=0.1,
                                           check_period=1, lod_after=2, speed_after=1, gun=g, shot_damage=4),
        "unit_tumbler": tumbler(p, top_speed=0.5, height=0.1, rates=(0x1FFFFFF, -1, 4095), anim_period=0,
                                anim_mode=1, gun=g, shot_damage=4),
        "unit_escort": escort(p, hit_points=3, top_speed=0.5, vertical_speed=0.25, height=0.1, sunk_height=-0.1,
                              stop_interval=1, wait=2, anim_period=1, slot=9),
        "unit_hover_raider": hover_raider(p, hit_points=3, height=0.1, gun=g, open_time=1, fire_duration=2,
                                          repeats=-1, attack_distance=100),
        "unit_hover_chaser": hover_chaser(p, acceleration=1, top_speed=0.5, hit_points=3, upright=False, height=0,
                                          leash=0.5, gun=g, shot_damage=4, aim_mode=-1),
    }


def write_fixtures(root: str) -> list[str]:
    """Writes the "Cact" fuzz target's unit seeds under
    tests/fuzz/corpus/actor_chunk_fuzz/: the record parameter 1, a damage
    byte of 1, then a payload naming model 1 in slots 1 and 5 and path 2
    in slot 6 (the target's resident records). Returns the files written."""
    from pathlib import Path

    from kit.binary import i32
    from kit.payloads.actors import cact_payload, model_slots

    seeds = Path(root) / "tests/fuzz/corpus/actor_chunk_fuzz"
    seeds.mkdir(parents=True, exist_ok=True)
    written = []
    for name, definition in fuzz_seed_units().items():
        slots = [*model_slots(1), projectile(1), path_slot(2)]
        if definition.type == ESCORT_UNIT:
            slots = [*model_slots(1), path_slot(2)]
        path = seeds / name
        path.write_bytes(i32(1) + bytes([1]) + cact_payload(1, slots, definition))
        written.append(str(path))
    return written


if __name__ == "__main__":
    import sys

    for p in write_fixtures(sys.argv[1] if len(sys.argv) > 1 else "."):
        print(p)
