"""A model of what the record reader does to the script variables while a
stream is read: the restart rule, the load conditions and the load
actions. It knows nothing of the game's other writers (the mission result,
object counts, gauges), so it predicts a run's persistent variables only
for missions without objects."""

from __future__ import annotations

from kit.playervars import PLAYER_VARS_INTS, SCRIPT_VAR_BASE
from kit.script import PERSISTENT_SLOTS, VAR_RESTART_POSITION, ScriptVars, script_eval, script_test
from kit.stream import Record
from kit.tags import tag_bytes

_ALWAYS_KEPT = (b"Cctr", b"Cptc")


def read_records(records: list[Record], variables: ScriptVars) -> list[Record]:
    """Runs the reader's rules over records in stream order; returns the
    records that reach the dispatcher (not "STRM")."""
    listed = []
    for rec in records:
        tag = tag_bytes(rec.tag)
        h = variables.get(VAR_RESTART_POSITION)
        if h != 0:
            if tag == b"STRM" and rec.read_time < h:
                continue
            if tag not in _ALWAYS_KEPT and tag != b"STRM" and rec.expiry < h:
                continue
        if not script_test(rec.condition, variables):
            continue
        script_eval(rec.action, 0, variables)
        if tag != b"STRM":
            listed.append(rec)
    return listed


def vars_from_player_ints(ints: list[int]) -> ScriptVars:
    v = ScriptVars()
    v.slots[:PERSISTENT_SLOTS] = ints[SCRIPT_VAR_BASE : SCRIPT_VAR_BASE + PERSISTENT_SLOTS]
    return v


def player_ints_after_reading(records: list[Record], ints: list[int]) -> list[int]:
    """PlayerVars ints after the reader has read every record."""
    if len(ints) != PLAYER_VARS_INTS:
        raise ValueError("PlayerVars holds 36 ints")
    v = vars_from_player_ints(ints)
    read_records(records, v)
    out = list(ints)
    out[SCRIPT_VAR_BASE : SCRIPT_VAR_BASE + PERSISTENT_SLOTS] = v.slots[:PERSISTENT_SLOTS]
    return out
