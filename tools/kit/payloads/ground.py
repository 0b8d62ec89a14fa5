""""Cact" tails of the ground movers and emplacements: the type's own
`ActorDef` words from 0x3c on, as each type reads them (signed 32-bit
words; speeds x64; angles 4096 a turn; heights and distances 16.16).

Movers: the dipper (31), the straight mover (17), the bouncer (43) and
the course pacer (46). Emplacements: the pop-up turret (27), the spinning
turret (28), the sector gun (32), the tracking turret (44), the slot
turret (10), the flak battery (35) and the inert prop (42). Every gun's
projectile model is resource slot 5.
"""

from __future__ import annotations

from dataclasses import dataclass

from kit.payloads.actors import ActorDef, model_slots
from kit.tags import COBJ

ONE = 1 << 16

TYPE_SLOT_TURRET = 10
TYPE_STRAIGHT_MOVER = 17
TYPE_POPUP_TURRET = 27
TYPE_SPIN_TURRET = 28
TYPE_DIPPER = 31
TYPE_SECTOR_GUN = 32
TYPE_FLAK_BATTERY = 35
TYPE_INERT_PROP = 42
TYPE_BOUNCER = 43
TYPE_TRACKING_TURRET = 44
TYPE_COURSE_PACER = 46

GROUND_TYPES = (TYPE_SLOT_TURRET, TYPE_STRAIGHT_MOVER, TYPE_POPUP_TURRET, TYPE_SPIN_TURRET, TYPE_DIPPER,
                TYPE_SECTOR_GUN, TYPE_FLAK_BATTERY, TYPE_INERT_PROP, TYPE_BOUNCER, TYPE_TRACKING_TURRET,
                TYPE_COURSE_PACER)

SLOT_PROJECTILE = 5


@dataclass(frozen=True)
class GunDef:
    """Four words (range, shot speed x64, shot travel, period), or six for
    a burst gun (then shots per burst and the pause between bursts)."""
    range: int
    shot_speed: int
    shot_travel: int
    period: int
    shots_per_burst: int | None = None
    pause: int | None = None

    def words(self) -> list[int]:
        out = [self.range, self.shot_speed, self.shot_travel, self.period]
        if self.shots_per_burst is not None or self.pause is not None:
            out += [self.shots_per_burst or 0, self.pause or 0]
        return out


def with_projectile(model: int, projectile: int, **models: int) -> list[tuple[str, int]]:
    """The five actor slots and the projectile in slot 5."""
    return [*model_slots(model, **models), (COBJ, projectile)]


# --- movers ----------------------------------------------------------------------

def dipper(speed: int, dip_speed: int, height: int, hit_points: int, cycle_time: int, run_up: int,
           yaw: int) -> list[int]:
    """It starts run_up before its dip point (the def position at height
    above the ground), runs along yaw, dips to the ground there and runs
    on; cycle_time is the ticks for its frames to run through twice."""
    return [speed, dip_speed, height, hit_points, cycle_time, run_up, yaw]


def straight_mover(speed: int, hit_points: int, altitude: int, yaw: int) -> list[int]:
    """A straight line at an absolute altitude."""
    return [0, speed, 0, 0, hit_points, altitude, 0, 0, yaw]


def bouncer(fall: int, speed: int, gun_range: int, shot_period: int, hit_points: int, heading: int,
            height: int, tumble: int) -> list[int]:
    """Falls from height above the ground and bounces back to it; one word
    holds the start heading (its low 12 bits) and the height (its whole
    value), so the height is rounded to keep the heading's bits."""
    start = (height & ~0xFFF) | (heading & 0xFFF)
    return [fall, speed, gun_range, shot_period, hit_points, start, 0, tumble]


def course_pacer(hit_points: int, height: int, yaw: int, yaw_rate: int, roll_rate: int, pitch_rate: int,
                 anim_period: int, anim_mode: int, gun: GunDef, shot_damage: int, aim_mode: int) -> list[int]:
    """Stands across the course at its position and slides into the
    player's line until the item of its objective index is picked up."""
    return [hit_points, height, yaw, yaw_rate, roll_rate, pitch_rate, anim_period, anim_mode, *gun.words()[:4],
            shot_damage, aim_mode]


# --- emplacements ------------------------------------------------------------------

def popup_turret(hit_points: int, height: int, ticks_per_frame: int, heading: int, time_up: int,
                 gun: GunDef) -> list[int]:
    """Hidden until hit or a "Ctrg" record arrives; rises, fires for
    time_up ticks and sinks again."""
    return [hit_points, height, ticks_per_frame, heading, time_up, *gun.words()[:4]]


def spin_turret(hit_points: int, height: int, spin_speed: int, gun: GunDef, shot_damage: int) -> list[int]:
    """spin_speed 1.0 turns it once in 64 ticks; gun is a burst gun."""
    return [hit_points, height, spin_speed, *gun.words(), shot_damage]


def sector_gun(hit_points: int, height: int, yaw: int, gun: GunDef, shot_damage: int) -> list[int]:
    """Fires its bursts only at a player in front of it."""
    return [hit_points, height, yaw, *gun.words(), shot_damage]


def tracking_turret(sweep_rate: int, hit_points: int, height: int, fire_floor: int, anim_period: int,
                    anim_mode: int, gun: GunDef) -> list[int]:
    """Opens and follows a player in the gun's range, firing only above the
    fire floor (an absolute y); sweeps round at sweep_rate / 64 a tick."""
    return [sweep_rate, hit_points, height, fire_floor, anim_period, anim_mode, *gun.words()[:4]]


def slot_turret(hit_points: int, heading: int, height: int, turning: int, gun: GunDef, aim_mode: int,
                slot: int) -> list[int]:
    """Shoots at the unit of target slot `slot` while it holds one, else at
    the player."""
    return [hit_points, heading, height, turning & 0xFF, *gun.words()[:4], aim_mode, slot]


def flak_battery(hit_points: int, height: int, facing: int, fire_yaw: int, gun: GunDef, shot_damage: int,
                 firing_time: int) -> list[int]:
    """Sprays along fire_yaw for firing_time x 64 ticks (0 or less: for
    ever)."""
    return [hit_points, height, facing, fire_yaw, *gun.words()[:4], shot_damage, firing_time]


def inert_prop(hit_points: int, height: int, anim_period: int = 0, anim_mode: int = 0) -> list[int]:
    return [hit_points, height, anim_period, anim_mode]


def ground_def(type_: int, x: int, z: int, tail: list[int], **fields: object) -> ActorDef:
    """A def at (x, z) (16.16); the types place themselves above the ground."""
    return ActorDef(type=type_, position=(x, 0, z), tail=tail, **fields)  # type: ignore[arg-type]


# --- the demo's ground units -------------------------------------------------------

DEMO_GROUND_IDS_FROM = 450
DEMO_SHOT_MODEL_ID = 449  # a small ball, the guns' projectile
DEMO_WAKE_POINT = 11.0  # the "Ctrg" that wakes the pop-ups, as the craft passes z = 13
DEMO_PACER_OBJECTIVE = 9


def _demo_units() -> list[tuple[str, int, float, float, list[int], str, int]]:
    """(what, type, x, z, tail, model, score) on the demo's landscape: the
    course runs along x = 16 from z = 12 to the finish at z = 16, the lake
    across it from z = 15 to 19, hills at (12, 16.5) and (20, 15.5)."""
    f = lambda v: int(v * ONE)  # noqa: E731
    # A shot that reaches the craft is heard as it hits: every gun's shots
    # end short of the course, so the demo's sound stays the clips' and the
    # craft its shields.
    shot = GunDef(range=f(5.0), shot_speed=0x40000, shot_travel=f(1.0), period=40)
    burst = GunDef(range=f(5.0), shot_speed=0x40000, shot_travel=f(1.0), period=8, shots_per_burst=3, pause=120)
    return [
        ("pop-up turret", TYPE_POPUP_TURRET, 14.6, 15.4,
         popup_turret(hit_points=30, height=0, ticks_per_frame=4, heading=0, time_up=200, gun=shot), "windmill", 10),
        ("pop-up turret", TYPE_POPUP_TURRET, 17.6, 15.0,
         popup_turret(hit_points=30, height=0, ticks_per_frame=4, heading=0, time_up=200, gun=shot), "windmill", 10),
        ("tracking turret on a hill", TYPE_TRACKING_TURRET, 12.4, 16.4,
         tracking_turret(sweep_rate=64 * 16, hit_points=30, height=0, fire_floor=0, anim_period=4, anim_mode=0,
                         gun=GunDef(range=f(5.0), shot_speed=0x40000, shot_travel=f(1.0), period=60)),
         "windmill", 20),
        ("sector gun at the lake's bridge", TYPE_SECTOR_GUN, 14.4, 19.6,
         sector_gun(hit_points=30, height=0, yaw=2048, gun=burst, shot_damage=2), "tower", 15),
        ("spinning turret", TYPE_SPIN_TURRET, 18.6, 13.2,
         spin_turret(hit_points=30, height=f(0.05), spin_speed=ONE // 2, gun=burst, shot_damage=2), "tank", 15),
        ("flak battery over the valley", TYPE_FLAK_BATTERY, 19.4, 17.6,
         flak_battery(hit_points=30, height=0, facing=3072, fire_yaw=3072,
                      gun=GunDef(range=f(5.0), shot_speed=0x30000, shot_travel=f(3.0), period=12), shot_damage=1,
                      firing_time=6), "tank", 15),
        ("bouncer", TYPE_BOUNCER, 13.6, 13.0,
         bouncer(fall=0x600, speed=0x20, gun_range=f(1.0), shot_period=90, hit_points=20, heading=0,
                 height=f(1.0), tumble=24), "ball", 10),
        ("dipper", TYPE_DIPPER, 18.8, 18.4,
         dipper(speed=0x80, dip_speed=0x100, height=f(0.6), hit_points=20, cycle_time=32, run_up=f(2.0), yaw=3072),
         "fighter", 10),
        ("straight mover", TYPE_STRAIGHT_MOVER, 11.0, 14.0,
         straight_mover(speed=0x60, hit_points=20, altitude=f(1.4), yaw=1024), "fighter", 10),
        ("course pacer", TYPE_COURSE_PACER, 16.0, 17.6,
         course_pacer(hit_points=40, height=f(0.2), yaw=0, yaw_rate=64 * 8, roll_rate=0, pitch_rate=0,
                      anim_period=0, anim_mode=0, gun=GunDef(range=f(3.0), shot_speed=0x40000,
                                                             shot_travel=f(0.8), period=80),
                      shot_damage=2, aim_mode=1), "showcase", 10),
    ]


def demo_ground_units() -> list:
    """The small ball the guns fire ("Cobj"), the demo's movers and
    emplacements ("Cact", resident to the end; the demo's own "Cobj"
    records come first) and the "Ctrg" record that wakes the pop-ups as the
    craft passes."""
    from kit.payloads.actors import cact
    from kit.payloads.control import ctrg
    from kit.payloads.model_library import DEMO_MODEL_IDS, ball
    from kit.payloads.models import cobj
    from kit.payloads.player import course_position

    out = [cobj(DEMO_SHOT_MODEL_ID, ball(rings=6, segments=8, radius=0.05), expiry=0x7FFFFFFF,
                note="the guns' shots")]
    for k, (what, type_, x, z, tail, model, score) in enumerate(_demo_units()):
        objective = DEMO_PACER_OBJECTIVE if type_ == TYPE_COURSE_PACER else 0
        d = ground_def(type_, int(x * ONE), int(z * ONE), tail, score=score, objective=objective, radar=0x7C00)
        out.append(cact(DEMO_GROUND_IDS_FROM + k, with_projectile(DEMO_MODEL_IDS[model], DEMO_SHOT_MODEL_ID), d,
                        expiry=0x7FFFFFFF, note=f"a {what} at ({x}, {z})"))
    out.append(ctrg(dispatch=course_position(DEMO_WAKE_POINT), note="wakes the pop-ups"))
    return out


def demo_ground_statistics(base: dict[int, int]) -> dict[int, int]:
    """base with what the creation of the demo's ground units adds to the
    statistics variables (none of them dies)."""
    from kit.payloads.actors import spawn_statistics

    total = dict(base)
    for _, type_, _, _, tail, _, score in _demo_units():
        for var, amount in spawn_statistics(ActorDef(type=type_, score=score, tail=tail).encode()).items():
            total[var] = total.get(var, 0) + amount
    return total
