import unittest

from harness import DEMO_TIMEOUT, Install, require_program

from kit.missions import get_mission
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"


class Demo(unittest.TestCase):
    def test_demo_runs_to_the_end(self):
        require_program(GAME)
        with Install("demo", GAME) as inst:
            report = inst.run(timeout=DEMO_TIMEOUT)
            self.assertEqual(report.exit, 0, report.stderr)
            self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
            self.assertEqual(report.player_vars, get_mission("demo").expected_player_vars())


if __name__ == "__main__":
    unittest.main()
