"""The registry store: a text file in the .reg style.

    REGEDIT4

    [HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]
    "InstallDir"="C:\\\\BRASSLAR"
    "ModeNum"=dword:00000000
    "ModeList"=hex:80,02,00,00,...

One value per line: text in double quotes with \\\\ and \\" escapes, dword:
eight hex digits, hex: comma-separated bytes. Key paths and value names are
matched without regard to case; the last line of a name is its value.
Blank lines, lines starting with ";" and the header line are skipped, and
so, as the game reads the store, is every line before the first key line:
a store without the header reads as one with it. The reader also takes
what the game writes back: the same format with any spacing around "=",
":" and ",", and upper-case hex. The file's bytes are read as UTF-8 where
they are, and kept as they are where they are not, so a store is written
back byte for byte.

A store read from text is written back line for line: comments, blank
lines and the value kinds the game does not read (`hex(N):` data and
`"Name"=-` deletions) stay where they were, and only the lines of values
that changed are written anew, ending as the line before them does (CR LF
or LF). `save` writes as the game does (kit.storefile): under the store's
write lock it reads the store again and makes its changes over what
another writer left, keeps the file's owner, group and mode, writes a
linked store through its link, removes the temporary files of killed
writers and syncs the folder.
"""

from __future__ import annotations

import os
import re
import stat
from dataclasses import dataclass, field
from pathlib import Path

from kit.storefile import StoreWriteError, replace_store, store_lock

REG_SZ = 1
REG_BINARY = 3
REG_DWORD = 4

HEADER = "REGEDIT4"
HEADERS = (HEADER, "Windows Registry Editor Version 5.00")
STORE_MAX_BYTES = 1 << 20  # the game reads no larger store
# The store's bytes as text: UTF-8, and any other byte kept as it is.
ENCODING, ERRORS = "utf-8", "surrogateescape"
GAME_KEY = r"HKEY_LOCAL_MACHINE\Software\Corvane\Brasslark Vellicor"

RegValue = tuple[int, str | int | bytes]


class RegistryFormatError(ValueError):
    pass


@dataclass
class RegKey:
    path: str
    values: dict[str, tuple[str, RegValue]] = field(default_factory=dict)  # lower name -> (name, value)


@dataclass
class _Line:
    """A line of the text a store was read from: raw as it was, and what it
    holds (a key line's lower path; a value line's lower path, lower name
    and value as read)."""
    raw: str
    path: str | None = None
    name: str | None = None
    value: RegValue | None = None
    is_key: bool = False
    unterminated: bool = False  # continued where the text ends


@dataclass
class RegistryStore:
    keys: dict[str, RegKey] = field(default_factory=dict)  # lower path -> key
    lines: list[_Line] = field(default_factory=list)  # the text it was read from, if any
    source: str | None = field(default=None, repr=False)  # that text

    def key(self, path: str, create: bool = False) -> RegKey | None:
        k = self.keys.get(path.lower())
        if k is None and create:
            k = self.keys[path.lower()] = RegKey(path)
        return k

    def set(self, path: str, name: str, kind: int, value: str | int | bytes) -> None:
        _check_value(kind, value)
        key = self.key(path, create=True)
        assert key is not None
        key.values[name.lower()] = (name, (kind, value))

    def set_string(self, path: str, name: str, text: str) -> None:
        self.set(path, name, REG_SZ, text)

    def set_dword(self, path: str, name: str, value: int) -> None:
        self.set(path, name, REG_DWORD, value & 0xFFFFFFFF)

    def set_binary(self, path: str, name: str, data: bytes) -> None:
        self.set(path, name, REG_BINARY, bytes(data))

    def get(self, path: str, name: str) -> RegValue | None:
        key = self.key(path)
        if key is None:
            return None
        entry = key.values.get(name.lower())
        return None if entry is None else entry[1]

    def get_binary(self, path: str, name: str) -> bytes | None:
        v = self.get(path, name)
        return v[1] if v is not None and v[0] == REG_BINARY else None  # type: ignore[return-value]

    def get_dword(self, path: str, name: str) -> int | None:
        v = self.get(path, name)
        return v[1] if v is not None and v[0] == REG_DWORD else None  # type: ignore[return-value]

    def get_string(self, path: str, name: str) -> str | None:
        v = self.get(path, name)
        return v[1] if v is not None and v[0] == REG_SZ else None  # type: ignore[return-value]

    def dumps(self) -> str:
        if self.lines:
            return _dumps_over(self, self.lines)
        lines = [HEADER, ""]
        for key in self.keys.values():
            lines.append(f"[{key.path}]")
            for name, value in key.values.values():
                lines.append(f"{_quote(name)}={_format_value(value)}")
            lines.append("")
        return "\n".join(lines)

    def save(self, path: str | os.PathLike[str]) -> None:
        """Writes the store as the game writes it back: under the store's
        write lock, a store read from text is read again and its changes
        are made over what the file holds now (a store made anew replaces
        it whole); the new text goes to a temporary file of the old one's
        owner, group and mode, renamed over it (a link is written through).
        StoreWriteError when it cannot be written."""
        target = Path(os.path.realpath(path))
        target.parent.mkdir(parents=True, exist_ok=True)
        with store_lock(target):
            store = self
            if self.lines and os.path.lexists(target):
                now = _read_text(target)
                if now != self.source:
                    store = loads(now)
                    self._change(store)
            data = store.dumps().encode(ENCODING, ERRORS)
            if len(data) > STORE_MAX_BYTES:
                raise StoreWriteError(f"the store {target} cannot be written: it would grow to {len(data)} bytes, "
                                      f"past 1 MiB")
            replace_store(target, data)
        written = loads(data.decode(ENCODING, ERRORS))
        self.keys, self.lines, self.source = written.keys, written.lines, written.source

    def _change(self, other: RegistryStore) -> None:
        """Makes in other the changes made here since the text was read:
        values set or taken out, keys made or taken out."""
        read = {(line.path, line.name): line.value for line in self.lines if line.name is not None}
        read_keys = {line.path for line in self.lines if line.is_key}
        for lower_path, key in self.keys.items():
            if lower_path not in read_keys:
                other.key(key.path, create=True)
            for lower, (name, value) in key.values.items():
                if read.get((lower_path, lower)) != value:
                    other.set(key.path, name, *value)
        for lower_path, lower in read:
            kept = self.keys.get(lower_path)
            if (kept is None or lower not in kept.values) and lower_path in other.keys:
                other.keys[lower_path].values.pop(lower, None)
        for lower_path in read_keys - self.keys.keys():
            other.keys.pop(lower_path or "", None)


def _check_value(kind: int, value: object) -> None:
    if kind == REG_SZ and isinstance(value, str) and "\n" not in value and "\0" not in value:
        return
    if kind == REG_DWORD and isinstance(value, int) and 0 <= value <= 0xFFFFFFFF:
        return
    if kind == REG_BINARY and isinstance(value, (bytes, bytearray)):
        return
    raise ValueError(f"bad registry value {value!r} of type {kind}")


def _quote(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _format_value(value: RegValue) -> str:
    kind, data = value
    if kind == REG_SZ:
        return _quote(data)  # type: ignore[arg-type]
    if kind == REG_DWORD:
        return f"dword:{data:08x}"
    return "hex:" + ",".join(f"{b:02x}" for b in data)  # type: ignore[union-attr]


def _unquote(text: str, line_no: int) -> tuple[str, str]:
    """Parses a quoted string at the start of text; returns it and the rest."""
    if not text.startswith('"'):
        raise RegistryFormatError(f"line {line_no}: expected a quoted name or text")
    out = []
    i = 1
    while i < len(text):
        ch = text[i]
        if ch == "\\":
            if i + 1 >= len(text) or text[i + 1] not in '\\"':
                raise RegistryFormatError(f"line {line_no}: bad escape in {text!r}")
            out.append(text[i + 1])
            i += 2
        elif ch == '"':
            return "".join(out), text[i + 1 :]
        else:
            out.append(ch)
            i += 1
    raise RegistryFormatError(f"line {line_no}: unterminated text")


_DWORD = re.compile(r"dword\s*:\s*([0-9a-fA-F]{1,8})\s*$")
_HEX = re.compile(r"hex\s*:\s*(.*)$", re.S)


def _parse_value(text: str, line_no: int) -> RegValue:
    text = text.strip()
    if text.startswith('"'):
        value, rest = _unquote(text, line_no)
        if rest.strip():
            raise RegistryFormatError(f"line {line_no}: text after the value")
        return REG_SZ, value
    m = _DWORD.match(text)
    if m:
        return REG_DWORD, int(m.group(1), 16)
    m = _HEX.match(text)
    if m:
        body = m.group(1).strip()
        if not body:
            return REG_BINARY, b""
        parts = [p.strip() for p in body.split(",")]
        if not all(re.fullmatch(r"[0-9a-fA-F]{1,2}", p) for p in parts):
            raise RegistryFormatError(f"line {line_no}: bad hex bytes")
        return REG_BINARY, bytes(int(p, 16) for p in parts)
    raise RegistryFormatError(f"line {line_no}: unknown value {text[:40]!r}")


# Value kinds the game does not read, kept as they are: other typed data
# ("hex(2):", "hex(7):") and a deletion ("-").
_KEPT_VALUE = re.compile(r"(hex\s*\(\s*[0-9a-fA-F]{1,8}\s*\)\s*:.*|-)$", re.S)


def _continues(line: str, continuing: bool) -> bool:
    """Whether a trailing backslash continues hex data ("Name"=hex: or
    hex(N):) on the next line, as registry exports write long values."""
    if not line.endswith("\\"):
        return False
    _, equals, value = line.partition("=")
    return continuing or (bool(equals) and value.lstrip(" \t").startswith("hex"))


def _logical_lines(text: str) -> list[tuple[int, str, str, bool]]:
    """(first line number, the line stripped with its continuations joined,
    the raw lines, whether the text ends while it is still continued)."""
    out: list[tuple[int, str, str, bool]] = []
    pending = ""
    raws: list[str] = []
    start = 0
    physical = text.split("\n")
    if physical and physical[-1] == "":
        physical.pop()
    for no, raw in enumerate(physical, 1):
        if not raws:
            start = no
        line = pending + raw.strip()
        if _continues(line, bool(raws)):
            raws.append(raw)
            pending = line[:-1]
            continue
        raws.append(raw)
        out.append((start, line, "\n".join(raws), False))
        pending, raws = "", []
    if raws:
        out.append((start, pending, "\n".join(raws), True))
    return out


def loads(text: str) -> RegistryStore:
    """The store a text holds, by the game's rule: every line before the
    first key line is skipped (the header, which may be left out, and
    whatever else stands there), and so is a header line anywhere."""
    store = RegistryStore(source=text)
    key: RegKey | None = None
    for no, line, raw, open_end in _logical_lines(text):
        store.lines.append(_read_line(store, key, no, line, raw))
        store.lines[-1].unterminated = open_end
        if store.lines[-1].is_key:
            key = store.key(store.lines[-1].path or "")
    return store


def _read_line(store: RegistryStore, key: RegKey | None, no: int, line: str, raw: str) -> _Line:
    if not line or line.startswith(";") or line in HEADERS or (key is None and not line.startswith("[")):
        return _Line(raw)
    if line.startswith("["):
        if not line.endswith("]") or len(line) < 3:
            raise RegistryFormatError(f"line {no}: bad key line")
        path = line[1:-1].strip()
        store.key(path, create=True)
        return _Line(raw, path.lower(), is_key=True)
    assert key is not None
    name, rest = _unquote(line, no)
    rest = rest.lstrip()
    if not rest.startswith("="):
        raise RegistryFormatError(f"line {no}: expected '=' after the name")
    if _KEPT_VALUE.match(rest[1:].strip()):
        return _Line(raw, key.path.lower())
    value = _parse_value(rest[1:], no)
    for earlier in store.lines:  # an earlier line of the name no longer counts
        if earlier.path == key.path.lower() and earlier.name == name.lower():
            earlier.name = earlier.value = None
    key.values[name.lower()] = (name, value)
    return _Line(raw, key.path.lower(), name.lower(), value)


def _dumps_over(store: RegistryStore, lines: list[_Line]) -> str:
    """The text a store was read from with its changes: each value line as
    it was while its value stands, written anew when it changed, left out
    when the value (or its key) is gone; new values after their key's last
    value line, new keys at the end. A line written anew ends as the line
    before it does (CR LF or LF)."""
    out: list[str] = []
    written: set[tuple[str, str]] = set()
    end_of_key: dict[str, int] = {}  # lower path -> where its new values go
    open_end = -1  # where a line still continued at the end of the text ends
    for line in lines:
        key = store.keys.get(line.path) if line.path is not None else None
        if line.path is not None and key is None:
            continue
        if line.name is not None and key is not None:
            entry = key.values.get(line.name)
            if entry is None:
                continue
            written.add((line.path or "", line.name))
            out.append(line.raw if entry[1] == line.value else
                       f"{_quote(entry[0])}={_format_value(entry[1])}{_ending_after(out)}")
        else:
            out.append(line.raw)
        if line.unterminated:
            open_end = len(out)
        if line.path is not None:
            end_of_key[line.path] = len(out)
    new_keys: list[str] = []
    inserts: list[tuple[int, list[str]]] = []
    for path, key in store.keys.items():
        new = [f"{_quote(n)}={_format_value(v)}" for lower, (n, v) in key.values.items() if (path, lower) not in written]
        if path in end_of_key:
            inserts.append((end_of_key[path], new))
        else:
            new_keys += ["", f"[{key.path}]", *new]
    for at, new in sorted(inserts, key=lambda i: i[0], reverse=True):
        # A blank line ends a value continued past the end before new lines.
        end = _ending_after(out[:at])
        out[at:at] = [line + end for line in ([""] + new if new and at == open_end else new)]
    if new_keys and open_end == len(out):
        new_keys.insert(0, "")
    end = _ending_after(out)
    return "".join(line + "\n" for line in out + [line + end for line in new_keys])


def _ending_after(lines: list[str]) -> str:
    """What ends a line that follows these, besides its LF: the CR of the
    last of them, if it has one."""
    return "\r" if lines and lines[-1].endswith("\r") else ""


def _read_text(path: str | os.PathLike[str]) -> str:
    """The store's text, read as the game reads the file: only a regular
    file of at most STORE_MAX_BYTES (a FIFO or device in its place is
    refused, not waited on)."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode):
            raise RegistryFormatError("it is not a regular file")
        if info.st_size > STORE_MAX_BYTES:
            raise RegistryFormatError(f"it is larger than {STORE_MAX_BYTES} bytes")
        os.set_blocking(fd, True)
        with os.fdopen(fd, "rb", closefd=False) as f:
            data = f.read(STORE_MAX_BYTES + 1)
    finally:
        os.close(fd)
    if len(data) > STORE_MAX_BYTES:
        raise RegistryFormatError(f"it is larger than {STORE_MAX_BYTES} bytes")
    return data.decode(ENCODING, ERRORS)


def load(path: str | os.PathLike[str]) -> RegistryStore:
    """Reads a store as the game does (see _read_text)."""
    return loads(_read_text(path))
