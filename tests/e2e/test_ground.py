"""Emplacements in the real game program: pop-up turrets that stay hidden
until a "Ctrg" record wakes them, then rise and fire at the craft, a
drone hive whose drones ram it, seen through the shields noted in the
written-back player variables, and slow guns whose shots barely move,
firing all the flight long, which must leave room on the object list for
actors dispatched late."""

import unittest

from harness import EXIT_OK, Install, Report, require_program

from kit.missions.ground import LATE_TANKS, POPUPS, SHIELDS_NOTE_VAR, SLOW_GUN_SCORE, SLOW_GUNS, UNLOADS_VAR
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FULL_SHIELDS = 480  # difficulty 0, as installed
DRONE_RAM_COST = range(6, 10)  # a drone's hit points (5-8) + 1


def run_mission(test: unittest.TestCase, name: str, *options: str, timeout: float = 120) -> Report:
    """The mission flown to its end in the game program, which it must win."""
    require_program(GAME)
    with Install(name, GAME) as inst:
        report = inst.run(*options, timeout=timeout)
        test.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
        return report


class PopupTurrets(unittest.TestCase):
    def shields_after(self, name):
        got = run_mission(self, name).player_vars
        # Each turret lived to the shut-down (argument 0).
        self.assertEqual(got[var_int(UNLOADS_VAR)], len(POPUPS))
        # Their creation counted them: three enemies worth 15 each.
        self.assertEqual([got[var_int(13)], got[var_int(12)]], [len(POPUPS), 15 * len(POPUPS)])
        return got[var_int(SHIELDS_NOTE_VAR)]

    def test_a_trigger_record_wakes_the_popups_and_they_fire(self):
        shields = self.shields_after("popups_wake")
        self.assertLess(shields, FULL_SHIELDS)
        self.assertGreater(shields, 0)

    def test_popups_nothing_wakes_stay_hidden(self):
        self.assertEqual(self.shields_after("popups_asleep"), FULL_SHIELDS)


class DroneHive(unittest.TestCase):
    def shields_after(self, name):
        report = run_mission(self, name)
        got = report.player_vars
        # The hive lived to the shut-down (argument 0); its creation counted it.
        self.assertEqual((got[var_int(UNLOADS_VAR)], got[var_int(13)]), (1, 1))
        return got[var_int(SHIELDS_NOTE_VAR)], report.trace

    def test_drones_launched_from_the_hive_ram_the_craft(self):
        shields, _ = self.shields_after("drone_swarm")
        lost = FULL_SHIELDS - shields
        # Every ram costs one drone's hit points + 1: the shields lost are
        # the rams of n drones for some n of at least one.
        rams = [n for n in range(1, lost // DRONE_RAM_COST.start + 1)
                if DRONE_RAM_COST.start * n <= lost <= (DRONE_RAM_COST.stop - 1) * n]
        self.assertTrue(rams, lost)

    def test_a_hive_without_a_drones_model_launches_nothing(self):
        shields, trace = self.shields_after("drone_hive_without_model")
        self.assertEqual(shields, FULL_SHIELDS)
        self.assertTrue(any("drone hive" in t and "launches nothing" in t for t in trace), trace)


class SlowGuns(unittest.TestCase):
    def test_shots_that_barely_move_leave_room_for_actors_dispatched_late(self):
        report = run_mission(self, "slow_guns", "--frame-ms", "100", timeout=240)
        got = report.player_vars
        # Every actor was made: the two guns and all the late tanks (score 1).
        self.assertEqual([got[var_int(13)], got[var_int(12)]],
                         [len(SLOW_GUNS) + LATE_TANKS, SLOW_GUN_SCORE * len(SLOW_GUNS) + LATE_TANKS])
        self.assertFalse([t for t in report.trace if "could not be made" in t])


if __name__ == "__main__":
    unittest.main()
