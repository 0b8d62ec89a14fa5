"""Whatever a setting names, a FIFO without its other end, a reader that
stops reading, an endless device or an enormous number, no program is
held by it: each refuses it at once with one line, or plays on and ends
soon after SIGTERM the way its window's close ends it (exit 0); and a
piped input script still plays."""

from __future__ import annotations

import contextlib
import fcntl
import os
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
from collections.abc import Iterator
from dataclasses import dataclass, field
from pathlib import Path

from harness import EXIT_OK, EXIT_STARTUP, Install, frontend, require_program, wait_for_window

from kit.mutex import NamedMutex
from kit.results import MISSION_RESULT_ABORTED
from kit.runner import RunSettings, program_env, start_program

# A start on a loaded two-core machine under the sanitizers.
START_LIMIT_S = 30.0
# From SIGTERM to the end: a second or two, given room for that machine;
# the programs these cases once held never ended at all.
END_LIMIT_S = 10.0
SETUP_EXIT_STARTUP = 1
SMALLEST_PIPE = 4096
LINE_ROOM = 64  # a little more than two hash lines
INPUT_SCRIPT_MAX_BYTES = 4 << 20
GAME_WINDOW = ("BLGameClass", "Brasslark (Game)")
MOVIE_WINDOW = ("BLMoviePlayerClass", "Brasslark (Movie Player)")
SETUP_WINDOW = ("BLSetupClass", "Brasslark (Setup)")


@dataclass
class Case:
    what: str
    env: dict[str, str]  # "{fifo}" in a value (and in line) names the case's FIFO, "{dir}" its folder
    # "window": it plays; "blocked": it waits on the FIFO; "full": the FIFO
    # is full; "made:NAME": it wrote NAME beside the FIFO; "ended"
    ready: str
    code: int
    line: str | None = None  # a line it says on stderr
    fifo_reader: bool = False  # the test holds the FIFO open for reading and never reads
    fifo_writer: bool = False  # the test writes to the FIFO without end
    fifo_name: str = "fifo"
    extra: dict[str, str] = field(default_factory=dict)


class _EndlessWriter(threading.Thread):
    def __init__(self, path: str) -> None:
        super().__init__(daemon=True)
        self.path = path

    def run(self) -> None:
        try:
            with open(self.path, "wb") as f:
                while True:
                    f.write(b"1 activate\n" * 4096)
        except OSError:
            pass  # the reader stopped at its cap and left


def _holds_open(pid: int, path: str) -> bool:
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") == path for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


def _bytes_waiting(fd: int) -> int:
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"), sys.byteorder)


class BlockingSettings(unittest.TestCase):
    def setUp(self) -> None:
        self.tmp = tempfile.TemporaryDirectory(prefix="bl-blocking-")
        self.addCleanup(self.tmp.cleanup)
        self.fifo = ""

    def wait_ready(self, proc: subprocess.Popen[bytes], case: Case, scope: str, window: tuple[str, str],
                   reader: int | None) -> None:
        deadline = time.monotonic() + START_LIMIT_S
        if case.ready == "window":
            self.assertTrue(wait_for_window(scope, *window, limit=START_LIMIT_S), "it never opened its window")
        while time.monotonic() < deadline and proc.poll() is None:
            if case.ready == "window":
                return
            if case.ready == "blocked" and _holds_open(proc.pid, self.fifo):
                return
            if case.ready.startswith("made:") and os.path.exists(os.path.join(self.tmp.name, case.ready[5:])):
                return
            if case.ready == "full" and reader is not None and _bytes_waiting(reader) >= SMALLEST_PIPE - LINE_ROOM:
                time.sleep(0.5)  # a flip or two more and no hash line fits
                return
            time.sleep(0.05)

    @contextlib.contextmanager
    def fifo_ends(self, case: Case) -> Iterator[int | None]:
        """The case's FIFO, with the end the test holds: a reader that never
        reads (its buffer the smallest), an endless writer, or neither."""
        self.fifo = os.path.join(self.tmp.name, case.fifo_name)
        os.mkfifo(self.fifo)
        reader = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK) if case.fifo_reader else None
        try:
            if reader is not None:
                fcntl.fcntl(reader, fcntl.F_SETPIPE_SZ, SMALLEST_PIPE)
            if case.fifo_writer:
                _EndlessWriter(self.fifo).start()
            yield reader
        finally:
            if reader is not None:
                os.close(reader)
            os.unlink(self.fifo)

    def play(self, program: Path, root: Path, case: Case, window: tuple[str, str], *args: str) -> None:
        store = root / "registry.reg"
        before = store.stat() if store.exists() else None
        with self.fifo_ends(case) as reader:
            env = dict(os.environ)
            env.update(program_env(root, RunSettings(headless=True)))
            env.update({k: v.replace("{fifo}", self.fifo).replace("{dir}", self.tmp.name)
                        for k, v in {**case.env, **case.extra}.items()})
            proc = start_program([str(program), *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                self.wait_ready(proc, case, env["BL_SCOPE"], window, reader)
                signalled = time.monotonic()
                if proc.poll() is None:
                    proc.send_signal(signal.SIGTERM)
                _, err = proc.communicate(timeout=END_LIMIT_S)
            except subprocess.TimeoutExpired:
                self.fail(f"it was still there {END_LIMIT_S} s after SIGTERM")
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.communicate()
        said = err.decode(errors="replace")
        self.assertEqual(proc.returncode, case.code, said)
        self.assertLess(time.monotonic() - signalled, END_LIMIT_S)
        if case.line is not None:
            self.assertIn(case.line.replace("{fifo}", self.fifo), said)
        if program.name.startswith("game_") and case.code == EXIT_OK:
            after = store.stat()
            self.assertNotEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns),
                                "the mission ended as its window's close ends it, written back")

    def run_cases(self, program: Path, root: Path, scope: str, window: tuple[str, str], cases: list[Case],
                  *args: str) -> None:
        for case in cases:
            with self.subTest(case=case.what):
                with NamedMutex(scope):
                    self.play(program, root, case, window, *args)

    def test_the_game(self) -> None:
        game = require_program("game_640x480_16")
        cases = [
            Case("an input FIFO without a writer", {"BL_INPUT": "{fifo}"}, "blocked", EXIT_OK),
            Case("an input FIFO without an end", {"BL_INPUT": "{fifo}"}, "ended", EXIT_STARTUP,
                 "the input script {fifo} is larger than " + f"{INPUT_SCRIPT_MAX_BYTES} bytes", fifo_writer=True),
            Case("/dev/zero as the input", {"BL_INPUT": "/dev/zero"}, "ended", EXIT_STARTUP,
                 "the input script /dev/zero is a device, not a file"),
            Case("a hash FIFO without a reader", {"BL_FRAME_HASHES": "{fifo}"}, "window", EXIT_OK,
                 "the frame hash file {fifo} is a FIFO with no reader"),
            Case("a hash FIFO whose reader stops reading", {"BL_FRAME_HASHES": "{fifo}"}, "full", EXIT_OK,
                 "the frame hash file {fifo} was full as the program was asked to close", fifo_reader=True),
            Case("a sound FIFO without a reader", {"BL_AUDIO": "{fifo}"}, "window", EXIT_OK,
                 "the sound capture {fifo} is a FIFO with no reader"),
            Case("a FIFO in place of a frame's picture", {"BL_FRAMES": "{dir}", "BL_FRAME_EVERY": "50"},
                 "made:frame_000100.png", EXIT_OK, fifo_name="frame_000050.png"),
            Case("a message FIFO without a reader", {"BL_MESSAGES": "{fifo}", "BL_FAULTS": "dd_create"}, "ended", 2,
                 "the message log {fifo} is a FIFO with no reader"),
            Case("a flip of 2147483647 ms", {"BL_FRAME_MS": "2147483647"}, "ended", EXIT_STARTUP,
                 "BL_FRAME_MS=2147483647: expected a whole number from 1 to 1000"),
            Case("a flip of 1000000 ms", {"BL_FRAME_MS": "1000000"}, "ended", EXIT_STARTUP,
                 "BL_FRAME_MS=1000000: expected a whole number from 1 to 1000"),
        ]
        with Install("never_ends") as inst:
            self.run_cases(game, inst.root, inst.manifest()["scope"], GAME_WINDOW, cases)

    def test_the_movie_player(self) -> None:
        player = require_program("movieplayer")
        with Install("demo") as inst:
            movie = frontend("movie", "--root", str(inst.root)).stdout.strip()
            inactive = inst.dir / "inactive.txt"
            inactive.write_text("1 deactivate\n", encoding="ascii")
            waits = {"BL_INPUT": str(inactive)}  # it waits in the background for its close
            cases = [
                Case("an input FIFO without a writer", {"BL_INPUT": "{fifo}"}, "blocked", EXIT_OK),
                Case("a hash FIFO without a reader", {"BL_FRAME_HASHES": "{fifo}"}, "window", EXIT_OK,
                     "the frame hash file {fifo} is a FIFO with no reader", extra=waits),
                Case("a flip of 1000000 ms", {"BL_FRAME_MS": "1000000"}, "ended", EXIT_STARTUP,
                     "BL_FRAME_MS=1000000: expected a whole number from 1 to 1000"),
            ]
            self.run_cases(player, inst.root, inst.manifest()["scope"], MOVIE_WINDOW, cases, movie)

    def test_setup(self) -> None:
        setup = require_program("setup")
        media = Path(self.tmp.name) / "media"
        frontend("media", "--root", str(media))
        home = {"XDG_CONFIG_HOME": str(Path(self.tmp.name) / "config")}
        cases = [
            Case("an input FIFO without a writer", {"BL_INPUT": "{fifo}"}, "blocked", EXIT_OK, extra=home),
            Case("a dialog log FIFO without a reader", {"BL_DIALOG_LOG": "{fifo}"}, "window", EXIT_OK,
                 "the dialog log {fifo} is a FIFO with no reader", extra=home),
            Case("a flip of 2147483647 ms", {"BL_FRAME_MS": "2147483647"}, "ended", SETUP_EXIT_STARTUP,
                 "BL_FRAME_MS=2147483647: expected a whole number from 1 to 1000", extra=home),
        ]
        for case in cases:
            with self.subTest(case=case.what):
                self.play(setup, media, case, SETUP_WINDOW)
        self.assertFalse((media / "frontend.json").exists(), "the second stage never ran")


class PipedInput(unittest.TestCase):
    """A pipe that is meant to work still works: an input script given
    through a FIFO reaches the game, through the front end (which reads it
    in time and hands the game a copy) and given to the game itself."""

    def test_a_piped_script_closes_the_game(self) -> None:
        require_program("game_640x480_16")
        with Install("never_ends") as inst:
            fifo = inst.dir / "fifo"
            for how in (["--input", str(fifo)], ["--input", str(fifo), "--input-unchecked"]):
                with self.subTest(how=how):
                    os.mkfifo(fifo)
                    writer = threading.Thread(target=fifo.write_text, args=("30 close\n",), daemon=True)
                    writer.start()
                    try:
                        report = inst.run(*how, timeout=60)
                    finally:
                        writer.join(10)
                        fifo.unlink()
                    self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_ABORTED), report.why)


if __name__ == "__main__":
    unittest.main()
