"""The demo's tunnel: a rail gate on the demo's course just past the last
pick-up (z = 16.0), over the lake, whose path runs a straight, a bend to
the right, a climb and a straight, and opens into the stars; two ceiling
turrets that fire small shots of 1 damage down the tunnel, and a moving
unit that flees ahead of the craft. The gate's marker path puts the craft
back on the course at z = 21, past the beacon, the pacer and the hill
(nothing meets the craft in rail flight) and clear of the units that follow
it, a unit short of the finish at point 20 (z = 22), well short of the
tractor's hum. Nothing in it can kill an idle craft: the shots take 1
shield each."""

from __future__ import annotations

from kit.payloads.tunnel import (OPEN, ROCK, WALLS, Gun, Stretch, TunnelIds, TunnelPath, TunnelPlan, build_path,
                                 tunnel_records)
from kit.stream import Record

DEMO_TUNNEL_IDS = TunnelIds(gate_model=600, turret_model=601, mover_model=602, shot_model=603, path=610,
                            marker=611, sets=(612, 613, 614), actors_from=620)
DEMO_CRAFT_X = 16.0
DEMO_GATE_Z = 16.2
DEMO_EXIT_Z = 21.0
DEMO_TUNNEL_RADIUS = 0.3
DEMO_TURRET_SECTIONS = (36, 44)
DEMO_TURRET = (6, 15)  # hit points, score
DEMO_MOVER = (4, 20, 48)  # hit points, score, start section


def demo_tunnel_path() -> TunnelPath:
    """128 sections: 8 straight, a bend of 500 to the right over 16, a
    climb (8 up, 8 level, 8 back), 16 straight and 64 open; rail flight
    ends at section 50, about 540 ticks after the gate."""
    stretches = [
        Stretch(8),
        Stretch(16, turn=500, groups=(ROCK,)),
        Stretch(8, rise=200),
        Stretch(8),
        Stretch(8, rise=-200),
        Stretch(16),
        Stretch(64, groups=(OPEN,)),
    ]
    return build_path((DEMO_CRAFT_X, 0.3, DEMO_GATE_Z), 0, stretches, DEMO_TUNNEL_RADIUS, WALLS)


def demo_tunnel_plan() -> TunnelPlan:
    return TunnelPlan(ids=DEMO_TUNNEL_IDS, path=demo_tunnel_path(), craft_x=DEMO_CRAFT_X, gate_z=DEMO_GATE_Z,
                      exit_z=DEMO_EXIT_Z, turret_sections=DEMO_TURRET_SECTIONS, turret_hit_points=DEMO_TURRET[0],
                      turret_score=DEMO_TURRET[1], turret_gun=Gun(range_sections=12, damage=1, period=60),
                      mover=DEMO_MOVER, mover_gun=Gun(range_sections=30, damage=1, period=90))


def demo_tunnel() -> list[Record]:
    """The tunnel's models, sets, path, marker route, gate and units, all
    resident to the end (the explosion model "Cobj" 7 must be resident)."""
    from kit.payloads.weapons import EXPLOSION_MODEL_ID

    return tunnel_records(demo_tunnel_plan(), EXPLOSION_MODEL_ID)


def demo_tunnel_statistics(base: dict[int, int] | None = None) -> dict[int, int]:
    """What the creation of its gate and units adds to variables 13 and 12
    (to those of `base` when given)."""
    total = dict(base or {})
    for var, n in demo_tunnel_plan().statistics().items():
        total[var] = total.get(var, 0) + n
    return total
