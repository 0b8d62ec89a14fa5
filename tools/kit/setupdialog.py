"""The setup program's dialog as a script sees it: its controls in dialog
units (122 x 50, the buttons below the status text), their pixel boxes in
the dialog font's base units (6 x 13 pixels a character, rounded half up),
and input-script clicks on them. Written from the dialog's description,
not from the program, so a misreading on either side fails a test."""

from __future__ import annotations

from dataclasses import dataclass

from kit.inputscript import InputScript

BASE_X, BASE_Y = 6, 13
OK, CANCEL, STATUS = 1, 2, 1001
DIALOG_UNITS = (122, 50)
ITEM_UNITS = {OK: (5, 30, 50, 14), CANCEL: (65, 30, 50, 14), STATUS: (5, 5, 115, 20)}

WELCOME = "This will install Microsoft DirectX(tm) and Brasslark Vellicor."
INSTALLING = "Installing DirectX..."
PREPARING = "Preparing for reboot..."
MUST_REBOOT = "You must reboot to continue installation of Brasslark Vellicor."
ERROR_CAPTION = "Brasslark (Setup) Error"
WINDOW_TITLE = "Brasslark (Setup)"
ENTRY_NAME = "DOzudadu.desktop"


def _mul_div(value: int, num: int, den: int) -> int:
    return (value * num + den // 2) // den


def px_x(units: int) -> int:
    return _mul_div(units, BASE_X, 4)


def px_y(units: int) -> int:
    return _mul_div(units, BASE_Y, 8)


@dataclass(frozen=True)
class Box:
    x: int
    y: int
    w: int
    h: int

    @property
    def centre(self) -> tuple[int, int]:
        return self.x + self.w // 2, self.y + self.h // 2


def client_size() -> tuple[int, int]:
    return px_x(DIALOG_UNITS[0]), px_y(DIALOG_UNITS[1])


def item_box(item: int) -> Box:
    x, y, w, h = ITEM_UNITS[item]
    return Box(px_x(x), px_y(y), px_x(w), px_y(h))


def click(script: InputScript, tick: int, item: int) -> InputScript:
    """A left click in the middle of the item: down at tick, up at tick + 1."""
    x, y = item_box(item).centre
    return script.mouse_move(tick, x, y).mouse_down(tick, "left").mouse_up(tick + 1, "left")
