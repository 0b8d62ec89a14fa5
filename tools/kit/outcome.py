"""What a run of a program came to, in plain words: its exit code by the
program's own table, whether it wrote PlayerVars back, and the trace
lines it printed (BL_TRACE=1, "bl-trace: <area>: <what>").

A mission result is reported only when the game wrote PlayerVars back
during the run; otherwise it is None, never 0 (which means success), and
`why` says what happened instead."""

from __future__ import annotations

from dataclasses import dataclass, field
from pathlib import PurePath

from kit.builds import BUILDS
from kit.modes import MODE_LIST_ENTRIES, ModeListEntry, unshown_reason
from kit.setupdialog import INSTALLING, MUST_REBOOT

TRACE_PREFIX = "bl-trace: "
TRACE_LINES_KEPT = 20
FILE_TRACE_AREA = "file: "
CLIP_TRACE_AREA = "clip: "
STREAM_TRACE_AREA = "stream: "

GAME_EXIT_CONFIG = 1
GAME_EXIT_DISPLAY = 2
GAME_EXITS = {
    1: "the configuration is missing or unreadable",
    2: "the display could not be opened",
    3: "the timer gave no ticks",
    4: "PlayerVars could not be written back",
    5: "the platform could not start",
    255: "an invalid option word or no mission word",
}
# Exit 1 after PlayerVars were written back: the configuration had loaded.
GAME_STREAM_FAILED = "the mission stream is missing, cut short or unreadable: the mission never ran"
# The same, where the stream's trace line says it brought no player.
GAME_STREAM_NO_PLAYER = "the mission stream gives play no player: the mission never ran"
NO_PLAYER_TRACE = "gives play no player"
MOVIE_EXITS = {
    0: "the movie played to its end or was stopped by a key",
    1: "the mode records are unreadable or hold no movie mode",
    2: "the display could not be opened",
    3: "the sound device refused the movie's sound buffer",
    5: "the platform or the window could not start",
    6: "no AVI file was given",
    7: "the movie file could not be opened",
}
SETUP_EXIT_STARTUP = 1
SETUP_EXITS = {
    0: "the second stage started, the restart was asked for, or the dialog was cancelled",
    1: "the platform, the window class or the dialog could not start",
    2: "the run time is missing",
    3: "the second stage cannot run",
    4: "the autostart entry could not be made",
    5: "the restart request was refused",
}


NO_PLAYER_VARS = {"movieplayer": "the movie player", "setup": "setup"}


def program_kind(program: str) -> str:
    """"game", "movieplayer", "setup" or "other" (a stand-in, taken as a
    game), by the program's name."""
    name = PurePath(program).name
    if name in BUILDS:
        return "game"
    if name in ("movieplayer", "setup"):
        return name
    return "other"


@dataclass
class SetupFacts:
    """What setup's records say of how its dialog ended: whether a line was
    added to the restart record (BL_REBOOT), and the status text of the
    last picture of its dialog (BL_DIALOG_LOG; None when it showed none),
    and whether the log says no display could show the dialog."""
    restart_recorded: bool = False
    last_status: str | None = None
    # The dialog was not opened: there was no display to show it on.
    no_display: bool = False


@dataclass
class RunFacts:
    """What the front end knows for certain about one run."""
    kind: str
    exit: int | None
    written_back: bool
    timed_out: bool = False
    timeout: float | None = None
    # The mutex: held by the front end for the run, held by someone else,
    # or not there at all.
    mutex: str = "held"  # "held", "elsewhere" or "none"
    trace: list[str] = field(default_factory=list)
    # "ModeNum" in the store after the run, as the game reads it (signed).
    mode_num: int | None = None
    # The "ModeList" entry "ModeNum" names, when it lies in the list.
    mode_entry: ModeListEntry | None = None
    setup: SetupFacts | None = None
    # Why the store cannot be read after the run (it is there), if it cannot.
    store_error: str | None = None


def _exit_text(kind: str, code: int) -> str:
    table = {"game": GAME_EXITS, "movieplayer": MOVIE_EXITS, "setup": SETUP_EXITS}.get(kind, {})
    if code < 0:
        return f"ended by signal {-code}"
    return table.get(code, "")


def _stepped_aside(facts: RunFacts) -> str:
    if facts.mutex == "none":
        return "no front end holds the mutex: the program stepped aside"
    if facts.mutex == "elsewhere":
        return "another copy holds the mutex"
    return "another copy of the program is running: it was brought to the front"


def _setup_ending(setup: SetupFacts) -> str:
    """How an exit-0 run of setup ended, from its records."""
    if setup.restart_recorded:
        return "the restart was asked for (Reboot); the second stage starts from the autostart entry after it"
    if setup.last_status == INSTALLING:
        return "the run time is there and the second stage was started (OK)"
    if setup.last_status == MUST_REBOOT:
        return "the dialog was closed at the restart prompt without a restart (Cancel); the autostart entry stays"
    if setup.last_status is None:
        return "it showed no dialog: another copy was running and was brought to the front"
    return "the dialog was cancelled or closed before installing (Cancel)"


def _exit_words(facts: RunFacts) -> str:
    """The plain words of an exit code, with what else the front end knows."""
    if facts.kind == "setup" and facts.exit == 0 and facts.setup is not None:
        return _setup_ending(facts.setup)
    if facts.kind == "setup" and facts.exit == SETUP_EXIT_STARTUP and facts.setup and facts.setup.no_display:
        return "there is no display to show its dialog on (start it on a desktop, or headless)"
    if (facts.kind == "game" and facts.exit == GAME_EXIT_CONFIG and facts.mode_num is not None
            and facts.mode_num >= MODE_LIST_ENTRIES):
        return f'"ModeNum" {facts.mode_num} is past the mode list (entries 0 to {MODE_LIST_ENTRIES - 1})'
    if facts.kind == "game" and facts.exit == GAME_EXIT_CONFIG and facts.written_back:
        streams = [t for t in facts.trace if t.startswith(STREAM_TRACE_AREA)]
        return GAME_STREAM_NO_PLAYER if streams and NO_PLAYER_TRACE in streams[-1] else GAME_STREAM_FAILED
    if facts.kind == "game" and facts.exit == GAME_EXIT_DISPLAY and facts.mode_entry is not None:
        reason = unshown_reason(facts.mode_entry)
        if reason:
            return f'"ModeList" entry {facts.mode_num} cannot show a frame: {reason}'
    return _exit_text(facts.kind, facts.exit)


def _clips_lost(trace: list[str]) -> str | None:
    """A mission that ran to its result may still have played without some
    of its monitor clips (the clip file missing, short or damaged)."""
    clips = [t for t in trace if t.startswith(CLIP_TRACE_AREA)]
    if not clips:
        return None
    return f"the mission ran, but not all of its monitor clips played whole (last clip trace line: {clips[-1]})"


def why(facts: RunFacts) -> str | None:
    """Plain words for a run that did not end with a written-back result,
    or None when it did."""
    unreadable = f"the store cannot be read after the run: {facts.store_error}" if facts.store_error else None
    if facts.timed_out:
        text = f"it did not end within {facts.timeout:g} s and was stopped"
    elif facts.exit is None:
        text = "it did not end"
    elif facts.kind in ("game", "other") and facts.exit == 0:
        if facts.written_back and unreadable is None:
            return _clips_lost(facts.trace)
        if facts.written_back:
            text, unreadable = f"PlayerVars were written back, but {unreadable}", None
        else:
            text = _stepped_aside(facts)
    elif facts.kind == "movieplayer" and facts.exit == 0 and facts.mutex == "none":
        text = _stepped_aside(facts)
    else:
        words = _exit_words(facts)
        text = f"exit {facts.exit}: {words}" if words else f"exit {facts.exit}"
        if facts.kind in NO_PLAYER_VARS and facts.exit == 0:
            text += f" ({NO_PLAYER_VARS[facts.kind]} writes no PlayerVars)"
    if unreadable:
        text += f"; {unreadable}"
    if facts.trace:
        # A file that did not open is named with its host path; the line
        # that says so may come before the program's last word on it.
        files = [t for t in facts.trace if t.startswith(FILE_TRACE_AREA)]
        earlier = f"; before it: {files[-1]}" if files and files[-1] != facts.trace[-1] else ""
        text += f" (last trace line: {facts.trace[-1]}{earlier})"
    return text


def trace_text(line: str) -> str | None:
    """The "<area>: <what>" of a trace line, or None for any other line."""
    return line[len(TRACE_PREFIX):].rstrip("\r\n") if line.startswith(TRACE_PREFIX) else None
