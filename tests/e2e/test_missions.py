"""Kit missions run by the real game programs: each must end in the state
its stream leads to, with the player variables the kit expects."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.builds import BUILDS
from kit.inputscript import InputScript
from kit.missions import get_mission, mission_names
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
# The stream reader and dispatcher of the game programs are not built
# yet: the programs run but end without playing a mission.
PENDING_STREAM = unittest.expectedFailure


class Missions(unittest.TestCase):
    @PENDING_STREAM
    def test_missions_end_as_their_streams_say(self):
        require_program(GAME)
        for name in mission_names():
            mission = get_mission(name, GAME)
            if mission.expected_result is None:
                continue
            with self.subTest(mission=name), Install(name, GAME) as inst:
                report = inst.run(timeout=60)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                self.assertEqual(report.result, mission.expected_result)
                self.assertEqual(report.player_vars, mission.expected_player_vars())

    @PENDING_STREAM
    def test_demo_in_every_build(self):
        for program in BUILDS:
            with self.subTest(program=program):
                require_program(program)
                with Install("demo", program) as inst:
                    report = inst.run(timeout=60)
                    self.assertEqual(report.exit, EXIT_OK, report.stderr)
                    self.assertEqual(report.player_vars, get_mission("demo", program).expected_player_vars())

    @PENDING_STREAM
    def test_never_ends_until_closed(self):
        require_program(GAME)
        with Install("never_ends", GAME) as inst:
            report = inst.run(timeout=15)
            self.assertIsNone(report.exit)
            script = inst.dir / "close.txt"
            InputScript().close(400).save(str(script))
            report = inst.run("--input", str(script), timeout=60)
            self.assertEqual(report.exit, EXIT_OK)
            self.assertEqual(report.result, MISSION_RESULT_ABORTED)
            self.assertEqual(report.player_vars[5], 1)


class Pause(unittest.TestCase):
    def run_pause(self, script: InputScript):
        require_program(GAME)
        with Install("pause", GAME) as inst:
            path = inst.dir / "input.txt"
            script.save(str(path))
            return inst.run("--input", str(path), timeout=60)

    @PENDING_STREAM
    def test_pause_and_resume_ends_with_success(self):
        report = self.run_pause(InputScript().key_tap(300, "P").key_tap(400, "P"))
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS))
        self.assertEqual(report.player_vars, get_mission("pause").expected_player_vars())

    @PENDING_STREAM
    def test_esc_in_the_pause_aborts(self):
        report = self.run_pause(InputScript().key_tap(300, "P").key_tap(400, "Esc"))
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_ABORTED))
        self.assertEqual(report.player_vars[5], 1)  # the stream was read up to play


if __name__ == "__main__":
    unittest.main()
