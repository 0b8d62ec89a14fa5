"""The pointing devices and the window keys in the real game programs,
headless, on the kit's "flight" mission (flown without input it holds the
course to the finish) and "weapons" mission:

- the mouse: the input script's pointer is a place on the 640 x 480
  cursor screen in every program, so at its centre the craft flies
  straight to the finish and to its right the craft circles;
- the joystick: a stick plugged in after the start, pulled out and plugged
  in again with other ranges reads centred at rest each time, and a stick
  held right keeps the craft circling;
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
    def fly(self, program: str, device: int, script: InputScript, mission: str = "flight"):
        require_program(program)
        inst = Install(mission, program, "--player-var", f"{var_int(VAR_CONTROL_DEVICE)}={device}")
        self.addCleanup(inst.cleanup)
        path = inst.dir / "input.txt"
        script.save(str(path))
        report = inst.run("--frame-ms", FRAME_MS, "--input", str(path), timeout=120)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        return report

    def test_the_pointer_at_the_screens_centre_flies_straight_in_every_program(self):
        # Right of the centre the craft circles inside the corridor and never
        # reaches the finish: the close ends the mission as aborted.
        cases = ((SCREEN_CENTRE, MISSION_RESULT_SUCCESS), (RIGHT_OF_CENTRE, MISSION_RESULT_ABORTED))
        for program in BUILDS:
            for (x, y), result in cases:
                with self.subTest(program=program, pointer=(x, y)):
                    script = InputScript().mouse_move(1, x, y).close(CLOSE_TICK)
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
