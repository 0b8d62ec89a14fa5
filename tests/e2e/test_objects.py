"""Actors from "Cact" records in the real game programs: collisions, deaths
into nothing and into a wreck, expiry and the shut-down, seen through the
unload scripts and statistics in the written-back player variables."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.inputscript import InputScript
from kit.missions import get_mission
from kit.missions.objects import SHOT_TARGET_Z
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FRAME_MS = "100"  # six ticks a frame: the same flight in fewer frames
FULL_SHIELDS = 480  # difficulty 0, as installed
FIX_ONE = 65536


class Actors(unittest.TestCase):
    def test_unload_arguments_and_statistics_in_every_pixel_size(self):
        # The generic mission run covers the 640-wide 16-bit program.
        for program in ("game_320x200_8", "game_320x240_16"):
            with self.subTest(program=program):
                require_program(program)
                with Install("actors_live_and_die", program) as inst:
                    report = inst.run(timeout=60)
                    self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
                    got = report.player_vars
                    # Removed by its death: argument 1, once; expired: 0.
                    self.assertEqual(got[var_int(7)], 2)
                    self.assertEqual(got[var_int(8)], 1)
                    # The wreck's script ran at the death and not again at the shut-down.
                    self.assertEqual(got[var_int(9)], 2)
                    # The survivors' records went at the shut-down, argument 0.
                    self.assertEqual((got[var_int(18)], got[var_int(21)]), (1, 1))
                    self.assertEqual(got, get_mission("actors_live_and_die", program).expected_player_vars())

    def test_the_craft_rams_one_actor_and_reaches_the_objective_of_another(self):
        require_program(GAME)
        with Install("actors_on_the_course", GAME) as inst:
            report = inst.run("--frame-ms", FRAME_MS, timeout=120)
            self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
            got = report.player_vars
            # Rammed: its hit points and the player's shields each less 3 + 1;
            # it died of it and took its record out (argument 1).
            self.assertEqual(got[var_int(7)], 2)
            self.assertEqual(got[var_int(8)], FULL_SHIELDS - 4)
            # Passed within reach of N's objective (5, given as 0x50000), not F's (6).
            self.assertEqual((got[var_int(20)], got[var_int(21)]), (1, 10))
            # N and F lived to the shut-down (argument 0); R's death was counted.
            self.assertEqual((got[var_int(18)], got[var_int(22)]), (1, 1))
            self.assertEqual([got[var_int(v)] for v in (13, 12, 15, 11, 10, 14)], [2, 11, 4, 1, 9, 0])

    def test_the_lasers_shoot_an_actor_down_into_its_wreck(self):
        require_program(GAME)
        with Install("actor_shot_down", GAME) as inst:
            script = inst.dir / "input.txt"
            InputScript().key_down(1, "Ctrl").save(str(script))
            report = inst.run("--frame-ms", FRAME_MS, "--input", str(script), timeout=120)
            self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
            got = report.player_vars
            # Its unload script ran once, at the death (argument 1), and
            # not again at the shut-down.
            self.assertEqual(got[var_int(7)], 2)
            # Shot from afar, not rammed: the craft was still a unit or more short of it.
            self.assertLess(got[var_int(8)], (SHOT_TARGET_Z - 1.0) * FIX_ONE)
            self.assertGreater(got[var_int(8)], 11 * FIX_ONE)
            self.assertEqual([got[var_int(v)] for v in (13, 12, 11, 10)], [1, 6, 1, 6])


if __name__ == "__main__":
    unittest.main()
