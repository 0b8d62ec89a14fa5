"""A complete install under one root folder, as the front end leaves it:

    ROOT/registry.reg                    the registry store (BL_REGISTRY)
    ROOT/drive/                          the current drive's root (BL_DRIVE)
    ROOT/drive/BRASSLAR/BRASSLAR.CFG     option strings
    ROOT/drive/BRASSLAR/COLORS.INF       palettes and inverse colour maps
    ROOT/drive/BRASSLAR/MISSION.TMP      the mission record stream
    ROOT/drive/BL_DIRO/MISSIONS/<NAME>.STR   the mission's clip file
    ROOT/frontend.json                   what was installed (for tools)
"""

from __future__ import annotations

import json
import os
from dataclasses import dataclass, field
from pathlib import Path

from kit.builds import BUILDS, DEFAULT_PROGRAM
from kit.clips import encode_clip_file
from kit.colour_census import install_census, option_gray
from kit.config import ConfigRecord, encode_config, option_string
from kit.missions import Mission, get_mission
from kit.modes import DEFAULT_MODE, NATIVE_MODE, encode_mode_list
from kit.mutex import scope_for_root
from kit.palette import LATER_RECORD_PALETTES, encode_colors
from kit.playervars import PLAYER_VARS_INTS, encode_player_vars, var_int
from kit.quantise import census_palette
from kit.registry import GAME_KEY, RegistryStore
from kit.script import VAR_CONFIG_RECORD
from kit.stream import encode_stream

INSTALL_DIR = r"C:\BRASSLAR"
INSTALL_FOLDER = "BRASSLAR"
CLIP_FOLDER = ("BL_DIRO", "MISSIONS")
MANIFEST = "frontend.json"

# Option words of each configuration record before the mission's own
# words and the mission word; record k pairs with palette record k.
CONFIG_VARIANTS: tuple[tuple[str, tuple[str, ...]], ...] = (
    ("plain", ()),
    ("stars", ("-stars", "64")),
    ("level1", ("-level", "1")),
)


@dataclass
class InstallPaths:
    root: Path

    @property
    def registry(self) -> Path:
        return self.root / "registry.reg"

    @property
    def drive(self) -> Path:
        return self.root / "drive"

    @property
    def install_dir(self) -> Path:
        return self.drive / INSTALL_FOLDER

    @property
    def config(self) -> Path:
        return self.install_dir / "BRASSLAR.CFG"

    @property
    def colors(self) -> Path:
        return self.install_dir / "COLORS.INF"

    @property
    def stream(self) -> Path:
        return self.install_dir / "MISSION.TMP"

    def clip_file(self, mission: str) -> Path:
        return self.drive.joinpath(*CLIP_FOLDER) / (mission.upper() + ".STR")

    @property
    def manifest(self) -> Path:
        return self.root / MANIFEST


@dataclass
class InstallOptions:
    mission: str = "demo"
    program: str = DEFAULT_PROGRAM
    mode: int | None = None
    config_record: int | None = None
    option_words: list[str] = field(default_factory=list)
    player_vars: dict[int, int] = field(default_factory=dict)


def mission_word_ok(name: str) -> bool:
    return bool(name) and not name.startswith("-") and all(c.isalnum() or c == "_" for c in name)


def config_records(mission: Mission, extra_words: list[str]) -> list[ConfigRecord]:
    return [
        ConfigRecord(option_string([*variant, *mission.option_words, *extra_words, mission.name]), label)
        for label, variant in CONFIG_VARIANTS
    ]


def colors_file(mission: Mission, records: list[ConfigRecord]) -> bytes:
    """"COLORS.INF": record 1 made from the mission's own pictures (with
    the fog and sky of the gray level its option string sets), then the
    kit's later palettes."""
    gray = option_gray(records[0].option_string.split(" "))
    first = census_palette(install_census(mission.records, mission.clips, gray))
    return encode_colors([first, *(p() for p in LATER_RECORD_PALETTES)])


def registry_store(mode: int, player_ints: list[int]) -> RegistryStore:
    store = RegistryStore()
    store.set_string(GAME_KEY, "InstallDir", INSTALL_DIR)
    store.set_dword(GAME_KEY, "ModeNum", mode)
    store.set_binary(GAME_KEY, "ModeList", encode_mode_list())
    store.set_binary(GAME_KEY, "PlayerVars", encode_player_vars(player_ints))
    return store


def _write(path: Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_bytes(data)
    os.replace(tmp, path)


def default_mode(program: str) -> int:
    return NATIVE_MODE.get(program, DEFAULT_MODE)


def write_install(root: str | os.PathLike[str], opts: InstallOptions | None = None) -> dict[str, object]:
    """Writes the install; returns the manifest it also saves."""
    opts = opts or InstallOptions()
    if opts.program not in BUILDS:
        raise ValueError(f"unknown game program {opts.program!r}")
    if not mission_word_ok(opts.mission):
        raise ValueError(f"bad mission name {opts.mission!r}")
    mission = get_mission(opts.mission, opts.program)
    paths = InstallPaths(Path(root).resolve())
    mode = default_mode(opts.program) if opts.mode is None else opts.mode

    ints = mission.installed_player_vars()
    if opts.config_record is not None:
        ints[var_int(VAR_CONFIG_RECORD)] = opts.config_record
    for index, value in opts.player_vars.items():
        if not 0 <= index < PLAYER_VARS_INTS:
            raise ValueError(f"PlayerVars has ints 0-{PLAYER_VARS_INTS - 1}, not {index}")
        ints[index] = value

    paths.root.mkdir(parents=True, exist_ok=True)
    registry_store(mode, ints).save(paths.registry)
    records = config_records(mission, opts.option_words)
    _write(paths.config, encode_config(records))
    _write(paths.colors, colors_file(mission, records))
    _write(paths.stream, encode_stream(mission.records))
    _write(paths.clip_file(mission.name), encode_clip_file(mission.clips))

    expected = mission.expected_player_vars()
    if expected is not None and (opts.player_vars or opts.config_record is not None):
        expected = None  # presets change what the mission leaves
    manifest: dict[str, object] = {
        "mission": mission.name,
        "description": mission.description,
        "program": opts.program,
        "mode": mode,
        "scope": scope_for_root(paths.root),
        "player_vars": ints,
        "expected_result": mission.expected_result,
        "expected_player_vars": expected,
    }
    paths.manifest.write_text(json.dumps(manifest, indent=1) + "\n", encoding="utf-8")
    return manifest


def read_manifest(root: str | os.PathLike[str]) -> dict[str, object] | None:
    path = InstallPaths(Path(root).resolve()).manifest
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return None
