"""The demo mission: a short flight over a landscape of hills and a
valley, from the start of its course to the finish, which it reaches by
itself with no player input (the craft flies straight on, and the course
is straight); the finish ends it through the end fade with a successful
result. All read and dispatch times are 0.

Records, in stream order:

0. "Zspl": the kit's synthesised samples for all 28 sound slots, so the
   start countdown (effect 16, four beeps a second apart) and the end of
   the mission (effect 13) are heard. No scripts.
1. "Cnot": arriving while LOADING it makes the game IDLE (the loading loop
   ends). Load action: variable 0 = 1, and every other persistent
   variable the demo's records and units write (1, 6, the statistics 10-15,
   the last item 19, the item waits' 21 and 22, the arrival trigger's 25)
   = 0, as installed. The persistent variables are written back at the
   end of each run and are the next run's start; set here, every run of one
   install reads and flies as the first does. (Counted up instead, variable
   0 would make a later run refuse the "Zrst" below and start play late,
   and from the sixth run on let the "Cend" hold and end the mission a few
   seconds into its flight.)
2. The flight (kit.flight.demo_flight): "Cptc" (the landscape of
   kit.payloads.terrain: a valley with hills on its rims and a lake the
   course crosses, with the course's points and edges inside), its five
   "Ctil" tile sets (grass, rock, sand, water, road), "Cplr" (the
   player) and "Cctr" parameter 0, kind 2: the course from point 0 to the
   finish at point 20 (the player starts at point 10); it arms the start
   of play. Load action: variable 1 += 2 (0 -> 2).
3. "Zrst" (a checkpoint table of zeros): the first record visited after
   play is armed, so it starts play (restart position 0 <= its dispatch
   time 0): IDLE -> PLAYING. Load condition "variable 0 = 1" holds (the
   "Cnot"'s action has run); load action: variable 6 += 5 (0 -> 5).
4. "Cend" whose load condition "variable 0 > 5" fails: the record a load
   condition refuses; it is freed on reading, its action (variable 6 +=
   100) never runs and it never ends the mission.
5. "Cbck" id 1 (a two-frame backdrop image) and "Chrz" (a horizon image):
   their loaders run; nothing draws them yet. Then the kit's models as
   resident "Cobj" records (ids 200 on), loaded and kept to the end, the
   missiles' and their explosion's models ("Cobj" 4 to 7,
   kit.payloads.weapons), so the player's missiles can be launched, and
   the actors standing beside the course ("Cact", kit.payloads.actors:
   buildings, a tower, a radar station, parked tanks and a fighter),
   resident to the end, and the moving enemies with their routes
   (kit.payloads.demo_units: flyers, a sleeper, a gunship, vehicles on a
   road loop and a hill, a tumbler, a convoy escort that a slot raider
   attacks, a hover raider and a hover chaser); the ground units
   (kit.payloads.ground: the guns' shot model; two pop-ups that the
   "Ctrg" record dispatched at point 11 wakes as the craft passes, a
   tracking turret on the western hill, a sector gun at the lake's bridge,
   a spinning turret, a flak battery over the valley, a bouncer, a dipper,
   a straight mover and a course pacer in the craft's line past the
   finish), every gun's shots ending short of the course; and the
   standing units read early (kit.payloads.standing, on the course
   unless said: a pick-up of item 9, which stops the pacer following the
   craft and turns a morphing vehicle on a loop beside the course into a
   tank on a second loop, two pick-ups of items 20 and 21, each with an
   item wait that consumes it and fires 10 ticks later, a depot beside the
   course and a weak gravity well beside it, out of the craft's reach,
   and a drone hive west of the course whose drones swarm round it,
   never near enough to the craft to attack).
   The creation of the actors among these and those of 8 counts them in
   variable 13 and adds their scores to variable 12; the pick-ups, depot and their sounds
   come before the monitor's second clip is heard or after the mission's
   message.
6. "Cctr" parameter 2 (no effect when dispatched), condition "variable 6 =
   5" holds; load action: variable 1 += 1 (2 -> 3).
7. The cockpit's share (`kit.payloads.cockpit.demo_cockpit`): its
   pictures come right after the samples (the font, the cockpit frame and
   dashboard, crosshair, laser bolts and goal picture); here, three
   "STRM" records that play the mission's three clips in the monitor,
   then, held back until the clips have played, a "Ctxt" message and a
   monitor picture. No scripts.
8. The standing units read late, once the clips have played (so the
   records before them hold the clips back no longer than they must):
   a beacon over the finish, a weak tractor past it, an arrival trigger
   at the end of the convoy's road, which the convoy does not reach in
   the flight, a sky placer putting the backdrop into the sky, and a
   pick-up of item 22 near the finish that wakes a waiting flyer circling
   its home.
9. The tunnel (kit.payloads.demo_tunnel), read last: its models, three
   "Ctut" texture sets, the "Cmap" path and the marker's route, the
   rail gate on the course over the lake at z = 16.2, two ceiling
   turrets and a moving unit; their creation counts them in variable 13
   and adds their scores to variable 12.
Then the zero-tag end record. The "-stars" option words draw a star field
over the landscape and show it through the tunnel's open end.

The craft flies from point 10 through the gate (about 720 ticks), rides
the tunnel (its bend, its climb, the turrets' shots taking a shield each,
the moving unit fleeing ahead, the stars through the open end; about 540
ticks), comes back onto the course at z = 21 and flies to the finish
(about 170 ticks); the finish starts the end fade, and after 78 more
ticks the game is over; it then waits for clips (they have played by
then, and the stream has ended), and the result is success (0).

Expected written-back PlayerVars (ints; int 5 + k is variable k):
    int 5  (variable 0)  = 1
    int 6  (variable 1)  = 3
    int 9  (variable 4)  = 0  mission result: success
    int 10 (variable 5)  = 1  the configuration record, as installed
    int 11 (variable 6)  = 5
    int 17 (variable 12) = 508  the actors' and units' scores
    int 18 (variable 13) = 44   the actors and units
    int 24 (variable 19) = 22   the last item taken (the flyer's: no wait)
    int 26 (variable 21) = 2    the first item wait fired (argument 1)
    int 27 (variable 22) = 2    the second item wait fired
    every other int      = 0  (as installed)
"""

from __future__ import annotations

from kit.flight import demo_flight
from kit.missions import BuildContext, Mission, mission
from kit.payloads.actors import demo_actors
from kit.payloads.cockpit import demo_cockpit
from kit.payloads.control import cctr_ignored, cend, cnot, zrst
from kit.payloads.demo_tunnel import demo_tunnel, demo_tunnel_statistics
from kit.payloads.demo_units import demo_statistics, demo_units
from kit.payloads.ground import demo_ground_statistics, demo_ground_units
from kit.payloads.images import backdrop, demo_backdrop_payload, demo_horizon_payload, horizon
from kit.payloads.model_library import demo_models
from kit.payloads.sound import demo_samples, zspl
from kit.payloads.standing import (
    DEMO_ARRIVAL_VAR,
    DEMO_ITEM_VARS,
    add_statistics,
    demo_standing_late_units,
    demo_standing_units,
    demo_standing_vars,
)
from kit.payloads.terrain import DEMO_STARS
from kit.payloads.weapons import weapon_models
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_LAST_ITEM, VAR_MISSION_RESULT


# The demo's scripts' own variables, the actors' statistics (made and
# killed, scores) and what its units note: each run starts them afresh.
DEMO_WRITTEN_VARS = (1, 6, *range(10, 16), VAR_LAST_ITEM, *DEMO_ITEM_VARS.values(), DEMO_ARRIVAL_VAR)


def fresh_start_script() -> str:
    """Variable 0 = 1 (the "Cnot" has been read), the others 0."""
    return " ".join(["1 0 !", *(f"0 {var} !" for var in DEMO_WRITTEN_VARS)])


@mission("demo")
def demo(ctx: BuildContext) -> Mission:
    cockpit = demo_cockpit(ctx.program)
    records = [
        zspl(demo_samples(), note="the sound samples"),
        *cockpit.pictures,
        cnot(action=fresh_start_script(), note="LOADING -> IDLE; variable 0 = 1, the others as installed"),
        *demo_flight(action="1 @ 2 + 1 !"),
        zrst(condition="0 @ 1 =", action="6 @ 5 + 6 !", note="starts play; variable 6 = 5"),
        cend(condition="0 @ 5 >", action="6 @ 100 + 6 !", note="condition fails: never ends the mission"),
        backdrop(1, demo_backdrop_payload(), expiry=0x7FFFFFFF, note="a backdrop image, resident"),
        horizon(demo_horizon_payload(), note="the horizon image, kept"),
        *demo_models(),
        *weapon_models(),
        *demo_actors(),
        *demo_units(),
        *demo_ground_units(),
        *demo_standing_units(),
        cctr_ignored(condition="6 @ 5 =", action="1 @ 1 + 1 !", note="variable 1 = 3"),
        *cockpit.announcements,
        *demo_standing_late_units(),
        *demo_tunnel(),
    ]
    return Mission(
        name="demo",
        description="a short flight along a course to its finish, with the success result",
        records=records,
        clips=cockpit.clips,
        option_words=["-stars", str(DEMO_STARS)],
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars={
            var_int(0): 1,
            var_int(1): 3,
            var_int(VAR_MISSION_RESULT): MISSION_RESULT_SUCCESS,
            var_int(6): 5,
            **{var_int(v): n for v, n in add_statistics(demo_ground_statistics(demo_statistics()),
                                                         demo_standing_vars(), demo_tunnel_statistics()).items()},
        },
    )
