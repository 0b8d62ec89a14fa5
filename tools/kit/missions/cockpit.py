"""Missions for the cockpit's and the monitor's paths in the real programs."""

from __future__ import annotations

from kit.missions import BuildContext, Mission, mission
from kit.payloads.control import cctr_arm, cctr_ignored, cnot, strm, zrst
from kit.payloads.video import Clip, silence, standby_pictures
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_MISSION_RESULT
from kit.stream import filler_record

# More than the game's record ring holds (8 blocks of 2048 bytes).
PAST_THE_RING_BYTES = 20 * 1024


@mission("clip_while_loading")
def clip_while_loading(ctx: BuildContext) -> Mission:
    """A clip announced while the game loads, with the rest of the stream
    beyond the record ring: the ring is topped up only once the clip has
    played, and the clip plays only as time passes, so the loading loop
    must let time pass. Then play starts and ends by itself."""
    return Mission(
        name="clip_while_loading",
        description="a clip holds the stream back while loading; ends with success",
        records=[
            strm(note="clip 0, while loading"),
            filler_record(PAST_THE_RING_BYTES, note="the rest lies past the ring"),
            cnot(action="0 @ 1 + 0 !"),
            cctr_arm(),
            zrst(note="starts play"),
            cctr_ignored(action="60 39 !", note="end countdown 60"),
        ],
        clips=[Clip(standby_pictures(9), silence(0.6)).encode()],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars={var_int(0): 1, var_int(VAR_MISSION_RESULT): MISSION_RESULT_SUCCESS},
    )
