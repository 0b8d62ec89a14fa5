"""Chunk tags: four ASCII characters in file order, compared by the game as
one little-endian 32-bit word; and the tags that differ by build width."""

from __future__ import annotations

import struct

from kit.builds import BUILDS, is_wide


def tag_bytes(tag: str | bytes) -> bytes:
    raw = tag.encode("ascii") if isinstance(tag, str) else bytes(tag)
    if len(raw) != 4:
        raise ValueError(f"a chunk tag has four characters, not {raw!r}")
    return raw


def tag_word(tag: str | bytes) -> int:
    """The tag as the game compares it: "Cobj" is 0x6A626F43."""
    return struct.unpack("<I", tag_bytes(tag))[0]


END_TAG = bytes(4)

# Control and resource tags handled alike by every build.
CNOT = "Cnot"
CCTR = "Cctr"
CEND = "Cend"
CTRG = "Ctrg"
ZRST = "Zrst"
STRM = "STRM"
COBJ = "Cobj"
CTIL = "Ctil"
CPTC = "Cptc"
CMAP = "Cmap"
CTUT = "Ctut"
CAPH = "Caph"
CBCK = "Cbck"
CHRZ = "Chrz"
CPLR = "Cplr"
CACT = "Cact"
CTXT = "Ctxt"
CWGR = "Cwgr"
ZSPL = "Zspl"

# "Cctr" parameters. The stream's filler records are "Cctr"s too, so they
# sit here, below both the stream and the control records.
CCTR_ARM_PLAY = 0
CCTR_COMPLETE = 1
CCTR_IGNORED = 2  # any other parameter: freed, nothing else

# Tags the programs choose by screen width: (640-wide, 320-wide). The
# other width's record is freed unread, so a mission made for every build
# carries both.
VARIANT_TAGS: dict[str, tuple[str, str]] = {
    "cockpit": ("Zcp2", "Zcp1"),
    "crosshair": ("2sig", "1sig"),
    "goal": ("2gol", "1gol"),
    "font": ("2fnt", "1fnt"),
    "laser": ("2laz", "1laz"),
}


def variant_tag(family: str, program: str) -> str:
    """The tag of `family` that `program` handles (the other is freed)."""
    if family not in VARIANT_TAGS:
        raise ValueError(f"unknown tag family {family!r}; known: {sorted(VARIANT_TAGS)}")
    if program not in BUILDS:
        raise ValueError(f"unknown program {program!r}; known: {sorted(BUILDS)}")
    wide, narrow = VARIANT_TAGS[family]
    return wide if is_wide(program) else narrow


def variant_tags(family: str) -> tuple[str, str]:
    """Both tags of a family, 640-wide first."""
    return VARIANT_TAGS[family]
