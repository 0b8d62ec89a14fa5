"""The setup media: the stand-in second stage is a program only its owner
may change, and it installs under the media's root by its own path."""

from __future__ import annotations

import json
import os
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.media import second_stage_path, write_media


class Media(unittest.TestCase):
    def setUp(self) -> None:
        self._tmp = tempfile.TemporaryDirectory(prefix="bl-media-")
        self.addCleanup(self._tmp.cleanup)
        self.root = Path(self._tmp.name) / "a root with spaces"

    def test_the_second_stage_is_not_writable_by_others_whatever_the_umask(self) -> None:
        old = os.umask(0o002)
        try:
            path = write_media(self.root)
        finally:
            os.umask(old)
        self.assertEqual(path, second_stage_path(self.root))
        self.assertEqual(stat.S_IMODE(path.stat().st_mode), 0o755)

    def test_the_second_stage_installs_under_its_root_and_says_so_on_stderr(self) -> None:
        path = write_media(self.root, "fail", "game_320x240_16")
        proc = subprocess.run([str(path)], capture_output=True, text=True, timeout=60, cwd="/")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout, "")
        self.assertIn("second stage:", proc.stderr)
        manifest = json.loads((self.root / "frontend.json").read_text(encoding="utf-8"))
        self.assertEqual((manifest["mission"], manifest["program"]), ("fail", "game_320x240_16"))
        self.assertTrue((self.root / "drive" / "BRASSLAR" / "MISSION.TMP").is_file())

    def test_bad_names_are_refused_before_anything_is_written(self) -> None:
        for mission, program in (("-x", "game_640x480_16"), ("demo", "setup"), ("no_such_mission", "game_640x480_16")):
            with self.subTest(mission=mission, program=program):
                with self.assertRaises((ValueError, KeyError)):
                    write_media(self.root, mission, program)
                self.assertFalse(second_stage_path(self.root).exists())


if __name__ == "__main__":
    unittest.main()
