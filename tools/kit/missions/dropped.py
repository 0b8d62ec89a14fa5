"""A mission of records the game skips or refuses, each of which a run with
BL_TRACE=1 reports in one line, while the mission plays on to its success:

- a "Cobj" (id 400) whose payload is too short for an item head;
- a "Cact" (id 7) of type 50, which no handler takes;
- a record of a tag no handler takes ("Zzzz");
- a load action with a token the script language has no meaning for
  ("xyz"), run for the rest of its tokens: it adds 1 to variable 7.
"""

from __future__ import annotations

from kit.missions import BuildContext, Mission, mission
from kit.payloads.actors import ActorDef, cact, model_slots
from kit.payloads.control import NEVER, cctr_arm, cctr_complete, cnot, zrst
from kit.tags import COBJ
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_MISSION_RESULT
from kit.stream import Record

BAD_MODEL = 400
UNHANDLED_TYPE = 50
REFUSED_ACTOR = 7
UNKNOWN_TAG = "Zzzz"

# What the trace shows ("<area>: <what>", as the front end reports it).
EXPECTED_TRACE = [
    f'model: "Cobj" {BAD_MODEL} refused: an item\'s head or size does not fit',
    f'actor: "Cact" {REFUSED_ACTOR} of type {UNHANDLED_TYPE} refused: no handler',
    'script: token "xyz" ignored',
]
EXPECTED_UNHANDLED = f'stream: record "{UNKNOWN_TAG}"'


@mission("dropped_records")
def dropped_records(ctx: BuildContext) -> Mission:
    return Mission(
        name="dropped_records",
        description="records the game refuses (a bad model, an actor of no type, an unknown tag, a bad token)",
        records=[
            cnot(),
            Record(COBJ, param=BAD_MODEL, payload=bytes(5), expiry=NEVER, note="a model too short for an item"),
            cact(REFUSED_ACTOR, model_slots(BAD_MODEL), ActorDef(type=UNHANDLED_TYPE), expiry=NEVER,
                 note="an actor of a type no handler takes"),
            Record(UNKNOWN_TAG, param=1, note="a tag no handler takes"),
            cctr_arm(action="7 @ 1 + xyz 7 !", note="a token the scripts do not know"),
            zrst(note="starts play"),
            cctr_complete(),
        ],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars={var_int(VAR_MISSION_RESULT): MISSION_RESULT_SUCCESS, var_int(7): 1},
    )
