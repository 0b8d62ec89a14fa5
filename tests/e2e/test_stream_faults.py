"""The mission's files missing or failing: the record stream that does not
open or cannot be read ends the mission as aborted, a clip file that does
not open leaves the mission without clips; every run ends by itself."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.clips import CLIP_BLOCK_BYTES, parse_clip_index
from kit.missions import get_mission
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
CLIP_MISSION = "clip_while_loading"
STREAM_MESSAGE = ("Brasslark (Game) Error", "Cannot open 'C:\\BRASSLAR\\MISSION.TMP'")


class StreamFaults(unittest.TestCase):
    def test_missing_stream_is_reported_and_aborts(self):
        require_program(GAME)
        with Install("demo", GAME) as inst:
            (inst.root / "drive" / "BRASSLAR" / "MISSION.TMP").unlink()
            report = inst.run("--messages", str(inst.messages_file()), timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.stderr)
            self.assertEqual(report.result, MISSION_RESULT_ABORTED)
            self.assertEqual(inst.messages(), [STREAM_MESSAGE])

    def test_unreadable_stream_ends_as_aborted(self):
        require_program(GAME)
        with Install("demo", GAME) as inst:
            report = inst.run("--faults", "read:MISSION.TMP", timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.stderr)
            self.assertEqual(report.result, MISSION_RESULT_ABORTED)

    def test_missing_or_unopenable_clip_file_leaves_the_mission_without_clips(self):
        # A short mission whose clip would hold the stream back while loading:
        # without its clip file it still loads, plays and ends by itself.
        require_program(GAME)
        expected = get_mission(CLIP_MISSION, GAME).expected_player_vars()
        for how in ("deleted", "open fault"):
            with self.subTest(how=how), Install(CLIP_MISSION, GAME) as inst:
                options = []
                if how == "deleted":
                    for clip in (inst.root / "drive" / "BL_DIRO" / "MISSIONS").glob("*.STR"):
                        clip.unlink()
                else:
                    options = ["--faults", "open:" + CLIP_MISSION.upper() + ".STR"]
                report = inst.run(*options, timeout=60)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
                self.assertEqual(report.player_vars, expected)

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
