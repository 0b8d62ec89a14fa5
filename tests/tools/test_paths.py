import tempfile
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.chunks import parse_chunk_items
from kit.payloads.paths import (ONE, Segment, Walker, caph, caph_payload, end_point, parse_segments, route,
                                write_fixtures)

ROOT = Path(__file__).resolve().parents[2]
EXAMPLE = [Segment(ONE, 0, 2 * ONE), Segment(0, ONE, 3 * ONE)]


class Layout(unittest.TestCase):
    def test_header_count_in_word_two_and_segments_z_first(self):
        items = parse_chunk_items(caph_payload(7, EXAMPLE))
        self.assertEqual([i.tag for i in items], [b"tAPH", b"aAPH"])
        self.assertEqual(items[0].data[8:12], (2).to_bytes(4, "little"))
        self.assertEqual(len(items[1].data), 24)
        self.assertEqual(items[1].data[:12], ONE.to_bytes(4, "little") + bytes(4) + (2 * ONE).to_bytes(4, "little"))
        record = caph(7, EXAMPLE, expiry=5)
        self.assertEqual((record.tag, record.param, record.expiry), ("Caph", 7, 5))

    def test_the_count_is_the_smaller_of_header_and_segments(self):
        self.assertEqual(parse_segments(caph_payload(1, EXAMPLE, count=9)), EXAMPLE)
        self.assertEqual(parse_segments(caph_payload(1, EXAMPLE, count=1)), EXAMPLE[:1])
        self.assertEqual(parse_segments(caph_payload(1, EXAMPLE, count=0)), [])
        self.assertEqual(parse_segments(caph_payload(1, EXAMPLE, count=-4)), [])


class Walk(unittest.TestCase):
    def test_the_example_walk_and_end_point(self):
        w = Walker(EXAMPLE)
        self.assertEqual(w.advance(0, 0, 4 * ONE), (2 * ONE, 2 * ONE, 2))
        self.assertEqual(end_point(EXAMPLE, (0, 0)), (2 * ONE, 3 * ONE))

    def test_a_closed_route_comes_back_to_its_start(self):
        square = route([(1, 1), (3, 1), (3, 4), (1, 4)])
        self.assertEqual(len(square), 4)
        z, x = end_point(square, (ONE, ONE))
        self.assertLess(abs(z - ONE), 8)
        self.assertLess(abs(x - ONE), 8)
        self.assertEqual(square[1].length, 3 * ONE)
        with self.assertRaises(ValueError):
            route([(0, 0), (0, 0)])

    def test_a_route_without_length_ends_its_walk(self):
        w = Walker([Segment(ONE, 0, 0), Segment(0, ONE, 0)])
        self.assertEqual(w.advance(5, 6, 10 * ONE), (5, 6, 2))


class Fixtures(unittest.TestCase):
    def test_the_checked_in_fuzz_seeds_are_what_the_kit_writes(self):
        with tempfile.TemporaryDirectory() as tmp:
            for path in write_fixtures(tmp):
                rel = Path(path).relative_to(tmp)
                self.assertEqual(Path(path).read_bytes(), (ROOT / rel).read_bytes(),
                                 f"{rel} is stale: run python3 -m kit.payloads.paths <repo>")


if __name__ == "__main__":
    unittest.main()
