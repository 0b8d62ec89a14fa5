#!/usr/bin/env python3
"""The stand-in second setup stage: what the setup program starts (or the
desktop starts at login after a restart). It writes the install under the
media's root, as `frontend.py install --root ROOT` does, and ends.

Setup passes nothing: the root is two folders above the program
(ROOT/drive/BL_DIRO/SETUP2.EXE), the mission and game program come from
SETUP2.JSON beside it. A line "second stage: ..." says what was
installed (on stderr); the exit code is 0 on success, 2 when the install fails."""

from __future__ import annotations

import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from kit.install import InstallOptions, write_install  # noqa: E402
from kit.media import read_media_options  # noqa: E402


def main(program_path: str) -> int:
    program = Path(program_path).resolve()
    root = program.parents[2]
    options = read_media_options(program)
    try:
        manifest = write_install(root, InstallOptions(mission=options["mission"], program=options["program"]))
    except (KeyError, ValueError, OSError) as e:
        print(f"second stage: cannot install under {root}: {e}", file=sys.stderr)
        return 2
    # On stderr: whoever started setup may read its own report from stdout.
    print("second stage: " + json.dumps({"root": str(root), "mission": manifest["mission"],
                                         "program": manifest["program"]}), file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: setup2.py ROOT/drive/BL_DIRO/SETUP2.EXE", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
