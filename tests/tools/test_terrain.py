import struct
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.chunks import parse_chunk_items
from kit.payloads.terrain import (DEFAULT_SIDES, GRASS, HEADER_BYTES, LETTERS, ROAD, CourseEdge, CoursePoint,
                                  TerrainMap, combine, course_along, cptc, ctil, flat, frame_origin, hills,
                                  level_pixels, map_from_functions, material_payload, palette_of, ramp, river_bed,
                                  slot_constant, tile_payload, valley, demo_terrain_map, demo_tile_records,
                                  fixture_bytes, DEMO_LAKE, DEMO_VALLEY_X, SLOT_WATER)

FIXTURE = Path(__file__).resolve().parents[1] / "render" / "data" / "kit_terrain.bin"

ONE = 65536


def small_map(**fields):
    return map_from_functions(3, 2, ramp(0.25, slope_x=0.5, slope_z=0.125), slot_constant(4), **fields)


class MapLayout(unittest.TestCase):
    def test_header_words(self):
        m = small_map(origin=(ONE, -2 * ONE, 3), levels=4, course_base=5 * ONE)
        m.course_points = [CoursePoint(1, 2, 3, 4, 5)] * 2
        m.course_edges = [CourseEdge((1, 2, 3), (4, 5, 6))] * 2
        h = m.header()
        self.assertEqual(len(h), HEADER_BYTES)
        words = struct.unpack("<8iIi3I32i", h)
        n, mm, ox, oy, oz, _, _, levels, count, base, _, _, _ = words[:13]
        self.assertEqual((n, mm), (3, 2))
        self.assertEqual((ox, oy, oz), (ONE, -2 * ONE, 3))
        self.assertEqual(levels, 4)
        self.assertEqual(count, 2)
        self.assertEqual(base, 5 * ONE)
        self.assertEqual(list(words[13:]), list(range(32)))

    def test_cells_line_by_line_with_slot_bits(self):
        cells = small_map().cells()
        self.assertEqual(len(cells), 2 * 3 * 2)
        # Line x, position z at x * N + z: height 0.25 + 0.5 x + 0.125 z units.
        for x in range(2):
            for z in range(3):
                h, attribute = cells[2 * (x * 3 + z):2 * (x * 3 + z) + 2]
                self.assertEqual(h, min(255, round((0.25 + 0.5 * x + 0.125 * z) * 256)))
                self.assertEqual(attribute, 4 << 3)

    def test_payload_items_and_course_arrays(self):
        m = small_map()
        points, edges = course_along([(0.5, 0.0), (0.5, 3.0)], half_width=1.5)
        m.course_points, m.course_edges = points, edges
        items = parse_chunk_items(m.payload())
        self.assertEqual([i.tag for i in items], [b"tPCH", b"aPCH", b"aPTH", b"aPTO"])
        self.assertEqual(len(items[3].data), 20 * len(points))
        self.assertEqual(len(items[2].data), 24 * len(edges))
        self.assertEqual(len(points), 4)  # one unit apart from 0 to 3
        z, x, dz, dx, half = struct.unpack_from("<5i", items[3].data, 20)
        self.assertEqual((z, x, dz, dx, half), (ONE, ONE // 2, ONE, 0, 3 * ONE // 2))
        # The borders lie half_width to each side, across the direction.
        lx, ly, lz, rx, ry, rz = struct.unpack_from("<6i", items[2].data, 24)
        self.assertEqual((lx, lz, rx, rz), (ONE // 2 - 3 * ONE // 2, ONE, ONE // 2 + 3 * ONE // 2, ONE))

    def test_no_course_no_course_items(self):
        self.assertEqual([i.tag for i in parse_chunk_items(small_map().payload())], [b"tPCH", b"aPCH"])

    def test_checks(self):
        with self.assertRaises(ValueError):
            TerrainMap(2, 2, [0] * 3, [0] * 4)
        with self.assertRaises(ValueError):
            TerrainMap(1, 1, [256], [0])
        with self.assertRaises(ValueError):
            TerrainMap(1, 1, [0], [32])

    def test_height_functions(self):
        bump = hills([(2.0, 2.0, 1.0, 0.5)])
        self.assertAlmostEqual(bump(2.0, 2.0), 0.5)
        self.assertEqual(bump(3.5, 2.0), 0.0)
        trough = valley(axis_x=5.0, width=2.0, depth=0.4, rim=0.6)
        self.assertAlmostEqual(trough(5.0, 9.0), 0.2)
        self.assertAlmostEqual(trough(8.0, 9.0), 0.6)
        bed = river_bed([(0.0, 0.0), (0.0, 10.0)], width=1.0, depth=0.1)
        self.assertAlmostEqual(bed(0.0, 4.0), -0.1)
        self.assertEqual(combine(flat(0.5), bed)(3.0, 4.0), 0.5)

    def test_record(self):
        r = cptc(small_map())
        self.assertEqual(r.tag, "Cptc")


class TileLayout(unittest.TestCase):
    def test_frames_are_base4_paths(self):
        self.assertEqual(frame_origin(0, 0), (0, 0))
        self.assertEqual([frame_origin(k, 1) for k in range(4)], [(0, 0), (0, 1), (1, 0), (1, 1)])
        # Level 2, frame 0b10_01 = 9: the +x quarter, then its +z quarter.
        self.assertEqual(frame_origin(9, 2), (2, 1))
        self.assertEqual(frame_origin(15, 2), (3, 3))
        seen = {frame_origin(k, 3) for k in range(64)}
        self.assertEqual(len(seen), 64)

    def test_items_per_letter(self):
        payload = tile_payload(GRASS, (4, 4, 2, 2, 1))
        items = parse_chunk_items(payload)
        self.assertEqual(items[0].tag, b"PLUT")
        letters = [(i.tag, i.item_id >> 24) for i in items[1:]]
        expected = []
        for letter in LETTERS:
            expected += [(b"CCB ", ord(letter)), (b"PDAT", ord(letter))]
        self.assertEqual(letters, expected)
        for level, side in enumerate((4, 4, 2, 2, 1)):
            cel = struct.unpack("<17I", items[1 + 2 * level].data[4:])
            self.assertEqual(cel[13] & 7, 1)  # 8-bit indices
            self.assertEqual((cel[13] >> 6 & 0x1FF) + 1, side)  # rows: the frame's side
            self.assertEqual(cel[15] * cel[16], 4 ** level * side * side)  # the block holds every frame
            self.assertEqual(len(items[2 + 2 * level].data), 4 ** level * side * side)
        count = struct.unpack_from("<I", items[0].data)[0]
        self.assertEqual(count, len(palette_of(GRASS)))

    def test_a_coarse_frame_is_the_mean_of_its_quarters(self):
        # Frame side 2 at level 1 is 4 texels a tile side; level 0 with side
        # 2 is 2: each level-0 texel is the mean of a 2 x 2 block.
        coarse = level_pixels(ROAD, 0, 32)
        fine = level_pixels(ROAD, 1, 16)
        self.assertEqual(len(coarse), 1024)
        self.assertEqual(len(fine), 1024)
        # Frame 3 (the far quarter) row 0 is tile row 16, columns 16..31.
        self.assertEqual(fine[3 * 256:3 * 256 + 16], coarse[16 * 32 + 16:16 * 32 + 32])

    def test_palettes_keep_zero_for_black_only(self):
        self.assertEqual(palette_of(ROAD)[0], 0)
        self.assertNotIn(0, palette_of(ROAD)[1:])
        self.assertTrue(all(0 < b < 64 for b in level_pixels(GRASS, 2, 8)))

    def test_defaults_and_record(self):
        self.assertEqual(DEFAULT_SIDES, (32, 16, 16, 8, 8))
        r = ctil(7, material_payload("water"))
        self.assertEqual((r.tag, r.param), ("Ctil", 7))


class Demo(unittest.TestCase):
    def test_the_fixture_is_what_the_kit_writes(self):
        self.assertEqual(FIXTURE.read_bytes(), fixture_bytes())

    def test_a_level_lake_across_the_valley(self):
        m = demo_terrain_map()
        self.assertEqual(m.origin, (0, 0, 0))
        x0, x1, z0, z1 = DEMO_LAKE
        self.assertTrue(x0 <= DEMO_VALLEY_X <= x1 + 1)
        for x in range(x0, x1 + 1):
            for z in range(z0, z1 + 1):
                self.assertEqual(m.slots[x * m.samples_per_line + z], SLOT_WATER)
                # The water is level: every corner of its cells alike.
                self.assertEqual({m.height_at(x + a, z + b) for a in (0, 1) for b in (0, 1)},
                                 {m.height_at(x0, z0)})
        # Hills rise beside the valley.
        self.assertGreater(max(m.heights), m.height_at(int(DEMO_VALLEY_X), 10) + 80)

    def test_tile_records(self):
        records = demo_tile_records()
        self.assertEqual([r.tag for r in records], ["Ctil"] * 5)
        self.assertEqual([r.param for r in records], [1, 2, 3, 4, 5])
        self.assertEqual({r.expiry for r in records}, {0x7FFFFFFF})


if __name__ == "__main__":
    unittest.main()
