"""What the demo mission sounds like: the headless backend's WAV of a whole
run, cut into 10 ms windows, must hold the start countdown's four beeps a
second apart and, later, the longer sound of the mission's end."""

import math
import struct
import unittest
import wave

from harness import EXIT_OK, Install, require_program

from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
RATE = 22050
WINDOW = RATE // 100
LOUD = 1000  # RMS of a window that counts as sound (full scale 32767)


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE)
        data = w.readframes(w.getnframes())
    return struct.unpack(f"<{len(data) // 2}h", data)[0::2]  # the left channel


def bursts(left):
    """(start, length) in seconds of each run of loud windows."""
    out = []
    start = None
    n = len(left) // WINDOW
    for k in range(n + 1):
        loud = False
        if k < n:
            w = left[k * WINDOW : (k + 1) * WINDOW]
            loud = math.sqrt(sum(s * s for s in w) / WINDOW) >= LOUD
        if loud and start is None:
            start = k
        elif not loud and start is not None:
            out.append((start / 100, (k - start) / 100))
            start = None
    return out


class DemoSound(unittest.TestCase):
    def test_countdown_beeps_and_the_end_are_heard(self):
        require_program(GAME)
        with Install("demo", GAME) as inst:
            wav_path = inst.dir / "demo.wav"
            report = inst.run("--audio", str(wav_path), timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.stderr)
            self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
            heard = bursts(read_wav(wav_path))
            self.assertGreaterEqual(len(heard), 5, heard)
            beeps, end = heard[:4], heard[-1]
            for (start, length), (next_start, _) in zip(beeps, beeps[1:]):
                self.assertAlmostEqual(next_start - start, 1.0, delta=0.1, msg=heard)
            for _, length in beeps:
                self.assertAlmostEqual(length, 0.15, delta=0.05, msg=heard)
            self.assertGreater(end[0], beeps[-1][0] + 0.5, heard)
            self.assertAlmostEqual(end[1], 0.8, delta=0.1, msg=heard)


if __name__ == "__main__":
    unittest.main()
