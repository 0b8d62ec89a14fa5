import struct
import unittest

import kitpath  # noqa: F401

from kit.payloads.actors import DEF_TYPE_WORDS
from kit.payloads.demo_units import demo_statistics, demo_units
from kit.payloads.units import (at, escort, flyer, gun_def, gunship, hover_chaser, hover_raider, morph_vehicle,
                                path_vehicle, sleeper, slot_raider, speed, tumbler)

ONE = 1 << 16


def words(definition) -> dict[int, int]:
    """The tail's words by their ActorDef offset."""
    data = definition.encode()
    return {off: struct.unpack_from("<i", data, off)[0] for off in range(DEF_TYPE_WORDS, len(data), 4)}


class Tails(unittest.TestCase):
    """Each builder puts each word at the offset the type reads it from."""

    def test_flyers(self):
        w = words(flyer(7, at(1, 2), steer_gain=0.5, top_speed=0.25, shot_travel=2, shot_period=30, hit_points=9))
        self.assertEqual((w[0x3C], w[0x40], w[0x44], w[0x48], w[0x4C]), (32 * ONE, 16 * ONE, 2 * ONE, 30, 9))
        w = words(sleeper(at(0, 0), steer_gain=1, top_speed=1, shot_travel=1, shot_period=20, hit_points=1,
                          height=0.5, heading=5000))
        self.assertEqual((w[0x50], w[0x58]), (ONE // 2, 5000 & 4095))
        w = words(slot_raider(at(0, 0), steer_gain=1, top_speed=1, shot_travel=1, shot_period=20, hit_points=1,
                              aim_mode=-1, slot=3))
        self.assertEqual((w[0x58], w[0x5C]), (-1, 3))
        w = words(gunship(at(0, 0), steer_gain=1, top_speed=1, hit_points=12, anim_period=-3, anim_mode=1,
                          gun=gun_def(2, 1.5, 40)))
        self.assertEqual([w[k] for k in range(0x44, 0x60, 4)], [12, -3, 1, 2 * ONE, 0x20000, 3 * ONE // 2, 40])

    def test_path_vehicles(self):
        w = words(path_vehicle(at(0, 0), top_speed=0.5, gun_range=3, pause=100, hit_points=7, height=0.25,
                               frame_distance=0.125))
        self.assertEqual([w[k] for k in (0x40, 0x44, 0x48, 0x4C, 0x50, 0x5C)],
                         [32 * ONE, 3 * ONE, 100, 7, ONE // 4, ONE // 8])
        w = words(morph_vehicle(at(0, 0), top_speed=1, hit_points=5, hit_points_after=20, height=0, check_period=40,
                                lod_after=3, speed_after=0.25, gun=gun_def(4, 3, 10), shot_damage=9))
        self.assertEqual([w[k] for k in range(0x3C, 0x6C, 4)],
                         [64 * ONE, 5, 20, 0, 40, 3 * ONE, 16 * ONE, 4 * ONE, 0x20000, 3 * ONE, 10, 9])
        w = words(tumbler(at(0, 0), top_speed=1, height=0.25, rates=(10, -3, 1), anim_period=2, anim_mode=0,
                          gun=gun_def(4, 3, 25), shot_damage=6))
        self.assertEqual([w[k] for k in range(0x44, 0x70, 4)],
                         [ONE // 4, 640, -192, 64, 2, 0, 4 * ONE, 0x20000, 3 * ONE, 25, 6])

    def test_escort_and_hover_craft(self):
        w = words(escort(at(0, 0), hit_points=40, top_speed=0.125, vertical_speed=1 / 64, height=0.125,
                         sunk_height=-0.125, stop_interval=2, wait=20, anim_period=1, slot=5))
        self.assertEqual([w[k] for k in range(0x3C, 0x64, 4)],
                         [40, 8 * ONE, ONE, ONE // 8, -ONE // 8, 2, 20 * 1024, 1, 0, 5])
        w = words(hover_raider(at(0, 0), hit_points=9, height=0.25, gun=gun_def(30, 30, 10), open_time=16,
                               fire_duration=30, repeats=-1, attack_distance=2))
        self.assertEqual([w[k] for k in (0x3C, 0x40, 0x4C, 0x58, 0x5C, 0x60, 0x64, 0x68)],
                         [9, ONE // 4, 30 * ONE, 10, 16, 30, -1, 2 * ONE])
        w = words(hover_chaser(at(0, 0), acceleration=1 / 16, top_speed=1 / 32, hit_points=6, upright=True, height=0,
                               leash=4, gun=gun_def(5, 4, 21), shot_damage=7, aim_mode=2))
        self.assertEqual([w[k] for k in range(0x3C, 0x6C, 4)],
                         [4 * ONE, 2 * ONE, 6, 1, 0, 4 * ONE, 5 * ONE, 0x20000, 4 * ONE, 21, 7, 2])

    def test_speeds_are_stored_x64(self):
        self.assertEqual(speed(1 / 64), ONE)
        self.assertEqual(speed(-0.5), -32 * ONE)


class Demo(unittest.TestCase):
    def test_every_unit_names_resident_records_and_counts_in_the_statistics(self):
        records = demo_units()
        paths = {r.param for r in records if r.tag == "Caph"}
        units = [r for r in records if r.tag == "Cact"]
        self.assertEqual(len(units), 12)
        self.assertEqual(len(paths), 5)
        for r in units:
            slot_bytes = r.payload[12:12 + struct.unpack_from("<I", r.payload, 4)[0] - 12]
            pairs = [(slot_bytes[k:k + 4], struct.unpack_from("<i", slot_bytes, k + 4)[0])
                     for k in range(0, len(slot_bytes), 8)]
            for tag, rid in pairs:
                if tag == b"Caph":
                    self.assertIn(rid, paths, r.note)
        stats = demo_statistics()
        self.assertEqual(stats[13], 7 + 12)


if __name__ == "__main__":
    unittest.main()
