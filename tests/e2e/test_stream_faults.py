"""The mission's files missing or failing: a record stream that does not
open, is cut short or cannot be read ends the mission as aborted before it
ran, a clip file that does not open leaves the mission without clips;
every run ends by itself."""

import unittest

from harness import EXIT_CONFIG, EXIT_OK, Install, require_program

from kit.clips import CLIP_BLOCK_BYTES, parse_clip_index
from kit.missions import get_mission
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
CLIP_MISSION = "clip_while_loading"
STREAM_MESSAGE = ("Brasslark (Game) Error", "Cannot open 'C:\\BRASSLAR\\MISSION.TMP'")


NEVER_RAN = "exit 1: the mission stream is missing, cut short or unreadable: the mission never ran"


class StreamFaults(unittest.TestCase):
    def test_a_stream_that_cannot_bring_the_mission_to_play_ends_with_1_and_says_why(self):
        # The mission never ran: exit 1 (the install's data), the aborted
        # result written back, a message, a trace line and the why.
        require_program(GAME)
        stream_path = "C:\\BRASSLAR\\MISSION.TMP"
        cut_message = ("Brasslark (Game) Error", f"The mission stream '{stream_path}' ends before the mission starts.")
        cases = {
            "missing": (None, [], STREAM_MESSAGE,
                        f'stream: the record stream "{stream_path}" does not open: the mission cannot start'),
            "empty": (0, [], cut_message,
                      "stream: the record stream holds 0 bytes, not one whole 2048-byte block: it has no records"),
            "16 bytes": (16, [], cut_message,
                         "stream: the record stream holds 16 bytes, not one whole 2048-byte block: it has no records"),
            "half its length": (0.5, [], cut_message, "stream: the record stream ends without its end record after "),
            "unreadable": (1.0, ["--faults", "read:MISSION.TMP"], cut_message,
                           "stream: the record stream ends without its end record after 0 of its "),
        }
        for label, (keep, options, message, trace) in cases.items():
            with self.subTest(case=label), Install("demo", GAME) as inst:
                path = inst.root / "drive" / "BRASSLAR" / "MISSION.TMP"
                data = path.read_bytes()
                if keep is None:
                    path.unlink()
                else:
                    path.write_bytes(data[:keep if isinstance(keep, int) else int(len(data) * keep)])
                report = inst.run("--messages", str(inst.messages_file()), *options, timeout=60)
                self.assertEqual(report.exit, EXIT_CONFIG, report.why)
                self.assertEqual(report.result, MISSION_RESULT_ABORTED)
                self.assertEqual(inst.messages(), [message])
                self.assertTrue(report.trace[-1].startswith(trace), report.trace)
                self.assertTrue(report.why.startswith(f"{NEVER_RAN} (last trace line: {trace}"), report.why)

    def test_without_a_display_the_box_is_not_waited_on(self):
        # In a window, on the video drivers SDL takes when no display is
        # there: nobody could answer the box, so its text goes to stderr and
        # the program ends as after its OK. SDL's own software renderer: the
        # offscreen driver's GL is a software rasteriser whose worker threads
        # the thread sanitizer cannot follow.
        require_program(GAME)
        for driver in ("offscreen", "dummy"):
            with self.subTest(driver=driver), Install("demo", GAME) as inst:
                (inst.root / "drive" / "BRASSLAR" / "MISSION.TMP").unlink()
                report = inst.run("--messages", str(inst.messages_file()), "--env", f"SDL_VIDEODRIVER={driver}",
                                  "--env", "SDL_AUDIODRIVER=dummy", "--env", "SDL_RENDER_DRIVER=software",
                                  "--env", "SDL_FRAMEBUFFER_ACCELERATION=0", headless=False, timeout=60)
                self.assertEqual(report.exit, EXIT_CONFIG, report.why + report.stderr)
                self.assertEqual(inst.messages(), [STREAM_MESSAGE])
                self.assertIn("[%s] %s" % STREAM_MESSAGE, report.stderr)
                self.assertIn(f'dialog: the message box "{STREAM_MESSAGE[0]}" is not shown: SDL\'s video driver '
                              f'"{driver}" shows nothing', report.trace)

    def test_missing_short_or_unopenable_clip_file_leaves_the_mission_without_clips(self):
        # A short mission whose clip would hold the stream back while loading:
        # without its clip it still loads, plays and ends by itself; the
        # trace and the why say what became of the clip.
        require_program(GAME)
        expected = get_mission(CLIP_MISSION, GAME).expected_player_vars()
        clip_file = f'"\\BL_DIRO\\MISSIONS\\{CLIP_MISSION}.STR"'
        no_clips = "the mission plays without its clips"
        cases = {
            "deleted": (None, [], f"clip: the clip file {clip_file} does not open: {no_clips}"),
            "open fault": (-1, ["--faults", "open:" + CLIP_MISSION.upper() + ".STR"],
                           f"clip: the clip file {clip_file} does not open: {no_clips}"),
            "empty": (0, [],
                      f"clip: the clip file {clip_file} holds 0 bytes, less than its 2048-byte index: {no_clips}"),
            "short of its index": (16, [], f"clip: the clip file {clip_file} holds 16 bytes, less than its 2048-byte "
                                           f"index: {no_clips}"),
            "its index alone": (CLIP_BLOCK_BYTES, [], "clip: clip 0 ("),
        }
        for how, (keep, options, line) in cases.items():
            with self.subTest(how=how), Install(CLIP_MISSION, GAME) as inst:
                for clip in (inst.root / "drive" / "BL_DIRO" / "MISSIONS").glob("*.STR"):
                    if keep is None:
                        clip.unlink()
                    elif keep >= 0:
                        clip.write_bytes(clip.read_bytes()[:keep])
                report = inst.run(*options, timeout=60)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
                self.assertEqual(report.player_vars, expected)
                clip_lines = [t for t in report.trace if t.startswith("clip: ")]
                self.assertTrue(clip_lines and clip_lines[-1].startswith(line), report.trace)
                self.assertEqual(report.why, "the mission ran, but not all of its monitor clips played whole (last "
                                             f"clip trace line: {clip_lines[-1]})")

    def test_a_clip_whose_last_block_is_cut_short_plays_what_is_there(self):
        # The file ends 100 bytes into the clip's last block: the clip is
        # read to that point (the rest is silence, traced), holds the
        # stream back while loading as it does whole, and the mission ends.
        require_program(GAME)
        with Install(CLIP_MISSION, GAME) as inst:
            clip_path = next((inst.root / "drive" / "BL_DIRO" / "MISSIONS").glob("*.STR"))
            data = clip_path.read_bytes()
            entry = parse_clip_index(data)[0]
            self.assertGreater(entry.blocks, 1)
            last = entry.blocks - 1
            clip_path.write_bytes(data[:entry.offset + last * CLIP_BLOCK_BYTES + 100])
            report = inst.run(timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.stderr)
            self.assertEqual(report.player_vars, get_mission(CLIP_MISSION, GAME).expected_player_vars())
            self.assertIn(f"clip: clip 0 block {last} cut short: 100 of 2048 bytes read, the rest silence",
                          report.trace)


if __name__ == "__main__":
    unittest.main()
