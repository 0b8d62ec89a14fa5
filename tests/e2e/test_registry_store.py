"""The registry store and the install's data files as files: what a game
does when something other than a readable regular file stands in their
place, and what its write-back keeps of the store (the lines it does not
read, the file's mode, a link) and leaves behind."""

import os
import stat
import threading
import time
import unittest
from pathlib import Path

from harness import EXIT_CONFIG, EXIT_SAVE, Install, require_program

from kit.missions import get_mission
from kit.playervars import encode_player_vars
from kit.registry import GAME_KEY, load, loads
from kit.storefile import HOOKS, replace_store, store_lock

GAME = "game_640x480_16"
CAPTION = "Brasslark (Game) Error"
NOT_INSTALLED = "Brasslark Vellicor must be installed\nbefore you can play the game."
SHORT_MISSION = "direct_play"  # plays 100 ticks, then ends with success
SPARSE_STORE_BYTES = 5 << 30
STALE_SECONDS = 3600
OTHER_ID = 54321  # a user and group id no one has
WAIT_LIMIT_SECONDS = 120.0  # only catches a hang
KILLED = 9


def sparse_store(path) -> None:
    path.write_bytes(b"REGEDIT4\n")
    os.truncate(path, SPARSE_STORE_BYTES)


def dead_pid() -> int:
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    return pid


def opened_by(program: Path, path: Path) -> bool:
    """Whether a running copy of the program has the file open."""
    for proc in Path("/proc").iterdir():
        try:
            if not proc.name.isdigit() or not (proc / "cmdline").read_bytes().startswith(bytes(program)):
                continue
            if any(os.readlink(fd) == str(path) for fd in (proc / "fd").iterdir()):
                return True
        except OSError:
            continue
    return False


def kit_writer_killed_at_its_rename(path: Path) -> None:
    pid = os.fork()
    if pid == 0:
        HOOKS.before_replace = lambda: os._exit(KILLED)
        store = load(path)
        store.set_dword(GAME_KEY, "Killed", 1)
        store.save(path)
        os._exit(0)
    os.waitpid(pid, 0)


class UnreadableStore(unittest.TestCase):
    def test_what_is_not_a_readable_regular_file_ends_with_the_install_message(self):
        require_program(GAME)
        cases = {
            "a folder": (lambda p: p.mkdir(), "a folder, not a file"),
            "a FIFO": (lambda p: os.mkfifo(p), "a FIFO, not a file"),
            "a device": (lambda p: p.symlink_to("/dev/null"), "a device, not a file"),
            "a sparse 5 GiB file": (sparse_store, "it is larger than 1 MiB"),
        }
        for label, (make, why) in cases.items():
            with self.subTest(case=label), Install(SHORT_MISSION, GAME) as inst:
                store = inst.dir / "elsewhere.reg"
                make(store)
                start = time.monotonic()
                report = inst.run("--messages", str(inst.messages_file()), "--env", f"BL_REGISTRY={store}",
                                  timeout=60)
                self.assertEqual(report.exit, EXIT_CONFIG, report.stderr)
                self.assertLess(time.monotonic() - start, 50)
                self.assertEqual(inst.messages(), [(CAPTION, NOT_INSTALLED)])
                self.assertIn(f"registry: the store {store} cannot be read: {why}", report.trace)


class DataFilesThatAreNotFiles(unittest.TestCase):
    """A FIFO in place of an install's file is a file that does not open:
    the run ends as it does when that file is missing."""

    def test_a_fifo_in_place_of_a_data_file_is_a_file_that_is_not_there(self):
        cases = [
            ("BRASSLAR.CFG", "drive/BRASSLAR/BRASSLAR.CFG", "demo", GAME, ()),
            ("COLORS.INF", "drive/BRASSLAR/COLORS.INF", SHORT_MISSION, "game_640x480_8", ()),
            ("MISSION.TMP", "drive/BRASSLAR/MISSION.TMP", "demo", GAME, ()),
            ("the clip file", "drive/BL_DIRO/MISSIONS/CLIP_WHILE_LOADING.STR", "clip_while_loading", GAME, ()),
            ("a movie", "drive/MOVIES/X.AVI", SHORT_MISSION, "movieplayer", ("--mode", "5")),
        ]
        for label, relative, mission, program, options in cases:
            with self.subTest(file=label):
                require_program(program)
                reports = {}
                for how in ("missing", "FIFO"):
                    with Install(mission, GAME) as inst:
                        path = inst.root / relative
                        path.parent.mkdir(parents=True, exist_ok=True)
                        path.unlink(missing_ok=True)
                        if how == "FIFO":
                            os.mkfifo(path)
                        args = ("C:\\MOVIES\\X.AVI",) if program == "movieplayer" else ()
                        report = inst.run("--messages", str(inst.messages_file()), *options, program=program,
                                          args=args, timeout=60)
                        reports[how] = (report, inst.messages(), path)
                (missing, missing_boxes, _), (fifo, fifo_boxes, host) = reports["missing"], reports["FIFO"]
                self.assertIsNotNone(fifo.exit, "the run was stopped")
                self.assertEqual((fifo.exit, fifo.result, fifo.player_vars), (missing.exit, missing.result,
                                                                              missing.player_vars))
                self.assertEqual(fifo_boxes, missing_boxes)
                self.assertTrue(any(line.startswith("file: ") and line.endswith(f"(the host file {host}) cannot be "
                                                                                "opened: a FIFO, not a file")
                                    for line in fifo.trace), fifo.trace)


class WriteBack(unittest.TestCase):
    def setUp(self):
        require_program(GAME)
        self.inst = Install(SHORT_MISSION, GAME)
        self.addCleanup(self.inst.cleanup)
        self.expected = get_mission(SHORT_MISSION, GAME).expected_player_vars()

    def player_vars_line(self, text: str) -> str:
        return next(line for line in text.splitlines() if line.startswith('"PlayerVars"='))

    def test_the_lines_the_game_does_not_read_stay_where_they_were(self):
        store = self.inst.registry_path
        installed = store.read_text()
        hand_made = installed.replace("REGEDIT4\n", "REGEDIT4\n; kept by hand\n", 1).replace(
            '"ModeNum"=', '"Path"=hex(2):25,00,00,00\n"List"=hex(7):41,00,\\\n  00,00\n"Old"=-\n"ModeNum"=', 1)
        hand_made += "; the end\n"
        store.write_text(hand_made)
        report = self.inst.run(timeout=60)
        self.assertEqual(report.player_vars, self.expected, report.stderr)  # the front end reads it too
        self.assertIsNotNone(report.result)
        after = store.read_text()
        self.assertEqual(after, hand_made.replace(self.player_vars_line(hand_made), self.player_vars_line(after)))

    def test_the_store_keeps_its_mode_and_its_link(self):
        store = self.inst.registry_path
        dotfiles = self.inst.dir / "dotfiles"
        dotfiles.mkdir()
        target = dotfiles / "registry.reg"
        store.rename(target)
        store.symlink_to(os.path.relpath(target, store.parent))
        target.chmod(0o600)
        report = self.inst.run(timeout=60)
        self.assertIsNotNone(report.result, report.stderr)
        self.assertTrue(store.is_symlink())
        self.assertEqual(stat.S_IMODE(target.stat().st_mode), 0o600)
        self.assertEqual(load(target).get_binary(GAME_KEY, "PlayerVars"), load(store).get_binary(GAME_KEY, "PlayerVars"))
        self.assertEqual(report.player_vars, self.expected)
        self.assertEqual(sorted(p.name for p in dotfiles.iterdir()), ["registry.reg"])

    def test_a_read_only_store_is_not_written(self):
        # The owner's write bit decides, also when root runs the game.
        faulted = self.inst.run("--messages", str(self.inst.messages_file()), "--faults", "reg_write", timeout=60)
        self.assertEqual(faulted.exit, EXIT_SAVE)
        boxes = self.inst.messages()
        self.inst.messages_file().unlink()
        store = self.inst.registry_path
        store.chmod(0o444)
        before = store.read_bytes()
        inode = store.stat().st_ino
        report = self.inst.run("--messages", str(self.inst.messages_file()), timeout=60)
        self.assertEqual(report.exit, EXIT_SAVE, report.stderr)
        self.assertEqual(self.inst.messages(), boxes)
        self.assertIsNone(report.result)
        self.assertEqual((store.read_bytes(), store.stat().st_ino), (before, inode))
        self.assertEqual(stat.S_IMODE(store.stat().st_mode), 0o444)
        self.assertIn(f"registry: the store {store} is read-only (mode 0444): it is not written", report.trace)

    def test_a_temporary_file_a_killed_run_left_is_removed(self):
        stale = self.inst.root / f"registry.reg.tmp.{dead_pid()}"
        stale.write_text("REGEDIT4\n; half written\n")
        # And one of the kit's, killed at its rename: named by the same rule.
        kit_writer_killed_at_its_rename(self.inst.registry_path)
        for p in self.inst.root.iterdir():
            if ".tmp" in p.name:
                os.utime(p, (time.time() - STALE_SECONDS,) * 2)
        self.assertEqual(len([p for p in self.inst.root.iterdir() if ".tmp" in p.name]), 2)
        report = self.inst.run(timeout=60)
        self.assertIsNotNone(report.result, report.stderr)
        self.assertFalse(stale.exists())
        self.assertEqual([p.name for p in self.inst.root.iterdir() if ".tmp" in p.name], [])

    def test_a_store_the_game_reads_the_front_end_reads_too(self):
        store = self.inst.registry_path
        installed = store.read_bytes()
        cases = {
            "without its header line": installed.replace(b"REGEDIT4\n", b"", 1),
            "with a comment that is not UTF-8": installed.replace(b"REGEDIT4\n", b"REGEDIT4\n; caf\xe9\n", 1),
        }
        for label, text in cases.items():
            with self.subTest(case=label):
                store.write_bytes(text)
                report = self.inst.run("--mode", "0", timeout=60)
                self.assertNotIn("Traceback", report.stderr)
                self.assertEqual((report.exit, report.result, report.why), (0, 0, None), report.stderr)
                self.assertEqual(report.player_vars, self.expected)
                self.assertEqual(store.read_bytes().splitlines()[:2], text.splitlines()[:2])

    def test_a_store_of_cr_lf_lines_is_written_back_with_them_as_the_kit_writes_it(self):
        store = self.inst.registry_path
        before = store.read_bytes().replace(b"\n", b"\r\n")
        store.write_bytes(before)
        report = self.inst.run(timeout=60)
        self.assertEqual(report.player_vars, self.expected, report.stderr)
        after = store.read_bytes()
        self.assertEqual(after.count(b"\n"), after.count(b"\r\n"))
        kit = loads(before.decode("utf-8"))
        kit.set_binary(GAME_KEY, "PlayerVars", encode_player_vars(self.expected))
        self.assertEqual(kit.dumps().encode("utf-8"), after)

    def test_the_store_keeps_its_owner_and_group(self):
        # Root's run on a user's store leaves it the user's.
        if os.geteuid() != 0:
            self.skipTest("only root can give a store to another user")
        store = self.inst.registry_path
        os.chown(store, OTHER_ID, OTHER_ID)
        store.chmod(0o600)
        report = self.inst.run(timeout=60)
        self.assertEqual(report.player_vars, self.expected, report.stderr)
        info = store.stat()
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (OTHER_ID, OTHER_ID, 0o600))

    def test_the_games_write_back_waits_for_the_kits_lock(self):
        # The kit holds the store's lock; the game's write-back waits for it,
        # the kit writes a value meanwhile, and the game's write keeps it.
        store = self.inst.registry_path
        lock = Path(str(store) + ".lock")
        reports = []
        run = threading.Thread(target=lambda: reports.append(self.inst.run(timeout=60)))
        with store_lock(store):
            run.start()
            deadline = time.monotonic() + WAIT_LIMIT_SECONDS
            game = Path(os.path.abspath(require_program(GAME)))  # as the front end starts it
            while run.is_alive() and not opened_by(game, lock) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(run.is_alive(), "the game's write-back did not wait for the lock")
            kit = load(store)
            kit.set_dword(GAME_KEY, "Kit", 7)
            replace_store(store, kit.dumps().encode("utf-8"))
        run.join(WAIT_LIMIT_SECONDS)
        self.assertEqual(reports[0].player_vars, self.expected, reports[0].stderr)
        self.assertIsNotNone(reports[0].result)
        self.assertEqual(load(store).get_dword(GAME_KEY, "Kit"), 7)
        self.assertFalse(lock.exists())


if __name__ == "__main__":
    unittest.main()
