"""A small library of procedural models with real shapes: a fighter, a
ground vehicle, a building, a tower, a tree, a beacon, a showcase cube with
every material kind, an animated windmill, and a radar station with eight
precomputed face orders and a far (level-of-detail) model.

Sizes are world units (the game draws models within 3.625 units of the
viewer and fades them over the next unit). Quads are wound so that, seen
from outside, their corners run top-left, top-right, bottom-right,
bottom-left: the normal (p1 - p0) x (p3 - p0) then points out.
"""

from __future__ import annotations

import math

from kit.payloads.images import rgb555
from kit.payloads.models import (COLOUR_ANIM, FACE_BEAM, FACE_QUAD, FACE_SPRITE_RADIUS_ROLLED,
                                 FACE_SPRITE_ROLLED, FLAT, OPAQUE, RAMP, SECTORS, TEXTURE, TEXTURE_ANIM, TEXTURE_LOD,
                                 Face, Frame, Material, Model, Texture, Vec, unit)


def _sub(a: Vec, b: Vec) -> Vec:
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a: Vec, b: Vec) -> Vec:
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a: Vec, b: Vec) -> float:
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _mean(points: list[Vec]) -> Vec:
    n = len(points)
    return (sum(p[0] for p in points) / n, sum(p[1] for p in points) / n, sum(p[2] for p in points) / n)


class Mesh:
    """Vertices (entry 0 is the centre, filled in by `frame`), normals and
    faces of one frame."""

    def __init__(self) -> None:
        self.vertices: list[Vec] = [(0.0, 0.0, 0.0)]
        self.normals: list[Vec] = []
        self.faces: list[Face] = []
        self.sizes: list[tuple[int, float]] = []

    def vertex(self, p: Vec) -> int:
        p = tuple(round(c, 6) for c in p)
        if p in self.vertices[1:]:
            return self.vertices.index(p, 1)
        self.vertices.append(p)
        return len(self.vertices) - 1

    def normal(self, n: Vec) -> int:
        n = tuple(round(c, 5) for c in unit(n))
        if n not in self.normals:
            self.normals.append(n)
        return self.normals.index(n)

    def quad(self, p: list[Vec], material: int, outward: Vec | None = None, double_sided: bool = False) -> int:
        """A quad (a triangle when p has three corners); with outward (a
        point inside the solid) the winding is turned to face away from it."""
        if len(p) == 3:
            p = [p[0], p[1], p[2], p[2]]
        n = _cross(_sub(p[1], p[0]), _sub(p[3], p[0]))
        if _dot(n, n) == 0:
            n = _cross(_sub(p[2], p[1]), _sub(p[0], p[1]))
        if outward is not None and _dot(n, _sub(_mean(p), outward)) < 0:
            p = [p[1], p[0], p[3], p[2]]
            n = (-n[0], -n[1], -n[2])
        vs = tuple(self.vertex(c) for c in p)
        self.faces.append(Face(FACE_QUAD, material, vs, self.normal(n), double_sided))
        return len(self.faces) - 1

    def box(self, lo: Vec, hi: Vec, materials: int | list[int]) -> None:
        """Six faces: -z, +z, -x, +x, +y, -y (materials one or six)."""
        m = materials if isinstance(materials, list) else [materials] * 6
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        c = _mean([lo, hi])
        self.quad([(x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0)], m[0], c)
        self.quad([(x1, y1, z1), (x0, y1, z1), (x0, y0, z1), (x1, y0, z1)], m[1], c)
        self.quad([(x0, y1, z1), (x0, y1, z0), (x0, y0, z0), (x0, y0, z1)], m[2], c)
        self.quad([(x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (x1, y0, z0)], m[3], c)
        self.quad([(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)], m[4], c)
        self.quad([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], m[5], c)

    def prism(self, sides: int, radius: float, y0: float, y1: float, material: int, top: int | None = None,
              top_radius: float | None = None) -> None:
        """An upright prism (or frustum) around the y axis."""
        r1 = radius if top_radius is None else top_radius
        ring0 = [(radius * math.sin(2 * math.pi * k / sides), y0, radius * math.cos(2 * math.pi * k / sides))
                 for k in range(sides)]
        ring1 = [(r1 * math.sin(2 * math.pi * k / sides), y1, r1 * math.cos(2 * math.pi * k / sides))
                 for k in range(sides)]
        inside = (0.0, (y0 + y1) / 2, 0.0)
        for k in range(sides):
            j = (k + 1) % sides
            self.quad([ring1[j], ring1[k], ring0[k], ring0[j]], material, inside)
        if top is not None:
            for k in range(0, sides, 2):
                pts = [ring1[k], ring1[(k + 1) % sides], ring1[(k + 2) % sides], (0.0, y1, 0.0)]
                self.quad(pts, top, (0.0, y1 - 1.0, 0.0))

    def sprite(self, p: Vec, size: float, material: int, face_type: int) -> int:
        v = self.vertex(p)
        self.sizes.append((v, size))
        s = len(self.sizes) - 1
        self.faces.append(Face(face_type, material, (v, 0, s, s)))
        return len(self.faces) - 1

    def beam(self, a: Vec, b: Vec, wa: float, wb: float, material: int) -> int:
        va, vb = self.vertex(a), self.vertex(b)
        self.sizes.append((va, wa))
        self.sizes.append((vb, wb))
        n = len(self.sizes)
        self.faces.append(Face(FACE_BEAM, material, (va, vb, n - 2, n - 1)))
        return len(self.faces) - 1

    def frame(self, orders: list[list[int]] | None = None) -> Frame:
        pts = self.vertices[1:]
        lo = [min(p[k] for p in pts) for k in range(3)]
        hi = [max(p[k] for p in pts) for k in range(3)]
        centre = tuple(round((lo[k] + hi[k]) / 2, 6) for k in range(3))
        radius = max(math.dist(centre, p) for p in pts)
        for v, s in self.sizes:
            radius = max(radius, math.dist(centre, self.vertices[v]) + s)
        return Frame([centre] + pts, list(self.normals), radius, list(self.sizes), orders)


# --- textures ----------------------------------------------------------------------


def _grey(v: int) -> int:
    return rgb555(v, v, v)


def window_texture() -> Texture:
    """32 x 32 8-bit: a concrete wall with a grid of lit and dark windows."""
    palette = [0, rgb555(150, 140, 125), rgb555(120, 110, 100), rgb555(40, 50, 70), rgb555(250, 220, 120),
               rgb555(90, 85, 80)]
    texels = bytearray()
    for y in range(32):
        for x in range(32):
            wx, wy = x % 8, y % 8
            if 2 <= wx <= 5 and 2 <= wy <= 5:
                texels.append(4 if (x // 8 * 3 + y // 8) % 4 == 1 else 3)
            elif wy == 7:
                texels.append(5)
            else:
                texels.append(1 if (x * 7 + y * 3) % 11 else 2)
    return Texture(32, 32, bytes(texels), palette, OPAQUE)


def camo_texture() -> Texture:
    """32 x 16 16-bit: olive camouflage blotches with a track band."""
    texels = []
    for y in range(16):
        for x in range(32):
            if y >= 12:
                texels.append(rgb555(50, 45, 40) if (x // 2) % 2 else rgb555(80, 75, 65))
                continue
            blotch = math.sin(x * 0.55) + math.cos(y * 0.9 + x * 0.2)
            texels.append(rgb555(70, 90, 40) if blotch > 0.6 else rgb555(110, 120, 60) if blotch > -0.5
                          else rgb555(60, 55, 35))
    return Texture(32, 16, texels, None, OPAQUE)


def leaf_texture() -> Texture:
    """32 x 32 8-bit, keyed: a rounded crown of leaves, index 0 outside."""
    palette = [0, rgb555(30, 110, 40), rgb555(50, 150, 50), rgb555(20, 80, 30), rgb555(90, 170, 60)]
    texels = bytearray()
    for y in range(32):
        for x in range(32):
            dx, dy = x - 15.5, y - 17.0
            if dx * dx / 240 + dy * dy / 200 > 1.0:
                texels.append(0)
            else:
                texels.append(1 + (x * 5 + y * 3 + (x * y) % 7) % 4)
    return Texture(32, 32, bytes(texels), palette, 0)


def tile_texture(tint: tuple[int, int, int], size: int = 16, stripes: int = 4) -> Texture:
    """A 16-bit tile of stripes in a tint (the multi-level texture's
    versions differ only in their tint, so a picture shows the level)."""
    texels = []
    for y in range(size):
        for x in range(size):
            on = ((x + y) // max(1, size // stripes)) % 2
            f = 1.0 if on else 0.55
            texels.append(rgb555(int(tint[0] * f), int(tint[1] * f), int(tint[2] * f)) or 0x0421)
    return Texture(size, size, texels, None, OPAQUE)


def digit_frames() -> tuple[Texture, list[bytes]]:
    """An 8-bit 16 x 16 cel and four frames: a bar sweeping down."""
    palette = [0, rgb555(20, 30, 60), rgb555(80, 200, 255), rgb555(40, 90, 140)]
    frames = []
    for f in range(4):
        frames.append(bytes(2 if (y // 4) == f else 3 if (y // 4) == (f + 3) % 4 else 1
                            for y in range(16) for _ in range(16)))
    return Texture(16, 16, frames[0], palette, OPAQUE), frames


# --- the models ----------------------------------------------------------------------


def fighter() -> Model:
    """A delta-wing fighter, nose toward +z: lit hull and wings, a ramp-
    shaded canopy, a flickering exhaust beam; gun points at the wing tips."""
    materials = [
        Material(FLAT, light=1, base=rgb555(70, 75, 85), light_colour=rgb555(150, 150, 160)),
        Material(FLAT, light=1, base=rgb555(50, 60, 80), light_colour=rgb555(120, 130, 150)),
        Material(RAMP, ramp=(rgb555(10, 20, 60), rgb555(170, 220, 255))),
        Material(COLOUR_ANIM, colours=[(0, rgb555(255, 200, 60)), (1, rgb555(255, 120, 20)),
                                       (0, rgb555(255, 240, 160))]),
    ]
    m = Mesh()
    nose, tail = (0.0, 0.0, 0.32), (0.0, 0.0, -0.22)
    top, bottom = (0.0, 0.05, -0.05), (0.0, -0.04, -0.05)
    left, right = (-0.05, 0.0, -0.05), (0.05, 0.0, -0.05)
    inside = (0.0, 0.0, 0.0)
    for a, b in ((top, right), (right, bottom), (bottom, left), (left, top)):
        m.quad([nose, a, b], 0, inside)
        m.quad([a, tail, b], 0, inside)
    wing_l, wing_r = (-0.28, 0.0, -0.18), (0.28, 0.0, -0.18)
    for tip, root in ((wing_l, left), (wing_r, right)):
        m.quad([(root[0], 0.0, 0.08), tip, (root[0], 0.0, -0.2)], 1, None, double_sided=True)
    m.quad([(0.0, 0.05, -0.05), (0.0, 0.16, -0.21), (0.0, 0.03, -0.2)], 1, None, double_sided=True)
    canopy = [(0.0, 0.08, 0.06), (0.03, 0.035, 0.1), (0.0, 0.04, 0.2), (-0.03, 0.035, 0.1)]
    m.quad([canopy[0], canopy[1], canopy[2], canopy[3]], 2, (0.0, 0.0, 0.1))
    m.beam((0.0, 0.0, -0.22), (0.0, 0.0, -0.34), 0.02, 0.005, 3)
    gun_l, gun_r = m.vertex(wing_l), m.vertex(wing_r)
    return Model("fighter", m.faces, materials, [m.frame()], gun_points=(gun_l, gun_r))


def tank() -> Model:
    """A tracked vehicle: camouflage hull, lit turret, a barrel beam."""
    materials = [
        Material(TEXTURE, texture=camo_texture()),
        Material(FLAT, light=1, base=rgb555(60, 70, 40), light_colour=rgb555(120, 130, 80)),
        Material(FLAT, light=0, base=rgb555(40, 40, 35)),
    ]
    m = Mesh()
    m.box((-0.14, 0.0, -0.2), (0.14, 0.09, 0.2), 0)
    m.box((-0.08, 0.09, -0.1), (0.08, 0.15, 0.06), 1)
    m.beam((0.0, 0.12, 0.06), (0.0, 0.13, 0.3), 0.015, 0.012, 2)
    muzzle = m.vertex((0.0, 0.13, 0.3))
    return Model("tank", m.faces, materials, [m.frame()], gun_points=(muzzle, muzzle))


def building() -> Model:
    """An office block with window walls and a flat roof."""
    materials = [Material(TEXTURE, texture=window_texture()),
                 Material(FLAT, light=1, base=rgb555(70, 65, 60), light_colour=rgb555(110, 105, 100))]
    m = Mesh()
    m.box((-0.3, 0.0, -0.25), (0.3, 0.8, 0.25), [0, 0, 0, 0, 1, 1])
    m.box((-0.1, 0.8, -0.1), (0.1, 0.9, 0.1), 1)
    return Model("building", m.faces, materials, [m.frame()])


def tower() -> Model:
    """A tapering octagonal tower, ramp-shaded, with a blinking light."""
    materials = [
        Material(RAMP, ramp=(rgb555(60, 40, 30), rgb555(230, 200, 160))),
        Material(FLAT, light=1, base=rgb555(80, 70, 60), light_colour=rgb555(100, 90, 80)),
        Material(COLOUR_ANIM, colours=[(8, rgb555(255, 30, 20)), (8, rgb555(60, 10, 10))]),
    ]
    m = Mesh()
    m.prism(8, 0.18, 0.0, 1.4, 0, top=1, top_radius=0.09)
    m.sprite((0.0, 1.47, 0.0), 0.05, 2, FACE_SPRITE_ROLLED)
    return Model("tower", m.faces, materials, [m.frame()])


def tree() -> Model:
    """A trunk and a crown of two crossed, double-sided keyed leaf cards."""
    materials = [Material(FLAT, light=1, base=rgb555(70, 45, 25), light_colour=rgb555(60, 40, 20)),
                 Material(TEXTURE, texture=leaf_texture())]
    m = Mesh()
    m.prism(4, 0.03, 0.0, 0.2, 0)
    h, w = 0.45, 0.2
    m.quad([(-w, h + 0.15, 0.0), (w, h + 0.15, 0.0), (w, 0.12, 0.0), (-w, 0.12, 0.0)], 1, None, double_sided=True)
    m.quad([(0.0, h + 0.15, w), (0.0, h + 0.15, -w), (0.0, 0.12, -w), (0.0, 0.12, w)], 1, None, double_sided=True)
    return Model("tree", m.faces, materials, [m.frame()])


def beacon() -> Model:
    """A single rolled sprite of the model's radius, pulsing through four
    colours back and forth."""
    colours = [(2, rgb555(255, 255, 120)), (2, rgb555(255, 180, 40)), (2, rgb555(220, 80, 20)),
               (2, rgb555(120, 30, 10))]
    materials = [Material(COLOUR_ANIM, colours=colours, back_and_forth=True)]
    m = Mesh()
    m.vertex((0.0, 0.1, 0.0))
    m.faces.append(Face(FACE_SPRITE_RADIUS_ROLLED, 0, (1, 0, 0, 0)))
    frame = m.frame()
    frame.radius = 0.08
    return Model("beacon", m.faces, materials, [frame])


def showcase() -> Model:
    """A cube with one material kind per side: lit flat, animated colour,
    ramp, texture (kept unfogged: stored shade mode 7), multi-level texture,
    animated texture."""
    cel, frames = digit_frames()
    tints = [(255, 60, 60), (255, 160, 40), (240, 240, 60), (60, 220, 60), (60, 200, 220), (60, 90, 255),
             (170, 70, 255), (255, 90, 200), (240, 240, 240)]
    materials = [
        Material(FLAT, light=2, base=rgb555(120, 30, 30), light_colour=rgb555(130, 120, 100)),
        Material(COLOUR_ANIM, colours=[(3, rgb555(30, 200, 80)), (3, rgb555(20, 120, 200)), (3, rgb555(200, 200, 40))]),
        Material(RAMP, ramp=(rgb555(0, 0, 0), rgb555(255, 255, 255))),
        Material(TEXTURE, shade=7, texture=window_texture()),
        Material(TEXTURE_LOD, versions=[tile_texture(t) for t in tints]),
        Material(TEXTURE_ANIM, texture=cel, frames=frames, hold=2),
    ]
    m = Mesh()
    m.box((-0.2, -0.2, -0.2), (0.2, 0.2, 0.2), [0, 1, 2, 3, 4, 5])
    return Model("showcase", m.faces, materials, [m.frame()])


def windmill(frames: int = 4) -> Model:
    """A mill with four sails turning through its frames (stepped by its
    object: the animated flag). Every frame numbers its vertices and normals
    the same way, so the one face list serves them all."""
    materials = [Material(FLAT, light=1, base=rgb555(150, 140, 120), light_colour=rgb555(90, 80, 60)),
                 Material(FLAT, light=1, base=rgb555(200, 200, 190), light_colour=rgb555(50, 50, 50))]
    meshes = []
    for f in range(frames):
        m = Mesh()
        m.prism(6, 0.15, 0.0, 0.6, 0, top=0, top_radius=0.08)
        hub_x, hub_y, z = 0.0, 0.55, 0.13
        for k in range(4):
            a = math.pi / 2 * k + (math.pi / 2) * f / frames
            d = (math.cos(a), math.sin(a))
            e = (-d[1], d[0])
            p = [(hub_x + d[0] * 0.05 + e[0] * 0.03, hub_y + d[1] * 0.05 + e[1] * 0.03, z),
                 (hub_x + d[0] * 0.4 + e[0] * 0.05, hub_y + d[1] * 0.4 + e[1] * 0.05, z),
                 (hub_x + d[0] * 0.4, hub_y + d[1] * 0.4, z),
                 (hub_x + d[0] * 0.05, hub_y + d[1] * 0.05, z)]
            m.quad(p, 1, None, double_sided=True)
        meshes.append(m)
    faces = meshes[0].faces
    if any(m.faces != faces or len(m.vertices) != len(meshes[0].vertices) for m in meshes):
        raise ValueError("windmill frames number their vertices differently")
    out = [m.frame() for m in meshes]
    radius = max(fr.radius for fr in out)
    for fr in out:
        fr.radius = radius
        fr.vertices[0] = out[0].vertices[0]
    return Model("windmill", faces, materials, out, animated=True)


def rover(frames: int = 4) -> Model:
    """A wheeled vehicle, nose toward +z, animated: through its frames the
    four wheel plates turn a quarter of their spokes' period and the lid on
    its back opens (a looping vehicle shows its wheels rolling; a craft
    stepped out and back shows the lid open and close). Every frame numbers
    its vertices and normals the same way. Gun point: the lid's front edge."""
    materials = [
        Material(FLAT, light=1, base=rgb555(150, 90, 40), light_colour=rgb555(120, 90, 60)),
        Material(FLAT, light=0, base=rgb555(30, 30, 30)),
        Material(FLAT, light=1, base=rgb555(200, 180, 60), light_colour=rgb555(80, 70, 30)),
    ]
    meshes = []
    for f in range(frames):
        m = Mesh()
        m.box((-0.12, 0.06, -0.18), (0.12, 0.14, 0.18), 0)
        for wx in (-0.135, 0.135):
            for wz in (-0.11, 0.11):
                corners = []
                for k in range(4):
                    a = math.pi / 2 * k + (math.pi / 2) * f / frames + 0.3
                    corners.append((wx, 0.06 + 0.055 * math.sin(a), wz + 0.055 * math.cos(a)))
                m.quad(corners, 1, None, double_sided=True)
        lift = math.radians(8 + 70 * f / max(frames - 1, 1))
        hinge_z, length = -0.14, 0.22
        tip = (hinge_z + length * math.cos(lift), 0.145 + length * math.sin(lift))
        m.quad([(-0.09, tip[1], tip[0]), (0.09, tip[1], tip[0]), (0.09, 0.145, hinge_z), (-0.09, 0.145, hinge_z)], 2,
               None, double_sided=True)
        meshes.append(m)
    faces = meshes[0].faces
    if any(m.faces != faces or len(m.vertices) != len(meshes[0].vertices) for m in meshes):
        raise ValueError("rover frames number their vertices differently")
    out = [m.frame() for m in meshes]
    radius = max(fr.radius for fr in out)
    for fr in out:
        fr.radius = radius
        fr.vertices[0] = out[0].vertices[0]
    gun = len(meshes[0].vertices) - 4  # the lid's first corner
    return Model("rover", faces, materials, out, animated=True, gun_points=(gun, gun + 1))


def _sector_eye(sector: int) -> Vec:
    """A far eye point in the middle of a view sector."""
    direction = {0: (0.0, 1.0), 1: (1.0, 0.0), 2: (0.0, -1.0), 3: (-1.0, 0.0)}[sector % 4]
    y = 1.0 if sector < 4 else -1.0
    return (direction[0] * 50.0, y * 20.0, direction[1] * 50.0)


def sector_orders(frame: Frame, faces: list[Face]) -> list[list[int]]:
    """For each sector, the faces far to near from an eye in it."""
    orders = []
    for s in range(SECTORS):
        eye = _sector_eye(s)
        def far(i: int) -> float:
            pts = [frame.vertices[v] for v in faces[i].vertices]
            return math.dist(eye, _mean(pts))
        orders.append(sorted(range(len(faces)), key=far, reverse=True))
    return orders


def radar_station() -> Model:
    """A hut with a mast and a dish, drawn in its precomputed order for the
    eye's sector (no depth sort)."""
    materials = [Material(FLAT, light=1, base=rgb555(90, 90, 100), light_colour=rgb555(100, 100, 110)),
                 Material(RAMP, ramp=(rgb555(40, 40, 50), rgb555(240, 240, 250))),
                 Material(FLAT, light=1, base=rgb555(150, 40, 30), light_colour=rgb555(90, 60, 40))]
    m = Mesh()
    m.box((-0.2, 0.0, -0.15), (0.2, 0.2, 0.15), [0, 0, 0, 0, 2, 0])
    m.box((-0.02, 0.2, -0.02), (0.02, 0.55, 0.02), 0)
    dish = [(-0.18, 0.75, 0.1), (0.18, 0.75, 0.1), (0.14, 0.45, 0.0), (-0.14, 0.45, 0.0)]
    m.quad(dish, 1, None, double_sided=True)
    frame = m.frame()
    frame.sector_orders = sector_orders(frame, m.faces)
    return Model("radar_station", m.faces, materials, [frame])


def radar_station_far() -> Model:
    """The radar station's far model: one box and the dish as a flat card."""
    materials = [Material(FLAT, light=1, base=rgb555(90, 90, 100), light_colour=rgb555(100, 100, 110))]
    m = Mesh()
    m.box((-0.2, 0.0, -0.15), (0.2, 0.2, 0.15), 0)
    m.quad([(-0.18, 0.75, 0.1), (0.18, 0.75, 0.1), (0.14, 0.45, 0.0), (-0.14, 0.45, 0.0)], 0, None, double_sided=True)
    return Model("radar_station_far", m.faces, materials, [m.frame()])


def ball_texture() -> Texture:
    """64 x 64 8-bit: bands of latitude in blue, longitude stripes in white."""
    palette = [0] + [rgb555(30 + 12 * k, 60 + 10 * k, 160 + 5 * k) for k in range(14)] + [rgb555(250, 250, 250)]
    texels = bytes(15 if x % 16 == 0 else 1 + (y * 14 // 64) for y in range(64) for x in range(64))
    return Texture(64, 64, texels, palette, OPAQUE)


def ball(rings: int = 16, segments: int = 16, radius: float = 0.25) -> Model:
    """A textured ball of exactly 256 faces (16 x 16 quads, triangles at
    the poles): the model the drawing benchmark draws thirty of."""
    materials = [Material(TEXTURE, texture=ball_texture())]
    m = Mesh()

    def at(i: int, j: int) -> Vec:
        lat = math.pi * i / rings - math.pi / 2
        lon = 2 * math.pi * j / segments
        return (radius * math.cos(lat) * math.sin(lon), radius * math.sin(lat), radius * math.cos(lat) * math.cos(lon))

    for i in range(rings):
        for j in range(segments):
            top, bottom = i + 1, i
            p = [at(top, j), at(top, j + 1), at(bottom, j + 1), at(bottom, j)]
            if i == rings - 1:
                p = [p[0], p[2], p[3]]
            elif i == 0:
                p = [p[0], p[1], p[2]]
            m.quad(p, 0, (0.0, 0.0, 0.0))
    return Model("ball", m.faces, materials, [m.frame()])


LIBRARY = {
    "fighter": fighter,
    "tank": tank,
    "building": building,
    "tower": tower,
    "tree": tree,
    "beacon": beacon,
    "showcase": showcase,
    "windmill": windmill,
    "radar_station": radar_station,
    "radar_station_far": radar_station_far,
    "ball": ball,
    "rover": rover,
}


def write_fixtures(root: str) -> list[str]:
    """Writes every library model for the game's tests: its payload and its
    description under tests/render/data/models/, and the payload as a seed
    of the loader's fuzz target. Returns the files written."""
    from pathlib import Path

    from kit.payloads.models import describe_model, encode_model

    base = Path(root)
    data, seeds = base / "tests/render/data/models", base / "tests/fuzz/corpus/model_fuzz"
    data.mkdir(parents=True, exist_ok=True)
    seeds.mkdir(parents=True, exist_ok=True)
    written = []
    for name, make in LIBRARY.items():
        model = make()
        payload = encode_model(model)
        for path, content in ((data / f"{name}.cobj", payload), (seeds / name, payload),
                              (data / f"{name}.txt", describe_model(model).encode("ascii"))):
            path.write_bytes(content)
            written.append(str(path))
    return written


if __name__ == "__main__":
    import sys

    for path in write_fixtures(sys.argv[1] if len(sys.argv) > 1 else "."):
        print(path)


# Record ids of the library's models in the demo mission.
DEMO_MODEL_IDS = {name: 200 + k for k, name in enumerate(LIBRARY)}


def demo_models() -> list:
    """The library's models as resident "Cobj" records for the demo
    mission (ids from 200, kept to the end)."""
    from kit.payloads.models import cobj

    return [cobj(DEMO_MODEL_IDS[name], make(), expiry=0x7FFFFFFF, note=f"model {name}")
            for name, make in LIBRARY.items()]
