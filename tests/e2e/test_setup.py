"""The setup program headless, as a new user runs it from the setup media:
its dialog pressed from input scripts, the run-time check, the stand-in
second stage that writes the install the game then runs, the restart path
with its autostart entry (the restart request is always the recording
stand-in), the failures and their exit codes, and a second start."""

from __future__ import annotations

import json
import os
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import EXIT_OK, frontend, program_path, require_program

from kit.inputscript import InputScript
from kit.media import second_stage_path
from kit.runner import RunSettings, program_env
from kit import setupdialog as dlg

SETUP = "setup"
GAME = "game_640x480_16"
# The install the second stage writes only has to show that the game runs
# it: a mission that ends at once keeps the runs short.
MISSION = "complete"
RUN_TIMEOUT = 30
INSTALL_WAIT_S = 30
# The headless desktop is 1024 x 768: the dialog's client area centred on it.
CENTRED = ((1024 - dlg.client_size()[0]) // 2, (768 - dlg.client_size()[1]) // 2)

EXIT_STARTUP, EXIT_RUNTIME, EXIT_SECOND_STAGE, EXIT_PREPARE, EXIT_REBOOT = 1, 2, 3, 4, 5


def decode_exec(value: str) -> list[str]:
    """An Exec= value as the Desktop Entry rules read it: the string
    escapes, the field codes, then the quoted arguments."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    text, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            text += escapes.get(value[i + 1], value[i + 1])
            i += 2
        else:
            text += value[i]
            i += 1
    if "%" in text.replace("%%", ""):
        raise AssertionError(f"a field code in {value!r}")
    text = text.replace("%%", "%")
    args, i = [], 0
    while i < len(text):
        if text[i] == " ":
            i += 1
            continue
        if text[i] != '"':
            end = text.find(" ", i)
            end = len(text) if end < 0 else end
            args.append(text[i:end])
            i = end
            continue
        arg, i = "", i + 1
        while text[i] != '"':
            if text[i] == "\\":
                i += 1
                if text[i] not in '"`$\\':
                    raise AssertionError(f"a stray escape in {value!r}")
            arg += text[i]
            i += 1
        args.append(arg)
        i += 1
    return args


def entry_keys(path: Path) -> dict[str, str]:
    lines = path.read_text(encoding="utf-8").splitlines()
    if lines[0] != "[Desktop Entry]":
        raise AssertionError(lines)
    return dict(line.split("=", 1) for line in lines[1:])


class Media:
    """Setup media in a temporary root, and the user's own folders."""

    def __init__(self, test: unittest.TestCase, folder_name: str = "media") -> None:
        self._tmp = tempfile.TemporaryDirectory(prefix="bl-setup-")
        test.addCleanup(self._tmp.cleanup)
        self.dir = Path(self._tmp.name)
        self.root = self.dir / folder_name
        frontend("media", "--root", str(self.root), "--mission", MISSION)
        self.config = self.dir / "config"
        self.reboots = self.dir / "reboots"
        self.log = self.dir / "dialog.jsonl"
        self.frames = self.dir / "frames"
        self.messages_file = self.dir / "messages.txt"

    @property
    def entry(self) -> Path:
        return self.config / "autostart" / dlg.ENTRY_NAME

    def user_env(self) -> dict[str, str]:
        return {"XDG_CONFIG_HOME": str(self.config), "BL_REBOOT": str(self.reboots),
                "BL_DIALOG_LOG": str(self.log)}

    def run_setup(self, script: InputScript, faults: str | None = None) -> int | None:
        return self.run_setup_report(script, faults)["exit"]

    def run_setup_report(self, script: InputScript, faults: str | None = None,
                         own_records: bool = True) -> dict[str, object]:
        """The front end's report; with own_records the run's restart record
        and dialog log are this media's files, else the front end's."""
        path = require_program(SETUP)
        script_path = self.dir / "input.txt"
        script.save(str(script_path))
        cmd = ["run", "--root", str(self.root), "--headless", "--input", str(script_path), "--frames",
               str(self.frames), "--messages", str(self.messages_file), "--timeout", str(RUN_TIMEOUT)]
        for name, value in self.user_env().items():
            if own_records or name == "XDG_CONFIG_HOME":
                cmd += ["--env", f"{name}={value}"]
        if faults:
            cmd += ["--faults", faults]
        proc = frontend(*cmd, str(path), timeout=RUN_TIMEOUT + 30)
        return json.loads(proc.stdout.strip().splitlines()[-1])


    def states(self) -> list[dict[str, object]]:
        if not self.log.exists():
            return []
        lines = [json.loads(line) for line in self.log.read_text(encoding="utf-8").splitlines()]
        return [line for line in lines if "picture" in line]

    def messages(self) -> list[tuple[str, str]]:
        if not self.messages_file.exists():
            return []
        return [tuple(line.split("\t", 1)) for line in self.messages_file.read_text(encoding="utf-8").splitlines()]

    def installed(self) -> bool:
        """Waits, bounded, for the second stage's install (its manifest is
        written last)."""
        deadline = time.monotonic() + INSTALL_WAIT_S
        while time.monotonic() < deadline:
            if (self.root / "frontend.json").exists():
                return True
            time.sleep(0.05)
        return False

    def run_game(self) -> dict[str, object]:
        path = require_program(GAME)
        proc = frontend("run", "--root", str(self.root), "--headless", "--timeout", "60", str(path), timeout=90)
        return json.loads(proc.stdout.strip().splitlines()[-1])


def item(state: dict[str, object], item_id: int) -> dict[str, object]:
    return next(i for i in state["items"] if i["id"] == item_id)


def ok_click(tick: int = 2) -> InputScript:
    return dlg.click(InputScript(), tick, dlg.OK)


class SetupRuns(unittest.TestCase):
    def setUp(self) -> None:
        require_program(SETUP)

    def assert_installed_and_game_runs(self, media: Media) -> None:
        self.assertTrue(media.installed(), "the second stage wrote no install")
        manifest = json.loads((media.root / "frontend.json").read_text(encoding="utf-8"))
        report = media.run_game()
        self.assertEqual(report["exit"], EXIT_OK, report)
        self.assertEqual(report["result"], manifest["expected_result"])

    def test_a_new_user_installs_with_ok_and_the_game_then_runs(self) -> None:
        media = Media(self)
        self.assertEqual(media.run_setup(ok_click()), EXIT_OK)
        self.assertEqual(media.messages(), [])
        states = media.states()
        first = states[0]
        self.assertEqual((first["x"], first["y"]), CENTRED)
        self.assertEqual((first["width"], first["height"]), dlg.client_size())
        self.assertEqual(item(first, dlg.STATUS)["text"], dlg.WELCOME)
        for item_id in (dlg.OK, dlg.CANCEL):
            box = dlg.item_box(item_id)
            self.assertEqual((item(first, item_id)["x"], item(first, item_id)["y"]), (box.x, box.y))
            self.assertTrue(item(first, item_id)["enabled"])
        self.assertEqual([s["pressed"] for s in states[:2]], [-1, dlg.OK])
        busy = states[-1]
        self.assertEqual(item(busy, dlg.STATUS)["text"], dlg.INSTALLING)
        self.assertEqual(busy["cursor"], "wait")
        self.assertFalse(item(busy, dlg.OK)["enabled"] or item(busy, dlg.CANCEL)["enabled"])
        # Each picture is captured like a frame.
        self.assertEqual(sorted(p.name for p in media.frames.iterdir()),
                         [f"frame_{n:06d}.png" for n in range(1, len(states) + 1)])
        self.assertFalse(media.entry.exists())
        self.assert_installed_and_game_runs(media)

    def test_the_keyboard_works_the_dialog_as_a_dialog_of_the_period(self) -> None:
        # Enter clicks the focused button (OK first), Esc is Cancel, Tab and
        # Shift+Tab move the focus, Space presses the focused button.
        # (name, script, the button it ends on: OK installs, Cancel does not)
        cases = [
            ("Enter", InputScript().key_tap(2, "Enter"), dlg.OK),
            ("Space", InputScript().key_tap(2, "Space"), dlg.OK),
            ("Esc", InputScript().key_tap(2, "Esc"), dlg.CANCEL),
            ("Tab, Enter", InputScript().key_tap(2, "Tab").key_tap(4, "Enter"), dlg.CANCEL),
            ("Tab, Tab, Space", InputScript().key_tap(2, "Tab").key_tap(4, "Tab").key_tap(6, "Space"), dlg.OK),
            ("Shift+Tab, Enter",
             InputScript().key_down(2, "LShift").key_tap(3, "Tab").key_up(5, "LShift").key_tap(6, "Enter"),
             dlg.CANCEL),
        ]
        for name, script, button in cases:
            with self.subTest(name):
                media = Media(self)
                self.assertEqual(media.run_setup(script), EXIT_OK)
                if button == dlg.OK:
                    self.assertTrue(media.installed(), "OK started no second stage")
                else:
                    self.assertFalse((media.root / "frontend.json").exists(), "Cancel installed something")
                    self.assertEqual(item(media.states()[-1], dlg.STATUS)["text"], dlg.WELCOME)

    def test_an_injected_restart_arms_reboot_and_the_entry_runs_the_second_stage_at_login(self) -> None:
        media = Media(self, "media with $pace, \"quotes\" & 100%")
        script = dlg.click(ok_click(), 10, dlg.OK)
        self.assertEqual(media.run_setup(script, faults="runtime_restart"), EXIT_OK)
        self.assertEqual(media.messages(), [])
        self.assertEqual(media.reboots.read_text(encoding="utf-8"), "reboot\n")
        armed = media.states()[-1]
        self.assertEqual(item(armed, dlg.STATUS)["text"], dlg.MUST_REBOOT)
        self.assertEqual(item(armed, dlg.OK)["text"], "Reboot")
        self.assertTrue(item(armed, dlg.OK)["enabled"] and item(armed, dlg.CANCEL)["enabled"])
        self.assertIn(dlg.PREPARING, [item(s, dlg.STATUS)["text"] for s in media.states()])
        self.assertFalse((media.root / "frontend.json").exists(), "the second stage ran before the restart")
        # The next login: the desktop runs the entry's command, no shell.
        keys = entry_keys(media.entry)
        self.assertEqual(keys["Type"], "Application")
        argv = decode_exec(keys["Exec"])
        self.assertEqual(argv, [str(second_stage_path(media.root))])
        subprocess.run(argv, check=True, timeout=60, capture_output=True, env=dict(os.environ))
        self.assert_installed_and_game_runs(media)

    def test_cancel_after_the_preparation_leaves_the_entry_and_restarts_nothing(self) -> None:
        media = Media(self)
        script = dlg.click(ok_click(), 10, dlg.CANCEL)
        self.assertEqual(media.run_setup(script, faults="runtime_restart"), EXIT_OK)
        self.assertTrue(media.entry.exists())
        self.assertFalse(media.reboots.exists())

    def test_the_report_tells_ok_reboot_and_cancel_apart(self) -> None:
        # (button pressed, script, faults, the media's own records or the
        # front end's, what the report says after "exit 0: ")
        restart = "runtime_restart"
        cases = [
            ("OK", ok_click(), None, False, "the run time is there and the second stage was started (OK)"),
            ("Cancel", dlg.click(InputScript(), 2, dlg.CANCEL), None, True,
             "the dialog was cancelled or closed before installing (Cancel)"),
            ("closed", InputScript().close(2), None, False,
             "the dialog was cancelled or closed before installing (Cancel)"),
            ("Reboot", dlg.click(ok_click(), 10, dlg.OK), restart, False,
             "the restart was asked for (Reboot); the second stage starts from the autostart entry after it"),
            ("Reboot, the media's records", dlg.click(ok_click(), 10, dlg.OK), restart, True,
             "the restart was asked for (Reboot); the second stage starts from the autostart entry after it"),
            ("Cancel at the prompt", dlg.click(ok_click(), 10, dlg.CANCEL), restart, True,
             "the dialog was closed at the restart prompt without a restart (Cancel); the autostart entry stays"),
        ]
        for name, script, faults, own_records, words in cases:
            with self.subTest(name):
                media = Media(self)
                report = media.run_setup_report(script, faults, own_records)
                self.assertEqual(report["exit"], EXIT_OK)
                self.assertIsNone(report["result"])
                self.assertEqual(report["why"], f"exit 0: {words} (setup writes no PlayerVars)")

    def test_failures_show_their_message_and_exit_non_zero(self) -> None:
        def no_second_stage(media: Media) -> None:
            second_stage_path(media.root).unlink()

        def autostart_in_the_way(media: Media) -> None:
            media.config.mkdir()
            (media.config / "autostart").write_text("")

        cases = [
            ("runtime missing", "runtime_fail", None, ok_click(), EXIT_RUNTIME, "DirectX failed to install."),
            ("no sound device", "ds_create", None, ok_click(), EXIT_RUNTIME, "DirectX failed to install."),
            ("no second stage", None, no_second_stage, ok_click(), EXIT_SECOND_STAGE, "Cannot run SETUP2.EXE!"),
            ("no autostart folder", "runtime_restart,startup_folder", None, ok_click(), EXIT_PREPARE,
             "Cannot find StartUp folder!"),
            ("entry cannot be written", "runtime_restart", autostart_in_the_way, ok_click(), EXIT_PREPARE,
             "Error preparing for reboot!"),
            ("restart refused", "runtime_restart,reboot", None, dlg.click(ok_click(), 10, dlg.OK), EXIT_REBOOT,
             "Cannot restart the computer. Please restart it yourself to continue installation of "
             "Brasslark Vellicor."),
        ]
        for name, faults, prepare, script, code, text in cases:
            with self.subTest(name):
                media = Media(self)
                if prepare:
                    prepare(media)
                self.assertEqual(media.run_setup(script, faults=faults), code)
                self.assertEqual(media.messages(), [(dlg.ERROR_CAPTION, text)])
                self.assertFalse((media.root / "frontend.json").exists())

    def test_without_a_display_it_ends_at_once_and_says_why(self) -> None:
        # In a window, on the video drivers SDL takes when no display is
        # there: no one could answer the dialog, so it is not opened.
        for driver in ("offscreen", "dummy"):
            with self.subTest(driver=driver):
                media = Media(self)
                proc = frontend("run", "--root", str(media.root), "--timeout", str(RUN_TIMEOUT), "--env",
                                f"SDL_VIDEODRIVER={driver}", "--env", "SDL_AUDIODRIVER=dummy", "--env",
                                f"XDG_CONFIG_HOME={media.config}", str(require_program(SETUP)),
                                timeout=RUN_TIMEOUT + 30)
                report = json.loads(proc.stdout.strip().splitlines()[-1])
                self.assertEqual(report["exit"], EXIT_STARTUP, report)
                self.assertEqual(report["why"],
                                 "exit 1: there is no display to show its dialog on (start it on a desktop, or "
                                 "headless)")
                self.assertIn(f'no display to show the dialog "Brasslark (Setup)" on (SDL\'s video driver '
                              f'"{driver}" shows nothing)', proc.stderr)
                self.assertFalse((media.root / "frontend.json").exists())

    def test_a_second_start_brings_the_first_dialog_to_the_front_and_exits_0(self) -> None:
        media = Media(self)
        env = dict(os.environ)
        env.update(program_env(media.root, RunSettings(headless=True)))
        env.update(media.user_env())
        first = subprocess.Popen([str(program_path(SETUP))], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + RUN_TIMEOUT
            while not media.states() and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(media.states(), "the first dialog never showed")
            second_env = dict(env, BL_DIALOG_LOG=str(media.dir / "second.jsonl"))
            second = subprocess.run([str(program_path(SETUP))], env=second_env, capture_output=True,
                                    timeout=RUN_TIMEOUT)
            self.assertEqual(second.returncode, EXIT_OK, second.stderr)
            self.assertFalse((media.dir / "second.jsonl").exists(), "the second start opened a dialog")
            front = [json.loads(line) for line in media.log.read_text(encoding="utf-8").splitlines()]
            while {"event": "front"} not in front and time.monotonic() < deadline:
                time.sleep(0.05)
                front = [json.loads(line) for line in media.log.read_text(encoding="utf-8").splitlines()]
            self.assertIn({"event": "front"}, front)
            self.assertIsNone(first.poll(), "the first dialog ended")
        finally:
            first.kill()
            first.communicate(timeout=RUN_TIMEOUT)


if __name__ == "__main__":
    unittest.main()
