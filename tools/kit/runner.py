"""Running a program against an install: its environment, the mutex held
around it, a bounded wait, and the player variables it wrote back."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

from kit.install import InstallPaths
from kit.mutex import NamedMutex, scope_for_root
from kit.playervars import SCRIPT_VAR_BASE, decode_player_vars
from kit.registry import GAME_KEY, RegistryStore, load as load_registry
from kit.script import VAR_MISSION_RESULT

KILL_GRACE_SECONDS = 10.0  # a stopped game closes its window and writes back first


@dataclass
class RunSettings:
    headless: bool = False
    frames: str | None = None
    frame_every: int | None = None
    hashes: str | None = None
    audio: str | None = None
    input: str | None = None
    messages: str | None = None
    faults: str | None = None
    frame_ms: int | None = None
    pixel_format: str | None = None
    extra_env: dict[str, str] = field(default_factory=dict)


def _abs(path: str | None) -> str | None:
    return None if path is None else os.path.abspath(path)


def program_env(root: str | os.PathLike[str], settings: RunSettings) -> dict[str, str]:
    """The BL_* settings a program needs to use the install at root."""
    paths = InstallPaths(Path(root).resolve())
    env = {
        "BL_PLATFORM": "headless" if settings.headless else "sdl",
        "BL_REGISTRY": str(paths.registry),
        "BL_DRIVE": str(paths.drive),
        "BL_SCOPE": scope_for_root(paths.root),
    }
    optional = {
        "BL_FRAMES": _abs(settings.frames),
        "BL_FRAME_EVERY": None if settings.frame_every is None else str(settings.frame_every),
        "BL_FRAME_HASHES": _abs(settings.hashes),
        "BL_AUDIO": _abs(settings.audio),
        "BL_INPUT": _abs(settings.input),
        "BL_MESSAGES": _abs(settings.messages),
        "BL_FAULTS": settings.faults,
        "BL_FRAME_MS": None if settings.frame_ms is None else str(settings.frame_ms),
        "BL_PIXEL_FORMAT": settings.pixel_format,
    }
    env.update({k: v for k, v in optional.items() if v is not None})
    env.update(settings.extra_env)
    return env


def read_player_vars(root: str | os.PathLike[str]) -> list[int] | None:
    """The 36 ints of "PlayerVars" in the install's registry, or None when
    the store or the value is missing or malformed."""
    try:
        store: RegistryStore = load_registry(InstallPaths(Path(root).resolve()).registry)
    except (OSError, ValueError):
        return None
    data = store.get_binary(GAME_KEY, "PlayerVars")
    try:
        return None if data is None else decode_player_vars(data)
    except ValueError:
        return None


def _stop(proc: subprocess.Popen[bytes]) -> None:
    """Ends the program we started and whatever it started (its session)."""
    for sig, wait in ((signal.SIGTERM, KILL_GRACE_SECONDS), (signal.SIGKILL, None)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            continue


@dataclass
class RunResult:
    exit: int | None
    player_vars: list[int] | None
    timed_out: bool = False
    seconds: float = 0.0

    @property
    def result(self) -> int | None:
        if self.player_vars is None:
            return None
        return self.player_vars[SCRIPT_VAR_BASE + VAR_MISSION_RESULT]

    def report(self) -> dict[str, object]:
        return {"exit": self.exit, "result": self.result, "player_vars": self.player_vars}


def _pass_on_termination(proc: subprocess.Popen[bytes]):
    """While the program runs, a SIGTERM to us asks the program to close its
    window (it ends its mission and writes back) instead of killing us and
    leaving it behind. Returns the handler to restore, None off the main
    thread (where handlers cannot be set)."""
    def forward(*_: object) -> None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        return signal.signal(signal.SIGTERM, forward)
    except ValueError:
        return None


def run_program(root: str | os.PathLike[str], program: str, args: list[str], settings: RunSettings,
                timeout: float | None = None, hold_mutex: bool = True) -> RunResult:
    env = dict(os.environ)
    env.update(program_env(root, settings))
    scope = env["BL_SCOPE"]
    mutex = NamedMutex(scope) if hold_mutex else None
    if mutex is not None and not mutex.held:
        print(f"frontend: the mutex of scope {scope} is already held elsewhere", file=sys.stderr)
    start = time.monotonic()
    try:
        proc = subprocess.Popen([os.path.abspath(program), *args], env=env, start_new_session=True)
        previous = _pass_on_termination(proc)
        try:
            code: int | None = proc.wait(timeout=timeout)
            timed_out = False
        except subprocess.TimeoutExpired:
            _stop(proc)
            code, timed_out = None, True
        except KeyboardInterrupt:
            _stop(proc)
            raise
        finally:
            if previous is not None:
                signal.signal(signal.SIGTERM, previous)
    finally:
        if mutex is not None:
            mutex.close()
    return RunResult(code, read_player_vars(root), timed_out, time.monotonic() - start)
