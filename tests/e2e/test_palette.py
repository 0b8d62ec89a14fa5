"""The 8-bit game programs and their palette file "COLORS.INF": without it
they cannot draw and say so; with it they show what the 16-bit programs
show, in the palette's colours."""

import unittest

from frames import read_flip_ticks, read_frames
from harness import DEMO_TIMEOUT, EXIT_CONFIG, EXIT_DISPLAY, EXIT_OK, Install, require_program

from kit.palette import COLORS_RECORD_BYTES, PALETTE_BYTES, encode_colors, exact_palette

CAPTION = "Brasslark (Game) Error"
PROGRAMS_8 = ("game_640x480_8", "game_320x240_8", "game_320x200_8")
SHORT_MISSION = "direct_play"  # plays 100 ticks, then ends with success


class MissingPaletteFile(unittest.TestCase):
    def run_without_colors(self, program):
        inst = Install(SHORT_MISSION, program)
        self.addCleanup(inst.cleanup)
        (inst.root / "drive/BRASSLAR/COLORS.INF").unlink()
        return inst, inst.run("--messages", str(inst.messages_file()), timeout=60)

    def test_the_8_bit_programs_tell_it_and_end_with_1(self):
        for program in PROGRAMS_8:
            with self.subTest(program=program):
                require_program(program)
                inst, report = self.run_without_colors(program)
                self.assertEqual(report.exit, EXIT_CONFIG, report.stderr)
                self.assertIsNone(report.result)
                self.assertEqual(inst.messages(), [(CAPTION, "Cannot open 'C:\\BRASSLAR\\COLORS.INF'")])

    def test_a_16_bit_program_plays_without_it(self):
        require_program("game_320x240_16")
        inst, report = self.run_without_colors("game_320x240_16")
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        self.assertEqual(inst.messages(), [])


class BadPaletteRecord(unittest.TestCase):
    """A "COLORS.INF" that ends inside the chosen record (its palette is
    there, its colour map is not)."""

    CONFIG_RECORD_INT = 10  # script variable 5 in PlayerVars

    def run_with_a_short_record(self, program):
        require_program(program)
        inst = Install(SHORT_MISSION, program)
        self.addCleanup(inst.cleanup)
        record = inst.manifest()["player_vars"][self.CONFIG_RECORD_INT]
        colors = inst.root / "drive/BRASSLAR/COLORS.INF"
        colors.write_bytes(colors.read_bytes()[:(record - 1) * COLORS_RECORD_BYTES + PALETTE_BYTES])
        return inst, record, inst.run("--messages", str(inst.messages_file()), timeout=60)

    def test_the_16_bit_programs_trace_it_and_play(self):
        for program in ("game_640x480_16", "game_320x240_16"):
            with self.subTest(program=program):
                inst, record, report = self.run_with_a_short_record(program)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                self.assertEqual(report.player_vars, inst.manifest()["expected_player_vars"])
                self.assertEqual(inst.messages(), [])
                self.assertIn(f"palette: record {record} of 'C:\\BRASSLAR\\COLORS.INF' cannot be read: skipped",
                              report.trace)

    def test_the_8_bit_programs_tell_it_and_end_with_1(self):
        for program in PROGRAMS_8:
            with self.subTest(program=program):
                inst, record, report = self.run_with_a_short_record(program)
                self.assertEqual(report.exit, EXIT_CONFIG, report.stderr)
                self.assertIsNone(report.result)
                self.assertEqual(inst.messages(),
                                 [(CAPTION, f"Cannot read palette record {record} of 'C:\\BRASSLAR\\COLORS.INF'")])


class UnusablePalette(unittest.TestCase):
    """An 8-bit program whose display palette cannot be made (fault
    `palette`), or whose "COLORS.INF" holds only zero bytes, would fly
    the whole mission in black and report success."""

    ABORTED = 3

    def test_the_8_bit_programs_refuse_it(self):
        path = "C:\\BRASSLAR\\COLORS.INF"
        unmade = "display: the 8-bit display's palette could not be made"
        for program in PROGRAMS_8:
            with self.subTest(program=program):
                require_program(program)
                with Install(SHORT_MISSION, program) as inst:
                    registry = inst.registry_path.read_bytes()
                    report = inst.run("--messages", str(inst.messages_file()), "--faults", "palette", timeout=60)
                    self.assertEqual((report.exit, report.result), (EXIT_DISPLAY, self.ABORTED), report.why)
                    self.assertEqual(inst.messages(), [(CAPTION, "The display palette could not be made.")])
                    self.assertEqual(report.trace[-1], unmade)
                    self.assertEqual(report.why, f"exit 2: the display could not be opened (last trace line: {unmade})")
                    inst.registry_path.write_bytes(registry)
                    inst.messages_file().unlink()
                    colors = inst.root / "drive/BRASSLAR/COLORS.INF"
                    colors.write_bytes(bytes(colors.stat().st_size))
                    record = inst.manifest()["player_vars"][BadPaletteRecord.CONFIG_RECORD_INT]
                    report = inst.run("--messages", str(inst.messages_file()), timeout=60)
                    self.assertEqual((report.exit, report.result), (EXIT_CONFIG, None), report.why)
                    self.assertEqual(inst.messages(), [(CAPTION, f"Cannot read palette record {record} of '{path}'")])

    def test_the_16_bit_programs_play_without_it(self):
        require_program("game_320x240_16")
        with Install(SHORT_MISSION, "game_320x240_16") as inst:
            colors = inst.root / "drive/BRASSLAR/COLORS.INF"
            colors.write_bytes(bytes(colors.stat().st_size))
            report = inst.run("--faults", "palette", timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.why)
            self.assertEqual(report.player_vars, inst.manifest()["expected_player_vars"])
            record = inst.manifest()["player_vars"][BadPaletteRecord.CONFIG_RECORD_INT]
            self.assertIn(f"palette: record {record} of 'C:\\BRASSLAR\\COLORS.INF' is all black: skipped", report.trace)


def install_exact_palette(inst):
    """Every configuration record's palette the exact one."""
    (inst.root / "drive/BRASSLAR/COLORS.INF").write_bytes(encode_colors([exact_palette()] * 3))


def demo_frames(program, every, *options, exact=True):
    """The demo's frames (flip index -> frame) and their ticks, with the
    exact palette installed, or the one the kit installs."""
    require_program(program)
    with Install("demo", program) as inst:
        if exact:
            install_exact_palette(inst)
        frames, hashes = inst.dir / "frames", inst.dir / "hashes.txt"
        report = inst.run("--frames", str(frames), "--frame-every", str(every), "--hashes", str(hashes), *options,
                          timeout=DEMO_TIMEOUT)
        assert report.exit == EXIT_OK, report.stderr
        return read_frames(frames), read_flip_ticks(hashes)


class ExactPaletteFrames(unittest.TestCase):
    """With a palette that holds every colour it is asked for, the 8-bit
    program's frame is the 16-bit one (a 555 display) seen through the
    palette's map, pixel for pixel, wherever the two draw without fog: the
    cockpit rows, the sky, the near ground and models, cels, sprites and
    text. The far ground is fogged by distance, and fog applied to a
    texel's palette colour (8-bit) is not fog applied to its own colour
    (16-bit) seen through the map, so there the two may differ."""

    PAIRS = (("game_640x480_8", "game_640x480_16", 336), ("game_320x240_8", "game_320x240_16", 168))
    NEAR_GROUND_SHARE = 0.95  # of the 3-D view's pixels, at least, equal

    def test_8_bit_frames_are_the_mapped_16_bit_frames(self):
        from kit.palette import inverse_map

        palette = exact_palette()
        inverse = inverse_map(tuple(palette))
        shown = {}
        for program8, program16, view_rows in self.PAIRS:
            frames8, ticks8 = demo_frames(program8, 120)
            frames16, ticks16 = demo_frames(program16, 120, "--pixel-format", "555")
            self.assertGreater(len(frames8), 2)
            for flip, frame8 in frames8.items():
                with self.subTest(program=program8, flip=flip):
                    self.assertEqual(ticks8[flip], ticks16[flip])
                    frame16 = frames16[flip]
                    self.assertEqual((frame8.width, frame8.height), (frame16.width, frame16.height))
                    first_cockpit_row = view_rows  # frames are the canvas, whatever the display
                    view_differ, cockpit_differ = 0, []
                    for i in range(0, len(frame16.rgb), 3):
                        r, g, b = frame16.rgb[i:i + 3]
                        c = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)
                        if c not in shown:
                            shown[c] = bytes(palette[inverse[c]])
                        if frame8.rgb[i:i + 3] != shown[c]:
                            y = i // 3 // frame16.width
                            if y >= first_cockpit_row:
                                cockpit_differ.append((i // 3 % frame16.width, y))
                            else:
                                view_differ += 1
                    self.assertEqual(cockpit_differ[:5], [], f"{len(cockpit_differ)} cockpit pixels differ")
                    view_pixels = frame16.width * first_cockpit_row
                    self.assertLess(view_differ, (1 - self.NEAR_GROUND_SHARE) * view_pixels)


def distinct_colours(frame):
    return len({frame.rgb[i:i + 3] for i in range(0, len(frame.rgb), 3)})


class KitPaletteFrames(unittest.TestCase):
    """With the palette the kit installs (its first record is made from the
    demo's own pictures, their fog and flash shades and the sky), the 8-bit
    program's busiest view, the sampled frame with the most colours in the
    16-bit program, stays close to the 16-bit frame: a greyed dashboard,
    sand and rock in their own tones, not the nearest corners of a colour
    cube (which showed 85 colours there, at a median difference of 10)."""

    EVERY = 60
    MIN_COLOURS = 64
    MEDIAN_MAX = 2  # per channel, of 255
    MEAN_MAX = 4.0

    def test_the_busiest_view_stays_close_to_the_16_bit_frame(self):
        frames8, ticks8 = demo_frames("game_640x480_8", self.EVERY, exact=False)
        frames16, ticks16 = demo_frames("game_640x480_16", self.EVERY, "--pixel-format", "555", exact=False)
        common = sorted(set(frames8) & set(frames16))
        self.assertGreater(len(common), 5)
        flip = max(common, key=lambda k: distinct_colours(frames16[k]))
        self.assertEqual(ticks8[flip], ticks16[flip])
        frame8, frame16 = frames8[flip], frames16[flip]
        differences = sorted(abs(a - b) for a, b in zip(frame8.rgb, frame16.rgb))
        median = differences[len(differences) // 2]
        mean = sum(differences) / len(differences)
        colours = distinct_colours(frame8)
        self.assertGreaterEqual(colours, self.MIN_COLOURS, f"flip {flip}")
        self.assertLessEqual(median, self.MEDIAN_MAX, f"flip {flip}: {colours} colours, mean {mean:.1f}")
        self.assertLess(mean, self.MEAN_MAX, f"flip {flip}: {colours} colours, median {median}")


if __name__ == "__main__":
    unittest.main()
