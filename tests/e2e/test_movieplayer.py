"""The movie player run headless through the front end: ten-second movies
made by ffmpeg in each codec of the period play to their end in the chosen
mode, their pictures match ffmpeg's own decode and their sound holds the
tone at its pitch and length; the kit's exact layouts (the demo movie's
pre-roll and one- and two-block sound chunks, an empty video chunk, a cut
file, damaged ones); keys, activation, the refusals and the failures."""

from __future__ import annotations

import functools
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import FRONTEND, Install, frontend, require_program, wait_for_window
from movie_media import (FPS, MOVIE_SECONDS, TONE_HZ, crop_movie_picture, ffmpeg_frames, ffmpeg_movie, frequency,
                         mean_difference, read_png, read_wav, sample_picture, sound_span)

from kit.avi import BI_RLE8, AviChunk, AviLayout, AviStream, bitmap_format, encode_avi, rle8_encode
from kit.inputscript import InputScript
from kit.movies import (BIT_CELL_HEIGHT, BIT_CELL_WIDTH, DEMO_BITS, NOTES, demo_frame_number, demo_movie,
                        demo_palette, demo_picture, movie_game_path)
from kit.mutex import scope_for_root
from kit.registry import GAME_KEY

PROGRAM = "movieplayer"
demo_bytes = functools.cache(demo_movie)
CAPTION = "Brasslark (Movie Player) Error"
MOVIE_WINDOW_CLASS, MOVIE_WINDOW_TITLE = "BLMoviePlayerClass", "Brasslark (Movie Player)"
EXIT_OK, EXIT_CONFIG, EXIT_DISPLAY, EXIT_SOUND, EXIT_NO_FILE, EXIT_AVI = 0, 1, 2, 3, 6, 7
NO_SOUND_LINE = "no sound device: the movie plays in silence"
END_WAIT = 0.5
FIRST_FLIP = 0.033  # the sound starts after the first picture's flip
FRAMES = MOVIE_SECONDS * FPS
CODEC_SECONDS = 4
# The runs that stop early, are cut or pause use a four-second demo movie.
SHORT_SECONDS = 4
SHORT_FRAMES = SHORT_SECONDS * FPS

# Where each movie mode of the installed list puts the 320x240 picture:
# (screen width, x, y, scale).
PLACEMENT = {1: (640, 0, 0, 2), 4: (640, 160, 120, 1), 5: (640, 160, 120, 1), 7: (320, 0, 0, 1),
             8: (640, 0, 0, 2)}


class CopiedInstall(Install):
    """A copy of one install the front end wrote for the whole module (the
    movie player reads only its registry and drive); the copy's own root
    gives it a scope of its own."""

    _template: tempfile.TemporaryDirectory[str] | None = None

    def __init__(self) -> None:
        if CopiedInstall._template is None:
            CopiedInstall._template = tempfile.TemporaryDirectory(prefix="bl-e2e-template-")
            frontend("install", "--root", str(Path(CopiedInstall._template.name) / "install"))
        self._tmp = tempfile.TemporaryDirectory(prefix="bl-e2e-")
        self.dir = Path(self._tmp.name)
        self.root = self.dir / "install"
        self.program = PROGRAM
        shutil.copytree(Path(CopiedInstall._template.name) / "install", self.root, symlinks=True)

    def scope(self) -> str:
        return scope_for_root(self.root)


class MovieRun:
    """One install with movies in its drive and one run of the player."""

    def __init__(self, test: unittest.TestCase) -> None:
        require_program(PROGRAM)
        self.inst = CopiedInstall()
        test.addCleanup(self.inst.cleanup)
        self.frames = self.inst.dir / "frames"
        self.frames.mkdir()
        self.wav = self.inst.dir / "sound.wav"
        self.hashes = self.inst.dir / "hashes.txt"

    def put(self, name: str, data: bytes | Path) -> str:
        folder = self.inst.root / "drive" / "MOVIES"
        folder.mkdir(exist_ok=True)
        (folder / name).write_bytes(data.read_bytes() if isinstance(data, Path) else data)
        return movie_game_path(name)

    def run(self, path: str | None, *options: str, mode: int | None = None, frame_every: int = 37):
        # Writing every frame as PNG would take longer than playing.
        extra = ["--mode", str(mode)] if mode is not None else []
        extra += ["--frame-every", str(frame_every)]
        return self.inst.run("--frames", str(self.frames), "--audio", str(self.wav), "--hashes", str(self.hashes),
                             "--messages", str(self.inst.messages_file()), *extra, *options, program=PROGRAM,
                             args=() if path is None else (path,), timeout=120)

    def flips(self) -> int:
        return len(self.hash_lines())

    def hash_lines(self) -> list[str]:
        return [line.split()[2] for line in self.hashes.read_text().splitlines()] if self.hashes.exists() else []

    def picture(self, flip: int) -> tuple[int, int, bytes]:
        return read_png(self.frames / f"frame_{flip:06d}.png")


class CodecsOfThePeriod(unittest.TestCase):
    """Cinepak plays the full ten seconds; the other codecs four (60
    frames, over two laps of the sound ring), which checks the same."""

    def play(self, name: str, video: list[str] | None, audio: list[str] | None, mode: int, size: str = "320x240",
             picture_tolerance: float | None = 6.0, seconds: int = CODEC_SECONDS) -> MovieRun:
        movie = ffmpeg_movie(name, video, audio, size, seconds)
        frames = seconds * FPS
        every = (frames + 1) // 4  # four pictures written, the last near the end
        r = MovieRun(self)
        report = r.run(r.put(name.upper(), movie), mode=mode, frame_every=every)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        self.assertEqual(r.inst.messages(), [])
        if video is not None:
            # The first flip is the black screen, then every frame, then the
            # black of the close.
            self.assertEqual(r.flips(), frames + 2)
            if picture_tolerance is not None:
                self.assert_pictures_match(r, movie, mode, picture_tolerance, range(every, frames + 1, every))
        self.assert_sound(r, audio is not None, video is not None, seconds)
        return r

    def assert_pictures_match(self, r: MovieRun, movie: Path, mode: int, tolerance: float, flips: range) -> None:
        decoded = ffmpeg_frames(movie)
        self.assertEqual(len(decoded), r.flips() - 2)
        screen_w, x0, y0, scale = PLACEMENT[mode]
        for flip in flips:
            k = flip - 2  # flip 2 shows frame 0
            width, _, rgb = r.picture(flip)
            self.assertEqual(width, screen_w)
            shown = crop_movie_picture(width, rgb, x0, y0, scale)
            difference = mean_difference(shown, sample_picture(decoded[k]))
            self.assertLess(difference, tolerance, f"frame {k}")
            # And not the frame beside it: the picture moves every frame.
            self.assertLess(difference, mean_difference(shown, sample_picture(decoded[k - 1])), f"frame {k}")

    def assert_sound(self, r: MovieRun, with_sound: bool, with_pictures: bool, seconds: int) -> None:
        rate, left = read_wav(r.wav)
        start, end = sound_span(left, rate)
        total = len(left) / rate
        if not with_sound:
            self.assertEqual((start, end), (0.0, 0.0))
            self.assertAlmostEqual(total, (seconds * FPS - 2) / FPS + END_WAIT, delta=0.1)
            return
        self.assertAlmostEqual(start, FIRST_FLIP if with_pictures else 0.0, delta=0.02)
        self.assertAlmostEqual(end - start, seconds, delta=0.1)
        self.assertAlmostEqual(frequency(left, rate, 1.0, seconds - 2.0), TONE_HZ, delta=2)
        self.assertAlmostEqual(total, end + END_WAIT, delta=0.1)

    def test_cinepak_with_ima_adpcm_doubled_at_16_bits(self) -> None:
        # A small picture keeps the encoder quick; the player scales it.
        self.play("cinepak.avi", ["cinepak", "-max_extra_cb_iterations", "0", "-max_strips", "1"],
                  ["adpcm_ima_wav", "-ar", "22050", "-ac", "2"], mode=1, size="80x60", seconds=MOVIE_SECONDS)

    def test_video_1_with_microsoft_adpcm_centred_at_16_bits(self) -> None:
        self.play("msvideo1.avi", ["msvideo1"], ["adpcm_ms", "-ar", "22050", "-ac", "1"], mode=5, size="160x120")

    def test_raw_rgb555_with_44100_hz_pcm_doubled_by_the_processor(self) -> None:
        self.play("rgb555.avi", ["rawvideo", "-pix_fmt", "rgb555le"], ["pcm_s16le", "-ar", "44100", "-ac", "2"],
                  mode=8)

    def test_palettised_pictures_with_8_bit_11025_hz_pcm_centred_at_8_bits(self) -> None:
        self.play("pal8.avi", ["rawvideo", "-pix_fmt", "pal8"], ["pcm_u8", "-ar", "11025", "-ac", "1"], mode=4,
                  picture_tolerance=1.0)

    def test_a_movie_without_sound_keeps_its_time(self) -> None:
        # 16-bit pictures on an 8-bit screen are dithered: compared loosely.
        self.play("silent.avi", ["rawvideo", "-pix_fmt", "rgb555le"], None, mode=7, picture_tolerance=24.0)

    def test_a_movie_without_pictures_plays_its_sound(self) -> None:
        r = self.play("sound_only.avi", None, ["adpcm_ima_wav", "-ar", "22050", "-ac", "2"], mode=1)
        self.assertEqual(r.flips(), 2)  # the first black screen and the close


def demo_frame_numbers(r: MovieRun, flips: range) -> list[int]:
    numbers = []
    for flip in flips:
        width, _, rgb = r.picture(flip)
        scale = width // 320
        y = scale * BIT_CELL_HEIGHT // 2
        cells = []
        for b in range(DEMO_BITS):
            x = scale * (b * BIT_CELL_WIDTH + BIT_CELL_WIDTH // 2)
            at = 3 * (y * width + x)
            cells.append(rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2])
        numbers.append(demo_frame_number(cells))
    return numbers


def rle_movie(frames: int, empty: tuple[int, ...] = ()) -> bytes:
    """Demo pictures without sound; the chunks in `empty` have no bytes."""
    layout = AviLayout()
    layout.streams.append(AviStream(b"vids", bitmap_format(320, 240, 8, BI_RLE8, demo_palette()), length=frames))
    for k in range(frames):
        layout.chunks.append(AviChunk(0, b"dc", b"" if k in empty else rle8_encode(demo_picture(k, frames))))
    return encode_avi(layout)


class ExactLayouts(unittest.TestCase):
    def test_the_demo_movie_shows_every_frame_in_order_over_its_tune(self) -> None:
        # Its sound has a pre-roll of eleven one-block chunks, then one- and
        # two-block chunks between the pictures.
        r = MovieRun(self)
        report = r.run(r.put("DEMO.AVI", demo_bytes(MOVIE_SECONDS)), mode=1, frame_every=10)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        self.assertEqual(r.flips(), FRAMES + 2)
        # Every flip a new picture, and those written show their own numbers.
        hashes = r.hash_lines()[1:-1]
        self.assertTrue(all(a != b for a, b in zip(hashes, hashes[1:])))
        self.assertEqual(demo_frame_numbers(r, range(10, FRAMES + 2, 10)), list(range(8, FRAMES, 10)))
        rate, left = read_wav(r.wav)
        for second in range(1, MOVIE_SECONDS - 1):
            self.assertAlmostEqual(frequency(left, rate, FIRST_FLIP + second + 0.1, 0.8), NOTES[second], delta=3,
                                   msg=f"second {second}")
        # The tune outlasts the pictures: the end is 500 ms after its last note.
        _, end = sound_span(left, rate)
        self.assertAlmostEqual(len(left) / rate, end + END_WAIT, delta=0.1)

    def test_an_empty_video_chunk_repeats_the_picture_before_it(self) -> None:
        r = MovieRun(self)
        report = r.run(r.put("EMPTY.AVI", rle_movie(30, empty=(10, 11))), mode=7, frame_every=1)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        self.assertEqual(demo_frame_numbers(r, range(2, 32)), [k if k not in (10, 11) else 9 for k in range(30)])

    def test_a_cut_file_plays_what_it_has(self) -> None:
        whole = demo_bytes(SHORT_SECONDS)
        r = MovieRun(self)
        report = r.run(r.put("CUT.AVI", whole[: len(whole) * 6 // 10]), mode=7, frame_every=1)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        shown = demo_frame_numbers(r, range(2, r.flips()))
        self.assertEqual(shown, list(range(len(shown))))
        self.assertTrue(SHORT_FRAMES * 0.4 < len(shown) < SHORT_FRAMES * 0.8, len(shown))
        rate, left = read_wav(r.wav)
        start, end = sound_span(left, rate)
        self.assertTrue(SHORT_SECONDS * 0.4 < end - start < SHORT_SECONDS * 0.9, end - start)

    def test_damaged_files_end_cleanly(self) -> None:
        rng = random.Random(15)
        whole = bytearray(demo_movie(4))
        # Every picture and sound chunk's bytes replaced by noise, sizes kept.
        noisy = bytearray(whole)
        at = noisy.find(b"movi") + 4
        while at + 8 <= len(noisy):
            size = int.from_bytes(noisy[at + 4:at + 8], "little")
            noisy[at + 8:at + 8 + size] = bytes(rng.randrange(256) for _ in range(size))
            at += 8 + size + (size & 1)
        cases = {
            "noise for a file": (bytes(rng.randrange(256) for _ in range(50000)), EXIT_AVI),
            "a wave file": (b"RIFF" + whole[4:8] + b"WAVE" + whole[12:], EXIT_AVI),
            "noise for chunks": (bytes(noisy), EXIT_OK),
        }
        for label, (data, code) in cases.items():
            with self.subTest(case=label):
                r = MovieRun(self)
                report = r.run(r.put("BAD.AVI", data), mode=5)
                self.assertEqual(report.exit, code, report.stderr)
                self.assertEqual(r.inst.messages(), [])

    def test_the_path_names_a_file_and_nothing_else(self) -> None:
        r = MovieRun(self)
        real = r.put("A.AVI", rle_movie(3))
        r.put("LIST.AVI", b"ffconcat version 1.0\nfile 'A.AVI'\n")
        for path in (f"concat:{real}|{real}", "file:" + real, movie_game_path("LIST.AVI"), "http://localhost/a.avi"):
            with self.subTest(path=path):
                report = r.run(path)
                self.assertEqual(report.exit, EXIT_AVI, report.stderr)
                self.assertEqual(r.inst.messages(), [])
                # No result: the front end says what happened instead.
                self.assertIsNone(report.result)
                self.assertTrue(report.why.startswith("exit 7: the movie file could not be opened"), report.why)


class KeysAndActivation(unittest.TestCase):
    def run_with(self, script: InputScript, frame_every: int = 1) -> MovieRun:
        r = MovieRun(self)
        path = r.inst.dir / "input.txt"
        script.save(str(path))
        report = r.run(r.put("DEMO.AVI", demo_bytes(SHORT_SECONDS)), "--input", str(path), mode=7,
                       frame_every=frame_every)
        self.assertEqual(report.exit, EXIT_OK, report.stderr)
        return r

    def test_space_stops_at_once_and_a_repeated_esc_does_nothing(self) -> None:
        # Tick 30 is 0.48 s, tick 60 0.96 s.
        r = self.run_with(InputScript().key_repeat(30, "Esc").key_down(60, "Space"))
        self.assertTrue(12 <= r.flips() - 2 <= 16, r.flips())
        rate, left = read_wav(r.wav)
        self.assertAlmostEqual(len(left) / rate, 0.96, delta=0.1)

    def test_esc_stops_it_too(self) -> None:
        r = self.run_with(InputScript().key_down(30, "Esc"))
        self.assertTrue(5 <= r.flips() - 2 <= 9, r.flips())

    def test_while_inactive_nothing_plays_and_afterwards_it_goes_on(self) -> None:
        # Two seconds away: ticks 60 to 185 (0.96 s to 2.96 s).
        r = self.run_with(InputScript().deactivate(60).activate(185), frame_every=2)
        self.assertEqual(r.flips(), SHORT_FRAMES + 2)
        rate, left = read_wav(r.wav)
        self.assertAlmostEqual(len(left) / rate, FIRST_FLIP + SHORT_SECONDS + END_WAIT + 2.0, delta=0.15)
        # The sound stopped for those two seconds: a gap in the tune.
        loud = [i for i in range(int(1.0 * rate), int(2.9 * rate)) if abs(left[i]) > 1000]
        self.assertLess(len(loud), rate // 10)
        self.assertEqual(demo_frame_numbers(r, range(SHORT_FRAMES - 8, SHORT_FRAMES + 2, 2)),
                         list(range(SHORT_FRAMES - 10, SHORT_FRAMES, 2)))


class SoundDevice(unittest.TestCase):
    def test_without_a_sound_device_the_pictures_play_in_silence_and_it_says_so(self) -> None:
        # With or without a sound track: every picture in order on the wall
        # clock, the end at the movie's end, and a silent capture as long.
        cases = {
            "pictures only": (rle_movie(SHORT_FRAMES), (SHORT_FRAMES - 2) / FPS + END_WAIT),
            "the demo with its tune": (demo_bytes(SHORT_SECONDS), FIRST_FLIP + SHORT_SECONDS + END_WAIT),
        }
        for label, (data, seconds) in cases.items():
            with self.subTest(case=label):
                r = MovieRun(self)
                report = r.run(r.put("DEMO.AVI", data), "--faults", "ds_create", mode=7, frame_every=1)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                self.assertEqual(report.stderr.count(NO_SOUND_LINE), 1, report.stderr)
                self.assertEqual(r.flips(), SHORT_FRAMES + 2)
                self.assertEqual(demo_frame_numbers(r, range(2, SHORT_FRAMES + 2)), list(range(SHORT_FRAMES)))
                rate, left = read_wav(r.wav)
                self.assertEqual(sound_span(left, rate), (0.0, 0.0))
                self.assertAlmostEqual(len(left) / rate, seconds, delta=0.1)

    def test_a_device_that_stalls_plays_on_with_the_pictures(self) -> None:
        # The device plays nothing from 1.2 s for 300 or 600 ms (longer than
        # the ring's lead over its cursor); afterwards every second of the
        # tune sounds in its own second again, to its end, and the pictures
        # go on in order to the last.
        for stall in (300, 600):
            with self.subTest(stall=stall):
                r = MovieRun(self)
                report = r.run(r.put("DEMO.AVI", demo_bytes(MOVIE_SECONDS)), "--faults", f"ds_stall:1200+{stall}",
                               mode=1, frame_every=1)
                self.assertEqual(report.exit, EXIT_OK, report.stderr)
                rate, left = read_wav(r.wav)
                quiet = [i for i in range(int(1.25 * rate), int((1.15 + stall / 1000) * rate)) if left[i]]
                self.assertEqual(quiet, [])
                for second in range(2, MOVIE_SECONDS - 1):
                    self.assertAlmostEqual(frequency(left, rate, FIRST_FLIP + second + 0.1, 0.8), NOTES[second],
                                           delta=3, msg=f"second {second}")
                _, end = sound_span(left, rate)
                self.assertAlmostEqual(end, FIRST_FLIP + MOVIE_SECONDS, delta=0.1)
                self.assertAlmostEqual(len(left) / rate, end + END_WAIT, delta=0.1)
                # A few pictures are dropped while the clock goes over to
                # its steady self; the rest come in order.
                self.assertTrue(FRAMES - 4 <= r.flips() - 2 <= FRAMES, r.flips())
                shown = demo_frame_numbers(r, range(2, r.flips()))
                self.assertEqual(shown, sorted(set(shown)))
                self.assertEqual(shown[-1], FRAMES - 1)


class StartUpAndFailures(unittest.TestCase):
    def setUp(self) -> None:
        self.r = MovieRun(self)
        self.movie = self.r.put("DEMO.AVI", rle_movie(15))

    def test_without_the_mutex_or_a_path(self) -> None:
        report = self.r.run(self.movie, "--no-mutex")
        self.assertEqual(report.exit, EXIT_OK)
        self.assertEqual(self.r.flips(), 0)
        self.assertEqual(self.r.inst.messages(), [])
        report = self.r.run(None)
        self.assertEqual(report.exit, EXIT_NO_FILE)
        self.assertEqual(self.r.inst.messages(), [(CAPTION, "No AVI file specified!")])

    def test_the_registry_values(self) -> None:
        def no_movie_modes(store) -> None:
            data = bytearray(store.get_binary(GAME_KEY, "ModeList"))
            for k in range(10):
                data[32 * k + 24] &= 0xFE
            store.set_binary(GAME_KEY, "ModeList", bytes(data))

        cases = {
            "no ModeList": (lambda store: store.key(GAME_KEY).values.pop("modelist"), True),
            "no ModeNum": (lambda store: store.key(GAME_KEY).values.pop("modenum"), True),
            "no movie mode": (no_movie_modes, False),
        }
        for label, (edit, message) in cases.items():
            with self.subTest(case=label):
                r = MovieRun(self)
                movie = r.put("DEMO.AVI", rle_movie(3))
                r.inst.edit_registry(edit)
                report = r.run(movie)
                self.assertEqual(report.exit, EXIT_CONFIG)
                self.assertEqual(r.inst.messages(), [(CAPTION, "Cannot read data from registry!")] if message else [])

    def test_a_movie_mode_in_which_no_frame_could_be_seen_is_refused(self) -> None:
        def set_layout(entry: int, layout: int):
            def edit(store) -> None:
                data = bytearray(store.get_binary(GAME_KEY, "ModeList"))
                data[32 * entry + 12:32 * entry + 16] = layout.to_bytes(4, "little", signed=True)
                store.set_binary(GAME_KEY, "ModeList", bytes(data))
            return edit

        cases = {
            "an unknown layout": (1, 3, "its layout places no picture"),
            "a negative layout": (4, -1, "its layout places no picture"),
            "doubled on a 320x240 display": (7, 2, "its display cannot hold the picture where its layout puts it"),
        }
        for label, (entry, layout, words) in cases.items():
            with self.subTest(case=label):
                r = MovieRun(self)
                movie = r.put("DEMO.AVI", rle_movie(3))
                r.inst.edit_registry(set_layout(entry, layout))
                report = r.run(movie, mode=entry)
                self.assertEqual(report.exit, EXIT_DISPLAY, report.why)
                self.assertEqual(r.flips(), 0)
                self.assertEqual(r.inst.messages(),
                                 [(CAPTION, "The chosen display mode cannot be used by movieplayer.")])
                self.assertTrue(report.why.startswith("exit 2: the display could not be opened"), report.why)
                self.assertIn(f"layout {layout}) refused: {words}", report.why)

    def test_a_mode_number_past_the_table_takes_the_first_movie_mode(self) -> None:
        report = self.r.run(self.movie, mode=77, frame_every=2)
        self.assertEqual(report.exit, EXIT_OK)
        width, height, _ = self.r.picture(2)
        self.assertEqual((width, height), (640, 480))

    def test_faults(self) -> None:
        # Without any sound device the movie plays in silence; a device
        # that refuses the ring's buffer ends the player.
        cases = {"dd_create": EXIT_DISPLAY, "display_mode": EXIT_DISPLAY, "back_buffer": EXIT_DISPLAY,
                 "ds_create": EXIT_OK, "ds_buffer": EXIT_SOUND, "open:DEMO.AVI": EXIT_AVI,
                 "ds_play": EXIT_OK, "ds_lock@3": EXIT_OK, "surface_loss@4": EXIT_OK}
        for fault, code in cases.items():
            with self.subTest(fault=fault):
                report = self.r.run(self.movie, "--faults", fault)
                self.assertEqual(report.exit, code, report.stderr)
                self.assertEqual(self.r.inst.messages(), [])
                if code == EXIT_OK:
                    # A lost surface loses that one flip; every other frame shows.
                    self.assertEqual(self.r.flips(), 15 + 2 - (fault == "surface_loss@4"))

    def test_a_second_copy_brings_the_first_to_the_front_and_ends(self) -> None:
        # The first copy is sent to the background at its first tick, where
        # nothing plays: it waits until it is closed, however long the
        # second copy takes to start.
        script = self.r.inst.dir / "hold.txt"
        InputScript().deactivate(1).save(str(script))
        first = subprocess.Popen(
            [sys.executable, str(FRONTEND), "run", "--root", str(self.r.inst.root), "--headless", "--timeout", "240",
             "--mode", "7", "--input", str(script), str(require_program(PROGRAM)), self.movie],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            self.assertTrue(wait_for_window(self.r.inst.scope(), MOVIE_WINDOW_CLASS, MOVIE_WINDOW_TITLE),
                            "the first copy never opened its window")
            second = self.r.run(self.movie, "--no-mutex")
            self.assertEqual(second.exit, EXIT_OK)
            self.assertEqual(self.r.flips(), 0, "the second copy played")
            self.assertIsNone(first.poll(), "the first copy must go on")
        finally:
            # The front end passes SIGTERM on as a close of the window.
            first.send_signal(signal.SIGTERM)
            out, _ = first.communicate(timeout=250)
        self.assertIn('"exit": 0', out.strip().splitlines()[-1])


if __name__ == "__main__":
    unittest.main()
