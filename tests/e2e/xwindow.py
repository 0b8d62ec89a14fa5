"""What the real-window tests share: the environment of a program run on
the virtual X display, finding its window, reading its geometry and
screenshots (XWD), and ending the run however it goes.

The tools are Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps)."""

from __future__ import annotations

import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from typing import Callable

import harness  # noqa: F401  (puts tools/ on the import path, for the kit)
from harness import Install, require_program

from kit.mutex import NamedMutex
from kit.runner import RunSettings, program_env

WINDOW_WAIT_S = 20
SETTLE_WAIT_S = 10
XVFB_START_S = 60
XVFB_STOP_S = 10
# What the SDL backend says when the window or its picture fails.
WINDOW_FAILURES = ("cannot open the game window", "cannot draw into the game window", "display texture",
                   "cannot open a display")

Dump = tuple[int, bytes, int, int]
LSAN_SUPPRESSIONS = Path(__file__).resolve().parent / "lsan.supp"


def tools_missing() -> str:
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            return tool
    return ""


def _read_display(fd: int, server: subprocess.Popen) -> str:
    """The display number the server writes to fd once it listens; "" when
    it ends or does not answer within XVFB_START_S."""
    deadline = time.monotonic() + XVFB_START_S
    data = b""
    while not data.endswith(b"\n") and time.monotonic() < deadline and server.poll() is None:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            chunk = os.read(fd, 32)
            if not chunk:
                break
            data += chunk
    text = data.decode("ascii", "replace").strip()
    return text if text.isdigit() else ""


def run_inside_xvfb(script: str, args: dict[str, object], server_args: list[str],
                    timeout: float) -> subprocess.CompletedProcess:
    """Runs `python script --inside <args as JSON>` on a virtual X server of
    its own. The server picks a free display itself (-displayfd), so runs
    started at once, from this test run or another, never pick the same
    display (a search by lock files, as xvfb-run -a makes, can)."""
    read_fd, write_fd = os.pipe()
    # The server's messages go to a file: a pipe nobody reads could fill.
    log = tempfile.TemporaryFile()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", *server_args],
                              pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=log)
    os.close(write_fd)
    try:
        display = _read_display(read_fd, server)
        if not display:
            server.kill()
            server.wait()
            log.seek(0)
            return subprocess.CompletedProcess(server.args, 1, "",
                                               f"Xvfb did not start:\n{log.read().decode(errors='replace')}")
        env = dict(os.environ, DISPLAY=f":{display}")
        env.pop("XAUTHORITY", None)
        return subprocess.run([sys.executable, script, "--inside", json.dumps(args)], env=env, capture_output=True,
                              text=True, timeout=timeout)
    finally:
        os.close(read_fd)
        if server.poll() is None:
            server.terminate()
            try:
                server.wait(timeout=XVFB_STOP_S)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        log.close()


def leak_check_env(env: dict[str, str]) -> dict[str, str]:
    """The sanitizer settings of a program run with the SDL backend: leak
    detection on, but not for what the system libraries SDL uses keep to
    the end by design (named in LSAN_SUPPRESSIONS), so a leak of ours is
    caught."""
    return {
        "ASAN_OPTIONS": (env.get("ASAN_OPTIONS", "") + ":detect_leaks=1").lstrip(":"),
        "LSAN_OPTIONS": (env.get("LSAN_OPTIONS", "") + f":suppressions={LSAN_SUPPRESSIONS}:print_suppressions=0")
        .lstrip(":"),
    }


def window_env(root: str, windowed: bool) -> dict[str, str]:
    """The environment of a program run in a window of the virtual display
    against the install at root."""
    env = dict(os.environ)
    env.update(program_env(root, RunSettings(headless=False)))
    env.update(leak_check_env(env))
    env.update({
        # SDL's own software renderer: on a virtual display GL is a software
        # rasteriser anyway, whose worker threads and code generator the
        # thread sanitizer cannot follow.
        "SDL_RENDER_DRIVER": "software",
        "SDL_FRAMEBUFFER_ACCELERATION": "0",
        # No sound card is needed to show a window.
        "SDL_AUDIODRIVER": "dummy",
    })
    if windowed:
        env["BL_WINDOWED"] = "1"
    else:
        env.pop("BL_WINDOWED", None)
    return env


def find_window(title_pattern: str) -> str:
    """The id of the first window whose title matches, once it exists;
    "" when none appears within WINDOW_WAIT_S."""
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--name", title_pattern], capture_output=True,
                               text=True, timeout=WINDOW_WAIT_S)
    except subprocess.TimeoutExpired:
        return ""
    ids = found.stdout.split()
    return ids[0] if ids else ""


def window_test_setup(test: unittest.TestCase, program: str, *install: str) -> tuple[Path, Install]:
    """A window test's start: skipped without the tools, the program found
    and Install(*install) made, removed after the test."""
    missing = tools_missing()
    if missing:
        test.skipTest(f"{missing} is not installed")
    path = require_program(program)
    inst = Install(*install)
    test.addCleanup(inst.cleanup)
    return path, inst


def run_in_window(command: list[str], env: dict[str, str], title_pattern: str,
                  steps: Callable[[subprocess.Popen, str, dict[str, object]], float]) -> dict[str, object]:
    """Under the virtual display, holding the front end's mutex: starts the
    command, finds its window and runs steps(process, window id or "", out),
    which answers how long the program may then take to end. Answers out
    with how the program ended; a tool that hung ends it at once."""
    out: dict[str, object] = {}
    mutex = NamedMutex(env["BL_SCOPE"])
    proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(title_pattern)
        out["window"] = window
        return finish(proc, out, steps(proc, window, out))
    except subprocess.TimeoutExpired as e:  # a tool that hung
        out["tool_timeout"] = str(e)
        return finish(proc, out, 0)
    finally:
        mutex.close()


def window_run_result(test: unittest.TestCase, proc: subprocess.CompletedProcess) -> dict[str, object]:
    """What a run under the virtual display printed last, once it is seen
    to have found its window with no window failure said."""
    lines = proc.stdout.strip().splitlines()
    test.assertTrue(lines, f"no result from the run:\n{proc.stderr}")
    result = json.loads(lines[-1])
    test.assertTrue(result.get("window"), result)
    for failure in WINDOW_FAILURES:
        test.assertNotIn(failure, str(result.get("stderr", "")))
    return result


def finish(proc: subprocess.Popen, out: dict[str, object], timeout: float) -> dict[str, object]:
    """Waits up to timeout for proc to end and records how it ended in out;
    one that does not end is killed (exit None)."""
    try:
        stdout, stderr = proc.communicate(timeout=timeout)
        out.update(exit=proc.returncode, stdout=stdout, stderr=stderr)
    except subprocess.TimeoutExpired as e:
        proc.kill()
        stdout, stderr = proc.communicate()
        out.update(exit=None, timeout=str(e), stdout=stdout, stderr=stderr)
    return out


def pointer_location() -> tuple[int, int]:
    """Where the pointer is on the screen."""
    text = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True, timeout=30).stdout
    where = dict(part.split(":") for part in text.split() if ":" in part)
    return int(where["x"]), int(where["y"])


def pointer_comes_to(want: tuple[int, int], seconds: float) -> tuple[int, int]:
    """Waits, at most seconds, for the program to put the pointer at want;
    where it is."""
    deadline = time.monotonic() + seconds
    at = pointer_location()
    while at != want and time.monotonic() < deadline:
        time.sleep(0.1)
        at = pointer_location()
    return at


def window_geometry(window: str) -> dict[str, str]:
    text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                          timeout=30).stdout
    return dict(line.split("=", 1) for line in text.split() if "=" in line)


def settled_geometry(window: str) -> dict[str, str]:
    """The window's geometry once two readings 0.2 s apart agree."""
    last = window_geometry(window)
    deadline = time.monotonic() + SETTLE_WAIT_S
    while time.monotonic() < deadline:
        time.sleep(0.2)
        now = window_geometry(window)
        if now == last:
            return now
        last = now
    return last


def read_xwd(path: Path) -> Dump:
    """Width, pixel rows, bytes per line and bytes per pixel of a
    true-colour XWD dump. xwd may call 4-byte pixels 24-bit, and Xvfb may
    pack 24-bit pixels in three bytes within lines padded to four bytes a
    pixel: then the padding at the end of a line stays zero."""
    data = path.read_bytes()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    start = header_size + 12 * ncolors
    rows = data[start : start + bytes_per_line * height]
    pixel_bytes = bytes_per_line // width if width else 0
    if bits == 24 and bytes_per_line >= 4 * width and not any(rows[3 * width : bytes_per_line]):
        pixel_bytes = 3
    if pixel_bytes not in (3, 4):
        raise AssertionError(f"unexpected XWD layout: {fields}")
    return width, rows, bytes_per_line, pixel_bytes


def pixel(dump: Dump, x: int, y: int) -> int:
    _, rows, bpl, pixel_bytes = dump
    at = y * bpl + pixel_bytes * x
    return int.from_bytes(rows[at : at + 3], "little")


def screenshot(path: Path) -> Dump:
    subprocess.run(["xwd", "-root", "-silent", "-out", str(path)], timeout=20, check=True)
    return read_xwd(path)
