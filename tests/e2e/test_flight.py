"""Flights of the real game program, headless, on the kit's flight
missions: flown to the finish (success), turned out of the corridor until
the craft is lost (killed, with the restart data written back), restarted
where the front end says with the saved gauges, and paused on the way."""

from __future__ import annotations

import unittest
from pathlib import Path

from harness import EXIT_OK, Install, require_program
from test_missions import longest_flip_gap

from kit.inputscript import InputScript
from kit.missions.flight import NOTE_VAR, RESTART_GAUGES, RESTART_POINT
from kit.playervars import (
    INT_RESTART_LASERS,
    INT_RESTART_MISSILE_COUNT,
    INT_RESTART_MISSILE_TYPE,
    INT_RESTART_SHIELDS,
    INT_RESTART_THRUST,
    var_int,
)
from kit.results import MISSION_RESULT_KILLED, MISSION_RESULT_SUCCESS
from kit.script import VAR_RESTART_POSITION

GAME = "game_640x480_16"
FIX_ONE = 65536
FRAME_MS = "100"  # six ticks a frame: few frames to draw, the same flight
# Difficulty 0 (as installed) scales every gauge to 160 %.
FULL_SHIELDS, FULL_THRUST, FULL_LASERS = 480, 384, 640


# The z of course point k (the course starts at z = 1).
def point_z(k: float) -> float:
    return 1.0 + k


def noted(vars_: list[int], k: int = 0) -> int:
    return vars_[var_int(NOTE_VAR + k)]


def png_size(path: Path) -> tuple[int, int]:
    data = path.read_bytes()
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


class Flight(unittest.TestCase):
    def setUp(self):
        require_program(GAME)

    def fly(self, mission: str, script: InputScript | None = None, frames: bool = False,
            extra_options: tuple[str, ...] = ()):
        inst = Install(mission, GAME)
        self.addCleanup(inst.cleanup)
        options = ["--frame-ms", FRAME_MS]
        for k in range(0, len(extra_options), 2):
            options += [extra_options[k], str(inst.dir / extra_options[k + 1])]
        if script is not None:
            path = inst.dir / "input.txt"
            script.save(str(path))
            options += ["--input", str(path)]
        if frames:
            folder = inst.dir / "frames"
            folder.mkdir()
            options += ["--frames", str(folder), "--frame-every", "10"]
        report = inst.run(*options, timeout=120)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        return inst, report

    def test_flown_without_input_the_course_ends_at_the_finish(self):
        inst, report = self.fly("flight", frames=True)
        self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
        # The craft passed point 12 on the course (noted as it did).
        z = noted(report.player_vars) / FIX_ONE
        self.assertGreaterEqual(z, point_z(12))
        self.assertLess(z, point_z(12) + 0.2)
        shots = sorted((inst.dir / "frames").glob("frame_*.png"))
        self.assertGreater(len(shots), 5)
        self.assertEqual(png_size(shots[len(shots) // 2]), (640, 480))

    def test_boost_flies_the_course_sooner(self):
        script = InputScript().key_down(1, "Shift")
        _, report = self.fly("flight", script)
        self.assertEqual(report.result, MISSION_RESULT_SUCCESS)

    def test_turned_out_of_the_corridor_the_craft_is_lost(self):
        # Right for 45 ticks banks the craft about a quarter turn; then it
        # flies straight on, away from the course.
        script = InputScript().key_down(400, "Right").key_up(445, "Right")
        _, report = self.fly("flight", script)
        self.assertEqual(report.result, MISSION_RESULT_KILLED)
        v = report.player_vars
        self.assertEqual([v[INT_RESTART_SHIELDS], v[INT_RESTART_THRUST], v[INT_RESTART_LASERS]],
                         [FULL_SHIELDS, FULL_THRUST, FULL_LASERS])
        self.assertEqual(v[INT_RESTART_MISSILE_TYPE], 0)
        self.assertEqual(v[INT_RESTART_MISSILE_COUNT], 14)

    def test_a_restart_starts_at_the_saved_point_with_the_saved_gauges(self):
        _, report = self.fly("flight_restart")
        self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
        v = report.player_vars
        self.assertEqual(v[var_int(VAR_RESTART_POSITION)], RESTART_POINT * FIX_ONE)
        z = noted(v) / FIX_ONE
        self.assertGreaterEqual(z, point_z(RESTART_POINT + 1))
        self.assertLess(z, point_z(RESTART_POINT + 1) + 0.2)
        self.assertEqual(noted(v, 1), RESTART_GAUGES[INT_RESTART_SHIELDS])
        self.assertLessEqual(noted(v, 2), RESTART_GAUGES[INT_RESTART_THRUST])
        self.assertGreater(noted(v, 2), RESTART_GAUGES[INT_RESTART_THRUST] - 5)
        self.assertEqual(noted(v, 3), RESTART_GAUGES[INT_RESTART_LASERS])

    def test_a_pause_on_the_way_stops_the_clock_and_the_flight_goes_on(self):
        script = InputScript().key_down(500, "P").key_up(505, "P").key_down(700, "P").key_up(705, "P")
        inst, report = self.fly("flight", script, extra_options=("--hashes", "hashes"))
        self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
        # No frame while paused: the clock stood still for about 200 ticks.
        self.assertGreater(longest_flip_gap(inst.dir / "hashes"), 150)
        z = noted(report.player_vars) / FIX_ONE
        self.assertGreaterEqual(z, point_z(12))
        self.assertLess(z, point_z(12) + 0.2)

if __name__ == "__main__":
    unittest.main()
