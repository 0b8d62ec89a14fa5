"""The error message boxes in a real SDL window under a virtual X server
(Xvfb): the box is a window of the program's own, titled with the error
caption. Enter or Esc answers it and the program goes on as after OK; a
close signal (SIGTERM, SIGINT, SIGHUP, and so `timeout`) closes it and
the program ends promptly as it would after OK, leaving no window; after
SIGKILL no box stays on the screen. A box of the game thread, over the
game's own window, behaves the same.

Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps); skips
without them or without the programs."""

from __future__ import annotations

import json
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import EXIT_CONFIG, EXIT_OPTIONS, Install, require_program
from xwindow import find_window, finish, pixel, read_xwd, run_inside_xvfb, settled_geometry, tools_missing, window_env

from kit import setupdialog as dlg
from kit.config import ConfigRecord, encode_config
from kit.movies import write_demo_movie
from kit.mutex import NamedMutex
from kit.registry import GAME_KEY

GAME_CAPTION = r"^Brasslark \(Game\) Error$"
MOVIE_CAPTION = r"^Brasslark \(Movie Player\) Error$"
SETUP_CAPTION = r"^Brasslark \(Setup\) Error$"
SETUP_TITLE = r"^Brasslark \(Setup\)$"
SIGN_RED = 0xE00000  # the error sign's disc
SETUP_EXIT_RUNTIME = 2
TIMEOUT_EXPIRED = 124  # what timeout(1) ends with when the time ran out
TIMEOUT_S = 15  # long enough for the box to come up first on a loaded machine
# A program whose box a signal closed ends at once; generous for a loaded
# machine, far below the five minutes a box could hang.
END_WAIT_S = 8
GONE_WAIT_S = 5
RUN_LIMIT_S = 120
CLICK_TRIES = 3


def windows_left() -> list[str]:
    """Every window still titled as one of the programs' or their boxes."""
    found = subprocess.run(["xdotool", "search", "--name", "^Brasslark"], capture_output=True, text=True, timeout=30)
    return found.stdout.split()


def find_window_now(pattern: str) -> bool:
    found = subprocess.run(["xdotool", "search", "--name", pattern], capture_output=True, text=True, timeout=30)
    return bool(found.stdout.split())


def gone_soon() -> list[str]:
    """The programs' windows left once the server had GONE_WAIT_S to drop
    those of a client that went away."""
    deadline = time.monotonic() + GONE_WAIT_S
    left = windows_left()
    while left and time.monotonic() < deadline:
        time.sleep(0.2)
        left = windows_left()
    return left


def box_drawn(window: str, shot: Path) -> bool:
    """Whether the box's window shows its error sign."""
    deadline = time.monotonic() + 10
    while True:
        subprocess.run(["xwd", "-id", window, "-silent", "-out", str(shot)], timeout=20, check=True)
        dump = read_xwd(shot)
        if any(pixel(dump, x, y) == SIGN_RED for y in range(12, 44) for x in range(12, 44)):
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)


def press_ok_in_setup(dialog: str) -> None:
    """Clicks setup's OK (run_inside clicks again while no box comes: a
    click sent while the dialog was still settling may be lost)."""
    x, y = dlg.item_box(dlg.OK).centre
    subprocess.run(["xdotool", "mousemove", "--window", dialog, str(x), str(y), "click", "1"], timeout=30,
                   capture_output=True)


def answer(proc: subprocess.Popen, box: str, action: str) -> None:
    if action in ("Return", "Escape"):
        subprocess.run(["xdotool", "windowfocus", "--sync", box], capture_output=True, timeout=30)
        subprocess.run(["xdotool", "key", action], capture_output=True, timeout=30)
    elif action.startswith("SIG"):
        proc.send_signal(getattr(signal, action))
    # "timeout": timeout(1) sends its SIGTERM by itself.


def run_inside(args: dict[str, object]) -> dict[str, object]:
    """Under the virtual display: one program run up to its box, the
    answer, and how and when it ended."""
    env = window_env(str(args["root"]), windowed=True)
    env.update(args.get("env", {}))
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    command = [str(c) for c in args["command"]]
    started = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        if args.get("setup_ok"):
            dialog = find_window(SETUP_TITLE)
            out["dialog"] = dialog
            for _ in range(CLICK_TRIES):
                if not dialog or find_window_now(str(args["caption"])):
                    break
                press_ok_in_setup(dialog)
                time.sleep(2)
        box = find_window(str(args["caption"]))
        out["box"] = box
        if box:
            out["box_at"] = time.monotonic() - started
            out["geometry"] = settled_geometry(box)
            out["drawn"] = box_drawn(box, Path(str(args["shot"])))
            out["answered_at"] = time.monotonic() - started
            answer(proc, box, str(args["action"]))
        finish(proc, out, RUN_LIMIT_S if args["action"] == "timeout" else END_WAIT_S if box else 0)
        out["ended_at"] = time.monotonic() - started
        out["left"] = gone_soon()
        return out
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(proc, out, 0)
    finally:
        mutex.close()


class MessageBoxWindowRun(unittest.TestCase):
    def setUp(self) -> None:
        missing = tools_missing()
        if missing:
            self.skipTest(f"{missing} is not installed")

    def install(self, program: str) -> Install:
        require_program(program)
        inst = Install("demo", program)
        self.addCleanup(inst.cleanup)
        return inst

    def run_box(self, inst: Install, command: list[object], caption: str, action: str,
                env: dict[str, str] | None = None, setup_ok: bool = False) -> dict[str, object]:
        args = {"root": str(inst.root), "command": [str(c) for c in command], "caption": caption, "action": action,
                "shot": str(inst.dir / "box.xwd"), "env": env or {}, "setup_ok": setup_ok}
        proc = run_inside_xvfb(__file__, args, ["-screen", "0", "1024x768x24", "-wr"], RUN_LIMIT_S + 60)
        lines = proc.stdout.strip().splitlines()
        self.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
        result = json.loads(lines[-1])
        self.assertTrue(result.get("box"), result)
        self.assertTrue(result.get("drawn"), f"the box does not show its sign: {result}")
        self.assertEqual(result.get("left"), [], f"a window outlived its program: {result}")
        return result

    def assert_prompt_end(self, result: dict[str, object], code: int) -> None:
        self.assertEqual(result.get("exit"), code, result)
        self.assertLess(float(result["ended_at"]) - float(result["answered_at"]), END_WAIT_S, result)

    def without_palette(self, program: str) -> Install:
        inst = self.install(program)
        (inst.root / "drive/BRASSLAR/COLORS.INF").unlink()
        return inst

    def test_a_close_signal_closes_the_palette_box_and_ends_the_game_as_after_ok(self) -> None:
        for program, sig in (("game_320x200_8", "SIGTERM"), ("game_640x480_8", "SIGINT")):
            with self.subTest(program=program, signal=sig):
                inst = self.without_palette(program)
                result = self.run_box(inst, [require_program(program)], GAME_CAPTION, sig)
                self.assert_prompt_end(result, EXIT_CONFIG)

    def test_timeout_ends_a_box(self) -> None:
        program = "game_320x240_8"
        inst = self.without_palette(program)
        result = self.run_box(inst, ["timeout", str(TIMEOUT_S), require_program(program)], GAME_CAPTION, "timeout")
        self.assertEqual(result.get("exit"), TIMEOUT_EXPIRED, result)
        self.assertLess(float(result["box_at"]), TIMEOUT_S, "the box came after the time ran out")
        self.assertLess(float(result["ended_at"]), TIMEOUT_S + END_WAIT_S, result)

    def test_no_box_outlives_a_killed_program(self) -> None:
        program = "game_320x200_8"
        inst = self.without_palette(program)
        result = self.run_box(inst, [require_program(program)], GAME_CAPTION, "SIGKILL")
        self.assertEqual(result.get("exit"), -signal.SIGKILL, result)

    def test_enter_or_esc_answers_a_box_and_the_program_goes_on_as_after_ok(self) -> None:
        program = "game_640x480_16"
        inst = self.install(program)
        inst.edit_registry(lambda store: store.set_dword(GAME_KEY, "ModeNum", 77))
        result = self.run_box(inst, [require_program(program)], GAME_CAPTION, "Return")
        self.assert_prompt_end(result, EXIT_CONFIG)

        player = require_program("movieplayer")
        inst = self.install(program)
        movie = write_demo_movie(inst.root, 3)
        inst.edit_registry(lambda store: store.key(GAME_KEY).values.pop("modelist"))
        result = self.run_box(inst, [player, movie], MOVIE_CAPTION, "Escape")
        self.assert_prompt_end(result, EXIT_CONFIG)

    def test_a_box_of_the_game_thread_over_the_game_window_closes_on_a_signal(self) -> None:
        program = "game_640x480_16"
        inst = self.install(program)
        cfg = inst.root / "drive/BRASSLAR/BRASSLAR.CFG"
        cfg.write_bytes(encode_config([ConfigRecord("-stars 64 ../demo")]))
        result = self.run_box(inst, [require_program(program)], GAME_CAPTION, "SIGINT")
        self.assert_prompt_end(result, EXIT_OPTIONS)

    def test_a_close_signal_closes_setups_box_and_setup_ends_as_after_ok(self) -> None:
        from test_setup import Media

        media = Media(self)
        env = dict(media.user_env(), BL_FAULTS="runtime_fail")
        result = self.run_box(media, [require_program("setup")], SETUP_CAPTION, "SIGHUP", env=env, setup_ok=True)
        self.assert_prompt_end(result, SETUP_EXIT_RUNTIME)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        print(json.dumps(run_inside(json.loads(sys.argv[2]))))
    else:
        unittest.main()
