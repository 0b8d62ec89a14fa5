"""The kit's rail-flight payloads, read back by the layouts the game
reads: the "Cmap" path's three blocks, the "Ctut" texture sets, and the
words of the gate's and the rail units' "Cact" defs."""

import math
import struct
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.chunks import parse_chunk_items
from kit.payloads.actors import DEF_TYPE, cact_payload, model_slots
from kit.payloads.tunnel import (LETTERS, fixture_bytes, fixture_path, fuzz_seeds, OPEN, RING_FLOOR, SECTION_LENGTH, Gun, Stretch, Sway, build_path, ctut,
                                 gate_def, gate_slots, group_word, moving_unit_def, rail_unit_def,
                                 texture_set_payload, turret, WALL_MATERIALS, TunnelPath)
from kit.payloads.models import encode_model
from kit.tags import CAPH, CMAP, COBJ, CTUT

ONE = 65536
FIXTURE = Path(__file__).resolve().parents[1] / "render" / "data" / "kit_tunnel.bin"
WALLS = group_word(1, 2, 1, 3)


def sample_path(**kw):
    return build_path((4.0, 1.0, 2.0), 0, [Stretch(16), Stretch(16, turn=512), Stretch(8, rise=256),
                                             Stretch(8, rise=-256), Stretch(9, groups=(OPEN,))],
                      0.3, WALLS, **kw)


def read_path(payload: bytes):
    """The path as the game takes it from the payload: the blocks found by
    their size words, S from the first block."""
    size0, _, s = struct.unpack_from("<3I", payload, 4)
    sections = [struct.unpack_from("<27i", payload, 16 + 108 * i) for i in range(s)]
    angles_at = size0
    size1 = struct.unpack_from("<I", payload, angles_at + 4)[0]
    angles = [struct.unpack_from("<3i", payload, angles_at + 8 + 12 * i) for i in range(s)]
    groups_at = angles_at + size1
    groups = list(struct.unpack_from(f"<{-(-s // 8)}I", payload, groups_at + 8))
    return s, sections, angles, groups, groups_at + 8 + 4 * len(groups)


class PathLayout(unittest.TestCase):
    def setUp(self):
        self.path = sample_path()
        self.payload = self.path.payload()
        self.s, self.sections, self.angles, self.groups, self.end = read_path(self.payload)

    def test_blocks_follow_one_another_by_their_sizes(self):
        self.assertEqual(self.s, 57)
        self.assertEqual(struct.unpack_from("<I", self.payload, 4)[0], 16 + 108 * 57)
        self.assertEqual(struct.unpack_from("<I", self.payload, 16 + 108 * 57 + 4)[0], 8 + 12 * 57)
        self.assertEqual(len(self.groups), 8)  # a short last group still has its word
        self.assertEqual(self.end, len(self.payload))

    def test_centres_lie_an_eighth_of_a_unit_apart(self):
        for a, b in zip(self.sections, self.sections[1:]):
            d = math.dist(a[:3], b[:3])
            self.assertAlmostEqual(d, SECTION_LENGTH, delta=3)

    def test_ring_points_0_2_4_6_are_floor_left_ceiling_right(self):
        c = self.sections[0][:3]
        ring = [self.sections[0][3 + 3 * k:6 + 3 * k] for k in range(8)]
        r = 0.3 * ONE
        # Heading +z (yaw 0): the camera's right is +x.
        for k, (dx, dy) in {0: (0, -r), 2: (-r, 0), 4: (0, r), 6: (r, 0)}.items():
            self.assertAlmostEqual(ring[k][0] - c[0], dx, delta=2)
            self.assertAlmostEqual(ring[k][1] - c[1], dy, delta=2)
            self.assertAlmostEqual(ring[k][2], c[2], delta=2)

    def test_angles_are_12_bit_and_follow_the_bend_and_the_climb(self):
        yaws = [a[0] for a in self.angles]
        pitches = [a[1] for a in self.angles]
        self.assertTrue(all(0 <= v <= 0xFFF for a in self.angles for v in a))
        self.assertEqual(yaws[0], 0)
        self.assertEqual(yaws[32], 512)  # after the bend
        self.assertEqual(pitches[40], (-256) & 0xFFF)  # climbing: the nose up
        self.assertEqual(pitches[-1], 0)
        # The climb raises the centres; the bend turns them toward +x.
        self.assertGreater(self.sections[-1][1], self.sections[32][1] + ONE // 4)
        self.assertGreater(self.sections[-1][0], self.sections[16][0])

    def test_group_words_name_sets_by_wall_and_leave_the_open_stretch_at_zero(self):
        self.assertEqual(self.groups[:6], [WALLS] * 6)
        self.assertEqual(self.groups[6:], [OPEN, OPEN])  # the stretch from section 48 on
        self.assertEqual(WALLS.to_bytes(4, "little"), bytes([1, 2, 1, 3]))
        with self.assertRaises(ValueError):
            group_word(0, 1, 1, 1)
        with self.assertRaises(ValueError):
            group_word(1, 17, 1, 1)

    def test_a_malformed_path_keeps_the_written_words(self):
        p = sample_path()
        bad = TunnelPath(p.sections[:1], [], count=40000, block_sizes=(20, 3, 0))
        payload = bad.payload()
        self.assertEqual(struct.unpack_from("<3I", payload, 4), (20, 0, 40000))
        self.assertEqual(struct.unpack_from("<I", payload, 16 + 108 + 4)[0], 3)

    def test_the_fixture_is_what_the_kit_writes(self):
        # The game's tests draw it: python3 -m kit.payloads.tunnel <source root> rewrites it.
        self.assertEqual(FIXTURE.read_bytes(), fixture_bytes())
        self.assertEqual(len(fixture_path().sections), 168)
        corpus = FIXTURE.parents[2] / "fuzz" / "corpus" / "tunnel_fuzz"
        for name, data in fuzz_seeds().items():
            self.assertEqual((corpus / name).read_bytes(), data, name)

    def test_rail_flight_ends_81_sections_before_the_end(self):
        p = build_path((0, 0, 0), 0, [Stretch(200)], 0.3, WALLS)
        self.assertEqual(p.flown_sections(), 200 - 81 + 3)


class TextureSets(unittest.TestCase):
    def letters(self, payload):
        items = parse_chunk_items(payload)
        self.assertEqual(items[0].tag, b"PLUT")
        count = struct.unpack_from("<I", items[0].data, 0)[0]
        self.assertEqual(len(items[0].data), 4 + 2 * count)
        out = {}
        for item in items[1:]:
            letter = chr((item.item_id & 0xFFFFFFFF) >> 24)
            out.setdefault(letter, {})[item.tag] = item.data
        return out

    def test_letters_hold_2_2_4_8_16_images_their_cels_cover(self):
        letters = self.letters(texture_set_payload("plating"))
        self.assertEqual(sorted(letters), list(LETTERS))
        for letter, images in zip(LETTERS, (2, 2, 4, 8, 16)):
            cel = letters[letter][b"CCB "][4:]
            self.assertEqual(len(cel), 68)
            fmt, columns_word, width, height = struct.unpack_from("<4I", cel, 52)
            rows, columns = ((fmt >> 6) & 0x3FF) + 1, (columns_word & 0x7FF) + 1
            self.assertEqual(fmt & 7, 1, "8-bit")
            for n in (rows, columns):
                self.assertEqual(n & (n - 1), 0, "a power of two")
            self.assertEqual(width * height, images * rows * columns)
            self.assertEqual(len(letters[letter][b"PDAT"]), images * rows * columns)

    def test_an_image_runs_across_its_wall_from_the_higher_ring_point(self):
        # The lamps sit on the ridge between a pair's two walls: the last
        # rows of the even wall's images, the first rows of the odd wall's.
        pixels = self.letters(texture_set_payload("plating"))["E"][b"PDAT"]
        rows = columns = 32
        lamp = 63
        image = rows * columns

        def lamp_rows(k):
            block = pixels[k * image:(k + 1) * image]
            return {r for r in range(rows) if lamp in block[r * columns:(r + 1) * columns]}

        self.assertEqual(lamp_rows(0), {30, 31})
        self.assertEqual(lamp_rows(8), {0, 1})

    def test_every_material_and_the_record(self):
        for name in WALL_MATERIALS:
            self.assertEqual(len(self.letters(texture_set_payload(name))), 5)
        r = ctut(3, "rock")
        self.assertEqual((r.tag, r.param), (CTUT, 3))


class Plan(unittest.TestCase):
    def plan(self):
        from kit.payloads.tunnel import TunnelIds, TunnelPlan
        ids = TunnelIds(gate_model=1, turret_model=2, mover_model=3, shot_model=4, path=5, marker=6,
                        sets=(7, 8, 9), actors_from=20)
        return TunnelPlan(ids=ids, path=build_path((3.0, 0.2, 4.0), 0, [Stretch(100)], 0.3, WALLS), craft_x=3.0,
                          gate_z=4.0, exit_z=5.0, turret_sections=(30, 40), turret_hit_points=2, turret_score=7,
                          turret_gun=Gun(10, 1, 30), mover=(3, 9, 50), mover_gun=Gun(20, 1, 50))

    def test_the_marker_reaches_the_exit_when_rail_flight_ends(self):
        p = self.plan()
        flown = 100 - 78
        end = p.marker_end_z()
        # The marker moves with the current section over all S sections.
        self.assertAlmostEqual(4.0 + (end - 4.0) * flown / 100, 5.0)

    def test_records_and_statistics(self):
        from kit.payloads.paths import parse_segments
        from kit.payloads.tunnel import tunnel_records
        p = self.plan()
        records = tunnel_records(p, explosion_model=99)
        tags = [r.tag for r in records]
        self.assertEqual(tags, [COBJ] * 4 + [CTUT] * 3 + [CMAP, CAPH] + ["Cact"] * 4)
        self.assertEqual([r.param for r in records if r.tag == "Cact"], [20, 21, 22, 23])
        segment = parse_segments(records[8].payload)[0]
        self.assertEqual((segment.dz, segment.dx), (ONE, 0))
        self.assertAlmostEqual(segment.length / ONE, p.marker_end_z() - 4.0, places=4)
        kinds = [struct.unpack_from("<i", parse_chunk_items(r.payload)[1].data, 0)[0] for r in records[9:]]
        self.assertEqual(kinds, [25, 26, 26, 30])
        self.assertEqual(p.statistics(), {13: 4, 12: 7 + 7 + 9})


class Defs(unittest.TestCase):
    def words(self, d):
        return d.encode()

    def test_gate_words_and_slots(self):
        raw = gate_def((12.0, 0.0, 13.0), facing=0x123, hit_value=40, path_id=9).encode()
        self.assertEqual(len(raw), 0x44)
        self.assertEqual(struct.unpack_from("<i", raw, DEF_TYPE)[0], 25)
        self.assertEqual(struct.unpack_from("<3i", raw, 0x38), (0x123, 40, 9))
        slots = gate_slots(model_slots(5), path_id=9, marker_id=11, set_ids=[21, 22])
        self.assertEqual(slots[5:], [(CMAP, 9), (CAPH, 11), (CTUT, 21), (CTUT, 22)])
        payload = cact_payload(1, slots, raw)
        rsl = parse_chunk_items(payload)[0].data
        self.assertEqual(rsl[5 * 8:6 * 8], b"Cmap" + struct.pack("<i", 9))
        with self.assertRaises(ValueError):
            gate_slots(model_slots(5)[:4], 9, 11, [])

    def test_rail_unit_words(self):
        raw = rail_unit_def(section=20, ring_position=RING_FLOOR + 1024, path_id=9, hit_points=5, facing=100,
                            radar_colour=0x1F, frame_period=10, anim_mode=1, ping_pong=1,
                            gun=Gun(range_sections=10, damage=3, period=30), score=7).encode()
        self.assertEqual(len(raw), 0x68)
        self.assertEqual(struct.unpack_from("<i", raw, DEF_TYPE)[0], 26)
        self.assertEqual(struct.unpack_from("<i", raw, 0x34)[0], 7)
        self.assertEqual(struct.unpack_from("<12i", raw, 0x38),
                         (0x1F, 100, 5, 2048, 20, 9, 10, 1, 1, 10, 3, 30))

    def test_moving_unit_words(self):
        raw = moving_unit_def(section=30, path_id=9, hit_points=4, speed=3, travel=12, trigger=20,
                              sway=Sway(rate=8, amplitude=0.05, side_factor=2, side_offset=5, up_factor=3,
                                        up_offset=7)).encode()
        self.assertEqual(len(raw), 0x8C)
        self.assertEqual(struct.unpack_from("<i", raw, DEF_TYPE)[0], 30)
        self.assertEqual(struct.unpack_from("<2i", raw, 0x3C), (2048, 4))
        self.assertEqual(struct.unpack_from("<2i", raw, 0x48), (30, 9))
        self.assertEqual(struct.unpack_from("<9i", raw, 0x68), (3, 12, 20, 8, math.floor(0.05 * ONE), 2, 5, 3, 7))

    def test_the_turret_is_animated_with_a_gun_point(self):
        model = turret()
        self.assertEqual(len(model.frames), 4)
        self.assertTrue(encode_model(model))
        self.assertEqual(slots_tag(model_slots(1)), COBJ)


def slots_tag(slots):
    return slots[0][0]


if __name__ == "__main__":
    unittest.main()
