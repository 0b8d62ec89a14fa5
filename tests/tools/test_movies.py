"""The kit's movies: the RIFF writer's layout, the IMA ADPCM and RLE8
encoders checked against decoders written here from the formats, the
demo movie's interleave and frame numbers, and a movie put into an
install by the front end."""

import math
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import kitpath

from kit.avi import (BI_RLE8, IMA_BLOCK_BYTES, IMA_FRAMES_PER_BLOCK, IMA_STEPS, AviChunk, AviLayout, AviStream,
                     bitmap_format, encode_avi, ima_encode, rle8_encode)
from kit.movies import (BIT_CELL_WIDTH, DEMO_BITS, PRE_ROLL_CHUNKS, demo_frame_number, demo_movie, demo_palette,
                        demo_picture, place_movie)

FRONTEND = kitpath.TOOLS / "frontend.py"
IMA_INDEX = (-1, -1, -1, -1, 2, 4, 6, 8)


def walk(data: bytes, at: int = 0, end: int | None = None) -> list[tuple[bytes, object]]:
    """(id, payload or child list) of each chunk from at to end."""
    end = len(data) if end is None else end
    out = []
    while at + 8 <= end:
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        out.append((cid + body[:4], walk(data, at + 12, at + 8 + size)) if cid in (b"RIFF", b"LIST") else (cid, body))
        at += 8 + size + (size & 1)
    return out


def ima_decode(block: bytes) -> tuple[list[int], list[int]]:
    """A stereo WAV IMA ADPCM block, decoded the classic way."""
    chans = []
    for c in range(2):
        predictor, index = struct.unpack_from("<hB", block, 4 * c)
        chans.append([predictor, index, [predictor]])
    for group in range(8, len(block), 8):
        for c in range(2):
            predictor, index, out = chans[c]
            for byte in block[group + 4 * c:group + 4 * c + 4]:
                for code in (byte & 15, byte >> 4):
                    step = IMA_STEPS[index]
                    diff = ((2 * (code & 7) + 1) * step) >> 3
                    predictor = max(-32768, min(32767, predictor - diff if code & 8 else predictor + diff))
                    index = max(0, min(88, index + IMA_INDEX[code & 7]))
                    out.append(predictor)
            chans[c][0], chans[c][1] = predictor, index
    return chans[0][2], chans[1][2]


def rle8_decode(data: bytes, width: int, height: int) -> list[bytes]:
    """BI_RLE8 (runs, end of line, end of bitmap; no deltas or literal
    runs needed here) back to rows, top first."""
    rows, row, at = [], bytearray(), 0
    while at + 1 < len(data):
        count, value = data[at], data[at + 1]
        at += 2
        if count:
            row += bytes([value]) * count
        elif value in (0, 1):
            rows.append(bytes(row))
            row = bytearray()
            if value == 1:
                break
        else:
            raise ValueError("unexpected escape")
    assert len(rows) == height and all(len(r) == width for r in rows)
    return rows[::-1]


class Writer(unittest.TestCase):
    def test_the_layout_is_header_then_movi_with_rec_lists_and_padding(self) -> None:
        layout = AviLayout(streams=[AviStream(b"vids", bitmap_format(4, 2, 16)), AviStream(b"auds", b"x" * 18)],
                           chunks=[AviChunk(0, b"dc", b"abc"), AviChunk(1, b"wb", b"wxyz", True),
                                   AviChunk(0, b"dc", b"")])
        data = encode_avi(layout)
        (riff, top), = walk(data)
        self.assertEqual(riff, b"RIFFAVI ")
        self.assertEqual(struct.unpack_from("<I", data, 4)[0], len(data) - 8)
        (hdrl, header), (movi, chunks) = top
        self.assertEqual((hdrl, movi), (b"LISThdrl", b"LISTmovi"))
        self.assertEqual([c[0] for c in header], [b"avih", b"LISTstrl", b"LISTstrl"])
        strh = header[1][1][0][1]
        self.assertEqual((strh[:4], len(strh)), (b"vids", 56))
        self.assertEqual(chunks[0], (b"00dc", b"abc"))  # padded to an even size in the file
        self.assertEqual(chunks[1][0], b"LISTrec ")
        self.assertEqual(chunks[1][1], [(b"01wb", b"wxyz")])
        self.assertEqual(chunks[2], (b"00dc", b""))


class Encoders(unittest.TestCase):
    def test_ima_blocks_hold_1017_frames_that_decode_back_to_the_tone(self) -> None:
        tone = [int(8000 * math.sin(2 * math.pi * 440 * i / 22050)) for i in range(3000)]
        other = [-s for s in tone]
        blocks = ima_encode(tone, other)
        self.assertEqual(len(blocks), 3)  # 3000 frames: the last block padded
        self.assertTrue(all(len(b) == IMA_BLOCK_BYTES for b in blocks))
        left, right = [], []
        for b in blocks:
            l, r = ima_decode(b)
            self.assertEqual((len(l), len(r)), (IMA_FRAMES_PER_BLOCK, IMA_FRAMES_PER_BLOCK))
            left += l
            right += r
        # Once the step has grown to the tone (a few dozen samples), the
        # decoded sound follows it closely.
        for got, want in ((left, tone), (right, other)):
            error = max(abs(a - b) for a, b in zip(got[64:3000], want[64:]))
            self.assertLess(error, 800)
        # The padding is silence the coder settles into.
        self.assertTrue(all(abs(v) < 64 for v in left[-20:]), left[-20:])

    def test_rle8_pictures_decode_back_to_their_rows(self) -> None:
        rows = demo_picture(37, 150)
        self.assertEqual(rle8_decode(rle8_encode(rows), 320, 240), rows)
        noisy = [bytes((x * y + x // 3) % 256 for x in range(300)) for y in range(7)]
        self.assertEqual(rle8_decode(rle8_encode(noisy), 300, 7), noisy)


class DemoMovie(unittest.TestCase):
    def test_pre_roll_then_one_and_two_block_chunks_between_the_pictures(self) -> None:
        data = demo_movie(2.0)
        (_, top), = walk(data)
        (_, header), (_, chunks) = top
        strh = header[2][1][0][1]
        self.assertEqual(struct.unpack_from("<I", strh, 16)[0], PRE_ROLL_CHUNKS)
        strf = header[1][1][1][1]
        self.assertEqual(struct.unpack_from("<IiiHHI", strf, 0)[:6], (40, 320, 240, 1, 8, BI_RLE8))
        ids = [c[0] for c in chunks]
        self.assertEqual(ids[:PRE_ROLL_CHUNKS], [b"01wb"] * PRE_ROLL_CHUNKS)
        self.assertEqual(ids.count(b"00dc"), 30)
        sizes = {len(body) for cid, body in chunks if cid == b"01wb"}
        self.assertEqual(sizes, {1024, 2048})
        blocks = sum(len(body) for cid, body in chunks if cid == b"01wb") // 1024
        self.assertEqual(blocks, math.ceil(2 * 22050 / IMA_FRAMES_PER_BLOCK))
        # The sound up to a picture's time is in the file before it.
        played, pictures = 0, 0
        for cid, body in chunks:
            if cid == b"01wb":
                played += len(body) // 1024 * IMA_FRAMES_PER_BLOCK
            else:
                self.assertGreaterEqual(played, pictures * 1470, pictures)
                pictures += 1

    def test_each_picture_shows_its_number_in_its_top_row(self) -> None:
        palette = demo_palette()
        for k in (0, 1, 149, 511, 1023):
            row = demo_picture(k, 150)[0]
            cells = [palette[row[b * BIT_CELL_WIDTH + BIT_CELL_WIDTH // 2]] for b in range(DEMO_BITS)]
            self.assertEqual(demo_frame_number(cells), k)


class PlacedMovies(unittest.TestCase):
    def test_a_host_file_is_put_in_the_drive_and_named_by_its_game_path(self) -> None:
        with tempfile.TemporaryDirectory() as tmp:
            source = Path(tmp) / "my movie.avi"
            source.write_bytes(b"RIFF")
            path = place_movie(Path(tmp) / "root", source)
            self.assertEqual(path, "C:\\MOVIES\\MY MOVIE.AVI")
            self.assertEqual((Path(tmp) / "root" / "drive" / "MOVIES" / "MY MOVIE.AVI").read_bytes(), b"RIFF")

    def test_the_front_end_writes_the_demo_movie_into_an_install(self) -> None:
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp) / "i"
            missing = subprocess.run([sys.executable, str(FRONTEND), "movie", "--root", str(root)],
                                     capture_output=True, text=True)
            self.assertEqual(missing.returncode, 2)
            subprocess.run([sys.executable, str(FRONTEND), "install", "--root", str(root)], check=True,
                           capture_output=True)
            out = subprocess.run([sys.executable, str(FRONTEND), "movie", "--root", str(root), "--seconds", "1",
                                  "--name", "ONE.AVI"], check=True, capture_output=True, text=True).stdout
            self.assertEqual(out.strip(), "C:\\MOVIES\\ONE.AVI")
            self.assertEqual((root / "drive" / "MOVIES" / "ONE.AVI").read_bytes()[:4], b"RIFF")


if __name__ == "__main__":
    unittest.main()
