"""A coarse model of how the game walks its states through a mission
stream, for checking kit missions before any program runs them.

It follows the reader (one stream record per dispatch pass, the restart
rule, the load scripts), the dispatcher (due test, start of play, the
control tags) and the game main's loops (loading, idle, fade-in, main
loop, end fade, end countdown, the wait for the stream after the end
fade). Every frame lasts `TICKS_PER_FRAME` ticks. The course position is
0 unless the mission has a map ("Cptc"), a player ("Cplr") and a course
control of kind 1 or 2: then the player is placed 10 points after the
course start when play starts and flies on at its normal speed, straight
along the course, until it reaches the finish, which ends play through
the end fade. Of the objects the creation of actors is modelled: a
"Cact" record of an actor's type (type 1, a moving unit's of
kit.payloads.units, a ground mover's or emplacement's of
kit.payloads.ground, a standing unit's of kit.payloads.standing) whose
slot 1 names a model the walk has seen adds to the statistics variables;
the root-based types need no model and count nothing. Of what they do in
play only the pick-ups and item waits are modelled (kit.walk_objects),
with the unload scripts of the "Cact" records as they fire or at the
shut-down; deaths are not.
Sound, clips and the corridor are not modelled.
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
from kit.chunks import find_chunk_data
from kit.stream import Record
from kit.tags import tag_bytes
from kit.walk_objects import MissionObjects, course_points, course_xz

LOADING, IDLE, PLAYING, OVER, WAIT_CLIPS, COMPLETE = "LOADING", "IDLE", "PLAYING", "OVER", "WAIT_CLIPS", "COMPLETE"
TICKS_PER_FRAME = 2
FADE_IN_FRAMES = 33
END_FADE_TICKS = 78
MAX_FRAMES = 20000
FIX_ONE = 0x10000
COURSE_START_LEAD = 10
TICKS_PER_POINT = 170  # the normal speed 0.375: 1/64 of it a tick
FINE_PER_TICK = 384  # the same speed in 16.16 course units a tick
COURSE_FINISH_NONE = 0x40000000


@dataclass
class Walk:
    states: list[str] = field(default_factory=list)
    result: int | None = None  # None: the mission never ends by itself
    player_vars: list[int] | None = None
    stuck_in: str | None = None


def actor_types() -> tuple[int, ...]:
    """The types the kit writes that are actors: each needs its model and
    counts in the statistics."""
    from kit.payloads.actors import TYPE_ACTOR
    from kit.payloads.ground import GROUND_TYPES
    from kit.payloads.standing import STANDING_ACTOR_TYPES
    from kit.payloads.tunnel import RAIL_TYPES
    from kit.payloads.units import UNIT_TYPES

    return (TYPE_ACTOR, *UNIT_TYPES, *GROUND_TYPES, *STANDING_ACTOR_TYPES, *RAIL_TYPES)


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
        self.has_map = self.has_player = False
        self.models: set[int] = set()
        self.course_start, self.course_finish = 0, COURSE_FINISH_NONE
        self.course_position = 0
        self.flown_ticks = 0
        self.course_line: list[tuple[int, int]] = []
        self.objects = MissionObjects(self.vars)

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
            if rec.dispatch > self.course_position and self.state == PLAYING:
                continue
            self.pending.remove(rec)
            self.handle(rec)

    def handle(self, rec: Record) -> None:
        tag = tag_bytes(rec.tag)
        if tag == b"Cnot":
            self.set_state(IDLE)
        elif tag == b"Cctr" and rec.param == 0:
            self.armed = True
            self.course_control(rec.payload)
        elif tag == b"Cptc":
            self.has_map = True
            self.course_line = course_points(rec.payload)
        elif tag == b"Cplr":
            self.has_player = True
        elif tag == b"Cctr" and rec.param == 1:
            self.set_state(COMPLETE)
        elif tag == b"Cend":
            self.end_trigger()
        elif tag == b"Cobj":
            self.models.add(rec.param)
        elif tag == b"Cact":
            self.spawn_actor(rec)

    def spawn_actor(self, rec: Record) -> None:
        from kit.payloads.actors import spawn_statistics

        # The record stays resident whether or not it makes an object.
        made = self.actor_definition(rec)
        if made is None:
            self.objects.spawn(rec, 0, b"")
            return
        kind, definition = made
        self.objects.spawn(rec, kind, definition)
        if kind in actor_types():
            for var, amount in spawn_statistics(definition).items():
                self.vars.put(var, self.vars.get(var) + amount)

    def actor_definition(self, rec: Record) -> tuple[int, bytes] | None:
        """(type, def) of a "Cact" that makes an object, else None."""
        from kit.payloads.actors import ARSL, SLOT_MODEL, TACT
        from kit.payloads.standing import ROOT_TYPES

        if rec.param == 0:
            return None
        pairs, definition = find_chunk_data(rec.payload, ARSL, rec.param), find_chunk_data(rec.payload, TACT, rec.param)
        if pairs is None or definition is None or len(definition) < 4:
            return None
        kind = int.from_bytes(definition[:4], "little", signed=True)
        if kind in ROOT_TYPES:
            return kind, definition
        slot = pairs[8 * SLOT_MODEL:8 * SLOT_MODEL + 8]
        if kind not in actor_types() or len(slot) < 8 or slot[:4] != b"Cobj":
            return None
        if int.from_bytes(slot[4:], "little", signed=True) not in self.models:
            return None
        return kind, definition

    def course_control(self, payload: bytes) -> None:
        words = [int.from_bytes(payload[k:k + 4], "little", signed=True) if len(payload) >= k + 4 else 0
                 for k in range(0, 16, 4)]
        kind, a, b, c = words
        if kind in (1, 2):
            self.course_start = a * FIX_ONE
            self.course_finish = (b - 5 if kind == 1 else c) * FIX_ONE
        else:
            self.course_start, self.course_finish = 0, COURSE_FINISH_NONE
        restart = self.vars.get(VAR_RESTART_POSITION)
        if restart != 0:
            self.course_start = restart - COURSE_START_LEAD * FIX_ONE

    def flying(self) -> bool:
        return self.has_map and self.has_player and self.course_finish != COURSE_FINISH_NONE

    def place_player(self) -> None:
        if self.flying():
            self.course_position = self.course_start + COURSE_START_LEAD * FIX_ONE

    def fly(self, ticks: int) -> None:
        """The whole points passed at the normal speed."""
        if not self.flying():
            return
        self.flown_ticks += ticks
        placed = self.course_start + COURSE_START_LEAD * FIX_ONE
        self.course_position = placed + (self.flown_ticks // TICKS_PER_POINT) * FIX_ONE
        if self.course_position >= self.course_finish:
            self.end_trigger()

    def craft_xz(self) -> tuple[int, int] | None:
        """Where the craft is over the course's centre line, if it flies."""
        if not self.flying():
            return None
        placed = self.course_start + COURSE_START_LEAD * FIX_ONE
        return course_xz(self.course_line, placed + self.flown_ticks * FINE_PER_TICK)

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
        self.place_player()
        for _ in range(MAX_FRAMES):
            if self.state != PLAYING:
                return True
            ticks = 0 if first else TICKS_PER_FRAME
            first = False
            self.fly(ticks)
            self.dispatch_pass()
            self.objects.update(ticks, self.craft_xz())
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
                # The wait also ends when the stream has nothing more.
                if not self.idle_passes(WAIT_CLIPS) and (self.stream or self.pending):
                    return self.walk
                self.walk.stuck_in = None
            result = MISSION_RESULT_SUCCESS
        elif self.state == COMPLETE:
            result = MISSION_RESULT_SUCCESS
        else:
            result = MISSION_RESULT_FAILURE
        self.objects.shut_down()
        self.vars.put(VAR_MISSION_RESULT, result)
        self.vars.put(VAR_RADAR_JAM, 0)
        self.walk.result = result
        ints = list(self.installed)
        ints[SCRIPT_VAR_BASE : SCRIPT_VAR_BASE + PERSISTENT_SLOTS] = self.vars.slots[:PERSISTENT_SLOTS]
        self.walk.player_vars = ints
        return self.walk


def walk_mission(mission: Mission) -> Walk:
    return _Game(mission).run()
