"""The demo mission: a stream that walks the game through LOADING, IDLE,
PLAYING and the end fade to a successful result by itself, with no player
input and no course progress (all read and dispatch times are 0, which the
course position 0 always reaches).

Records, in stream order:

0. "Zspl": the kit's synthesised samples for all 28 sound slots, so the
   start countdown (effect 16, four beeps a second apart) and the end of
   the mission (effect 13) are heard. No scripts.
1. "Cnot": arriving while LOADING it makes the game IDLE (the loading loop
   ends). Load action: variable 0 += 1 (0 -> 1).
2. "Cctr" parameter 0, kind 0: the course finish is out of reach; arms the
   start of play. Load action: variable 1 += 2 (0 -> 2).
3. "Zrst" (a checkpoint table of zeros): the first record visited after
   play is armed, so it starts play (restart position 0 <= its dispatch
   time 0): IDLE -> PLAYING. Load condition "variable 0 = 1" holds; load
   action: variable 6 += 5 (0 -> 5).
4. "Cend" whose load condition "variable 0 > 5" fails: it is freed on
   reading, its action (variable 6 += 100) never runs and it never ends the
   mission.
5. "Cbck" id 1 (a two-frame backdrop image) and "Chrz" (a horizon image):
   their loaders run; nothing draws them yet.
6. "Cctr" parameter 2 (no effect when dispatched), condition "variable 6 =
   5" holds; load action: unless a restart position is set, the end
   countdown (variable 39, written through index 63) = 300 ticks; variable
   1 += 1 (2 -> 3).
Then the zero-tag end record.

The game then plays until the countdown runs out, starts the end fade, and
after 78 more ticks the game is over: since the countdown ended it, the
game does not wait for clips, and the result is success (0).

Expected written-back PlayerVars (ints; int 5 + k is variable k):
    int 5  (variable 0)  = 1
    int 6  (variable 1)  = 3
    int 9  (variable 4)  = 0  mission result: success
    int 10 (variable 5)  = 1  the configuration record, as installed
    int 11 (variable 6)  = 5
    every other int      = 0  (as installed)
"""

from __future__ import annotations

from kit.missions import BuildContext, Mission, mission
from kit.payloads.control import COURSE_KIND_NONE, cctr_arm, cctr_ignored, cend, cnot, zrst
from kit.payloads.images import backdrop, demo_backdrop_payload, demo_horizon_payload, horizon
from kit.payloads.sound import demo_samples, zspl
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_MISSION_RESULT

DEMO_END_COUNTDOWN_TICKS = 300


@mission("demo")
def demo(ctx: BuildContext) -> Mission:
    records = [
        zspl(demo_samples(), note="the sound samples"),
        cnot(action="0 @ 1 + 0 !", note="LOADING -> IDLE; variable 0 = 1"),
        cctr_arm(COURSE_KIND_NONE, action="1 @ 2 + 1 !", note="arm play; variable 1 = 2"),
        zrst(condition="0 @ 1 =", action="6 @ 5 + 6 !", note="starts play; variable 6 = 5"),
        cend(condition="0 @ 5 >", action="6 @ 100 + 6 !", note="condition fails: never ends the mission"),
        backdrop(1, demo_backdrop_payload(), expiry=0x7FFFFFFF, note="a backdrop image, resident"),
        horizon(demo_horizon_payload(), note="the horizon image, kept"),
        cctr_ignored(
            condition="6 @ 5 =",
            action=f"3 @ 0 = {{ {DEMO_END_COUNTDOWN_TICKS} 63 ! }} 1 @ 1 + 1 !",
            note="end countdown; variable 1 = 3",
        ),
    ]
    return Mission(
        name="demo",
        description="ends by itself through the end countdown, with the success result",
        records=records,
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars={
            var_int(0): 1,
            var_int(1): 3,
            var_int(VAR_MISSION_RESULT): MISSION_RESULT_SUCCESS,
            var_int(6): 5,
        },
    )
