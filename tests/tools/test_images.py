import struct
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.payloads.images import (CCB_BYTES, FORMAT_16BIT, RUN_LITERAL, RUN_REPEAT, RUN_SKIP, VISIBLE_BLACK, anim_item,
                                 ccb, checked_palette, colour_image, decode_sprite, demo_backdrop_payload,
                                 demo_horizon_payload, encode_sprite, indexed_image, parse_items, trim_row)

FIXTURE = Path(__file__).resolve().parents[1] / "render" / "data" / "kit_sprite.bin"


def fixture_frames():
    """The picture the C++ sprite test draws from the fixture (same rule there)."""
    frames = []
    for f in range(2):
        rows = []
        for y in range(20):
            row = []
            for x in range(40):
                if (x + 2 * y + f) % 9 == 0:
                    row.append(None)
                elif y % 4 == 0:
                    row.append(0x03E0)
                else:
                    row.append(((x * 31 + y * 17 + f) & 0x7FFF) | 1)
            rows.append(row)
        frames.append(rows)
    return frames


class Layout(unittest.TestCase):
    def test_ccb_words(self):
        block = ccb(64, 32, 1, flags=0x20)
        self.assertEqual(len(block), CCB_BYTES)
        words = struct.unpack("<17I", block)
        self.assertEqual(words[0], 0x20)
        self.assertEqual(words[13], 1 | 31 << 6)
        self.assertEqual(words[14], 63)
        self.assertEqual(words[15:], (64, 32))

    def test_sizes_are_powers_of_two_up_to_512(self):
        for bad in (0, 3, 1024):
            with self.assertRaises(ValueError):
                ccb(bad, 4, 1)

    def test_indexed_image_items(self):
        payload = indexed_image(2, 2, [bytes([1, 2, 0, 1])] * 3, [0, 0x1F, 0x3E0], period=5)
        tags = [t for t, _ in parse_items(payload)]
        self.assertEqual(tags, [b"CCB ", b"PLUT", b"ANIM", b"PDAT", b"PDAT", b"PDAT"])
        plut = parse_items(payload)[1][1]
        self.assertEqual(struct.unpack_from("<I3H", plut), (3, 0, 0x1F, 0x3E0))
        self.assertEqual(struct.unpack_from("<4I", anim_item(3, 5), 8), (0, 0, 3, 5))

    def test_palette_keeps_black_at_zero_only(self):
        checked_palette([0, 1, 2])
        for bad in ([1, 2], [0, 5, 0], [0, 0x8000]):
            with self.assertRaises(ValueError):
                checked_palette(bad)
        with self.assertRaises(ValueError):
            indexed_image(2, 1, [bytes([0, 3])], [0, 1])

    def test_colour_image(self):
        payload = colour_image(2, 1, [VISIBLE_BLACK, 0x7FFF])
        cel, pdat = parse_items(payload)[0][1], parse_items(payload)[1][1]
        self.assertEqual(struct.unpack_from("<17I", cel, 4)[13] & 7, FORMAT_16BIT)
        self.assertEqual(pdat, struct.pack("<2H", VISIBLE_BLACK, 0x7FFF))

    def test_demo_images(self):
        self.assertEqual([t for t, _ in parse_items(demo_backdrop_payload())], [b"CCB ", b"PLUT", b"ANIM", b"PDAT", b"PDAT"])
        self.assertEqual([t for t, _ in parse_items(demo_horizon_payload())], [b"CCB ", b"PDAT"])


class Sprites(unittest.TestCase):
    def test_round_trip(self):
        frames = fixture_frames()
        decoded = decode_sprite(encode_sprite(frames), 2)
        for f in range(2):
            for y in range(20):
                self.assertEqual(trim_row(decoded[f][y]), trim_row(frames[f][y]))

    def test_run_kinds(self):
        data = encode_sprite([[[5, 6, None, None, 7, 7, 7, 7]]])
        frame = data[8:]
        self.assertEqual(frame[0], 1)
        self.assertEqual(frame[1], RUN_LITERAL | 1)
        self.assertEqual(frame[6], RUN_SKIP | 1)
        self.assertEqual(frame[7], RUN_REPEAT | 3)
        self.assertEqual(frame[-1], 0)

    def test_long_runs_split_at_64(self):
        row = [3] * 130 + [None] * 70 + list(range(1, 100))
        self.assertEqual(trim_row(decode_sprite(encode_sprite([[row]]), 1)[0][0]), row)

    def test_fixture_is_the_kits_output(self):
        # The C++ sprite test draws this file: regenerate it with
        # python3 -c 'import test_images as t; t.write_fixture()' when the encoder changes.
        self.assertEqual(FIXTURE.read_bytes(), encode_sprite(fixture_frames(), current_frame=1))


def write_fixture():
    FIXTURE.write_bytes(encode_sprite(fixture_frames(), current_frame=1))


if __name__ == "__main__":
    unittest.main()
