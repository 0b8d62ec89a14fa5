"""The registry store's file as a writer treats it, by the game's rules:

- The store's write lock is an advisory lock (flock) on "<store>.lock"
  beside the store (beside a link's target), held around the read, the
  change and the rename of a write; the rename gives the store a new inode,
  so the store itself cannot carry it. The holder removes the lock file
  before it lets go, and a writer that took the lock of a file no longer at
  that path starts again. The wait is bounded. Where the folder takes no
  new file there is no lock, and no write either.
- The new text goes to "<store>.tmp.<pid>.XXXXXX", made exclusively beside
  the store, given the old store's owner, group and mode, synced, renamed
  over the store, and the folder is synced. A store whose owner or group
  the new file cannot be given is not written. Temporary files of writers
  that were killed are removed once a minute old, when their pid runs no
  process (or is ours).
"""

from __future__ import annotations

import contextlib
import errno
import fcntl
import os
import secrets
import stat
import string
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Iterator

NEW_STORE_MODE = 0o644
LOCK_SUFFIX = ".lock"
LOCK_WAIT_SECONDS = 5  # a write holds the lock for milliseconds: a longer holder is stuck
LOCK_POLL_SECONDS = 0.01
NEW_LOCK_MODE = 0o600
LOCK_OPEN_TRIES = 16  # lock files made and removed by others between our two opens
TEMP_MARK = ".tmp."
TEMP_UNIQUE_CHARS = 6
TEMP_NAME_TRIES = 100
TEMP_CHARS = string.ascii_letters + string.digits
PID_DIGITS_MAX = 10
PID_MAX = (1 << 31) - 1
STALE_TEMP_SECONDS = 60
READ_WRITE_BITS = 0o666
PERMISSION_BITS = 0o777
FOLDER_REFUSES = (errno.EACCES, errno.EPERM, errno.EROFS)


class StoreWriteError(OSError):
    """The store was not written; the message says why."""


@dataclass
class StoreHooks:
    """Tests: steps of a write a test can hold or stand in for."""
    lock_busy: Callable[[], None] | None = None  # each time the lock is found held
    before_replace: Callable[[], None] | None = None  # the new file is whole and synced
    keep_owner: Callable[[int, int, int], None] | None = None  # in place of os.fchown


HOOKS = StoreHooks()


def _same_file(fd: int, path: str) -> bool:
    try:
        held, named = os.fstat(fd), os.lstat(path)
    except OSError:
        return False
    return (held.st_dev, held.st_ino) == (named.st_dev, named.st_ino)


def _open_lock_file(path: str, store: os.stat_result | None) -> int:
    """Read-only is enough for a lock; not following links and not waiting,
    a link or FIFO planted at the name is no lock file."""
    flags = os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC
    for _ in range(LOCK_OPEN_TRIES):
        try:
            fd = os.open(path, flags | os.O_CREAT | os.O_EXCL, NEW_LOCK_MODE)
        except FileExistsError:
            try:
                return os.open(path, flags)
            except FileNotFoundError:
                continue
        if store is not None:  # so that one a killed writer left still opens for the store's users
            with contextlib.suppress(OSError):
                os.fchown(fd, store.st_uid, store.st_gid)
            with contextlib.suppress(OSError):
                os.fchmod(fd, stat.S_IMODE(store.st_mode) & READ_WRITE_BITS)
        return fd
    raise OSError(errno.EBUSY, os.strerror(errno.EBUSY))


def _take_lock(target: Path) -> int | None:
    path = str(target) + LOCK_SUFFIX
    held_too_long = f"the store {target} cannot be written: its lock {path} is held by another writer for more " \
                    f"than {LOCK_WAIT_SECONDS} s"
    try:
        store: os.stat_result | None = os.stat(target)
    except OSError:
        store = None
    deadline = time.monotonic() + LOCK_WAIT_SECONDS
    while True:
        try:
            fd = _open_lock_file(path, store)
        except OSError as e:
            if e.errno in FOLDER_REFUSES and not os.path.lexists(path):
                return None  # the write that follows is refused anyway
            raise StoreWriteError(f"the store {target} cannot be written: its lock {path} cannot be opened: "
                                  f"{e.strerror}") from None
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                raise StoreWriteError(f"the store {target} cannot be written: its lock {path} is not a file")
            while True:
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    break
                except BlockingIOError:
                    if time.monotonic() >= deadline:
                        raise StoreWriteError(held_too_long) from None
                    if HOOKS.lock_busy:
                        HOOKS.lock_busy()
                    time.sleep(LOCK_POLL_SECONDS)
        except BaseException:
            os.close(fd)
            raise
        if _same_file(fd, path):
            return fd
        os.close(fd)  # the writer before us removed it as it let go
        if time.monotonic() >= deadline:
            raise StoreWriteError(held_too_long)


@contextlib.contextmanager
def store_lock(target: Path) -> Iterator[None]:
    """Holds the write lock of the store at target (a resolved path)."""
    fd = _take_lock(target)
    try:
        yield
    finally:
        if fd is not None:
            path = str(target) + LOCK_SUFFIX
            if _same_file(fd, path):
                with contextlib.suppress(OSError):
                    os.unlink(path)
            os.close(fd)


def _temp_pid(rest: str) -> int | None:
    """The pid in what follows "<store>.tmp." of a temporary file's name."""
    digits = len(rest) - len(rest.lstrip("0123456789"))
    if not 0 < digits <= PID_DIGITS_MAX:
        return None
    if digits != len(rest) and (rest[digits] != "." or len(rest) - digits - 1 != TEMP_UNIQUE_CHARS):
        return None
    pid = int(rest[:digits])
    return pid if 0 < pid <= PID_MAX else None


def _abandoned(pid: int, info: os.stat_result) -> bool:
    if int(time.time()) - int(info.st_mtime) < STALE_TEMP_SECONDS:
        return False
    if pid == os.getpid():
        return True
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except OSError:
        return False
    return False


def remove_stale_temps(folder: Path, base: str) -> None:
    prefix = base + TEMP_MARK
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return
    for entry in entries:
        pid = _temp_pid(entry.name[len(prefix):]) if entry.name.startswith(prefix) else None
        if pid is None:
            continue
        try:
            info = os.lstat(entry.path)
            if (stat.S_ISREG(info.st_mode) or stat.S_ISLNK(info.st_mode)) and _abandoned(pid, info):
                os.unlink(entry.path)
        except OSError:
            continue


def _make_temp(target: Path) -> tuple[int, str]:
    """Made exclusively under a fresh name: nothing planted there is followed."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    for _ in range(TEMP_NAME_TRIES):
        unique = "".join(secrets.choice(TEMP_CHARS) for _ in range(TEMP_UNIQUE_CHARS))
        temp = f"{target}{TEMP_MARK}{os.getpid()}.{unique}"
        try:
            return os.open(temp, flags, 0o600), temp
        except FileExistsError:
            continue
    raise StoreWriteError(f"the store {target} cannot be written: no free temporary name")


def _keep_owner(fd: int, old: os.stat_result, target: Path) -> None:
    made = os.fstat(fd)
    try:
        if HOOKS.keep_owner:
            HOOKS.keep_owner(fd, old.st_uid, old.st_gid)
        elif (made.st_uid, made.st_gid) != (old.st_uid, old.st_gid):
            os.fchown(fd, old.st_uid, old.st_gid)
    except OSError as e:
        raise StoreWriteError(f"the store {target} is owned by {old.st_uid}:{old.st_gid}, which its new file cannot "
                              f"be given ({e.strerror}): it is not written") from None


def _sync_folder(folder: Path) -> None:
    """The rename is durable once its folder is on disk too; the store is
    whole either way."""
    try:
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


def replace_store(target: Path, data: bytes) -> None:
    """Writes data over the store at target (a resolved path) as a new file
    of its owner, group and mode (a new store's: ours, NEW_STORE_MODE)."""
    try:
        old: os.stat_result | None = os.stat(target)
    except FileNotFoundError:
        old = None
    remove_stale_temps(target.parent, target.name)
    fd, temp = _make_temp(target)
    try:
        try:
            if old is not None:
                _keep_owner(fd, old, target)  # before the mode: a change of owner may clear mode bits
            os.fchmod(fd, NEW_STORE_MODE if old is None else old.st_mode & PERMISSION_BITS)
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]
            os.fsync(fd)
        finally:
            os.close(fd)
        if HOOKS.before_replace:
            HOOKS.before_replace()
        os.replace(temp, target)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temp)
        raise
    _sync_folder(target.parent)
