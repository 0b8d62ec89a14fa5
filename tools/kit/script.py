"""Mission scripts: the postfix language of the record scripts.

`script_bytes` turns a script written here into the bytes a record
carries. Four operators are single bytes of the Mac OS Roman set; they may
be written as the Unicode signs or with the constants below:
    NE "≠" 0xAD   LE "≤" 0xB2   GE "≥" 0xB3   RANDOM "®" 0xA8

`script_eval` is a model of the game's interpreter for test expectations.
Where the game leaves a limit open, this model makes the choices listed in
`ScriptVars` and `script_eval`; tests of the real programs should not lean
on those corners.
"""

from __future__ import annotations

from dataclasses import dataclass, field

from kit.binary import wrap_i32

NE = "\u2260"
LE = "\u2264"
GE = "\u2265"
RANDOM = "\u00ae"

_SIGN_BYTES = {NE: 0xAD, LE: 0xB2, GE: 0xB3, RANDOM: 0xA8}

SCRIPT_VAR_SLOTS = 40
SCRIPT_LOCALS = 100
SCRIPT_RANDOM_COUNT = 32
SCRIPT_STACK_DEPTH = 20
OBJECTIVE_FLAGS = 128
UNBOUND_SLOT = 35
PERSISTENT_SLOTS = 26

VAR_DIFFICULTY = 2
VAR_RESTART_POSITION = 3
VAR_MISSION_RESULT = 4
VAR_CONFIG_RECORD = 5
VAR_OBJECTIVES_REACHED = 16
VAR_OBJECTIVES_REQUIRED = 17
VAR_LAST_ITEM = 19
VAR_CONTROL_DEVICE = 20
VAR_PERIODIC_MESSAGE = 23
VAR_RADAR_JAM = 24
VAR_CLOCK = 26
VAR_END_COUNTDOWN = 39

# Script index of slot 26..39 through the second window (slot + 24).
ALIAS_OFFSET = 24
LOCAL_BASE = 100

WHITE_SPACE = frozenset((9, 10, 11, 12, 13, 32))


def script_bytes(text: str | bytes) -> bytes:
    """The script as record bytes, without its terminating zero byte."""
    if isinstance(text, (bytes, bytearray)):
        raw = bytes(text)
    else:
        out = bytearray()
        for ch in text:
            if ch in _SIGN_BYTES:
                out.append(_SIGN_BYTES[ch])
            elif ord(ch) < 0x80:
                out.append(ord(ch))
            else:
                raise ValueError(f"character {ch!r} has no script byte")
        raw = bytes(out)
    if 0 in raw:
        raise ValueError("a script cannot hold a zero byte (it ends the text)")
    return raw


@dataclass
class ScriptVars:
    """The variables a script reaches, modelled on the game's table.

    slots: the 40 slots (0-25 persistent, 26-39 game values). Slot 35 is
    bound to nothing: it reads 0 and ignores stores (the model's choice).
    """

    slots: list[int] = field(default_factory=lambda: [0] * SCRIPT_VAR_SLOTS)
    locals: list[int] = field(default_factory=lambda: [0] * SCRIPT_LOCALS)
    random: list[int] = field(default_factory=lambda: [0] * SCRIPT_RANDOM_COUNT)
    objective_flags: list[int] = field(default_factory=lambda: [0] * OBJECTIVE_FLAGS)

    def _locate(self, index: int) -> tuple[list[int], int] | None:
        # 0..49 name slot i, 50..99 slot i - 24, 100.. local i - 100; of
        # those only slots 0..39 and locals 0..99 exist.
        if 0 <= index < 50:
            slot = index
        elif 50 <= index < LOCAL_BASE:
            slot = index - ALIAS_OFFSET
        elif LOCAL_BASE <= index < LOCAL_BASE + SCRIPT_LOCALS:
            return self.locals, index - LOCAL_BASE
        else:
            return None
        if slot >= SCRIPT_VAR_SLOTS or slot == UNBOUND_SLOT:
            return None
        return self.slots, slot

    def get(self, index: int) -> int:
        """Read by script index; an invalid index reads 0."""
        where = self._locate(index)
        return 0 if where is None else where[0][where[1]]

    def put(self, index: int, value: int) -> None:
        """Store by script index; an invalid index stores nothing."""
        where = self._locate(index)
        if where is not None:
            where[0][where[1]] = wrap_i32(value)

    def objective(self, index: int) -> int:
        return self.objective_flags[index] if 0 <= index < OBJECTIVE_FLAGS else 0

    def random_number(self, x: int) -> int:
        # x mod 32 for x >= 0; a negative operand is taken modulo 32 upward.
        return self.random[x % SCRIPT_RANDOM_COUNT]


class _Stack:
    def __init__(self) -> None:
        self.items = [1]

    def push(self, value: int) -> None:
        # A push beyond the depth is dropped (the model's choice).
        if len(self.items) < SCRIPT_STACK_DEPTH:
            self.items.append(wrap_i32(value))

    def pop(self) -> int:
        return self.items.pop() if self.items else 0


def _trunc_div(a: int, b: int) -> int:
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def _binary(op: int, a: int, b: int) -> int | None:
    if op == 0x2B:
        return a + b
    if op == 0x2D:
        return a - b
    if op == 0x2A:
        return a * b
    if op == 0x2F:
        return 0 if b == 0 else _trunc_div(a, b)
    if op == 0x25:
        return 0 if b == 0 else a - b * _trunc_div(a, b)
    if op == 0x3D:
        return int(a == b)
    if op == 0xAD:
        return int(a != b)
    if op == 0x3C:
        return int(a < b)
    if op == 0x3E:
        return int(a > b)
    if op == 0xB2:
        return int(a <= b)
    if op == 0xB3:
        return int(a >= b)
    if op == 0x26:
        return int(a != 0 and b != 0)
    if op == 0x7C:
        return int(a != 0 or b != 0)
    return None


_BINARY_OPS = frozenset(b"+-*/%=<>&|") | {0xAD, 0xB2, 0xB3}


def _leading_decimal(text: bytes, start: int) -> int:
    value = 0
    i = start
    while i < len(text) and 0x30 <= text[i] <= 0x39:
        value = (value * 10 + text[i] - 0x30) & 0xFFFFFFFF
        i += 1
    return value


def _skip_block(text: bytes, pos: int) -> int:
    """pos is just after a '{'; returns the position after the token that
    holds the matching '}' (or the end of the text)."""
    depth = 1
    while pos < len(text):
        byte = text[pos]
        pos += 1
        if byte == 0x7B:
            depth += 1
        elif byte == 0x7D:
            depth -= 1
            if depth == 0:
                while pos < len(text) and text[pos] not in WHITE_SPACE:
                    pos += 1
                return pos
    return pos


def script_eval(text: str | bytes, argument: int = 0, variables: ScriptVars | None = None) -> int:
    """Runs a script as the game does; returns its signed 32-bit result."""
    raw = script_bytes(text) if isinstance(text, str) else bytes(text).split(b"\0", 1)[0]
    vars_ = variables if variables is not None else ScriptVars()
    stack = _Stack()
    pos = 0
    while True:
        while pos < len(raw) and raw[pos] in WHITE_SPACE:
            pos += 1
        if pos >= len(raw):
            break
        start = pos
        while pos < len(raw) and raw[pos] not in WHITE_SPACE:
            pos += 1
        op = raw[start]
        if 0x30 <= op <= 0x39:
            stack.push(_leading_decimal(raw, start))
        elif op in _BINARY_OPS:
            b = stack.pop()
            a = stack.pop()
            stack.push(_binary(op, a, b))  # type: ignore[arg-type]
        elif op == 0x7E:  # ~
            stack.push(int(stack.pop() == 0))
        elif op == 0x3F:  # ?
            stack.push(argument)
        elif op == 0x40:  # @
            stack.push(vars_.get(stack.pop()))
        elif op == 0x21:  # !
            index = stack.pop()
            value = stack.pop()
            keep = index == VAR_OBJECTIVES_REACHED and vars_.get(VAR_RESTART_POSITION) != 0 and value == 0
            if not keep:
                vars_.put(index, value)
        elif op == 0x24:  # $
            stack.push(vars_.objective(stack.pop()))
        elif op == 0xA8:
            stack.push(vars_.random_number(stack.pop()))
        elif op == 0x23:  # #
            b = stack.pop()
            a = stack.pop()
            if a == 0:
                return b
        elif op == 0x7B:  # {
            if stack.pop() == 0:
                pos = _skip_block(raw, start + 1)
    return stack.items[-1] if stack.items else 0


def script_test(text: str | bytes, variables: ScriptVars | None = None) -> bool:
    """The load condition: holds when the script yields nonzero."""
    return script_eval(text, 0, variables) != 0
