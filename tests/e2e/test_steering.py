"""The mouse steering the real game programs, headless, on the kit's
"flight" mission (flown without input it holds the course to the
finish): the input script's pointer is a place on the 640 x 480 cursor
screen in every program, so at its centre the craft flies straight to the
finish and to its right the craft circles."""

from __future__ import annotations

import unittest

from harness import EXIT_OK, Install, require_program

from kit.builds import BUILDS
from kit.inputscript import InputScript
from kit.playervars import var_int
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS
from kit.script import VAR_CONTROL_DEVICE

CONTROL_MOUSE = 1
FRAME_MS = "100"  # six ticks a frame: few frames to draw, the same flight
SCREEN_CENTRE = (320, 240)
RIGHT_OF_CENTRE = (560, 240)
CLOSE_TICK = 2000  # well after a straight flight's finish (near tick 900)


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


if __name__ == "__main__":
    unittest.main()
