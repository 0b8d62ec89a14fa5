import unittest

import kitpath  # noqa: F401

from kit.binary import read_i32
from kit.payloads.player import (
    TICKS_PER_POINT_BOOST,
    TICKS_PER_POINT_NORMAL,
    course_control,
    course_position,
    cplr,
)
from kit.stream import parse_record


class PlayerRecords(unittest.TestCase):
    def test_cplr_is_a_bare_record(self):
        rec = parse_record(cplr().encode(), 0)
        self.assertEqual(rec.tag, b"Cplr")
        self.assertEqual(rec.payload, b"")

    def test_course_control_gives_start_and_finish_in_whole_points(self):
        rec = parse_record(course_control(4, 30).encode(), 0)
        self.assertEqual(rec.tag, b"Cctr")
        self.assertEqual(rec.param, 0)  # arms the start of play
        self.assertEqual([read_i32(rec.payload, 4 * k) for k in range(4)], [2, 4, 0, 30])

    def test_a_finish_before_the_placement_is_refused(self):
        with self.assertRaises(ValueError):
            course_control(4, 14)

    def test_course_positions(self):
        self.assertEqual(course_position(3), 3 << 16)
        self.assertEqual(course_position(12.5), 12 * 65536 + 32768)

    def test_flight_times(self):
        self.assertEqual(TICKS_PER_POINT_NORMAL, 170)
        self.assertEqual(TICKS_PER_POINT_BOOST, 64)


if __name__ == "__main__":
    unittest.main()
