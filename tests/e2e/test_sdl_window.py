"""The game program in a real SDL window under a virtual X server (Xvfb):
the window opens and shows its picture, a close from the keyboard
(Alt+F4) or from the system (SIGTERM) ends the program with 0 after the
player variables are written back.

Needs xvfb-run, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the program. The stand-in front end makes the
install; the run under the virtual display holds its mutex itself."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import EXIT_OK, Install, require_program
from xwindow import (WINDOW_FAILURES, find_window, finish, pixel, read_xwd, screenshot, settled_geometry,
                     tools_missing, window_env)

from kit.mutex import NamedMutex
from kit.results import MISSION_RESULT_ABORTED
from kit.playervars import SCRIPT_VAR_BASE
from kit.runner import read_player_vars
from kit.script import VAR_MISSION_RESULT

PROGRAM = "game_640x480_16"
TITLE_PATTERN = r"^Brasslark \(Game\)$"
EXIT_WAIT_S = 30
PAINT_WAIT_S = 10
RUN_LIMIT_S = 90


def picture_points(geometry: dict[str, str]) -> list[tuple[int, int]]:
    """Points near the corners and at the centre of the window."""
    x, y = int(geometry["X"]), int(geometry["Y"])
    w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    return [(x + 5, y + 5), (x + w // 2, y + h // 2), (x + w - 6, y + h - 6)]


def shows_picture(dump: tuple[int, bytes, int, int], sky: list[tuple[int, int]], black: list[tuple[int, int]]) -> bool:
    """The mission's picture: one sky colour over the 3-D view (the top 336
    of the picture's 480 rows), black below it and round it."""
    colours = {pixel(dump, px, py) for px, py in sky}
    return len(colours) == 1 and 0 not in colours and all(pixel(dump, px, py) == 0 for px, py in black)


def wait_painted(path: Path, geometry: dict[str, str]) -> bool:
    """Takes screenshots until the whole window shows its picture, for at
    most PAINT_WAIT_S; the last one stays in path."""
    top_left, centre, bottom_right = picture_points(geometry)
    deadline = time.monotonic() + PAINT_WAIT_S
    while True:
        dump = screenshot(path)
        if shows_picture(dump, [top_left, centre], [bottom_right]):
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Runs under the virtual display: one game run, its window, a
    screenshot and the chosen way of closing it."""
    env = window_env(str(args["root"]), bool(args["windowed"]))
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    game = subprocess.Popen([str(args["program"])], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    try:
        window = find_window(TITLE_PATTERN)
        out["window"] = window
        if window:
            out["geometry"] = settled_geometry(window)
            out["painted"] = wait_painted(Path(str(args["shot"])), out["geometry"])
            # A slow start may still move the window after its first picture:
            # the picture is judged where the window finally is.
            settled = settled_geometry(window)
            if settled != out["geometry"]:
                out["geometry"] = settled
                out["painted"] = wait_painted(Path(str(args["shot"])), settled)
            if args["close"] == "keys":
                subprocess.run(["xdotool", "key", "--window", window, "alt+F4"], capture_output=True, timeout=30)
            else:
                game.send_signal(signal.SIGTERM)
        # Without a window nothing would close it: it is ended at once.
        return finish(game, out, EXIT_WAIT_S if window else 0)
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(game, out, 0)
    finally:
        mutex.close()


class SdlWindowRun(unittest.TestCase):
    def setUp(self) -> None:
        missing = tools_missing()
        if missing:
            self.skipTest(f"{missing} is not installed")
        self.program = require_program(PROGRAM)
        # A mission that never ends by itself: however slow the run, only the
        # test's close ends it (with the aborted result).
        self.inst = Install("never_ends", PROGRAM)
        self.addCleanup(self.inst.cleanup)
        self.root = self.inst.root

    def run_game(self, screen: str, windowed: bool, close: str) -> tuple[dict[str, object], Path]:
        shot = self.inst.dir / "shot.xwd"
        args = {"root": str(self.root), "program": str(self.program), "windowed": windowed, "close": close,
                "shot": str(shot)}
        proc = subprocess.run(["xvfb-run", "-a", "-s", f"-screen 0 {screen}x24 -wr", sys.executable, __file__,
                               "--inside", json.dumps(args)], capture_output=True, text=True, timeout=RUN_LIMIT_S)
        lines = proc.stdout.strip().splitlines()
        self.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
        return json.loads(lines[-1]), shot

    def assert_clean_end(self, result: dict[str, object], registry_before: os.stat_result) -> None:
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        after = self.inst.registry_path.stat()
        # PlayerVars goes back through a new file renamed over the store,
        # with the mission's result: a close ends it as aborted.
        self.assertNotEqual((after.st_ino, after.st_mtime_ns), (registry_before.st_ino, registry_before.st_mtime_ns))
        player_vars = read_player_vars(self.root)
        self.assertIsNotNone(player_vars)
        self.assertEqual(player_vars[SCRIPT_VAR_BASE + VAR_MISSION_RESULT], MISSION_RESULT_ABORTED)
        for failure in WINDOW_FAILURES:
            self.assertNotIn(failure, str(result.get("stderr", "")))

    def test_windowed_run_shows_its_picture_and_alt_f4_ends_it(self) -> None:
        before = self.inst.registry_path.stat()
        result, shot = self.run_game("1024x768", windowed=True, close="keys")
        self.assertTrue(result.get("window"), result)
        self.assertIn("geometry", result, result)
        geometry = result["geometry"]
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (640, 480))
        dump = read_xwd(shot)
        x, y = int(geometry["X"]), int(geometry["Y"])
        # The window holds the picture (the sky over the view, black below);
        # the white root shows around it.
        self.assertTrue(shows_picture(dump, [(x + 5, y + 5), (x + 320, y + 240)], [(x + 634, y + 474)]))
        self.assertEqual(pixel(dump, 2, 2), 0xFFFFFF)
        self.assert_clean_end(result, before)

    def test_full_screen_run_covers_the_screen_and_a_system_close_ends_it(self) -> None:
        before = self.inst.registry_path.stat()
        result, shot = self.run_game("1280x720", windowed=False, close="signal")
        self.assertTrue(result.get("window"), result)
        self.assertIn("geometry", result, result)
        geometry = result["geometry"]
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (1280, 720))
        dump = read_xwd(shot)
        # The 4:3 picture in the middle (the sky at its centre), black bars
        # beside it.
        self.assertTrue(shows_picture(dump, [(640, 360), (640, 20)], [(2, 2), (1277, 717)]))
        self.assert_clean_end(result, before)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
