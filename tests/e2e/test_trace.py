"""The trace of dropped data in the real game programs: a run with
BL_TRACE=1 reports each record the game refuses in one line on standard
error, and the same run without the trace plays the same mission."""

import unittest
from pathlib import Path

from harness import EXIT_OK, Install, require_program

from kit.missions import get_mission
from kit.missions.dropped import EXPECTED_TRACE, EXPECTED_UNHANDLED
from kit.results import MISSION_RESULT_SUCCESS

PROGRAMS = ("game_640x480_16", "game_320x200_8")


class Trace(unittest.TestCase):
    def test_refused_records_are_traced_and_the_mission_plays_on(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                require_program(program)
                expected = get_mission("dropped_records", program).expected_player_vars()
                with Install("dropped_records", program) as inst:
                    report = inst.run(timeout=60)  # the front end sets BL_TRACE=1
                    self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.why)
                    self.assertEqual(report.player_vars, expected)
                    for line in EXPECTED_TRACE:
                        self.assertIn(line, report.trace)
                    self.assertTrue(any(t.startswith(EXPECTED_UNHANDLED) for t in report.trace), report.trace)
                # Off, the program writes no trace and plays the same.
                with Install("dropped_records", program) as inst:
                    quiet = inst.run("--env", "BL_TRACE=0", timeout=60)
                    self.assertEqual((quiet.exit, quiet.result, quiet.trace), (EXIT_OK, MISSION_RESULT_SUCCESS, []))
                    self.assertEqual(quiet.player_vars, expected)
                    self.assertNotIn("bl-trace:", quiet.stdout + quiet.stderr)

    def test_a_clean_mission_traces_nothing(self):
        require_program(PROGRAMS[0])
        with Install("complete", PROGRAMS[0]) as inst:
            report = inst.run(timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.why)
            self.assertEqual(report.trace, [])


class MissingFiles(unittest.TestCase):
    """A file that does not open is traced once with the host file its game
    path stands for, and the front end's report names it; the program's own
    message keeps the game path alone."""

    def test_the_trace_and_the_report_name_the_host_file(self):
        # (program, the install file taken away, the movie's path, the game
        # path that does not open, the program's own message)
        cases = [
            ("game_640x480_16", "BRASSLAR.CFG", None, "C:\\BRASSLAR\\BRASSLAR.CFG",
             "Cannot open 'C:\\BRASSLAR\\BRASSLAR.CFG'"),
            ("game_320x200_8", "COLORS.INF", None, "C:\\BRASSLAR\\COLORS.INF",
             "Cannot open 'C:\\BRASSLAR\\COLORS.INF'"),
            ("movieplayer", None, "C:\\MOVIES\\NOPE.AVI", "C:\\MOVIES\\NOPE.AVI", None),
        ]
        for program, removed, movie, game_path, message in cases:
            with self.subTest(program=program):
                require_program(program)
                with Install("complete", "game_320x200_8" if program == "movieplayer" else program) as inst:
                    if removed:
                        (inst.root / "drive/BRASSLAR" / removed).unlink()
                    host = inst.root.resolve() / "drive" / Path(*game_path[3:].split("\\"))
                    report = inst.run("--messages", str(inst.messages_file()), program=program,
                                      args=(movie,) if movie else (), timeout=60)
                    line = f'file: "{game_path}" (the host file {host}) cannot be opened: no such file'
                    self.assertEqual([t for t in report.trace if t.startswith("file: ")], [line])
                    self.assertIn(line, report.why)
                    self.assertEqual(inst.messages(), [("Brasslark (Game) Error", message)] if message else [])


if __name__ == "__main__":
    unittest.main()
