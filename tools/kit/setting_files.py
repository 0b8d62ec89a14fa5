"""Files a run's settings name, read by the front end as the programs read
them: the kind and size are looked at first, so a FIFO without a writer,
a device that reads for ever or a huge file never holds the front end or
fills its memory. A pipe or FIFO is read only where a setting takes one
(the input script), and only until a deadline."""

from __future__ import annotations

import os
import select
import stat
import time

# The programs' cap on an input script (platform/headless/headless_settings.h).
INPUT_SCRIPT_MAX_BYTES = 4 << 20
# How long a pipe may take to give its whole script, as in the programs.
PIPE_LIMIT_SECONDS = 10.0
_POLL_STEP_MS = 100
_CHUNK = 65536


class SettingFileError(ValueError):
    pass


def _kind(mode: int) -> str:
    if stat.S_ISDIR(mode):
        return "a folder, not a file"
    if stat.S_ISFIFO(mode):
        return "a FIFO, not a file"
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return "a device, not a file"
    if stat.S_ISSOCK(mode):
        return "a socket, not a file"
    return "not a regular file"


def _too_large(max_bytes: int) -> SettingFileError:
    return SettingFileError(f"it is larger than {max_bytes} bytes")


def _read_regular(fd: int, size: int, max_bytes: int, offset: int) -> bytes:
    if size > max_bytes + offset:
        raise _too_large(max_bytes)
    os.set_blocking(fd, True)
    os.lseek(fd, offset, os.SEEK_SET)
    data = b""
    while len(data) <= max_bytes:
        chunk = os.read(fd, _CHUNK)
        if not chunk:
            return data
        data += chunk
    raise _too_large(max_bytes)


def _read_pipe(fd: int, max_bytes: int, seconds: float) -> bytes:
    """To its end. A FIFO no writer has opened yet reads as at its end, so
    each read waits for poll, which tells data, or the end once a writer
    came and went."""
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    deadline = time.monotonic() + seconds
    data = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise SettingFileError(f"the pipe gave no end within {seconds:g} s")
        if not poller.poll(min(_POLL_STEP_MS, max(1, int(left * 1000)))):
            continue
        try:
            chunk = os.read(fd, _CHUNK)
        except BlockingIOError:
            continue
        if not chunk:
            return data
        data += chunk
        if len(data) > max_bytes:
            raise _too_large(max_bytes)


def read_setting_file(path: str | os.PathLike[str], max_bytes: int, pipe_seconds: float | None = None,
                      offset: int = 0) -> bytes:
    """The file's bytes from offset on, at most max_bytes of them. A regular
    file, or with pipe_seconds also a pipe or FIFO read to its end within
    that time. Raises OSError or SettingFileError in words."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC | os.O_NOCTTY)
    try:
        info = os.fstat(fd)
        if stat.S_ISREG(info.st_mode):
            return _read_regular(fd, info.st_size, max_bytes, offset)
        if stat.S_ISFIFO(info.st_mode) and pipe_seconds is not None:
            return _read_pipe(fd, max_bytes, pipe_seconds)
        raise SettingFileError(f"it is {_kind(info.st_mode)}")
    finally:
        os.close(fd)


def is_pipe(path: str | os.PathLike[str]) -> bool:
    """Whether path names a pipe or FIFO (looked at without opening it)."""
    try:
        return stat.S_ISFIFO(os.stat(path).st_mode)
    except OSError:
        return False
