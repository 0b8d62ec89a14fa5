"""Kit missions by name, for `frontend.py install --mission NAME`.

A mission is a function of the build it is installed for (so it can pick
the tags that build handles) returning a `Mission`: its records, its clips
and what the install must preset, and what a run is expected to leave.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Callable

from kit.builds import BUILDS, DEFAULT_PROGRAM
from kit.playervars import default_player_vars
from kit.stream import Record


@dataclass(frozen=True)
class BuildContext:
    program: str = DEFAULT_PROGRAM

    def __post_init__(self) -> None:
        if self.program not in BUILDS:
            raise ValueError(f"unknown game program {self.program!r}")


@dataclass
class Mission:
    name: str
    description: str
    records: list[Record]
    clips: list[bytes] = field(default_factory=list)
    # PlayerVars ints (0-35) the install presets.
    player_vars: dict[int, int] = field(default_factory=dict)
    # Option words placed before the mission word in the option string.
    option_words: list[str] = field(default_factory=list)
    # What a run with no input leaves: the mission result, or None when
    # the mission never ends by itself, and the PlayerVars ints that
    # differ from the installed ones.
    expected_result: int | None = None
    expected_vars: dict[int, int] = field(default_factory=dict)
    # A test of its own that checks the runs (for missions whose scripts
    # note game values that neither the kit's walk nor a fixed list of
    # ints can know); the generic checks then only frame the stream.
    own_test: str | None = None

    def installed_player_vars(self) -> list[int]:
        ints = default_player_vars()
        for index, value in self.player_vars.items():
            ints[index] = value
        return ints

    def expected_player_vars(self) -> list[int] | None:
        if self.expected_result is None:
            return None
        ints = self.installed_player_vars()
        for index, value in self.expected_vars.items():
            ints[index] = value
        return ints


MissionFactory = Callable[[BuildContext], Mission]
MISSIONS: dict[str, MissionFactory] = {}


def mission(name: str) -> Callable[[MissionFactory], MissionFactory]:
    def register(factory: MissionFactory) -> MissionFactory:
        if name in MISSIONS:
            raise ValueError(f"mission {name!r} registered twice")
        MISSIONS[name] = factory
        return factory

    return register


def get_mission(name: str, program: str = DEFAULT_PROGRAM) -> Mission:
    _load_all()
    if name not in MISSIONS:
        raise KeyError(f"unknown mission {name!r}; known: {', '.join(sorted(MISSIONS))}")
    m = MISSIONS[name](BuildContext(program))
    if m.name != name:
        raise ValueError(f"mission {name!r} names itself {m.name!r}")
    return m


def mission_names() -> list[str]:
    _load_all()
    return sorted(MISSIONS)


def _load_all() -> None:
    from kit.missions import arena, cockpit, convoy, demo, dropped, flight, ground, objects, standing, testing, tunnel, weapons  # noqa: F401  (they register themselves)
