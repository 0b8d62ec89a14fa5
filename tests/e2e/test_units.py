"""The moving enemies in the real game program, headless, on the kit's
"convoy" mission: scripted input fires one laser bolt at the sleeper
flyer hanging on the craft's line, while the slot raider alternates its
shots between the craft and the convoy escort in its target slot and
destroys the convoy before it reaches the arrival trigger at its road's
end; on "convoy_arrives", without the raider, the convoy sets the trigger
off. The written-back variables show both kills and the trigger: what the
records' unload scripts noted (the craft's z when each went, and whether
it died or fired) and the death statistics."""

from __future__ import annotations

import unittest

from harness import EXIT_OK, Install, require_program

from kit.inputscript import InputScript
from kit.missions.convoy import ARRIVAL, CONVOY, SLEEPER
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FIX_ONE = 65536
FRAME_MS = "100"  # six ticks a frame
PLAY_TICK = 400   # the start countdown is over
VAR_DEATH_SCORE, VAR_DEATH_COUNT = 10, 11
SCORE = 1


def noted(vars_: list[int], unit: tuple) -> tuple[float, int]:
    """The craft's z when the unit's record went, and its unload argument
    (1: the unit died)."""
    v = unit[-1]
    return vars_[var_int(v)] / FIX_ONE, vars_[var_int(v + 1)]


class Units(unittest.TestCase):
    def setUp(self):
        require_program(GAME)

    def play(self, script: InputScript | None, mission: str = "convoy") -> list[int]:
        inst = Install(mission, GAME)
        self.addCleanup(inst.cleanup)
        options = ["--frame-ms", FRAME_MS]
        if script is not None:
            path = inst.dir / "input.txt"
            script.save(str(path))
            options += ["--input", str(path)]
        report = inst.run(*options, timeout=120)
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
        return report.player_vars

    def test_a_laser_kills_the_flyer_while_the_raider_destroys_the_convoy(self):
        got = self.play(InputScript().key_down(PLAY_TICK, "Ctrl").key_up(PLAY_TICK + 3, "Ctrl"))
        at, died = noted(got, SLEEPER)
        self.assertEqual(died, 1, "the flyer died")
        self.assertLess(at, 11.8, "shot well before the craft could ram it")
        self.assertEqual(noted(got, CONVOY)[1], 1, "the raider destroyed the convoy")
        self.assertEqual(got[var_int(VAR_DEATH_COUNT)], 2)
        self.assertEqual(got[var_int(VAR_DEATH_SCORE)], SLEEPER[SCORE] + CONVOY[SCORE])
        # The convoy never reached the road's end: the trigger went at the
        # shut-down.
        self.assertEqual(noted(got, ARRIVAL)[1], 0)

    def test_without_input_the_craft_rams_the_flyer_on_its_line(self):
        got = self.play(None)
        at, died = noted(got, SLEEPER)
        self.assertEqual(died, 1)
        self.assertGreater(at, 12.0)

    def test_the_convoy_reaching_its_road_end_sets_off_the_arrival_trigger(self):
        got = self.play(None, "convoy_arrives")
        at, fired = noted(got, ARRIVAL)
        self.assertEqual(fired, 1, "the trigger fired")
        self.assertEqual(noted(got, CONVOY)[1], 0, "the convoy lived to the shut-down")
        # It fired during play, after the convoy's drive from z = 13 and
        # while the craft was still short of the finish.
        self.assertGreater(at, 13.0)
        self.assertLess(at, 22.0)


if __name__ == "__main__":
    unittest.main()
