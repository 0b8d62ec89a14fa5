"""The main loop and the option words as a player meets them, in headless
runs of the real game programs with option strings of their own: the sky
of the 3-D view shows the brightness (its green and blue are the gray
level) and the blast flash (its red), the view is filled with the hit
flash and the red fade, the written-back variables hold what the kit's
scripts noted of the gauges and what a death saves, the radar's blips
come and go with its jamming, and the tunnel's flips stay as they were
with the "polish" word."""

from __future__ import annotations

import unittest

from frames import Frame, read_frames, shown_colour
from harness import EXIT_OK, Install, Report, require_program

from kit.inputscript import InputScript
from kit.missions.testing import NOTED_AT_END, NOTED_AT_START
from kit.missions.tunnel import VAR_MODE_IN_RAIL
from kit.missions.weapons import MISSILE_TARGET
from kit.payloads.cockpit import layout_for, view_rows
from kit.playervars import (
    INT_RESTART_LASERS,
    INT_RESTART_MISSILE_COUNT,
    INT_RESTART_MISSILE_TYPE,
    INT_RESTART_SHIELDS,
    INT_RESTART_THRUST,
    var_int,
)
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_KILLED, MISSION_RESULT_SUCCESS
from kit.script import VAR_DIFFICULTY

GAME = "game_320x240_16"  # small frames: quick to capture and read
OPTION_RECORD_AT, OPTION_BYTES = 24, 80  # record 1 of "BRASSLAR.CFG"
FRAME_MS_4_TICKS, FRAME_MS_20_TICKS, FRAME_MS_6_TICKS = "64", "320", "100"
# 12.5 ticks a frame: off its corridor the craft is hit on every frame.
FRAME_MS_HIT_EVERY_FRAME = "200"
FRAME_MS_12_TICKS = "200"  # 12.5 ticks, counted as 12: few frames for a long stretch of play
HIT_FLASH = 0x4000
MISSILE_TYPE_HELLFIRE = 2
# The gauges' starting maxima (shields, thrust, lasers) at 100 percent.
BASE_GAUGES = (300, 240, 400)
# The convoy mission's actors on the radar: the flyers and the convoy.
CONVOY_BLIPS = (0x7C00, 0x03E0)
OWN_MARK = 0x6318  # the narrow radar's own mark, round the radar's centre
FLIGHT_MODE_RAIL = 2
# A difficulty only a script sets, and the gauges' percentage by difficulty.
INSTALLED_DIFFICULTY = 7
DIFFICULTY_PERCENT = {0: 160, 1: 110, 2: 85, INSTALLED_DIFFICULTY: 100}


def level(rgb: tuple[int, int, int]) -> int:
    return rgb[2] >> 3


def sky_level(frame: Frame) -> int | None:
    """The gray level the sky shows across the top of the view, or None
    where it is not an unflashed sky there."""
    points = [frame.at(x, 2) for x in range(8, frame.width, frame.width // 8)]
    r, g, b = points[0]
    if any(p != points[0] for p in points) or r != 0 or g >> 3 != b >> 3:
        return None
    return level(points[0])


def view_points(frame: Frame, rows: int) -> list[tuple[int, int, int]]:
    return [frame.at(x, y) for y in range(0, rows, 4) for x in range(0, frame.width, 8)]


def filled_with(frame: Frame, rows: int) -> tuple[int, int, int] | None:
    """The one colour the whole 3-D view shows, or None."""
    points = view_points(frame, rows)
    return points[0] if all(p == points[0] for p in points) else None


class Run:
    """One headless run with the option string written into the install's
    first configuration record as it stands (so a word may follow the
    mission word), every frame kept (or, without pictures, its hash)."""

    def __init__(self, test_class: type, mission: str, program: str, options: str, frame_ms: str,
                 script: InputScript | None = None, *install_args: str, pictures: bool = True) -> None:
        require_program(program)
        self.program = program
        self.inst = Install(mission, program, *install_args)
        test_class.addClassCleanup(self.inst.cleanup)
        config = self.inst.root / "drive" / "BRASSLAR" / "BRASSLAR.CFG"
        data = bytearray(config.read_bytes())
        data[OPTION_RECORD_AT:OPTION_RECORD_AT + OPTION_BYTES] = options.encode("ascii").ljust(OPTION_BYTES, b"\0")
        config.write_bytes(bytes(data))
        folder = self.inst.dir / "frames"
        folder.mkdir()
        hashes = self.inst.dir / "hashes.txt"
        # Without pictures only each flip's hash is kept: far quicker.
        args = ["--frames" if pictures else "--hashes", str(folder if pictures else hashes), "--frame-ms", frame_ms]
        if script is not None:
            path = self.inst.dir / "input.txt"
            script.save(str(path))
            args += ["--input", str(path)]
        self.report: Report = self.inst.run(*args, timeout=120)
        self.frames = read_frames(folder)
        self.hashes = [line.split()[2] for line in hashes.read_text().splitlines()] if not pictures else []
        self.rows = view_rows(program)

    def vars(self) -> list[int]:
        return self.report.player_vars or []

    def noted(self, variables: tuple[int, ...]) -> list[int]:
        return [self.vars()[var_int(v)] for v in variables]

    def sky_levels(self) -> list[int | None]:
        return [sky_level(self.frames[k]) for k in sorted(self.frames)]

    def end_fade(self, full: int) -> list[int]:
        """The sky's levels from the first frame below full brightness after
        play began (the fade-in reached it) to the first black one."""
        levels = self.sky_levels()
        k = levels.index(full)
        while levels[k] == full:
            k += 1
        out = []
        while levels[k] != 0:
            out.append(levels[k])
            k += 1
        return out


class GaugeWords(unittest.TestCase):
    """The "gauges" mission, which notes the gauges as play starts and at
    the shut-down and ends by its end countdown."""

    @classmethod
    def setUpClass(cls):
        # Difficulty 7 from the variables; "-level 3" must leave it. The
        # final "-levelS" lacks its parameter.
        cls.scaled = Run(cls, "gauges", GAME, "-level 3 -levelS 50 -levelF 25 -levelL 200 gauges -levelS",
                         FRAME_MS_4_TICKS, None, "--player-var", f"{var_int(VAR_DIFFICULTY)}=7")
        # Frames of 20 ticks; words without an effect before the mission.
        cls.slow = Run(cls, "gauges", GAME, "-gray 60 -share 7 -print 9 -maxmem gauges", FRAME_MS_20_TICKS)

    def test_both_runs_play_to_their_end(self):
        for run in (self.scaled, self.slow):
            self.assertEqual((run.report.exit, run.report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), run.report.why)

    def test_the_level_words_scale_their_own_gauges_and_level_3_keeps_the_difficulty(self):
        # Difficulty 7 gives 100 percent, then each word its own gauge.
        shields, thrust, lasers = BASE_GAUGES
        self.assertEqual(self.scaled.noted(NOTED_AT_START), [shields * 50 // 100, thrust * 25 // 100, lasers * 2])
        self.assertEqual(self.scaled.vars()[var_int(VAR_DIFFICULTY)], 7)
        # Difficulty 0 (as installed) gives 160 percent.
        self.assertEqual(self.slow.noted(NOTED_AT_START), [shields * 160 // 100, thrust * 160 // 100, lasers * 160 // 100])
        self.assertEqual(self.slow.vars()[var_int(VAR_DIFFICULTY)], 0)

    def test_a_word_missing_its_parameter_is_reported_and_the_parse_goes_on(self):
        trace = self.scaled.report.trace
        self.assertIn("options: ERROR: -levelS require 1 parameter(s)", trace)
        self.assertTrue(any(t.startswith("options: usage: ") and t.endswith(" mission") for t in trace), trace)
        # The mission word before it stands, and so does the earlier "-levelS 50".
        self.assertEqual(self.scaled.noted(NOTED_AT_START)[0], BASE_GAUGES[0] // 2)
        self.assertEqual(self.scaled.noted(NOTED_AT_END)[0], BASE_GAUGES[0] // 2)

    def test_the_end_fade_steps_the_brightness_from_14_down_to_0(self):
        # Brightness 16, four ticks a frame: one level a frame.
        self.assertEqual(self.scaled.end_fade(16), list(range(14, 0, -1)))

    def test_gray_sets_the_brightness_and_a_frame_of_20_ticks_counts_as_12(self):
        # -gray 60 is brightness 60 & 31 = 28.
        self.assertIn(28, self.slow.sky_levels())
        self.assertNotIn(31, self.slow.sky_levels())
        # The end fade after 13, 25, 37, 49 and 61 ticks: (64 - t) x 28 / 64.
        self.assertEqual(self.slow.end_fade(28), [22, 17, 11, 6, 1])


class LevelWord(unittest.TestCase):
    """"-level N" on the "gauges" mission over a difficulty of 7 from the
    variables: 0, 1 and 2 become the difficulty, any other value leaves
    it; the gauges start scaled by the difficulty that stands."""

    def test_0_1_and_2_set_the_difficulty_and_other_values_leave_it(self):
        cases = {"0": 0, "1": 1, "2": 2,
                 "-1": 0,  # a parameter is read up to its first non-digit: 0
                 "3": INSTALLED_DIFFICULTY, "5": INSTALLED_DIFFICULTY, "100": INSTALLED_DIFFICULTY,
                 "4294967295": INSTALLED_DIFFICULTY}
        for word, difficulty in cases.items():
            with self.subTest(level=word):
                run = Run(type(self), "gauges", GAME, f"-level {word} gauges", FRAME_MS_20_TICKS, None,
                          "--player-var", f"{var_int(VAR_DIFFICULTY)}={INSTALLED_DIFFICULTY}", pictures=False)
                self.assertEqual((run.report.exit, run.report.result), (EXIT_OK, MISSION_RESULT_SUCCESS),
                                 run.report.why)
                self.assertEqual(run.vars()[var_int(VAR_DIFFICULTY)], difficulty)
                percent = DIFFICULTY_PERCENT[difficulty]
                self.assertEqual(run.noted(NOTED_AT_START), [g * percent // 100 for g in BASE_GAUGES])


class WeaponWords(unittest.TestCase):
    """The "weapons" mission with a missile fired at the first target: a
    nuke's blast flashes the sky; the craft rams the second target."""

    @classmethod
    def setUpClass(cls):
        fire = InputScript().key_down(400, "Alt").key_up(410, "Alt")
        cls.nuke = Run(cls, "weapons", GAME, "-hellfire -nuke -autopilot weapons", FRAME_MS_6_TICKS, fire)
        cls.quiet = Run(cls, "weapons", GAME, "-nuke -maxmem -noexplode weapons", FRAME_MS_6_TICKS, fire)

    @staticmethod
    def blast_flashes(run: Run) -> list[int]:
        """The flips whose sky is lit by a blast: red 4 per flash level."""
        out = []
        for k in sorted(run.frames):
            frame = run.frames[k]
            points = [frame.at(x, 2) for x in range(8, frame.width, frame.width // 8)]
            r = points[0][0] >> 3
            if all(p == points[0] for p in points) and r > 0 and points[0] == shown_colour(
                    r << 10 | min(r + 16, 31) << 5 | min(r + 16, 31), True):
                out.append(k)
        return out

    def test_the_nuke_blast_flashes_the_sky_and_noexplode_takes_it_away(self):
        for run in (self.nuke, self.quiet):
            self.assertEqual((run.report.exit, run.report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), run.report.why)
        self.assertGreaterEqual(len(self.blast_flashes(self.nuke)), 5)
        self.assertEqual(self.blast_flashes(self.quiet), [])

    def test_autopilot_spends_no_shields_when_the_craft_rams(self):
        shields_note = var_int(MISSILE_TARGET[3])
        self.assertEqual(self.nuke.vars()[shields_note], BASE_GAUGES[0] * 160 // 100)
        self.assertLess(self.quiet.vars()[shields_note], BASE_GAUGES[0] * 160 // 100)


class KilledFlight(unittest.TestCase):
    """The flight mission turned out of its corridor until the craft is
    lost: a hit on every frame at the end, then the red fade."""

    @classmethod
    def setUpClass(cls):
        turn = InputScript().key_down(400, "Right").key_up(445, "Right")
        cls.run_ = Run(cls, "flight", GAME, "-nuke -hellfire flight", FRAME_MS_HIT_EVERY_FRAME, turn)

        run = cls.run_
        cls.filled = [filled_with(run.frames[k], run.rows) for k in sorted(run.frames)]

    def setUp(self):
        self.r = KilledFlight.run_
        self.assertEqual((self.r.report.exit, self.r.report.result), (EXIT_OK, MISSION_RESULT_KILLED), self.r.report.why)

    def fills(self) -> list[tuple[int, int, int] | None]:
        return self.filled

    def test_nothing_of_the_world_is_drawn_on_the_first_frame(self):
        levels = self.r.sky_levels()
        last_fade_in = levels.index(16)
        fills = self.fills()
        # The fade-in's last frame and the loop's first show the sky alone;
        # the landscape comes with the second.
        sky = shown_colour(16 << 5 | 16, True)
        self.assertEqual(fills[last_fade_in:last_fade_in + 3], [sky, sky, None])

    def test_a_flash_asked_for_on_consecutive_frames_shows_on_every_other(self):
        flash = shown_colour(HIT_FLASH, True)
        shown = [f == flash for f in self.fills()]
        pairs = [k for k in range(len(shown) - 1) if shown[k] and shown[k + 1]]
        self.assertEqual(pairs, [], "a flash shown on two frames in a row")
        # Damage every frame near the end: flash, none, flash, ...
        alternations = [k for k in range(len(shown) - 4) if shown[k:k + 5] == [True, False, True, False, True]]
        self.assertTrue(alternations, shown)

    def test_the_red_fade_lasts_51_frames_from_full_red_to_black(self):
        # The last frames filled with a red alone (the hit flashes come before).
        fills = self.fills()
        end = max(k for k, f in enumerate(fills) if f is not None and f[0] > 0 and f[1:] == (0, 0)) + 1
        start = end
        while fills[start - 1] is not None and fills[start - 1][0] > 0 and fills[start - 1][1:] == (0, 0):
            start -= 1
        self.assertEqual([f[0] >> 3 for f in fills[start:end]], [31] * 20 + list(range(30, 0, -1)))
        self.assertEqual(fills[end], (0, 0, 0))  # i = 0: black, as the idle frames after it

    def test_a_death_saves_the_gauges_maxima_and_the_later_missile_word(self):
        v = self.r.vars()
        self.assertEqual([v[INT_RESTART_SHIELDS], v[INT_RESTART_THRUST], v[INT_RESTART_LASERS]],
                         [g * 160 // 100 for g in BASE_GAUGES])
        self.assertEqual(v[INT_RESTART_MISSILE_TYPE], MISSILE_TYPE_HELLFIRE)
        self.assertEqual(v[INT_RESTART_MISSILE_COUNT], 14)


class RadarJamming(unittest.TestCase):
    """The convoy mission, whose flyers and convoy show on the radar, with
    and without "-randomradar 63" (a jamming mask of 56: clear and jammed
    for 1 to 57 ticks at a time), closed once they have been on it for
    a while. Frames of 12 ticks keep the runs short."""

    @classmethod
    def setUpClass(cls):
        close = InputScript().close(1000)
        cls.plain = Run(cls, "convoy", GAME, "convoy", FRAME_MS_12_TICKS, close)
        cls.jammed = Run(cls, "convoy", GAME, "-randomradar 63 convoy", FRAME_MS_12_TICKS, close)

    @staticmethod
    def radar_box(run: Run, flip: int) -> list[tuple[int, int, int]]:
        box = layout_for(run.program).radar
        return run.frames[flip].region(box.x, run.rows + box.y, box.width, box.rows)

    @classmethod
    def blip_flips(cls, run: Run) -> list[int]:
        blips = {shown_colour(c, True) for c in CONVOY_BLIPS}
        return [k for k in sorted(run.frames) if blips.intersection(cls.radar_box(run, k))]

    def test_both_runs_play_until_closed(self):
        for run in (self.plain, self.jammed):
            self.assertEqual((run.report.exit, run.report.result), (EXIT_OK, MISSION_RESULT_ABORTED), run.report.why)

    def test_randomradar_takes_the_blips_away_in_a_random_rhythm(self):
        # Unjammed, the actors show on every frame once they are in range.
        shown = self.blip_flips(self.plain)
        self.assertGreaterEqual(len(shown), 20)
        self.assertEqual(shown, list(range(shown[0], shown[-1] + 1)))
        # Jammed, over the same frames they come and go, several times.
        jammed = set(self.blip_flips(self.jammed))
        seen = [k in jammed for k in shown]
        changes = sum(seen[k] != seen[k + 1] for k in range(len(seen) - 1))
        self.assertGreaterEqual(changes, 6, seen)
        self.assertGreaterEqual(seen.count(True), 5, seen)
        self.assertGreaterEqual(seen.count(False), 5, seen)

    def test_the_own_mark_and_the_route_stay_while_the_radar_is_jammed(self):
        box = layout_for(self.jammed.program).radar
        centre = box.width // 2 + box.width * (box.rows // 2)
        mark = shown_colour(OWN_MARK, True)
        jammed = set(self.blip_flips(self.jammed))
        shown = self.blip_flips(self.plain)
        blank = [k for k in range(shown[0], shown[-1] + 1) if k not in jammed]
        self.assertTrue(blank)
        for k in blank:
            pixels = self.radar_box(self.jammed, k)
            self.assertEqual(pixels[centre], mark, k)
            # Beside the mark's four pixels, the course's edge points.
            self.assertGreater(sum(p not in ((0, 0, 0), mark) for p in pixels), 4, k)


class TunnelPolish(unittest.TestCase):
    """The tunnel mission with and without "-polish": the word sets the
    tunnel's step table's sixth entry, which none of the draw lists uses,
    so every flip must look the same. Its parameter is the next word even
    when that begins with a minus sign: "-polish -gray 5" sets the entry
    to 0 and leaves the brightness alone."""

    @classmethod
    def setUpClass(cls):
        cls.plain = Run(cls, "tunnel", GAME, "tunnel", FRAME_MS_12_TICKS, pictures=False)
        cls.polished = Run(cls, "tunnel", GAME, "-polish -gray 5 tunnel", FRAME_MS_12_TICKS, pictures=False)

    def test_polish_takes_its_parameter_and_leaves_the_tunnel_as_it_is(self):
        for run in (self.plain, self.polished):
            self.assertEqual((run.report.exit, run.report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), run.report.why)
            self.assertEqual(run.vars()[var_int(VAR_MODE_IN_RAIL)], FLIGHT_MODE_RAIL)
        self.assertGreater(len(set(self.plain.hashes)), 100)
        self.assertEqual(self.polished.hashes, self.plain.hashes)


if __name__ == "__main__":
    unittest.main()
