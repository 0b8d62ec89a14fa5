#!/usr/bin/env python3
"""The stand-in front end: writes an install for the game programs and
runs a program against it with the front end's mutex held.

    frontend.py install --root DIR [--mission NAME] [--mode N] ...
    frontend.py run --root DIR [--headless] [--frames DIR2] ... PROGRAM [ARGS...]
    frontend.py env --root DIR [--headless]
    frontend.py hold --root DIR
    frontend.py movie --root DIR [--seconds S] [--name NAME]
    frontend.py media --root DIR [--mission NAME] [--program PROGRAM]
    frontend.py missions [--markdown]

See docs/FRONTEND.md.
"""

from __future__ import annotations

import argparse
import json
import os
import shlex
import signal
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from kit.builds import BUILDS, DEFAULT_PROGRAM  # noqa: E402
from kit.inputscript import InputScriptError, parse_input_script  # noqa: E402
from kit.install import InstallOptions, default_mode, write_install  # noqa: E402
from kit.media import second_stage_path, write_media  # noqa: E402
from kit.missions import get_mission, mission_names  # noqa: E402
from kit.movies import DEMO_MOVIE, place_movie, write_demo_movie  # noqa: E402
from kit.mutex import NamedMutex, check_scope, scope_for_root  # noqa: E402
from kit.registry import GAME_KEY, load as load_registry  # noqa: E402
from kit.runner import RunSettings, program_env, run_program  # noqa: E402
from kit.setting_files import (INPUT_SCRIPT_MAX_BYTES, PIPE_LIMIT_SECONDS, SettingFileError, is_pipe,  # noqa: E402
                               read_setting_file)


def _key_value(text: str) -> tuple[str, str]:
    name, sep, value = text.partition("=")
    if not sep or not name:
        raise argparse.ArgumentTypeError(f"expected NAME=VALUE, not {text!r}")
    return name, value


def _player_var(text: str) -> tuple[int, int]:
    name, value = _key_value(text)
    try:
        return int(name), int(value, 0)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected INT=VALUE, not {text!r}") from None


def cmd_install(a: argparse.Namespace) -> int:
    opts = InstallOptions(
        mission=a.mission,
        program=a.program,
        mode=a.mode,
        config_record=a.config_record,
        option_words=a.option or [],
        player_vars=dict(a.player_var or []),
    )
    if a.restart is not None:
        opts.player_vars[5 + 3] = a.restart
    try:
        manifest = write_install(a.root, opts)
    except (KeyError, ValueError) as e:
        print(f"frontend: {e}", file=sys.stderr)
        return 2
    print(json.dumps({k: manifest[k] for k in ("mission", "program", "mode", "scope")}))
    return 0


def _set_mode(root: str, mode_arg: str, program: str) -> str | None:
    """Rewrites "ModeNum"; what went wrong, or None."""
    if mode_arg == "auto":
        mode = default_mode(Path(program).name)
    else:
        mode = int(mode_arg, 0)
    reg_path = Path(root).resolve() / "registry.reg"
    try:
        store = load_registry(reg_path)
    except (OSError, ValueError) as e:
        return f"the store {reg_path} cannot be read: {e}"
    store.set_dword(GAME_KEY, "ModeNum", mode)
    try:
        store.save(reg_path)
    except (OSError, ValueError) as e:
        return str(e)
    return None


def _settings(a: argparse.Namespace) -> RunSettings:
    return RunSettings(
        headless=a.headless,
        frames=getattr(a, "frames", None),
        frame_every=getattr(a, "frame_every", None),
        hashes=getattr(a, "hashes", None),
        audio=getattr(a, "audio", None),
        input=getattr(a, "input", None),
        messages=getattr(a, "messages", None),
        faults=getattr(a, "faults", None),
        frame_ms=getattr(a, "frame_ms", None),
        pixel_format=getattr(a, "pixel_format", None),
        extra_env=dict(getattr(a, "env", None) or []),
    )


def _runnable(path: str) -> bool:
    """An executable file (the source folder's movieplayer/ and setup/ are
    folders of the same names)."""
    return os.path.isfile(path) and os.access(path, os.X_OK)


def resolve_program(program: str) -> str:
    """A bare program name is looked up in $BL_BIN_DIR, then build/bin."""
    if "/" in program or _runnable(program):
        return program
    source = Path(__file__).resolve().parent.parent
    for folder in (os.environ.get("BL_BIN_DIR"), str(source / "build" / "bin")):
        if folder and _runnable(os.path.join(folder, program)):
            return os.path.join(folder, program)
    return program


def _check_input(a: argparse.Namespace, copies: str) -> float | None:
    """Checks the input script before the run: a regular file, or a pipe
    read to its end within --timeout (at most PIPE_LIMIT_SECONDS), whose
    text the program then reads from a copy. The seconds a pipe took (0 for
    a file), or None after the one line."""
    pipe = is_pipe(a.input)
    seconds = PIPE_LIMIT_SECONDS if a.timeout is None else min(a.timeout, PIPE_LIMIT_SECONDS)
    start = time.monotonic()
    try:
        data = read_setting_file(a.input, INPUT_SCRIPT_MAX_BYTES, seconds)
        parse_input_script(data.decode("ascii"))
    except (OSError, UnicodeDecodeError, SettingFileError, InputScriptError) as e:
        print(f"frontend: input script {a.input}: {e}", file=sys.stderr)
        return None
    if not pipe:
        return 0.0
    a.input = os.path.join(copies, "input.txt")
    Path(a.input).write_bytes(data)
    return time.monotonic() - start


def cmd_run(a: argparse.Namespace) -> int:
    with tempfile.TemporaryDirectory(prefix="bl-frontend-run-") as copies:
        return _run(a, copies)


def _run(a: argparse.Namespace, copies: str) -> int:
    a.program = resolve_program(a.program)
    if not (Path(a.root) / "registry.reg").is_file() and not second_stage_path(a.root).parent.is_dir():
        print(f"frontend: no install or setup media under {a.root} (run install or media first)", file=sys.stderr)
        return 2
    if not _runnable(a.program):
        print(f"frontend: {a.program} is not an executable program", file=sys.stderr)
        return 2
    piped: float | None = 0.0
    if a.input and not a.input_unchecked:
        piped = _check_input(a, copies)
        if piped is None:
            return 2
    if a.frames:
        Path(a.frames).mkdir(parents=True, exist_ok=True)
    scope = dict(a.env or []).get("BL_SCOPE")
    if scope is not None:
        try:
            check_scope(scope)
        except ValueError as e:
            print(f"frontend: --env BL_SCOPE: {e}", file=sys.stderr)
            return 2
    if a.mode is not None:
        failed = _set_mode(a.root, a.mode, a.program)
        if failed:
            print(f"frontend: --mode {a.mode}: {failed}", file=sys.stderr)
            return 2
    # The movie player opens its movie by game path: a host file goes into
    # the install's drive first.
    if Path(a.program).name == "movieplayer" and len(a.args) == 1 and Path(a.args[0]).is_file():
        a.args = [place_movie(a.root, a.args[0])]
    # The timeout covers the whole run, a piped script's reading too.
    timeout = a.timeout if a.timeout is None or not piped else max(0.0, a.timeout - piped)
    result = run_program(a.root, a.program, a.args, _settings(a), timeout, hold_mutex=not a.no_mutex)
    if result.timed_out:
        print(f"frontend: {a.program} did not end within {a.timeout} s and was stopped", file=sys.stderr)
    print(json.dumps(result.report()), flush=True)
    return 0


def cmd_env(a: argparse.Namespace) -> int:
    """One `export NAME=value` line a setting, for eval in a shell."""
    env = program_env(a.root, _settings(a))
    for k, v in env.items():
        print(f"export {k}={shlex.quote(v)}")
    return 0


def cmd_hold(a: argparse.Namespace) -> int:
    scope = scope_for_root(a.root)
    with NamedMutex(scope) as mutex:
        if not mutex.held:
            print(f"frontend: the mutex of scope {scope} is already held", file=sys.stderr)
            return 1
        print(f"holding \"Brasslark Mutex\" in scope {scope}; Ctrl+C to let go", flush=True)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        try:
            signal.pause()
        except KeyboardInterrupt:
            pass
    return 0


def cmd_movie(a: argparse.Namespace) -> int:
    if not (Path(a.root) / "registry.reg").is_file():
        print(f"frontend: no install under {a.root} (run install first)", file=sys.stderr)
        return 2
    print(write_demo_movie(a.root, a.seconds, a.name))
    return 0


def cmd_media(a: argparse.Namespace) -> int:
    try:
        path = write_media(a.root, a.mission, a.program)
    except (KeyError, ValueError) as e:
        print(f"frontend: {e}", file=sys.stderr)
        return 2
    print(json.dumps({"second_stage": str(path), "scope": scope_for_root(Path(a.root).resolve())}))
    return 0


RESULT_WORDS = {0: "success", 1: "failure", 2: "killed", 3: "aborted"}


def missions_table() -> list[str]:
    """The kit's missions as a Markdown table, from the kit's registry."""
    lines = ["| mission | what it holds | result with no input |", "|---|---|---|"]
    for name in mission_names():
        m = get_mission(name)
        if m.expected_result is not None:
            result = f"{m.expected_result} ({RESULT_WORDS.get(m.expected_result, '?')})"
        elif m.own_test:
            result = f"checked by `{m.own_test}`"
        else:
            result = "none: it plays until closed (3, aborted)"
        lines.append(f"| `{name}` | {m.description} | {result} |")
    return lines


def cmd_missions(a: argparse.Namespace) -> int:
    if a.markdown:
        print("\n".join(missions_table()))
        return 0
    for name in mission_names():
        print(f"{name}: {get_mission(name).description}")
    return 0


def _add_env_options(p: argparse.ArgumentParser) -> None:
    p.add_argument("--root", required=True, help="the install folder")
    p.add_argument("--headless", action="store_true", help="BL_PLATFORM=headless (default sdl)")
    p.add_argument("--frames", metavar="DIR", help="write captured frames as PNG into DIR")
    p.add_argument("--frame-every", type=int, metavar="N", help="only every Nth frame")
    p.add_argument("--hashes", metavar="FILE", help="write one hash line per flip")
    p.add_argument("--audio", metavar="FILE", help="write the mixed sound as WAV")
    p.add_argument("--input", metavar="FILE", help="play this input script")
    p.add_argument("--messages", metavar="FILE", help="append message boxes to FILE")
    p.add_argument("--faults", metavar="LIST", help="comma-separated platform faults")
    p.add_argument("--frame-ms", type=int, metavar="MS", help="virtual milliseconds per flip")
    p.add_argument("--pixel-format", choices=("565", "555"), help="16-bit surface format")
    p.add_argument("--env", action="append", type=_key_value, metavar="NAME=VALUE",
                   help="extra environment setting (repeatable)")


def parser() -> argparse.ArgumentParser:
    top = argparse.ArgumentParser(prog="frontend.py", description="stand-in front end for the game programs")
    sub = top.add_subparsers(dest="command", required=True)

    p = sub.add_parser("install", help="write a complete install")
    p.add_argument("--root", required=True)
    p.add_argument("--mission", default="demo", help="kit mission name (see 'missions')")
    p.add_argument("--mode", type=lambda s: int(s, 0), help="ModeNum (default: the program's native mode)")
    p.add_argument("--program", default=DEFAULT_PROGRAM, choices=sorted(BUILDS),
                   help="build the mission and the default mode for this program")
    p.add_argument("--config-record", type=int, help="VAR_CONFIG_RECORD (1 = plain, 2 = stars, 3 = level 1)")
    p.add_argument("--option", action="append", metavar="WORD", help="extra option word (repeatable)")
    p.add_argument("--player-var", action="append", type=_player_var, metavar="INT=VALUE",
                   help="preset PlayerVars int (0-35)")
    p.add_argument("--restart", type=lambda s: int(s, 0), metavar="POS", help="restart position (int 8)")
    p.set_defaults(func=cmd_install)

    p = sub.add_parser("run", help="run a program against an install")
    _add_env_options(p)
    p.add_argument("--no-mutex", action="store_true", help="run without holding the mutex")
    p.add_argument("--timeout", type=float, metavar="SECONDS", help="stop the program after this long")
    p.add_argument("--mode", metavar="N|auto", help="set ModeNum before the run (auto: the program's native mode)")
    p.add_argument("--input-unchecked", action="store_true", help="pass the input script without checking it")
    p.add_argument("program", metavar="PROGRAM")
    p.add_argument("args", nargs=argparse.REMAINDER, metavar="ARGS")
    p.set_defaults(func=cmd_run)

    p = sub.add_parser("env", help="print the environment for an install")
    _add_env_options(p)
    p.set_defaults(func=cmd_env)

    p = sub.add_parser("hold", help="hold the install's mutex until stopped")
    p.add_argument("--root", required=True)
    p.set_defaults(func=cmd_hold)

    p = sub.add_parser("movie", help="write the kit's demo movie into an install; prints its game path")
    p.add_argument("--root", required=True)
    p.add_argument("--seconds", type=float, default=10.0)
    p.add_argument("--name", default=DEMO_MOVIE, help="file name in the install's MOVIES folder")
    p.set_defaults(func=cmd_movie)

    p = sub.add_parser("media", help="write the setup media with the stand-in second stage")
    p.add_argument("--root", required=True)
    p.add_argument("--mission", default="demo", help="the mission the second stage installs")
    p.add_argument("--program", default=DEFAULT_PROGRAM, choices=sorted(BUILDS),
                   help="the game program the second stage installs for")
    p.set_defaults(func=cmd_media)

    p = sub.add_parser("missions", help="list the kit missions")
    p.add_argument("--markdown", action="store_true", help="as the Markdown table of docs/FRONTEND.md")
    p.set_defaults(func=cmd_missions)
    return top


def main(argv: list[str] | None = None) -> int:
    a = parser().parse_args(argv)
    return a.func(a)


if __name__ == "__main__":
    sys.exit(main())
