"""The movie player in a real SDL window under a virtual X server (Xvfb):
the kit's demo movie shows in the window while it plays (its square and
bands, not a black screen), and the player ends by itself at the movie's
end, or at once on Esc or SIGINT, with 0; without any sound device it plays
its pictures in silence, saying so in one line and nothing else about the
sound; the cursor is hidden over the playing movie and shown while the
player is in the background.

Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the program. The run under the virtual display
holds the front end's mutex itself, as test_sdl_window does for the game."""

from __future__ import annotations

import json
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import EXIT_OK
from xwindow import (run_in_window, run_inside_xvfb, screenshot, settled_geometry, window_env, window_run_result,
                     window_test_setup)

import xcursor
from kit.movies import write_demo_movie

PROGRAM = "movieplayer"
TITLE_PATTERN = r"^Brasslark \(Movie Player\)$"
# The movies run on the wall clock, and the screenshots must be taken while
# they play: on a loaded machine the first picture and the dumps can take
# several seconds, and a short movie ended before them (its window gone
# under xwd, or a signal meant for it landing after it had ended).
MOVIE_SECONDS = 12
# A stopped movie is longer still, so that its own end is far from the
# stop: the end then shows the stop took, however slowly a loaded machine
# tears the player down.
STOP_MOVIE_SECONDS = 30
STOP_ANSWER_S = 5
RUN_LIMIT_S = 90
PAINT_WAIT_S = 10
SHOT_APART_S = 0.5
CURSOR_WAIT_S = 10
NO_SOUND_LINE = "no sound device: the movie plays in silence"


def screenshot_rows(path: Path) -> tuple[int, int, bytes]:
    """The root window as (pixel bytes, bytes per line, pixel rows)."""
    _, rows, line, pixel_bytes = screenshot(path)
    return pixel_bytes, line, rows


def square_row(shot: tuple[int, int, bytes], geometry: dict[str, str]) -> list[int]:
    """Pixels (0xRRGGBB) across the window along the row through the demo's
    moving square (picture row 120 of 240), every 8 window pixels."""
    pixel_bytes, line, rows = shot
    x, y = int(geometry["X"]), int(geometry["Y"])
    w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    out = []
    for px in range(4, w, 8):
        at = (y + h // 2) * line + (x + px) * pixel_bytes
        out.append(int.from_bytes(rows[at:at + 3], "little"))
    return out


def no_sound_device(env: dict[str, str], folder: str) -> None:
    """Settings under which no audio driver finds a device, sound card or
    not: SDL left to its own choice, no sound server where any is looked
    for, and ALSA configured with no device at all."""
    env.pop("SDL_AUDIODRIVER", None)
    alsa_conf = Path(folder) / "alsa.conf"
    alsa_conf.write_text("")
    env.update({"XDG_RUNTIME_DIR": folder, "PULSE_SERVER": f"unix:{folder}/no-pulse",
                "PIPEWIRE_REMOTE": f"{folder}/no-pipewire", "ALSA_CONFIG_PATH": str(alsa_conf)})


def cursor_round(window: str, out: dict[str, object]) -> None:
    """The cursor over the window while the player is active, after the
    focus has gone elsewhere, and when it is back."""
    subprocess.run(["xdotool", "mousemove", "--window", window, "100", "100"], capture_output=True, timeout=30)
    subprocess.run(["xdotool", "windowfocus", window], capture_output=True, timeout=30)
    seen = [xcursor.wait_cursor(False, CURSOR_WAIT_S)]
    xcursor.focus_nowhere()
    seen.append(not xcursor.wait_cursor(True, CURSOR_WAIT_S))
    subprocess.run(["xdotool", "windowfocus", window], capture_output=True, timeout=30)
    seen.append(xcursor.wait_cursor(False, CURSOR_WAIT_S))
    out["cursor_hidden"] = seen  # active, in the background, active again


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Runs under the virtual display: one movie in a window, a screenshot
    while it plays, the cursor looked at and Esc or a signal if asked."""
    env = window_env(str(args["root"]), windowed=True)
    if args.get("no_sound"):
        no_sound_device(env, str(args["no_sound"]))
    started = time.monotonic()

    def steps(player: subprocess.Popen, window: str, out: dict[str, object]) -> float:
        geometry = settled_geometry(window) if window else {}
        # A player that has already ended (a failure) leaves no geometry.
        if {"X", "Y", "WIDTH", "HEIGHT"} <= geometry.keys():
            out["geometry"] = geometry
            # The first picture may take a while on a loaded machine.
            deadline = time.monotonic() + PAINT_WAIT_S
            first = square_row(screenshot_rows(Path(str(args["shot"]))), geometry)
            while 0 in first and time.monotonic() < deadline:
                time.sleep(0.1)
                first = square_row(screenshot_rows(Path(str(args["shot"]))), geometry)
            time.sleep(SHOT_APART_S)
            out["rows"] = [first, square_row(screenshot_rows(Path(str(args["shot"]))), geometry)]
            out["shown_at"] = time.monotonic() - started
            if args.get("cursor"):
                cursor_round(window, out)
            if args["stop"] == "esc":
                subprocess.run(["xdotool", "key", "--window", window, "Escape"], capture_output=True, timeout=30)
            elif args["stop"]:
                player.send_signal(getattr(signal, str(args["stop"])))
            out["stop_at"] = time.monotonic() - started
        return RUN_LIMIT_S

    out = run_in_window([str(args["program"]), str(args["movie"])], env, TITLE_PATTERN, steps)
    out["seconds"] = time.monotonic() - started
    return out


class MovieWindowRun(unittest.TestCase):
    def setUp(self) -> None:
        self.program, self.inst = window_test_setup(self, PROGRAM, "demo")
        self.movie = write_demo_movie(self.inst.root, MOVIE_SECONDS)

    def run_movie(self, stop: str, **more: object) -> dict[str, object]:
        args = {"root": str(self.inst.root), "program": str(self.program), "movie": self.movie, "stop": stop,
                "shot": str(self.inst.dir / "shot.xwd"), **more}
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", "1024x768x24", "-wr"], RUN_LIMIT_S + 30)
        return window_run_result(self, proc)

    def assert_movie_shown(self, result: dict[str, object]) -> None:
        self.assertIn("rows", result, result)
        geometry = result["geometry"]
        self.assertEqual((int(geometry["WIDTH"]), int(geometry["HEIGHT"])), (640, 480))
        first, second = result["rows"]
        # The row crosses the blue bands and the square (a note's colour):
        # nothing black, ...
        self.assertEqual([p for p in first if p == 0], [])
        bands = [p for p in first if (p & 0xFF) > 0x40 and (p >> 16) < 0x20]
        # Every note's colour has some red and no band has any (a square
        # taken while the later notes play is green or blue above all).
        square = [p for p in first if (p >> 16) >= 0x20]
        self.assertGreater(len(bands), len(first) // 2, [hex(p) for p in first])
        self.assertGreater(len(square), 4, [hex(p) for p in first])
        # ...and the picture moved between the two screenshots.
        self.assertNotEqual(first, second)

    def test_the_movie_plays_in_the_window_and_ends_by_itself(self) -> None:
        result = self.run_movie(stop="")
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assert_movie_shown(result)
        # The whole movie and the half-second end wait, on a clock of
        # its own even if the virtual sound device never plays.
        self.assertGreater(float(result["seconds"]), MOVIE_SECONDS, result)

    def test_without_a_sound_device_the_pictures_play_in_silence(self) -> None:
        folder = self.inst.dir / "no-sound"
        folder.mkdir()
        result = self.run_movie(stop="", no_sound=str(folder))
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assert_movie_shown(result)
        self.assertGreater(float(result["seconds"]), MOVIE_SECONDS, result)
        # One line says so; the drivers that failed and the ALSA library
        # say nothing (BL_TRACE=1 would show them).
        said = [line for line in str(result.get("stderr", "")).splitlines() if line.strip()]
        self.assertEqual(said, [NO_SOUND_LINE], result)

    def test_the_cursor_shows_only_while_the_player_is_in_the_background(self) -> None:
        if not xcursor.available():
            self.skipTest("libX11 or libXfixes is not installed")
        self.movie = write_demo_movie(self.inst.root, STOP_MOVIE_SECONDS)
        result = self.run_movie(stop="SIGINT", cursor=True)
        self.assertEqual(result.get("exit"), EXIT_OK, result)
        self.assert_movie_shown(result)
        self.assertEqual(result.get("cursor_hidden"), [True, False, True], result)

    def test_esc_or_a_close_signal_ends_it_at_once(self) -> None:
        self.movie = write_demo_movie(self.inst.root, STOP_MOVIE_SECONDS)
        for stop in ("esc", "SIGINT"):
            with self.subTest(stop=stop):
                result = self.run_movie(stop=stop)
                self.assertEqual(result.get("exit"), EXIT_OK, result)
                self.assert_movie_shown(result)
                # It ends soon after the key, long before the movie would have.
                self.assertLess(float(result["seconds"]) - float(result["stop_at"]), STOP_ANSWER_S, result)
                self.assertLess(float(result["seconds"]) - float(result["shown_at"]), STOP_MOVIE_SECONDS / 2, result)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
