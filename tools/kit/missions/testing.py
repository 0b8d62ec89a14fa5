"""Small missions for tests of the real programs, each aimed at one path of
the game's states. Unless said otherwise they play with course position 0
(all times 0), like the demo."""

from __future__ import annotations

from kit.missions import BuildContext, Mission, mission
from kit.payloads.control import NEVER, cctr_arm, cctr_complete, cctr_ignored, cend, cnot, strm, zrst
from kit.payloads.images import backdrop, demo_backdrop_payload
from kit.playervars import (
    INT_RESTART_LASERS,
    INT_RESTART_MISSILE_COUNT,
    INT_RESTART_SHIELDS,
    INT_RESTART_THRUST,
    var_int,
)
from kit.results import MISSION_RESULT_FAILURE, MISSION_RESULT_SUCCESS
from kit.stream import Record
from kit.script import NE, VAR_MISSION_RESULT, VAR_OBJECTIVES_REACHED, VAR_RESTART_POSITION

RESTART_POSITION = 5000


def _countdown(ticks: int, **fields: object) -> Record:
    return cctr_ignored(action=f"{ticks} 39 !", note=f"end countdown {ticks}", **fields)


def _success(**vars_: int) -> dict[int, int]:
    out = {var_int(VAR_MISSION_RESULT): MISSION_RESULT_SUCCESS}
    out.update({var_int(int(k[1:])): v for k, v in vars_.items()})
    return out


@mission("never_ends")
def never_ends(ctx: BuildContext) -> Mission:
    """Plays for ever: nothing in the stream ends it. A close request
    (input "T close") ends it with the aborted result."""
    return Mission(
        name="never_ends",
        description="plays until the window is closed (aborted result)",
        records=[
            cnot(action="0 @ 1 + 0 !"),
            cctr_arm(),
            zrst(note="starts play"),
        ],
    )


@mission("pause")
def pause(ctx: BuildContext) -> Mission:
    """Plays for 400 ticks of game clock, then ends with success: room for
    an input script to pause (P), resume (typing p) or quit from the pause
    (Esc, aborted result). The game clock stands still while paused, so
    the countdown waits too."""
    return Mission(
        name="pause",
        description="ends after 400 ticks of play; for pause tests",
        records=[cnot(action="0 @ 1 + 0 !"), cctr_arm(), zrst(note="starts play"), _countdown(400)],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars=_success(v0=1),
    )


@mission("direct_play")
def direct_play(ctx: BuildContext) -> Mission:
    """No "Cnot": play starts straight from LOADING."""
    return Mission(
        name="direct_play",
        description="play starts from LOADING (no idle phase)",
        records=[cctr_arm(action="0 @ 1 + 0 !"), zrst(note="starts play"), _countdown(100)],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars=_success(v0=1),
    )


@mission("fail")
def fail(ctx: BuildContext) -> Mission:
    """A second "Cnot" arriving during play ends it with the failure result."""
    return Mission(
        name="fail",
        description="a Cnot during play: failure result",
        records=[cnot(), cctr_arm(), zrst(note="starts play"), cnot(action="1 @ 1 + 1 !", note="ends play")],
        expected_result=MISSION_RESULT_FAILURE,
        expected_vars={var_int(VAR_MISSION_RESULT): MISSION_RESULT_FAILURE, var_int(1): 1},
    )


@mission("complete")
def complete(ctx: BuildContext) -> Mission:
    """A "Cctr" with parameter 1 during play completes the mission at once."""
    return Mission(
        name="complete",
        description="Cctr parameter 1 during play: success without the end fade",
        records=[cnot(), cctr_arm(), zrst(note="starts play"), cctr_complete(action="7 @ 4 + 7 !")],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars=_success(v7=4),
    )


@mission("wait_clips")
def wait_clips(ctx: BuildContext) -> Mission:
    """"Cend" ends play through the end fade; since the end countdown did
    not end it, the game then waits for the stream, whose last record, a
    "Cctr" parameter 1 held back during play by its unreachable dispatch
    time, completes the mission once every listed record is due."""
    return Mission(
        name="wait_clips",
        description="Cend, then the wait for the stream's Cctr parameter 1",
        records=[
            cnot(),
            cctr_arm(),
            zrst(note="starts play"),
            cend(action="8 @ 1 + 8 !", note="end fade"),
            cctr_complete(dispatch=NEVER, action="8 @ 2 + 8 !", note="due only after play"),
        ],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars=_success(v8=3),
    )


@mission("restart")
def restart(ctx: BuildContext) -> Mission:
    """Installed with a restart position of 5000 (variable 3), restart data
    of full gauges and 14 missiles, and variable 16 = 3. The restart rule
    drops records that expire before 5000 and clips announced before it;
    play starts at the first record due at or after 5000."""
    h = RESTART_POSITION
    return Mission(
        name="restart",
        description="restart position 5000: the restart rule and the start of play",
        records=[
            cnot(expiry=NEVER, action="0 @ 1 + 0 !", note="kept (expires after 5000)"),
            zrst(expiry=h - 1000, action="6 @ 100 + 6 !", note="dropped unread"),
            zrst(expiry=h + 1000, action="6 @ 1 + 6 !", note="kept"),
            cctr_arm(expiry=0, action="1 @ 1 + 1 !", note="control records are always kept"),
            strm(read_time=h - 1000, action="6 @ 100 + 6 !", note="announced before 5000: skipped"),
            strm(read_time=h, condition="0", action="6 @ 100 + 6 !", note="condition fails: skipped"),
            cctr_ignored(dispatch=h - 1000, expiry=NEVER, action="0 16 !",
                         note="does not start play; variable 16 keeps its value"),
            zrst(dispatch=h, expiry=NEVER, action=f"3 @ 0 {NE} {{ 200 39 ! }}",
                 note="starts play; end countdown 200"),
        ],
        player_vars={
            var_int(VAR_RESTART_POSITION): h,
            var_int(VAR_OBJECTIVES_REACHED): 3,
            INT_RESTART_SHIELDS: 300,
            INT_RESTART_THRUST: 240,
            INT_RESTART_LASERS: 400,
            INT_RESTART_MISSILE_COUNT: 14,
        },
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars=_success(v0=1, v1=1, v6=1),
    )


# Where "gauges" notes the gauges: (shields, thrust, lasers) as play
# starts, then the same and the missiles at the shut-down.
NOTED_AT_START = (6, 7, 8)
NOTED_AT_END = (18, 21, 22, 9)
GAUGES_PLAY_TICKS = 500


@mission("gauges")
def gauges(ctx: BuildContext) -> Mission:
    """No landscape, so the view shows the sky alone. As play starts the
    shields, thrust and lasers (variables 31-33) are noted in variables
    6-8; a backdrop resident to the shut-down notes them again there, in
    variables 18, 21 and 22, with the missiles (36) in variable 9. Ends
    by the end countdown after 500 ticks of play, through the end fade.
    For the option words, which change these values."""
    start = " ".join(f"{g} @ {v} !" for g, v in zip((31, 32, 33), NOTED_AT_START))
    end = " ".join(f"{g} @ {v} !" for g, v in zip((31, 32, 33, 36), NOTED_AT_END))
    return Mission(
        name="gauges",
        description="notes the gauges as play starts and at the shut-down; ends after 500 ticks",
        records=[
            cnot(),
            backdrop(1, demo_backdrop_payload(), expiry=NEVER, unload=end, note="notes at the shut-down"),
            cctr_arm(),
            zrst(action=start, note="starts play; notes the gauges"),
            _countdown(GAUGES_PLAY_TICKS),
        ],
        own_test="tests/e2e/test_main_loop.py",
    )
