import json
import os
import shlex
import socket
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

import kitpath

from kit.config import read_option_string
from kit.install import InstallOptions, write_install
from kit.missions import get_mission, mission_names
from kit.payloads.actors import DEMO_ACTORS
from kit.payloads.weapons import EXPLOSION_MODEL_ID, MISSILE_MODEL_IDS
from kit.model import player_ints_after_reading
from kit.mutex import NamedMutex, mutex_address, mutex_exists, scope_for_root
from kit.registry import GAME_KEY, load
from kit.stream import parse_stream
from kit.walk import walk_mission
from kit.payloads.model_library import LIBRARY as MODELS

WEAPON_MODEL_IDS = (*MISSILE_MODEL_IDS, EXPLOSION_MODEL_ID)

FRONTEND = kitpath.TOOLS / "frontend.py"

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
    if os.environ.get("FAKE_SLEEP"):
        time.sleep(float(os.environ["FAKE_SLEEP"]))
    path = os.environ["BL_REGISTRY"]
    text = open(path).read()
    m = re.search(r'"PlayerVars"\s*=\s*hex:\s*([0-9A-Fa-f, ]+)', text)
    data = bytearray(int(b, 16) for b in m.group(1).split(","))
    data[4 * 9] = 0            # int 9: script variable 4, the result
    data[4 * 5] += 1           # int 5: variable 0
    new = '"PlayerVars" = hex: ' + ", ".join("%02X" % b for b in data)
    text = text[:m.start()] + new + text[m.end():]
    open(path + ".new", "w").write(text)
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
                         + [b"Cctr", b"STRM", b"STRM", b"STRM", b"Cctr", b"Ctxt", b"Cwgr"])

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

    def test_env_line(self):
        frontend("install", "--root", str(self.root))
        out = frontend("env", "--root", str(self.root), "--headless", "--faults", "open:X y").stdout
        self.assertEqual(len(out.splitlines()), 1)
        env = dict(pair.split("=", 1) for pair in shlex.split(out))
        self.assertEqual(env["BL_PLATFORM"], "headless")
        self.assertEqual(env["BL_REGISTRY"], str(self.root.resolve() / "registry.reg"))
        self.assertEqual(env["BL_DRIVE"], str(self.root.resolve() / "drive"))
        self.assertEqual(env["BL_SCOPE"], scope_for_root(self.root))
        self.assertEqual(env["BL_FAULTS"], "open:X y")
        sdl = dict(p.split("=", 1) for p in shlex.split(frontend("env", "--root", str(self.root)).stdout))
        self.assertEqual(sdl["BL_PLATFORM"], "sdl")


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
        self.assertEqual(set(report), {"exit", "result", "player_vars"})
        self.assertEqual(report["exit"], 3)
        self.assertEqual(report["result"], 0)
        self.assertEqual(report["player_vars"][5], 1)
        self.assertEqual(report["player_vars"][10], 1)
        # The store the fake wrote back still reads, and so does a second run.
        report, _ = self.run_fake()
        self.assertEqual(report["player_vars"][5], 2)

    def test_without_the_mutex_the_program_ends_unchanged(self):
        report, _ = self.run_fake("--no-mutex")
        self.assertEqual(report["exit"], 0)
        self.assertEqual(report["player_vars"][5], 0)

    def test_timeout_keeps_the_shape(self):
        report, proc = self.run_fake("--timeout", "0.5", env={"FAKE_SLEEP": "30"})
        self.assertEqual(set(report), {"exit", "result", "player_vars"})
        self.assertIsNone(report["exit"])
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

    def test_missing_install_or_program(self):
        proc = frontend("run", "--root", str(Path(self.tmp.name) / "none"), str(self.fake), check=False)
        self.assertEqual(proc.returncode, 2)
        proc = frontend("run", "--root", str(self.root), str(Path(self.tmp.name) / "nothing"), check=False)
        self.assertEqual(proc.returncode, 2)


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
        expected[17], expected[18] = 120, 7  # the actors' scores and count
        self.assertEqual(get_mission("demo").expected_player_vars(), expected)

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
