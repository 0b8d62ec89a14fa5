"""The kit's "Cact" definition builders against the game's own headers.

The game names the offset of each word of a type's definition in its
headers (world/units/*.h, world/rail/*.h, world/objects/actordef.h); the
kit writes the same words as positional lists. Here each builder is given
a distinct marker for each of its fields, and the word at each offset the
header names must be that field's marker. The offsets are read from the
headers' text, so a field moved on either side fails here.
"""

import re
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.binary import read_i32
from kit.payloads import actors, ground, standing, tunnel, units
from kit.payloads.actors import ActorDef

ROOT = Path(__file__).resolve().parents[2]
# `constexpr uint32_t NAME = 0x3c;`: the offsets (and the definitions'
# sizes); counts and slots are written in decimal, other types elsewhere.
OFFSET_LINE = re.compile(r"^\s*constexpr\s+uint32_t\s+(\w+)\s*=\s*(0x[0-9A-Fa-f]+)\s*;", re.MULTILINE)
UNIT_HEADERS = "world/units"
RAIL_HEADERS = "world/rail"
ACTOR_HEADER = "world/objects/actordef.h"
SIZE_SUFFIX = "_DEF_BYTES"
ONE = 1 << 16
ANGLES = 4096


def header_offsets(relative: str) -> dict[str, int]:
    text = (ROOT / relative).read_text(encoding="utf-8")
    return {name: int(value, 16) for name, value in OFFSET_LINE.findall(text)}


def field_names(relative: str) -> set[str]:
    """The field offsets a header names: its `*_DEF_*` words, and every
    hex word of the rail headers (their fields are named without it);
    not the sizes."""
    names = header_offsets(relative)
    rail = relative.startswith(RAIL_HEADERS)
    return {n for n in names if (rail or "_DEF_" in n) and not n.endswith(SIZE_SUFFIX)}


class Markers:
    """Hands out a distinct word for each field and notes it at the
    header constant (and word after it) where it must land. Each method
    answers the argument that makes the builder store that word."""

    FIRST = 0x11  # above the small words (0, 1, 2) the builders put in fixed places

    def __init__(self) -> None:
        self.expected: dict[tuple[str, int], int] = {}
        self._used: set[int] = set()

    def fresh(self, step: int = 1, below: int = 1 << 30) -> int:
        value = -(-self.FIRST // step) * step
        while value in self._used:
            value += step
        if value >= below:
            raise ValueError("no marker left below the limit")
        self._used.add(value)
        return value

    def expect(self, name: str, word: int, at: int = 0) -> None:
        if (name, at) in self.expected:
            raise ValueError(f"{name} + {at} expected twice")
        self.expected[(name, at)] = word

    def word(self, name: str, at: int = 0, step: int = 1, below: int = 1 << 30) -> int:
        value = self.fresh(step, below)
        self.expect(name, value, at)
        return value

    def angle(self, name: str) -> int:
        return self.word(name, below=ANGLES)

    def fixed(self, name: str) -> float:
        """A 16.16 argument (`fixed`) stored as the marker."""
        return self.word(name) / ONE

    def speed(self, name: str) -> float:
        """A units-a-tick argument stored x64 (`units.speed`)."""
        return self.word(name) / (64 * ONE)

    def words(self, name: str, count: int) -> list[int]:
        return [self.word(name, at=k) for k in range(count)]

    def gun_def(self, name: str, burst: bool = False) -> ground.GunDef:
        w = self.words(name, 6 if burst else 4)
        return ground.GunDef(*w)


def _flyer(m: Markers) -> ActorDef:
    return units.flyer(units.GUARD_FLYER, (0, 0, 0), steer_gain=m.speed("FLYER_DEF_STEER_GAIN"),
                       top_speed=m.speed("FLYER_DEF_SPEED"), shot_travel=m.fixed("FLYER_DEF_SHOT_TRAVEL"),
                       shot_period=m.word("FLYER_DEF_SHOT_PERIOD"), hit_points=m.word("FLYER_DEF_HIT_POINTS"))


def _sleeper(m: Markers) -> ActorDef:
    return units.sleeper((0, 0, 0), steer_gain=m.speed("FLYER_DEF_STEER_GAIN"), top_speed=m.speed("FLYER_DEF_SPEED"),
                         shot_travel=m.fixed("FLYER_DEF_SHOT_TRAVEL"), shot_period=m.word("FLYER_DEF_SHOT_PERIOD"),
                         hit_points=m.word("FLYER_DEF_HIT_POINTS"), height=m.fixed("SLEEPER_DEF_HEIGHT"),
                         heading=m.angle("SLEEPER_DEF_HEADING"))


def _slot_raider(m: Markers) -> ActorDef:
    return units.slot_raider((0, 0, 0), steer_gain=m.speed("FLYER_DEF_STEER_GAIN"),
                             top_speed=m.speed("FLYER_DEF_SPEED"), shot_travel=m.fixed("FLYER_DEF_SHOT_TRAVEL"),
                             shot_period=m.word("FLYER_DEF_SHOT_PERIOD"), hit_points=m.word("FLYER_DEF_HIT_POINTS"),
                             aim_mode=m.word("RAIDER_DEF_AIM_MODE"), slot=m.word("RAIDER_DEF_SLOT"))


def _gunship(m: Markers) -> ActorDef:
    return units.gunship((0, 0, 0), steer_gain=m.speed("GUNSHIP_DEF_STEER_GAIN"),
                         top_speed=m.speed("GUNSHIP_DEF_SPEED"), hit_points=m.word("GUNSHIP_DEF_HIT_POINTS"),
                         anim_period=m.word("GUNSHIP_DEF_ANIM"), anim_mode=m.word("GUNSHIP_DEF_ANIM", at=1),
                         gun=m.words("GUNSHIP_DEF_GUN", 4))


def _path_vehicle(tilted: bool):
    def build(m: Markers) -> ActorDef:
        return units.path_vehicle((0, 0, 0), top_speed=m.speed("PATH_VEHICLE_DEF_SPEED"),
                                  gun_range=m.fixed("PATH_VEHICLE_DEF_RANGE"), pause=m.word("PATH_VEHICLE_DEF_PAUSE"),
                                  hit_points=m.word("PATH_VEHICLE_DEF_HIT_POINTS"),
                                  height=m.fixed("PATH_VEHICLE_DEF_HEIGHT"),
                                  frame_distance=m.fixed("PATH_VEHICLE_DEF_FRAME_DISTANCE"), tilted=tilted)
    return build


def _morph(gunner: bool):
    def build(m: Markers) -> ActorDef:
        fields = dict(top_speed=m.speed("MORPH_DEF_SPEED"), hit_points=m.word("MORPH_DEF_HIT_POINTS"),
                      hit_points_after=m.word("MORPH_DEF_HIT_POINTS_AFTER"), height=m.fixed("MORPH_DEF_HEIGHT"),
                      check_period=m.word("MORPH_DEF_CHECK_PERIOD"), lod_after=m.fixed("MORPH_DEF_LOD_AFTER"),
                      speed_after=m.speed("MORPH_DEF_SPEED_AFTER"))
        if gunner:
            fields.update(gun=m.words("MORPH_GUNNER_DEF_GUN", 4), shot_damage=m.word("MORPH_GUNNER_DEF_DAMAGE"))
        return units.morph_vehicle((0, 0, 0), **fields)
    return build


def _tumbler(m: Markers) -> ActorDef:
    # The rates are given in angle units a tick and stored x64.
    rates = []
    for name in ("TUMBLER_DEF_YAW_RATE", "TUMBLER_DEF_ROLL_RATE", "TUMBLER_DEF_PITCH_RATE"):
        rates.append(m.word(name, step=64) // 64)
    return units.tumbler((0, 0, 0), top_speed=m.speed("TUMBLER_DEF_SPEED"), height=m.fixed("TUMBLER_DEF_HEIGHT"),
                         rates=tuple(rates), anim_period=m.word("TUMBLER_DEF_ANIM"),
                         anim_mode=m.word("TUMBLER_DEF_ANIM", at=1), gun=m.words("TUMBLER_DEF_GUN", 4),
                         shot_damage=m.word("TUMBLER_DEF_DAMAGE"))


def _escort(m: Markers) -> ActorDef:
    return units.escort((0, 0, 0), hit_points=m.word("ESCORT_DEF_HIT_POINTS"), top_speed=m.speed("ESCORT_DEF_SPEED"),
                        vertical_speed=m.speed("ESCORT_DEF_VERTICAL_SPEED"), height=m.fixed("ESCORT_DEF_HEIGHT"),
                        sunk_height=m.fixed("ESCORT_DEF_SUNK_HEIGHT"),
                        stop_interval=m.word("ESCORT_DEF_STOP_INTERVAL"),
                        wait=m.word("ESCORT_DEF_WAIT", step=1024) // 1024,  # ticks, stored x1024
                        anim_period=m.word("ESCORT_DEF_ANIM"), slot=m.word("ESCORT_DEF_SLOT"))


def _hover_raider(m: Markers) -> ActorDef:
    return units.hover_raider((0, 0, 0), hit_points=m.word("HOVER_RAIDER_DEF_HIT_POINTS"),
                              height=m.fixed("HOVER_RAIDER_DEF_HEIGHT"), gun=m.words("HOVER_RAIDER_DEF_GUN", 4),
                              open_time=m.word("HOVER_RAIDER_DEF_OPEN_TIME"),
                              fire_duration=m.word("HOVER_RAIDER_DEF_FIRE_DURATION"),
                              repeats=m.word("HOVER_RAIDER_DEF_ATTACKS"),
                              attack_distance=m.fixed("HOVER_RAIDER_DEF_ATTACK_DISTANCE"))


def _hover_chaser(m: Markers) -> ActorDef:
    m.expect("HOVER_CHASER_DEF_UPRIGHT", 1)
    return units.hover_chaser((0, 0, 0), acceleration=m.speed("HOVER_CHASER_DEF_ACCELERATION"),
                              top_speed=m.speed("HOVER_CHASER_DEF_SPEED"),
                              hit_points=m.word("HOVER_CHASER_DEF_HIT_POINTS"), upright=True,
                              height=m.fixed("HOVER_CHASER_DEF_HEIGHT"), leash=m.fixed("HOVER_CHASER_DEF_LEASH"),
                              gun=m.words("HOVER_CHASER_DEF_GUN", 4), shot_damage=m.word("HOVER_CHASER_DEF_DAMAGE"),
                              aim_mode=m.word("HOVER_CHASER_DEF_AIM_MODE"))


def _ground(type_: int, tail: list[int]) -> ActorDef:
    return ground.ground_def(type_, 0, 0, tail)


def _dipper(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_DIPPER, ground.dipper(
        speed=m.word("DIPPER_DEF_SPEED"), dip_speed=m.word("DIPPER_DEF_DIP_SPEED"), height=m.word("DIPPER_DEF_HEIGHT"),
        hit_points=m.word("DIPPER_DEF_HIT_POINTS"), cycle_time=m.word("DIPPER_DEF_CYCLE_TIME"),
        run_up=m.word("DIPPER_DEF_RUN_UP"), yaw=m.word("DIPPER_DEF_YAW")))


def _straight(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_STRAIGHT_MOVER, ground.straight_mover(
        speed=m.word("STRAIGHT_DEF_SPEED"), hit_points=m.word("STRAIGHT_DEF_HIT_POINTS"),
        altitude=m.word("STRAIGHT_DEF_ALTITUDE"), yaw=m.word("STRAIGHT_DEF_YAW")))


def _bouncer(m: Markers) -> ActorDef:
    # One word holds the height (its high bits) and the start heading (its low 12).
    height, heading = m.fresh(step=ANGLES), m.fresh(below=ANGLES)
    m.expect("BOUNCER_DEF_START", height | heading)
    return _ground(ground.TYPE_BOUNCER, ground.bouncer(
        fall=m.word("BOUNCER_DEF_FALL"), speed=m.word("BOUNCER_DEF_SPEED"), gun_range=m.word("BOUNCER_DEF_GUN_RANGE"),
        shot_period=m.word("BOUNCER_DEF_SHOT_PERIOD"), hit_points=m.word("BOUNCER_DEF_HIT_POINTS"), heading=heading,
        height=height, tumble=m.word("BOUNCER_DEF_TUMBLE")))


def _pacer(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_COURSE_PACER, ground.course_pacer(
        hit_points=m.word("PACER_DEF_HIT_POINTS"), height=m.word("PACER_DEF_HEIGHT"), yaw=m.word("PACER_DEF_YAW"),
        yaw_rate=m.word("PACER_DEF_YAW_RATE"), roll_rate=m.word("PACER_DEF_ROLL_RATE"),
        pitch_rate=m.word("PACER_DEF_PITCH_RATE"), anim_period=m.word("PACER_DEF_ANIM"),
        anim_mode=m.word("PACER_DEF_ANIM", at=1), gun=m.gun_def("PACER_DEF_GUN"),
        shot_damage=m.word("PACER_DEF_SHOT_DAMAGE"), aim_mode=m.word("PACER_DEF_AIM_MODE")))


def _popup(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_POPUP_TURRET, ground.popup_turret(
        hit_points=m.word("POPUP_DEF_HIT_POINTS"), height=m.word("POPUP_DEF_HEIGHT"),
        ticks_per_frame=m.word("POPUP_DEF_TICKS_PER_FRAME"), heading=m.word("POPUP_DEF_HEADING"),
        time_up=m.word("POPUP_DEF_TIME_UP"), gun=m.gun_def("POPUP_DEF_GUN")))


def _spin(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_SPIN_TURRET, ground.spin_turret(
        hit_points=m.word("SPIN_DEF_HIT_POINTS"), height=m.word("SPIN_DEF_HEIGHT"),
        spin_speed=m.word("SPIN_DEF_SPEED"), gun=m.gun_def("SPIN_DEF_GUN", burst=True),
        shot_damage=m.word("SPIN_DEF_SHOT_DAMAGE")))


def _sector(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_SECTOR_GUN, ground.sector_gun(
        hit_points=m.word("SECTOR_DEF_HIT_POINTS"), height=m.word("SECTOR_DEF_HEIGHT"), yaw=m.word("SECTOR_DEF_YAW"),
        gun=m.gun_def("SECTOR_DEF_GUN", burst=True), shot_damage=m.word("SECTOR_DEF_SHOT_DAMAGE")))


def _tracking(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_TRACKING_TURRET, ground.tracking_turret(
        sweep_rate=m.word("TRACKING_DEF_SWEEP_RATE"), hit_points=m.word("TRACKING_DEF_HIT_POINTS"),
        height=m.word("TRACKING_DEF_HEIGHT"), fire_floor=m.word("TRACKING_DEF_FIRE_FLOOR"),
        anim_period=m.word("TRACKING_DEF_ANIM"), anim_mode=m.word("TRACKING_DEF_ANIM", at=1),
        gun=m.gun_def("TRACKING_DEF_GUN")))


def _slot_turret(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_SLOT_TURRET, ground.slot_turret(
        hit_points=m.word("SLOT_TURRET_DEF_HIT_POINTS"), heading=m.word("SLOT_TURRET_DEF_HEADING"),
        height=m.word("SLOT_TURRET_DEF_HEIGHT"), turning=m.word("SLOT_TURRET_DEF_TURNING", below=256),
        gun=m.gun_def("SLOT_TURRET_DEF_GUN"), aim_mode=m.word("SLOT_TURRET_DEF_AIM_MODE"),
        slot=m.word("SLOT_TURRET_DEF_SLOT")))


def _flak(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_FLAK_BATTERY, ground.flak_battery(
        hit_points=m.word("FLAK_DEF_HIT_POINTS"), height=m.word("FLAK_DEF_HEIGHT"), facing=m.word("FLAK_DEF_FACING"),
        fire_yaw=m.word("FLAK_DEF_FIRE_YAW"), gun=m.gun_def("FLAK_DEF_GUN"),
        shot_damage=m.word("FLAK_DEF_SHOT_DAMAGE"), firing_time=m.word("FLAK_DEF_FIRING_TIME")))


def _prop(m: Markers) -> ActorDef:
    return _ground(ground.TYPE_INERT_PROP, ground.inert_prop(
        hit_points=m.word("PROP_DEF_HIT_POINTS"), height=m.word("PROP_DEF_HEIGHT"),
        anim_period=m.word("PROP_DEF_ANIM"), anim_mode=m.word("PROP_DEF_ANIM", at=1)))


def _item_fields(m: Markers, yaw: bool) -> dict:
    fields = dict(spin=m.fixed("ITEM_DEF_SPIN"), hit_points=m.word("ITEM_DEF_HIT_POINTS"),
                  height=m.fixed("ITEM_DEF_HEIGHT"))
    if yaw:
        fields["yaw"] = m.word("ITEM_DEF_YAW")
    else:
        m.expect("ITEM_DEF_YAW", 0)
    return fields


def _pickup(m: Markers) -> ActorDef:
    return standing.pickup((0, 0, 0), objective=1, radius=m.fixed("ITEM_DEF_RADIUS"), **_item_fields(m, yaw=True))


def _depot(m: Markers) -> ActorDef:
    # The two words weapon_pickup is handed but ignores stay 0.
    m.expect("DEPOT_DEF_MISSILE_EXTRA", 0, at=0)
    m.expect("DEPOT_DEF_MISSILE_EXTRA", 0, at=1)
    return standing.supply_depot((0, 0, 0), radius=m.fixed("ITEM_DEF_RADIUS"),
                                 stocks=tuple(m.words("DEPOT_DEF_SUPPLY", 4)), missiles=m.word("DEPOT_DEF_MISSILES"),
                                 refills=m.word("DEPOT_DEF_REFILLS"), missile_type=m.word("DEPOT_DEF_MISSILE_TYPE"),
                                 missile_speed=m.word("DEPOT_DEF_MISSILE_SPEED"),
                                 missile_damage=m.word("DEPOT_DEF_MISSILE_DAMAGE"),
                                 missile_reload=m.word("DEPOT_DEF_MISSILE_RELOAD"), **_item_fields(m, yaw=False))


def _switch(m: Markers) -> ActorDef:
    return standing.objective_switch((0, 0, 0), objective=1, hit_points=m.word("SWITCH_DEF_HIT_POINTS"),
                                     height=m.fixed("SWITCH_DEF_HEIGHT"), lod_after=m.word("SWITCH_DEF_LOD_AFTER"),
                                     hit_points_after=m.word("SWITCH_DEF_HIT_POINTS_AFTER"),
                                     yaw=m.word("SWITCH_DEF_YAW"))


def _scenery(m: Markers) -> ActorDef:
    return standing.scenery((0, 0, 0), hit_points=m.word("SCENERY_DEF_HIT_POINTS"), yaw=m.word("SCENERY_DEF_YAW"))


def _tractor(path: bool):
    def build(m: Markers) -> ActorDef:
        fields = dict(pull_word=m.word("TRACTOR_DEF_PULL_WORD"), pull_range=m.fixed("TRACTOR_DEF_PULL_RANGE"),
                      pull_factor=m.word("TRACTOR_DEF_PULL_FACTOR"), gun=tuple(m.words("TRACTOR_DEF_GUN", 4)),
                      hit_points=m.word("TRACTOR_DEF_HIT_POINTS"), height=m.fixed("TRACTOR_DEF_HEIGHT"),
                      yaw=m.word("TRACTOR_DEF_YAW"), anim=tuple(m.words("TRACTOR_DEF_ANIM", 2)))
        if path:
            # Given in units a tick: 16.16 first, then x64.
            fields["speed"] = m.word("PATH_TRACTOR_DEF_SPEED", step=64) // 64 / ONE
        return standing.tractor((0, 0, 0), **fields)
    return build


def _well(m: Markers) -> ActorDef:
    m.expect("WELL_DEF_FLAGS", standing.WELL_ACTIVE)
    return standing.gravity_well((0, 0, 0), well_range=m.fixed("WELL_DEF_RANGE"), strength=m.word("WELL_DEF_STRENGTH"),
                                 active=True, hit_points=m.word("WELL_DEF_HIT_POINTS"), yaw=m.word("WELL_DEF_YAW"))


def _hive(m: Markers) -> ActorDef:
    return standing.drone_hive((0, 0, 0), stock=m.word("HIVE_DEF_STOCK"),
                               attack_range=m.fixed("HIVE_DEF_ATTACK_RANGE"),
                               run_length=m.fixed("HIVE_DEF_RUN_LENGTH"),
                               zigzag=(m.word("HIVE_DEF_ZIGZAG_BASE"), m.word("HIVE_DEF_ZIGZAG_MASK")),
                               hit_points=m.word("HIVE_DEF_HIT_POINTS"), height=m.fixed("HIVE_DEF_HEIGHT"))


def _item_wait(m: Markers) -> ActorDef:
    delay = m.fresh()
    m.expect("TRIGGER_DEF_WORD_B", delay * 1024)  # the delay is stored x1024
    return standing.item_wait(m.word("TRIGGER_DEF_WORD_A"), delay)


def _proximity(m: Markers) -> ActorDef:
    return standing.proximity_trigger((0, 0, 0), radius=m.fixed("TRIGGER_DEF_WORD_A"))


def _arrival(m: Markers) -> ActorDef:
    return standing.arrival_trigger((0, 0, 0), reach=m.fixed("TRIGGER_DEF_WORD_A"), slot=m.word("TRIGGER_DEF_WORD_B"))


def _sky_placer(m: Markers) -> ActorDef:
    return standing.sky_placer(azimuth=m.word("TRIGGER_DEF_WORD_A"), elevation=m.word("TRIGGER_DEF_WORD_B"))


def _gate(m: Markers) -> ActorDef:
    return tunnel.gate_def((0.0, 0.0, 0.0), facing=m.angle("RAIL_GATE_FACING"), hit_value=m.word("RAIL_GATE_HIT_VALUE"),
                           path_id=m.word("RAIL_GATE_PATH_ID"))


def _rail_fields(m: Markers) -> dict:
    return dict(section=m.word("RAIL_UNIT_SECTION"), path_id=m.word("RAIL_UNIT_PATH_ID"),
                hit_points=m.word("RAIL_UNIT_HIT_POINTS"), radar_colour=m.word("RAIL_UNIT_RADAR_COLOUR"))


def _rail_unit(m: Markers) -> ActorDef:
    gun = tunnel.Gun(range_sections=m.word("RAIL_UNIT_GUN_RANGE"), damage=m.word("RAIL_UNIT_SHOT_DAMAGE"),
                     period=m.word("RAIL_UNIT_GUN_PERIOD"))
    return tunnel.rail_unit_def(ring_position=m.word("RAIL_UNIT_RING_POSITION"), facing=m.word("RAIL_UNIT_FACING"),
                                frame_period=m.word("RAIL_UNIT_FRAME_PERIOD"), anim_mode=m.word("RAIL_UNIT_ANIM_MODE"),
                                ping_pong=m.word("RAIL_UNIT_PING_PONG"), gun=gun, **_rail_fields(m))


def _moving_unit(m: Markers) -> ActorDef:
    sway = tunnel.Sway(rate=m.word("MOVING_UNIT_SWAY_RATE"), amplitude=m.fixed("MOVING_UNIT_SWAY_AMPLITUDE"),
                       side_factor=m.word("MOVING_UNIT_SIDE_FACTOR"), side_offset=m.word("MOVING_UNIT_SIDE_OFFSET"),
                       up_factor=m.word("MOVING_UNIT_UP_FACTOR"), up_offset=m.word("MOVING_UNIT_UP_OFFSET"))
    return tunnel.moving_unit_def(speed=m.word("MOVING_UNIT_SPEED"), travel=m.word("MOVING_UNIT_TRAVEL"),
                                  trigger=m.word("MOVING_UNIT_TRIGGER"), yaw=m.word("RAIL_UNIT_FACING"), sway=sway,
                                  **_rail_fields(m))


def _actor(m: Markers) -> ActorDef:
    return ActorDef(type=m.word("ACTOR_DEF_TYPE"), position=tuple(m.words("ACTOR_DEF_POSITION", 3)),
                    objective=m.word("ACTOR_DEF_OBJECTIVE"), lod=m.word("ACTOR_DEF_LOD_DISTANCE"),
                    wreck_lod=m.word("ACTOR_DEF_WRECK_LOD_DISTANCE"), flags=m.word("ACTOR_DEF_FLAGS"),
                    score=m.word("ACTOR_DEF_SCORE"), radar=m.word("ACTOR_DEF_RADAR_COLOUR"),
                    tail=[m.word("ACTOR_DEF_TYPE_WORDS")])


def _h(name: str) -> str:
    return f"{UNIT_HEADERS}/{name}.h"


def _rail(name: str) -> str:
    return f"{RAIL_HEADERS}/{name}.h"


# (what, the headers naming its words, the builder given markers, the
# header's size of its definition or None)
BUILDERS = [
    ("guard flyer", [_h("flyer")], _flyer, None),
    ("sleeper", [_h("flyer")], _sleeper, None),
    ("slot raider", [_h("flyer")], _slot_raider, None),
    ("gunship", [_h("flyer")], _gunship, None),
    ("path vehicle", [_h("path_vehicle")], _path_vehicle(tilted=False), None),
    ("tilted path vehicle", [_h("path_vehicle")], _path_vehicle(tilted=True), None),
    ("morphing vehicle", [_h("path_vehicle")], _morph(gunner=False), None),
    ("morphing gunner", [_h("path_vehicle")], _morph(gunner=True), None),
    ("tumbler", [_h("path_vehicle")], _tumbler, None),
    ("escort", [_h("escort")], _escort, None),
    ("hover raider", [_h("hover")], _hover_raider, None),
    ("hover chaser", [_h("hover")], _hover_chaser, None),
    ("dipper", [_h("mover")], _dipper, "DIPPER_DEF_BYTES"),
    ("straight mover", [_h("mover")], _straight, "STRAIGHT_DEF_BYTES"),
    ("bouncer", [_h("mover")], _bouncer, "BOUNCER_DEF_BYTES"),
    ("course pacer", [_h("mover")], _pacer, "PACER_DEF_BYTES"),
    ("pop-up turret", [_h("turret")], _popup, "POPUP_DEF_BYTES"),
    ("spinning turret", [_h("turret")], _spin, "SPIN_DEF_BYTES"),
    ("sector gun", [_h("turret")], _sector, "SECTOR_DEF_BYTES"),
    ("tracking turret", [_h("turret")], _tracking, "TRACKING_DEF_BYTES"),
    ("slot turret", [_h("turret")], _slot_turret, "SLOT_TURRET_DEF_BYTES"),
    ("flak battery", [_h("turret")], _flak, "FLAK_DEF_BYTES"),
    ("inert prop", [_h("turret")], _prop, "PROP_DEF_BYTES"),
    ("pick-up", [_h("item")], _pickup, None),
    ("supply depot", [_h("item")], _depot, None),
    ("objective switch", [_h("item")], _switch, None),
    ("scenery", [_h("scenery")], _scenery, None),
    ("tractor", [_h("tractor")], _tractor(path=False), None),
    ("path tractor", [_h("tractor")], _tractor(path=True), None),
    ("gravity well", [_h("tractor")], _well, None),
    ("drone hive", [_h("hive")], _hive, None),
    ("item wait", [_h("trigger")], _item_wait, None),
    ("proximity trigger", [_h("trigger")], _proximity, None),
    ("arrival trigger", [_h("trigger")], _arrival, None),
    ("sky placer", [_h("trigger")], _sky_placer, None),
    ("rail gate", [_rail("rail_gate")], _gate, "RAIL_GATE_DEF_BYTES"),
    ("rail unit", [_rail("rail_unit")], _rail_unit, "RAIL_UNIT_DEF_BYTES"),
    ("moving unit", [_rail("rail_unit"), _rail("moving_unit")], _moving_unit, "MOVING_UNIT_DEF_BYTES"),
    ("actor", [ACTOR_HEADER], _actor, None),
]


def _offsets_of(headers: list[str]) -> dict[str, int]:
    out: dict[str, int] = {}
    for h in headers:
        out.update(header_offsets(h))
    return out


class TailOffsets(unittest.TestCase):
    def test_the_headers_name_offsets(self):
        # A header whose lines no longer match would check nothing.
        for _, headers, _, _ in BUILDERS:
            for h in headers:
                with self.subTest(header=h):
                    self.assertTrue(field_names(h), f"no offsets read from {h}")

    def test_every_field_lands_at_its_header_offset(self):
        for what, headers, build, size in BUILDERS:
            with self.subTest(builder=what):
                offsets = _offsets_of(headers)
                markers = Markers()
                data = build(markers).encode()
                for (name, at), word in sorted(markers.expected.items()):
                    self.assertIn(name, offsets, f"{what}: {name} is not in {', '.join(headers)}")
                    offset = offsets[name] + 4 * at
                    self.assertLessEqual(offset + 4, len(data), f"{what}: {name} + {at} beyond the definition")
                    self.assertEqual(read_i32(data, offset), word,
                                     f"{what}: {name} + {at} (offset {offset:#x}) does not hold its field")
                if size is not None:
                    self.assertEqual(len(data), offsets[size], f"{what}: the definition is not {size} long")

    def test_every_header_field_is_written_by_a_builder(self):
        checked = {name for _, headers, build, _ in BUILDERS for name, _ in self._expected(build)}
        headers = sorted({h for _, hs, _, _ in BUILDERS for h in hs} |
                         {str(p.relative_to(ROOT)) for folder in (UNIT_HEADERS, RAIL_HEADERS)
                          for p in (ROOT / folder).glob("*.h")})
        for h in headers:
            with self.subTest(header=h):
                self.assertEqual(sorted(field_names(h) - checked), [], f"fields of {h} no kit builder is checked on")

    def test_the_kits_own_constants_agree(self):
        rail_gate = header_offsets(_rail("rail_gate"))
        rail_unit = header_offsets(_rail("rail_unit"))
        moving = header_offsets(_rail("moving_unit"))
        actor = header_offsets(ACTOR_HEADER)
        self.assertEqual(tunnel.GATE_DEF_BYTES, rail_gate["RAIL_GATE_DEF_BYTES"])
        self.assertEqual(tunnel.UNIT_DEF_BYTES, rail_unit["RAIL_UNIT_DEF_BYTES"])
        self.assertEqual(tunnel.MOVING_DEF_BYTES, moving["MOVING_UNIT_DEF_BYTES"])
        for kit_name, name in (("DEF_TYPE", "ACTOR_DEF_TYPE"), ("DEF_POSITION", "ACTOR_DEF_POSITION"),
                               ("DEF_OBJECTIVE", "ACTOR_DEF_OBJECTIVE"), ("DEF_LOD", "ACTOR_DEF_LOD_DISTANCE"),
                               ("DEF_WRECK_LOD", "ACTOR_DEF_WRECK_LOD_DISTANCE"), ("DEF_FLAGS", "ACTOR_DEF_FLAGS"),
                               ("DEF_SCORE", "ACTOR_DEF_SCORE"), ("DEF_RADAR", "ACTOR_DEF_RADAR_COLOUR"),
                               ("DEF_TYPE_WORDS", "ACTOR_DEF_TYPE_WORDS")):
            with self.subTest(constant=kit_name):
                self.assertEqual(getattr(actors, kit_name), actor[name])

    @staticmethod
    def _expected(build) -> list[tuple[str, int]]:
        markers = Markers()
        build(markers)
        return list(markers.expected)


if __name__ == "__main__":
    unittest.main()
