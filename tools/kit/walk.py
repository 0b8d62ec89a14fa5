"""A coarse model of how the game walks its states through a mission
stream, for checking kit missions before any program runs them.

It follows the reader (one stream record per dispatch pass, the restart
rule, the load scripts), the dispatcher (due test, start of play, the
control tags) and the game main's loops (loading, idle, fade-in, main
loop, end fade, end countdown, the wait for the stream after the end
fade). The course position is always 0 and every frame lasts
`TICKS_PER_FRAME` ticks; objects, sound and clips are not modelled.
"""

from __future__ import annotations

from dataclasses import dataclass, field

from kit.missions import Mission
from kit.model import vars_from_player_ints
from kit.playervars import SCRIPT_VAR_BASE
from kit.results import MISSION_RESULT_FAILURE, MISSION_RESULT_SUCCESS
from kit.script import (
    PERSISTENT_SLOTS,
    VAR_END_COUNTDOWN,
    VAR_MISSION_RESULT,
    VAR_RADAR_JAM,
    VAR_RESTART_POSITION,
    ScriptVars,
    script_eval,
    script_test,
)
from kit.stream import Record
from kit.tags import tag_bytes

LOADING, IDLE, PLAYING, OVER, WAIT_CLIPS, COMPLETE = "LOADING", "IDLE", "PLAYING", "OVER", "WAIT_CLIPS", "COMPLETE"
TICKS_PER_FRAME = 2
FADE_IN_FRAMES = 33
END_FADE_TICKS = 78
MAX_FRAMES = 20000
COURSE_POSITION = 0


@dataclass
class Walk:
    states: list[str] = field(default_factory=list)
    result: int | None = None  # None: the mission never ends by itself
    player_vars: list[int] | None = None
    stuck_in: str | None = None


class _Game:
    def __init__(self, mission: Mission) -> None:
        self.installed = mission.installed_player_vars()
        self.vars: ScriptVars = vars_from_player_ints(self.installed)
        self.stream = list(mission.records)
        self.pending: list[Record] = []
        self.state = LOADING
        self.armed = False
        self.started = False
        self.end_fade = 0
        self.walk = Walk(states=[LOADING])

    def set_state(self, state: str) -> None:
        self.state = state
        if self.walk.states[-1] != state:
            self.walk.states.append(state)

    def read_one(self) -> None:
        if not self.stream:
            return
        rec = self.stream.pop(0)
        tag = tag_bytes(rec.tag)
        h = self.vars.get(VAR_RESTART_POSITION)
        if h != 0:
            if tag == b"STRM" and rec.read_time < h:
                return
            if tag not in (b"Cctr", b"Cptc", b"STRM") and rec.expiry < h:
                return
        if not script_test(rec.condition, self.vars):
            return
        script_eval(rec.action, 0, self.vars)
        if tag != b"STRM":
            self.pending.append(rec)

    def dispatch_pass(self) -> None:
        self.read_one()
        for rec in list(self.pending):
            if self.armed and not self.started and self.vars.get(VAR_RESTART_POSITION) <= rec.dispatch:
                self.set_state(PLAYING)
                self.started = True
            if rec.dispatch > COURSE_POSITION and self.state == PLAYING:
                continue
            self.pending.remove(rec)
            self.handle(rec)

    def handle(self, rec: Record) -> None:
        tag = tag_bytes(rec.tag)
        if tag == b"Cnot":
            self.set_state(IDLE)
        elif tag == b"Cctr" and rec.param == 0:
            self.armed = True
        elif tag == b"Cctr" and rec.param == 1:
            self.set_state(COMPLETE)
        elif tag == b"Cend":
            self.end_trigger()

    def end_trigger(self) -> None:
        if self.end_fade <= 0:
            self.end_fade = 1

    def idle_passes(self, state: str) -> bool:
        """Passes while the state stays; False when it never changes."""
        for _ in range(MAX_FRAMES):
            if self.state != state:
                return True
            if not self.stream and not self.pending:
                break
            self.dispatch_pass()
        if self.state != state:
            return True
        self.walk.stuck_in = state
        return False

    def main_loop(self) -> bool:
        first = True
        for _ in range(MAX_FRAMES):
            if self.state != PLAYING:
                return True
            ticks = 0 if first else TICKS_PER_FRAME
            first = False
            self.dispatch_pass()
            if self.end_fade > 0:
                self.end_fade += ticks
                if self.end_fade > END_FADE_TICKS:
                    self.set_state(OVER)
            countdown = self.vars.get(VAR_END_COUNTDOWN)
            if countdown > 0:
                countdown -= ticks
                if countdown <= 0:
                    countdown = -1
                    self.end_trigger()
                self.vars.put(VAR_END_COUNTDOWN, countdown)
        self.walk.stuck_in = PLAYING
        return False

    def run(self) -> Walk:
        self.vars.put(VAR_END_COUNTDOWN, 0)
        if not self.idle_passes(LOADING) or (self.state == IDLE and not self.idle_passes(IDLE)):
            return self.walk
        if self.state == PLAYING and not self.main_loop():
            return self.walk
        if self.state == OVER:
            if self.vars.get(VAR_END_COUNTDOWN) == 0:
                self.set_state(WAIT_CLIPS)
                if not self.idle_passes(WAIT_CLIPS):
                    return self.walk
            result = MISSION_RESULT_SUCCESS
        elif self.state == COMPLETE:
            result = MISSION_RESULT_SUCCESS
        else:
            result = MISSION_RESULT_FAILURE
        self.vars.put(VAR_MISSION_RESULT, result)
        self.vars.put(VAR_RADAR_JAM, 0)
        self.walk.result = result
        ints = list(self.installed)
        ints[SCRIPT_VAR_BASE : SCRIPT_VAR_BASE + PERSISTENT_SLOTS] = self.vars.slots[:PERSISTENT_SLOTS]
        self.walk.player_vars = ints
        return self.walk


def walk_mission(mission: Mission) -> Walk:
    return _Game(mission).run()
