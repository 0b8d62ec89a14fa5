"""The front end's named mutex, as the platform layer sees named objects:
an abstract-namespace Unix socket bound at
"\\0brasslark.<scope>.mutex.<name>". Holding it is keeping the socket
bound; the kernel drops it when the holder dies, so nothing goes stale."""

from __future__ import annotations

import hashlib
import os
import re
import socket

FRONT_END_MUTEX = "Brasslark Mutex"
_SCOPE_CHARS = re.compile(r"[A-Za-z0-9._-]{1,40}")


def scope_for_root(root: str | os.PathLike[str]) -> str:
    """Each install is its own scope, like its own machine."""
    digest = hashlib.sha1(os.path.abspath(os.fspath(root)).encode("utf-8")).hexdigest()
    return "bl-" + digest[:12]


def check_scope(scope: str) -> str:
    if not _SCOPE_CHARS.fullmatch(scope):
        raise ValueError(f"scope {scope!r}: 1-40 characters of [A-Za-z0-9._-]")
    return scope


def mutex_address(scope: str, name: str = FRONT_END_MUTEX) -> str:
    return "\0brasslark." + check_scope(scope) + ".mutex." + name


class NamedMutex:
    """Holds the mutex while open; `held` is False when another process
    already holds it (the mutex exists either way)."""

    def __init__(self, scope: str, name: str = FRONT_END_MUTEX) -> None:
        self.address = mutex_address(scope, name)
        self.sock: socket.socket | None = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            self.sock.bind(self.address)
            # Listening as well lets a check that connects find it too.
            self.sock.listen(16)
            self.held = True
        except OSError:
            self.sock.close()
            self.sock = None
            self.held = False

    def close(self) -> None:
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def __enter__(self) -> NamedMutex:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def mutex_exists(scope: str, name: str = FRONT_END_MUTEX) -> bool:
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.bind(mutex_address(scope, name))
        return False
    except OSError:
        return True
    finally:
        probe.close()
