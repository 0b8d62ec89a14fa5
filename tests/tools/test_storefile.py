"""The kit's writes of the registry store, by the game's rules: the write
lock around the read, the change and the rename, the owner and group kept,
the temporary files named, cleaned up and synced as the game's."""

import errno
import fcntl
import os
import re
import stat
import tempfile
import threading
import time
import unittest
from pathlib import Path
from unittest import mock

import kitpath  # noqa: F401

from kit import storefile
from kit.install import registry_store
from kit.playervars import default_player_vars
from kit.registry import GAME_KEY, STORE_MAX_BYTES, load
from kit.storefile import HOOKS, StoreWriteError

OTHER_ID = 54321  # a user and group id no one has
STALE_SECONDS = 3600
HOLD_LIMIT_SECONDS = 60.0  # only catches a hang
KILLED = 9
TEMP_NAME = re.compile(r"registry\.reg\.tmp\.(\d+)\.[A-Za-z0-9]{6}")


def dead_pid() -> int:
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    return pid


def make_old(path: Path) -> None:
    old = time.time() - STALE_SECONDS
    os.utime(path, (old, old), follow_symlinks=False)


class StoreFileTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = Path(tmp.name)
        self.path = self.dir / "registry.reg"
        registry_store(0, default_player_vars()).save(self.path)
        self.addCleanup(self.reset_hooks)

    @staticmethod
    def reset_hooks():
        HOOKS.lock_busy = HOOKS.before_replace = HOOKS.keep_owner = None

    def names(self, folder: Path | None = None) -> list[str]:
        return sorted(p.name for p in (folder or self.dir).iterdir())


class TheLock(StoreFileTest):
    def test_a_value_another_writer_sets_during_a_save_stays(self):
        # The second writer saves while the first is held before its rename:
        # it waits for the first one's lock, then makes its change over what
        # the first one wrote. Without the lock, the first rename would put
        # back the store the first writer had read; without the read under
        # the lock, the second would.
        cases = [("one store path", False), ("one through a link, one at its target", True)]
        for label, linked in cases:
            with self.subTest(case=label):
                self.reset_hooks()
                real = self.dir / "dotfiles" / "registry.reg" if linked else self.path
                if linked:
                    real.parent.mkdir()
                    self.path.unlink()
                    self.path.symlink_to(real)
                registry_store(0, default_player_vars()).save(real)
                first, second = load(self.path), load(real)
                first.set_dword(GAME_KEY, "ModeNum", 5)
                second.set_dword(GAME_KEY, "Extra", 7)
                told = threading.Event()  # the second writer waits for the lock, or is done
                errors: list[BaseException] = []

                def second_saves():
                    try:
                        second.save(real)
                    except BaseException as e:  # noqa: B902 - reported below
                        errors.append(e)
                    finally:
                        told.set()

                thread = threading.Thread(target=second_saves)

                def hold_first():
                    if thread.ident is None:  # the first writer's step; the second one's passes
                        thread.start()
                        told.wait(HOLD_LIMIT_SECONDS)

                HOOKS.before_replace = hold_first
                HOOKS.lock_busy = told.set
                first.save(self.path)
                thread.join(HOLD_LIMIT_SECONDS)
                self.assertEqual(errors, [])
                after = load(real)
                self.assertEqual((after.get_dword(GAME_KEY, "ModeNum"), after.get_dword(GAME_KEY, "Extra")), (5, 7))
                self.assertEqual(self.names(real.parent), ["registry.reg"])

    def test_a_save_makes_its_changes_over_what_another_writer_saved_since_its_load(self):
        mine, theirs = load(self.path), load(self.path)
        theirs.set_dword(GAME_KEY, "ModeNum", 4)
        theirs.set_string(GAME_KEY, "Theirs", "kept")
        theirs.save(self.path)
        mine.set_dword(GAME_KEY, "Mine", 1)
        mine.key(GAME_KEY).values.pop("installdir")
        mine.save(self.path)
        after = load(self.path)
        self.assertEqual(after.get_dword(GAME_KEY, "ModeNum"), 4)  # unchanged here: theirs stands
        self.assertEqual(after.get_string(GAME_KEY, "Theirs"), "kept")
        self.assertEqual(after.get_dword(GAME_KEY, "Mine"), 1)
        self.assertIsNone(after.get(GAME_KEY, "InstallDir"))
        self.assertEqual(mine.get_string(GAME_KEY, "Theirs"), "kept")  # it now holds what it wrote

    def test_a_lock_held_too_long_fails_the_save(self):
        before = self.path.read_bytes()
        lock = Path(str(self.path) + ".lock")
        held = os.open(lock, os.O_RDONLY | os.O_CREAT, 0o600)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        store = load(self.path)
        store.set_dword(GAME_KEY, "ModeNum", 2)
        with mock.patch.object(storefile, "LOCK_WAIT_SECONDS", 0.2), self.assertRaises(StoreWriteError) as caught:
            store.save(self.path)
        self.assertEqual(str(caught.exception), f"the store {self.path} cannot be written: its lock {lock} is held "
                                                 "by another writer for more than 0.2 s")
        self.assertEqual(self.path.read_bytes(), before)
        self.assertEqual(self.names(), ["registry.reg", "registry.reg.lock"])

    def test_what_stands_at_the_lock_name_is_taken_or_refused_at_once(self):
        lock = Path(str(self.path) + ".lock")
        victim = self.dir / "victim"
        cases = [
            ("a killed writer's lock file", lambda: lock.write_bytes(b""), True),
            ("a link", lambda: lock.symlink_to(victim), False),
            ("a FIFO", lambda: os.mkfifo(lock), False),
            ("a folder", lambda: lock.mkdir(), False),
        ]
        for label, make, taken in cases:
            with self.subTest(case=label):
                victim.write_text("keep me")
                make()
                store = load(self.path)
                store.set_dword(GAME_KEY, "ModeNum", 3 if taken else 4)
                start = time.monotonic()
                if taken:
                    store.save(self.path)
                else:
                    with self.assertRaises(StoreWriteError):
                        store.save(self.path)
                self.assertLess(time.monotonic() - start, 4)
                self.assertEqual(victim.read_text(), "keep me")
                self.assertEqual(load(self.path).get_dword(GAME_KEY, "ModeNum"), 3)
                self.assertEqual(os.path.lexists(lock), not taken)
                if lock.is_dir() and not lock.is_symlink():
                    lock.rmdir()
                elif os.path.lexists(lock):
                    lock.unlink()


class TheNewFile(StoreFileTest):
    def test_save_keeps_the_owner_and_group(self):
        if os.geteuid() != 0:
            self.skipTest("only root can give a store to another user")
        for uid, gid, mode in ((OTHER_ID, OTHER_ID, 0o600), (0, OTHER_ID, 0o640), (OTHER_ID, 0, 0o644)):
            with self.subTest(owner=f"{uid}:{gid}"):
                os.chown(self.path, uid, gid)
                self.path.chmod(mode)
                store = load(self.path)
                store.set_dword(GAME_KEY, "ModeNum", uid + gid + 1)
                store.save(self.path)
                info = self.path.stat()
                self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (uid, gid, mode))
                self.assertEqual(load(self.path).get_dword(GAME_KEY, "ModeNum"), uid + gid + 1)

    def test_a_store_whose_owner_cannot_be_kept_is_not_written(self):
        def refused(fd, uid, gid):
            raise PermissionError(errno.EPERM, os.strerror(errno.EPERM))

        HOOKS.keep_owner = refused
        before, info = self.path.read_bytes(), self.path.stat()
        store = load(self.path)
        store.set_dword(GAME_KEY, "ModeNum", 2)
        with self.assertRaises(StoreWriteError) as caught:
            store.save(self.path)
        self.assertEqual(str(caught.exception), f"the store {self.path} is owned by {info.st_uid}:{info.st_gid}, "
                                                 "which its new file cannot be given (Operation not permitted): it "
                                                 "is not written")
        self.assertEqual((self.path.read_bytes(), self.path.stat().st_ino), (before, info.st_ino))
        self.assertEqual(self.names(), ["registry.reg"])

    def test_a_save_that_would_grow_the_store_past_its_cap_is_refused(self):
        before = self.path.read_bytes()
        store = load(self.path)
        store.set_binary(GAME_KEY, "Huge", bytes(STORE_MAX_BYTES // 3))
        with self.assertRaises(StoreWriteError) as caught:
            store.save(self.path)
        self.assertIn("past 1 MiB", str(caught.exception))
        self.assertEqual(self.path.read_bytes(), before)
        self.assertEqual(self.names(), ["registry.reg"])

    def test_the_new_file_is_synced_and_then_its_folder(self):
        synced: list[bool] = []
        real_fsync = os.fsync

        def fsync(fd):
            synced.append(stat.S_ISDIR(os.fstat(fd).st_mode))
            real_fsync(fd)

        store = load(self.path)
        store.set_dword(GAME_KEY, "ModeNum", 2)
        with mock.patch.object(storefile.os, "fsync", fsync):
            store.save(self.path)
        self.assertEqual(synced, [False, True])

    def test_a_killed_writers_temporary_is_named_and_removed_as_the_game_does(self):
        child = os.fork()
        if child == 0:  # killed at its rename
            HOOKS.before_replace = lambda: os._exit(KILLED)
            store = load(self.path)
            store.set_dword(GAME_KEY, "ModeNum", 9)
            store.save(self.path)
            os._exit(0)
        _, status = os.waitpid(child, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), KILLED)
        left = [name for name in self.names() if name != "registry.reg"]
        self.assertEqual(len(left), 2, left)  # its temporary and its lock file
        temp = next(name for name in left if not name.endswith(".lock"))
        self.assertRegex(temp, TEMP_NAME)
        self.assertEqual(int(TEMP_NAME.fullmatch(temp).group(1)), child)
        make_old(self.dir / temp)
        gone, ours = dead_pid(), os.getpid()
        cases = [  # name, old, removed
            (f"registry.reg.tmp.{gone}", True, True),
            (f"registry.reg.tmp.{gone}.a1B2c3", True, True),
            (f"registry.reg.tmp.{ours}.zzzzzz", True, True),
            (f"registry.reg.tmp.{gone}.fresh1", False, False),
            ("registry.reg.tmp.1", True, False),
            (f"registry.reg.tmp.{os.getppid()}", True, False),
            (f"registry.reg.tmp.{gone}.toolong", True, False),
            (f"registry.reg.tmp.x{gone}", True, False),
            (f"other.reg.tmp.{gone}", True, False),
        ]
        for name, old, _ in cases:
            (self.dir / name).write_text("half")
            if old:
                make_old(self.dir / name)
        store = load(self.path)
        store.set_dword(GAME_KEY, "ModeNum", 1)
        store.save(self.path)
        self.assertFalse((self.dir / temp).exists())
        for name, _, removed in cases:
            with self.subTest(name=name):
                self.assertEqual((self.dir / name).exists(), not removed)


if __name__ == "__main__":
    unittest.main()
