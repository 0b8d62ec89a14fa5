"""The setup media: the folder the setup program is run from, standing for
its drive. The second setup stage lies at BL_DIRO/SETUP2.EXE on it:

    ROOT/drive/BL_DIRO/SETUP2.EXE    the stand-in second stage (a program)
    ROOT/drive/BL_DIRO/SETUP2.JSON   what it installs (mission, program)

The stand-in (tools/setup2.py) writes the install under ROOT as
`frontend.py install --root ROOT` does, so the game then runs from the
same root. Setup passes nothing to it: it finds ROOT from its own path."""

from __future__ import annotations

import json
import os
import sys
from pathlib import Path

from kit.builds import BUILDS, DEFAULT_PROGRAM
from kit.install import mission_word_ok
from kit.missions import get_mission

MEDIA_FOLDER = ("drive", "BL_DIRO")
SECOND_STAGE = "SETUP2.EXE"
SECOND_STAGE_OPTIONS = "SETUP2.JSON"
PROGRAM_MODE = 0o755  # never writable by the group or others: it may run at every login
FALLBACK_INTERPRETER = "/usr/bin/python3"
TOOLS = Path(__file__).resolve().parents[1]


def second_stage_path(root: str | os.PathLike[str]) -> Path:
    return Path(root).resolve().joinpath(*MEDIA_FOLDER) / SECOND_STAGE


def _interpreter() -> str:
    exe = sys.executable
    ok = exe and os.path.isabs(exe) and not any(c.isspace() for c in exe) and len(exe) < 120
    return exe if ok else FALLBACK_INTERPRETER


def launcher_text() -> str:
    return (f"#!{_interpreter()}\n"
            '"""The stand-in second setup stage (written by tools/frontend.py media)."""\n'
            "import sys\n"
            f"sys.path.insert(0, {str(TOOLS)!r})\n"
            "from setup2 import main\n"
            "sys.exit(main(__file__))\n")


def write_media(root: str | os.PathLike[str], mission: str = "demo", program: str = DEFAULT_PROGRAM) -> Path:
    """Writes the media under root; returns the second stage's path."""
    if program not in BUILDS:
        raise ValueError(f"unknown game program {program!r}")
    if not mission_word_ok(mission):
        raise ValueError(f"bad mission name {mission!r}")
    get_mission(mission, program)  # an unknown mission fails now, not in the second stage
    path = second_stage_path(root)
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_text(launcher_text(), encoding="utf-8")
    os.chmod(tmp, PROGRAM_MODE)
    os.replace(tmp, path)
    options = {"mission": mission, "program": program}
    (path.parent / SECOND_STAGE_OPTIONS).write_text(json.dumps(options) + "\n", encoding="utf-8")
    return path


def read_media_options(second_stage: str | os.PathLike[str]) -> dict[str, str]:
    path = Path(second_stage).resolve().parent / SECOND_STAGE_OPTIONS
    try:
        data = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        data = {}
    return {
        "mission": str(data.get("mission", "demo")),
        "program": str(data.get("program", DEFAULT_PROGRAM)),
    }
