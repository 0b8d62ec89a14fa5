"""The kit's cockpit records, font and monitor clips: their layouts, the run
coding against an independent decoder, and the fixture files the C++
tests read (which must stay the kit's output)."""

import struct
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.binary import read_u32
from kit.chunks import parse_chunk_items
from kit.missions import get_mission
from kit.payloads import font as kit_font
from kit.payloads.cockpit import (LASER_AGES, NARROW, STEEL_DARK, STEEL_LIGHT, WIDE, briefing_map, cockpit_payload,
                                  crosshair_payload, ctxt_payload, dashboard_picture, demo_cockpit, laser_payload,
                                  monitor_picture_payload, view_rows)
from kit.payloads.images import decode_sprite, parse_items
from kit.payloads.video import (AUDIO_BLOCK_BYTES, PIXELS, Clip, decode_clip, decode_frame, demo_clips,
                                encode_delta_frame, encode_key_frame, vid_chunk)
from kit.stream import encode_stream, parse_stream
from kit.tags import tag_bytes

SOURCE = Path(__file__).resolve().parents[2]
CLIP_FIXTURE = SOURCE / "tests" / "render" / "data" / "kit_clip.bin"
COCKPIT_DATA = SOURCE / "tests" / "world" / "cockpit" / "data"


# --- the fixture clip: the same rule is written out in the C++ test ---------

FIXTURE_PICTURES = 6
FIXTURE_KEY_EVERY = 3


def fixture_pixel(f, x, y):
    """An 8 x 8 checker (runs for the repeats), a green dot moving right
    (what the delta frames change) and a gradient on the last row (long
    literal runs)."""
    if y == 47:
        return (x * 512 + f) & 0x7FFF
    if f > 0 and (x - 4 * f) ** 2 + (y - 24) ** 2 < 36:
        return 0x03E0 + f
    return 0x7C00 if ((x >> 3) + (y >> 3)) & 1 else 0x001F


def fixture_sound_byte(k, i):
    return 0x80 + (i * (k + 3)) % 64 - 32


def fixture_clip():
    pictures = [[fixture_pixel(f, x, y) for y in range(48) for x in range(64)] for f in range(FIXTURE_PICTURES)]
    sound = bytes(fixture_sound_byte(k, i) for k in range(FIXTURE_PICTURES) for i in range(AUDIO_BLOCK_BYTES))
    return Clip(pictures, sound, key_every=FIXTURE_KEY_EVERY).encode()


def cockpit_fixtures():
    """name -> bytes of the payloads the cockpit's C++ tests draw."""
    return {
        "cockpit_wide.bin": cockpit_payload("game_640x480_16"),
        "cockpit_narrow.bin": cockpit_payload("game_320x240_16"),
        "font_wide.bin": kit_font.font_payload(True),
        "font_narrow.bin": kit_font.font_payload(False),
        "map.bin": monitor_picture_payload(briefing_map()),
    }


def write_fixtures():
    """python3 -c 'import test_cockpit as t; t.write_fixtures()' after a change to the art or the encoders."""
    CLIP_FIXTURE.write_bytes(fixture_clip())
    COCKPIT_DATA.mkdir(parents=True, exist_ok=True)
    for name, data in cockpit_fixtures().items():
        (COCKPIT_DATA / name).write_bytes(data)


class Fixtures(unittest.TestCase):
    def test_fixtures_are_the_kits_output(self):
        self.assertEqual(CLIP_FIXTURE.read_bytes(), fixture_clip())
        for name, data in cockpit_fixtures().items():
            self.assertEqual((COCKPIT_DATA / name).read_bytes(), data, name)


class RunCoding(unittest.TestCase):
    def pictures(self):
        return [[fixture_pixel(f, x, y) for y in range(48) for x in range(64)] for f in range(FIXTURE_PICTURES)]

    def test_key_and_delta_frames_decode_to_their_pictures(self):
        pictures = self.pictures()
        for f, picture in enumerate(pictures):
            self.assertEqual(decode_frame(encode_key_frame(picture), None), picture)
            if f:
                self.assertEqual(decode_frame(encode_delta_frame(pictures[f - 1], picture), pictures[f - 1]), picture)

    def test_runs_cover_the_picture_exactly(self):
        flat = [0x1234] * PIXELS
        key = encode_key_frame(flat)
        # 3072 pixels in repeats of at most 129: 24 runs of 3 bytes.
        self.assertEqual(len(key), 3 * -(-PIXELS // 129))
        self.assertEqual(encode_delta_frame(flat, flat), bytes([(1 - 129) & 0xFF]) * 23 + bytes([(1 - 105) & 0xFF]))
        ramp = list(range(PIXELS))
        self.assertEqual(len(encode_key_frame(ramp)), PIXELS * 2 + PIXELS // 128)

    def test_the_decoder_refuses_runs_past_the_picture_or_the_body(self):
        with self.assertRaises(ValueError):
            decode_frame(bytes([0x7F]) + bytes(256) + bytes([(1 - 129) & 0xFF, 0, 0]) * 24, None)  # overshoot
        with self.assertRaises(ValueError):
            decode_frame(bytes([5, 1, 0]), None)  # a literal run cut short
        with self.assertRaises(ValueError):
            decode_frame(bytes([(1 - 2) & 0xFF, 7, 0]), None)  # runs end early

    def test_a_picture_longer_than_the_games_buffer_is_refused(self):
        with self.assertRaises(ValueError):
            vid_chunk(0, bytes(6144))
        self.assertEqual(len(vid_chunk(0, bytes(6143))), 8 + 6144)


class Clips(unittest.TestCase):
    def test_a_clip_interleaves_pictures_and_sound_and_ends(self):
        data = fixture_clip()
        clip = decode_clip(data)
        self.assertEqual(clip.counts, (6, 6, 12))
        self.assertTrue(clip.ended)
        self.assertEqual(len(clip.sound_blocks), 6)
        self.assertEqual(clip.sound_blocks[2][:3], bytes(fixture_sound_byte(2, i) for i in range(3)))
        self.assertEqual(clip.pictures[4][24 * 64 + 16], 0x03E0 + 4)
        # Picture k comes right before sound block k.
        tags = []
        pos = 12
        while True:
            tag, length = data[pos:pos + 4], read_u32(data, pos + 4)
            tags.append(tag)
            if tag == bytes(4):
                break
            pos += 8 + (1472 if tag == b"AUD!" else length)
        self.assertEqual(tags, [b"VID!", b"AUD!"] * 6 + [bytes(4)])
        kinds = [data[p + 8] for p in range(12, len(data) - 8) if data[p:p + 4] == b"VID!"]
        self.assertEqual(kinds[:6], [0, 1, 1, 0, 1, 1])

    def test_the_demo_clips_hold_real_sound_and_every_picture_fits(self):
        clips = [decode_clip(c) for c in demo_clips()]
        self.assertEqual([len(c.pictures) for c in clips], [36, 24, 18])
        for k, clip in enumerate(clips):
            self.assertTrue(clip.ended)
            self.assertEqual(len(clip.sound_blocks), len(clip.pictures), k)
            swing = max(abs(b - 0x80) for block in clip.sound_blocks for b in block)
            self.assertEqual(swing == 0, k == 0, k)  # the test card is silent, the others are not
            self.assertGreater(len(set(map(tuple, clip.pictures))), len(clip.pictures) // 2, k)


class Pictures(unittest.TestCase):
    def test_cockpit_frame_sits_on_the_dashboard(self):
        for program, layout in (("game_640x480_16", WIDE), ("game_320x240_16", NARROW)):
            with self.subTest(program=program):
                (ccb_tag, ccb), (pdat_tag, sprite) = parse_items(cockpit_payload(program))
                self.assertEqual((ccb_tag, pdat_tag), (b"CCB ", b"PDAT"))
                width, height = struct.unpack_from("<2I", ccb, 4 + 60)
                frame, dash = decode_sprite(sprite, 2)
                self.assertEqual((width, height), (layout.screen_width, len(frame)))
                self.assertEqual(len(dash), layout.dashboard_rows)
                self.assertEqual(view_rows(program) + layout.dashboard_rows, 480 if program.startswith("game_640") else 240)
                self.assertTrue(all(p is not None for row in dash for p in row))  # the dashboard is opaque
                self.assertIsNone(frame[0][layout.screen_width // 2])  # the view shows through the frame

    def test_the_text_boxes_sit_in_bezels_the_dashboard_holds_whole(self):
        """Round the message line and the number field: a dark edge above
        and left and a light one below and right, all inside the picture
        (the number field lies close to the screen's bottom)."""
        for layout in (WIDE, NARROW):
            dash = dashboard_picture(layout)
            for name in ("message", "number"):
                box = getattr(layout, name)
                with self.subTest(width=layout.screen_width, box=name):
                    def row_is(y, colour):
                        return all(dash.pixels[y][x] == colour for x in range(box.x, box.x + box.width))

                    def column_is(x, colour):
                        return all(dash.pixels[y][x] == colour for y in range(box.y, box.y + box.rows))

                    self.assertTrue(any(row_is(y, STEEL_DARK) for y in range(box.y)), "edge above")
                    self.assertTrue(any(row_is(y, STEEL_LIGHT) for y in range(box.y + box.rows, dash.rows)),
                                    "edge below")
                    self.assertTrue(any(column_is(x, STEEL_DARK) for x in range(box.x)), "edge left")
                    self.assertTrue(any(column_is(x, STEEL_LIGHT) for x in range(box.x + box.width, dash.width)),
                                    "edge right")

    def test_crosshair_has_two_pictures_and_laser_one_sprite_per_age(self):
        for program in ("game_640x480_16", "game_320x240_16"):
            ccb, sprite = parse_items(crosshair_payload(program))
            self.assertEqual(len(decode_sprite(sprite[1], 2)), 2)
            laser = parse_items(laser_payload(program))
            self.assertEqual([t for t, _ in laser], [b"CCB ", b"ANIM"] + [b"PDAT"] * LASER_AGES)
            self.assertEqual(struct.unpack_from("<I", laser[1][1], 8)[0], LASER_AGES)
            widths = [len(decode_sprite(body, 2)[0][0]) for _, body in laser[2:]]
            self.assertEqual(widths, sorted(widths, reverse=True))  # bolts shrink as they fly
        with self.assertRaises(ValueError):
            laser_payload("game_640x480_16", ages=10)

    def test_monitor_picture_is_6144_bytes_of_pixels(self):
        payload = monitor_picture_payload(briefing_map())
        (_, ccb), (tag, pixels) = parse_items(payload)
        self.assertEqual((tag, len(pixels)), (b"PDAT", 6144))
        self.assertEqual(struct.unpack_from("<2I", ccb, 4 + 60), (64, 48))
        with self.assertRaises(ValueError):
            monitor_picture_payload([0] * 100)


class Font(unittest.TestCase):
    def test_38_glyphs_of_the_builds_size_in_four_shades(self):
        for large, (w, h) in ((True, (10, 14)), (False, (5, 7))):
            payload = kit_font.font_payload(large)
            self.assertEqual(len(payload), 38 * w * h)
            self.assertLessEqual(max(payload), 3)
            for ch in kit_font.GLYPH_ORDER:
                shades = kit_font.glyph_shades(payload, large, ch)
                self.assertTrue(any(3 in row for row in shades), ch)
            self.assertEqual(set(payload), {0, 1, 2, 3} if large else {0, 1, 3})

    def test_glyphs_are_told_apart(self):
        for large in (True, False):
            payload = kit_font.font_payload(large)
            shapes = {tuple(map(tuple, kit_font.glyph_shades(payload, large, ch))) for ch in kit_font.GLYPH_ORDER}
            self.assertEqual(len(shapes), 38)

    def test_the_large_glyph_is_the_small_one_doubled(self):
        for ch in kit_font.GLYPH_ORDER:
            grid = kit_font.glyph_grid(ch)
            large = kit_font.large_glyph(ch)
            for y in range(14):
                for x in range(10):
                    self.assertEqual(large[y][x] >= 2, grid[y // 2][x // 2], (ch, x, y))


class Messages(unittest.TestCase):
    def test_ctxt_items_carry_the_records_id(self):
        payload = ctxt_payload(7, "GOOD LUCK", 10, 30, (31, 28, 8), keep_timer=True)
        action, text = parse_chunk_items(payload)
        self.assertEqual((action.tag, action.item_id, text.tag, text.item_id), (b"tACT", 7, b"tEXT", 7))
        self.assertEqual(struct.unpack("<7I", action.data), (0, 10, 1, 30, 31, 28, 8))
        self.assertEqual(text.data, b"GOOD LUCK\0")


class Demo(unittest.TestCase):
    def test_pictures_load_before_play_and_the_clips_come_after(self):
        records = parse_stream(encode_stream(get_mission("demo").records))
        tags = [r.tag for r in records]
        self.assertLess(tags.index(tag_bytes("Zcp2")), tags.index(tag_bytes("Cnot")))
        self.assertGreater(tags.index(tag_bytes("STRM")), tags.index(tag_bytes("Zrst")))
        self.assertEqual(tags.count(tag_bytes("STRM")), len(get_mission("demo").clips))
        narrow = [r.tag for r in demo_cockpit("game_320x240_16").pictures]
        self.assertEqual(narrow, ["1fnt", "Zcp1", "1sig", "1laz", "1gol"])

    def test_the_message_waits_behind_more_than_the_record_ring(self):
        records = get_mission("demo").records
        tags = [r.tag for r in records]
        last_strm = len(tags) - 1 - tags[::-1].index("STRM")
        between = sum(len(r.encode()) for r in records[last_strm + 1:tags.index("Ctxt")])
        self.assertGreater(between, 8 * 2048)


if __name__ == "__main__":
    unittest.main()
