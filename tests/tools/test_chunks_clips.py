import unittest

import kitpath  # noqa: F401

from kit.binary import read_u32
from kit.chunks import chunk_item, chunk_items, find_chunk_data, parse_chunk_items
from kit.clips import CLIP_INDEX_BYTES, clip_data, encode_clip_file, parse_clip_index


class ChunkItems(unittest.TestCase):
    def test_item_layout(self):
        item = chunk_item("aPTO", 3, b"abcde")
        self.assertEqual(item[:4], b"aPTO")
        self.assertEqual(read_u32(item, 4), 17)
        self.assertEqual(item[8:12], (3).to_bytes(4, "little"))
        self.assertEqual(item[12:], b"abcde")

    def test_alignment_pads_and_counts(self):
        item = chunk_item("aPTO", 1, b"abcde", align=4)
        self.assertEqual(read_u32(item, 4), 20)
        self.assertEqual(item[12:], b"abcde\0\0\0")

    def test_items_back_to_back_and_lookup(self):
        payload = chunk_items([("aaaa", 1, b"x"), ("bbbb", 2, b"yy"), ("aaaa", 2, b"zzz")])
        items = parse_chunk_items(payload)
        self.assertEqual([i.offset for i in items], [0, 13, 27])
        self.assertEqual(find_chunk_data(payload, "aaaa", 2), b"zzz")
        self.assertIsNone(find_chunk_data(payload, "aaaa", 0))
        self.assertIsNone(find_chunk_data(payload, "cccc", 1))

    def test_bad_item_sizes(self):
        for bad in (b"aaaa" + (4).to_bytes(4, "little") + bytes(4), b"aaaa" + (99).to_bytes(4, "little") + bytes(4)):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                parse_chunk_items(bad)


class ClipFile(unittest.TestCase):
    def test_empty_index_by_default(self):
        data = encode_clip_file([])
        self.assertEqual(data, bytes(CLIP_INDEX_BYTES))
        self.assertEqual(len(parse_clip_index(data)), 256)

    def test_clips_follow_the_index_in_whole_blocks(self):
        clips = [b"A" * 10, b"B" * 2048, b"C" * 2049]
        data = encode_clip_file(clips)
        index = parse_clip_index(data)
        self.assertEqual([(e.offset, e.blocks) for e in index[:4]], [(2048, 1), (4096, 1), (6144, 2), (0, 0)])
        self.assertEqual(len(data), 2048 + 4 * 2048)
        self.assertEqual(clip_data(data, index[2])[:2049], b"C" * 2049)
        self.assertEqual(clip_data(data, index[0]), b"A" * 10 + bytes(2038))

    def test_index_holds_256_clips(self):
        encode_clip_file([b"x"] * 256)
        with self.assertRaises(ValueError):
            encode_clip_file([b"x"] * 257)


if __name__ == "__main__":
    unittest.main()
