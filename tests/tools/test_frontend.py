import json
import os
import shlex
import socket
import subprocess
import sys
import tempfile
import textwrap
import threading
import time
import unittest
from dataclasses import replace
from pathlib import Path

import kitpath

from kit.config import read_option_string
from kit.install import InstallOptions, write_install
from kit.missions import get_mission, mission_names
from kit.payloads.actors import DEMO_ACTORS
from kit.payloads.ground import demo_ground_units
from kit.payloads.standing import demo_standing_late_units, demo_standing_units
from kit.payloads.weapons import EXPLOSION_MODEL_ID, MISSILE_MODEL_IDS
from kit.model import player_ints_after_reading
from kit.mutex import NamedMutex, mutex_address, mutex_exists, scope_for_root
from kit.playervars import var_int
from kit.registry import GAME_KEY, load
from kit.setting_files import INPUT_SCRIPT_MAX_BYTES
from kit.stream import parse_stream
from kit.walk import walk_mission
from kit.payloads.demo_units import demo_units
from kit.payloads.demo_tunnel import demo_tunnel
from kit.payloads.model_library import LIBRARY as MODELS

WEAPON_MODEL_IDS = (*MISSILE_MODEL_IDS, EXPLOSION_MODEL_ID)

FRONTEND = kitpath.TOOLS / "frontend.py"
# A refusal comes at once, or at its --timeout; the old reads never ended.
PROMPT_S = 15.0

# A program standing in for a game: checks the mutex the way the platform
# does (the name is taken), then writes PlayerVars back the way the game
# may (its own spacing, upper-case hex) and exits with FAKE_EXIT.
FAKE_GAME = textwrap.dedent(r'''
    #!/usr/bin/env python3
    import os, re, socket, sys, time
    name = "\0brasslark." + os.environ["BL_SCOPE"] + ".mutex.Brasslark Mutex"
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.bind(name)
        sys.exit(0)            # no front end: end at once, write nothing
    except OSError:
        pass
    if os.environ.get("FAKE_SHOW_INPUT"):
        print("input " + os.environ["BL_INPUT"] + ": " + open(os.environ["BL_INPUT"]).read().strip())
    if os.environ.get("FAKE_SLEEP"):
        time.sleep(float(os.environ["FAKE_SLEEP"]))
    if os.environ.get("FAKE_TRACE"):
        # What the real programs print with BL_TRACE=1, and a plain line.
        if os.environ.get("BL_TRACE") == "1":
            print("bl-trace: " + os.environ["FAKE_TRACE"], file=sys.stderr)
        print("plain complaint", file=sys.stderr)
        sys.exit(255)
    if os.environ.get("FAKE_TRACE_AND_END") and os.environ.get("BL_TRACE") == "1":
        print("bl-trace: " + os.environ["FAKE_TRACE_AND_END"], file=sys.stderr)
    path = os.environ["BL_REGISTRY"]
    text = open(path, encoding="latin-1").read()  # the bytes as they are
    m = re.search(r'"PlayerVars"\s*=\s*hex:\s*([0-9A-Fa-f, ]+)', text)
    data = bytearray(int(b, 16) for b in m.group(1).split(","))
    data[4 * 9] = 0            # int 9: script variable 4, the result
    data[4 * 5] += 1           # int 5: variable 0
    new = '"PlayerVars" = hex: ' + ", ".join("%02X" % b for b in data)
    text = text[:m.start()] + new + text[m.end():] + os.environ.get("FAKE_APPEND", "")
    open(path + ".new", "w", encoding="latin-1").write(text)
    os.replace(path + ".new", path)
    print("fake game output")
    sys.exit(int(os.environ.get("FAKE_EXIT", "0")))
''').lstrip()


def frontend(*args, env=None, check=True):
    full_env = dict(os.environ, **(env or {}))
    proc = subprocess.run([sys.executable, str(FRONTEND), *args], capture_output=True, text=True, env=full_env,
                          timeout=60)
    if check and proc.returncode != 0:
        raise AssertionError(f"frontend {args} failed: {proc.stderr}")
    return proc


class Install(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = Path(self.tmp.name) / "inst"

    def tearDown(self):
        self.tmp.cleanup()

    def test_layout_and_values(self):
        frontend("install", "--root", str(self.root))
        for rel in ("registry.reg", "drive/BRASSLAR/BRASSLAR.CFG", "drive/BRASSLAR/COLORS.INF",
                    "drive/BRASSLAR/MISSION.TMP", "drive/BL_DIRO/MISSIONS/DEMO.STR"):
            self.assertTrue((self.root / rel).is_file(), rel)
        store = load(self.root / "registry.reg")
        self.assertEqual(store.get_string(GAME_KEY, "InstallDir"), "C:\\BRASSLAR")
        self.assertEqual(store.get_dword(GAME_KEY, "ModeNum"), 0)
        self.assertEqual(len(store.get_binary(GAME_KEY, "ModeList")), 320)
        self.assertEqual(len(store.get_binary(GAME_KEY, "PlayerVars")), 144)
        cfg = (self.root / "drive/BRASSLAR/BRASSLAR.CFG").read_bytes()
        # The demo asks for the star field itself; a variant's own words come first.
        self.assertEqual(read_option_string(cfg, 1), "-stars 2048 demo")
        self.assertEqual(read_option_string(cfg, 2), "-stars 64 -stars 2048 demo")
        self.assertEqual(len((self.root / "drive/BRASSLAR/COLORS.INF").read_bytes()), 3 * 0x8300)
        stream = (self.root / "drive/BRASSLAR/MISSION.TMP").read_bytes()
        self.assertEqual(len(stream) % 2048, 0)
        self.assertEqual([r.tag for r in parse_stream(stream)],
                         [b"Zspl", b"2fnt", b"Zcp2", b"2sig", b"2laz", b"2gol", b"Cnot", b"Cptc"] + [b"Ctil"] * 5
                         + [b"Cplr", b"Cctr", b"Zrst", b"Cend", b"Cbck", b"Chrz"]
                         + [b"Cobj"] * (len(MODELS) + len(WEAPON_MODEL_IDS)) + [b"Cact"] * len(DEMO_ACTORS)
                         + [r.tag.encode() for r in [*demo_units(), *demo_ground_units(), *demo_standing_units()]]
                         + [b"Cctr", b"STRM", b"STRM", b"STRM", b"Cctr", b"Ctxt", b"Cwgr"]
                         + [r.tag.encode() for r in [*demo_standing_late_units(), *demo_tunnel()]])

    def test_options(self):
        frontend("install", "--root", str(self.root), "--mission", "restart", "--program", "game_320x200_8",
                 "--config-record", "3", "--option=-gray", "--option", "20", "--player-var", "7=2")
        store = load(self.root / "registry.reg")
        self.assertEqual(store.get_dword(GAME_KEY, "ModeNum"), 6)
        ints = list(memoryview(store.get_binary(GAME_KEY, "PlayerVars")).cast("i"))
        self.assertEqual((ints[7], ints[8], ints[10]), (2, 5000, 3))
        cfg = (self.root / "drive/BRASSLAR/BRASSLAR.CFG").read_bytes()
        self.assertEqual(read_option_string(cfg, 3), "-level 1 -gray 20 restart")
        self.assertTrue((self.root / "drive/BL_DIRO/MISSIONS/RESTART.STR").is_file())
        manifest = json.loads((self.root / "frontend.json").read_text())
        self.assertIsNone(manifest["expected_player_vars"])

    def test_bad_install_requests(self):
        for args in (["--mission", "nope"], ["--mission", "-x"], ["--player-var", "36=1"], ["--program", "setup"]):
            with self.subTest(args=args):
                proc = frontend("install", "--root", str(self.root), *args, check=False)
                self.assertEqual(proc.returncode, 2)

    def test_env_lines_export_the_settings(self):
        frontend("install", "--root", str(self.root))
        out = frontend("env", "--root", str(self.root), "--headless", "--faults", "open:X y").stdout
        env = {}
        for line in out.splitlines():
            words = shlex.split(line)
            self.assertEqual(words[0], "export", line)
            name, _, value = words[1].partition("=")
            env[name] = value
        self.assertEqual(env["BL_PLATFORM"], "headless")
        self.assertEqual(env["BL_REGISTRY"], str(self.root.resolve() / "registry.reg"))
        self.assertEqual(env["BL_DRIVE"], str(self.root.resolve() / "drive"))
        self.assertEqual(env["BL_SCOPE"], scope_for_root(self.root))
        self.assertEqual(env["BL_FAULTS"], "open:X y")
        # What a program started after the eval sees, as the README has it.
        script = f'eval "$({shlex.quote(sys.executable)} {shlex.quote(str(FRONTEND))} env --root ' \
                 f'{shlex.quote(str(self.root))} --faults \'open:X y\')"; env'
        seen = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=60, check=True).stdout
        child = dict(line.split("=", 1) for line in seen.splitlines() if "=" in line)
        self.assertEqual(child["BL_PLATFORM"], "sdl")
        self.assertEqual(child["BL_FAULTS"], "open:X y")
        self.assertEqual(child["BL_SCOPE"], scope_for_root(self.root))


class Run(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = Path(self.tmp.name) / "inst"
        write_install(self.root, InstallOptions())
        self.fake = Path(self.tmp.name) / "fake_game"
        self.fake.write_text(FAKE_GAME.replace("/usr/bin/env python3", sys.executable, 1))
        self.fake.chmod(0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def run_fake(self, *args, env=None):
        proc = frontend("run", "--root", str(self.root), "--headless", *args, str(self.fake), env=env)
        return json.loads(proc.stdout.strip().splitlines()[-1]), proc

    def test_json_is_the_last_line(self):
        report, proc = self.run_fake(env={"FAKE_EXIT": "3"})
        self.assertIn("fake game output", proc.stdout)
        self.assertEqual(set(report), {"exit", "result", "player_vars", "why"})
        self.assertEqual(report["exit"], 3)
        self.assertEqual(report["result"], 0)
        self.assertEqual(report["why"], "exit 3")
        self.assertEqual(report["player_vars"][5], 1)
        self.assertEqual(report["player_vars"][10], 1)
        # The store the fake wrote back still reads, and so does a second run;
        # a clean run says no more.
        report, _ = self.run_fake()
        self.assertEqual(set(report), {"exit", "result", "player_vars"})
        self.assertEqual(report["player_vars"][5], 2)

    def test_without_the_mutex_the_program_ends_unchanged_and_no_result_is_reported(self):
        report, _ = self.run_fake("--no-mutex")
        self.assertEqual(report["exit"], 0)
        self.assertIsNone(report["result"])
        self.assertEqual(report["why"], "no front end holds the mutex: the program stepped aside")
        self.assertEqual(report["player_vars"][5], 0)

    def test_a_game_runs_with_the_trace_whose_lines_go_into_the_why(self):
        game = Path(self.tmp.name) / "game_640x480_16"  # named as a game: its trace is read
        game.write_text(self.fake.read_text())
        game.chmod(0o755)
        env = {"FAKE_TRACE": 'option: invalid word "levelX"'}
        proc = frontend("run", "--root", str(self.root), "--headless", str(game), env=env)
        report = json.loads(proc.stdout.strip().splitlines()[-1])
        self.assertIsNone(report["result"])
        self.assertEqual(report["why"], 'exit 255: an invalid option word or no mission word (last trace line: '
                                        'option: invalid word "levelX")')
        self.assertEqual(report["trace"], ['option: invalid word "levelX"'])
        # The program's other output still shows; the trace only when asked.
        self.assertIn("plain complaint", proc.stderr)
        self.assertNotIn("bl-trace", proc.stderr)
        asked = frontend("run", "--root", str(self.root), "--headless", str(game), env=dict(env, BL_TRACE="1"))
        self.assertIn('bl-trace: option: invalid word "levelX"', asked.stderr)
        # A run that ends well reports its trace too, with no why.
        env = {"FAKE_TRACE_AND_END": 'actor: "Cact" 7 of type 50 refused: no handler'}
        fine = json.loads(frontend("run", "--root", str(self.root), "--headless", str(game),
                                   env=env).stdout.strip().splitlines()[-1])
        self.assertEqual((fine["exit"], fine["result"]), (0, 0))
        self.assertNotIn("why", fine)
        self.assertEqual(fine["trace"], ['actor: "Cact" 7 of type 50 refused: no handler'])
        env = {"FAKE_TRACE": 'option: invalid word "levelX"'}
        # BL_TRACE=0 from the user turns it off.
        off = frontend("run", "--root", str(self.root), "--headless", str(game), env=dict(env, BL_TRACE="0"))
        self.assertEqual(json.loads(off.stdout.strip().splitlines()[-1])["why"],
                         "exit 255: an invalid option word or no mission word")

    def test_an_input_script_is_read_only_whole_small_and_in_time(self):
        big = Path(self.tmp.name) / "big.txt"
        with open(big, "wb") as f:
            f.truncate(INPUT_SCRIPT_MAX_BYTES + 1)
        fifo = Path(self.tmp.name) / "fifo"
        os.mkfifo(fifo)
        cases = [
            (str(big), None, f"it is larger than {INPUT_SCRIPT_MAX_BYTES} bytes"),
            ("/dev/zero", "10", "it is a device, not a file"),
            (self.tmp.name, None, "it is a folder, not a file"),
            (str(fifo), "1", "the pipe gave no end within 1 s"),  # no writer ever comes
        ]
        for source, timeout, why in cases:
            with self.subTest(source=source):
                limit = ["--timeout", timeout] if timeout else []
                start = time.monotonic()
                proc = frontend("run", "--root", str(self.root), "--headless", "--input", source, *limit,
                                str(self.fake), check=False)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stderr.strip(), f"frontend: input script {source}: {why}")
                self.assertLess(time.monotonic() - start, PROMPT_S)

    def test_a_piped_input_script_reaches_the_program_as_a_copy(self):
        fifo = Path(self.tmp.name) / "fifo"
        os.mkfifo(fifo)
        writer = threading.Thread(target=fifo.write_text, args=("5 key tap P\n",))
        writer.start()
        report, proc = self.run_fake("--input", str(fifo), "--timeout", "30", env={"FAKE_SHOW_INPUT": "1"})
        writer.join()
        self.assertEqual(report["exit"], 0)
        shown = [line for line in proc.stdout.splitlines() if line.startswith("input ")]
        self.assertEqual(len(shown), 1, proc.stdout)
        self.assertTrue(shown[0].endswith(": 5 key tap P"), shown[0])
        self.assertNotIn(str(fifo), shown[0], "the program reads a copy, not the emptied FIFO")

    def test_setups_records_are_read_only_from_regular_files(self):
        # The report reads what setup added to its dialog log and restart
        # record: a FIFO or a device named there is not read, never waited on.
        setup = Path(self.tmp.name) / "setup"
        setup.write_text(self.fake.read_text())
        setup.chmod(0o755)
        fifo = Path(self.tmp.name) / "fifo"
        os.mkfifo(fifo)
        start = time.monotonic()
        proc = frontend("run", "--root", str(self.root), "--headless", "--timeout", "10", "--env",
                        f"BL_DIALOG_LOG={fifo}", "--env", "BL_REBOOT=/dev/zero", str(setup))
        self.assertEqual(json.loads(proc.stdout.strip().splitlines()[-1])["exit"], 0)
        self.assertLess(time.monotonic() - start, PROMPT_S)

    def test_timeout_keeps_the_shape(self):
        report, proc = self.run_fake("--timeout", "0.5", env={"FAKE_SLEEP": "30"})
        self.assertEqual(set(report), {"exit", "result", "player_vars", "why"})
        self.assertIsNone(report["exit"])
        self.assertIsNone(report["result"])
        self.assertEqual(report["why"], "it did not end within 0.5 s and was stopped")
        self.assertEqual(report["player_vars"][5], 0)  # stopped before it wrote anything
        self.assertIn("did not end", proc.stderr)

    def test_mode_override_and_bad_input_script(self):
        script = Path(self.tmp.name) / "in.txt"
        script.write_text("5 key down Hyper\n")
        proc = frontend("run", "--root", str(self.root), "--headless", "--input", str(script), str(self.fake),
                        check=False)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("line 1", proc.stderr)
        self.run_fake("--mode", "4")
        self.assertEqual(load(self.root / "registry.reg").get_dword(GAME_KEY, "ModeNum"), 4)

    def test_a_bare_name_is_a_built_program_even_beside_a_folder_of_that_name(self):
        # In the source folder "movieplayer" and "setup" are folders too.
        bin_dir = Path(self.tmp.name) / "bin"
        bin_dir.mkdir()
        (bin_dir / "movieplayer").write_text(self.fake.read_text())
        (bin_dir / "movieplayer").chmod(0o755)
        here = Path(self.tmp.name) / "source"
        (here / "movieplayer").mkdir(parents=True)
        proc = subprocess.run([sys.executable, str(FRONTEND), "run", "--root", str(self.root), "--headless",
                               "movieplayer"], cwd=here, env=dict(os.environ, BL_BIN_DIR=str(bin_dir)),
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(json.loads(proc.stdout.strip().splitlines()[-1])["exit"], 0)

    def test_a_store_the_game_reads_is_read_for_the_report_and_for_mode(self):
        # The game's reader takes these; so must the front end, which would
        # otherwise report no result for a mission that ran.
        store = self.root / "registry.reg"
        installed = store.read_bytes()
        cases = {
            "without its header line": installed.replace(b"REGEDIT4\n", b"", 1),
            "with a comment that is not UTF-8": installed.replace(b"REGEDIT4\n", b"REGEDIT4\n; caf\xe9\n", 1),
        }
        for label, text in cases.items():
            with self.subTest(case=label):
                store.write_bytes(text)
                report, proc = self.run_fake("--mode", "0")
                self.assertNotIn("Traceback", proc.stderr)
                self.assertEqual((report["exit"], report["result"]), (0, 0))
                self.assertEqual(report["player_vars"][5], 1)
                self.assertNotIn("why", report)
                after = store.read_bytes()
                self.assertEqual(after.splitlines()[:2], text.splitlines()[:2])

    def test_a_store_that_cannot_be_read_after_the_run_is_said_in_the_why(self):
        report, _ = self.run_fake(env={"FAKE_APPEND": '"Odd"=qword:00\n'})
        store = (self.root / "registry.reg").resolve()
        odd = len(store.read_bytes().splitlines())  # the last line
        self.assertEqual((report["exit"], report["result"], report["player_vars"]), (0, None, None))
        self.assertEqual(report["why"], f"PlayerVars were written back, but the store cannot be read after the run: "
                                        f"{store}: line {odd}: unknown value 'qword:00'")
        proc = frontend("run", "--root", str(self.root), "--headless", "--mode", "0", str(self.fake), check=False)
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(proc.stderr, f"frontend: --mode 0: the store {store} cannot be read: line {odd}: unknown "
                                      "value 'qword:00'\n")

    def test_a_scope_the_programs_do_not_take_is_refused_in_one_line(self):
        for scope in ("a/b", "", "x" * 41, "../x"):
            with self.subTest(scope=scope):
                proc = frontend("run", "--root", str(self.root), "--headless", "--env", f"BL_SCOPE={scope}",
                                str(self.fake), check=False)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stderr, f"frontend: --env BL_SCOPE: scope {scope!r}: 1-40 characters of "
                                              "[A-Za-z0-9._-]\n")
                self.assertEqual(proc.stdout, "")

    def test_missing_install_or_program(self):
        proc = frontend("run", "--root", str(Path(self.tmp.name) / "none"), str(self.fake), check=False)
        self.assertEqual(proc.returncode, 2)
        proc = frontend("run", "--root", str(self.root), str(Path(self.tmp.name) / "nothing"), check=False)
        self.assertEqual(proc.returncode, 2)


class Docs(unittest.TestCase):
    def test_the_missions_table_in_the_front_end_notes_is_the_kits_own(self):
        text = (kitpath.TOOLS.parent / "docs" / "FRONTEND.md").read_text(encoding="utf-8")
        start = text.index("| mission | what it holds |")
        end = text.index("<!-- end of the missions table -->")
        printed = frontend("missions", "--markdown").stdout
        self.assertEqual(text[start:end], printed,
                         "docs/FRONTEND.md: paste in `python3 tools/frontend.py missions --markdown`")
        self.assertEqual(len(printed.splitlines()), 2 + len(mission_names()))


class Outcome(unittest.TestCase):
    """The plain words of a run's report, from what the front end knows."""

    def test_why_by_program_exit_write_back_and_mutex(self):
        from kit.modes import MODE_LIST, ModeListEntry
        from kit.outcome import RunFacts, SetupFacts, why
        from kit.setupdialog import INSTALLING, MUST_REBOOT, WELCOME

        trace = ['option: invalid word "levelX"']
        missing = 'file: "C:\\X.AVI" (the host file /i/drive/X.AVI) cannot be opened: no such file'
        cases = [
            (RunFacts("game", 0, True), None),
            (RunFacts("game", 0, True, trace=['actor: "Cact" 7 of type 50 refused: no handler']), None),
            (RunFacts("game", 0, True, trace=["clip: clip 4 has no blocks in the index: passed over", "model: x"]),
             "the mission ran, but not all of its monitor clips played whole (last clip trace line: clip: clip 4 "
             "has no blocks in the index: passed over)"),
            (RunFacts("game", 0, False), "another copy of the program is running: it was brought to the front"),
            (RunFacts("game", 0, False, mutex="elsewhere"), "another copy holds the mutex"),
            (RunFacts("game", 0, False, mutex="none"), "no front end holds the mutex: the program stepped aside"),
            (RunFacts("game", 255, False), "exit 255: an invalid option word or no mission word"),
            (RunFacts("game", 255, False, trace=trace),
             'exit 255: an invalid option word or no mission word (last trace line: option: invalid word '
             '"levelX")'),
            (RunFacts("game", 2, True), "exit 2: the display could not be opened"),
            (RunFacts("game", 2, True, mode_num=3, mode_entry=ModeListEntry(640, 480, 8, 0, 640, 480, 0)),
             'exit 2: "ModeList" entry 3 cannot show a frame: its flags 0x0 give the game nowhere to draw '
             "(neither the back-buffer flag 0x80000 nor an offscreen flag 0x30000)"),
            (RunFacts("game", 2, True, mode_num=9, mode_entry=ModeListEntry(640, 480, 16, 3, 640, 480, 0x110000)),
             'exit 2: "ModeList" entry 9 cannot show a frame: its flags 0x110000 leave what the game draws off '
             "the screen (no blit 0x100000 of layout 0, 1 or 2, no doubling 0x200000)"),
            (RunFacts("game", 2, True, mode_num=9, mode_entry=MODE_LIST[9]), "exit 2: the display could not be opened"),
            (RunFacts("game", 4, False), "exit 4: PlayerVars could not be written back"),
            (RunFacts("game", -9, False), "exit -9: ended by signal 9"),
            (RunFacts("game", 77, False), "exit 77"),
            (RunFacts("game", None, True, timed_out=True, timeout=30.0),
             "it did not end within 30 s and was stopped"),
            (RunFacts("movieplayer", 7, False), "exit 7: the movie file could not be opened"),
            (RunFacts("movieplayer", 0, False),
             "exit 0: the movie played to its end or was stopped by a key (the movie player writes no PlayerVars)"),
            (RunFacts("movieplayer", 0, False, mutex="none"),
             "no front end holds the mutex: the program stepped aside"),
            (RunFacts("setup", 3, True), "exit 3: the second stage cannot run"),
            (RunFacts("setup", 0, False, setup=SetupFacts(False, INSTALLING)),
             "exit 0: the run time is there and the second stage was started (OK) (setup writes no PlayerVars)"),
            (RunFacts("setup", 0, False, setup=SetupFacts(True, MUST_REBOOT)),
             "exit 0: the restart was asked for (Reboot); the second stage starts from the autostart entry after "
             "it (setup writes no PlayerVars)"),
            (RunFacts("setup", 0, False, setup=SetupFacts(False, MUST_REBOOT)),
             "exit 0: the dialog was closed at the restart prompt without a restart (Cancel); the autostart "
             "entry stays (setup writes no PlayerVars)"),
            (RunFacts("setup", 0, False, setup=SetupFacts(False, WELCOME)),
             "exit 0: the dialog was cancelled or closed before installing (Cancel) (setup writes no PlayerVars)"),
            (RunFacts("setup", 0, False, setup=SetupFacts(False, None)),
             "exit 0: it showed no dialog: another copy was running and was brought to the front (setup writes "
             "no PlayerVars)"),
            (RunFacts("setup", 5, False, setup=SetupFacts(False, MUST_REBOOT)),
             "exit 5: the restart request was refused"),
            (RunFacts("setup", 1, False, setup=SetupFacts(False, None, no_display=True)),
             "exit 1: there is no display to show its dialog on (start it on a desktop, or headless)"),
            (RunFacts("setup", 1, False, setup=SetupFacts(False, None)),
             "exit 1: the platform, the window class or the dialog could not start"),
            (RunFacts("game", 1, False, mode_num=10),
             'exit 1: "ModeNum" 10 is past the mode list (entries 0 to 9)'),
            (RunFacts("game", 1, False, mode_num=9), "exit 1: the configuration is missing or unreadable"),
            (RunFacts("game", 1, True, trace=["stream: the record stream holds 16 bytes"]),
             "exit 1: the mission stream is missing, cut short or unreadable: the mission never ran (last trace "
             "line: stream: the record stream holds 16 bytes)"),
            (RunFacts("game", 1, True, trace=["stream: the record stream has ended and gives play no player: 2 "
                                              "records wait", "sound: no device"]),
             "exit 1: the mission stream gives play no player: the mission never ran (last trace line: sound: no "
             "device)"),
            (RunFacts("game", 1, False, mode_num=-1), "exit 1: the configuration is missing or unreadable"),
            (RunFacts("movieplayer", 7, False, trace=[missing, 'movie: "C:\\X.AVI" could not be opened']),
             'exit 7: the movie file could not be opened (last trace line: movie: "C:\\X.AVI" could not be '
             f"opened; before it: {missing})"),
            (RunFacts("game", 1, False, trace=[missing]),
             f"exit 1: the configuration is missing or unreadable (last trace line: {missing})"),
            (RunFacts("other", 0, True), None),
            (RunFacts("game", 0, True, store_error="/i/registry.reg: line 3: bad hex bytes"),
             "PlayerVars were written back, but the store cannot be read after the run: /i/registry.reg: line 3: bad "
             "hex bytes"),
            (RunFacts("game", 4, False, trace=["registry: x"], store_error="/i/registry.reg: it is not a regular file"),
             "exit 4: PlayerVars could not be written back; the store cannot be read after the run: /i/registry.reg: "
             "it is not a regular file (last trace line: registry: x)"),
        ]
        for facts, words in cases:
            with self.subTest(facts=facts):
                self.assertEqual(why(facts), words)

    def test_a_result_only_from_a_game_that_wrote_back(self):
        from kit.runner import RunResult

        ints = [0] * 36
        ints[9] = 3
        self.assertEqual(RunResult(0, ints, written_back=True).result, 3)
        self.assertIsNone(RunResult(0, ints, written_back=False).result)
        self.assertIsNone(RunResult(0, ints, written_back=True, kind="movieplayer").result)
        self.assertIsNone(RunResult(0, None, written_back=True).result)


class Mutex(unittest.TestCase):
    def test_scope_and_address(self):
        scope = scope_for_root("/some/where")
        self.assertRegex(scope, r"^bl-[0-9a-f]{12}$")
        self.assertEqual(scope_for_root("/some/where/"), scope)
        self.assertEqual(mutex_address(scope), "\0brasslark." + scope + ".mutex.Brasslark Mutex")
        with self.assertRaises(ValueError):
            mutex_address("bad scope")

    def test_holding_is_keeping_the_name_bound(self):
        scope = scope_for_root(tempfile.gettempdir() + "/mutex-test-%d" % os.getpid())
        self.assertFalse(mutex_exists(scope))
        with NamedMutex(scope) as held:
            self.assertTrue(held.held)
            self.assertTrue(mutex_exists(scope))
            self.assertFalse(NamedMutex(scope).held)
            probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            probe.connect(mutex_address(scope))  # a check that connects finds it too
            probe.close()
        self.assertFalse(mutex_exists(scope))


class Missions(unittest.TestCase):
    def test_every_mission_frames_and_walks_as_described(self):
        for name in mission_names():
            with self.subTest(mission=name):
                m = get_mission(name)
                from kit.stream import encode_stream
                parsed = parse_stream(encode_stream(m.records))
                self.assertEqual(len(parsed), len(m.records))
                if m.own_test:
                    continue  # its runs are checked by its own test
                walk = walk_mission(m)
                self.assertEqual(walk.result, m.expected_result)
                self.assertEqual(walk.player_vars, m.expected_player_vars())

    def test_demo_walk(self):
        walk = walk_mission(get_mission("demo"))
        # The finish ends play through the end fade; then the wait for the stream.
        self.assertEqual(walk.states, ["LOADING", "IDLE", "PLAYING", "OVER", "WAIT_CLIPS"])
        expected = [0] * 36
        expected[5], expected[6], expected[10], expected[11] = 1, 3, 1, 5
        expected[17], expected[18] = 508, 44  # the actors' and units' scores and count, the tunnel's among them
        expected[24] = 22  # the last item taken, which no wait consumes
        expected[26], expected[27] = 2, 2  # the two item waits fired (argument 1)
        self.assertEqual(get_mission("demo").expected_player_vars(), expected)

    def test_the_demo_walks_alike_from_what_earlier_runs_left(self):
        demo = get_mission("demo")
        first = walk_mission(demo)
        left = dict(enumerate(first.player_vars))
        # Variable 0 as five runs of a demo that counted its runs there left it.
        for case, preset in {"after one run": left, "after five counted runs": {**left, var_int(0): 5}}.items():
            with self.subTest(case):
                later = walk_mission(replace(demo, player_vars=preset))
                self.assertEqual((later.states, later.result, later.player_vars),
                                 (first.states, first.result, first.player_vars))

    def test_the_demos_resident_records_have_ids_of_their_own(self):
        # A second resident record of one tag and id is merged into the
        # first: its unit would never be made.
        keys = [(r.tag, r.param) for r in get_mission("demo").records if r.tag in ("Cact", "Cobj", "Caph")]
        self.assertEqual(sorted(k for k in set(keys) if keys.count(k) > 1), [])

    def test_reader_model_agrees_with_the_demo_comment(self):
        m = get_mission("demo")
        after = player_ints_after_reading(m.records, m.installed_player_vars())
        self.assertEqual(after[5:12], [1, 3, 0, 0, 0, 1, 5])

    def test_paths_of_the_state_machine(self):
        cases = {
            "direct_play": ["LOADING", "PLAYING", "OVER"],
            "fail": ["LOADING", "IDLE", "PLAYING", "IDLE"],
            "complete": ["LOADING", "IDLE", "PLAYING", "COMPLETE"],
            "wait_clips": ["LOADING", "IDLE", "PLAYING", "OVER", "WAIT_CLIPS", "COMPLETE"],
            "never_ends": ["LOADING", "IDLE", "PLAYING"],
        }
        for name, states in cases.items():
            with self.subTest(mission=name):
                self.assertEqual(walk_mission(get_mission(name)).states, states)

    def test_restart_rule_in_the_restart_mission(self):
        m = get_mission("restart")
        after = player_ints_after_reading(m.records, m.installed_player_vars())
        self.assertEqual(after[5 + 6], 1)   # the record expiring at 4000 never ran its action
        self.assertEqual(after[5 + 16], 3)  # '0 16 !' with a restart position keeps variable 16
        self.assertEqual(after[5 + 1], 1)   # "Cctr" with expiry 0 is kept


if __name__ == "__main__":
    unittest.main()
