"""Runs the real programs through the stand-in front end: a fresh install
in a temporary folder, one run, the front end's JSON report parsed.

Programs are found in $BL_BIN_DIR (default: build/bin of the source tree);
tests skip when the program is not built."""

from __future__ import annotations

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass, field
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
TOOLS = SOURCE / "tools"
FRONTEND = TOOLS / "frontend.py"
if str(TOOLS) not in sys.path:
    sys.path.insert(0, str(TOOLS))

DEFAULT_TIMEOUT = 60.0
# A whole flight of the demo: about a minute under the thread sanitizer on
# a loaded machine, so its runs get room; the limit only catches a hang.
DEMO_TIMEOUT = 180.0

# The game programs' exit codes (a failed start is not reported as success).
EXIT_OK = 0
EXIT_CONFIG = 1
EXIT_DISPLAY = 2
EXIT_TIMER = 3
EXIT_SAVE = 4
EXIT_STARTUP = 5
EXIT_OPTIONS = 255


def bin_dir() -> Path:
    return Path(os.environ.get("BL_BIN_DIR", SOURCE / "build" / "bin"))


def program_path(program: str) -> Path:
    return bin_dir() / program


def require_program(program: str) -> Path:
    """The program's path; skips the calling test when it is not built."""
    path = program_path(program)
    if not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"{program} is not built in {bin_dir()}")
    return path


@dataclass
class Report:
    exit: int | None
    result: int | None
    player_vars: list[int] | None
    stdout: str
    stderr: str
    why: str | None = None
    trace: list[str] = field(default_factory=list)  # the last trace lines (BL_TRACE=1), "<area>: <what>"


class Install:
    """A temporary install; use as a context manager or call cleanup()."""

    def __init__(self, mission: str = "demo", program: str = "game_640x480_16", *extra: str) -> None:
        self._tmp = tempfile.TemporaryDirectory(prefix="bl-e2e-")
        self.dir = Path(self._tmp.name)
        self.root = self.dir / "install"
        self.program = program
        frontend("install", "--root", str(self.root), "--mission", mission, "--program", program, *extra)

    def manifest(self) -> dict[str, object]:
        return json.loads((self.root / "frontend.json").read_text(encoding="utf-8"))

    def run(self, *options: str, program: str | None = None, args: tuple[str, ...] = (),
            timeout: float = DEFAULT_TIMEOUT, headless: bool = True) -> Report:
        path = require_program(program or self.program)
        cmd = ["run", "--root", str(self.root), "--timeout", str(timeout)]
        if headless:
            cmd.append("--headless")
        proc = frontend(*cmd, *options, str(path), *args, timeout=timeout + 30)
        last = proc.stdout.strip().splitlines()[-1] if proc.stdout.strip() else "{}"
        data = json.loads(last)
        return Report(data.get("exit"), data.get("result"), data.get("player_vars"), proc.stdout, proc.stderr,
                      data.get("why"), data.get("trace", []))

    @property
    def registry_path(self) -> Path:
        return self.root / "registry.reg"

    def edit_registry(self, edit) -> None:  # edit(store) changes a RegistryStore in place
        from kit.registry import load, RegistryStore  # noqa: F401

        store = load(self.registry_path)
        edit(store)
        store.save(self.registry_path)

    def messages_file(self) -> Path:
        return self.dir / "messages.txt"

    def messages(self) -> list[tuple[str, str]]:
        """Message boxes the program showed (with --messages), as
        (caption, text) with line breaks restored."""
        try:
            lines = self.messages_file().read_text(encoding="utf-8").splitlines()
        except FileNotFoundError:
            return []
        out = []
        for line in lines:
            caption, _, text = line.partition("\t")
            out.append((caption, text.replace("\\n", "\n")))
        return out

    def cleanup(self) -> None:
        self._tmp.cleanup()

    def __enter__(self) -> Install:
        return self

    def __exit__(self, *exc: object) -> None:
        self.cleanup()


def frontend(*args: str, timeout: float = 120.0) -> subprocess.CompletedProcess[str]:
    proc = subprocess.run([sys.executable, str(FRONTEND), *args], capture_output=True, text=True, timeout=timeout)
    if proc.returncode != 0:
        raise AssertionError(f"frontend.py {' '.join(args)} failed ({proc.returncode}):\n{proc.stderr}")
    return proc


# A program's start on a loaded machine (one core shared by several runs,
# a sanitizer build): the waits return as soon as the window is up.
START_LIMIT_S = 60.0


def wait_for_window(scope: str, class_name: str = "BLGameClass", title: str = "Brasslark (Game)",
                    limit: float = START_LIMIT_S) -> bool:
    """Waits until a program's window of this scope is open: its
    one-instance socket is listening (flag __SO_ACCEPTCON in
    /proc/net/unix)."""
    name = f"@brasslark.{scope}.window.{class_name}.{title}"
    listening = "00010000"
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        with open("/proc/net/unix", encoding="utf-8", errors="replace") as f:
            for line in f:
                fields = line.split(None, 7)
                if len(fields) == 8 and fields[3] == listening and fields[7].rstrip("\n") == name:
                    return True
        time.sleep(0.05)
    return False
