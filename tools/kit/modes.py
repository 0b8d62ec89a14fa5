"""Display-mode records (`ModeListEntry`, 32 bytes, eight signed words) and
the ten-entry "ModeList" the front end writes."""

from __future__ import annotations

import struct
from dataclasses import dataclass

from kit.builds import BUILDS

MODE_LIST_ENTRIES = 10
MODE_ENTRY_BYTES = 32

LAYOUT_TOP_LEFT = 0
LAYOUT_CENTRED = 1
LAYOUT_STRETCHED = 2

MODE_FLAG_MOVIE = 0x1
MODE_FLAG_OFFSCREEN_DRIVER = 0x10000
MODE_FLAG_OFFSCREEN_SYSTEM = 0x20000
MODE_FLAG_DRAW_TO_BACK = 0x80000
MODE_PRESENT_BLIT = 0x100000
MODE_PRESENT_DOUBLE = 0x200000
MODE_FLAG_OFFSCREEN = MODE_FLAG_OFFSCREEN_DRIVER | MODE_FLAG_OFFSCREEN_SYSTEM
MODE_PRESENT_MASK = MODE_PRESENT_BLIT | MODE_PRESENT_DOUBLE
BLIT_LAYOUTS = (LAYOUT_TOP_LEFT, LAYOUT_CENTRED, LAYOUT_STRETCHED)


@dataclass(frozen=True)
class ModeListEntry:
    view_width: int
    view_height: int
    bits: int
    layout: int
    display_width: int
    display_height: int
    flags: int
    reserved: int = 0
    note: str = ""

    def encode(self) -> bytes:
        return struct.pack("<8i", self.view_width, self.view_height, self.bits, self.layout,
                           self.display_width, self.display_height, self.flags, self.reserved)


# The list every install gets. Indices 1, 4, 5, 7 and 8 are the movie
# player's candidate modes, so the movie-capable entries sit there.
MODE_LIST: tuple[ModeListEntry, ...] = (
    ModeListEntry(640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK,
                  note="640x480x16 drawn into the back buffer"),
    ModeListEntry(320, 240, 16, LAYOUT_STRETCHED, 640, 480,
                  MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_BLIT | MODE_FLAG_MOVIE,
                  note="320x240x16 view stretched on 640x480 (offscreen, blit)"),
    ModeListEntry(320, 240, 16, LAYOUT_TOP_LEFT, 320, 240, MODE_FLAG_DRAW_TO_BACK,
                  note="320x240x16 drawn into the back buffer"),
    ModeListEntry(640, 480, 8, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK,
                  note="640x480x8 drawn into the back buffer"),
    ModeListEntry(320, 240, 8, LAYOUT_CENTRED, 640, 480, MODE_FLAG_DRAW_TO_BACK | MODE_FLAG_MOVIE,
                  note="320x240x8 view centred in a 640x480 back buffer"),
    ModeListEntry(320, 240, 16, LAYOUT_CENTRED, 640, 480,
                  MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_BLIT | MODE_FLAG_MOVIE,
                  note="320x240x16 view centred on 640x480 (offscreen, blit)"),
    ModeListEntry(320, 200, 8, LAYOUT_TOP_LEFT, 320, 200, MODE_FLAG_DRAW_TO_BACK,
                  note="320x200x8 drawn into the back buffer"),
    ModeListEntry(320, 240, 8, LAYOUT_TOP_LEFT, 320, 240, MODE_FLAG_DRAW_TO_BACK | MODE_FLAG_MOVIE,
                  note="320x240x8 drawn into the back buffer"),
    ModeListEntry(320, 240, 16, LAYOUT_STRETCHED, 640, 480,
                  MODE_FLAG_OFFSCREEN_SYSTEM | MODE_PRESENT_DOUBLE | MODE_FLAG_MOVIE,
                  note="320x240x16 doubled by the processor onto 640x480 (system-memory offscreen)"),
    ModeListEntry(640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_BLIT,
                  note="640x480x16 offscreen, blitted to the back buffer's corner"),
)

# The mode each program is installed with unless told otherwise.
NATIVE_MODE: dict[str, int] = {
    "game_640x480_16": 0,
    "game_320x240_16": 2,
    "game_640x480_8": 3,
    "game_320x200_8": 6,
    "game_320x240_8": 7,
    "movieplayer": 1,
}
DEFAULT_MODE = NATIVE_MODE["game_640x480_16"]


def mode_fits(entry: ModeListEntry, program: str) -> bool:
    """Whether a game program can run in this mode: its view is the
    program's screen and the pixel depth matches."""
    build = BUILDS[program]
    return (entry.view_width, entry.view_height, entry.bits) == (build.width, build.height, build.bits)


def unshown_reason(entry: ModeListEntry) -> str | None:
    """Why a game program could never show a frame in this mode (from its
    flags alone), or None: drawn into the back buffer, a frame is flipped
    to the screen; drawn into an offscreen surface, it reaches the screen
    only by a blit of a known layout or by the processor's doubling."""
    if entry.flags & MODE_FLAG_DRAW_TO_BACK:
        return None
    if not entry.flags & MODE_FLAG_OFFSCREEN:
        return (f"its flags 0x{entry.flags & 0xFFFFFFFF:x} give the game nowhere to draw (neither the back-buffer "
                f"flag 0x{MODE_FLAG_DRAW_TO_BACK:x} nor an offscreen flag 0x{MODE_FLAG_OFFSCREEN:x})")
    present = entry.flags & MODE_PRESENT_MASK
    if present == MODE_PRESENT_DOUBLE or (present == MODE_PRESENT_BLIT and entry.layout in BLIT_LAYOUTS):
        return None
    return (f"its flags 0x{entry.flags & 0xFFFFFFFF:x} leave what the game draws off the screen (no blit "
            f"0x{MODE_PRESENT_BLIT:x} of layout 0, 1 or 2, no doubling 0x{MODE_PRESENT_DOUBLE:x})")


def encode_mode_list(entries: tuple[ModeListEntry, ...] | list[ModeListEntry] = MODE_LIST) -> bytes:
    if len(entries) != MODE_LIST_ENTRIES:
        raise ValueError(f"the mode list has {MODE_LIST_ENTRIES} entries")
    return b"".join(e.encode() for e in entries)


def decode_mode_list(data: bytes) -> list[ModeListEntry]:
    if len(data) != MODE_LIST_ENTRIES * MODE_ENTRY_BYTES:
        raise ValueError("the mode list is 320 bytes")
    return [ModeListEntry(*struct.unpack_from("<8i", data, 32 * k)) for k in range(MODE_LIST_ENTRIES)]
