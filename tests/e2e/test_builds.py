"""The demo played by every game build but the one test_demo plays: each
must end it with the player variables the kit expects for that build."""

import unittest

from harness import DEMO_TIMEOUT, EXIT_OK, Install, require_program

from kit.builds import BUILDS
from kit.missions import get_mission

PLAYED_BY_TEST_DEMO = "game_640x480_16"


class Builds(unittest.TestCase):
    def test_demo_in_every_other_build(self):
        for program in BUILDS:
            if program == PLAYED_BY_TEST_DEMO:
                continue
            with self.subTest(program=program):
                require_program(program)
                with Install("demo", program) as inst:
                    report = inst.run(timeout=DEMO_TIMEOUT)
                    self.assertEqual(report.exit, EXIT_OK, report.stderr)
                    self.assertEqual(report.player_vars, get_mission("demo", program).expected_player_vars())


if __name__ == "__main__":
    unittest.main()
