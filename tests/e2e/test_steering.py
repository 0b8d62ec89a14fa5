"""The pointing devices and the window keys in the real game programs,
headless, on the kit's "flight" mission (flown without input it holds the
course to the finish) and "weapons" mission:

- the mouse: the input script's pointer is a place on the 640 x 480
  cursor screen in every program, so at its centre the craft flies
  straight to the finish and to its right the craft circles; the game puts
  the pointer at the centre when play starts, when the mouse is switched
  on and when the window comes back to the front;
- the joystick: a stick plugged in after the start, pulled out and plugged
  in again with other ranges reads centred at rest each time, and a stick
  held right keeps the craft circling; with two plugged in, pulling out
  the one in use hands the steering to the other;
- F11 switches full screen and fires nothing; Alt+Enter, whose Alt is the
  missile key, still fires."""

from __future__ import annotations

import unittest

from harness import EXIT_OK, Install, require_program

from kit.builds import BUILDS
from kit.inputscript import InputScript
from kit.missions.weapons import LASER_TARGET
from kit.playervars import var_int
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS
from kit.script import VAR_CONTROL_DEVICE

CONTROL_KEYBOARD, CONTROL_MOUSE, CONTROL_JOYSTICK = 0, 1, 2
FRAME_MS = "100"  # six ticks a frame: few frames to draw, the same flight
PLAY_TICK = 400  # the start countdown is over (as in test_flight and test_weapons)
SCREEN_CENTRE = (320, 240)
RIGHT_OF_CENTRE = (560, 240)
CLOSE_TICK = 2000  # well after a straight flight's finish (near tick 900)
FIX_ONE = 65536
GAME = "game_640x480_16"


class Steering(unittest.TestCase):
    def fly(self, program: str, device: int, script: InputScript, mission: str = "flight", hashes: list | None = None):
        require_program(program)
        inst = Install(mission, program, "--player-var", f"{var_int(VAR_CONTROL_DEVICE)}={device}")
        self.addCleanup(inst.cleanup)
        path = inst.dir / "input.txt"
        script.save(str(path))
        options = ["--frame-ms", FRAME_MS, "--input", str(path)]
        if hashes is not None:
            options += ["--hashes", str(inst.dir / "hashes.txt")]
        report = inst.run(*options, timeout=120)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        if hashes is not None:
            hashes.extend((inst.dir / "hashes.txt").read_text().splitlines())
        return report

    def test_the_mouse_steers_from_the_centre_when_play_starts(self):
        # The pointer is left where the desktop had it (the screen's corner):
        # play puts it at the centre, so the craft flies as it does with no
        # input at all, from the countdown on, frame for frame.
        mouse, keyboard = [], []
        script = InputScript().mouse_move(1, 0, 0).close(CLOSE_TICK)
        self.assertEqual(self.fly(GAME, CONTROL_MOUSE, script, hashes=mouse).result, MISSION_RESULT_SUCCESS)
        self.fly(GAME, CONTROL_KEYBOARD, InputScript().close(CLOSE_TICK), hashes=keyboard)
        self.assertEqual(mouse, keyboard)

    def test_the_mouse_switched_on_or_back_in_front_steers_from_the_centre(self):
        # The pointer at the screen's corner when the mouse takes over, or
        # moved there while another window had the focus: the craft would
        # turn away from the course; put at the centre, it flies straight.
        cases = {
            "M typed in play": (CONTROL_KEYBOARD, InputScript().mouse_move(1, 0, 0).key_tap(PLAY_TICK, "M")),
            "the window back in front": (
                CONTROL_MOUSE,
                InputScript().deactivate(PLAY_TICK).mouse_move(PLAY_TICK + 5, 0, 0).activate(PLAY_TICK + 10)),
        }
        for what, (device, script) in cases.items():
            with self.subTest(what):
                self.assertEqual(self.fly(GAME, device, script.close(CLOSE_TICK)).result, MISSION_RESULT_SUCCESS)

    def test_the_pointer_at_the_screens_centre_flies_straight_in_every_program(self):
        # Right of the centre the craft circles inside the corridor and never
        # reaches the finish: the close ends the mission as aborted. The
        # pointer is placed once play is on (play starts with it centred).
        cases = ((SCREEN_CENTRE, MISSION_RESULT_SUCCESS), (RIGHT_OF_CENTRE, MISSION_RESULT_ABORTED))
        for program in BUILDS:
            for (x, y), result in cases:
                with self.subTest(program=program, pointer=(x, y)):
                    script = InputScript().mouse_move(PLAY_TICK, x, y).close(CLOSE_TICK)
                    self.assertEqual(self.fly(program, CONTROL_MOUSE, script).result, result)

    def test_a_joystick_plugged_in_after_the_start_reads_its_own_ranges(self):
        cases = {
            "never connected": (InputScript(), MISSION_RESULT_SUCCESS),
            "plugged in": (InputScript().joystick_connect(1), MISSION_RESULT_SUCCESS),
            "ranges away from 0": (InputScript().joystick_connect(1, (1000, 3000, 1000, 3000)), MISSION_RESULT_SUCCESS),
            "out and in again during play": (
                InputScript().joystick_connect(1).joystick_disconnect(PLAY_TICK + 50)
                .joystick_connect(PLAY_TICK + 100, (0, 1000, 0, 1000, 0, 255)),
                MISSION_RESULT_SUCCESS),
            "moved right": (InputScript().joystick_connect(1).joystick_move(PLAY_TICK, 65535, 32767),
                            MISSION_RESULT_ABORTED),
        }
        for what, (script, result) in cases.items():
            with self.subTest(what):
                self.assertEqual(self.fly(GAME, CONTROL_JOYSTICK, script.close(CLOSE_TICK)).result, result)

    def test_pulling_out_the_stick_in_use_hands_over_to_the_next(self):
        # Two sticks, the second held right: while the first steers, the
        # craft flies straight; pulled out in play, the second takes over
        # and the craft circles. Pulling out the other one changes nothing.
        cases = {"the one in use pulled out": (1, MISSION_RESULT_ABORTED),
                 "the other one pulled out": (2, MISSION_RESULT_SUCCESS)}
        for what, (pulled, result) in cases.items():
            with self.subTest(what):
                script = (InputScript().joystick_connect(1).joystick_connect(2, stick=2)
                          .joystick_move(3, 65535, 32767, stick=2).joystick_disconnect(PLAY_TICK, stick=pulled))
                self.assertEqual(self.fly(GAME, CONTROL_JOYSTICK, script.close(CLOSE_TICK)).result, result)

    def test_f11_fires_nothing_and_alt_enter_still_fires(self):
        # A missile at PLAY_TICK kills the nearest target on its line, the
        # laser target, before z = 12.2; without one the craft rams it at
        # z = 12.8.
        cases = {
            "F11": (InputScript().key_tap(PLAY_TICK, "F11").key_tap(PLAY_TICK + 20, "F11"), False),
            "Alt+Enter": (InputScript().key_down(PLAY_TICK, "Alt").key_tap(PLAY_TICK + 2, "Enter")
                          .key_up(PLAY_TICK + 6, "Alt"), True),
        }
        for what, (script, fired) in cases.items():
            with self.subTest(what):
                report = self.fly(GAME, CONTROL_KEYBOARD, script, mission="weapons")
                self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
                v = LASER_TARGET[-1]
                at, died = report.player_vars[var_int(v)] / FIX_ONE, report.player_vars[var_int(v + 1)]
                self.assertEqual(died, 1)
                if fired:
                    self.assertLess(at, 12.2)
                else:
                    self.assertGreater(at, 12.5)


if __name__ == "__main__":
    unittest.main()
