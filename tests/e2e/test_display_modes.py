"""A chosen display mode in which no frame could ever be seen: the game
refuses it at the start as it refuses one that does not fit its screen,
with its exit code, its message, the aborted result and, from the front
end, a plain why; the run ends by itself."""

import unittest

from harness import EXIT_DISPLAY, Install, require_program

from kit.modes import (LAYOUT_TOP_LEFT, MODE_FLAG_MOVIE, MODE_FLAG_OFFSCREEN_DRIVER, MODE_LIST, MODE_PRESENT_BLIT,
                       MODE_PRESENT_MASK, encode_mode_list)
from kit.registry import GAME_KEY
from kit.results import MISSION_RESULT_ABORTED

GAME = "game_640x480_16"
CAPTION = "Brasslark (Game) Error"
MESSAGE = f"The chosen display mode cannot be used by {GAME}."
ENTRY = 0  # the program's own mode, its flags replaced


def with_flags(flags: int, layout: int = LAYOUT_TOP_LEFT):
    def edit(store) -> None:
        entries = list(MODE_LIST)
        e = entries[ENTRY]
        entries[ENTRY] = type(e)(e.view_width, e.view_height, e.bits, layout, e.display_width, e.display_height,
                                 flags)
        store.set_binary(GAME_KEY, "ModeList", encode_mode_list(entries))
    return edit


class ModesThatShowNothing(unittest.TestCase):
    def test_a_mode_with_nowhere_to_draw_or_no_way_to_the_screen_is_refused(self):
        require_program(GAME)
        nowhere, unseen = "nowhere to draw", "leave what the game draws off the screen"
        cases = {
            "flags 0": (0, LAYOUT_TOP_LEFT, nowhere),
            "flags 3": (MODE_FLAG_MOVIE | 2, LAYOUT_TOP_LEFT, nowhere),
            "the blit present alone": (MODE_PRESENT_BLIT, LAYOUT_TOP_LEFT, nowhere),
            "offscreen without a present": (MODE_FLAG_OFFSCREEN_DRIVER, LAYOUT_TOP_LEFT, unseen),
            "offscreen with both present bits": (MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_MASK, LAYOUT_TOP_LEFT,
                                                 unseen),
            "offscreen blitted by an unknown layout": (MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_BLIT, 3, unseen),
        }
        for label, (flags, layout, words) in cases.items():
            with self.subTest(case=label), Install("direct_play", GAME, "--mode", str(ENTRY)) as inst:
                inst.edit_registry(with_flags(flags, layout))
                report = inst.run("--messages", str(inst.messages_file()), timeout=60)
                self.assertEqual(report.exit, EXIT_DISPLAY, report.why)
                self.assertEqual(report.result, MISSION_RESULT_ABORTED)
                self.assertEqual(inst.messages(), [(CAPTION, MESSAGE)])
                self.assertTrue(report.why.startswith(f'exit 2: "ModeList" entry {ENTRY} cannot show a frame: '
                                                      f"its flags 0x{flags:x} "), report.why)
                self.assertIn(words, report.why)
                self.assertTrue(report.trace[-1].startswith(f'display: "ModeList" entry {ENTRY} '), report.trace)


if __name__ == "__main__":
    unittest.main()
