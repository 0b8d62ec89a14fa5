"""The five game programs and their screens."""

from __future__ import annotations

from dataclasses import dataclass


@dataclass(frozen=True)
class Build:
    program: str
    width: int
    height: int
    bits: int


BUILDS: dict[str, Build] = {
    b.program: b
    for b in (
        Build("game_640x480_16", 640, 480, 16),
        Build("game_320x240_16", 320, 240, 16),
        Build("game_640x480_8", 640, 480, 8),
        Build("game_320x200_8", 320, 200, 8),
        Build("game_320x240_8", 320, 240, 8),
    )
}

DEFAULT_PROGRAM = "game_640x480_16"
OTHER_PROGRAMS = ("movieplayer", "setup")


def is_wide(program: str) -> bool:
    return BUILDS[program].width == 640
