"""The programs' windows wear their icons in a real SDL window under a
virtual X server (Xvfb): the game's and the movie player's "BL_ICON" and
setup's icon 102, each 32 x 32 (the 16-pixel art doubled), read back from
the window's _NET_WM_ICON property; the three differ.

Needs Xvfb, xdotool, xwd and xprop (Debian: xvfb, xdotool, x11-apps,
x11-utils); skips without them or without the programs."""

from __future__ import annotations

import json
import shutil
import signal
import subprocess
import sys
import unittest

from harness import Install, require_program
from xwindow import find_window, finish, run_inside_xvfb, tools_missing, window_env

from kit.movies import write_demo_movie
from kit.mutex import NamedMutex

ICON_SIZE = 32
ART_SCALE = 2
RUN_LIMIT_S = 180
PROGRAMS = {
    "game": ("game_640x480_16", r"^Brasslark \(Game\)$"),
    "movie": ("movieplayer", r"^Brasslark \(Movie Player\)$"),
    "setup": ("setup", r"^Brasslark \(Setup\)$"),
}


def window_icon(window: str) -> list[int]:
    """The window's _NET_WM_ICON: width, height, then the ARGB pixels."""
    # Asked for as numbers: xprop draws an icon as text art by default.
    text = subprocess.run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "=$0+\n", "_NET_WM_ICON"],
                          capture_output=True, text=True, timeout=30).stdout
    _, _, values = text.partition("=")
    return [int(v) for v in values.replace(",", " ").split()]


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Under the virtual display: each program in turn, its window's icon,
    then a close signal."""
    out: dict[str, object] = {}
    for name, run in dict(args["runs"]).items():
        env = window_env(str(run["root"]), windowed=True)
        mutex = NamedMutex(env["BL_SCOPE"])
        proc = subprocess.Popen([str(c) for c in run["command"]], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        result: dict[str, object] = {}
        try:
            window = find_window(str(run["title"]))
            if window:
                result["icon"] = window_icon(window)
                proc.send_signal(signal.SIGINT)
            finish(proc, result, 30 if window else 0)
        except subprocess.TimeoutExpired as e:  # a tool that hung
            result["tool_timeout"] = str(e)
            finish(proc, result, 0)
        finally:
            mutex.close()
        out[name] = result
    return out


class WindowIconRun(unittest.TestCase):
    def setUp(self) -> None:
        missing = tools_missing() or ("" if shutil.which("xprop") else "xprop")
        if missing:
            self.skipTest(f"{missing} is not installed")
        self.inst = Install("never_ends", PROGRAMS["game"][0])
        self.addCleanup(self.inst.cleanup)

    def test_each_program_wears_its_own_icon(self) -> None:
        movie = write_demo_movie(self.inst.root, 30)
        commands = {"game": [require_program(PROGRAMS["game"][0])],
                    "movie": [require_program(PROGRAMS["movie"][0]), movie],
                    "setup": [require_program(PROGRAMS["setup"][0])]}
        runs = {name: {"root": str(self.inst.root), "command": [str(c) for c in commands[name]],
                       "title": PROGRAMS[name][1]} for name in PROGRAMS}
        proc = run_inside_xvfb(__file__, {"runs": runs}, ["-screen", "0", "1024x768x24"], RUN_LIMIT_S)
        lines = proc.stdout.strip().splitlines()
        self.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
        results = json.loads(lines[-1])
        icons = {}
        for name in PROGRAMS:
            with self.subTest(program=name):
                icon = results[name].get("icon")
                self.assertTrue(icon, f"no icon on the window: {results[name]}")
                self.assertEqual(results[name].get("exit"), 0, results[name])  # a clean end, no leak reported
                self.assertEqual(icon[:2], [ICON_SIZE, ICON_SIZE])
                pixels = icon[2:]
                self.assertEqual(len(pixels), ICON_SIZE * ICON_SIZE)
                # The art's pixels, each a 2 x 2 block.
                for y in range(0, ICON_SIZE, ART_SCALE):
                    for x in range(0, ICON_SIZE, ART_SCALE):
                        block = {pixels[(y + dy) * ICON_SIZE + x + dx] for dy in range(ART_SCALE)
                                 for dx in range(ART_SCALE)}
                        self.assertEqual(len(block), 1, (name, x, y))
                self.assertGreaterEqual(len(set(pixels)), 3)
                self.assertTrue(any(p >> 24 == 0xFF for p in pixels), "nothing opaque")
                icons[name] = pixels
        self.assertEqual(len({tuple(p) for p in icons.values()}), len(PROGRAMS), "two programs share an icon")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
