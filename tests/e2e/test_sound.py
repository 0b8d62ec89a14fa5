"""What the demo mission sounds like: the headless backend's WAV of a whole
run, cut into 10 ms windows, must hold the start countdown's four beeps a
second apart and, later, the longer sound of the mission's end, over the
hum of the craft's engine. (The monitor clips' sound in between is checked
with their pictures in test_cockpit.py.)"""

import math
import struct
import unittest
import wave

from harness import DEMO_TIMEOUT, EXIT_OK, Install, require_program

from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
RATE = 22050
WINDOW = RATE // 100
LOUD = 1000  # RMS of a window that counts as sound (full scale 32767)
FLOOR_WINDOWS = 100  # a second of windows, longer than any sound heard


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE)
        data = w.readframes(w.getnframes())
    return struct.unpack(f"<{len(data) // 2}h", data)[0::2]  # the left channel


def bursts(left):
    """(start, length) in seconds of each run of loud windows. A window is
    loud when it stands LOUD above the bed it sits on: the louder of the
    quietest second before it and the quietest second after it, so a
    steady hum (the craft's engine while it flies) and its start and stop
    do not count as sounds of their own."""
    n = len(left) // WINDOW
    rms = [math.sqrt(sum(s * s for s in left[k * WINDOW : (k + 1) * WINDOW]) / WINDOW) for k in range(n)]
    out = []
    start = None
    for k in range(n + 1):
        bed = max(min(rms[max(0, k - FLOOR_WINDOWS) : k + 1]), min(rms[k : k + FLOOR_WINDOWS + 1])) if k < n else 0
        loud = k < n and rms[k] >= bed + LOUD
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
            report = inst.run("--audio", str(wav_path), timeout=DEMO_TIMEOUT)
            self.assertEqual(report.exit, EXIT_OK, report.stderr)
            self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
            heard = bursts(read_wav(wav_path))
            self.assertGreaterEqual(len(heard), 6, heard)
            # The radar panel switches back from blank, with its sound, when
            # play begins, between the first beep and the second.
            first, switch = heard[0], heard[1]
            self.assertTrue(first[0] + 0.15 <= switch[0] <= first[0] + 0.6, heard)
            self.assertAlmostEqual(switch[1], 0.2, delta=0.05, msg=heard)
            beeps = [first, *heard[2:5]]
            for (start, length), (next_start, _) in zip(beeps, beeps[1:]):
                self.assertAlmostEqual(next_start - start, 1.0, delta=0.1, msg=heard)
            for _, length in beeps[1:]:
                self.assertAlmostEqual(length, 0.15, delta=0.05, msg=heard)
            # The first beep sounds with the radar panel's switch to blank.
            self.assertTrue(0.1 <= beeps[0][1] <= 0.35, heard)
            end = [b for b in heard if abs(b[1] - 0.8) <= 0.1][-1]
            self.assertGreater(end[0], beeps[-1][0] + 0.5, heard)
            self.assertAlmostEqual(end[1], 0.8, delta=0.1, msg=heard)


if __name__ == "__main__":
    unittest.main()
