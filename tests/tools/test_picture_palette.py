"""The palette an install's first "COLORS.INF" record carries: a census of
the colours its records show (pictures, their fog and flash shades, the
sky, the game's own colours) quantised to the 255 entries beside black."""

import tempfile
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.colour_census import Census, fog_shade, flash_shade, install_census, option_gray, sky_colour
from kit.install import InstallOptions, write_install
from kit.missions import get_mission
from kit.palette import colour555_rgb, cube_palette, inverse_map, ramp_palette, read_colors_record, warm_palette
from kit.payloads.images import FORMAT_16BIT, backdrop, ccb_item, encode_sprite, indexed_image, item, pdat_item, rgb555
from kit.quantise import census_palette
from kit.stream import Record
from kit.tags import variant_tag

PROGRAM = "game_640x480_8"
GRAY = 16


def pack(r, g, b):
    return r << 10 | g << 5 | b


def shows_exactly(palette, colour):
    """Whether the palette's map sends the colour to an entry holding it
    exactly as a 16-bit display widens it."""
    return palette[inverse_map(tuple(palette))[colour]] == colour555_rgb(colour)


class Shades(unittest.TestCase):
    def test_fog_and_flash_shades(self):
        # (colour, fog level, gray, shade): red fades to 0, green and blue
        # move toward the gray level, truncating toward zero both ways.
        for c, level, gray, want in [
            (pack(31, 0, 0), 4, 16, pack(16, 8, 8)),
            (pack(0, 31, 31), 7, 16, pack(0, 18, 18)),  # -15 x 7 / 8 = -13.1 -> -13
            (pack(5, 20, 3), 0, 16, pack(5, 20, 3)),
            (pack(9, 9, 9), 7, 0, pack(2, 2, 2)),
        ]:
            with self.subTest(colour=hex(c), level=level):
                self.assertEqual(fog_shade(c, level, gray), want)
        self.assertEqual(flash_shade(0, 7), pack(28, 28, 28))
        self.assertEqual(flash_shade(pack(30, 1, 20), 1), pack(31, 5, 24))
        self.assertEqual([sky_colour(0, 16), sky_colour(7, 16)], [pack(0, 16, 16), pack(28, 31, 31)])

    def test_the_gray_level_of_an_option_string(self):
        for words, gray in [(["demo"], 16), (["-gray", "40", "demo"], 8), (["-gray", "12ab", "-stars", "64", "x"], 12),
                            (["-gray", "-3", "demo"], 0), (["demo", "-gray"], 16)]:
            with self.subTest(words=words):
                self.assertEqual(option_gray(words), gray)


class CensusOfRecords(unittest.TestCase):
    def test_pictures_count_by_their_pixels_with_their_shades(self):
        a, b = rgb555(200, 40, 40), rgb555(40, 200, 40)
        texture = backdrop(1, indexed_image(2, 2, [bytes([1, 1, 1, 2])], [0, a, b]))
        census = install_census([texture], [], GRAY)
        weights = census.weights
        # Three texels of a, one of b, spread over the eight fog levels.
        self.assertAlmostEqual(weights[a] / weights[b], 3.0)
        for level in range(1, 8):
            self.assertIn(fog_shade(a, level, GRAY), weights)
        self.assertIn(flash_shade(a, 3), weights)
        self.assertNotIn(0, weights)
        # The sky outweighs any small picture and shows exactly; textures
        # go through the fog, so they are quantised.
        self.assertGreater(weights[sky_colour(0, GRAY)], 100 * weights[a])
        self.assertEqual(census.exact[0], sky_colour(0, GRAY))
        self.assertNotIn(a, census.exact)

    def test_cockpit_pictures_count_as_they_are(self):
        brass = rgb555(200, 150, 40)
        sprite = encode_sprite([[[brass] * 40 + [None] * 2] * 4])
        tag = variant_tag("cockpit", PROGRAM)
        cockpit = Record(tag, payload=ccb_item(42, 4, FORMAT_16BIT, power_of_two=False) + pdat_item(sprite))
        census = install_census([cockpit], [], GRAY)
        self.assertGreaterEqual(census.weights[brass], 160)
        self.assertIn(brass, census.exact)
        # Drawn outside the 3-D view: no fogged shade of it was asked for.
        self.assertNotIn(fog_shade(brass, 4, GRAY), census.weights)

    def test_a_record_that_does_not_parse_is_passed_over(self):
        broken = [Record("Cbck", payload=b"CCB \xff\xff\xff\xff"), Record("Cobj", payload=bytes(7)),
                  Record(variant_tag("cockpit", PROGRAM), payload=item("PDAT", b"\x01\x00\x00\x00\xff\xff\xff\x7f"))]
        self.assertEqual(install_census(broken, [b"\x01"], GRAY), install_census([], [], GRAY))


class Quantiser(unittest.TestCase):
    def test_a_small_census_gets_every_colour_exactly(self):
        weights = {pack(r, g, 7): 1 + r for r in range(0, 32, 3) for g in range(0, 32, 5)}
        palette = census_palette(Census(weights))
        self.assertEqual((len(palette), palette[0], palette.count((0, 0, 0))), (256, (0, 0, 0), 1))
        self.assertEqual(len(set(palette)), 256)
        for c in weights:
            self.assertTrue(shows_exactly(palette, c), hex(c))

    def test_a_large_census_keeps_its_heaviest_colours_exact(self):
        weights = {c: 1.0 for c in range(1, 32768, 7)}
        heavy = [pack(0, 16, 16), pack(15, 15, 15), pack(31, 2, 9)]
        for c in heavy:
            weights[c] = 10_000.0
        exact = [pack(3, 30, 3), pack(17, 18, 19)]  # light, and among many neighbours
        palette = census_palette(Census(weights, exact))
        reordered = Census(dict(reversed(list(weights.items()))), exact)
        self.assertEqual(palette, census_palette(reordered))  # the order of the census does not matter
        self.assertEqual((len(palette), palette.count((0, 0, 0))), (256, 1))
        widened = {colour555_rgb(c) for c in range(32768)}
        self.assertTrue(all(rgb in widened for rgb in palette))
        for c in heavy + exact:
            self.assertTrue(shows_exactly(palette, c), hex(c))


class InstalledPalette(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory(prefix="bl-palette-")
        root = Path(cls._tmp.name)
        write_install(root, InstallOptions(mission="demo", program=PROGRAM))
        data = (root / "drive/BRASSLAR/COLORS.INF").read_bytes()
        cls.records = [read_colors_record(data, n) for n in (1, 2, 3)]

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def test_the_first_record_shows_the_cockpit_and_the_sky_exactly(self):
        palette, inverse = self.records[0]
        self.assertEqual(inverse, inverse_map(tuple(palette)))
        self.assertNotEqual(palette, cube_palette())
        mission = get_mission("demo", PROGRAM)
        cockpit = [r for r in mission.records if r.tag == variant_tag("cockpit", PROGRAM)]
        drawn = install_census(cockpit, [], GRAY).weights - install_census([], [], GRAY).weights
        pictures = [c for c, w in drawn.items() if w >= 64]
        self.assertGreater(len(pictures), 10)
        for c in [*pictures, sky_colour(0, GRAY)]:
            with self.subTest(colour=hex(c)):
                self.assertTrue(shows_exactly(palette, c))

    def test_the_later_records_stay_the_kit_palettes(self):
        self.assertEqual([r[0] for r in self.records[1:]], [ramp_palette(), warm_palette()])


if __name__ == "__main__":
    unittest.main()
