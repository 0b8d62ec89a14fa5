"""What the real-window tests share: the environment of a program run on
the virtual X display, finding its window, reading its geometry and
screenshots (XWD), and ending the run however it goes.

The tools are xvfb-run, xdotool and xwd (Debian: xvfb, xdotool, x11-apps)."""

from __future__ import annotations

import os
import shutil
import struct
import subprocess
import time
from pathlib import Path

import harness  # noqa: F401  (puts tools/ on the import path, for the kit)

from kit.runner import RunSettings, program_env

WINDOW_WAIT_S = 20
SETTLE_WAIT_S = 10
# What the SDL backend says when the window or its picture fails.
WINDOW_FAILURES = ("cannot open the game window", "cannot draw into the game window", "display texture",
                   "cannot open a display")

Dump = tuple[int, bytes, int, int]


def tools_missing() -> str:
    for tool in ("xvfb-run", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            return tool
    return ""


def window_env(root: str, windowed: bool) -> dict[str, str]:
    """The environment of a program run in a window of the virtual display
    against the install at root."""
    env = dict(os.environ)
    env.update(program_env(root, RunSettings(headless=False)))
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
