"""`PlayerVars`: the 144-byte registry value of 36 signed little-endian
ints. Ints 5-30 are script variables 0-25; 31-35 the restart data."""

from __future__ import annotations

import struct

PLAYER_VARS_INTS = 36
PLAYER_VARS_BYTES = 144
SCRIPT_VAR_BASE = 5
INT_RESTART_SHIELDS = 31
INT_RESTART_THRUST = 32
INT_RESTART_LASERS = 33
INT_RESTART_MISSILE_TYPE = 34
INT_RESTART_MISSILE_COUNT = 35


def var_int(var: int) -> int:
    """The int that holds persistent script variable var (0-25)."""
    if not 0 <= var <= 25:
        raise ValueError(f"script variable {var} is not persistent")
    return SCRIPT_VAR_BASE + var


def default_player_vars() -> list[int]:
    ints = [0] * PLAYER_VARS_INTS
    ints[var_int(5)] = 1  # VAR_CONFIG_RECORD: the first record of both files
    return ints


def encode_player_vars(ints: list[int]) -> bytes:
    if len(ints) != PLAYER_VARS_INTS:
        raise ValueError(f"PlayerVars holds {PLAYER_VARS_INTS} ints")
    return struct.pack(f"<{PLAYER_VARS_INTS}i", *ints)


def decode_player_vars(data: bytes) -> list[int]:
    if len(data) != PLAYER_VARS_BYTES:
        raise ValueError(f"PlayerVars is {PLAYER_VARS_BYTES} bytes, not {len(data)}")
    return list(struct.unpack(f"<{PLAYER_VARS_INTS}i", data))
