import unittest

import kitpath  # noqa: F401

from kit.binary import read_i32
from kit.chunks import parse_chunk_items
from kit.payloads.actors import (
    DEF_FLAGS,
    DEF_OBJECTIVE,
    DEF_POSITION,
    DEF_RADAR,
    DEF_SCORE,
    DEF_TYPE_WORDS,
    FLAG_COLLIDER,
    FLAG_SOLID,
    ActorDef,
    cact,
    fixed,
    model_slots,
)
from kit.missions import Mission
from kit.payloads.models import cobj
from kit.payloads.model_library import building
from kit.payloads.terrain import TerrainMap
from kit.payloads.actors import ground_height, spawn_statistics
from kit.payloads.control import cctr_arm, cctr_ignored, cnot, zrst
from kit.stream import parse_record
from kit.walk import walk_mission


class ActorRecords(unittest.TestCase):
    def test_the_record_holds_both_items_under_its_parameter(self):
        d = ActorDef(position=(fixed(1.5), fixed(-0.25), 7), objective=0x50000, flags=FLAG_SOLID | FLAG_COLLIDER,
                     score=-3, radar=31, tail=[11, 12])
        rec = parse_record(cact(9, model_slots(200, explosion=201, wreck=202), d).encode(), 0)
        self.assertEqual((rec.tag, rec.param), (b"Cact", 9))
        items = parse_chunk_items(rec.payload)
        self.assertEqual([(i.tag, i.item_id) for i in items], [(b"aRSL", 9), (b"tACT", 9)])
        pairs = items[0].data
        self.assertEqual(len(pairs), 5 * 8)
        self.assertEqual([(pairs[8 * k:8 * k + 4], read_i32(pairs, 8 * k + 4)) for k in range(5)],
                         [(b"Cobj", 0), (b"Cobj", 200), (b"Cobj", 201), (b"Cobj", 0), (b"Cobj", 202)])
        data = items[1].data
        self.assertEqual(len(data), DEF_TYPE_WORDS + 8)
        self.assertEqual(read_i32(data, 0), 1)
        self.assertEqual([read_i32(data, DEF_POSITION + 4 * k) for k in range(3)], [0x18000, -0x4000, 7])
        self.assertEqual(read_i32(data, DEF_OBJECTIVE), 0x50000)
        self.assertEqual(read_i32(data, DEF_FLAGS), (1 << 25) | (1 << 29))
        self.assertEqual((read_i32(data, DEF_SCORE), read_i32(data, DEF_RADAR)), (-3, 31))
        self.assertEqual([read_i32(data, DEF_TYPE_WORDS), read_i32(data, DEF_TYPE_WORDS + 4)], [11, 12])

    def test_parameter_zero_names_no_items(self):
        with self.assertRaises(ValueError):
            cact(0, model_slots(200), ActorDef())

    def test_fixed_rounds_down(self):
        self.assertEqual([fixed(v) for v in (1.0, -0.5, 1.0 / 65536 / 2, -1.0 / 65536 / 2)], [65536, -32768, 0, -1])


class Standing(unittest.TestCase):
    # Heights 0, 4 / 8, 16 at lines 0 / 1, positions 0, 1 (a 2 x 2 map,
    # 256ths of a unit), origin (-1.0, 0, -2.0).
    terrain = TerrainMap(2, 2, [0, 4, 8, 16], [0, 0, 0, 0], origin=(-65536, 0, -131072))

    def test_heights_as_the_game_interpolates_them(self):
        t = self.terrain
        cases = [
            ((-65536, -131072), 0),                         # the first corner
            ((-65536 + 0x8000, -131072), 8 * 128),          # half way along x: half of line 1's 8
            ((-65536, -131072 + 0x8000), 4 * 128),          # half way along z: half of position 1's 4
            # The upper triangle, from the far corner with 0xFFFF - f (not 0x10000 - f).
            ((-65536 + 0xC000, -131072 + 0xC000), 16 * 256 + ((8 - 16) * 256 * 0x3FFF >> 16) + ((4 - 16) * 256 * 0x3FFF >> 16)),
        ]
        for (x, z), want in cases:
            with self.subTest(x=x, z=z):
                self.assertEqual(ground_height(t, x, z), want)
        with self.assertRaises(ValueError):
            ground_height(t, 0, 0)  # on the last line

    def test_creation_statistics(self):
        self.assertEqual(spawn_statistics(ActorDef(score=5).encode()), {13: 1, 12: 5})
        self.assertEqual(spawn_statistics(ActorDef(score=-3).encode()), {15: 3})

    def test_the_walk_counts_only_actors_that_spawn(self):
        records = [
            cnot(), cobj(7, building()), cctr_arm(), zrst(),
            cact(1, model_slots(7), ActorDef(score=4)),
            cact(2, model_slots(8), ActorDef(score=50)),            # no such model
            cact(3, model_slots(7), ActorDef(type=22, score=50)),   # made only by code
            cact(4, model_slots(7), ActorDef(score=-2)),
            cctr_ignored(action="10 39 !"),
        ]
        walk = walk_mission(Mission("t", "", records))
        self.assertEqual([walk.player_vars[5 + v] for v in (12, 13, 15)], [4, 1, 2])


if __name__ == "__main__":
    unittest.main()
