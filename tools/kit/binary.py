"""Little-endian packing with range checks, so a value that does not fit
its field is an error at write time rather than silently wrapped."""

from __future__ import annotations

import struct

I32_MIN = -(1 << 31)
I32_MAX = (1 << 31) - 1
U32_MAX = (1 << 32) - 1


def i32(value: int) -> bytes:
    if not I32_MIN <= value <= I32_MAX:
        raise ValueError(f"{value} does not fit a signed 32-bit word")
    return struct.pack("<i", value)


def u32(value: int) -> bytes:
    if not 0 <= value <= U32_MAX:
        raise ValueError(f"{value} does not fit an unsigned 32-bit word")
    return struct.pack("<I", value)


def read_i32(data: bytes, offset: int) -> int:
    if offset < 0 or offset + 4 > len(data):
        raise ValueError(f"no 32-bit word at offset {offset} of {len(data)} bytes")
    return struct.unpack_from("<i", data, offset)[0]


def read_u32(data: bytes, offset: int) -> int:
    if offset < 0 or offset + 4 > len(data):
        raise ValueError(f"no 32-bit word at offset {offset} of {len(data)} bytes")
    return struct.unpack_from("<I", data, offset)[0]


def wrap_i32(value: int) -> int:
    """The signed 32-bit value with the same low 32 bits."""
    value &= U32_MAX
    return value - (1 << 32) if value > I32_MAX else value


def pad_to(data: bytes, multiple: int) -> bytes:
    """data followed by zero bytes up to a whole multiple of `multiple`."""
    rest = len(data) % multiple
    return data if rest == 0 else data + bytes(multiple - rest)


def fixed(value: float | int) -> int:
    """A 16.16 fixed-point word (1.0 = 65536), rounded to nearest."""
    return wrap_check(round(value * 65536))


def wrap_check(value: int) -> int:
    if not I32_MIN <= value <= I32_MAX:
        raise ValueError(f"{value} does not fit a signed 32-bit word")
    return value
