/*
 * Paints one frame of the rail tunnel from far to near. The low three bits of the draw base choose
 * a phase; its table row says which sections are projected into the shared buffers, and its draw
 * list joins neighbouring projected sections into wall segments. path_draw walks that list from
 * the last slot down, puts an end cap before the first walled segment, draws the walls and
 * releases the path objects it has passed, then resolves collisions. tunnel_fill_colour repeats
 * the walk without drawing to learn the cap's colour for the background fill. The two tables, the
 * steps per letter and both walks have to agree.
 */
#include "render/tunnel/tunnel_draw.h"

#include <algorithm>

#include "engine/display/canvas.h"
#include "engine/maths/byte_order.h"
#include "engine/maths/mat.h"
#include "render/colour/shade.h"
#include "render/frame/render_frame.h"
#include "render/sky/skyobj.h"
#include "render/sky/stars.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "render/tunnel/tunnel_textures.h"
#include "render/view/camera.h"
#include "render/view/view.h"

namespace {

// Packs one draw-list word: seg(2, 'D', 3) is 2 << 8 | 13 << 4 | 3 = 0x2D3. Kinds start at 10, so
// even seg(0, 'E', 0) is 0xE0 and cannot be taken for the 0 that ends a list.
constexpr uint32_t seg(int g, char letter, int strip) {
    return uint32_t(g) << 8 | uint32_t(TUNNEL_LETTER_KIND + letter - 'A') << 4 | uint32_t(strip);
}

constexpr int GROUP_SHIFT = 8;
constexpr uint32_t KIND_MASK = 0xF;
constexpr int KIND_SHIFT = 4;
constexpr uint32_t STRIP_MASK = 0xF;
constexpr int WALL_PAIRS = 4;
constexpr uint32_t SET_BYTE_MASK = 0xFF;
constexpr int32_t OBJECTS_BEHIND_SECTIONS = 8;
constexpr int HEADING_SCALE = 16;  // 256ths of a turn to Angle
constexpr int FOG_SHIFT = 5;       // Colour555: green
constexpr int PHASE_NEAR = 0;
constexpr int PHASE_FIRST_SPARSE = 2;
constexpr int STEP_ENTRIES = 6;

// Indexed by letter number: A and B span 8 sections, C 4, D 2 and E 1. These must equal the gaps
// between slots in TUNNEL_PHASE_TABLE, because the walks count the far section down by them.
int32_t steps[STEP_ENTRIES] = {8, 8, 4, 2, 1, -1};

// The slots of the last transform: which section each holds.
int32_t transformed[PATH_RING_SECTIONS];

void load_section(int32_t section, Vec3* out) {
    for (int k = 0; k < PATH_SECTION_POINTS; ++k) out[k] = path_section_point(section, k);
}

// A single corner with VIS_NEAR rejects the wall whatever the others hold; otherwise one corner
// with VIS_IN is enough.
bool corner_drawn(const uint8_t* codes, std::initializer_list<int> k) {
    bool in = false;
    for (int i : k) {
        if (codes[i] & VIS_NEAR) return false;
        if (codes[i] & VIS_IN) in = true;
    }
    return in;
}

QuadCorner corner(const Vec3& p) { return {p.x, p.y}; }

// The set of wall j's pair: byte 0 for walls (1,2) and (2,3), ... byte 3 for (7,0) and (0,1).
int pair_of_wall(int j) { return ((j + PATH_RING_POINTS - 1) % PATH_RING_POINTS) / 2; }

// With the word 0x04030201, walls 1 and 2 take set 1 and walls 7 and 0 take set 4. A byte outside
// 1..16 gives no texture, and path_draw_walls then skips the wall.
const TileCel* wall_texture(uint32_t sets, int j, int letter) {
    const uint32_t n = (sets >> (8 * pair_of_wall(j))) & SET_BYTE_MASK;
    if (n < 1 || n > TUNNEL_TEXTURE_SETS) return nullptr;
    return tunnel_texture(path_set_slot(static_cast<int>(n)) - 1, letter);
}

// The sections the phase of draw base b transforms, slot by slot (-1 past
// the path): every near one, then the sparse ones; answers how many.
int phase_slots(int32_t base, int32_t* out) {
    const int32_t s = path_section_count();
    const int phase = base & 7;
    const int8_t* row = TUNNEL_PHASE_TABLE[phase];
    // Sparse offsets count from the multiple of 8 at or below the base. On a long path, base 21
    // has phase 5 and aligned 16: the slots hold 21..32, then 34, 36 and so on up to 96, 27 in
    // all.
    const int64_t aligned = int64_t{base} - phase;
    int n = 0;
    // A section past the path still takes a slot, so the slot numbers keep matching the draw list.
    auto put = [&](int64_t section) { out[n++] = section < s ? static_cast<int32_t>(section) : -1; };
    for (int i = 0; i < row[PHASE_NEAR]; ++i) put(int64_t{base} + i);
    for (int k = PHASE_FIRST_SPARSE; k < TUNNEL_PHASE_ROW && row[k] >= 0 && n < PATH_RING_SECTIONS; ++k) {
        put(aligned + row[k]);
    }
    return n;
}

// The far section path_draw puts its cap at: that of the first segment of
// the draw list, far to near, whose group has walls, else the nearest one
// the list reaches.
int64_t cap_section(int32_t base, const int32_t* slots, int n) {
    // This walk has to step and test exactly as path_draw does, or the fill and the cap would be
    // coloured for different distances.
    int64_t far = path_far_section();
    int m = n - 1;
    for (const uint32_t* e = TUNNEL_DRAW_LISTS[base & 7]; *e != 0 && m >= 1; ++e, --m) {
        const int g = static_cast<int>(*e >> GROUP_SHIFT);
        if (slots[m] >= 0 && path_group_word((base >> 3) + g) != 0) return far;
        far -= tunnel_step(static_cast<int>((*e >> KIND_SHIFT) & KIND_MASK) - TUNNEL_LETTER_KIND);
    }
    return far;
}

}  // namespace

// Each near run ends on an even offset (phase 3 covers 3..14), and the sparse offsets go on from
// there. The longest rows need all 18 places including the -1, and phase 4 gives the most slots,
// 28 of the 29 the buffers hold.
const int8_t TUNNEL_PHASE_TABLE[TUNNEL_PHASES][TUNNEL_PHASE_ROW] = {
    {13, 0, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, -1},
    {12, 1, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, -1},
    {13, 2, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, -1},
    {12, 3, 16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 48, 56, 64, 72, -1},
    {13, 4, 18, 20, 22, 24, 26, 28, 32, 36, 40, 44, 48, 56, 64, 72, 80, -1},
    {12, 5, 18, 20, 22, 24, 26, 28, 32, 36, 40, 44, 48, 56, 64, 72, 80, -1},
    {13, 6, 20, 22, 24, 26, 28, 32, 36, 40, 44, 48, 56, 64, 72, 80, -1},
    {12, 7, 20, 22, 24, 26, 28, 30, 32, 36, 40, 44, 48, 56, 64, 72, 80, -1},
};

// Words run from the last slot down, each joining a slot to the one before it, so a list has one
// word fewer than its phase has slots. Groups count from the base's own group, and the strip is
// the segment's place within its group in steps of its letter: in phase 0, seg(2, 'D', 3) covers
// offsets 22 to 24, the last two sections of group 2. A changed row here needs the matching change
// in TUNNEL_PHASE_TABLE. The unfilled places are 0 and end the walk.
const uint32_t TUNNEL_DRAW_LISTS[TUNNEL_PHASES][TUNNEL_LIST_ROW] = {
    /* 0 */ {seg(8, 'A', 0), seg(7, 'A', 0), seg(6, 'B', 0), seg(5, 'B', 0), seg(4, 'C', 1), seg(4, 'C', 0),
             seg(3, 'C', 1), seg(3, 'C', 0), seg(2, 'D', 3), seg(2, 'D', 2), seg(2, 'D', 1), seg(2, 'D', 0),
             seg(1, 'D', 3), seg(1, 'D', 2), seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0),
             seg(0, 'E', 7), seg(0, 'E', 6), seg(0, 'E', 5), seg(0, 'E', 4), seg(0, 'E', 3), seg(0, 'E', 2),
             seg(0, 'E', 1), seg(0, 'E', 0)},
    /* 1 */ {seg(8, 'A', 0), seg(7, 'A', 0), seg(6, 'B', 0), seg(5, 'B', 0), seg(4, 'C', 1),
             seg(4, 'C', 0), seg(3, 'C', 1), seg(3, 'C', 0), seg(2, 'D', 3), seg(2, 'D', 2),
             seg(2, 'D', 1), seg(2, 'D', 0), seg(1, 'D', 3), seg(1, 'D', 2), seg(1, 'E', 3),
             seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0), seg(0, 'E', 7), seg(0, 'E', 6),
             seg(0, 'E', 5), seg(0, 'E', 4), seg(0, 'E', 3), seg(0, 'E', 2), seg(0, 'E', 1)},
    /* 2 */ {seg(8, 'A', 0), seg(7, 'A', 0), seg(6, 'B', 0), seg(5, 'B', 0), seg(4, 'C', 1),
             seg(4, 'C', 0), seg(3, 'C', 1), seg(3, 'C', 0), seg(2, 'D', 3), seg(2, 'D', 2),
             seg(2, 'D', 1), seg(2, 'D', 0), seg(1, 'D', 3), seg(1, 'E', 5), seg(1, 'E', 4),
             seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0), seg(0, 'E', 7),
             seg(0, 'E', 6), seg(0, 'E', 5), seg(0, 'E', 4), seg(0, 'E', 3), seg(0, 'E', 2)},
    /* 3 */ {seg(8, 'A', 0), seg(7, 'A', 0), seg(6, 'B', 0), seg(5, 'B', 0), seg(4, 'C', 1),
             seg(4, 'C', 0), seg(3, 'C', 1), seg(3, 'D', 1), seg(3, 'D', 0), seg(2, 'D', 3),
             seg(2, 'D', 2), seg(2, 'D', 1), seg(2, 'D', 0), seg(1, 'D', 3), seg(1, 'E', 5),
             seg(1, 'E', 4), seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0),
             seg(0, 'E', 7), seg(0, 'E', 6), seg(0, 'E', 5), seg(0, 'E', 4), seg(0, 'E', 3)},
    /* 4 */ {seg(9, 'A', 0), seg(8, 'A', 0), seg(7, 'B', 0), seg(6, 'B', 0), seg(5, 'C', 1), seg(5, 'C', 0),
             seg(4, 'C', 1), seg(4, 'C', 0), seg(3, 'C', 1), seg(3, 'D', 1), seg(3, 'D', 0), seg(2, 'D', 3),
             seg(2, 'D', 2), seg(2, 'D', 1), seg(2, 'D', 0), seg(1, 'E', 7), seg(1, 'E', 6), seg(1, 'E', 5),
             seg(1, 'E', 4), seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0), seg(0, 'E', 7),
             seg(0, 'E', 6), seg(0, 'E', 5), seg(0, 'E', 4)},
    /* 5 */ {seg(9, 'A', 0), seg(8, 'A', 0), seg(7, 'B', 0), seg(6, 'B', 0), seg(5, 'C', 1), seg(5, 'C', 0),
             seg(4, 'C', 1), seg(4, 'C', 0), seg(3, 'C', 1), seg(3, 'D', 1), seg(3, 'D', 0), seg(2, 'D', 3),
             seg(2, 'D', 2), seg(2, 'D', 1), seg(2, 'D', 0), seg(1, 'E', 7), seg(1, 'E', 6), seg(1, 'E', 5),
             seg(1, 'E', 4), seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0), seg(0, 'E', 7),
             seg(0, 'E', 6), seg(0, 'E', 5)},
    /* 6 */ {seg(9, 'A', 0), seg(8, 'A', 0), seg(7, 'B', 0), seg(6, 'B', 0), seg(5, 'C', 1), seg(5, 'C', 0),
             seg(4, 'C', 1), seg(4, 'C', 0), seg(3, 'C', 1), seg(3, 'D', 1), seg(3, 'D', 0), seg(2, 'D', 3),
             seg(2, 'D', 2), seg(2, 'D', 1), seg(2, 'E', 1), seg(2, 'E', 0), seg(1, 'E', 7), seg(1, 'E', 6),
             seg(1, 'E', 5), seg(1, 'E', 4), seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1), seg(1, 'E', 0),
             seg(0, 'E', 7), seg(0, 'E', 6)},
    /* 7 */ {seg(9, 'A', 0), seg(8, 'A', 0), seg(7, 'B', 0), seg(6, 'B', 0), seg(5, 'C', 1), seg(5, 'C', 0),
             seg(4, 'C', 1), seg(4, 'C', 0), seg(3, 'D', 3), seg(3, 'D', 2), seg(3, 'D', 1), seg(3, 'D', 0),
             seg(2, 'D', 3), seg(2, 'D', 2), seg(2, 'D', 1), seg(2, 'E', 1), seg(2, 'E', 0), seg(1, 'E', 7),
             seg(1, 'E', 6), seg(1, 'E', 5), seg(1, 'E', 4), seg(1, 'E', 3), seg(1, 'E', 2), seg(1, 'E', 1),
             seg(1, 'E', 0), seg(0, 'E', 7)},
};

int32_t tunnel_step(int letter) { return letter >= 0 && letter < STEP_ENTRIES ? steps[letter] : 0; }
void path_set_polish(int32_t value) { steps[STEP_ENTRIES - 1] = value; }
int32_t path_polish() { return steps[STEP_ENTRIES - 1]; }

int32_t tunnel_transformed_section(int i) { return i >= 0 && i < PATH_RING_SECTIONS ? transformed[i] : -1; }

// Needs the buffers from path_init. Slots lie nine points apart with the nearest first, so slot i
// - 1 is the near ring for slot i.
int path_transform_sections(int32_t base, int* count) {
    PathBuffers* b = path_buffers();
    const int32_t s = path_section_count();
    const int phase = base & 7;
    const int near = TUNNEL_PHASE_TABLE[phase][PHASE_NEAR];
    Mat43 m;
    camera_copy_view_matrix(&m);
    const int n = phase_slots(base, transformed);
    for (int i = 0; i < n; ++i) {
        if (transformed[i] >= 0) {
            load_section(transformed[i], b->input + i * PATH_SECTION_POINTS);
        } else {
            // No points are loaded for a slot past the path; VIS_NEAR on all nine makes
            // corner_drawn refuse every wall that touches it.
            std::fill(b->codes + i * PATH_SECTION_POINTS, b->codes + (i + 1) * PATH_SECTION_POINTS, VIS_NEAR);
        }
    }
    // The near slots are consecutive sections, so those on the path form one run and are projected
    // in one call. With S = 100 and base 95 that is 5 of the 12.
    const int near_in = std::clamp(s - base, 0, near);
    camera_project_vertices_bounded(m, b->input, b->scratch, b->projected, b->codes, near_in * PATH_SECTION_POINTS);
    for (int i = near; i < n; ++i) {
        if (transformed[i] < 0) continue;
        const int at = i * PATH_SECTION_POINTS;
        camera_project_vertices(m, b->input + at, b->scratch + at, b->projected + at, b->codes + at,
                                PATH_SECTION_POINTS);
    }
    *count = n;
    return phase;
}

void path_draw_walls(const Vec3* far_ring, const Vec3* near_ring, const uint8_t* far_codes, const uint8_t* near_codes,
                     int letter, uint32_t sets, int32_t strip) {
    static constexpr int ORDER[PATH_RING_POINTS] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int j : ORDER) {
        // Index 0 is the centre, so ring point j lies at 1 + j; the modulo closes the ring by
        // joining point 7 to point 0.
        const int a = 1 + j;
        const int c = 1 + (j + 1) % PATH_RING_POINTS;
        const uint8_t codes[4] = {far_codes[a], far_codes[c], near_codes[a], near_codes[c]};
        if (!corner_drawn(codes, {0, 1, 2, 3})) continue;
        const TileCel* t = wall_texture(sets, j, letter);
        if (t == nullptr) continue;
        // Odd walls use the second half of the images: with shift 3, wall 3 and strip 5 give image
        // 8 + 5 = 13 of 16. The check below keeps the image in range before it becomes an offset.
        const int32_t image = ((j & 1) ? (1 << t->shift) : 0) + strip;
        if (image < 0 || image >= (2 << t->shift)) continue;
        const uint32_t offset = static_cast<uint32_t>(image) << t->frame_shift;
        cel_draw_offset(t->cel, corner(near_ring[c]), corner(far_ring[c]), corner(far_ring[a]), corner(near_ring[a]),
                        t->pixels, t->pixel_bytes, offset);
    }
}

// Full gray up to 40 sections, then a linear fall to 0 at 72. At 56 sections with gray 31, d is 16
// and w is 16 * 31 / 32 = 15, giving 15 << 5 | 15 = 0x1EF; the top colour field stays 0.
uint16_t tunnel_cap_colour(int32_t sections_beyond, int gray) {
    const int32_t d = sections_beyond - TUNNEL_FOG_SECTIONS;
    int32_t w = 0;
    if (d <= 0) {
        w = gray;
    } else if (d < TUNNEL_FADE_SECTIONS) {
        w = ((TUNNEL_FADE_SECTIONS - d) * gray) / TUNNEL_FADE_SECTIONS;
    }
    w = std::clamp(w, 0, 31);
    return static_cast<uint16_t>(w << FOG_SHIFT | w);
}

void path_draw_end_cap(const Vec3* ring, const uint8_t* codes, int32_t far, int32_t base, bool open) {
    bool near = false;
    for (int k = 1; k <= PATH_RING_POINTS; ++k) near = near || (codes[k] & VIS_NEAR) != 0;
    const int64_t beyond = int64_t{far} - base;
    if (near) {
        // A ring point with VIS_NEAR rules out the box. Only an open end less than 12 sections
        // away goes on, to the stars alone.
        if (!open || beyond >= TUNNEL_OPEN_NEAR_SECTIONS) return;
    } else {
        int32_t x0 = ring[1].x, x1 = ring[1].x, y0 = ring[1].y, y1 = ring[1].y;
        for (int k = 2; k <= PATH_RING_POINTS; ++k) {
            x0 = std::min(x0, ring[k].x);
            x1 = std::max(x1, ring[k].x);
            y0 = std::min(y0, ring[k].y);
            y1 = std::max(y1, ring[k].y);
        }
        const ScreenQuad box = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
        // The fade with distance is already in the colour passed below. fog_level is shared state
        // and is not put back here.
        fog_level = 0;
        canvas_draw_flat_quad(tunnel_cap_colour(static_cast<int32_t>(std::clamp<int64_t>(beyond, INT32_MIN, INT32_MAX)),
                                                render_frame.gray_level),
                              &box);
    }
    // The sky has to follow the box, which would otherwise cover it.
    if (render_frame.stars && beyond < TUNNEL_STARS_SECTIONS && open) {
        stars_draw(render_frame.course_yaw, TUNNEL_SKY_PITCH, 0);
        skyobj_draw(render_frame.course_yaw, TUNNEL_SKY_PITCH, 0);
    }
}

uint16_t tunnel_fill_colour() {
    if (path_current() == nullptr) return 0;
    // The base is read afresh, as in path_draw, so a path_advance between the fill and the drawing
    // can give the two different colours.
    const int32_t base = path_draw_base();
    int32_t slots[PATH_RING_SECTIONS];
    const int n = phase_slots(base, slots);
    const int64_t beyond = cap_section(base, slots, n) - base;
    const uint16_t cap = tunnel_cap_colour(static_cast<int32_t>(std::clamp<int64_t>(beyond, INT32_MIN, INT32_MAX)),
                                           render_frame.gray_level);
    return shade_flash_colour(cap, render_frame.flash_level);
}

void path_fill_view() { canvas_fill_view(tunnel_fill_colour()); }

void path_draw() {
    PathBuffers* b = path_buffers();
    if (b == nullptr || path_current() == nullptr) return;
    const int32_t base = path_draw_base();
    // With base 20, S = 101 already ends the flight. The frame is still drawn after this call, so
    // the hook must leave the path and the buffers in place, and it can be called again below when
    // no segment had walls.
    if (int64_t{path_section_count()} <= int64_t{base} + TUNNEL_END_SECTIONS) tunnel_ops.end_rail_flight();
    int n = 0;
    const int phase = path_transform_sections(base, &n);
    int m = n - 1;
    int64_t far = path_far_section();
    bool cap = false;
    bool open = false;
    const int32_t first_group = base >> 3;
    for (const uint32_t* e = TUNNEL_DRAW_LISTS[phase]; *e != 0 && m >= 1; ++e, --m) {
        const int g = static_cast<int>(*e >> GROUP_SHIFT);
        const int letter = static_cast<int>((*e >> KIND_SHIFT) & KIND_MASK) - TUNNEL_LETTER_KIND;
        const int32_t strip = static_cast<int32_t>(*e & STRIP_MASK);
        if (transformed[m] >= 0) {
            const Vec3* far_ring = b->projected + m * PATH_SECTION_POINTS;
            const Vec3* near_ring = far_ring - PATH_SECTION_POINTS;
            const uint8_t* far_codes = b->codes + m * PATH_SECTION_POINTS;
            const uint8_t* near_codes = far_codes - PATH_SECTION_POINTS;
            const uint32_t word = path_group_word(first_group + g);
            if (word != 0) {
                if (!cap) {
                    // The cap goes in before the first walls, which then paint over it. open tells
                    // whether segments without walls were passed on the way here.
                    path_draw_end_cap(far_ring, far_codes, static_cast<int32_t>(far), base, open);
                    cap = true;
                }
                path_draw_walls(far_ring, near_ring, far_codes, near_codes, letter, word, strip);
            } else {
                // A zero group word on the path is a stretch without walls. Once the cap is drawn,
                // this flag has no more effect.
                open = true;
            }
        }
        // Done for segments past the path or without walls too, or later objects would be released
        // at the wrong depth.
        far -= tunnel_step(letter);
        // far is now the near section of this segment. After a segment from 96 to 88, an object
        // with key 90 << 16 is drawn here, over these walls, while one with key 87 << 16 waits for
        // the next.
        path_draw_objects_beyond(far << PATH_PARAMETER_SHIFT);
    }
    // Takes the objects whose near edge lies up to 8 sections behind the end of the walk. Entries
    // lower still are not drawn but do take part in the collisions.
    path_draw_objects_beyond((far - OBJECTS_BEHIND_SECTIONS) << PATH_PARAMETER_SHIFT);
    if (!cap) {
        tunnel_ops.end_rail_flight();
        // A complete walk uses one word fewer than there are slots, so it ends at slot 0, the ring
        // of the draw base itself.
        const int last = std::max(m, 0);
        path_draw_end_cap(b->projected + last * PATH_SECTION_POINTS, b->codes + last * PATH_SECTION_POINTS,
                          static_cast<int32_t>(far), base, open);
    }
    path_resolve_collisions();
}
