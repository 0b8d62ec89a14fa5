"""Each program, headless, ends on SIGTERM, SIGINT and SIGHUP the way its
window's close ends it: the game finishes its mission as aborted and
writes PlayerVars back, setup cancels (nothing installed), the movie
player quits; each exits 0 soon after the signal, whatever it was
waiting for (the game in play, setup's dialog with no input, the movie
player inactive), and also when the signal came at once, before the
program had started anything (fault signal_at_start)."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import time
import unittest
from pathlib import Path

from harness import EXIT_OK, Install, frontend, require_program, wait_for_window

from kit.media import second_stage_path
from kit.mutex import NamedMutex
from kit.playervars import SCRIPT_VAR_BASE
from kit.results import MISSION_RESULT_ABORTED
from kit.runner import RunSettings, program_env, read_player_vars, start_program
from kit.script import VAR_MISSION_RESULT

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
START_LIMIT_S = 30
END_LIMIT_S = 30


def start(program: Path, root: Path, extra: dict[str, str], *args: str) -> subprocess.Popen[bytes]:
    """Started as the front end starts it, the close signals held back until
    the program has its handlers."""
    env = dict(os.environ)
    env.update(program_env(root, RunSettings(headless=True)))
    env.update(extra)
    return start_program([str(program), *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def start_by_hand(program: Path, root: Path, extra: dict[str, str], *args: str) -> subprocess.Popen[bytes]:
    """Started as by hand, not by the front end: the close signals are not
    held back, so until the program's own handlers are in place one of
    them ends it by its default (killed, nothing written back)."""
    env = dict(os.environ)
    env.update(program_env(root, RunSettings(headless=True)))
    env.update(extra)
    before = signal.pthread_sigmask(signal.SIG_UNBLOCK, SIGNALS)
    try:
        return subprocess.Popen([str(program), *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, before)


def stop_with(proc: subprocess.Popen[bytes], sig: int) -> tuple[int | None, str]:
    """Sends the signal; the exit code (None when the program did not end
    within END_LIMIT_S and was killed) and its stderr."""
    proc.send_signal(sig)
    return end_of(proc)


def end_of(proc: subprocess.Popen[bytes]) -> tuple[int | None, str]:
    """The exit code (None when the program did not end within END_LIMIT_S
    and was killed) and its stderr."""
    try:
        _, err = proc.communicate(timeout=END_LIMIT_S)
        return proc.returncode, err.decode(errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
        return None, err.decode(errors="replace")


def at_start(sig: signal.Signals) -> dict[str, str]:
    """The signal comes as the program starts, before its platform is up."""
    return {"BL_FAULTS": f"signal_at_start:{sig.name}"}


def wait_for_file(path: Path, limit: float = START_LIMIT_S) -> bool:
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if path.exists() and path.stat().st_size > 0:
            return True
        time.sleep(0.05)
    return False


class CloseSignals(unittest.TestCase):
    # In play, and before the window exists, when the request waits for
    # it: a signal as the platform starts, and one sent while the program
    # still loads (held back by the front end's way of starting it until
    # the handlers are in place).
    def test_the_game_ends_its_mission_as_aborted_and_writes_back(self) -> None:
        game = require_program("game_640x480_16")
        for sig in SIGNALS:
            for when in ("in play", "as the platform starts", "while the program loads"):
                with self.subTest(signal=sig.name, when=when), Install("never_ends") as inst:
                    before = inst.registry_path.stat()
                    scope = inst.manifest()["scope"]
                    with NamedMutex(scope):
                        if when == "as the platform starts":
                            code, err = end_of(start(game, inst.root, at_start(sig)))
                        else:
                            proc = start(game, inst.root, {})
                            if when == "in play":
                                self.assertTrue(wait_for_window(scope, limit=START_LIMIT_S),
                                                "the game never opened its window")
                            code, err = stop_with(proc, sig)
                    self.assertEqual(code, EXIT_OK, err)
                    after = inst.registry_path.stat()
                    self.assertNotEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
                    player_vars = read_player_vars(inst.root)
                    self.assertEqual(player_vars[SCRIPT_VAR_BASE + VAR_MISSION_RESULT], MISSION_RESULT_ABORTED)

    def test_setup_waiting_without_input_cancels(self) -> None:
        setup = require_program("setup")
        for sig in SIGNALS:
            with self.subTest(signal=sig.name), Install("demo") as inst:
                media = inst.dir / "media"
                frontend("media", "--root", str(media))
                log = inst.dir / "dialog.jsonl"
                proc = start(setup, media, {"BL_DIALOG_LOG": str(log), "XDG_CONFIG_HOME": str(inst.dir / "config")})
                self.assertTrue(wait_for_file(log), "the dialog never showed")
                code, err = stop_with(proc, sig)
                self.assertEqual(code, EXIT_OK, err)
                self.assertTrue(second_stage_path(media).exists())
                self.assertFalse((media / "frontend.json").exists(), "the second stage ran")
                pictures = [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines()]
                self.assertEqual([p["pressed"] for p in pictures if "picture" in p], [-1], "no button was pressed")

    def test_the_movie_player_quits_while_it_waits_inactive(self) -> None:
        player = require_program("movieplayer")
        for sig in SIGNALS:
            with self.subTest(signal=sig.name), Install("demo") as inst:
                movie = frontend("movie", "--root", str(inst.root)).stdout.strip()
                script = inst.dir / "input.txt"
                script.write_text("1 deactivate\n", encoding="ascii")
                scope = inst.manifest()["scope"]
                with NamedMutex(scope):
                    proc = start(player, inst.root, {"BL_INPUT": str(script)}, movie)
                    self.assertTrue(wait_for_window(scope, "BLMoviePlayerClass", "Brasslark (Movie Player)",
                                                    limit=START_LIMIT_S), "the movie player never opened its window")
                    time.sleep(0.2)
                    self.assertIsNone(proc.poll(), "the movie player ended by itself")
                    code, err = stop_with(proc, sig)
                self.assertEqual(code, EXIT_OK, err)

    def test_a_signal_as_setup_starts_cancels(self) -> None:
        setup = require_program("setup")
        with Install("demo") as inst:
            media = inst.dir / "media"
            frontend("media", "--root", str(media))
            log = inst.dir / "dialog.jsonl"
            env = {"BL_DIALOG_LOG": str(log), "XDG_CONFIG_HOME": str(inst.dir / "config"), **at_start(signal.SIGINT)}
            code, err = end_of(start(setup, media, env))
            self.assertEqual(code, EXIT_OK, err)
            self.assertFalse((media / "frontend.json").exists(), "the second stage ran")
            pictures = [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines()]
            self.assertEqual([p["pressed"] for p in pictures if "picture" in p], [-1], "no button was pressed")

    def test_a_program_started_by_hand_takes_an_early_signal_as_its_close(self) -> None:
        # The signal comes in the program's first moments, before its
        # platform starts: only the handlers each main puts in place as its
        # first step make it a close request rather than the program's end.
        at_once = at_start(signal.SIGTERM)
        with Install("never_ends") as inst, NamedMutex(inst.manifest()["scope"]):
            with self.subTest(program="game"):
                code, err = end_of(start_by_hand(require_program("game_640x480_16"), inst.root, at_once))
                self.assertEqual(code, EXIT_OK, err)
                player_vars = read_player_vars(inst.root)
                self.assertEqual(player_vars[SCRIPT_VAR_BASE + VAR_MISSION_RESULT], MISSION_RESULT_ABORTED)
            with self.subTest(program="movieplayer"):
                movie = frontend("movie", "--root", str(inst.root)).stdout.strip()
                code, err = end_of(start_by_hand(require_program("movieplayer"), inst.root, at_once, movie))
                self.assertEqual(code, EXIT_OK, err)
            with self.subTest(program="setup"):
                media = inst.dir / "media"
                frontend("media", "--root", str(media))
                env = {"XDG_CONFIG_HOME": str(inst.dir / "config"), **at_once}
                code, err = end_of(start_by_hand(require_program("setup"), media, env))
                self.assertEqual(code, EXIT_OK, err)
                self.assertFalse((media / "frontend.json").exists(), "the second stage ran")

    def test_a_signal_as_the_movie_player_starts_quits(self) -> None:
        player = require_program("movieplayer")
        with Install("demo") as inst:
            movie = frontend("movie", "--root", str(inst.root)).stdout.strip()
            script = inst.dir / "input.txt"
            script.write_text("1 deactivate\n", encoding="ascii")
            with NamedMutex(inst.manifest()["scope"]):
                env = {"BL_INPUT": str(script), **at_start(signal.SIGINT)}
                code, err = end_of(start(player, inst.root, env, movie))
            self.assertEqual(code, EXIT_OK, err)


if __name__ == "__main__":
    unittest.main()
