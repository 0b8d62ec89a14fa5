import unittest

import kitpath  # noqa: F401

from kit.binary import read_i32, read_u32
from kit.payloads.control import cctr_arm, cnot, zrst
from kit.stream import (
    FILE_BLOCK_BYTES,
    MIN_RECORD_BYTES,
    Record,
    encode_records,
    encode_stream,
    filler_record,
    parse_record,
    parse_stream,
    record_offsets,
    variant_records,
)
from kit.tags import tag_word, variant_tag


class RecordFraming(unittest.TestCase):
    def test_header_and_body_layout(self):
        rec = Record("Cobj", param=7, read_time=0x10000, dispatch=0x20000, expiry=0x30000, size_word=99,
                     unload="1", condition="", action="2 3 +", payload=b"\xAA\xBB")
        data = rec.encode()
        self.assertEqual(data[0:4], b"Cobj")
        self.assertEqual(read_u32(data, 4), len(data))
        self.assertEqual(read_i32(data, 8), 7)
        self.assertEqual(read_i32(data, 12), 0x10000)
        self.assertEqual([read_i32(data, 16 + 4 * k) for k in range(3)], [0x20000, 0x30000, 99])
        # Each count includes the script's terminating zero byte.
        self.assertEqual(read_u32(data, 28), 2)
        self.assertEqual(data[32:34], b"1\0")
        self.assertEqual(read_u32(data, 34), 1)
        self.assertEqual(data[38:39], b"\0")
        self.assertEqual(read_u32(data, 39), 6)
        self.assertEqual(data[43:49], b"2 3 +\0")
        self.assertEqual(data[49:], b"\xAA\xBB")

    def test_smallest_record(self):
        self.assertEqual(len(Record("Cnot").encode()), MIN_RECORD_BYTES)

    def test_mac_roman_signs_become_single_bytes(self):
        rec = Record("Cnot", condition="1 2 \u2260 3 4 \u2264 5 \u2265 6 \u00ae")
        self.assertIn(b"1 2 \xad 3 4 \xb2 5 \xb3 6 \xa8\0", rec.encode())

    def test_bad_scripts_are_refused(self):
        for text in ("caf\u00e9", b"a\0b"):
            with self.subTest(text=text), self.assertRaises(ValueError):
                Record("Cnot", action=text).encode()

    def test_tag_words(self):
        self.assertEqual(tag_word("Cobj"), 0x6A626F43)
        self.assertEqual(tag_word("STRM"), 0x4D525453)
        with self.assertRaises(ValueError):
            tag_word("Cob")

    def test_parse_round_trip(self):
        rec = Record("Zrst", param=-3, dispatch=5, expiry=-6, unload="a", condition="bb", action="ccc",
                     payload=bytes(range(32)))
        parsed = parse_record(rec.encode(), 0)
        self.assertEqual((parsed.tag, parsed.param, parsed.dispatch, parsed.expiry), (b"Zrst", -3, 5, -6))
        self.assertEqual((parsed.unload, parsed.condition, parsed.action), (b"a", b"bb", b"ccc"))
        self.assertEqual(parsed.payload, bytes(range(32)))


class StreamBlocks(unittest.TestCase):
    def test_stream_is_whole_blocks_ending_with_zero_tag(self):
        records = [cnot(), cctr_arm()]
        raw = encode_records(records)
        data = encode_stream(records)
        self.assertEqual(len(data), FILE_BLOCK_BYTES)
        self.assertEqual(raw[-16:-12], bytes(4))
        self.assertEqual(data[len(raw):], bytes(len(data) - len(raw)))

    def test_5000_byte_stream_pads_to_6144(self):
        rec = filler_record(5000 - 16)
        data = encode_stream([rec])
        self.assertEqual(len(encode_records([rec])), 5000)
        self.assertEqual(len(data), 6144)
        self.assertEqual(data[5000:], bytes(1144))

    def test_whole_blocks_stay_whole(self):
        data = encode_stream([filler_record(2 * FILE_BLOCK_BYTES - 16)])
        self.assertEqual(len(data), 2 * FILE_BLOCK_BYTES)

    def test_header_at_a_block_boundary(self):
        first = filler_record(FILE_BLOCK_BYTES)
        second = zrst(param=42)
        records = [first, second]
        data = encode_stream(records)
        self.assertEqual(record_offsets(records), [0, FILE_BLOCK_BYTES])
        self.assertEqual(data[FILE_BLOCK_BYTES:FILE_BLOCK_BYTES + 4], b"Zrst")
        parsed = parse_stream(data)
        self.assertEqual([p.tag for p in parsed], [b"Cctr", b"Zrst"])
        self.assertEqual(parsed[1].offset, FILE_BLOCK_BYTES)

    def test_header_straddling_two_blocks(self):
        # The header begins 8 bytes before the end of the first block.
        records = [filler_record(FILE_BLOCK_BYTES - 8), zrst(param=5, expiry=77)]
        data = encode_stream(records)
        parsed = parse_stream(data)
        self.assertEqual(parsed[1].offset, FILE_BLOCK_BYTES - 8)
        self.assertEqual((parsed[1].param, parsed[1].expiry), (5, 77))

    def test_record_straddling_two_blocks(self):
        payload = bytes(range(256)) * 4
        records = [filler_record(1500), Record("Cobj", param=9, payload=payload)]
        start = record_offsets(records)[1]
        end = start + len(records[1].encode())
        self.assertLess(start, FILE_BLOCK_BYTES)
        self.assertGreater(end, FILE_BLOCK_BYTES)
        parsed = parse_stream(encode_stream(records))
        self.assertEqual(parsed[1].payload, payload)

    def test_trailing_part_block_is_never_read(self):
        # A stream cut short (not padded) loses its last part block.
        records = [filler_record(FILE_BLOCK_BYTES), cnot()]
        raw = encode_records(records)
        with self.assertRaises(ValueError):
            parse_stream(raw)
        self.assertEqual(len(parse_stream(encode_stream(records))), 2)

    def test_filler_sizes(self):
        for size in (MIN_RECORD_BYTES, 100, 2048, 4097):
            with self.subTest(size=size):
                self.assertEqual(len(filler_record(size).encode()), size)
        with self.assertRaises(ValueError):
            filler_record(MIN_RECORD_BYTES - 1)

    def test_forged_records_for_robustness_tests(self):
        rec = Record("Cobj", raw_body=b"\xff" * 8, length=24)
        data = rec.encode()
        self.assertEqual(read_u32(data, 4), 24)
        with self.assertRaises(ValueError):
            parse_record(data, 0)


class VariantTags(unittest.TestCase):
    def test_tags_by_width(self):
        cases = [
            ("font", "game_640x480_16", "2fnt"),
            ("font", "game_640x480_8", "2fnt"),
            ("font", "game_320x240_16", "1fnt"),
            ("font", "game_320x200_8", "1fnt"),
            ("cockpit", "game_640x480_16", "Zcp2"),
            ("cockpit", "game_320x240_8", "Zcp1"),
            ("crosshair", "game_320x240_8", "1sig"),
            ("goal", "game_640x480_8", "2gol"),
            ("laser", "game_320x200_8", "1laz"),
        ]
        for family, program, tag in cases:
            with self.subTest(family=family, program=program):
                self.assertEqual(variant_tag(family, program), tag)
        with self.assertRaises(ValueError):
            variant_tag("font", "movieplayer")

    def test_both_variants_in_one_stream(self):
        recs = variant_records("font", param=3, payload=b"glyphs")
        self.assertEqual([r.tag for r in recs], ["2fnt", "1fnt"])
        self.assertEqual({r.payload for r in recs}, {b"glyphs"})


if __name__ == "__main__":
    unittest.main()
