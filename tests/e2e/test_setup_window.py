"""The setup program in a real SDL window under a virtual X server (Xvfb),
as a new user runs it: the dialog opens centred on the screen and shows
exactly the picture the headless run captures for the same state; clicks
from xdotool press its buttons. OK starts the stand-in second stage, whose
install the game then runs; with a restart injected, OK arms "Reboot",
and Reboot calls the recording restart stand-in (BL_REBOOT). Tab and
Enter press Cancel, and SIGHUP cancels as the window's close does.

Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the programs."""

from __future__ import annotations

import json
import signal
import struct
import subprocess
import sys
import time
import unittest
import zlib
from pathlib import Path

from harness import EXIT_OK, require_program
from xwindow import find_window, finish, pixel, read_xwd, run_inside_xvfb, settled_geometry, tools_missing, window_env
from test_setup import Media, item, ok_click

from kit import setupdialog as dlg

SCREEN = (1024, 768)
STATE_WAIT_S = 20
EXIT_WAIT_S = 30
RUN_LIMIT_S = 120
TITLE_PATTERN = r"^Brasslark \(Setup\)$"


def read_png(path: Path) -> tuple[int, int, bytes]:
    """Width, height and RGB rows of a PNG the platform wrote (8-bit RGB,
    every row unfiltered)."""
    data = path.read_bytes()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (size,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    if any(raw[y * stride] != 0 for y in range(height)):
        raise AssertionError(f"{path}: a filtered row")
    return width, height, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))


def window_shot(window: str, path: Path) -> tuple[int, bytes, int, int]:
    """A dump of the window alone: its width makes the dump's pixel size
    plain (a whole-screen dump may call packed 3-byte pixels 24-bit with
    4-byte lines)."""
    subprocess.run(["xwd", "-id", window, "-silent", "-out", str(path)], timeout=20, check=True)
    return read_xwd(path)


def picture_matches(dump, png: Path) -> bool:
    """Whether the window's client area is the picture."""
    width, height, rgb = read_png(png)
    if dump[0] != width:
        return False
    for y in range(height):
        for x in range(width):
            at = 3 * (y * width + x)
            expected = (rgb[at] << 16) | (rgb[at + 1] << 8) | rgb[at + 2]
            if pixel(dump, x, y) != expected:
                return False
    return True


def log_states(path: Path) -> list[dict[str, object]]:
    if not path.exists():
        return []
    return [s for s in (json.loads(line) for line in path.read_text(encoding="utf-8").splitlines()) if "picture" in s]


def wait_state(log: Path, want) -> dict[str, object] | None:
    deadline = time.monotonic() + STATE_WAIT_S
    while time.monotonic() < deadline:
        for state in reversed(log_states(log)):
            if want(state):
                return state
        time.sleep(0.1)
    return None


def wait_picture(shot: Path, window: str, png: Path) -> bool:
    deadline = time.monotonic() + STATE_WAIT_S
    while True:
        if picture_matches(window_shot(window, shot), png):
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)


CLICK_TRIES = 3
CLICK_ANSWER_S = 5


def click(window: str, item_id: int, answered) -> bool:
    """Clicks the item until answered() (a click sent while the window was
    still settling may be lost), a few times at most."""
    x, y = dlg.item_box(item_id).centre
    for _ in range(CLICK_TRIES):
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], timeout=30,
                       capture_output=True)
        deadline = time.monotonic() + CLICK_ANSWER_S
        while time.monotonic() < deadline:
            if answered():
                return True
            time.sleep(0.1)
    return False


def is_welcome(state: dict[str, object]) -> bool:
    return item(state, dlg.STATUS)["text"] == dlg.WELCOME and state["pressed"] == -1


def is_armed(state: dict[str, object]) -> bool:
    return item(state, dlg.OK)["text"] == "Reboot" and state["pressed"] == -1


def keys_to_cancel(window: str, log: Path, out: dict[str, object]) -> None:
    """Tab takes the focus to Cancel (a key sent while the window was still
    settling may be lost: a few tries), then Enter clicks it."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True, timeout=30)
    for _ in range(CLICK_TRIES):
        subprocess.run(["xdotool", "key", "Tab"], capture_output=True, timeout=30)
        if wait_state(log, lambda state: state["focus"] == dlg.CANCEL):
            out["focus_on_cancel"] = True
            break
    subprocess.run(["xdotool", "key", "Return"], capture_output=True, timeout=30)


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Under the virtual display: one setup run in its window, pressed
    with the mouse; screenshots of the states the outside run expects."""
    env = window_env(str(args["root"]), False)
    env.update(args["user_env"])
    if args["faults"]:
        env["BL_FAULTS"] = str(args["faults"])
    log, shot = Path(str(args["log"])), Path(str(args["shot"]))
    out: dict[str, object] = {}
    setup = subprocess.Popen([str(args["program"])], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
    try:
        window = find_window(TITLE_PATTERN)
        out["window"] = window
        if window and wait_state(log, is_welcome):
            out["geometry"] = settled_geometry(window)
            out["welcome_shown"] = wait_picture(shot, window, Path(str(args["welcome_png"])))
            action = args.get("action", "mouse")
            if action == "keys":
                keys_to_cancel(window, log, out)
            elif action == "signal":
                setup.send_signal(signal.SIGHUP)
            else:
                # OK disables both buttons at once; a dialog that ended answered too.
                out["ok_answered"] = click(window, dlg.OK, lambda: setup.poll() is not None or any(
                    not item(st, dlg.CANCEL)["enabled"] for st in log_states(log)))
                if args["armed_png"] and wait_state(log, is_armed):
                    out["armed_shown"] = wait_picture(shot, window, Path(str(args["armed_png"])))
                    out["reboot_answered"] = click(window, dlg.OK, lambda: setup.poll() is not None)
        return finish(setup, out, EXIT_WAIT_S)
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(setup, out, 0)


class SetupWindowRun(unittest.TestCase):
    def setUp(self) -> None:
        missing = tools_missing()
        if missing:
            self.skipTest(f"{missing} is not installed")
        self.program = require_program("setup")

    def headless_pictures(self, faults: str | None, script) -> tuple[Media, dict[int, Path]]:
        """The pictures the headless run captures, by state kind."""
        media = Media(self, "headless")
        media.run_setup(script, faults=faults)
        states = media.states()
        found = {}
        for name, want in (("welcome", is_welcome), ("armed", is_armed)):
            match = next((s for s in states if want(s)), None)
            if match:
                found[name] = media.frames / f"frame_{match['picture']:06d}.png"
        return media, found

    def run_window(self, faults: str | None, script, action: str = "mouse") -> tuple[Media, dict[str, object]]:
        _, pictures = self.headless_pictures(faults, script)
        media = Media(self)
        args = {"root": str(media.root), "program": str(self.program), "user_env": media.user_env(),
                "faults": faults, "log": str(media.log), "shot": str(media.dir / "shot.xwd"),
                "welcome_png": str(pictures["welcome"]), "armed_png": str(pictures.get("armed", "")),
                "action": action}
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24"], RUN_LIMIT_S)
        lines = proc.stdout.strip().splitlines()
        self.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
        result = json.loads(lines[-1])
        self.assertTrue(result.get("window"), result)
        geometry = result["geometry"]
        size = dlg.client_size()
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), size)
        self.assertEqual((int(geometry["X"]), int(geometry["Y"])),
                         ((SCREEN[0] - size[0]) // 2, (SCREEN[1] - size[1]) // 2))
        self.assertTrue(result.get("welcome_shown"), "the window does not show the dialog's picture")
        return media, result

    def test_ok_in_a_window_starts_the_second_stage_and_the_game_runs_its_install(self) -> None:
        media, result = self.run_window(None, ok_click())
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assertTrue(media.installed(), result)
        report = media.run_game()
        self.assertEqual(report["exit"], EXIT_OK, report)

    def test_a_restart_in_a_window_arms_reboot_and_reboot_is_recorded(self) -> None:
        media, result = self.run_window("runtime_restart", dlg.click(ok_click(), 10, dlg.CANCEL))
        self.assertTrue(result.get("armed_shown"), "the armed dialog was not shown as captured headless")
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assertEqual(media.reboots.read_text(encoding="utf-8"), "reboot\n")
        self.assertTrue(media.entry.exists())

    def test_tab_and_enter_in_a_window_press_cancel(self) -> None:
        media, result = self.run_window(None, ok_click(), action="keys")
        self.assertTrue(result.get("focus_on_cancel"), result)
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assertFalse((media.root / "frontend.json").exists(), "Cancel installed something")

    def test_a_close_signal_in_a_window_cancels(self) -> None:
        media, result = self.run_window(None, ok_click(), action="signal")
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assertFalse((media.root / "frontend.json").exists(), "the signal installed something")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
