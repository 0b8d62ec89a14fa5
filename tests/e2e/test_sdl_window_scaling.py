"""How the picture is scaled in a real SDL window under a virtual X server
(Xvfb): sharp by default, each pixel of the display mode a block of its
own colour at the largest whole multiple that fits, and only the last
fraction up to the 4:3 picture smoothed; BL_SCALE=smooth smooths all the
way. Shown with the 320 x 200 program, whose pixels are taller than
wide at 4:3, full screen: on 1600 x 1200 the picture is exactly 5 x 6
times the mode, on 1280 x 1024 (a 1280 x 960 picture) the columns are
exactly 4 times and the rows 4.8.

Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the program."""

from __future__ import annotations

import json
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import Install, require_program
from xwindow import (WINDOW_FAILURES, find_window, finish, pixel, read_xwd, run_inside_xvfb, screenshot,
                     settled_geometry, tools_missing, window_env)

from kit.mutex import NamedMutex

PROGRAM = "game_320x200_8"
MODE = (320, 200)
TITLE_PATTERN = r"^Brasslark \(Game\)$"
PAINT_WAIT_S = 20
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


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Under the virtual display: the program full screen until its picture
    shows (the screenshot stays in args["shot"]), then a close."""
    env = window_env(str(args["root"]), windowed=False)
    env.update(args["env"])
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    game = subprocess.Popen([str(args["program"])], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(TITLE_PATTERN)
        out["window"] = window
        if window:
            out["geometry"] = settled_geometry(window)
            screen = (int(args["screen"][0]), int(args["screen"][1]))
            out["painted"] = painted(Path(str(args["shot"])), screen) is not None
            game.terminate()
        return finish(game, out, 30 if window else 0)
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(game, out, 0)
    finally:
        mutex.close()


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
        missing = tools_missing()
        if missing:
            self.skipTest(f"{missing} is not installed")
        self.program = require_program(PROGRAM)
        # The demo's landscape: textured ground, its objects and the cockpit.
        self.inst = Install("demo", PROGRAM)
        self.addCleanup(self.inst.cleanup)

    def picture(self, screen: tuple[int, int], env: dict[str, str] | None = None) -> list[list[int]]:
        args = {"root": str(self.inst.root), "program": str(self.program), "screen": list(screen), "env": env or {},
                "shot": str(self.inst.dir / "shot.xwd")}
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", f"{screen[0]}x{screen[1]}x24"], RUN_LIMIT_S)
        lines = proc.stdout.strip().splitlines()
        self.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
        result = json.loads(lines[-1])
        self.assertTrue(result.get("window"), result)
        for failure in WINDOW_FAILURES:
            self.assertNotIn(failure, str(result.get("stderr", "")))
        self.assertTrue(result.get("painted"), f"the picture was never drawn: {result}")
        self.assertEqual(result.get("exit"), 0, result)  # a clean end, no leak reported
        dump = read_xwd(Path(args["shot"]))
        w, h = screen[0], screen[0] * 3 // 4
        y0 = (screen[1] - h) // 2
        return [[pixel(dump, x, y0 + y) for x in range(w)] for y in range(h)]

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


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
