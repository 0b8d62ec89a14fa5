import struct
import tempfile
import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.chunks import parse_chunk_items
from kit.payloads.model_library import LIBRARY, write_fixtures
from kit.payloads.models import (COLOUR_ANIM, FACE_QUAD, FLAT, INDEX_SLOTS, Face, Frame, Material, Model,
                                 describe_model, encode_model)

ROOT = Path(__file__).resolve().parents[2]


def tiny(**changes):
    frame = Frame([(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0), (0, 0, 0.5)], [(0, 0, -1)], 1.5)
    fields = dict(name="tiny", faces=[Face(FACE_QUAD, 0, (1, 2, 3, 4))], materials=[Material(FLAT)], frames=[frame])
    fields.update(changes)
    return Model(**fields)


class Fixtures(unittest.TestCase):
    def test_the_checked_in_fixtures_are_what_the_library_writes(self):
        with tempfile.TemporaryDirectory() as tmp:
            for path in write_fixtures(tmp):
                rel = Path(path).relative_to(tmp)
                self.assertEqual(Path(path).read_bytes(), (ROOT / rel).read_bytes(),
                                 f"{rel} is stale: run python3 -m kit.payloads.model_library <repo>")


class Format(unittest.TestCase):
    def test_header_first_and_every_index_below_108(self):
        for name, make in LIBRARY.items():
            items = parse_chunk_items(encode_model(make()))
            self.assertEqual([i.tag for i in items[:4]], [b"3DGI", b"3DQL", b"3DTL", b"3DRA"], name)
            self.assertTrue(all(0 <= i.item_id < INDEX_SLOTS for i in items), name)

    def test_header_words(self):
        items = parse_chunk_items(encode_model(tiny(animated=True)))
        words = struct.unpack("<16I", items[0].data)
        self.assertEqual(words[0], 0x80 << 24 | 1)
        by_tag = {(i.tag, i.item_id): i.data for i in items}
        vertex_refs = by_tag[(b"3DRF", words[10])]
        self.assertEqual(vertex_refs[:4], b"3DVL")
        self.assertEqual(struct.unpack_from("<I", vertex_refs, 4)[0], 1)

    def test_a_texture_items_come_cel_palette_texels(self):
        items = [i.tag for i in parse_chunk_items(encode_model(LIBRARY["building"]()))]
        at = items.index(b"3DCB")
        self.assertEqual(items[at:at + 3], [b"3DCB", b"3DPL", b"3DPD"])

    def test_faces_reaching_outside_their_lists_are_refused(self):
        with self.assertRaises(ValueError):
            encode_model(tiny(faces=[Face(FACE_QUAD, 0, (1, 2, 3, 5))]))
        with self.assertRaises(ValueError):
            encode_model(tiny(faces=[Face(FACE_QUAD, 1, (1, 2, 3, 4))]))
        with self.assertRaises(ValueError):
            encode_model(tiny(gun_points=(9, 0)))

    def test_description_remaps_shade_modes(self):
        text = describe_model(tiny(materials=[Material(FLAT, shade=7, light=1)]))
        self.assertIn(f"material 0 {FLAT | 9 << 8 | 1 << 12} 0 0", text)

    def test_colour_animation_word(self):
        m = Material(COLOUR_ANIM, colours=[(1, 5)], first=2, spent=3, back_and_forth=True)
        self.assertEqual(m.word0(), COLOUR_ANIM | 0x1000 | 2 << 16 | 3 << 24)


if __name__ == "__main__":
    unittest.main()
