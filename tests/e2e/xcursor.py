"""The pointer's cursor on the virtual X display, for the real-window
tests: whether the cursor shown is visible (any pixel of the image XFixes
reports is not fully transparent), and the input focus taken from every
window, as a click on another program would take it.

Needs libX11 and libXfixes (Debian: libx11-6, libxfixes3); available()
says whether they load."""

from __future__ import annotations

import ctypes
import time


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


_X_NONE = 0
_REVERT_TO_NONE = 0
_CURRENT_TIME = 0
_ALPHA_SHIFT = 24


def _libraries():
    try:
        x11 = ctypes.CDLL("libX11.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")
    except OSError:
        return None
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    return x11, xfixes


def available() -> bool:
    return _libraries() is not None


def cursor_visible() -> bool:
    """Whether the cursor the server shows now has a pixel that shows."""
    libs = _libraries()
    if libs is None:
        raise RuntimeError("libX11 or libXfixes missing")
    x11, xfixes = libs
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            raise RuntimeError("no cursor image")
        try:
            c = image.contents
            return any(c.pixels[i] >> _ALPHA_SHIFT & 0xFF for i in range(c.width * c.height))
        finally:
            x11.XFree(image)
    finally:
        x11.XCloseDisplay(display)


def focus_nowhere() -> None:
    """Takes the input focus from every window."""
    libs = _libraries()
    if libs is None:
        raise RuntimeError("libX11 or libXfixes missing")
    x11, _ = libs
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        x11.XSetInputFocus(display, _X_NONE, _REVERT_TO_NONE, _CURRENT_TIME)
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def wait_cursor(visible: bool, limit: float) -> bool:
    """Waits until the cursor's visibility is as asked; False after limit."""
    deadline = time.monotonic() + limit
    while True:
        if cursor_visible() == visible:
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)
