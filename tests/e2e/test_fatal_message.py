"""The fatal message screen in a headless run: a mission that needs one
wide texture more than the 448 the game keeps shows "No free wide
textures!" and waits, as in a window, until Enter is pressed and released;
the input script presses it, and the mission then plays on to its end.
Enter held down already as the message shows is waited on only until it
is released."""

import unittest

from frames import read_flip_ticks, read_png
from harness import EXIT_OK, Install, require_program

from kit.inputscript import InputScript
from kit.payloads.cockpit import font_record
from kit.payloads.control import cctr_arm, cctr_ignored, cnot, zrst
from kit.payloads.font import glyph_shades, font_payload
from kit.payloads.images import backdrop, indexed_image, rgb555
from kit.results import MISSION_RESULT_SUCCESS
from kit.stream import encode_stream

GAME = "game_640x480_16"
WIDE_TEXTURES = 448
ENTER_DOWN_TICK = 150
ENTER_UP_TICK = 160
EARLY_DOWN_TICK = 1  # before the message shows (at tick 4)
# The first picture after the release comes within a few 40 ms polls.
RESUME_TICKS = 30
MESSAGE = "No free wide textures!"
GLYPH_STEP = 16  # 8 units of 320 x 240, doubled


FRAMES_A_BACKDROP = 90  # each frame of an 8-bit backdrop takes one wide texture


def stream():
    palette = [0, rgb555(200, 40, 40)]
    records = [font_record(GAME)]
    frames = [bytes([1])] * FRAMES_A_BACKDROP
    for k in range(WIDE_TEXTURES // FRAMES_A_BACKDROP + 1):
        records.append(backdrop(100 + k, indexed_image(1, 1, frames, palette, period=1), expiry=0x7FFFFFFF))
    records += [cnot(action="0 @ 1 + 0 !"), cctr_arm(), zrst(), cctr_ignored(action="60 39 !")]
    return encode_stream(records)


class FatalMessage(unittest.TestCase):
    def play(self, inst, down_tick):
        """Plays the message's stream with Enter pressed at down_tick and
        released at ENTER_UP_TICK; gives the input script and each flip's tick."""
        (inst.root / "drive" / "BRASSLAR" / "MISSION.TMP").write_bytes(stream())
        script = inst.dir / "enter.txt"
        InputScript().key_down(down_tick, "Enter").key_up(ENTER_UP_TICK, "Enter").save(str(script))
        report = inst.run("--input", str(script), "--hashes", str(inst.dir / "flips.txt"), timeout=60)
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
        return script, read_flip_ticks(inst.dir / "flips.txt")

    def test_the_message_waits_for_enter_and_the_mission_goes_on(self):
        require_program(GAME)
        with Install("never_ends", GAME) as inst:
            script, ticks = self.play(inst, ENTER_DOWN_TICK)
            # Nothing was shown after the message until Enter had been
            # released: the message is the last picture before that.
            flips = sorted(ticks)
            waited = [f for f, after in zip(flips, flips[1:]) if ticks[after] >= ENTER_UP_TICK]
            self.assertTrue(waited)
            message = waited[0]
            self.assertLess(ticks[message], ENTER_DOWN_TICK)
            # The same run again (runs are frame-exact), keeping that picture.
            folder = inst.dir / "frames"
            folder.mkdir()
            inst.run("--input", str(script), "--frames", str(folder), "--frame-every", str(message), timeout=60)
            shown = read_png(folder / f"frame_{message:06d}.png")
            glyphs = font_payload(True)
            for i, ch in enumerate(MESSAGE):
                if not ch.isalnum():
                    continue
                shades = glyph_shades(glyphs, True, ch)
                for y, row in enumerate(shades):
                    for x, shade in enumerate(row):
                        if shade == 3:
                            self.assertEqual(shown.at(GLYPH_STEP * i + x, y), (255, 255, 255), (ch, x, y))
            self.assertEqual(shown.at(300, 200), (0, 0, 0))

    def test_enter_held_before_the_message_ends_it_when_released(self):
        require_program(GAME)
        with Install("never_ends", GAME) as inst:
            _, ticks = self.play(inst, EARLY_DOWN_TICK)
            # The message stays up, with no picture after it, from well
            # before the release until just after it.
            flips = sorted(ticks)
            gaps = [(ticks[a], ticks[b]) for a, b in zip(flips, flips[1:]) if ticks[b] >= ENTER_UP_TICK]
            self.assertTrue(gaps)
            shown, next_shown = gaps[0]
            self.assertLess(shown, ENTER_DOWN_TICK, gaps[0])
            self.assertLess(next_shown, ENTER_UP_TICK + RESUME_TICKS, gaps[0])


if __name__ == "__main__":
    unittest.main()
