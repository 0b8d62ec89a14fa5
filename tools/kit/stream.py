"""The mission record stream ("MISSION.TMP").

A record on disk is a 16-byte header (tag, whole length, parameter, read
time) and a body: dispatch time, expiry, size word, then three scripts
(unload, load condition, load action), each as a byte count followed by
that many bytes, and the payload. Each script's count includes its
terminating zero byte, so the game's reader finds the text's end inside
the counted bytes. Records follow each other with no padding and may
straddle the file's 2048-byte blocks; a zero tag ends the stream, and the
file is padded with zero bytes to whole blocks (the game never reads a
trailing part block).
"""

from __future__ import annotations

from dataclasses import dataclass, field

from kit.binary import i32, pad_to, read_i32, read_u32, u32
from kit.script import script_bytes
from kit.tags import CCTR, CCTR_IGNORED, END_TAG, tag_bytes

FILE_BLOCK_BYTES = 2048
RECORD_HEADER_BYTES = 16
# dispatch time, expiry, size word
BODY_HEAD_BYTES = 12
# The smallest well-formed record: three empty scripts, each one zero byte.
MIN_RECORD_BYTES = RECORD_HEADER_BYTES + BODY_HEAD_BYTES + 3 * 4 + 3

Script = str | bytes


def frame_script(text: Script) -> bytes:
    raw = script_bytes(text) + b"\0"
    return u32(len(raw)) + raw


@dataclass
class Record:
    """One stream record as the front end writes it.

    Times are `CoursePosition` words (16.16). `raw_body` replaces the whole
    framed body (for deliberately malformed records); `length` overrides
    the header's length word.
    """

    tag: str | bytes
    param: int = 0
    read_time: int = 0
    dispatch: int = 0
    expiry: int = 0
    size_word: int = 0
    unload: Script = b""
    condition: Script = b""
    action: Script = b""
    payload: bytes = b""
    raw_body: bytes | None = None
    length: int | None = None
    note: str = field(default="", compare=False)

    def body(self) -> bytes:
        if self.raw_body is not None:
            return self.raw_body
        return (
            i32(self.dispatch)
            + i32(self.expiry)
            + i32(self.size_word)
            + frame_script(self.unload)
            + frame_script(self.condition)
            + frame_script(self.action)
            + bytes(self.payload)
        )

    def encode(self) -> bytes:
        body = self.body()
        length = RECORD_HEADER_BYTES + len(body) if self.length is None else self.length
        return tag_bytes(self.tag) + u32(length) + i32(self.param) + i32(self.read_time) + body


def variant_records(family: str, **fields: object) -> list[Record]:
    """The same record under both tags of a width-dependent family ("font"
    gives "2fnt" and "1fnt"), so one stream serves every build: each build
    frees the record it does not handle."""
    from kit.tags import variant_tags

    return [Record(tag, **fields) for tag in variant_tags(family)]  # type: ignore[arg-type]


def end_record() -> bytes:
    """The zero-tag header that ends the stream."""
    return END_TAG + u32(RECORD_HEADER_BYTES) + i32(0) + i32(0)


def encode_records(records: list[Record], end: bool = True) -> bytes:
    """The records back to back, then the end header, unpadded."""
    data = b"".join(r.encode() for r in records)
    return data + end_record() if end else data


def encode_stream(records: list[Record], end: bool = True) -> bytes:
    """The whole "MISSION.TMP": records, end header, zero padding to blocks."""
    return pad_to(encode_records(records, end), FILE_BLOCK_BYTES)


def record_offsets(records: list[Record]) -> list[int]:
    """Byte offset in the stream of each record's header."""
    offsets = []
    pos = 0
    for r in records:
        offsets.append(pos)
        pos += len(r.encode())
    return offsets


def filler_record(total_bytes: int, **fields: object) -> Record:
    """A record of exactly total_bytes that does nothing when dispatched
    (a "Cctr" whose parameter is neither 0 nor 1), to place the next
    record at a chosen offset."""
    if total_bytes < MIN_RECORD_BYTES:
        raise ValueError(f"a record has at least {MIN_RECORD_BYTES} bytes")
    base = Record(CCTR, param=CCTR_IGNORED, **fields)  # type: ignore[arg-type]
    base.payload = bytes(total_bytes - len(base.encode()))
    return base


@dataclass
class ParsedRecord:
    offset: int
    tag: bytes
    length: int
    param: int
    read_time: int
    dispatch: int
    expiry: int
    size_word: int
    unload: bytes
    condition: bytes
    action: bytes
    payload: bytes


def _script_at(body: bytes, pos: int) -> tuple[bytes, int]:
    count = read_u32(body, pos)
    pos += 4
    if pos + count > len(body):
        raise ValueError(f"script of {count} bytes runs past the body")
    text = body[pos : pos + count]
    if b"\0" not in text:
        raise ValueError("script without its zero byte")
    return text.split(b"\0", 1)[0], pos + count


def parse_record(data: bytes, offset: int) -> ParsedRecord | None:
    """The record at offset, or None at the end tag. Raises ValueError on
    a malformed record."""
    if offset + RECORD_HEADER_BYTES > len(data):
        raise ValueError(f"header at {offset} runs past the data")
    tag = data[offset : offset + 4]
    if tag == END_TAG:
        return None
    length = read_u32(data, offset + 4)
    if length < MIN_RECORD_BYTES - 3 or offset + length > len(data):
        raise ValueError(f"record at {offset} has a bad length {length}")
    body = data[offset + RECORD_HEADER_BYTES : offset + length]
    unload, pos = _script_at(body, BODY_HEAD_BYTES)
    condition, pos = _script_at(body, pos)
    action, pos = _script_at(body, pos)
    return ParsedRecord(
        offset, tag, length, read_i32(data, offset + 8), read_i32(data, offset + 12),
        read_i32(body, 0), read_i32(body, 4), read_i32(body, 8),
        unload, condition, action, body[pos:],
    )


def parse_stream(data: bytes) -> list[ParsedRecord]:
    """Frames a stream file as the game would: whole blocks only, records
    until the end tag."""
    usable = data[: len(data) // FILE_BLOCK_BYTES * FILE_BLOCK_BYTES]
    out = []
    pos = 0
    while True:
        rec = parse_record(usable, pos)
        if rec is None:
            return out
        out.append(rec)
        pos += rec.length
