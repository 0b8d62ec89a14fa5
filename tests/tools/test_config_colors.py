import random
import time
import unittest

import kitpath  # noqa: F401

from kit.config import (
    ConfigRecord,
    config_record_offset,
    encode_config,
    option_string,
    read_option_string,
)
from kit.palette import (
    COLORS_RECORD_BYTES,
    KIT_PALETTES,
    check_palette,
    colour555_rgb,
    colors_record_offset,
    encode_colors,
    exact_colour,
    exact_palette,
    inverse_map,
    nearest_index,
    read_colors_record,
    widen5,
)


class ConfigFile(unittest.TestCase):
    def test_record_offsets(self):
        self.assertEqual(config_record_offset(1), 24)
        self.assertEqual(config_record_offset(3), 216)

    def test_option_strings_at_their_offsets(self):
        data = encode_config([ConfigRecord("demo", "one"), ConfigRecord("-stars 64 canyon"), ConfigRecord("x " * 39 + "y")])
        self.assertEqual(len(data), 24 + 3 * 96)
        self.assertEqual(data[24:29], b"demo\0")
        self.assertEqual(data[216:216 + 80], (b"x " * 39 + b"y") + b"\0")
        self.assertEqual(read_option_string(data, 2), "-stars 64 canyon")
        # Bytes 80-95 hold the label, which the game never reads.
        self.assertEqual(data[24 + 80:24 + 84], b"one\0")

    def test_an_80_byte_option_string_has_no_zero(self):
        text = "a" * 80
        data = encode_config([ConfigRecord(text)])
        self.assertEqual(data[24:104], text.encode())
        self.assertEqual(read_option_string(data, 1), text)
        with self.assertRaises(ValueError):
            encode_config([ConfigRecord("a" * 81)])

    def test_option_words(self):
        self.assertEqual(option_string(["-level", "1", "alpha", "beta"]), "-level 1 alpha beta")
        for bad in (["a b"], [""], ["w"] * 16):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                option_string(bad)


class ColorsFile(unittest.TestCase):
    def test_record_offsets(self):
        palettes = [p() for p in KIT_PALETTES]
        data = encode_colors(palettes)
        self.assertEqual(len(data), 3 * COLORS_RECORD_BYTES)
        self.assertEqual(colors_record_offset(1), 0)
        self.assertEqual(colors_record_offset(3), 2 * 0x8300)
        for n, pal in enumerate(palettes, 1):
            with self.subTest(record=n):
                got, inv = read_colors_record(data, n)
                self.assertEqual(got, pal)
                self.assertEqual(len(inv), 32768)
                self.assertEqual(data[colors_record_offset(n):colors_record_offset(n) + 3], bytes(pal[0]))

    def test_install_palettes_are_real(self):
        for make in KIT_PALETTES:
            pal = make()
            with self.subTest(palette=make.__name__):
                check_palette(pal)
                self.assertGreater(len(set(pal)), 200)

    def test_palette_rules(self):
        good = KIT_PALETTES[0]()
        for bad in (good[:255], [(1, 1, 1)] + good[1:], good[:5] + [(0, 0, 0)] + good[6:]):
            with self.subTest(), self.assertRaises(ValueError):
                check_palette(bad)

    def test_channel_widening(self):
        self.assertEqual([widen5(v) for v in (0, 1, 16, 31)], [0, 8, 132, 255])
        self.assertEqual(colour555_rgb(0x7C00), (255, 0, 0))
        self.assertEqual(colour555_rgb(0x03E0), (0, 255, 0))
        self.assertEqual(colour555_rgb(0x001F), (0, 0, 255))

    def test_inverse_map_is_nearest_colour(self):
        rng = random.Random(7)
        for make in KIT_PALETTES:
            pal = make()
            inv = inverse_map(tuple(pal))
            samples = [0, 0x7FFF, 0x7C00, 0x03E0, 0x001F] + rng.sample(range(32768), 400)
            with self.subTest(palette=make.__name__):
                self.assertEqual(inv[0], 0)
                for c in samples:
                    self.assertEqual(inv[c], nearest_index(pal, colour555_rgb(c)), hex(c))

    def test_inverse_map_is_nearest_colour_for_random_palettes(self):
        # Palettes of no plan, some with entries bunched into a corner of
        # the cube where many are nearly equally near: the block search
        # must agree with the plain one everywhere it looks.
        rng = random.Random(11)
        for spread in (256, 24):
            pal = [(0, 0, 0)] + [tuple(rng.randrange(1, spread) for _ in range(3)) for _ in range(255)]
            inv = inverse_map(tuple(pal))
            with self.subTest(spread=spread):
                for c in rng.sample(range(1, 32768), 800):
                    self.assertEqual(inv[c], nearest_index(pal, colour555_rgb(c)), hex(c))

    def test_exact_palette_colours_map_to_themselves(self):
        # Every palette colour that is exactly a widened 15-bit colour maps
        # back to the first entry holding it.
        pal = KIT_PALETTES[0]()
        inv = inverse_map(tuple(pal))
        widened = {widen5(v): v for v in range(32)}
        for i, (r, g, b) in enumerate(pal):
            if r in widened and g in widened and b in widened:
                c = (widened[r] << 10) | (widened[g] << 5) | widened[b]
                self.assertEqual(inv[c], pal.index((r, g, b)))

    def test_only_black_maps_to_index_0(self):
        # The keyed 8-bit drawers skip index 0: a dark texel sent there
        # would be a hole.
        for make in KIT_PALETTES:
            inv = inverse_map(tuple(make()))
            with self.subTest(palette=make.__name__):
                self.assertEqual(inv[0], 0)
                self.assertEqual([c for c in range(1, 32768) if inv[c] == 0], [])
                self.assertNotEqual(inv[0x0001], 0)
                self.assertNotEqual(inv[0x0421], 0)

    def test_exact_palette_maps_each_entry_to_itself(self):
        pal = exact_palette()
        check_palette(pal)
        self.assertEqual((pal[0], pal[255]), ((0, 0, 0), (255, 255, 255)))
        self.assertEqual(len({exact_colour(i) for i in range(256)}), 256)
        inv = inverse_map(tuple(pal))
        self.assertEqual([inv[exact_colour(i)] for i in range(256)], list(range(256)))

    def test_ties_take_the_lowest_index(self):
        pal = [(0, 0, 0), (0, 0, 16), (0, 0, 16)] + [(200, 200, v) for v in range(1, 254)]
        inv = inverse_map(tuple(pal))
        self.assertEqual(inv[2], 1)  # blue 16 widens to 16: entries 1 and 2 tie exactly

    def test_inverse_map_is_fast_enough(self):
        pal = KIT_PALETTES[2]()
        pal[255] = (1, 2, 3)  # a palette not cached yet
        # CPU time, not wall time: a loaded CI machine must not fail this.
        start = time.process_time()
        inverse_map(tuple(pal))
        self.assertLess(time.process_time() - start, 4.0)


if __name__ == "__main__":
    unittest.main()
