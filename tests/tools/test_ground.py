"""The ground units' "Cact" tails: each word lands at the ActorDef offset
its type reads, and the demo's units are all ground types the walk
counts."""

import unittest

import kitpath  # noqa: F401

from kit.binary import read_i32
from kit.payloads import ground as g
from kit.payloads.actors import DEF_TYPE_WORDS

GUN = g.GunDef(range=101, shot_speed=102, shot_travel=103, period=104, shots_per_burst=105, pause=106)


def words_at(tail, type_):
    data = g.ground_def(type_, 0, 0, tail).encode()
    return lambda offset: read_i32(data, offset)


class Tails(unittest.TestCase):
    def test_every_word_lands_at_its_offset(self):
        cases = [
            (g.TYPE_DIPPER, g.dipper(1, 2, 3, 4, 5, 6, 7),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4, 0x4C: 5, 0x50: 6, 0x54: 7}),
            (g.TYPE_STRAIGHT_MOVER, g.straight_mover(1, 2, 3, 4), {0x40: 1, 0x4C: 2, 0x50: 3, 0x5C: 4}),
            (g.TYPE_BOUNCER, g.bouncer(1, 2, 3, 4, 5, 0x123, 0x45000, 8),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4, 0x4C: 5, 0x50: 0x45123, 0x58: 8}),
            (g.TYPE_COURSE_PACER, g.course_pacer(1, 2, 3, 4, 5, 6, 7, 8, GUN, 9, 1),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4, 0x4C: 5, 0x50: 6, 0x54: 7, 0x58: 8, 0x5C: 101, 0x68: 104,
              0x6C: 9, 0x70: 1}),
            (g.TYPE_POPUP_TURRET, g.popup_turret(1, 2, 3, 4, 5, GUN),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4, 0x4C: 5, 0x50: 101, 0x5C: 104}),
            (g.TYPE_SPIN_TURRET, g.spin_turret(1, 2, 3, GUN, 9),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 101, 0x54: 104, 0x58: 105, 0x5C: 106, 0x60: 9}),
            (g.TYPE_SECTOR_GUN, g.sector_gun(1, 2, 3, GUN, 9), {0x44: 3, 0x48: 101, 0x5C: 106, 0x60: 9}),
            (g.TYPE_TRACKING_TURRET, g.tracking_turret(1, 2, 3, 4, 5, 6, GUN),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4, 0x4C: 5, 0x50: 6, 0x54: 101, 0x60: 104}),
            (g.TYPE_SLOT_TURRET, g.slot_turret(1, 2, 3, 0x1FF, GUN, 1, 6),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 0xFF, 0x4C: 101, 0x58: 104, 0x5C: 1, 0x60: 6}),
            (g.TYPE_FLAK_BATTERY, g.flak_battery(1, 2, 3, 4, GUN, 9, 10),
             {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4, 0x4C: 101, 0x58: 104, 0x5C: 9, 0x60: 10}),
            (g.TYPE_INERT_PROP, g.inert_prop(1, 2, 3, 4), {0x3C: 1, 0x40: 2, 0x44: 3, 0x48: 4}),
        ]
        for type_, tail, expected in cases:
            with self.subTest(type=type_):
                at = words_at(tail, type_)
                self.assertEqual(at(0), type_)
                for offset, value in expected.items():
                    self.assertEqual(at(offset), value, hex(offset))

    def test_the_demo_units_are_ground_types_with_the_projectile_in_slot_5(self):
        from kit.chunks import find_chunk_data
        from kit.payloads.actors import ARSL, TACT

        records = g.demo_ground_units()
        self.assertEqual(records[0].tag, "Cobj")
        self.assertEqual(records[-1].tag, "Ctrg")
        shot = records[0].param
        for r in records[1:-1]:
            definition = find_chunk_data(r.payload, TACT, r.param)
            pairs = find_chunk_data(r.payload, ARSL, r.param)
            self.assertIn(read_i32(definition, 0), g.GROUND_TYPES)
            self.assertEqual(read_i32(pairs, 8 * g.SLOT_PROJECTILE + 4), shot)
            self.assertGreater(len(definition), DEF_TYPE_WORDS)


if __name__ == "__main__":
    unittest.main()
