"""The player's weapons in the real game program, headless, on the kit's
"weapons" mission: scripted input fires at the two targets ahead of the
craft, and their deaths show in the statistics and in what their records'
unload scripts noted (the craft's z when each went, and whether it died).
Flown without input the craft rams them both, L when it reaches z = 12.8
and M at z = 14.3; a weapon's kill comes well before."""

from __future__ import annotations

import unittest

from harness import EXIT_OK, Install, require_program

from kit.inputscript import InputScript
from kit.missions.weapons import LASER_TARGET, MISSILE_TARGET
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FIX_ONE = 65536
FRAME_MS = "100"  # six ticks a frame
PLAY_TICK = 400   # the start countdown is over and the missile stock is full
# One tick a frame (a window at the display's rate), two, and six, each with
# the tick at which the missile goes: the loading takes frames, so play
# starts sooner in ticks at the quicker rates; each is the first tick after
# the start countdown with the craft between z = 11.6 and 11.9.
MISSILE_TICKS = {"16": 200, "33": 250, "100": PLAY_TICK}
VAR_DEATH_SCORE, VAR_DEATH_COUNT = 10, 11
SCORE, SHIELDS_NOTE = 2, 3  # a target's ActorDef score and shields note variable in its tuple
SHIELDS_FULL = 480  # the craft's full shields in this mission


def noted(vars_: list[int], target: tuple) -> tuple[float, int]:
    """The craft's z when the target's record went, and its unload
    argument (1: the actor died)."""
    v = target[-1]
    return vars_[var_int(v)] / FIX_ONE, vars_[var_int(v + 1)]


class Weapons(unittest.TestCase):
    def setUp(self):
        require_program(GAME)

    def play(self, script: InputScript, frame_ms: str = FRAME_MS) -> list[int]:
        inst = Install("weapons", GAME)
        self.addCleanup(inst.cleanup)
        path = inst.dir / "input.txt"
        script.save(str(path))
        report = inst.run("--frame-ms", frame_ms, "--input", str(path), timeout=90)
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
        return report.player_vars

    def assert_killed_before(self, got: list[int], target: tuple, z: float) -> None:
        at, argument = noted(got, target)
        self.assertEqual(argument, 1, "the actor died")
        self.assertLess(at, z)

    def test_one_laser_shot_kills_the_target_under_the_crosshair(self):
        # Three ticks of the fire key: one bolt, from the left gun.
        got = self.play(InputScript().key_down(PLAY_TICK, "Ctrl").key_up(PLAY_TICK + 3, "Ctrl"))
        self.assert_killed_before(got, LASER_TARGET, 12.0)
        # M, behind it, was not shot: the craft rammed it on the way.
        self.assertGreater(noted(got, MISSILE_TARGET)[0], 14.0)
        self.assertEqual(got[var_int(VAR_DEATH_COUNT)], 2)

    def test_lasers_then_a_missile_destroy_both_targets_and_count_their_scores(self):
        script = (InputScript().key_down(PLAY_TICK, "Ctrl").key_up(PLAY_TICK + 3, "Ctrl")
                  .key_down(PLAY_TICK + 30, "Alt").key_up(PLAY_TICK + 36, "Alt"))
        got = self.play(script)
        self.assert_killed_before(got, LASER_TARGET, 12.0)
        self.assert_killed_before(got, MISSILE_TARGET, 13.0)
        self.assertEqual(got[var_int(VAR_DEATH_COUNT)], 2)
        self.assertEqual(got[var_int(VAR_DEATH_SCORE)], LASER_TARGET[SCORE] + MISSILE_TARGET[SCORE])

    def test_a_missile_destroys_the_nearest_target_on_its_line_at_every_frame_rate(self):
        # The missile leaves from under the craft: at one tick a frame it is
        # still there at its first grid test, where the craft must not ram
        # it, so the launch costs no shield and the missile flies on.
        for frame_ms, tick in MISSILE_TICKS.items():
            with self.subTest(frame_ms=frame_ms):
                got = self.play(InputScript().key_down(tick, "Alt").key_up(tick + 10, "Alt"), frame_ms)
                self.assert_killed_before(got, LASER_TARGET, 12.2)
                self.assertEqual(got[var_int(LASER_TARGET[SHIELDS_NOTE])], SHIELDS_FULL)
                self.assertGreater(noted(got, MISSILE_TARGET)[0], 14.0)
                # M was rammed on the way: the shields show it.
                self.assertLess(got[var_int(MISSILE_TARGET[SHIELDS_NOTE])], SHIELDS_FULL)


if __name__ == "__main__":
    unittest.main()
