"""Emplacements in the real game program: pop-up turrets that stay hidden
until a "Ctrg" record wakes them, then rise and fire at the craft, seen
through the shields noted in the written-back player variables."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.missions.ground import POPUPS, SHIELDS_NOTE_VAR, UNLOADS_VAR
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FULL_SHIELDS = 480  # difficulty 0, as installed


class PopupTurrets(unittest.TestCase):
    def run_mission(self, name):
        require_program(GAME)
        with Install(name, GAME) as inst:
            report = inst.run(timeout=120)
            self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
            got = report.player_vars
            # Each turret lived to the shut-down (argument 0).
            self.assertEqual(got[var_int(UNLOADS_VAR)], len(POPUPS))
            # Their creation counted them: three enemies worth 15 each.
            self.assertEqual([got[var_int(13)], got[var_int(12)]], [len(POPUPS), 15 * len(POPUPS)])
            return got[var_int(SHIELDS_NOTE_VAR)]

    def test_a_trigger_record_wakes_the_popups_and_they_fire(self):
        shields = self.run_mission("popups_wake")
        self.assertLess(shields, FULL_SHIELDS)
        self.assertGreater(shields, 0)

    def test_popups_nothing_wakes_stay_hidden(self):
        self.assertEqual(self.run_mission("popups_asleep"), FULL_SHIELDS)


if __name__ == "__main__":
    unittest.main()
