import os
import stat
import tempfile
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.install import registry_store
from kit.modes import MODE_LIST, decode_mode_list, encode_mode_list
from kit.playervars import decode_player_vars, default_player_vars, encode_player_vars
from kit.registry import (
    GAME_KEY,
    REG_BINARY,
    REG_DWORD,
    REG_SZ,
    RegistryFormatError,
    STORE_MAX_BYTES,
    RegistryStore,
    load,
    loads,
)


class RegistryStoreFormat(unittest.TestCase):
    def test_written_text(self):
        store = RegistryStore()
        store.set_string(GAME_KEY, "InstallDir", r"C:\BRASSLAR")
        store.set_dword(GAME_KEY, "ModeNum", 3)
        store.set_binary(GAME_KEY, "Blob", b"\x80\x02\x00\xff")
        self.assertEqual(
            store.dumps(),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n"
            '"InstallDir"="C:\\\\BRASSLAR"\n'
            '"ModeNum"=dword:00000003\n'
            '"Blob"=hex:80,02,00,ff\n',
        )

    def test_round_trip(self):
        store = registry_store(7, default_player_vars())
        store.set_string("HKEY_CURRENT_USER\\Other", 'Quote"And\\Slash', 'say "hi" \\ there')
        store.set_binary(GAME_KEY, "Empty", b"")
        back = loads(store.dumps())
        self.assertEqual(back.dumps(), store.dumps())
        self.assertEqual(back.get_dword(GAME_KEY, "ModeNum"), 7)
        self.assertEqual(back.get_string("HKEY_CURRENT_USER\\Other", 'Quote"And\\Slash'), 'say "hi" \\ there')
        self.assertEqual(back.get_binary(GAME_KEY, "Empty"), b"")
        self.assertEqual(decode_mode_list(back.get_binary(GAME_KEY, "ModeList")), decode_mode_list(encode_mode_list()))

    def test_case_insensitive_keys_and_names(self):
        store = loads(store_text := registry_store(0, default_player_vars()).dumps())
        self.assertIn("InstallDir", store_text)
        self.assertEqual(store.get_string(GAME_KEY.upper(), "installdir"), r"C:\BRASSLAR")
        self.assertEqual(store.get("hkey_local_machine\\software\\corvane\\brasslark vellicor", "MODENUM"), (REG_DWORD, 0))

    def test_reads_normalised_spacing_comments_and_upper_hex(self):
        text = (
            "\ufeffREGEDIT4\n"
            "; written back by the game\n\n"
            "[ HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor ]\n"
            '  "PlayerVars" = hex: 01, 0A ,FF\n'
            '"ModeNum"= dword : 0000000A\n'
            '"Long"=hex:01,02,\\\n'
            "  03,04\n"
            '"InstallDir" = "C:\\\\X"\n'
        )
        store = loads(text)
        self.assertEqual(store.get(GAME_KEY, "PlayerVars"), (REG_BINARY, b"\x01\x0a\xff"))
        self.assertEqual(store.get(GAME_KEY, "ModeNum"), (REG_DWORD, 10))
        self.assertEqual(store.get(GAME_KEY, "Long"), (REG_BINARY, b"\x01\x02\x03\x04"))
        self.assertEqual(store.get(GAME_KEY, "InstallDir"), (REG_SZ, "C:\\X"))

    def test_malformed_stores(self):
        cases = [
            "REGEDIT4\n[Key]\n\"A\"=dword:123456789\n",
            "REGEDIT4\n[Key]\n\"A\"=hex:1,zz\n",
            "REGEDIT4\n[Key]\n\"A\"=\"unterminated\n",
            "REGEDIT4\n[Key]\n\"A\"=\"bad \\q escape\"\n",
            "REGEDIT4\n[Key]\n\"A\" dword:00000001\n",
            "REGEDIT4\n[Key\n",
            "REGEDIT4\n[Key]\n\"A\"=qword:00\n",
        ]
        for text in cases:
            with self.subTest(text=text), self.assertRaises(RegistryFormatError):
                loads(text)

    def test_what_stands_before_the_first_key_is_skipped_as_the_game_skips_it(self):
        key = f"[{GAME_KEY}]\n"
        value = '"ModeNum"=dword:00000003\n'
        cases = [
            ("the header", "REGEDIT4\n" + key + value, 3),
            ("no header", key + value, 3),
            ("the other header", "Windows Registry Editor Version 5.00\r\n\r\n" + key + value, 3),
            ("the header after a byte order mark", "\ufeffREGEDIT4\n" + key + value, 3),
            ("a header line inside the key", key + "REGEDIT4\n" + value, 3),
            ("any other line", "NOT A STORE\n" + key + value, 3),
            ("a value outside a key", 'REGEDIT4\n"ModeNum"=dword:00000001\n', None),
            ("a key line after a byte order mark is no key line", "\ufeff" + key + value, None),
            ("an empty store", "", None),
        ]
        for label, text, mode_num in cases:
            with self.subTest(case=label):
                store = loads(text)
                self.assertEqual(store.get_dword(GAME_KEY, "ModeNum"), mode_num)
                if text:  # an empty one is written as a new store
                    self.assertEqual(store.dumps(), text)

    def test_bytes_that_are_not_utf8_are_read_and_written_back_as_they_are(self):
        head = f"REGEDIT4\n; caf\xe9 \x80\n[{GAME_KEY}]\n".encode("latin-1")
        before = head + b'"Name"="d\xe9j\xc3\xa0"\n"ModeNum"=dword:00000001\n'
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "registry.reg"
            path.write_bytes(before)
            store = load(path)
            self.assertEqual(store.get_dword(GAME_KEY, "ModeNum"), 1)
            self.assertEqual(store.get_string(GAME_KEY, "Name").encode("utf-8", "surrogateescape"), b"d\xe9j\xc3\xa0")
            store.set_dword(GAME_KEY, "ModeNum", 2)
            store.save(path)
            self.assertEqual(path.read_bytes(), before.replace(b"dword:00000001", b"dword:00000002"))

    def test_atomic_save_and_load(self):
        with tempfile.TemporaryDirectory() as d:
            path = Path(d) / "sub" / "registry.reg"
            store = registry_store(0, default_player_vars())
            store.save(path)
            self.assertEqual(load(path).dumps(), store.dumps())
            self.assertEqual(sorted(p.name for p in path.parent.iterdir()), ["registry.reg"])

    def test_a_store_read_from_text_is_written_back_line_for_line(self):
        head = f"REGEDIT4\n; by hand\n\n[{GAME_KEY}]\n"
        crlf_head = f"REGEDIT4\r\n\r\n[{GAME_KEY}]\r\n"
        tail = '"Path"=hex(2):25,00,\\\n  00,00\n"Old"=-\n; the end\r\n\n[Other]\n"K" = "v"\n'
        cases = [
            ("nothing changed", lambda s: None, head + '"ModeNum"=dword:0000000A\n' + tail,
             head + '"ModeNum"=dword:0000000A\n' + tail),
            ("one value changed", lambda s: s.set_dword(GAME_KEY, "ModeNum", 3), head + '"ModeNum"=dword:0000000A\n' + tail,
             head + '"ModeNum"=dword:00000003\n' + tail),
            ("a new value", lambda s: s.set_dword(GAME_KEY, "New", 1), head + '"ModeNum"=dword:0000000A\n' + tail,
             head + '"ModeNum"=dword:0000000A\n' + tail.replace('"Old"=-\n', '"Old"=-\n"New"=dword:00000001\n')),
            ("a value taken out", lambda s: s.key(GAME_KEY).values.pop("modenum"), head + '"ModeNum"=dword:0000000A\n' + tail,
             head + tail),
            ("the last line of a name counts", lambda s: s.set_dword(GAME_KEY, "ModeNum", 3),
             head + '"ModeNum"=dword:00000001\n"modenum"=dword:00000002\n' + tail,
             head + '"ModeNum"=dword:00000001\n"ModeNum"=dword:00000003\n' + tail),
            ("a comment that ends in a backslash continues nothing",
             lambda s: s.set_dword(GAME_KEY, "ModeNum", 3), head + '; hex:\\\n"ModeNum"=dword:00000001\n',
             head + '; hex:\\\n"ModeNum"=dword:00000003\n'),
            ("a value continued past the end is ended first", lambda s: s.set_dword(GAME_KEY, "New", 1),
             head + '"List"=hex(7):41,00,\\', head + '"List"=hex(7):41,00,\\\n\n"New"=dword:00000001\n'),
            # A line written anew ends as the line before it, as the game writes it.
            ("a store of CR LF lines keeps them on the line rewritten", lambda s: s.set_dword(GAME_KEY, "ModeNum", 3),
             crlf_head + '"ModeNum"=dword:0000000A\r\n; end\r\n', crlf_head + '"ModeNum"=dword:00000003\r\n; end\r\n'),
            ("and on the line added", lambda s: s.set_dword(GAME_KEY, "New", 1),
             crlf_head + '"List"=hex(7):41,00,\\\r\n  00,00\r\n; end\r\n',
             crlf_head + '"List"=hex(7):41,00,\\\r\n  00,00\r\n"New"=dword:00000001\r\n; end\r\n'),
            ("and on the blank line that ends a value continued past the end",
             lambda s: s.set_dword(GAME_KEY, "New", 1), crlf_head + '"List"=hex(7):41,00,\\\r\n',
             crlf_head + '"List"=hex(7):41,00,\\\r\n\r\n"New"=dword:00000001\r\n'),
            ("and on the lines of a key added", lambda s: s.set_dword("Other", "K", 1), crlf_head + "; end\r\n",
             crlf_head + '; end\r\n\r\n[Other]\r\n"K"=dword:00000001\r\n'),
            ("a line of LF among them takes the ending of the one before it",
             lambda s: s.set_dword(GAME_KEY, "ModeNum", 3), crlf_head + '"A"="b"\r\n"ModeNum"=dword:00000001\n',
             crlf_head + '"A"="b"\r\n"ModeNum"=dword:00000003\r\n'),
            ("and a line of CR LF among lines of LF takes LF", lambda s: s.set_dword(GAME_KEY, "ModeNum", 3),
             head + '"A"="b"\n"ModeNum"=dword:00000001\r\n', head + '"A"="b"\n"ModeNum"=dword:00000003\n'),
        ]
        for label, edit, text, expected in cases:
            with self.subTest(case=label):
                store = loads(text)
                edit(store)
                self.assertEqual(store.dumps(), expected)

    def test_save_keeps_the_mode_and_writes_through_a_link(self):
        with tempfile.TemporaryDirectory() as d:
            target = Path(d) / "dotfiles" / "registry.reg"
            link = Path(d) / "registry.reg"
            registry_store(0, default_player_vars()).save(target)
            target.chmod(0o600)
            link.symlink_to("dotfiles/registry.reg")
            store = load(link)
            store.set_dword(GAME_KEY, "ModeNum", 5)
            store.save(link)
            self.assertTrue(link.is_symlink())
            self.assertEqual(stat.S_IMODE(target.stat().st_mode), 0o600)
            self.assertEqual(load(target).get_dword(GAME_KEY, "ModeNum"), 5)
            self.assertEqual(sorted(p.name for p in target.parent.iterdir()), ["registry.reg"])

    def test_load_refuses_what_the_game_does_not_read(self):
        with tempfile.TemporaryDirectory() as d:
            cases = {
                "a folder": lambda p: p.mkdir(),
                "a FIFO": lambda p: os.mkfifo(p),
                "past the cap": lambda p: p.write_text("REGEDIT4\n" + ";" * STORE_MAX_BYTES),
            }
            for label, make in cases.items():
                with self.subTest(case=label), self.assertRaises(RegistryFormatError):
                    path = Path(d) / label
                    make(path)
                    load(path)

    def test_bad_values_refused(self):
        store = RegistryStore()
        for kind, value in ((REG_DWORD, -1), (REG_DWORD, 1 << 32), (REG_SZ, "a\nb"), (REG_BINARY, "text")):
            with self.subTest(value=value), self.assertRaises(ValueError):
                store.set("K", "N", kind, value)


class InstalledValues(unittest.TestCase):
    def test_player_vars(self):
        ints = default_player_vars()
        self.assertEqual(len(encode_player_vars(ints)), 144)
        self.assertEqual(ints[10], 1)
        self.assertEqual(sum(ints), 1)
        ints[8] = -5
        self.assertEqual(decode_player_vars(encode_player_vars(ints)), ints)
        with self.assertRaises(ValueError):
            decode_player_vars(bytes(143))

    def test_mode_list(self):
        data = encode_mode_list()
        self.assertEqual(len(data), 320)
        self.assertEqual(data[:32], bytes.fromhex("80020000e001000010000000000000008002000" "0e00100000000080000000000"))
        self.assertEqual(decode_mode_list(data)[0].view_width, 640)


class ModeChoices(unittest.TestCase):
    def test_each_build_has_a_mode(self):
        from kit.builds import BUILDS
        from kit.modes import NATIVE_MODE, mode_fits

        for program in BUILDS:
            with self.subTest(program=program):
                self.assertTrue(mode_fits(MODE_LIST[NATIVE_MODE[program]], program))

    def test_movie_modes_sit_where_the_movie_player_looks(self):
        from kit.modes import MODE_FLAG_MOVIE

        movie = [i for i, m in enumerate(MODE_LIST) if m.flags & MODE_FLAG_MOVIE]
        self.assertTrue(set(movie) <= {1, 4, 5, 7, 8})
        self.assertTrue(movie)


if __name__ == "__main__":
    unittest.main()
