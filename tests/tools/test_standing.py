import unittest

import kitpath  # noqa: F401

from kit.binary import read_i32
from kit.payloads import standing as s
from kit.flight import player_flight
from kit.missions import Mission
from kit.missions.flight import FLIGHT_COURSE, flight_landscape
from kit.payloads.actors import cact, fixed
from kit.payloads.control import cnot, zrst
from kit.payloads.model_library import ball
from kit.payloads.models import cobj
from kit.payloads.terrain import cptc
from kit.walk import walk_mission

ORIGIN = (0, 0, 0)
NEVER = 0x7FFFFFFF
MODEL = 330


def word(definition, offset: int) -> int:
    return read_i32(definition.encode(), offset)


class StandingDefs(unittest.TestCase):
    def test_each_type_puts_its_words_where_the_game_reads_them(self):
        # (definition, {offset: word}) by the types' tables.
        cases = [
            (s.pickup(ORIGIN, 9, 0.5, height=0.25, hit_points=4, yaw=7, spin=2.0),
             {0x00: 41, 0x24: 9, 0x3C: 7, 0x40: fixed(2.0), 0x44: 4, 0x48: fixed(0.25), 0x4C: fixed(0.5)}),
            (s.supply_depot(ORIGIN, 1.0, (1, 2, 3, 4), 5, 6, missile_type=7, missile_speed=8, missile_damage=9,
                            missile_reload=10),
             {0x00: 29, 0x4C: fixed(1.0), 0x50: 1, 0x54: 2, 0x58: 3, 0x5C: 4, 0x60: 5, 0x64: 6, 0x68: 7, 0x6C: 8,
              0x70: 9, 0x7C: 10}),
            (s.item_wait(9, delay_ticks=3), {0x00: 15, 0x24: 9, 0x28: 3 << 10}),
            (s.proximity_trigger(ORIGIN, 2.0), {0x00: 45, 0x24: fixed(2.0)}),
            (s.arrival_trigger(ORIGIN, 1.5, 4), {0x00: 48, 0x24: fixed(1.5), 0x28: 4}),
            (s.sky_placer(0x100, 0x80), {0x00: 18, 0x24: 0x100, 0x28: 0x80}),
            (s.objective_switch(ORIGIN, 5, hit_points=2, height=1.0, lod_after=3, hit_points_after=8, yaw=0x400),
             {0x00: 49, 0x24: 5, 0x38: 0x400, 0x3C: 2, 0x40: fixed(1.0), 0x44: 3, 0x48: 8}),
            (s.scenery(ORIGIN, hit_points=6, yaw=0x200), {0x00: 13, 0x38: 0x200, 0x3C: 6}),
            (s.tractor(ORIGIN, 2, 3.0, 100, gun=(11, 12, 13, 14), hit_points=5, height=0.5, yaw=0x300, anim=(15, 16)),
             {0x00: 33, 0x3C: 5, 0x40: fixed(0.5), 0x44: 0x300, 0x48: 15, 0x4C: 16, 0x50: 11, 0x5C: 14, 0x60: 2,
              0x64: fixed(3.0), 0x68: 100}),
            (s.tractor(ORIGIN, 0, 3.0, 100, speed=0.125), {0x00: 2, 0x6C: fixed(0.125) * 64}),
            (s.drone_hive(ORIGIN, 3, 6.0, run_length=2.5, zigzag=(10, 7), hit_points=9, height=0.75, radar=0x1F),
             {0x00: 5, 0x38: 0x1F, 0x4C: 9, 0x50: fixed(0.75), 0x5C: 3, 0x64: 10, 0x68: 7, 0x70: fixed(2.5),
              0x74: fixed(6.0)}),
            (s.gravity_well(ORIGIN, 4.0, -200, yaw=0x100), {0x00: 37, 0x38: 0x100, 0x40: 2, 0x44: fixed(4.0),
                                                           0x48: -200}),
        ]
        for definition, words in cases:
            for offset, value in words.items():
                self.assertEqual(word(definition, offset), value, (definition.type, hex(offset)))

    def test_a_hive_carries_its_drones_model_in_slot_six(self):
        self.assertEqual(s.hive_slots(7, 8)[1], ("Cobj", 7))
        self.assertEqual(s.hive_slots(7, 8)[6], ("Cobj", 8))

    def test_the_demo_units_count_their_actors(self):
        units = [r for r in [*s.demo_standing_units(), *s.demo_standing_late_units()] if r.tag == "Cact"]
        kinds = [read_i32(r.payload, r.payload.index(b"tACT") + 12) for r in units]
        actors = [k for k in kinds if k not in (15, 18, 45, 48)]
        self.assertEqual(len(actors), s.demo_standing_vars()[13])


def flight_with(*units) -> Mission:
    """The flight course of kit.missions.flight (along x = 12, flown from
    z = 11 to the finish at z = 15) with `units` ((record id, slots, def,
    unload) each) after the record that starts play."""
    terrain = flight_landscape()
    flight = player_flight(terrain, FLIGHT_COURSE)
    records = [cnot(expiry=NEVER), cptc(terrain), cobj(MODEL, ball(), expiry=NEVER), *flight, zrst(expiry=NEVER)]
    records += [cact(rid, slots, d, expiry=NEVER, unload=unload) for rid, slots, d, unload in units]
    return Mission("t", "", records)


def at(x: float, z: float) -> tuple[int, int, int]:
    return (fixed(x), 0, fixed(z))


def var(walk, v: int) -> int:
    return walk.player_vars[5 + v]


class StandingWalk(unittest.TestCase):
    def test_a_pickup_on_the_course_sets_off_one_item_wait(self):
        walk = walk_mission(flight_with(
            (1, s.unit_slots(MODEL), s.pickup(at(12.0, 12.0), objective=9, radius=0.5), "? 1 + 0 !"),
            (2, [], s.item_wait(9, delay_ticks=10), "? 1 + 21 !"),
            (3, [], s.item_wait(9), "? 1 + 22 !"),
        ))
        self.assertEqual(walk.result, 0)
        # The pick-up and the first wait fire (argument 1); the second goes
        # at the shut-down (argument 0); the item is consumed.
        self.assertEqual([var(walk, v) for v in (0, 21, 22, 19)], [2, 2, 1, -1])

    def test_a_pickup_is_taken_inside_its_radius_only(self):
        cases = [(12.0, 0.5, 9), (12.4, 0.5, 9), (12.6, 0.5, 0), (13.0, 0.9, 0), (13.0, 1.1, 9)]
        for x, radius, last in cases:
            with self.subTest(x=x, radius=radius):
                walk = walk_mission(flight_with(
                    (1, s.unit_slots(MODEL), s.pickup(at(x, 13.0), objective=9, radius=radius), "")))
                self.assertEqual(var(walk, 19), last)

    def test_an_item_wait_for_another_item_leaves_it(self):
        walk = walk_mission(flight_with(
            (1, s.unit_slots(MODEL), s.pickup(at(12.0, 12.0), objective=9, radius=0.5), ""),
            (2, [], s.item_wait(8), "? 1 + 21 !"),
        ))
        self.assertEqual([var(walk, v) for v in (19, 21)], [9, 1])

    def test_actors_count_with_their_model_and_root_types_without_one(self):
        walk = walk_mission(flight_with(
            (1, s.unit_slots(MODEL), s.beacon(at(20.0, 20.0)), ""),
            (2, s.unit_slots(MODEL + 1), s.gravity_well(at(20.0, 20.0), 1.0, 5), ""),  # no such model
            (3, [], s.arrival_trigger(at(20.0, 20.0), 0.5, 0), "? 0 = 25 !"),
            (4, [], s.sky_placer(0, 0x100), ""),
        ))
        # One actor counted; the trigger, which never fires here, goes at
        # the shut-down.
        self.assertEqual([var(walk, v) for v in (13, 25)], [1, 1])


if __name__ == "__main__":
    unittest.main()
