"""The game program in a real SDL window under a virtual X server (Xvfb):
the window opens and shows its picture; Alt+Enter and F11 take it to
desktop full screen and back, the picture keeping its 4:3 letterbox; while the
mouse steers, the cursor stays inside the window until the focus goes,
the game pauses or the program ends, and it is put at the window's centre
when the focus comes back; while the focus is elsewhere the window keeps
showing the game's last whole frame; a close from the keyboard (Alt+F4)
or from the system (SIGTERM, SIGHUP) ends the program with 0 after the
player variables are written back.

Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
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

from harness import EXIT_OK, Install
from xwindow import (SETTLE_WAIT_S, WINDOW_FAILURES, find_window, finish, pixel, pointer_comes_to, pointer_location,
                     read_xwd, run_inside_xvfb, screenshot, settled_geometry, window_env, window_test_setup)

from kit.mutex import NamedMutex
from kit.results import MISSION_RESULT_ABORTED
from kit.playervars import SCRIPT_VAR_BASE
from kit.runner import read_player_vars
from kit.script import VAR_MISSION_RESULT

PROGRAM = "game_640x480_16"
TITLE_PATTERN = r"^Brasslark \(Game\)$"
EXIT_WAIT_S = 30
PAINT_WAIT_S = 10
RUN_LIMIT_S = 120
CONFINE_SETTLE_S = 0.2
CONFINE_WAIT_S = 5
KEY_HOLD_S = 0.6
FAR_X, FAR_Y = 1270, 710  # near the 1280x720 screen's corner, outside the window
WINDOW_CORNER = (320 + 639, 120 + 479)  # the 640x480 window's last pixel on that screen
WINDOW_CENTRE = (320 + 320, 120 + 240)
VAR_CONTROL_DEVICE_INT = 25  # PlayerVars int of script variable 20
CONTROL_MOUSE = 1


def picture_rect(geometry: dict[str, str]) -> tuple[int, int, int, int]:
    """Where the 4:3 picture sits in the window: as large as fits, centred,
    black bars beside or above and below it."""
    x, y = int(geometry["X"]), int(geometry["Y"])
    w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    pw = min(w, h * 4 // 3)
    ph = pw * 3 // 4
    return x + (w - pw) // 2, y + (h - ph) // 2, pw, ph


def picture_points(geometry: dict[str, str]) -> list[tuple[int, int]]:
    """Points near the picture's top-left and bottom-right corners and at
    its centre."""
    x, y, w, h = picture_rect(geometry)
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


def xdotool(*args: str) -> str:
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def pointer_after_move(x: int, y: int, want: tuple[int, int]) -> tuple[int, int]:
    """Where the pointer is after moves to (x, y): a confined pointer stops
    at the window's edge. The move is made again until the pointer is
    where the test wants it (the window thread may take its time on a
    loaded machine), for CONFINE_WAIT_S at most; the last place."""
    deadline = time.monotonic() + CONFINE_WAIT_S
    while True:
        xdotool("mousemove", str(x), str(y))
        time.sleep(CONFINE_SETTLE_S)
        at = pointer_location()
        if at == want or time.monotonic() > deadline:
            return at


def key_held(key: str) -> None:
    """A key held long enough for the game's per-frame look at it."""
    xdotool("keydown", key)
    time.sleep(KEY_HOLD_S)
    xdotool("keyup", key)
    time.sleep(KEY_HOLD_S)


def toggle_full_screen(window: str, out: dict[str, object], shot: Path, keys: str) -> None:
    """The keys (Alt+Enter, F11) twice: the geometry and a screenshot after
    each."""
    for step in ("full_screen", "windowed"):
        xdotool("key", "--clearmodifiers", keys)
        before = out.get("geometry")
        deadline = time.monotonic() + SETTLE_WAIT_S
        geometry = settled_geometry(window)
        while geometry == before and time.monotonic() < deadline:
            time.sleep(0.2)
            geometry = settled_geometry(window)
        out[step] = geometry
        out[step + "_painted"] = wait_painted(shot.with_suffix(f".{step}.xwd"), geometry)


def away_steps(other: str, out: dict[str, object], shot: Path) -> None:
    """While the focus is elsewhere: whether the window shows its picture,
    and again once the other window was moved over it and away (an
    exposure)."""
    geometry = out["geometry"]
    out["away_picture"] = wait_painted(shot.with_suffix(".away.xwd"), geometry)
    xdotool("windowmove", "--sync", other, geometry["X"], geometry["Y"])
    xdotool("windowmove", "--sync", other, "0", "0")
    out["away_exposed_picture"] = wait_painted(shot.with_suffix(".exposed.xwd"), geometry)


def confine_steps(window: str, out: dict[str, object], shot: Path) -> None:
    """The pointer moved far outside the window in each state; the picture
    while the focus is elsewhere."""
    xdotool("windowfocus", "--sync", window)
    away, held = (FAR_X, FAR_Y), WINDOW_CORNER
    out["steering"] = pointer_after_move(*away, want=held)
    pointer_after_move(320, 240, want=(320, 240))
    helper = subprocess.Popen(["xlogo", "-geometry", "100x100+0+0"])
    try:
        other = find_window("^xlogo$")
        if other:
            xdotool("windowfocus", "--sync", other)
            out["focus_elsewhere"] = pointer_after_move(*away, want=away)
            away_steps(other, out, shot)
            xdotool("windowfocus", "--sync", window)
            out["front_again"] = pointer_comes_to(WINDOW_CENTRE, CONFINE_WAIT_S)
            out["focus_back"] = pointer_after_move(*away, want=held)
    finally:
        helper.kill()
        helper.wait(timeout=30)
    xdotool("windowfocus", "--sync", window)
    key_held("p")  # pause
    out["paused"] = pointer_after_move(*away, want=away)
    key_held("p")  # and on again
    out["playing_again"] = pointer_after_move(*away, want=held)


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Runs under the virtual display: one game run, its window, a
    screenshot, the scenario's steps and the chosen way of closing it."""
    env = window_env(str(args["root"]), bool(args["windowed"]))
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    game = subprocess.Popen([str(args["program"])], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    shot = Path(str(args["shot"]))
    try:
        window = find_window(TITLE_PATTERN)
        out["window"] = window
        if window:
            out["geometry"] = settled_geometry(window)
            out["painted"] = wait_painted(shot, out["geometry"])
            # A slow start may still move the window after its first picture:
            # the picture is judged where the window finally is.
            settled = settled_geometry(window)
            if settled != out["geometry"]:
                out["geometry"] = settled
                out["painted"] = wait_painted(shot, settled)
            if args.get("scenario") == "toggle":
                toggle_full_screen(window, out, shot, str(args.get("keys", "alt+Return")))
            elif args.get("scenario") == "confine":
                confine_steps(window, out, shot)
            if args["close"] == "keys":
                subprocess.run(["xdotool", "key", "--window", window, "alt+F4"], capture_output=True, timeout=30)
            else:
                game.send_signal(getattr(signal, str(args["close"])))
        # Without a window nothing would close it: it is ended at once.
        return finish(game, out, EXIT_WAIT_S if window else 0)
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(game, out, 0)
    finally:
        mutex.close()


class SdlWindowRun(unittest.TestCase):
    def setUp(self) -> None:
        # A mission that never ends by itself: however slow the run, only the
        # test's close ends it (with the aborted result).
        self.program, self.inst = window_test_setup(self, PROGRAM, "never_ends", PROGRAM)
        self.root = self.inst.root

    def run_game(self, screen: str, windowed: bool, close: str, scenario: str = "",
                 keys: str = "alt+Return") -> tuple[dict[str, object], Path]:
        shot = self.inst.dir / "shot.xwd"
        args = {"root": str(self.root), "program": str(self.program), "windowed": windowed, "close": close,
                "shot": str(shot), "scenario": scenario, "keys": keys}
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", f"{screen}x24", "-wr"], RUN_LIMIT_S)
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
        result, shot = self.run_game("1280x720", windowed=False, close="SIGTERM")
        self.assertTrue(result.get("window"), result)
        self.assertIn("geometry", result, result)
        geometry = result["geometry"]
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (1280, 720))
        dump = read_xwd(shot)
        # The 4:3 picture in the middle (the sky at its centre), black bars
        # beside it.
        self.assertTrue(shows_picture(dump, [(640, 360), (640, 20)], [(2, 2), (1277, 717)]))
        self.assert_clean_end(result, before)

    def test_alt_enter_and_f11_go_full_screen_and_back_keeping_the_letterbox(self) -> None:
        for keys in ("alt+Return", "F11"):
            with self.subTest(keys=keys):
                self.toggle_with(keys)

    def toggle_with(self, keys: str) -> None:
        self.inst = Install("never_ends", PROGRAM)  # a fresh install for each run
        self.addCleanup(self.inst.cleanup)
        self.root = self.inst.root
        before = self.inst.registry_path.stat()
        result, shot = self.run_game("1280x720", windowed=True, close="SIGHUP", scenario="toggle", keys=keys)
        self.assertIn("windowed", result, result)
        size = lambda g: (int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"]))  # noqa: E731
        self.assertEqual(size(result["geometry"]), (320, 120, 640, 480))
        self.assertEqual(size(result["full_screen"]), (0, 0, 1280, 720))
        self.assertTrue(result["full_screen_painted"], result)
        # The picture 960 x 720 in the middle, black bars beside it.
        dump = read_xwd(shot.with_suffix(".full_screen.xwd"))
        self.assertTrue(shows_picture(dump, [(640, 360), (640, 20)], [(2, 2), (1277, 717), (156, 360)]))
        self.assertEqual(size(result["windowed"]), (320, 120, 640, 480))
        self.assertTrue(result["windowed_painted"], result)
        self.assert_clean_end(result, before)

    def test_the_cursor_stays_in_the_window_while_the_mouse_steers(self) -> None:
        # The next mission is steered with the mouse (script variable 20).
        self.inst = Install("never_ends", PROGRAM, "--player-var", f"{VAR_CONTROL_DEVICE_INT}={CONTROL_MOUSE}")
        self.addCleanup(self.inst.cleanup)
        self.root = self.inst.root
        before = self.inst.registry_path.stat()
        result, _ = self.run_game("1280x720", windowed=True, close="SIGINT", scenario="confine")
        self.assertIn("playing_again", result, result)
        corner = WINDOW_CORNER
        self.assertEqual(tuple(result["steering"]), corner)
        self.assertEqual(tuple(result["focus_elsewhere"]), (FAR_X, FAR_Y), "let go when the focus goes")
        # The game stops presenting; the window keeps its last whole frame
        # (not one drawn on the surfaces lost as the focus left: black).
        self.assertTrue(result["away_picture"], "the picture while the focus is elsewhere")
        self.assertTrue(result["away_exposed_picture"], "the picture drawn again while the focus is elsewhere")
        self.assertEqual(tuple(result["front_again"]), WINDOW_CENTRE, "put at the centre when the focus comes back")
        self.assertEqual(tuple(result["focus_back"]), corner, "kept again when the focus comes back")
        self.assertEqual(tuple(result["paused"]), (FAR_X, FAR_Y), "let go in the pause")
        self.assertEqual(tuple(result["playing_again"]), corner)
        self.assert_clean_end(result, before)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
