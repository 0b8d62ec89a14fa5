"""Items and triggers in the real game program: a pick-up flown through
sets off an item wait, a depot refills the gauges and a proximity trigger
ends the mission, seen through the unload scripts and the gauges the
scripts note in the written-back player variables."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FRAME_MS = "100"  # six ticks a frame


class ItemsAndTriggers(unittest.TestCase):
    def test_a_pickup_sets_off_an_item_wait_and_a_depot_refills_the_gauges(self):
        require_program(GAME)
        with Install("items_and_triggers", GAME) as inst:
            report = inst.run("--frame-ms", FRAME_MS, timeout=120)
            self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
            got = report.player_vars
            # The pick-up removed itself (argument 1); the first item wait
            # consumed the item and fired (1), the second never saw it and
            # went at the shut-down (0).
            self.assertEqual(got[var_int(0)], 2)
            self.assertEqual((got[var_int(21)], got[var_int(22)]), (2, 1))
            # Flying through the pick-up cost no shields; the depot's one
            # refill gave 100 of each gauge and 2 of its 3 missiles.
            self.assertEqual(got[var_int(6)], 200)
            self.assertGreater(got[var_int(7)], 190)
            self.assertLessEqual(got[var_int(7)], 200)
            self.assertEqual((got[var_int(8)], got[var_int(9)]), (200, 100))
            self.assertEqual(got[var_int(18)], 2)
            # The proximity trigger fired and its script ended the mission.
            self.assertEqual(got[var_int(25)], 2)


if __name__ == "__main__":
    unittest.main()
