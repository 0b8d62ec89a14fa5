"""The registry store: a text file in the .reg style.

    REGEDIT4

    [HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]
    "InstallDir"="C:\\\\BRASSLAR"
    "ModeNum"=dword:00000000
    "ModeList"=hex:80,02,00,00,...

One value per line: text in double quotes with \\\\ and \\" escapes, dword:
eight hex digits, hex: comma-separated bytes. Key paths and value names are
matched without regard to case. Blank lines and lines starting with ";"
are skipped. The reader also takes what the game writes back: the same
format with any spacing around "=", ":" and ",", and upper-case hex.
"""

from __future__ import annotations

import os
import re
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

REG_SZ = 1
REG_BINARY = 3
REG_DWORD = 4

HEADER = "REGEDIT4"
GAME_KEY = r"HKEY_LOCAL_MACHINE\Software\Corvane\Brasslark Vellicor"

RegValue = tuple[int, str | int | bytes]


class RegistryFormatError(ValueError):
    pass


@dataclass
class RegKey:
    path: str
    values: dict[str, tuple[str, RegValue]] = field(default_factory=dict)  # lower name -> (name, value)


@dataclass
class RegistryStore:
    keys: dict[str, RegKey] = field(default_factory=dict)  # lower path -> key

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
        lines = [HEADER, ""]
        for key in self.keys.values():
            lines.append(f"[{key.path}]")
            for name, value in key.values.values():
                lines.append(f"{_quote(name)}={_format_value(value)}")
            lines.append("")
        return "\n".join(lines)

    def save(self, path: str | os.PathLike[str]) -> None:
        """Writes the store atomically (a temporary file renamed over it)."""
        target = Path(path)
        target.parent.mkdir(parents=True, exist_ok=True)
        fd, tmp = tempfile.mkstemp(prefix=".registry.", dir=target.parent)
        try:
            with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
                f.write(self.dumps())
            os.chmod(tmp, 0o644)
            os.replace(tmp, target)
        except BaseException:
            os.unlink(tmp)
            raise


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


def _logical_lines(text: str) -> list[tuple[int, str]]:
    # A trailing backslash continues a hex list on the next line, as
    # registry exports do; one-line values never need it.
    out: list[tuple[int, str]] = []
    pending = ""
    start = 0
    for no, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if pending:
            line = pending + line
        else:
            start = no
        if line.endswith("\\") and "hex" in line.split("=", 1)[-1][:6]:
            pending = line[:-1]
            continue
        pending = ""
        out.append((start, line))
    if pending:
        out.append((start, pending))
    return out


def loads(text: str) -> RegistryStore:
    store = RegistryStore()
    text = text.lstrip("\ufeff")
    lines = [(n, l) for n, l in _logical_lines(text) if l and not l.startswith(";")]
    if not lines or lines[0][1] not in (HEADER, "Windows Registry Editor Version 5.00"):
        raise RegistryFormatError(f"the store must begin with {HEADER}")
    key: RegKey | None = None
    for no, line in lines[1:]:
        if line.startswith("["):
            if not line.endswith("]") or len(line) < 3:
                raise RegistryFormatError(f"line {no}: bad key line")
            key = store.key(line[1:-1].strip(), create=True)
            continue
        if key is None:
            raise RegistryFormatError(f"line {no}: value outside a key")
        name, rest = _unquote(line, no)
        rest = rest.lstrip()
        if not rest.startswith("="):
            raise RegistryFormatError(f"line {no}: expected '=' after the name")
        kind, value = _parse_value(rest[1:], no)
        key.values[name.lower()] = (name, (kind, value))
    return store


def load(path: str | os.PathLike[str]) -> RegistryStore:
    return loads(Path(path).read_text(encoding="utf-8"))
