"""The `ActorDef`s of the units that stand and wait: items, triggers,
scenery and the forces on the player (each a `kit.payloads.actors.ActorDef`
with its type's words from 0x3c on, or, for the root-based types 15, 18,
45 and 48, with their own words at 0x24 and 0x28).

Words are as the game reads them: signed 32-bit; positions, heights, radii
and ranges 16.16 (`fixed`); speed words x64; angles in 4096ths of a turn.
A trigger, an item wait and a vanishing objective switch fire by removing
themselves: their record's unload script then runs with argument 1.

Resource slots beyond the actor's five (0 far model, 1 model, 2 explosion,
3 wreck's far model, 4 wreck): 5 the projectile ("Cobj"), 6 the path
("Caph") of a path tractor, the model after of an objective switch
(whose far model after is slot 5) or the drones' model ("Cobj") of a
drone hive; the sky placer's slot 0 is its image
("Cbck"); the beacon's slot 4 is the model it shows beyond 1.5.
"""

from __future__ import annotations

from kit.payloads.actors import ActorDef, fixed
from kit.payloads.ground import DEMO_PACER_OBJECTIVE
from kit.tags import COBJ

TYPE_PATH_TRACTOR = 2
TYPE_DRONE_HIVE = 5
TYPE_BEACON = 11
TYPE_SCENERY = 12
TYPE_SCENERY_GROUND = 13
TYPE_ITEM_WAIT = 15
TYPE_SKY_PLACER = 18
TYPE_SUPPLY_DEPOT = 29
TYPE_TRACTOR = 33
TYPE_GRAVITY_WELL = 37
TYPE_NULL = 38
TYPE_PICKUP = 41
TYPE_PROXIMITY_TRIGGER = 45
TYPE_ARRIVAL_TRIGGER = 48
TYPE_OBJECTIVE_SWITCH = 49

# The actors among them (each needs its model in slot 1 and counts in the
# statistics), and the root-based types, which need no model.
STANDING_ACTOR_TYPES = (TYPE_PATH_TRACTOR, TYPE_PATH_TRACTOR + 1, TYPE_DRONE_HIVE, TYPE_BEACON, TYPE_SCENERY,
                        TYPE_SCENERY_GROUND, TYPE_SUPPLY_DEPOT, TYPE_TRACTOR, TYPE_GRAVITY_WELL, TYPE_PICKUP,
                        TYPE_OBJECTIVE_SWITCH)
ROOT_TYPES = (TYPE_ITEM_WAIT, TYPE_SKY_PLACER, TYPE_PROXIMITY_TRIGGER, TYPE_ARRIVAL_TRIGGER)

PULL_HUM = 1  # a pull word that hums but does not pull
PULL_ON = 2
WELL_ACTIVE = 2
ITEM_WAIT_DELAY_SHIFT = 10


def spin_word(turns_per_64_ticks: float) -> int:
    """A spin speed: 1.0 turns once in 64 ticks."""
    return fixed(turns_per_64_ticks)


def pickup(position: tuple[int, int, int], objective: int, radius: float, height: float = 0.0, hit_points: int = 1,
           yaw: int = 0, spin: float = 1.0, radar: int = 0) -> ActorDef:
    """Type 41: collected when the player comes within `radius`
    (horizontally): variable 19 := its objective index."""
    return ActorDef(type=TYPE_PICKUP, position=position, objective=objective, radar=radar,
                    tail=[yaw, spin_word(spin), hit_points, fixed(height), fixed(radius)])


def supply_depot(position: tuple[int, int, int], radius: float, stocks: tuple[int, int, int, int],
                 missiles: int, refills: int, missile_type: int = 0, missile_speed: int = 0x40000,
                 missile_damage: int = 20, missile_reload: int = 30, height: float = 0.0, hit_points: int = 100,
                 spin: float = 2.0, radar: int = 0) -> ActorDef:
    """Type 29: each of `refills` visits within `radius` gives up to 100
    of each stock (supply, shields, lasers, thrust) and 2 missiles."""
    return ActorDef(type=TYPE_SUPPLY_DEPOT, position=position, radar=radar,
                    tail=[0, spin_word(spin), hit_points, fixed(height), fixed(radius), *stocks, missiles, refills,
                          missile_type, missile_speed, missile_damage, 0, 0, missile_reload])


def item_wait(awaited: int, delay_ticks: int = 0) -> ActorDef:
    """Type 15 (root-based): consumes item `awaited` from variable 19, then
    fires `delay_ticks` later."""
    return ActorDef(type=TYPE_ITEM_WAIT, objective=awaited, lod=delay_ticks << ITEM_WAIT_DELAY_SHIFT)


def proximity_trigger(position: tuple[int, int, int], radius: float) -> ActorDef:
    """Type 45 (root-based): fires when the player comes within `radius` (3-D)."""
    return ActorDef(type=TYPE_PROXIMITY_TRIGGER, position=position, objective=fixed(radius))


def arrival_trigger(position: tuple[int, int, int], reach: float, slot: int) -> ActorDef:
    """Type 48 (root-based): fires when the unit of target slot `slot`
    comes within `reach` (horizontally, plus its radius)."""
    return ActorDef(type=TYPE_ARRIVAL_TRIGGER, position=position, objective=fixed(reach), lod=slot)


def sky_placer(azimuth: int, elevation: int) -> ActorDef:
    """Type 18 (root-based): the "Cbck" image of slot 0 as a sky billboard."""
    return ActorDef(type=TYPE_SKY_PLACER, objective=azimuth, lod=elevation)


def objective_switch(position: tuple[int, int, int], objective: int, hit_points: int = 3, height: float = 0.0,
                     lod_after: int = 0, hit_points_after: int = 3, yaw: int = 0) -> ActorDef:
    """Type 49: once item `objective` is collected it shows the model of
    slot 6 (or, with none, vanishes)."""
    return ActorDef(type=TYPE_OBJECTIVE_SWITCH, position=position, objective=objective, radar=yaw,
                    tail=[hit_points, fixed(height), lod_after, hit_points_after])


def scenery(position: tuple[int, int, int], hit_points: int = 3, yaw: int = 0, ground: bool = True) -> ActorDef:
    """Types 13 and 12: a model on the ground facing `yaw`."""
    return ActorDef(type=TYPE_SCENERY_GROUND if ground else TYPE_SCENERY, position=position, radar=yaw,
                    tail=[hit_points])


def beacon(position: tuple[int, int, int]) -> ActorDef:
    """Type 11: floats above the player's height; never hit."""
    return ActorDef(type=TYPE_BEACON, position=position)


def tractor(position: tuple[int, int, int], pull_word: int, pull_range: float, pull_factor: int,
            gun: tuple[int, int, int, int] = (0, 0, 0, 0), hit_points: int = 5, height: float = 0.0, yaw: int = 0,
            anim: tuple[int, int] = (0, 0), radar: int = 0, speed: float | None = None,
            objective: int = 0) -> ActorDef:
    """Type 33 (or, given a speed in units a tick, the path tractor 2):
    pulls the player within `pull_range` by `pull_factor` per unit inside
    it, while bit 1 of the pull word is set; `gun` is the `GunDef` (range,
    shot speed x64, travel, period)."""
    tail = [hit_points, fixed(height), yaw, *anim, *gun, pull_word, fixed(pull_range), pull_factor]
    kind = TYPE_TRACTOR
    if speed is not None:
        tail.append(fixed(speed) * 64)
        kind = TYPE_PATH_TRACTOR
    return ActorDef(type=kind, position=position, radar=radar, objective=objective, tail=tail)


def gravity_well(position: tuple[int, int, int], well_range: float, strength: int, active: bool = True,
                 hit_points: int = 5, yaw: int = 0) -> ActorDef:
    """Type 37: pulls (strength > 0) or pushes the player within `well_range`."""
    return ActorDef(type=TYPE_GRAVITY_WELL, position=position, radar=yaw,
                    tail=[hit_points, WELL_ACTIVE if active else 0, fixed(well_range), strength])


def drone_hive(position: tuple[int, int, int], stock: int, attack_range: float, run_length: float = 4.0,
               zigzag: tuple[int, int] = (20, 31), hit_points: int = 20, height: float = 0.5,
               radar: int = 0) -> ActorDef:
    """Type 5: launches `stock` drones, one at a time 0-255 ticks apart,
    replacing those shot down; they attack while the player is nearer than
    `attack_range` and are spent after `run_length` of attack run, turning
    sides every zigzag base + (draw & mask) ticks. Its slots: `hive_slots`."""
    base, mask = zigzag
    return ActorDef(type=TYPE_DRONE_HIVE, position=position, radar=radar,
                    tail=[0, 0, 0, 0, hit_points, fixed(height), 0, 0, stock, 0, base, mask, 0, fixed(run_length),
                          fixed(attack_range)])


def hive_slots(model: int, drone_model: int, wreck: int = 0) -> list[tuple[str, int]]:
    """A drone hive's slots: its model, and the drones' model in slot 6."""
    return unit_slots(model, (COBJ, 0), (COBJ, drone_model), wreck=wreck)


def unit_slots(model: int, *extra: tuple[str, int], far: int = 0, wreck: int = 0) -> list[tuple[str, int]]:
    """The actor's five slots, then `extra` from slot 5 on."""
    return [(COBJ, far), (COBJ, model), (COBJ, 0), (COBJ, 0), (COBJ, wreck), *extra]


# --- the demo's standing units ----------------------------------------------------

DEMO_STANDING_IDS_FROM = 530
DEMO_ITEM_A, DEMO_ITEM_B = 20, 21
DEMO_ITEM_VARS = {DEMO_ITEM_A: 21, DEMO_ITEM_B: 22}  # item -> the variable its wait notes
DEMO_CRAFT_HEIGHT = 0.15
DEMO_BACKDROP_ID = 1  # the demo's resident backdrop, put into the sky
DEMO_PICKUP_RADIUS = 0.4
DEMO_PICKUP_MODEL_ID = 448
# Where the craft meets the depot and the pick-ups: their sounds and the
# words they put on the message line come before the monitor's second
# clip is heard, or after its third has been and the mission's message
# has shown.
DEMO_DEPOT_Z = 13.5
DEMO_ITEM_A_Z = 14.0
DEMO_ITEM_B_Z = 15.6
# The course pacer (kit.payloads.ground) follows the craft's line until
# its item is taken, the first.
DEMO_PACER_ITEM_Z = 13.5
# The hive's drones swarm within about a unit of it and attack only a
# craft nearer than the attack range: they stay clear of the course.
DEMO_HIVE_AT = (13.8, 17.6)
DEMO_HIVE_STOCK = 3
DEMO_HIVE_ATTACK_RANGE = 1.0
DEMO_ROAD_END = (17.6, 19.5)  # the last point of the convoy's route
DEMO_ARRIVAL_VAR = 25


def demo_standing_units() -> list:
    """The demo's standing units read before the monitor's clips, with
    their model first (kit.payloads.standing's demo share, early part):
    the pick-up that stops the course pacer and changes the morphing
    vehicle, two more on the course, each consumed by an item wait whose
    unload script adds argument + 1 to its variable (21, 22), a depot
    beside the course, a weak well beside it, a drone hive west of it,
    the morphing vehicle with its loops. The library's models and the enemies' shot model
    (kit.payloads.demo_units) must be resident first."""
    return _demo_standing()[0]


def demo_standing_late_units() -> list:
    """The rest, read after the monitor's clips have played (so the clips
    come no later than they must, and their sound has ended before the
    mission's end sounds): a beacon over the finish, a weak tractor past
    it, an arrival trigger at the convoy's road's end waiting for the unit
    of target slot 0 (firing, it sets variable 25 to 1), the backdrop put
    into the sky, and the last pick-up with the waiting flyer it wakes."""
    return _demo_standing()[1]


def _demo_standing() -> tuple[list, list]:
    """(read early, read late) on the demo's landscape (the course runs
    along x = 16 from z = 12 to the finish at 16)."""
    from kit.flight import demo_landscape
    from kit.payloads.actors import cact, ground_height
    from kit.payloads.model_library import DEMO_MODEL_IDS, ball
    from kit.payloads.models import cobj

    terrain = demo_landscape()
    ids = iter(range(DEMO_STANDING_IDS_FROM, DEMO_STANDING_IDS_FROM + 100))

    def at(x: float, z: float) -> tuple[int, int, int]:
        fx, fz = fixed(x), fixed(z)
        return (fx, ground_height(terrain, fx, fz), fz)

    def unit(definition: ActorDef, model: str | int, *extra: tuple[str, int], far: str | None = None,
             unload: str = "", note: str = "") -> object:
        model_id = model if isinstance(model, int) else DEMO_MODEL_IDS[model]
        slots = unit_slots(model_id, *extra, wreck=DEMO_MODEL_IDS[far] if far else 0)
        return cact(next(ids), slots, definition, expiry=0x7FFFFFFF, unload=unload, note=note)

    def root(definition: ActorDef, slots: list, unload: str, note: str) -> object:
        return cact(next(ids), slots, definition, expiry=0x7FFFFFFF, unload=unload, note=note)

    out = [cobj(DEMO_PICKUP_MODEL_ID, ball(rings=8, segments=8, radius=0.08), expiry=0x7FFFFFFF,
                note="the pick-ups' model, a small ball"),
           unit(pickup(at(16.0, DEMO_PACER_ITEM_Z), objective=DEMO_PACER_OBJECTIVE, radius=DEMO_PICKUP_RADIUS,
                       height=DEMO_CRAFT_HEIGHT), DEMO_PICKUP_MODEL_ID,
                note=f"a pick-up of the pacer's item {DEMO_PACER_OBJECTIVE}: the pacer stops following")]
    for item, z in ((DEMO_ITEM_A, DEMO_ITEM_A_Z), (DEMO_ITEM_B, DEMO_ITEM_B_Z)):
        out.append(unit(pickup(at(16.0, z), objective=item, radius=DEMO_PICKUP_RADIUS, height=DEMO_CRAFT_HEIGHT),
                        DEMO_PICKUP_MODEL_ID, note=f"a pick-up of item {item} on the course at z = {z}"))
        var = DEMO_ITEM_VARS[item]
        out.append(root(item_wait(item, delay_ticks=10), [], f"? 1 + {var} !", f"waits for item {item}"))
    out += [
        unit(supply_depot(at(16.7, DEMO_DEPOT_Z), radius=1.0, stocks=(100, 100, 100, 100), missiles=2, refills=2,
                          hit_points=1000), "building", note="a depot beside the course"),
        unit(gravity_well(at(14.4, 15.6), 1.2, 20), "showcase", note="a weak gravity well"),
        cact(next(ids), hive_slots(DEMO_MODEL_IDS["tower"], DEMO_PICKUP_MODEL_ID),
             drone_hive(at(*DEMO_HIVE_AT), DEMO_HIVE_STOCK, DEMO_HIVE_ATTACK_RANGE, height=0.6), expiry=0x7FFFFFFF,
             note="a drone hive west of the course past the lake, its drones the pick-ups' ball"),
    ]
    flyer_id, morph_id = next(ids), next(ids)
    waiting, morph = _demo_woken_units(flyer_id, morph_id)
    late = [
        unit(beacon(at(16.0, 16.5)), "beacon", far="ball", note="a beacon over the finish"),
        # Far ahead, so its hum stays faint.
        unit(tractor(at(16.5, 27.0), PULL_ON, 1.2, 20, yaw=0x400), "tower", note="a weak tractor past the finish"),
        root(arrival_trigger(at(*DEMO_ROAD_END), 0.5, 0), [], f"? {{ 1 {DEMO_ARRIVAL_VAR} ! }}",
             "waits for the convoy at the road's end"),
        root(sky_placer(0, 0x100), [("Cbck", DEMO_BACKDROP_ID)], "", "puts the backdrop into the sky"),
        unit(pickup(at(16.0, DEMO_FLYER_ITEM_Z), objective=DEMO_FLYER_ITEM, radius=DEMO_PICKUP_RADIUS,
                    height=DEMO_CRAFT_HEIGHT), DEMO_PICKUP_MODEL_ID,
             note=f"a pick-up of item {DEMO_FLYER_ITEM}: wakes the flyer"),
        waiting,
    ]
    return [*out, *morph], late


# The units the pick-ups wake: a waiting flyer circling its home beside
# the finish until the last item is taken (then it hunts the craft for the
# last stretch), and a morphing vehicle on a loop beside the course that
# takes the second model, speed and loop once the pacer's item is taken.
DEMO_FLYER_ITEM = 22
DEMO_FLYER_ITEM_Z = 16.0
DEMO_FLYER_HOME = (17.6, 16.6)
DEMO_MORPH_LOOPS = ([(15.0, 13.4), (15.0, 15.0), (15.3, 15.0), (15.3, 13.4)],
                    [(15.1, 15.2), (13.8, 15.2), (13.8, 16.6), (15.1, 16.6)])
DEMO_WOKEN_PATH_IDS_FROM = 260
DEMO_WOKEN_SCORES = (15, 10)


def _demo_woken_units(flyer_id: int, morph_id: int) -> tuple[object, list]:
    """The waiting flyer's record, and the morphing vehicle's with its loops."""
    from kit.payloads.actors import cact, model_slots
    from kit.payloads.demo_units import PELLET_MODEL
    from kit.payloads.model_library import DEMO_MODEL_IDS
    from kit.payloads.paths import caph, route
    from kit.payloads.units import WAITING_FLYER, at, flyer, morph_vehicle, path_slot, projectile

    paths = [caph(DEMO_WOKEN_PATH_IDS_FROM + k, route(loop), expiry=0x7FFFFFFF,
                  note=f"the morphing vehicle's {'first' if k == 0 else 'second'} loop")
             for k, loop in enumerate(DEMO_MORPH_LOOPS)]
    waiting = flyer(WAITING_FLYER, at(*DEMO_FLYER_HOME), steer_gain=0.02, top_speed=0.014, shot_travel=1.5,
                    shot_period=120, hit_points=6, objective=DEMO_FLYER_ITEM, score=DEMO_WOKEN_SCORES[0],
                    radar=0x7C00)
    morph = morph_vehicle(at(*DEMO_MORPH_LOOPS[0][0]), top_speed=0.004, hit_points=5, hit_points_after=8, height=0,
                          check_period=30, lod_after=0, speed_after=0.008, objective=DEMO_PACER_OBJECTIVE,
                          score=DEMO_WOKEN_SCORES[1], radar=0x7C00)
    rover, tank = DEMO_MODEL_IDS["rover"], DEMO_MODEL_IDS["tank"]
    flyer_record = cact(flyer_id, [*model_slots(DEMO_MODEL_IDS["fighter"]), projectile(PELLET_MODEL)], waiting,
                        expiry=0x7FFFFFFF, note=f"a waiting flyer: item {DEMO_FLYER_ITEM} wakes it")
    # Slots 5 and 6 the loops, 7 the far model after the change (none), 8 the model after.
    morph_slots = [*model_slots(rover), path_slot(paths[0].param), path_slot(paths[1].param), ("Cobj", 0),
                   ("Cobj", tank)]
    return flyer_record, [*paths, cact(morph_id, morph_slots, morph, expiry=0x7FFFFFFF,
                                       note=f"a morphing vehicle: item {DEMO_PACER_OBJECTIVE} turns it into a tank "
                                            "on a second loop")]


def demo_standing_vars() -> dict[int, int]:
    """What the demo's standing units and the units they wake leave: the
    actors among them (four pick-ups, the depot, beacon, tractor, well and
    hive, of score 0, the waiting flyer and the morphing vehicle) in variables
    13 and 12, the last item taken (the flyer's, which no wait consumes)
    in variable 19 and the two item waits' notes; the convoy does not reach
    the road's end in the flight, so its trigger goes unfired at the
    shut-down."""
    from kit.chunks import find_chunk_data
    from kit.payloads.actors import TACT, spawn_statistics

    total = {12: 0, 13: 0}
    for rec in [*demo_standing_units(), *demo_standing_late_units()]:
        definition = find_chunk_data(rec.payload, TACT, rec.param) if rec.tag == "Cact" else None
        if definition and int.from_bytes(definition[:4], "little") not in ROOT_TYPES:
            total = add_statistics(total, spawn_statistics(definition))
    return {**total, 19: DEMO_FLYER_ITEM, **{var: 2 for var in DEMO_ITEM_VARS.values()}}


def add_statistics(*parts: dict[int, int]) -> dict[int, int]:
    """{variable: value} dicts summed by variable."""
    total: dict[int, int] = {}
    for part in parts:
        for var, n in part.items():
            total[var] = total.get(var, 0) + n
    return total
