"""3-D model payloads ("Cobj" records).

A model payload is a run of items, each a four-character tag, a u32 size
(the 12 head bytes included), a u32 index (0..107 among the items of its
tag) and a body. Items refer to one another by these indices:

- "3DGI" (one): the header, sixteen words. Word 0's top byte holds the
  flags (0x20: eight precomputed face orders, 0x80: the frames are stepped
  by the object), its low half the frame count. Words 1-8: the "3DRF"
  lists of face orders by view sector (with flag 0x20); word 10: the
  "3DRF" list of vertex lists, one per frame; word 11: of normal lists;
  word 14: of sprite-size lists; word 15: the two gun-point vertex numbers
  in bytes 0 and 1. Words 9, 12 and 13 are not read.
- "3DQL" (one): {u32 n; n faces of 8 bytes}: sides (bit 7 double-sided),
  type, material, normal, four vertex indices.
- "3DTL" (one): {u32 n; n materials of four u32 words}.
- "3DRA" (one): {u32 n; n Fixed radii}, the bounding sphere per frame.
- "3DVL": {u32 n; n Vec3}: entry 0 the frame's sphere centre, then the
  vertices. "3DNL": {u32 n; n unit normals}. "3DRL": {u32 n; n of (u32
  vertex, Fixed size)}. "3DOR": {u32 n; n face-index bytes}, far to near.
  "3DCL": {u32 n; n of (u16 hold, u16 Colour555)}.
- "3DCB": a u32 not read, then the 68-byte cel control block (sizes in
  pixels); "3DPL": a u32 count, then u16 Colour555 entries; "3DPD": the
  texels of one cel frame (8-bit indices, or 16-bit Colour555 when the
  cel's format is 6). The game prepares each "3DPD" with the "3DCB" and
  "3DPL" met last before it, so a texture's items come together.
- "3DRF": {tag; u32 n; n u32 indices}: a list of items of one tag.

Material word 0: kind (bits 0-7: 1 flat, 2 animated colour, 3 ramp, 4
texture, 5 multi-level texture, 6 animated texture), stored shade mode
(bits 8-11, 0..9; the game remaps 7 and 8 to its unfogged modes), light
level (bits 12-15; kind 2: bit 12 plays back and forth), kind 2: first
frame (16-23) and hold already spent (24-31); kind 6: bit 16 back and
forth, bits 20-23 hold per frame. Words 1-3 by kind: 1: -, base colour in
word 2's high half, light colour in word 3's low half; 2: word 3 the
"3DCL"; 3: word 3 colours A (low) and B (high); 4 and 6: word 1 the
"3DCB", word 2 the "3DPL", word 3 the "3DPD" (kind 6: a "3DRF" list of
frames); 5: words 1-3 "3DRF" lists of cels, palettes and texel blocks.

`encode_model` writes the payload; `describe_model` writes what the game's
loader is meant to make of it, line by line, for the loader's tests.
"""

from __future__ import annotations

import math
import struct
from dataclasses import dataclass, field

from kit.binary import fixed, i32, u32
from kit.chunks import chunk_item
from kit.payloads.images import FORMAT_16BIT, FORMAT_8BIT, ccb
from kit.stream import Record
from kit.tags import COBJ

INDEX_SLOTS = 108
MAX_ENTRIES = 256  # faces, materials, vertices, normals, sizes, list entries
MAX_FRAMES = 0xFFFF

FLAG_SECTOR_ORDERS = 0x20
FLAG_ANIMATED = 0x80
SECTORS = 8

FACE_QUAD = 2
FACE_SPRITE = 4
FACE_SPRITE_ROLLED = 5
FACE_SPRITE_UPRIGHT = 6
FACE_BEAM = 7
FACE_SPRITE_RADIUS = 9
FACE_SPRITE_RADIUS_ROLLED = 10
SPRITE_TYPES = (FACE_SPRITE, FACE_SPRITE_ROLLED, FACE_SPRITE_UPRIGHT, FACE_SPRITE_RADIUS, FACE_SPRITE_RADIUS_ROLLED)
DOUBLE_SIDED = 0x80

FLAT, COLOUR_ANIM, RAMP, TEXTURE, TEXTURE_LOD, TEXTURE_ANIM = 1, 2, 3, 4, 5, 6
SHADE_REMAP = (0, 1, 2, 4, 6, 7, 8, 9, 10, 11)
OPAQUE = 0x20

Vec = tuple[float, float, float]


@dataclass
class Texture:
    """One cel: 8-bit indices with a palette, or 16-bit Colour555 texels
    (as a list of ints)."""

    width: int
    height: int
    texels: bytes | list[int]
    palette: list[int] | None = None
    flags: int = 0

    @property
    def is_16bit(self) -> bool:
        return self.palette is None

    def texel_bytes(self) -> bytes:
        if self.is_16bit:
            if len(self.texels) != self.width * self.height:
                raise ValueError("a 16-bit texture holds width x height texels")
            return struct.pack(f"<{len(self.texels)}H", *self.texels)
        if len(self.texels) != self.width * self.height:
            raise ValueError("an 8-bit texture holds width x height indices")
        if max(self.texels, default=0) >= len(self.palette or []):
            raise ValueError("an index has no palette entry")
        return bytes(self.texels)

    def cel_bytes(self) -> bytes:
        return ccb(self.width, self.height, FORMAT_16BIT if self.is_16bit else FORMAT_8BIT, self.flags)


@dataclass
class Material:
    kind: int
    shade: int = 0                     # stored shade mode 0..9
    light: int = 0                     # light level 0..15 (kind 1: lit when nonzero)
    base: int = 0                      # kind 1
    light_colour: int = 0              # kind 1
    colours: list[tuple[int, int]] = field(default_factory=list)  # kind 2: (hold, colour)
    first: int = 0                     # kind 2: first frame
    spent: int = 0                     # kind 2: hold already spent on it
    back_and_forth: bool = False       # kinds 2 and 6
    ramp: tuple[int, int] = (0, 0)     # kind 3: colours A and B
    texture: Texture | None = None     # kinds 4 and 6 (kind 6: the cel; its own texels are not drawn)
    versions: list[Texture] = field(default_factory=list)  # kind 5
    frames: list[bytes | list[int]] = field(default_factory=list)  # kind 6: texels per frame
    hold: int = 0                      # kind 6: draws per frame beyond the first (0..15)

    def word0(self) -> int:
        if not 0 <= self.shade <= 9 or not 0 <= self.light <= 15:
            raise ValueError("shade mode 0..9, light level 0..15")
        w = self.kind | self.shade << 8 | self.light << 12
        if self.kind == COLOUR_ANIM:
            w |= (0x1000 if self.back_and_forth else 0) | self.first << 16 | self.spent << 24
        if self.kind == TEXTURE_ANIM:
            if not 0 <= self.hold <= 15:
                raise ValueError("an animated texture holds each frame 0..15 extra draws")
            w |= (0x10000 if self.back_and_forth else 0) | self.hold << 20
        return w


@dataclass
class Face:
    type: int
    material: int
    vertices: tuple[int, int, int, int]
    normal: int = 0
    double_sided: bool = False

    def encode(self) -> bytes:
        return bytes([DOUBLE_SIDED if self.double_sided else 0, self.type, self.material, self.normal, *self.vertices])


@dataclass
class Frame:
    vertices: list[Vec]                # [0] the sphere centre
    normals: list[Vec]
    radius: float
    sizes: list[tuple[int, float]] = field(default_factory=list)  # (vertex, world size)
    sector_orders: list[list[int]] | None = None                  # eight, with FLAG_SECTOR_ORDERS


@dataclass
class Model:
    name: str
    faces: list[Face]
    materials: list[Material]
    frames: list[Frame]
    animated: bool = False
    gun_points: tuple[int, int] = (0, 0)

    @property
    def sector_orders(self) -> bool:
        return self.frames[0].sector_orders is not None

    def flags(self) -> int:
        return (FLAG_SECTOR_ORDERS if self.sector_orders else 0) | (FLAG_ANIMATED if self.animated else 0)


# --- writing -------------------------------------------------------------------


class _Items:
    """Allocates indices per tag (the same body twice shares one, except
    for cels, palettes and texels, which stay each texture's own)."""

    def __init__(self) -> None:
        self.next: dict[str, int] = {}
        self.seen: dict[tuple[str, bytes], int] = {}
        self.out: list[bytes] = []

    def index(self, tag: str) -> int:
        i = self.next.get(tag, 0)
        if i >= INDEX_SLOTS:
            raise ValueError(f"more than {INDEX_SLOTS} {tag} items")
        self.next[tag] = i + 1
        return i

    def add(self, tag: str, body: bytes, share: bool = True) -> int:
        if share and (tag, body) in self.seen:
            return self.seen[(tag, body)]
        i = self.index(tag)
        self.out.append(chunk_item(tag, i, body))
        if share:
            self.seen[(tag, body)] = i
        return i

    def single(self, tag: str, body: bytes) -> None:
        self.out.append(chunk_item(tag, 0, body))


def _count(n: int, limit: int = MAX_ENTRIES) -> bytes:
    if not 0 <= n <= limit:
        raise ValueError(f"a count of {n} is beyond {limit}")
    return u32(n)


def _vec(v: Vec) -> bytes:
    return b"".join(i32(fixed(c)) for c in v)


def _references(items: _Items, tag: str, indices: list[int]) -> int:
    return items.add("3DRF", tag.encode("ascii") + u32(len(indices)) + b"".join(u32(i) for i in indices))


def _texture(items: _Items, t: Texture) -> tuple[int, int | None, int]:
    """A texture's cel, palette and texel items, in the order the game pairs them."""
    cel = items.add("3DCB", u32(0) + t.cel_bytes(), share=False)
    palette = None
    if not t.is_16bit:
        palette = items.add("3DPL", u32(len(t.palette)) + struct.pack(f"<{len(t.palette)}H", *t.palette), share=False)
    texels = items.add("3DPD", t.texel_bytes(), share=False)
    return cel, palette, texels


def _frame_texels(t: Texture, texels: bytes | list[int]) -> bytes:
    return Texture(t.width, t.height, texels, t.palette, t.flags).texel_bytes()


def _material_words(items: _Items, m: Material) -> tuple[int, int, int, int]:
    w0 = m.word0()
    if m.kind == FLAT:
        return w0, 0, m.base << 16, m.light_colour
    if m.kind == COLOUR_ANIM:
        body = _count(len(m.colours)) + b"".join(struct.pack("<HH", h, c) for h, c in m.colours)
        return w0, 0, 0, items.add("3DCL", body)
    if m.kind == RAMP:
        return w0, 0, 0, m.ramp[0] | m.ramp[1] << 16
    if m.kind == TEXTURE:
        cel, palette, texels = _texture(items, m.texture)
        return w0, cel, palette or 0, texels
    if m.kind == TEXTURE_ANIM:
        cel, palette, _ = _texture(items, m.texture)
        frames = [items.add("3DPD", _frame_texels(m.texture, f), share=False) for f in m.frames]
        return w0, cel, palette or 0, _references(items, "3DPD", frames)
    if m.kind == TEXTURE_LOD:
        parts = [_texture(items, v) for v in m.versions]
        cels = _references(items, "3DCB", [p[0] for p in parts])
        if all(p[1] is not None for p in parts):
            palettes = _references(items, "3DPL", [p[1] for p in parts])
        else:
            palettes = items.index("3DRF")  # an index no list has: no palettes
        texels = _references(items, "3DPD", [p[2] for p in parts])
        return w0, cels, palettes, texels
    return w0, 0, 0, 0


def encode_model(model: Model) -> bytes:
    """The "Cobj" payload of a model."""
    _check(model)
    items = _Items()
    vertex_lists, normal_lists, size_lists = [], [], []
    orders: list[list[int]] = [[] for _ in range(SECTORS)]
    for f in model.frames:
        vertex_lists.append(items.add("3DVL", _count(len(f.vertices)) + b"".join(_vec(v) for v in f.vertices)))
        normal_lists.append(items.add("3DNL", _count(len(f.normals)) + b"".join(_vec(n) for n in f.normals)))
        sizes = b"".join(u32(v) + i32(fixed(s)) for v, s in f.sizes)
        size_lists.append(items.add("3DRL", _count(len(f.sizes)) + sizes))
        for k, order in enumerate(f.sector_orders or []):
            orders[k].append(items.add("3DOR", _count(len(order)) + bytes(order)))
    words = [_material_words(items, m) for m in model.materials]
    header = [0] * 16
    header[0] = model.flags() << 24 | len(model.frames)
    if model.sector_orders:
        for k in range(SECTORS):
            header[1 + k] = _references(items, "3DOR", orders[k])
    header[10] = _references(items, "3DVL", vertex_lists)
    header[11] = _references(items, "3DNL", normal_lists)
    header[14] = _references(items, "3DRL", size_lists)
    header[15] = model.gun_points[0] | model.gun_points[1] << 8
    faces = _count(len(model.faces)) + b"".join(f.encode() for f in model.faces)
    materials = _count(len(model.materials)) + b"".join(struct.pack("<4I", *w) for w in words)
    radii = u32(len(model.frames)) + b"".join(i32(fixed(f.radius)) for f in model.frames)
    head = [chunk_item("3DGI", 0, struct.pack("<16I", *header)), chunk_item("3DQL", 0, faces),
            chunk_item("3DTL", 0, materials), chunk_item("3DRA", 0, radii)]
    return b"".join(head) + b"".join(items.out)


def _check(model: Model) -> None:
    if not 1 <= len(model.frames) <= MAX_FRAMES:
        raise ValueError(f"{model.name}: a model has 1..{MAX_FRAMES} frames")
    if len(model.faces) > MAX_ENTRIES or len(model.materials) > MAX_ENTRIES:
        raise ValueError(f"{model.name}: at most {MAX_ENTRIES} faces and materials")
    for f in model.frames:
        if (f.sector_orders is not None) != model.sector_orders:
            raise ValueError(f"{model.name}: every frame or none has sector orders")
        if f.sector_orders is not None and len(f.sector_orders) != SECTORS:
            raise ValueError(f"{model.name}: eight sector orders per frame")
        for order in f.sector_orders or []:
            if any(not 0 <= i < len(model.faces) for i in order):
                raise ValueError(f"{model.name}: a face order names a face the model lacks")
        if not f.vertices:
            raise ValueError(f"{model.name}: a frame has at least its centre")
    for i, face in enumerate(model.faces):
        for f in model.frames:
            if not _face_fits(face, f, len(model.materials)):
                raise ValueError(f"{model.name}: face {i} reaches outside its lists")
    for g in model.gun_points:
        if any(g >= len(f.vertices) for f in model.frames):
            raise ValueError(f"{model.name}: gun point {g} is not a vertex of every frame")


def _face_fits(face: Face, f: Frame, materials: int) -> bool:
    v = face.vertices
    nv, nn, ns = len(f.vertices), len(f.normals), len(f.sizes)
    if face.type in (FACE_QUAD, FACE_QUAD + 1):
        ok = all(i < nv for i in v) and face.normal < nn
    elif face.type in (FACE_SPRITE, FACE_SPRITE_ROLLED):
        ok = v[0] < nv and v[2] < ns
    elif face.type in SPRITE_TYPES:
        ok = v[0] < nv
    elif face.type in (FACE_BEAM, FACE_BEAM + 1):
        ok = v[0] < nv and v[1] < nv and v[2] < ns and v[3] < ns
    else:
        return True
    return ok and face.material < materials


def cobj(record_id: int, model: Model, **fields: object) -> Record:
    """A "Cobj" record: a resident model (its id in the parameter)."""
    return Record(COBJ, param=record_id, payload=encode_model(model), **fields)  # type: ignore[arg-type]


# --- what the loader is meant to make of it -----------------------------------


def _log2(n: int) -> int:
    return n.bit_length() - 1


def _cel_line(i: int, k: int, t: Texture, texels: bytes) -> str:
    fmt = FORMAT_16BIT if t.is_16bit else FORMAT_8BIT
    fmt_word = fmt | (t.height - 1) << 6
    entries = 0 if t.is_16bit else len(t.palette)
    return (f"cel {i} {k} {_log2(t.width)} {_log2(t.height)} {fmt_word} {t.flags} {len(texels)} {entries} "
            f"{sum(texels) & 0xFFFFFFFF}")


def describe_model(model: Model) -> str:
    """One line per fact, integers in decimal; the loader's tests read it."""
    lines = [f"model {model.name}", f"flags {model.flags() << 24}", f"frames {len(model.frames)}",
             f"faces {len(model.faces)}"]
    for i, f in enumerate(model.faces):
        sides = DOUBLE_SIDED if f.double_sided else 0
        lines.append(f"face {i} {sides} {f.type} {f.material} {f.normal} {' '.join(map(str, f.vertices))}")
    lines.append(f"materials {len(model.materials)}")
    for i, m in enumerate(model.materials):
        w0 = m.word0()
        remapped = (w0 & ~0xF00) | SHADE_REMAP[m.shade] << 8
        w2 = m.base << 16 if m.kind == FLAT else 0
        w3 = {FLAT: m.light_colour, RAMP: m.ramp[0] | m.ramp[1] << 16}.get(m.kind)
        lines.append(f"material {i} {remapped} {w2} {'-' if w3 is None else w3}")
        if m.kind == COLOUR_ANIM:
            lines.append(f"colours {i} {len(m.colours)}")
            lines += [f"colour {i} {k} {h} {c}" for k, (h, c) in enumerate(m.colours)]
        if m.kind in (TEXTURE, TEXTURE_ANIM):
            texels = m.texture.texel_bytes() if m.kind == TEXTURE else b""
            lines.append(_cel_line(i, 0, m.texture, texels))
        if m.kind == TEXTURE_ANIM:
            lines.append(f"animframes {i} {len(m.frames)}")
            for k, f in enumerate(m.frames):
                data = _frame_texels(m.texture, f)
                lines.append(f"animframe {i} {k} {len(data)} {sum(data) & 0xFFFFFFFF}")
        if m.kind == TEXTURE_LOD:
            lines.append(f"versions {i} {len(m.versions)}")
            lines += [_cel_line(i, k, v, v.texel_bytes()) for k, v in enumerate(m.versions)]
    for n, f in enumerate(model.frames):
        lines.append(f"radius {n} {fixed(f.radius)}")
        lines.append(f"vertices {n} {len(f.vertices)}")
        lines += [f"vertex {n} {k} {' '.join(str(fixed(c)) for c in v)}" for k, v in enumerate(f.vertices)]
        lines.append(f"normals {n} {len(f.normals)}")
        lines += [f"normal {n} {k} {' '.join(str(fixed(c)) for c in v)}" for k, v in enumerate(f.normals)]
        lines.append(f"sizes {n} {len(f.sizes)}")
        lines += [f"size {n} {k} {v} {fixed(s)}" for k, (v, s) in enumerate(f.sizes)]
        for s, order in enumerate(f.sector_orders or []):
            lines.append(f"order {s} {n} {len(order)} {' '.join(map(str, order))}".rstrip())
    lines.append(f"gun {model.gun_points[0]} {model.gun_points[1]}")
    first = model.materials[0] if model.materials else None
    first_frames = 0
    if first is not None and first.kind == COLOUR_ANIM:
        first_frames = len(first.colours)
    elif first is not None and first.kind == TEXTURE_ANIM:
        first_frames = len(first.frames)
    elif first is not None and first.kind == TEXTURE_LOD:
        first_frames = len(first.versions)
    lines.append(f"firstframes {first_frames}")
    return "\n".join(lines) + "\n"


def unit(v: Vec) -> Vec:
    n = math.sqrt(sum(c * c for c in v))
    if n == 0:
        raise ValueError("a normal needs a direction")
    return (v[0] / n, v[1] / n, v[2] / n)
