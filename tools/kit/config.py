"""The option-string file "BRASSLAR.CFG": a 24-byte head the game skips,
then 96-byte records numbered from 1 (record n at byte 96 n - 72), each
beginning with its 80-byte option string (text up to the first zero byte,
or all 80 bytes). The remaining 16 bytes of a record hold a label here;
the game does not read them."""

from __future__ import annotations

from dataclasses import dataclass

from kit.binary import u32

CONFIG_HEAD_BYTES = 24
CONFIG_RECORD_BYTES = 96
OPTION_STRING_BYTES = 80
LABEL_BYTES = 16
MAX_OPTION_WORDS = 15
CONFIG_MAGIC = b"Brasslark options\0"


def config_record_offset(n: int) -> int:
    if n < 1:
        raise ValueError("configuration records are numbered from 1")
    return CONFIG_RECORD_BYTES * n - 72


@dataclass
class ConfigRecord:
    option_string: str
    label: str = ""


def option_string(words: list[str]) -> str:
    """Words joined by single spaces, as the game splits them."""
    for w in words:
        if not w or " " in w or "\0" in w:
            raise ValueError(f"option word {w!r} must be non-empty without spaces")
    if len(words) > MAX_OPTION_WORDS:
        raise ValueError(f"at most {MAX_OPTION_WORDS} option words")
    return " ".join(words)


def _record_bytes(rec: ConfigRecord) -> bytes:
    text = rec.option_string.encode("ascii")
    if len(text) > OPTION_STRING_BYTES or b"\0" in text:
        raise ValueError(f"option string {rec.option_string!r} exceeds {OPTION_STRING_BYTES} bytes")
    label = rec.label.encode("ascii")[: LABEL_BYTES - 1]
    return text.ljust(OPTION_STRING_BYTES, b"\0") + label.ljust(LABEL_BYTES, b"\0")


def encode_config(records: list[ConfigRecord]) -> bytes:
    head = CONFIG_MAGIC + bytes(CONFIG_HEAD_BYTES - 4 - len(CONFIG_MAGIC)) + u32(len(records))
    return head + b"".join(_record_bytes(r) for r in records)


def read_option_string(data: bytes, n: int) -> str:
    """Record n's option string as the game reads it."""
    off = config_record_offset(n)
    raw = data[off : off + OPTION_STRING_BYTES]
    return raw.split(b"\0", 1)[0].decode("ascii")
