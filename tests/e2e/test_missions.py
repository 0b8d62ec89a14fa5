"""Kit missions run by the real game programs: each must end in the state
its stream leads to, with the player variables the kit expects."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.inputscript import InputScript
from kit.missions import get_mission, mission_names
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
# The pause looks at the P key once a frame (a frame is about two ticks),
# so a press is held for a few ticks, as a player's press is.
HOLD = 5
LOADING_TICK = 2  # the pause mission is still loading its stream


class Missions(unittest.TestCase):
    def test_missions_end_as_their_streams_say(self):
        require_program(GAME)
        for name in mission_names():
            mission = get_mission(name, GAME)
            if mission.expected_result is None or name == "demo":
                continue  # the demo has its own tests (test_demo, test_builds)
            with self.subTest(mission=name), Install(name, GAME) as inst:
                report = inst.run(timeout=120)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                self.assertEqual(report.result, mission.expected_result)
                self.assertEqual(report.player_vars, mission.expected_player_vars())

    def test_never_ends_until_closed(self):
        require_program(GAME)
        with Install("never_ends", GAME) as inst:
            first = inst.run(timeout=15)
            self.assertIsNone(first.exit)  # stopped by the runner
            # Stopping it closes its window, so it may have written back.
            plays_before = first.player_vars[5] if first.player_vars else 0
            script = inst.dir / "close.txt"
            InputScript().close(400).save(str(script))
            report = inst.run("--input", str(script), timeout=60)
            self.assertEqual(report.exit, EXIT_OK)
            self.assertEqual(report.result, MISSION_RESULT_ABORTED)
            self.assertEqual(report.player_vars[5], plays_before + 1)


def longest_flip_gap(hashes_path) -> int:
    """The most timer ticks between two flips in a frame-hash file."""
    with open(hashes_path) as f:
        ticks = [int(line.split()[1]) for line in f if line.strip()]
    return max((b - a for a, b in zip(ticks, ticks[1:])), default=0)


class Pause(unittest.TestCase):
    def run_pause(self, script: InputScript):
        require_program(GAME)
        with Install("pause", GAME) as inst:
            path = inst.dir / "input.txt"
            hashes = inst.dir / "hashes.txt"
            script.save(str(path))
            report = inst.run("--input", str(path), "--hashes", str(hashes), timeout=60)
            return report, longest_flip_gap(hashes)

    def press(self, script: InputScript, t: int, key: str) -> InputScript:
        return script.key_down(t, key).key_up(t + HOLD, key)

    def test_pause_and_resume_ends_with_success(self):
        report, gap = self.run_pause(self.press(self.press(InputScript(), 300, "P"), 400, "P"))
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS))
        self.assertEqual(report.player_vars, get_mission("pause").expected_player_vars())
        self.assertGreaterEqual(gap, 90)  # nothing was presented while paused

    def test_without_a_pause_frames_keep_coming(self):
        report, gap = self.run_pause(InputScript())
        self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
        self.assertLess(gap, 10)

    def test_esc_in_the_pause_aborts(self):
        report, _ = self.run_pause(self.press(self.press(InputScript(), 300, "P"), 400, "Esc"))
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_ABORTED))
        self.assertEqual(report.player_vars[5], 1)  # the stream was read up to play

    def test_a_quick_tap_pauses_and_resumes(self):
        # Pressed and released between two of the pause's looks at P (within
        # one tick, or over two that one frame spans), yet the press counts.
        cases = {
            "down and up in one tick": lambda s, t: s.key_down(t, "P").key_up(t, "P"),
            "down and up in one tick, a tick later": lambda s, t: s.key_down(t + 1, "P").key_up(t + 1, "P"),
            "a tap over two ticks": lambda s, t: s.key_tap(t, "P"),
        }
        for what, tap in cases.items():
            with self.subTest(what):
                report, gap = self.run_pause(tap(tap(InputScript(), 300), 400))
                self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS))
                self.assertGreaterEqual(gap, 90)

    def test_a_tap_while_loading_does_not_pause_the_play_that_follows(self):
        # Nothing looks at P before play: the press is not kept for later.
        report, gap = self.run_pause(InputScript().key_down(LOADING_TICK, "P").key_up(LOADING_TICK, "P"))
        self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
        self.assertLess(gap, 10)

    def test_losing_the_focus_and_coming_back_ends_the_pause(self):
        script = self.press(InputScript(), 300, "P").deactivate(350).activate(380)
        report, gap = self.run_pause(script)
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS))
        self.assertGreaterEqual(gap, 70)


if __name__ == "__main__":
    unittest.main()
