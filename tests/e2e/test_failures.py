"""How the game program ends when its platform fails it: no window, no
timer ticks, no timer resolution, each display step, a PlayerVars write; a second copy
started while one runs; and the same run giving the same frames."""

import signal
import subprocess
import sys
import unittest

from harness import (EXIT_DISPLAY, EXIT_OK, EXIT_SAVE, EXIT_STARTUP, EXIT_TIMER, FRONTEND, Install,
                     require_program, wait_for_window)

from kit.inputscript import InputScript
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_FAILURE

GAME = "game_640x480_16"
CAPTION = "Brasslark (Game) Error"
RESULT_INT = 9  # script variable 4 in PlayerVars
SHORT_MISSION = "direct_play"  # plays 100 ticks, then ends with success


class PlatformFailures(unittest.TestCase):
    def setUp(self):
        require_program(GAME)
        # The previous mission's result must not survive a run that never played.
        # A short mission: these runs are about the platform, not the content.
        self.inst = Install(SHORT_MISSION, GAME, "--player-var", f"{RESULT_INT}={MISSION_RESULT_FAILURE}")
        self.addCleanup(self.inst.cleanup)

    def run_with(self, faults):
        return self.inst.run("--messages", str(self.inst.messages_file()), "--faults", faults, timeout=60)

    def test_failures_end_with_their_code_message_and_the_aborted_result(self):
        cases = [
            ("window", EXIT_STARTUP, []),
            ("no_ticks", EXIT_TIMER, ["No interrupts!"]),
            ("time_period", EXIT_TIMER, ["Bad timeBeginPeriod"]),
            ("dd_create", EXIT_DISPLAY, ["DirectDraw failure!"]),
            ("coop_level", EXIT_DISPLAY, ["Could not set exclusive mode!"]),
            ("display_mode", EXIT_DISPLAY, []),
            ("primary", EXIT_DISPLAY, []),
            ("back_buffer", EXIT_DISPLAY, []),
        ]
        for faults, code, texts in cases:
            with self.subTest(faults=faults):
                self.inst.messages_file().unlink(missing_ok=True)
                report = self.run_with(faults)
                self.assertEqual(report.exit, code, report.stderr)
                self.assertEqual(report.result, MISSION_RESULT_ABORTED)
                self.assertEqual([t for _, t in self.inst.messages()], texts)

    def test_an_input_script_that_names_a_folder_stops_the_start_with_a_word(self):
        # Given to the program directly: the front end's own check of
        # --input would refuse it before the run.
        folder = self.inst.dir / "scripts"
        folder.mkdir()
        line = f"input: the input script {folder} is a folder, not a file"
        for how in (["--env", f"BL_INPUT={folder}"], ["--input", str(folder), "--input-unchecked"]):
            with self.subTest(how=how[0]):
                report = self.inst.run(*how, timeout=60)
                self.assertEqual(report.exit, EXIT_STARTUP, report.why)
                self.assertIsNone(report.result)
                self.assertEqual(report.trace, [line])
                self.assertEqual(report.why, f"exit 5: the platform could not start (last trace line: {line})")

    def test_the_sdl_backend_fails_the_window_the_same_way(self):
        # SDL's dummy video driver: the backend starts without a display,
        # so only the injected fault stops the window.
        report = self.inst.run("--messages", str(self.inst.messages_file()), "--faults", "window", "--env",
                               "SDL_VIDEODRIVER=dummy", "--env", "SDL_AUDIODRIVER=dummy", timeout=60, headless=False)
        self.assertEqual(report.exit, EXIT_STARTUP, report.stderr)
        self.assertEqual(report.result, MISSION_RESULT_ABORTED)
        self.assertEqual(self.inst.messages(), [])

    def test_no_interrupts_is_told_after_the_player_variables_are_saved(self):
        report = self.run_with("no_ticks")
        self.assertEqual(report.exit, EXIT_TIMER)
        self.assertEqual(report.player_vars[RESULT_INT], MISSION_RESULT_ABORTED)
        self.assertEqual(self.inst.messages(), [(CAPTION, "No interrupts!")])

    def test_a_failed_write_back_is_reported(self):
        report = self.run_with("reg_write")
        self.assertEqual(report.exit, EXIT_SAVE)
        self.assertEqual(report.player_vars[RESULT_INT], MISSION_RESULT_FAILURE)  # the store kept its value
        self.assertEqual(self.inst.messages(), [(CAPTION, "Cannot save the player variables")])

    def test_a_lost_surface_or_a_failed_lock_does_not_stop_the_mission(self):
        for faults in ("surface_loss@5", "lock@3", "lock@7"):
            with self.subTest(faults=faults), Install(SHORT_MISSION, GAME) as inst:
                report = inst.run("--faults", faults, timeout=60)
                self.assertEqual(report.exit, EXIT_OK)
                self.assertEqual(report.player_vars, inst.manifest()["expected_player_vars"])


class SecondCopy(unittest.TestCase):
    def test_a_second_copy_steps_aside_and_leaves_the_registry_alone(self):
        require_program(GAME)
        with Install("never_ends", GAME) as inst:
            # The first copy plays until the front end is stopped: SIGTERM
            # to it becomes a close request to the game's window.
            first = subprocess.Popen(
                [sys.executable, str(FRONTEND), "run", "--root", str(inst.root), "--headless",
                 "--timeout", "240", str(require_program(GAME))],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                self.assertTrue(wait_for_window(inst.manifest()["scope"]), "the first copy never opened its window")
                before = inst.registry_path.read_bytes()
                second = inst.run("--no-mutex", timeout=60)
                self.assertEqual(second.exit, EXIT_OK, second.stdout + second.stderr)
                self.assertIsNone(second.result)
                self.assertEqual(second.why, "another copy holds the mutex")
                self.assertEqual(inst.registry_path.read_bytes(), before)
                self.assertIsNone(first.poll(), "the first copy must go on")
            finally:
                first.send_signal(signal.SIGTERM)
                out, _ = first.communicate(timeout=250)
            self.assertIn('"result": 3', out.strip().splitlines()[-1])


class Determinism(unittest.TestCase):
    def test_the_same_run_gives_the_same_frames(self):
        require_program(GAME)
        hashes = []
        for _ in range(2):
            with Install("pause", GAME) as inst:
                script = inst.dir / "in.txt"
                InputScript().key_down(100, "M").key_up(104, "M").mouse_move(120, 100, 50).save(str(script))
                path = inst.dir / "hashes.txt"
                report = inst.run("--input", str(script), "--hashes", str(path), timeout=60)
                self.assertEqual(report.exit, EXIT_OK)
                hashes.append(path.read_text())
        self.assertGreater(len(hashes[0].splitlines()), 100)
        self.assertEqual(hashes[0], hashes[1])


if __name__ == "__main__":
    unittest.main()
