import unittest

from harness import DEMO_TIMEOUT, Install, require_program

from kit.missions import get_mission
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
# PlayerVars int 5 (script variable 0) as five runs of a demo that counted
# its runs there left it.
AFTER_FIVE_RUNS = "5=5"


def run_demo(inst: Install, hashes_name: str):
    hashes = inst.dir / hashes_name
    report = inst.run("--hashes", str(hashes), timeout=DEMO_TIMEOUT)
    return report, hashes.read_text(encoding="utf-8").splitlines()


class Demo(unittest.TestCase):
    def test_demo_runs_to_the_end(self):
        require_program(GAME)
        with Install("demo", GAME) as inst:
            report = inst.run(timeout=DEMO_TIMEOUT)
            self.assertEqual(report.exit, 0, report.stderr)
            self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
            self.assertEqual(report.player_vars, get_mission("demo").expected_player_vars())

    def test_later_runs_fly_the_whole_flight_as_the_first(self):
        # What a run leaves in PlayerVars is the next run's start: the
        # demo must not depend on it.
        require_program(GAME)
        with Install("demo", GAME) as inst:
            first, first_flips = run_demo(inst, "first.txt")
            self.assertEqual((first.exit, first.result), (0, MISSION_RESULT_SUCCESS), first.why)
            later = {"the second run of one install": run_demo(inst, "second.txt")}
            with Install("demo", GAME, "--player-var", AFTER_FIVE_RUNS) as counted:
                later["an install as five counted runs left it"] = run_demo(counted, "sixth.txt")
        for case, (report, flips) in later.items():
            with self.subTest(case):
                self.assertEqual(len(flips), len(first_flips))
                self.assertEqual(flips, first_flips)
                self.assertEqual((report.exit, report.result, report.player_vars),
                                 (first.exit, first.result, first.player_vars), report.why)


if __name__ == "__main__":
    unittest.main()
