"""The game program in a real SDL window under a virtual X server (Xvfb):
the window opens and shows its black frame, a close from the keyboard
(Alt+F4) or from the system (SIGTERM) ends the program with 0 after the
player variables are written back.

Needs xvfb-run, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the program. The stand-in front end makes the
install; the run under the virtual display holds its mutex itself."""

from __future__ import annotations

import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import EXIT_OK, Install, require_program

from kit.mutex import NamedMutex
from kit.results import MISSION_RESULT_ABORTED
from kit.playervars import SCRIPT_VAR_BASE
from kit.runner import RunSettings, program_env, read_player_vars
from kit.script import VAR_MISSION_RESULT

PROGRAM = "game_640x480_16"
TITLE_PATTERN = r"^Brasslark \(Game\)$"
WINDOW_WAIT_S = 20
EXIT_WAIT_S = 30
PAINT_WAIT_S = 10
RUN_LIMIT_S = 90
# What the SDL backend says when the window or its picture fails.
WINDOW_FAILURES = ("cannot open the game window", "cannot draw into the game window", "display texture",
                   "cannot open a display")


def read_xwd(path: Path) -> tuple[int, bytes, int, int]:
    """Width, pixel rows, bytes per line and bytes per pixel of a
    true-colour XWD dump (xwd may call 4-byte pixels 24-bit)."""
    data = path.read_bytes()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bytes_per_line, ncolors = fields[12], fields[19]
    pixel_bytes = bytes_per_line // width if width else 0
    if pixel_bytes not in (3, 4):
        raise AssertionError(f"unexpected XWD layout: {fields}")
    start = header_size + 12 * ncolors
    return width, data[start : start + bytes_per_line * height], bytes_per_line, pixel_bytes


def pixel(dump: tuple[int, bytes, int, int], x: int, y: int) -> int:
    _, rows, bpl, pixel_bytes = dump
    at = y * bpl + pixel_bytes * x
    return int.from_bytes(rows[at : at + 3], "little")


def screenshot(path: Path) -> tuple[int, bytes, int, int]:
    subprocess.run(["xwd", "-root", "-silent", "-out", str(path)], timeout=20, check=True)
    return read_xwd(path)


def picture_points(geometry: dict[str, str]) -> list[tuple[int, int]]:
    """Points near the corners and at the centre of the window."""
    x, y = int(geometry["X"]), int(geometry["Y"])
    w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    return [(x + 5, y + 5), (x + w // 2, y + h // 2), (x + w - 6, y + h - 6)]


def wait_painted(path: Path, geometry: dict[str, str]) -> bool:
    """Takes screenshots until the whole window shows its black picture,
    for at most PAINT_WAIT_S; the last one stays in path."""
    points = picture_points(geometry)
    deadline = time.monotonic() + PAINT_WAIT_S
    while True:
        dump = screenshot(path)
        if all(pixel(dump, px, py) == 0 for px, py in points):
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)


def window_geometry(window: str) -> dict[str, str]:
    text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                          timeout=30).stdout
    return dict(line.split("=", 1) for line in text.split() if "=" in line)


def settled_geometry(window: str) -> dict[str, str]:
    """The window's geometry once two readings 0.2 s apart agree."""
    last = window_geometry(window)
    deadline = time.monotonic() + PAINT_WAIT_S
    while time.monotonic() < deadline:
        time.sleep(0.2)
        now = window_geometry(window)
        if now == last:
            return now
        last = now
    return last


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Runs under the virtual display: one game run, its window, a
    screenshot and the chosen way of closing it."""
    env = dict(os.environ)
    env.update(program_env(str(args["root"]), RunSettings(headless=False)))
    env.update({
        # The system's D-Bus library keeps its globals at exit; a sanitizer
        # build would report them as ours.
        "ASAN_OPTIONS": (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":"),
        # SDL's own software renderer: on a virtual display GL is a software
        # rasteriser anyway, whose worker threads and code generator the
        # thread sanitizer cannot follow.
        "SDL_RENDER_DRIVER": "software",
        "SDL_FRAMEBUFFER_ACCELERATION": "0",
        # No sound card is needed to show a window.
        "SDL_AUDIODRIVER": "dummy",
    })
    if args["windowed"]:
        env["BL_WINDOWED"] = "1"
    else:
        env.pop("BL_WINDOWED", None)
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    game = subprocess.Popen([str(args["program"])], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE_PATTERN], capture_output=True,
                               text=True, timeout=WINDOW_WAIT_S)
        window = found.stdout.split()[0] if found.stdout.split() else ""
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
        stdout, stderr = game.communicate(timeout=EXIT_WAIT_S)
        out.update(exit=game.returncode, stdout=stdout, stderr=stderr)
    except subprocess.TimeoutExpired as e:
        game.kill()
        stdout, stderr = game.communicate()
        out.update(exit=None, timeout=str(e), stdout=stdout, stderr=stderr)
    finally:
        mutex.close()
    return out


def tools_missing() -> str:
    for tool in ("xvfb-run", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            return tool
    return ""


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

    def test_windowed_run_shows_the_black_frame_and_alt_f4_ends_it(self) -> None:
        before = self.inst.registry_path.stat()
        result, shot = self.run_game("1024x768", windowed=True, close="keys")
        self.assertTrue(result.get("window"), result)
        self.assertIn("geometry", result, result)
        geometry = result["geometry"]
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (640, 480))
        dump = read_xwd(shot)
        x, y = int(geometry["X"]), int(geometry["Y"])
        # The window holds the (black) picture; the white root shows around it.
        for px, py in ((x + 5, y + 5), (x + 320, y + 240), (x + 634, y + 474)):
            self.assertEqual(pixel(dump, px, py), 0x000000, (px, py))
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
        for px, py in ((2, 2), (640, 360), (1277, 717)):
            self.assertEqual(pixel(dump, px, py), 0x000000, (px, py))
        self.assert_clean_end(result, before)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
