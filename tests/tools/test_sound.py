import unittest

import kitpath  # noqa: F401

from kit.binary import u32
from kit.missions import get_mission
from kit.payloads.sound import (
    EFFECT_COUNTDOWN,
    EFFECT_MISSION_END,
    EFFECT_SLOTS,
    LOOP_SLOTS,
    SILENCE,
    SLOTS,
    demo_samples,
    parse_zspl,
    zspl_payload,
)
from kit.stream import encode_stream, parse_stream
from kit.tags import tag_bytes


class Zspl(unittest.TestCase):
    def test_layout_pads_each_sample_to_four_bytes(self):
        p = zspl_payload([b"\x81" * 5, b"\x82" * 4, b"\x83"])
        self.assertEqual(p, u32(5) + b"\x81" * 5 + bytes(3) + u32(4) + b"\x82" * 4 + u32(1) + b"\x83" + bytes(3))
        self.assertEqual(parse_zspl(p), [b"\x81" * 5, b"\x82" * 4, b"\x83"])

    def test_parse_walks_as_the_game_does(self):
        thirty = zspl_payload([b"\x90" * 4] * 30)
        self.assertEqual(len(parse_zspl(thirty)), SLOTS)
        self.assertEqual(parse_zspl(zspl_payload([b"\x90" * 4]) + b"\x04\x00"), [b"\x90" * 4])
        with self.assertRaises(ValueError):
            parse_zspl(u32(9) + b"\x90" * 8)

    def test_demo_samples_fill_every_slot_audibly(self):
        samples = demo_samples()
        self.assertEqual(len(samples), SLOTS)
        for slot, s in enumerate(samples):
            with self.subTest(slot=slot):
                self.assertGreater(len(s), 100)
                self.assertGreater(max(abs(b - SILENCE) for b in s), 40)
        self.assertNotEqual(samples[EFFECT_SLOTS[EFFECT_COUNTDOWN]], samples[EFFECT_SLOTS[EFFECT_MISSION_END]])

    def test_loops_join_without_a_step(self):
        samples = demo_samples()
        for slot in LOOP_SLOTS + (26,):
            with self.subTest(slot=slot):
                s = samples[slot]
                self.assertLessEqual(abs(s[-1] - s[0]), abs(s[1] - s[0]) + 2)

    def test_demo_mission_carries_the_samples_first(self):
        records = parse_stream(encode_stream(get_mission("demo").records))
        self.assertEqual(records[0].tag, tag_bytes("Zspl"))
        self.assertEqual(parse_zspl(records[0].payload), demo_samples())


if __name__ == "__main__":
    unittest.main()
