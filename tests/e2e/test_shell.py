"""The game program's start-up and its refusals, driven through the front
end: the mutex, the registry values, the option-string file and the
option words."""

import unittest

from harness import EXIT_CONFIG, EXIT_OK, EXIT_OPTIONS, Install, require_program

from kit.config import ConfigRecord, encode_config
from kit.registry import GAME_KEY

GAME = "game_640x480_16"
CAPTION = "Brasslark (Game) Error"
NOT_INSTALLED = "Brasslark Vellicor must be installed\nbefore you can play the game."


class StartUp(unittest.TestCase):
    def setUp(self):
        require_program(GAME)
        self.inst = Install("demo", GAME)
        self.addCleanup(self.inst.cleanup)

    def run_game(self, *options):
        return self.inst.run("--messages", str(self.inst.messages_file()), *options, timeout=60)

    def test_without_the_mutex_nothing_happens(self):
        installed = self.inst.manifest()["player_vars"]
        report = self.run_game("--no-mutex")
        self.assertEqual(report.exit, EXIT_OK)
        self.assertEqual(report.player_vars, installed)
        # The installed result is no result of this run: none is reported.
        self.assertIsNone(report.result)
        self.assertEqual(report.why, "no front end holds the mutex: the program stepped aside")
        self.assertEqual(self.inst.messages(), [])

    def test_missing_or_bad_registry_values(self):
        def drop(name):
            return lambda store: store.key(GAME_KEY).values.pop(name.lower())

        cases = {
            "no PlayerVars": drop("PlayerVars"),
            "no ModeList": drop("ModeList"),
            "no ModeNum": drop("ModeNum"),
            "ModeNum below 0": lambda store: store.set_dword(GAME_KEY, "ModeNum", 0xFFFFFFFF),
            "no key": lambda store: store.keys.clear(),
        }
        for label, edit in cases.items():
            with self.subTest(case=label):
                inst = Install("demo", GAME)
                self.addCleanup(inst.cleanup)
                inst.edit_registry(edit)
                report = inst.run("--messages", str(inst.messages_file()), timeout=60)
                self.assertEqual(report.exit, EXIT_CONFIG)
                self.assertIsNone(report.result)
                self.assertEqual(report.why, "exit 1: the configuration is missing or unreadable")
                self.assertEqual(inst.messages(), [(CAPTION, NOT_INSTALLED)])

    def test_missing_configuration_file(self):
        (self.inst.root / "drive/BRASSLAR/BRASSLAR.CFG").unlink()
        report = self.run_game()
        self.assertEqual(report.exit, EXIT_CONFIG)
        self.assertEqual(self.inst.messages(), [(CAPTION, "Cannot open 'C:\\BRASSLAR\\BRASSLAR.CFG'")])

    def test_without_install_dir_the_drive_root_is_used(self):
        self.inst.edit_registry(lambda store: store.key(GAME_KEY).values.pop("installdir"))
        report = self.run_game()
        self.assertEqual(report.exit, EXIT_CONFIG)
        self.assertEqual(self.inst.messages(), [(CAPTION, "Cannot open '\\BRASSLAR.CFG'")])

    def test_option_word_failures_end_with_minus_one(self):
        cases = {
            "unknown option": ["-Stars 64 demo"],
            "no mission word": ["-stars 64"],
        }
        for label, strings in cases.items():
            with self.subTest(case=label):
                cfg = self.inst.root / "drive/BRASSLAR/BRASSLAR.CFG"
                cfg.write_bytes(encode_config([ConfigRecord(s) for s in strings]))
                report = self.run_game()
                self.assertEqual(report.exit, EXIT_OPTIONS)
                self.assertIsNone(report.result)
                self.assertTrue(report.why.startswith("exit 255: an invalid option word"), report.why)


if __name__ == "__main__":
    unittest.main()
