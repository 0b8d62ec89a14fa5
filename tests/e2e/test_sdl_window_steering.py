"""The mouse steering a game program in a real SDL window under a virtual
X server (Xvfb), on the kit's "flight" mission (flown straight it reaches
the finish; turned off the course, the craft is lost): the window is moved
and sized away from its defaults, and the pointer put at the centre of the
picture flies the craft straight to the finish in every game program,
whatever its display mode; to the right of the centre the craft circles
and never gets there, and the run is ended from outside. The pointer,
left in the screen's corner at the start, is put at the picture's centre
when play starts (or when the window gets the focus in play).

Needs Xvfb and xdotool (Debian: xvfb, xdotool); skips without them or
without the program. The stand-in front end makes the install; the run
under the virtual display holds its mutex itself."""

from __future__ import annotations

import json
import signal
import subprocess
import sys
import time
import unittest

from harness import Install, require_program
from xwindow import (SETTLE_WAIT_S, find_window, finish, pointer_comes_to, pointer_location, run_inside_xvfb,
                     settled_geometry, tools_missing, window_env, window_geometry)

from kit.builds import BUILDS
from kit.mutex import NamedMutex
from kit.playervars import SCRIPT_VAR_BASE, var_int
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS
from kit.runner import read_player_vars
from kit.script import VAR_CONTROL_DEVICE, VAR_MISSION_RESULT

TITLE_PATTERN = r"^Brasslark \(Game\)$"
SCREEN = "1280x720"
# Not the window's default place and size (640x480, centred): wider than
# 4:3, so the picture has black bars beside it.
WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H = 100, 60, 900, 500
RUN_LIMIT_S = 240
MISSION_WAIT_S = 150  # the flight to the finish in real time, with room for a slow machine
CIRCLING_S = 45  # more than twice the flight to the finish on the development machine
EXIT_WAIT_S = 30
POINTER_WAIT_S = 5
CENTRING_WAIT_S = 60  # until play starts, on a slow machine
FAR_CORNER = (1270, 710)  # outside the window wherever it is
CONTROL_MOUSE = 1
# Where the pointer goes across the picture: its centre, and three eighths
# of the picture's width right of it (column 560 of the 640 screen).
CENTRE, RIGHT = 0.0, 0.375


def xdotool(*args: str) -> str:
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def placed_geometry(window: str) -> dict[str, str]:
    """Moves and sizes the window and waits until it is there."""
    want = (str(WINDOW_X), str(WINDOW_Y), str(WINDOW_W), str(WINDOW_H))
    deadline = time.monotonic() + SETTLE_WAIT_S
    while True:
        xdotool("windowmove", window, want[0], want[1])
        xdotool("windowsize", window, want[2], want[3])
        time.sleep(0.2)
        geometry = window_geometry(window)
        if tuple(geometry.get(k) for k in ("X", "Y", "WIDTH", "HEIGHT")) == want or time.monotonic() > deadline:
            return geometry


def pointer_at(x: int, y: int) -> tuple[int, int]:
    """Moves the pointer to (x, y) until it is there (POINTER_WAIT_S at
    most); where it is."""
    deadline = time.monotonic() + POINTER_WAIT_S
    while True:
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.1)
        at = pointer_location()
        if at == (x, y) or time.monotonic() > deadline:
            return at


def wait_or_stop(game: subprocess.Popen, out: dict[str, object], seconds: float) -> dict[str, object]:
    """The game's end within seconds; a flight that goes on is then ended
    as the front end ends a run (the mission aborted and written back)."""
    try:
        stdout, stderr = game.communicate(timeout=seconds)
        out.update(exit=game.returncode, stdout=stdout, stderr=stderr)
        return out
    except subprocess.TimeoutExpired:
        game.send_signal(signal.SIGTERM)
    return finish(game, out, EXIT_WAIT_S)


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Under the virtual display: the game in a window, moved and sized,
    the pointer placed, and the mission left to end by itself (or ended
    after stop_after seconds)."""
    env = window_env(str(args["root"]), True)
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    pointer_at(*FAR_CORNER)  # where the desktop left it
    game = subprocess.Popen([str(args["program"])], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    try:
        window = find_window(TITLE_PATTERN)
        out["window"] = window
        if not window:  # nothing would end it: it is ended at once
            return finish(game, out, 0)
        # Play (or the focus coming, once play is on) puts the pointer at
        # the picture's centre, here still the window's first place.
        xdotool("windowfocus", "--sync", window)
        first = settled_geometry(window)
        out["centre"] = (int(first["X"]) + int(first["WIDTH"]) // 2, int(first["Y"]) + int(first["HEIGHT"]) // 2)
        out["centred"] = pointer_comes_to(out["centre"], CENTRING_WAIT_S)
        geometry = placed_geometry(window)
        out["geometry"] = geometry
        x, y = int(geometry["X"]), int(geometry["Y"])
        w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        picture_w = min(w, h * 4 // 3)
        want = (x + w // 2 + int(picture_w * float(args["across"])), y + h // 2)
        out["pointer"] = pointer_at(*want)
        out["pointer_wanted"] = want
        return wait_or_stop(game, out, float(args["stop_after"]))
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(game, out, 0)
    finally:
        mutex.close()


class SdlWindowSteering(unittest.TestCase):
    def setUp(self) -> None:
        missing = tools_missing()
        if missing:
            self.skipTest(f"{missing} is not installed")

    def fly(self, program: str, across: float, stop_after: float = MISSION_WAIT_S) -> int | None:
        path = require_program(program)
        inst = Install("flight", program, "--player-var", f"{var_int(VAR_CONTROL_DEVICE)}={CONTROL_MOUSE}")
        self.addCleanup(inst.cleanup)
        args = {"root": str(inst.root), "program": str(path), "across": across, "stop_after": stop_after}
        # No reset when the last client goes: the pointer stays where the
        # run put it before the game's start (a reset takes it back to
        # the screen's centre, the centre of the game's first window too).
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", f"{SCREEN}x24", "-noreset"], RUN_LIMIT_S)
        lines = proc.stdout.strip().splitlines()
        self.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
        result = json.loads(lines[-1])
        self.assertTrue(result.get("window"), result)
        placed = tuple(int(result["geometry"][k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        self.assertEqual(placed, (WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H), result)
        self.assertEqual(tuple(result["centred"]), tuple(result["centre"]), result)
        self.assertEqual(tuple(result["pointer"]), tuple(result["pointer_wanted"]), result)
        self.assertEqual(result.get("exit"), 0, result)
        player_vars = read_player_vars(inst.root)
        self.assertIsNotNone(player_vars)
        return player_vars[SCRIPT_VAR_BASE + VAR_MISSION_RESULT]

    def test_the_pointer_at_the_pictures_centre_flies_straight_in_every_program(self) -> None:
        for program in BUILDS:
            with self.subTest(program=program):
                self.assertEqual(self.fly(program, CENTRE), MISSION_RESULT_SUCCESS)

    def test_the_pointer_right_of_the_centre_circles_short_of_the_finish(self) -> None:
        self.assertEqual(self.fly("game_320x240_16", RIGHT, stop_after=CIRCLING_S), MISSION_RESULT_ABORTED)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
