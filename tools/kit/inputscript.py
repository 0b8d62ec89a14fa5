"""Input scripts for the headless platform (BL_INPUT): one timed event per
line, '#' comments, blank lines ignored. The first word is the timer tick
(16 ms periods from the start of the periodic timer) at which the event is
delivered, before that tick's timer work:

    T key down|up|repeat|tap NAME
    T mouse move X Y
    T mouse down|up left|right
    T joystick [N] connect [XMIN XMAX YMIN YMAX [ZMIN ZMAX]]
    T joystick [N] disconnect
    T joystick [N] move X Y [Z]
    T joystick [N] buttons MASK
    T activate | T deactivate | T close

N (1..4, 1 when left out) is the socket of a joystick: the game reads the
stick plugged in first, and when that one is pulled out, the next one
present.

A game program's mouse positions are places on the cursor's 640 x 480
screen, (320, 240) its centre, whatever the program's display mode; a
dialog's are its client coordinates (docs/FRONTEND.md).

`InputScript` builds such a script with every name and number checked;
`parse_input_script` checks a script written by hand.
"""

from __future__ import annotations

from dataclasses import dataclass, field

KEY_NAMES: tuple[str, ...] = (
    tuple(chr(c) for c in range(ord("A"), ord("Z") + 1))
    + tuple(str(d) for d in range(10))
    + ("Enter", "Esc", "Space", "Backspace", "Tab", "Left", "Right", "Up", "Down",
       "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "Pause")
    + tuple(f"F{n}" for n in range(1, 13))
    + ("Minus", "Equals", "Comma", "Period", "Slash", "Semicolon", "Apostrophe", "Grave",
       "LeftBracket", "RightBracket", "Backslash", "Insert", "Delete", "Home", "End",
       "PageUp", "PageDown")
    + tuple(f"Kp{d}" for d in range(10))
    + ("KpEnter", "KpPlus", "KpMinus", "KpMultiply", "KpDivide", "KpPeriod",
       "CapsLock", "NumLock", "ScrollLock", "PrintScreen")
)
KEY_ALIASES = {"shift": "LShift", "ctrl": "LCtrl", "alt": "LAlt"}
_KEYS_BY_LOWER = {k.lower(): k for k in KEY_NAMES}

KEY_ACTIONS = ("down", "up", "repeat", "tap")
MOUSE_BUTTONS = ("left", "right")
JOYSTICK_SOCKETS = 4
AXIS_MAX = 0xFFFFFFFF
TICK_MAX = 0xFFFFFFFF


class InputScriptError(ValueError):
    pass


def key_name(name: str) -> str:
    """The key's name as listed (case-insensitive; Shift, Ctrl and Alt are
    the left-hand keys)."""
    low = name.lower()
    if low in KEY_ALIASES:
        return KEY_ALIASES[low]
    if low not in _KEYS_BY_LOWER:
        raise InputScriptError(f"unknown key name {name!r}")
    return _KEYS_BY_LOWER[low]


def _tick(t: int) -> int:
    if not isinstance(t, int) or isinstance(t, bool) or not 0 <= t <= TICK_MAX:
        raise InputScriptError(f"bad tick {t!r}")
    return t


def _int(v: object, what: str, lo: int, hi: int) -> int:
    if not isinstance(v, int) or isinstance(v, bool) or not lo <= v <= hi:
        raise InputScriptError(f"bad {what} {v!r} (expected {lo}..{hi})")
    return v


@dataclass
class InputScript:
    events: list[tuple[int, str]] = field(default_factory=list)

    def _add(self, t: int, text: str) -> InputScript:
        self.events.append((_tick(t), text))
        return self

    def key(self, t: int, action: str, name: str) -> InputScript:
        if action not in KEY_ACTIONS:
            raise InputScriptError(f"unknown key action {action!r}")
        if action == "tap":
            _tick(t + 1)
        return self._add(t, f"key {action} {key_name(name)}")

    def key_down(self, t: int, name: str) -> InputScript:
        return self.key(t, "down", name)

    def key_up(self, t: int, name: str) -> InputScript:
        return self.key(t, "up", name)

    def key_repeat(self, t: int, name: str) -> InputScript:
        return self.key(t, "repeat", name)

    def key_tap(self, t: int, name: str) -> InputScript:
        return self.key(t, "tap", name)

    def mouse_move(self, t: int, x: int, y: int) -> InputScript:
        _int(x, "mouse x", -(1 << 31), (1 << 31) - 1)
        _int(y, "mouse y", -(1 << 31), (1 << 31) - 1)
        return self._add(t, f"mouse move {x} {y}")

    def mouse_button(self, t: int, action: str, button: str) -> InputScript:
        if action not in ("down", "up") or button not in MOUSE_BUTTONS:
            raise InputScriptError(f"bad mouse event {action} {button}")
        return self._add(t, f"mouse {action} {button}")

    def mouse_down(self, t: int, button: str) -> InputScript:
        return self.mouse_button(t, "down", button)

    def mouse_up(self, t: int, button: str) -> InputScript:
        return self.mouse_button(t, "up", button)

    def _joystick(self, t: int, stick: int, text: str) -> InputScript:
        _int(stick, "joystick socket", 1, JOYSTICK_SOCKETS)
        return self._add(t, f"joystick {text}" if stick == 1 else f"joystick {stick} {text}")

    def joystick_connect(self, t: int, ranges: tuple[int, ...] = (), stick: int = 1) -> InputScript:
        if len(ranges) not in (0, 4, 6):
            raise InputScriptError("joystick ranges: none, x and y, or x, y and z (min max each)")
        for v in ranges:
            _int(v, "joystick range", 0, AXIS_MAX)
        for lo, hi in zip(ranges[::2], ranges[1::2]):
            if lo > hi:
                raise InputScriptError(f"joystick range {lo}..{hi} is reversed")
        words = " ".join(str(v) for v in ranges)
        return self._joystick(t, stick, f"connect {words}".rstrip())

    def joystick_disconnect(self, t: int, stick: int = 1) -> InputScript:
        return self._joystick(t, stick, "disconnect")

    def joystick_move(self, t: int, x: int, y: int, z: int | None = None, stick: int = 1) -> InputScript:
        axes = (x, y) if z is None else (x, y, z)
        for v in axes:
            _int(v, "joystick position", 0, AXIS_MAX)
        return self._joystick(t, stick, "move " + " ".join(str(v) for v in axes))

    def joystick_buttons(self, t: int, mask: int, stick: int = 1) -> InputScript:
        _int(mask, "button mask", 0, 0xFFFFFFFF)
        return self._joystick(t, stick, f"buttons {mask}")

    def activate(self, t: int) -> InputScript:
        return self._add(t, "activate")

    def deactivate(self, t: int) -> InputScript:
        return self._add(t, "deactivate")

    def close(self, t: int) -> InputScript:
        return self._add(t, "close")

    def text(self) -> str:
        """The script, events in tick order (events of one tick in the
        order they were added)."""
        ordered = sorted(self.events, key=lambda e: e[0])
        return "".join(f"{t} {e}\n" for t, e in ordered)

    def save(self, path: str) -> None:
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(self.text())


def _parse_int(word: str, line_no: int) -> int:
    if not word.isdigit():
        raise InputScriptError(f"line {line_no}: {word!r} is not a number")
    return int(word)


def _parse_joystick(script: InputScript, t: int, rest: list[str], no: int) -> None:
    stick = 1
    if rest and rest[0].isdigit():
        stick, rest = int(rest[0]), rest[1:]
    if rest and rest[0] == "connect":
        script.joystick_connect(t, tuple(_parse_int(w, no) for w in rest[1:]), stick)
    elif rest == ["disconnect"]:
        script.joystick_disconnect(t, stick)
    elif rest and rest[0] == "move" and len(rest) in (3, 4):
        v = [_parse_int(w, no) for w in rest[1:]]
        script.joystick_move(t, v[0], v[1], v[2] if len(v) == 3 else None, stick)
    elif len(rest) == 2 and rest[0] == "buttons":
        script.joystick_buttons(t, _parse_int(rest[1], no), stick)
    else:
        raise InputScriptError(f"line {no}: unknown event {' '.join(['joystick', *rest])!r}")


def _parse_line(script: InputScript, t: int, words: list[str], no: int) -> None:
    kind, rest = words[0], words[1:]
    if kind == "key" and len(rest) == 2:
        script.key(t, rest[0], rest[1])
    elif kind == "mouse" and len(rest) == 3 and rest[0] == "move":
        script.mouse_move(t, int(rest[1]), int(rest[2]))
    elif kind == "mouse" and len(rest) == 2:
        script.mouse_button(t, rest[0], rest[1])
    elif kind == "joystick":
        _parse_joystick(script, t, rest, no)
    elif kind in ("activate", "deactivate", "close") and not rest:
        getattr(script, kind)(t)
    else:
        raise InputScriptError(f"line {no}: unknown event {' '.join(words)!r}")


def parse_input_script(text: str) -> InputScript:
    """Checks a script; raises InputScriptError naming the bad line."""
    script = InputScript()
    for no, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if len(words) < 2:
            raise InputScriptError(f"line {no}: an event needs a tick and a kind")
        try:
            t = _parse_int(words[0], no)
            _parse_line(script, t, words[1:], no)
        except InputScriptError as e:
            msg = str(e)
            raise InputScriptError(msg if msg.startswith("line ") else f"line {no}: {msg}") from None
        except ValueError:
            raise InputScriptError(f"line {no}: bad number in {line!r}") from None
    return script
