"""How the picture is scaled in a real SDL window under a virtual X server
(Xvfb): sharp by default, each pixel of the display mode a block of its
own colour at the largest whole multiple that fits, and only the last
fraction up to the 4:3 picture smoothed; BL_SCALE=smooth smooths all the
way. Shown with the 320 x 200 program, whose pixels are taller than
wide at 4:3, full screen: on 1600 x 1200 the picture is exactly 5 x 6
times the mode, on 1280 x 1024 (a 1280 x 960 picture) the columns are
exactly 4 times and the rows 4.8. A redraw in the pause (F11 to a window
and back) shows the paused picture as it was.

Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the program."""

from __future__ import annotations

import json
import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

from xwindow import (SETTLE_WAIT_S, pixel, read_xwd, run_in_window, run_inside_xvfb, screenshot, settled_geometry,
                     window_env, window_run_result, window_test_setup)


PROGRAM = "game_320x200_8"
MODE = (320, 200)
TITLE_PATTERN = r"^Brasslark \(Game\)$"
PAINT_WAIT_S = 20
STILL_WAIT_S = 0.3
RUN_LIMIT_S = 120
# The most pixels in a row that each differ from the one before: a blend
# of two source rows smoothed 1.2 times spans at most two screen rows, so
# three changes in a row; smoothing a source pixel 4.8 times spans four
# or five.
SHARP_CHANGE_STREAK = 3


def painted(path: Path, screen: tuple[int, int]) -> tuple | None:
    """A screenshot once the picture shows the sky at its top and its
    centre (not the black of a window not yet drawn)."""
    deadline = time.monotonic() + PAINT_WAIT_S
    while True:
        dump = screenshot(path)
        top = pixel(dump, screen[0] // 2, (screen[1] - screen[0] * 3 // 4) // 2 + 4)
        if top != 0 and pixel(dump, screen[0] // 2, screen[1] // 3) != 0:
            return dump
        if time.monotonic() > deadline:
            return None
        time.sleep(0.3)


def xdotool(*args: str) -> str:
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def picture_moves(path: Path, moving: bool) -> bool:
    """Waits, at most PAINT_WAIT_S, until two screenshots a moment apart
    differ (moving: the game plays) or are the same (the game is paused);
    the last stays in path."""
    deadline = time.monotonic() + PAINT_WAIT_S
    last = screenshot(path)
    while time.monotonic() < deadline:
        time.sleep(STILL_WAIT_S)
        now = screenshot(path)
        if (now != last) == moving:
            return True
        last = now
    return False


def switch_and_settle(window: str) -> None:
    """F11, then until the window's geometry has changed and settled."""
    before = settled_geometry(window)
    xdotool("key", "F11")
    deadline = time.monotonic() + SETTLE_WAIT_S
    while settled_geometry(window) == before and time.monotonic() < deadline:
        time.sleep(STILL_WAIT_S)


def pause_round_trip(window: str, shot: Path, screen: tuple[int, int]) -> bool:
    """P, the paused picture (in shot's .paused twin), then F11 twice: to a
    window and back to full screen; the picture then is in shot."""
    paused = shot.with_suffix(".paused.xwd")
    xdotool("windowfocus", "--sync", window)
    if not picture_moves(paused, moving=True):
        return False
    xdotool("key", "p")
    if not picture_moves(paused, moving=False):
        return False
    switch_and_settle(window)
    switch_and_settle(window)
    time.sleep(STILL_WAIT_S)
    return painted(shot, screen) is not None


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Under the virtual display: the program full screen until its picture
    shows (the screenshot stays in args["shot"]), the scenario's steps,
    then a close."""
    env = window_env(str(args["root"]), windowed=False)
    env.update(args["env"])

    def steps(game: subprocess.Popen, window: str, out: dict[str, object]) -> float:
        if not window:
            return 0
        out["geometry"] = settled_geometry(window)
        screen = (int(args["screen"][0]), int(args["screen"][1]))
        out["painted"] = painted(Path(str(args["shot"])), screen) is not None
        if out["painted"] and args.get("scenario") == "pause_round_trip":
            out["round_trip"] = pause_round_trip(window, Path(str(args["shot"])), screen)
        game.terminate()
        return 30

    return run_in_window([str(args["program"])], env, TITLE_PATTERN, steps)


def picture_of(shot: Path, screen: tuple[int, int]) -> list[list[int]]:
    """The 4:3 picture of a full-screen screenshot, row by row."""
    dump = read_xwd(shot)
    w, h = screen[0], screen[0] * 3 // 4
    y0 = (screen[1] - h) // 2
    return [[pixel(dump, x, y0 + y) for x in range(w)] for y in range(h)]


def blocks_not_uniform(picture: list[list[int]], bw: int, bh: int) -> int:
    """How many bw x bh blocks, from the picture's corner, hold more than
    one colour."""
    count = 0
    for by in range(0, len(picture), bh):
        for bx in range(0, len(picture[0]), bw):
            colours = {picture[y][x] for y in range(by, by + bh) for x in range(bx, bx + bw)}
            count += len(colours) > 1
    return count


def longest_change_streak(values: list[int]) -> int:
    longest = run = 0
    for before, now in zip(values, values[1:]):
        run = run + 1 if now != before else 0
        longest = max(longest, run)
    return longest


class ScalingWindowRun(unittest.TestCase):
    def setUp(self) -> None:
        # The demo's landscape: textured ground, its objects and the cockpit.
        self.program, self.inst = window_test_setup(self, PROGRAM, "demo", PROGRAM)

    def picture(self, screen: tuple[int, int], env: dict[str, str] | None = None,
                scenario: str = "") -> list[list[int]]:
        args = {"root": str(self.inst.root), "program": str(self.program), "screen": list(screen), "env": env or {},
                "shot": str(self.inst.dir / "shot.xwd"), "scenario": scenario}
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", f"{screen[0]}x{screen[1]}x24"], RUN_LIMIT_S)
        result = window_run_result(self, proc)
        self.assertTrue(result.get("painted"), f"the picture was never drawn: {result}")
        self.assertEqual(result.get("exit"), 0, result)  # a clean end, no leak reported
        if scenario:
            self.assertTrue(result.get("round_trip"), f"the scenario did not get through: {result}")
        return picture_of(Path(args["shot"]), screen)

    def assert_has_edges(self, picture: list[list[int]], bw: int, bh: int) -> None:
        """The picture has enough in it to tell: colours and block edges."""
        corners = [[picture[y][x] for x in range(0, len(picture[0]), bw)] for y in range(0, len(picture), bh)]
        self.assertGreater(len({c for row in corners for c in row}), 10)
        across = sum(a != b for row in corners for a, b in zip(row, row[1:]))
        down = sum(a != b for upper, lower in zip(corners, corners[1:]) for a, b in zip(upper, lower))
        self.assertGreater(min(across, down), 500)

    def test_whole_multiples_show_every_pixel_as_a_block_and_smooth_scaling_blurs_them(self) -> None:
        sharp = self.picture((1600, 1200))
        self.assertEqual((len(sharp[0]), len(sharp)), (1600, 1200))
        self.assert_has_edges(sharp, 5, 6)
        self.assertEqual(blocks_not_uniform(sharp, 5, 6), 0, "a mode pixel is not one 5 x 6 block")

        smooth = self.picture((1600, 1200), {"BL_SCALE": "smooth"})
        self.assert_has_edges(smooth, 5, 6)
        self.assertGreater(blocks_not_uniform(smooth, 5, 6), 100, "smooth scaling left the blocks sharp")

    def test_only_the_last_fraction_is_smoothed(self) -> None:
        picture = self.picture((1280, 1024))
        self.assertEqual((len(picture[0]), len(picture)), (1280, 960))
        self.assert_has_edges(picture, 4, 5)
        # Columns: exactly four times, so every block of four is one colour.
        self.assertEqual(blocks_not_uniform(picture, 4, 1), 0, "the columns were smoothed")
        # Rows: four times sharp, then 1.2 smoothed: no soft ramps.
        columns = [[row[x] for row in picture] for x in range(0, 1280, 4)]
        streaks = [longest_change_streak(c) for c in columns]
        self.assertLessEqual(max(streaks), SHARP_CHANGE_STREAK)
        self.assertGreater(sum(s > 1 for s in streaks), 0, "no row edge was smoothed at all")

    def test_a_redraw_in_the_pause_goes_through_the_same_scaling_as_play(self) -> None:
        # Paused, F11 to a window and back: the picture is drawn again with
        # no new one, and must come out as it was. With SDL's OpenGL
        # renderer a copy kept from the first drawing came out smoothed.
        # Its driver is unloaded before the leak check, which then cannot
        # name the driver's own allocations: no leak check in this run.
        screen = (720, 540)  # full screen: twice the mode by the nearest pixel, as in the 640 x 480 window
        env = {"SDL_RENDER_DRIVER": "opengl",
               "ASAN_OPTIONS": (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")}
        after = self.picture(screen, env, "pause_round_trip")
        before = picture_of(self.inst.dir / "shot.paused.xwd", screen)
        self.assert_has_edges(before, 2, 2)
        differ = sum(a != b for row_a, row_b in zip(after, before) for a, b in zip(row_a, row_b))
        self.assertEqual(differ, 0, "the picture drawn again in the pause is not the one shown before")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
