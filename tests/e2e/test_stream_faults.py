"""The mission's files missing or failing: a record stream that does not
open, is cut short or cannot be read ends the mission as aborted before it
ran, a clip file that does not open leaves the mission without clips;
every run ends by itself."""

import unittest

from frames import read_png
from harness import EXIT_CONFIG, EXIT_OK, Install, require_program

from kit.clips import CLIP_BLOCK_BYTES, parse_clip_index
from kit.missions import get_mission
from kit.payloads.control import cctr_arm, cctr_ignored, zrst
from kit.results import MISSION_RESULT_ABORTED, MISSION_RESULT_SUCCESS
from kit.stream import encode_stream, parse_stream

GAME = "game_640x480_16"
CLIP_MISSION = "clip_while_loading"
CAPTION = "Brasslark (Game) Error"
STREAM_PATH = "C:\\BRASSLAR\\MISSION.TMP"
STREAM_MESSAGE = (CAPTION, f"Cannot open '{STREAM_PATH}'")


NEVER_RAN = "exit 1: the mission stream is missing, cut short or unreadable: the mission never ran"
NO_PLAYER = "exit 1: the mission stream gives play no player: the mission never ran"
HELD = "records held for a course position only a player can reach: "
# Records read after the one that waits: more than a minute of play at
# FRAME_MS a flip reads (one record every two flips).
FILLERS = 400
FRAME_MS = 500


def change_player_tag(data: bytes) -> bytes:
    """The "Cplr" record's tag with its first byte changed."""
    offset = next(r.offset for r in parse_stream(data) if r.tag == b"Cplr")
    return data[:offset] + b"(" + data[offset + 1:]


def waiting_for_a_player(_: bytes) -> bytes:
    """Play without a player, a record that waits for a course position,
    and a stream that goes on longer than the wait for a player."""
    return encode_stream([cctr_arm(), zrst(), cctr_ignored(dispatch=0x10000)] + [cctr_ignored()] * FILLERS)


def black_behind_the_box(test: unittest.TestCase, frames) -> None:
    """The box stands over the last frame shown; the display's close flips
    one more, black, after it."""
    shown = sorted(frames.glob("frame_*.png"))
    test.assertGreaterEqual(len(shown), 2)
    for path in shown[-2:]:
        test.assertFalse(any(read_png(path).rgb), path.name)


class StreamFaults(unittest.TestCase):
    def test_a_stream_that_cannot_bring_the_mission_to_play_ends_with_1_and_says_why(self):
        # The mission never ran: exit 1 (the install's data), the aborted
        # result written back, a message, a trace line and the why.
        require_program(GAME)
        cut_message = (CAPTION, f"The mission stream '{STREAM_PATH}' ends before the mission starts.")
        cases = {
            "missing": (None, [], STREAM_MESSAGE,
                        f'stream: the record stream "{STREAM_PATH}" does not open: the mission cannot start'),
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
                frames = inst.dir / "frames"
                report = inst.run("--messages", str(inst.messages_file()), "--frames", str(frames), *options,
                                  timeout=60)
                self.assertEqual(report.exit, EXIT_CONFIG, report.why)
                self.assertEqual(report.result, MISSION_RESULT_ABORTED)
                self.assertEqual(inst.messages(), [message])
                self.assertTrue(report.trace[-1].startswith(trace), report.trace)
                self.assertTrue(report.why.startswith(f"{NEVER_RAN} (last trace line: {trace}"), report.why)
                black_behind_the_box(self, frames)

    def test_a_stream_that_gives_play_no_player_ends_with_1_and_says_why(self):
        # Found when the stream ends before play, or once play waits for a
        # player that an ended stream cannot bring, or one still reading has
        # not brought within a minute; before, such a mission played a
        # still view for ever, or ended with 0.
        program = "game_320x200_8"
        require_program(program)
        message = (CAPTION, f"The mission stream '{STREAM_PATH}' gives the mission no player.")
        before_play = "stream: the record stream ends before play and gives play no player: the mission cannot start"
        # The first case's few frames are looked at; the played ones are
        # compared with its black frame by their hashes.
        cases = {
            "2048 zero bytes": (lambda _: bytes(2048), [], before_play),
            "4096 zero bytes": (lambda _: bytes(4096), [], before_play),
            "1 MiB of zero bytes": (lambda _: bytes(1 << 20), [], before_play),
            "one byte of the Cplr tag": (change_player_tag, [],
                                         "stream: the record stream has ended and gives play no player: " + HELD),
            "a stream still reading": (waiting_for_a_player, ["--frame-ms", str(FRAME_MS)],
                                       "stream: the record stream gives play no player within 60 s of play: " + HELD),
        }
        black = None
        with Install("demo", program) as inst:
            stream = inst.root / "drive" / "BRASSLAR" / "MISSION.TMP"
            demo, registry = stream.read_bytes(), inst.registry_path.read_bytes()
            for label, (damage, options, trace) in cases.items():
                with self.subTest(case=label):
                    stream.write_bytes(damage(demo))
                    inst.registry_path.write_bytes(registry)
                    inst.messages_file().unlink(missing_ok=True)
                    frames, hashes = inst.dir / "frames", inst.dir / f"{label}.hashes"
                    look = ["--frames", str(frames)] if black is None else []
                    report = inst.run("--messages", str(inst.messages_file()), "--hashes", str(hashes), *look,
                                      *options, timeout=60)
                    self.assertEqual(report.exit, EXIT_CONFIG, report.why)
                    self.assertEqual(report.result, MISSION_RESULT_ABORTED)
                    self.assertEqual(inst.messages(), [message])
                    self.assertTrue(report.trace[-1].startswith(trace), report.trace)
                    self.assertTrue(report.why.startswith(f"{NO_PLAYER} (last trace line: {trace}"), report.why)
                    last_two = [line.split()[2] for line in hashes.read_text().splitlines()[-2:]]
                    if black is None:
                        black_behind_the_box(self, frames)
                        black = last_two[-1]
                    self.assertEqual(last_two, [black, black])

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
