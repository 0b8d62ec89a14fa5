"""The 8-bit game programs and their palette file "COLORS.INF": without it
they cannot draw and say so; with it they show what the 16-bit programs
show, in the palette's colours."""

import unittest

from harness import EXIT_CONFIG, EXIT_OK, Install, require_program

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


if __name__ == "__main__":
    unittest.main()
