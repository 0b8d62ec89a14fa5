"""The game program's start-up and its refusals, driven through the front
end: the mutex, the registry values, the option-string file and the
option words."""

import os
import subprocess
import unittest

from harness import EXIT_CONFIG, EXIT_OK, EXIT_OPTIONS, Install, require_program

from kit.config import ConfigRecord, encode_config
from kit.registry import GAME_KEY
from kit.runner import RunSettings, program_env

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
        self.assertIn(f"{GAME}: no front end is running", report.stderr)

    def test_started_by_hand_it_says_in_one_line_how_to_start_it(self):
        # Without the front end, with the trace or without it: exit 0, one
        # line on standard error, nothing written back.
        before = self.inst.registry_path.read_bytes()
        env = dict(os.environ)
        env.update(program_env(self.inst.root, RunSettings(headless=True)))
        for program, args in ((GAME, []), ("movieplayer", ["C:\\MOVIES\\DEMO.AVI"])):
            for trace in ("0", "1"):
                with self.subTest(program=program, trace=trace):
                    proc = subprocess.run([str(require_program(program)), *args], env=dict(env, BL_TRACE=trace),
                                          capture_output=True, text=True, timeout=60)
                    self.assertEqual((proc.returncode, proc.stdout), (EXIT_OK, ""))
                    self.assertEqual(proc.stderr,
                                     f"{program}: no front end is running (the named mutex \"Brasslark Mutex\" is "
                                     f"missing): it steps aside; start it with tools/frontend.py run --root DIR "
                                     f"{program}{' MOVIE.AVI' if args else ''}\n")
                    self.assertEqual(self.inst.registry_path.read_bytes(), before)

    def test_missing_or_bad_registry_values(self):
        def drop(name):
            return lambda store: store.key(GAME_KEY).values.pop(name.lower())

        def mode_num(value):
            return lambda store: store.set_dword(GAME_KEY, "ModeNum", value)

        unreadable = "exit 1: the configuration is missing or unreadable"
        refused = '"ModeNum" {0} refused: the mode list has entries 0 to 9'
        cases = {
            "no PlayerVars": (drop("PlayerVars"), unreadable),
            "no ModeList": (drop("ModeList"), unreadable),
            "no ModeNum": (drop("ModeNum"), unreadable),
            "ModeNum below 0": (mode_num(0xFFFFFFFF), f"{unreadable} (last trace line: config: {refused.format(-1)})"),
            "ModeNum past the list": (mode_num(10), 'exit 1: "ModeNum" 10 is past the mode list (entries 0 to 9) '
                                                    f"(last trace line: config: {refused.format(10)})"),
            "ModeNum far past": (mode_num(0x7FFFFFFF), f'exit 1: "ModeNum" {0x7FFFFFFF} is past the mode list '
                                                       f"(entries 0 to 9) (last trace line: config: "
                                                       f"{refused.format(0x7FFFFFFF)})"),
            "no key": (lambda store: store.keys.clear(), unreadable),
        }
        for label, (edit, why) in cases.items():
            with self.subTest(case=label):
                inst = Install("demo", GAME)
                self.addCleanup(inst.cleanup)
                inst.edit_registry(edit)
                report = inst.run("--messages", str(inst.messages_file()), timeout=60)
                self.assertEqual(report.exit, EXIT_CONFIG)
                self.assertIsNone(report.result)
                self.assertEqual(report.why, why)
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

    def test_option_word_failures_end_with_minus_one_and_say_why_in_a_box(self):
        usage = (f"usage: {GAME} [-share N] [-gray N] [-level N] [-print N] [-stars N] [-maxmem] [-polish N] "
                 "[-nuke] [-hellfire] [-noexplode] [-randomradar N] [-autopilot] [-levelF N] [-levelS N] "
                 "[-levelL N] mission")
        cases = {
            "unknown option": ("-Stars 64 demo", "-Stars is an invalid option"),
            "unknown option after the mission": ("demo -bogus", "-bogus is an invalid option"),
            "no mission word": ("-stars 64", "The option string has no mission word"),
        }
        for label, (string, cause) in cases.items():
            with self.subTest(case=label):
                self.inst.messages_file().unlink(missing_ok=True)
                cfg = self.inst.root / "drive/BRASSLAR/BRASSLAR.CFG"
                cfg.write_bytes(encode_config([ConfigRecord(string)]))
                report = self.run_game()
                self.assertEqual(report.exit, EXIT_OPTIONS)
                self.assertIsNone(report.result)
                self.assertEqual(self.inst.messages(), [(CAPTION, f"{cause}\n{usage}")])
                self.assertEqual(report.trace[-2:], [f"options: {usage}", f"options: {cause}"])
                self.assertEqual(report.why, "exit 255: an invalid option word or no mission word (last trace "
                                             f"line: options: {cause})")


if __name__ == "__main__":
    unittest.main()
