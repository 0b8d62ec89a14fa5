"""Running a program against an install: its environment, the mutex held
around it, a bounded wait, the player variables it wrote back, and what
the run came to in plain words (kit.outcome)."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
from collections import deque
from dataclasses import dataclass, field
from pathlib import Path

from kit import outcome
from kit.binary import wrap_i32
from kit.install import InstallPaths
from kit.modes import MODE_LIST_ENTRIES, ModeListEntry, decode_mode_list
from kit.mutex import NamedMutex, mutex_exists, scope_for_root
from kit.playervars import SCRIPT_VAR_BASE, decode_player_vars
from kit.registry import GAME_KEY, RegistryStore, load as load_registry
from kit.script import VAR_MISSION_RESULT
from kit.setting_files import SettingFileError, read_setting_file
from kit.setupdialog import STATUS

NO_DISPLAY_EVENT = "no display"  # the dialog log's line when no display could show the dialog
SETUP_RECORD_MAX_BYTES = 16 << 20  # far more than one run of the dialog writes
KILL_GRACE_SECONDS = 10.0  # a stopped game closes its window and writes back first
# The signals our programs take as their window's close. The system's
# loader and a sanitizer's start take a while before a program can set its
# handlers, and one of these signals then would end it by its default.
CLOSE_SIGNALS = frozenset({signal.SIGTERM, signal.SIGINT, signal.SIGHUP})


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


def store_error(root: str | os.PathLike[str]) -> str | None:
    """Why the install's store cannot be read, or None when it can (or is
    not there at all)."""
    path = InstallPaths(Path(root).resolve()).registry
    if not os.path.lexists(path):
        return None
    try:
        load_registry(path)
    except (OSError, ValueError) as e:
        return f"{path}: {e}"
    return None


def _store(root: str | os.PathLike[str]) -> RegistryStore | None:
    try:
        return load_registry(InstallPaths(Path(root).resolve()).registry)
    except (OSError, ValueError):
        return None


def read_player_vars(root: str | os.PathLike[str]) -> list[int] | None:
    """The 36 ints of "PlayerVars" in the install's registry, or None when
    the store or the value is missing or malformed."""
    store = _store(root)
    data = None if store is None else store.get_binary(GAME_KEY, "PlayerVars")
    try:
        return None if data is None else decode_player_vars(data)
    except ValueError:
        return None


def read_mode_num(root: str | os.PathLike[str]) -> int | None:
    """"ModeNum" as the game reads it (a signed word), or None."""
    store = _store(root)
    value = None if store is None else store.get_dword(GAME_KEY, "ModeNum")
    return None if value is None else wrap_i32(value)


def read_mode_entry(root: str | os.PathLike[str], mode_num: int | None) -> ModeListEntry | None:
    """The "ModeList" entry that "ModeNum" names, or None when either is
    missing or malformed or the number lies outside the list."""
    store = _store(root)
    data = None if store is None else store.get_binary(GAME_KEY, "ModeList")
    if data is None or mode_num is None or not 0 <= mode_num < MODE_LIST_ENTRIES:
        return None
    try:
        return decode_mode_list(data)[mode_num]
    except ValueError:
        return None


def _file_size(path: str | None) -> int:
    try:
        return os.path.getsize(path) if path else 0
    except OSError:
        return 0


def _read_from(path: str | None, offset: int) -> str:
    """What a run added to a record of setup's: only a regular file, and
    only so much of it (a FIFO or device named by the setting is not read)."""
    if not path:
        return ""
    try:
        return read_setting_file(path, SETUP_RECORD_MAX_BYTES, offset=offset).decode("utf-8", errors="replace")
    except (OSError, SettingFileError):
        return ""


class _SetupRecords:
    """The records setup leaves of how its dialog ended, read for the
    report: its restart record (BL_REBOOT) and its dialog log
    (BL_DIALOG_LOG), only what this run added. Where the user set neither,
    the run points them at files of its own; the restart record only
    where the recording stand-in runs anyway (headless), so that in a
    window setup still asks for a real restart."""

    def __init__(self, env: dict[str, str], headless: bool) -> None:
        self._own = tempfile.TemporaryDirectory(prefix="bl-setup-records-")
        if not env.get("BL_DIALOG_LOG"):
            env["BL_DIALOG_LOG"] = os.path.join(self._own.name, "dialog.jsonl")
        if headless and not env.get("BL_REBOOT"):
            env["BL_REBOOT"] = os.path.join(self._own.name, "reboots")
        self._log, self._reboot = env["BL_DIALOG_LOG"], env.get("BL_REBOOT")
        self._log_at, self._reboot_at = _file_size(self._log), _file_size(self._reboot)

    def facts(self) -> outcome.SetupFacts:
        restarts = _read_from(self._reboot, self._reboot_at) if self._reboot else ""
        status, no_display = None, False
        for line in _read_from(self._log, self._log_at).splitlines():
            try:
                picture = json.loads(line)
            except ValueError:
                continue
            if not isinstance(picture, dict):
                continue
            no_display = no_display or picture.get("event") == NO_DISPLAY_EVENT
            items = picture.get("items")
            for item in items if isinstance(items, list) else []:
                if isinstance(item, dict) and item.get("id") == STATUS:
                    status = str(item.get("text", ""))
        return outcome.SetupFacts(bool(restarts.strip()), status, no_display)

    def close(self) -> None:
        self._own.cleanup()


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
    # Whether the program rewrote the registry store during the run (the
    # platform writes it through a new file renamed over the old one).
    written_back: bool = False
    kind: str = "game"
    why: str | None = None
    trace: list[str] = field(default_factory=list)

    @property
    def result(self) -> int | None:
        """The mission's result, only when a game wrote PlayerVars back."""
        if self.player_vars is None or not self.written_back or self.kind not in ("game", "other"):
            return None
        return self.player_vars[SCRIPT_VAR_BASE + VAR_MISSION_RESULT]

    def report(self) -> dict[str, object]:
        out: dict[str, object] = {"exit": self.exit, "result": self.result, "player_vars": self.player_vars}
        if self.why is not None:
            out["why"] = self.why
        # A run that ends well may still have dropped something: its trace
        # is reported too.
        if self.trace:
            out["trace"] = self.trace
        return out


def start_program(argv: list[str], hold_close_signals: bool = True, **popen: object) -> subprocess.Popen[bytes]:
    """Starts one of our programs with the close signals held back: one sent
    to it while it loads waits until its handlers are in place, which let
    it through, so it ends the program as one sent later would. A program
    of another kind would never see them: start it with
    hold_close_signals=False."""
    if not hold_close_signals:
        return subprocess.Popen(argv, **popen)
    before = signal.pthread_sigmask(signal.SIG_BLOCK, CLOSE_SIGNALS)
    try:
        return subprocess.Popen(argv, **popen)
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, before)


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


def _store_identity(path: Path) -> tuple[int, int, int] | None:
    try:
        st = path.stat()
    except OSError:
        return None
    return st.st_ino, st.st_mtime_ns, st.st_size


class _StderrReader:
    """Reads the program's standard error: trace lines are kept (the last
    few) and shown only when the user asked for the trace; every other
    line goes on to our standard error as it comes."""

    def __init__(self, stream, show_trace: bool) -> None:
        self.trace: deque[str] = deque(maxlen=outcome.TRACE_LINES_KEPT)
        self._stream = stream
        self._show_trace = show_trace
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self) -> None:
        out = sys.stderr.buffer
        for raw in iter(self._stream.readline, b""):
            text = outcome.trace_text(raw.decode("utf-8", errors="replace"))
            if text is not None:
                self.trace.append(text)
                if not self._show_trace:
                    continue
            out.write(raw)
            out.flush()

    def finish(self, limit: float = 5.0) -> list[str]:
        self._thread.join(limit)
        return list(self.trace)


def _mutex_state(scope: str, mutex: NamedMutex | None) -> str:
    if mutex is not None and mutex.held:
        return "held"
    return "elsewhere" if mutex_exists(scope) else "none"


def run_program(root: str | os.PathLike[str], program: str, args: list[str], settings: RunSettings,
                timeout: float | None = None, hold_mutex: bool = True) -> RunResult:
    env = dict(os.environ)
    env.update(program_env(root, settings))
    kind = outcome.program_kind(program)
    # The game programs and the movie player start nothing of their own, so
    # their standard error can be read to its end for the trace; setup's
    # second stage keeps it open long after setup ends.
    read_trace = kind in ("game", "movieplayer") and env.get("BL_TRACE", "1") == "1"
    show_trace = env.get("BL_TRACE") == "1"
    if read_trace:
        env["BL_TRACE"] = "1"
    setup_records = _SetupRecords(env, settings.headless) if kind == "setup" else None
    scope = env["BL_SCOPE"]
    mutex = NamedMutex(scope) if hold_mutex else None
    if mutex is not None and not mutex.held:
        print(f"frontend: the mutex of scope {scope} is already held elsewhere", file=sys.stderr)
    mutex_state = _mutex_state(scope, mutex)
    store = InstallPaths(Path(root).resolve()).registry
    before = _store_identity(store)
    start = time.monotonic()
    reader: _StderrReader | None = None
    try:
        proc = start_program([os.path.abspath(program), *args], kind != "other", env=env, start_new_session=True,
                             stderr=subprocess.PIPE if read_trace else None)
        if read_trace:
            reader = _StderrReader(proc.stderr, show_trace)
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
    trace = reader.finish() if reader else []
    after = _store_identity(store)
    written_back = after is not None and after != before
    mode_num = read_mode_num(root)
    facts = outcome.RunFacts(kind, code, written_back, timed_out, timeout, mutex_state, trace, mode_num,
                             read_mode_entry(root, mode_num), store_error=store_error(root))
    if setup_records is not None:
        facts.setup = setup_records.facts()
        setup_records.close()
    return RunResult(code, read_player_vars(root), timed_out, time.monotonic() - start, written_back, kind,
                     outcome.why(facts), trace)
