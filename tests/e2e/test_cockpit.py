"""What the demo mission shows around the 3-D view, frame by frame: the
cockpit frame and dashboard the kit drew, the start countdown's status
words and then the mission's message on the message line, the bars, the
radar's own mark, and in the monitor window the three clips' pictures in
order (key and delta frames decoded from the installed clip file), then
the monitor picture. The clips' sound is heard about one sound ring
(16 blocks of 1/15 s) after their pictures show."""

import unittest

from frames import TICK_SECONDS, read_flip_ticks, read_frames, read_wav_left, rms, shown_colour, tone_level
from harness import DEMO_TIMEOUT, EXIT_OK, Install, require_program

from kit.payloads import font as kit_font
from kit.payloads.cockpit import (STEEL_LIGHT, briefing_map, cockpit_frame_picture, dashboard_picture, layout_for,
                                  view_rows)
from kit.payloads.video import HEIGHT, WIDTH, decode_clip
from kit.clips import clip_data, parse_clip_index
from kit.results import MISSION_RESULT_SUCCESS

SOUND_RING_SECONDS = 16 / 15
LOUD = 1500
# The craft's engine hums under the clips, turned down while one plays
# (an RMS of about 830); the clip's silences are no louder than that.
QUIET = 1000
FRAME_EVERY = 3
PING_HZ = 1320
BAR_EDGE_COLOURS = (0x0012, 0x0180, 0x3000)  # thrust, lasers, shields
BAR_THRUST, BAR_LASERS = 0, 1
REMAINING_COLOUR = 0x2BF0


def palette(colour: int, rgb565: bool) -> list[tuple[int, int, int]]:
    """The four shades of a text colour as the game shows them."""
    def scaled(k: int) -> int:
        return sum(((colour >> s & 31) * k // 3) << s for s in (0, 5, 10))
    return [(0, 0, 0)] + [shown_colour(scaled(k), rgb565) for k in (1, 2, 3)]


def text_picture(text: str, colour: int, large: bool, box_width: int, pitch: int, rgb565: bool):
    """The message box as the game draws it: black, each glyph opaque in
    its four shades, nothing past the box."""
    w, h = kit_font.LARGE if large else kit_font.SMALL
    shades = palette(colour, rgb565)
    rows = [[(0, 0, 0)] * box_width for _ in range(h)]
    for i, ch in enumerate(text):
        if ch == " ":
            continue
        glyph = kit_font.large_glyph(ch) if large else kit_font.small_glyph(ch)
        for y in range(h):
            for x in range(w):
                if pitch * i + x < box_width:
                    rows[y][pitch * i + x] = shades[glyph[y][x]]
    return [p for row in rows for p in row]


class CockpitRun:
    """One headless run of the demo with its frames, flips and sound (and
    injected platform faults, when given)."""

    def __init__(self, test: unittest.TestCase, program: str, pixel_format: str, faults: str = "") -> None:
        require_program(program)
        self.program = program
        self.rgb565 = pixel_format == "565"
        self.layout = layout_for(program)
        self.top = view_rows(program)
        inst = Install("demo", program)
        test.addCleanup(inst.cleanup)
        folder = inst.dir / "frames"
        folder.mkdir()
        report = inst.run("--frames", str(folder), "--frame-every", str(FRAME_EVERY), "--hashes",
                          str(inst.dir / "flips.txt"), "--audio", str(inst.dir / "run.wav"), "--pixel-format",
                          pixel_format, *(["--faults", faults] if faults else []), timeout=DEMO_TIMEOUT)
        test.assertEqual(report.exit, EXIT_OK, report.stderr)
        test.assertEqual(report.result, MISSION_RESULT_SUCCESS)
        self.report = report
        self.frames = read_frames(folder)
        self.ticks = read_flip_ticks(inst.dir / "flips.txt")
        self.sound = read_wav_left(inst.dir / "run.wav")
        clip_file = next((inst.root / "drive" / "BL_DIRO" / "MISSIONS").glob("*.STR")).read_bytes()
        index = parse_clip_index(clip_file)
        self.clips = [decode_clip(clip_data(clip_file, index[k])) for k in range(3)]

    def seconds(self, flip: int) -> float:
        return self.ticks[flip] * TICK_SECONDS

    def late_flip(self) -> int:
        """A flip near the end of the mission, before the program closes
        (its very last pictures are the display's own, black)."""
        return max(f for f in self.frames if self.seconds(f) < self.seconds(max(self.frames)) - 0.5)

    def monitor(self, flip: int) -> list[tuple[int, int, int]]:
        m = self.layout.monitor
        scale = m.width // WIDTH
        frame = self.frames[flip]
        return [frame.at(m.x + scale * x, self.top + m.y + scale * y) for y in range(HEIGHT) for x in range(WIDTH)]

    def monitor_is_square_pixels(self, flip: int) -> bool:
        """In the doubled monitor each picture pixel covers 2 x 2."""
        m = self.layout.monitor
        frame = self.frames[flip]
        return all(frame.at(m.x + 2 * x + dx, self.top + m.y + 2 * y + dy) == frame.at(m.x + 2 * x, self.top + m.y + 2 * y)
                   for y in range(0, HEIGHT, 7) for x in range(0, WIDTH, 5) for dx in (0, 1) for dy in (0, 1))

    def shown(self, picture: list[int]) -> list[tuple[int, int, int]]:
        return [shown_colour(p, self.rgb565) for p in picture]

    def what_the_monitor_shows(self) -> list[tuple[int, str, int]]:
        """(flip, what, picture index) for every captured flip: a clip's
        picture ("clip0".."clip2"), the map, black or something else."""
        pictures = {}
        for k, clip in enumerate(self.clips):
            for i, picture in enumerate(clip.pictures):
                pictures.setdefault(tuple(self.shown(picture)), (f"clip{k}", i))
        pictures[tuple(self.shown(briefing_map()))] = ("map", 0)
        black = tuple([(0, 0, 0)] * (WIDTH * HEIGHT))
        out = []
        for flip in sorted(self.frames):
            seen = tuple(self.monitor(flip))
            what, i = pictures.get(seen, ("black", 0) if seen == black else ("other", 0))
            out.append((flip, what, i))
        return out

    def monitor_order(self) -> list[str]:
        """What the monitor showed in turn, black left out."""
        order: list[str] = []
        for _, what, _ in self.what_the_monitor_shows():
            if what != "black" and (not order or order[-1] != what):
                order.append(what)
        return order

    def message_box(self, flip: int) -> list[tuple[int, int, int]]:
        box = self.layout.message
        return self.frames[flip].region(box.x, self.top + box.y, box.width, box.rows)

    def number_field_edge_below(self, flip: int) -> int | None:
        """The screen row under the number field that shows its bezel's
        light lower edge across the field, or None."""
        box = self.layout.number
        frame = self.frames[flip]
        light = [shown_colour(STEEL_LIGHT, self.rgb565)] * box.width
        return next((y for y in range(self.top + box.y + box.rows, frame.height)
                     if frame.region(box.x, y, box.width, 1) == light), None)

    def bar_length(self, flip: int, bar: int) -> int:
        """How many pixels of a status bar's top row show its edge colour."""
        frame = self.frames[flip]
        x0, y = self.layout.bar_x, self.top + self.layout.bar_y[bar]
        edge = shown_colour(BAR_EDGE_COLOURS[bar], self.rgb565)
        length = 0
        while length < self.layout.bar_max and frame.at(x0 + length, y) == edge:
            length += 1
        return length

    def number_box(self, flip: int) -> list[tuple[int, int, int]]:
        box = self.layout.number
        return self.frames[flip].region(box.x, self.top + box.y, box.width, box.rows)

    def number(self, text: str, colour: int) -> list[tuple[int, int, int]]:
        large = self.layout.screen_width == 640
        return text_picture(text, colour, large, self.layout.number.width, self.layout.glyph_pitch, self.rgb565)

    def message(self, text: str, colour: int) -> list[tuple[int, int, int]]:
        large = self.layout.screen_width == 640
        return text_picture(text, colour, large, self.layout.message.width, self.layout.glyph_pitch, self.rgb565)


class Cockpit640(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_ = None

    def setUp(self):
        if Cockpit640.run_ is None:
            Cockpit640.run_ = CockpitRun(self, "game_640x480_16", "565")
        self.r = Cockpit640.run_

    def test_the_cockpit_frame_and_dashboard_are_the_kits_pictures(self):
        r = self.r
        dash = dashboard_picture(r.layout)
        hood = cockpit_frame_picture(r.layout)
        last = r.frames[r.late_flip()]
        # Points no bar, lamp, box or text is drawn over.
        for x, y in ((5, 5), (320, 2), (610, 30), (250, 130), (20, 120), (400, 10)):
            self.assertEqual(last.at(x, r.top + y), shown_colour(dash.pixels[y][x], True), (x, y))
        for x, y in ((320, 40), (5, 60), (634, 62), (40, 50)):
            want = hood.pixels[y][x]
            self.assertIsNotNone(want)
            self.assertEqual(last.at(x, r.top - hood.rows + y), shown_colour(want, True), (x, y))

    def test_the_monitor_plays_the_clips_in_order_then_shows_the_picture(self):
        seen = self.r.what_the_monitor_shows()
        self.assertNotIn("other", [w for _, w, _ in seen], seen)
        self.assertEqual(self.r.monitor_order(), ["clip0", "clip1", "clip2", "map"], seen)
        for k in range(3):
            shown = [i for _, w, i in seen if w == f"clip{k}"]
            self.assertEqual(shown, sorted(shown), f"clip{k} pictures out of order")
            # Key frames every 6 or 8 pictures: most of those shown were deltas.
            self.assertGreaterEqual(len([i for i in shown if i % 6 and i % 8]), 2, shown)
        flip = next(f for f, w, _ in seen if w == "clip1")
        self.assertTrue(self.r.monitor_is_square_pixels(flip))

    def first_loud(self, after: float) -> float:
        t = after
        while rms(self.r.sound, t, 0.02) < LOUD:
            t += 0.01
            self.assertLess(t, after + 3, "no sound")
        return t

    def test_the_clips_sound_follows_their_pictures(self):
        r = self.r
        seen = r.what_the_monitor_shows()
        # A sound block is written as its pictures are decoded and heard
        # when the play cursor comes round to it: 14 to 15 blocks later
        # (the flips are captured every few frames, so a little more).
        for clip in ("clip1", "clip2"):
            shown = r.seconds(next(f for f, w, _ in seen if w == clip))
            heard = self.first_loud(shown + 0.8)
            self.assertGreater(heard - shown, 14 / 15 - 0.08, clip)
            self.assertLess(heard - shown, SOUND_RING_SECONDS + 0.15, clip)
            if clip == "clip1":
                # Clip 0 is silent (only the hum is heard); the voice's
                # syllables last a fifth of a second and every fourth is a
                # pause.
                self.assertLess(rms(r.sound, heard - 0.5, 0.45), QUIET)
                self.assertGreater(rms(r.sound, heard + 0.05, 0.1), LOUD)
                self.assertLess(rms(r.sound, heard + 0.62, 0.14), QUIET)
                self.assertGreater(rms(r.sound, heard + 0.85, 0.1), LOUD)
            else:
                # Pings of 1320 Hz: each dies away before the next (the
                # message's chime sounds over them at other pitches).
                for k in range(2):
                    start = tone_level(r.sound, heard + 0.5 * k, 0.05, PING_HZ)
                    self.assertGreater(start, 4 * tone_level(r.sound, heard + 0.5 * k + 0.4, 0.05, PING_HZ), k)
                    self.assertGreater(start, 20 * tone_level(r.sound, heard + 0.5 * k, 0.05, PING_HZ * 2), k)

    def test_the_message_line_says_the_status_words_then_the_message(self):
        r = self.r
        words = {"SHIELDS": 0x70E0, "LASERS": 0x0260, "THRUSTERS": 0x0199, "GOOD LUCK": 31 << 10 | 28 << 5 | 8}
        order = []
        for flip in sorted(r.frames):
            box = r.message_box(flip)
            for text, colour in words.items():
                if box == r.message(text, colour) and (not order or order[-1] != text):
                    order.append(text)
        self.assertEqual(order, ["SHIELDS", "LASERS", "THRUSTERS", "GOOD LUCK"])
        # It has expired by the end (compared without a diff of every pixel).
        self.assertTrue(r.message_box(r.late_flip()) == r.message("", 0))

    def test_the_number_field_and_its_bezel_lie_on_the_screen(self):
        self.assertIsNotNone(self.r.number_field_edge_below(self.r.late_flip()))

    def test_the_number_field_counts_down_the_points_left_in_their_colour(self):
        # The craft starts 10 points before the finish; each point passed
        # shows the count left.
        r = self.r
        pictures = {tuple(r.number(str(n), REMAINING_COLOUR)): n for n in range(11)}
        counted = []
        for flip in sorted(r.frames):
            n = pictures.get(tuple(r.number_box(flip)))
            if n is not None and (not counted or counted[-1] != n):
                counted.append(n)
        self.assertEqual(counted, sorted(counted, reverse=True))
        self.assertGreaterEqual(len(counted), 5, counted)

    def test_bars_are_filled_after_the_countdown_and_the_own_mark_is_in_the_radar(self):
        r = self.r
        flip = next(f for f in sorted(r.frames) if r.seconds(f) > 5.0)
        frame = r.frames[flip]
        bar_colours = {0: (0x0012, 0x00B3, 0x0175), 1: (0x0180, 0x0240, 0x0300), 2: (0x3000, 0x4800, 0x6000)}
        x0, longest = r.layout.bar_x, r.layout.bar_max
        for bar, y in enumerate(r.layout.bar_y):
            c1, c2, c3 = bar_colours[bar]
            length = 0
            while length < longest and frame.at(x0 + length, r.top + y) == shown_colour(c1, True):
                length += 1
            # The gauges fill at the countdown (their bar values round down).
            self.assertGreater(length, longest * 9 // 10, bar)
            for row, colour in enumerate((c1, c2, c3, c3, c2, c1)):
                self.assertEqual(frame.region(x0, r.top + y + row, length, 1), [shown_colour(colour, True)] * length)
                self.assertEqual(frame.region(x0 + length, r.top + y + row, longest + 1 - length, 1),
                                 [(0, 0, 0)] * (longest + 1 - length), (bar, row))
        radar = r.layout.radar
        cx, cy = radar.x + 55, r.top + radar.y + 45
        self.assertEqual(frame.at(cx, cy), shown_colour(0x7FE0, True))
        self.assertEqual(frame.at(cx + 1, cy), shown_colour(0x4200, True))
        self.assertEqual(frame.at(cx, cy + 3), shown_colour(0x4000, True))


class Cockpit320(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_ = None

    def setUp(self):
        if Cockpit320.run_ is None:
            Cockpit320.run_ = CockpitRun(self, "game_320x240_16", "555")
        self.r = Cockpit320.run_

    def test_a_narrow_555_cockpit_shows_the_clips_and_the_message_one_to_one(self):
        r = self.r
        seen = r.what_the_monitor_shows()
        self.assertNotIn("other", [w for _, w, _ in seen], seen)
        self.assertTrue({"clip0", "clip1", "clip2", "map"} <= {w for _, w, _ in seen}, seen)
        texts = [f for f in r.frames if r.message_box(f) == r.message("GOOD LUCK", 31 << 10 | 28 << 5 | 8)]
        self.assertTrue(texts)

    def test_the_number_field_and_its_bezel_lie_on_the_screen(self):
        self.assertIsNotNone(self.r.number_field_edge_below(self.r.late_flip()))

    def test_a_narrow_bar_is_one_pixel_for_each_of_its_44ths(self):
        # By the end of the flight the engine has burnt some ten of its 384
        # thrust units, so the thrust bar shows 42 of its 44 pixels (at
        # twice the scale of the 640-wide bar it would still look full);
        # the lasers were not fired and stay full.
        r = self.r
        late = r.late_flip()
        self.assertEqual(r.layout.bar_max, 44)
        lengths = [r.bar_length(late, bar) for bar in range(3)]
        self.assertEqual(lengths[BAR_LASERS], 44, lengths)
        self.assertIn(lengths[BAR_THRUST], range(40, 44), lengths)


if __name__ == "__main__":
    unittest.main()
