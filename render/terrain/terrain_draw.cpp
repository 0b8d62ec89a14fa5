/*
 * Draws the ground around the viewer as nested levels of detail, each an 11 x 11 vertex grid with
 * half the cell size of the one before, set into a hole in it. The first level's grid comes from
 * the map; each later one is interpolated from its predecessor, joined to it along a ring,
 * projected, and drawn by a programme of block, cell and list steps. All levels reuse one vertex
 * array and the state in lv, so what a finer level needs from the coarser one must be read before
 * it is overwritten. Objects travel in per-cell buckets and leave through the terrain_ops hooks.
 */
#include "render/terrain/terrain_draw.h"

#include <algorithm>

#include "engine/build/build_settings.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "render/frame/render_frame.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_order.h"
#include "render/terrain/terrain_tiles.h"
#include "render/view/camera.h"
#include "render/view/view.h"

namespace {

// Cleared from 16.16 screen positions, which leaves four fraction bits, or steps of a sixteenth of
// a pixel.
constexpr Fixed SCREEN_LOW_BITS = 0xFFF;
constexpr int FIRST_FINE_ROW = 2;  // the hole's square starts at coarse (2, 2) + K
constexpr int REFINE_SPAN = 6;     // coarse vertices read per row and column
constexpr int REFINE_CELLS = 5;

TerrainBuffers* buffers = nullptr;

// The level being drawn.
struct LevelState {
    int level;
    Fixed cell_size;
    const TileCel* tiles;
    bool fogged;     // levels 0 and 1: fog by distance
    bool per_group;  // levels 0 to 2: objects handed out between groups
    // px and pz are the low bits of the viewer's cell number at this level; k = 11 * px + pz
    // shifts the hole, and the drawing programme chosen for it, by that odd cell.
    int px, pz, k;
    // One mask per grid row, choosing the vertices that this level projects itself.
    uint32_t mask[TERRAIN_GRID_SIDE];
};

LevelState lv{};
Vec3 camera_offset{};  // minus the camera's position
Vec3 viewer_offset{};  // the viewer relative to the camera

Fixed saturate(int64_t v) { return static_cast<Fixed>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Approximates the horizontal distance without a square root, as the longer side plus half the
// shorter: 3.0 and 4.0 give 5.5, where the true length is 5.0.
Fixed octagonal(int64_t dx, int64_t dz) {
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    return saturate(dx + dz - (std::min(dx, dz) >> 1));
}

// A negative fog means the plain draw; otherwise fog_level has to be set before the mixing call.
// The corners run round the cell, not row by row.
void draw_ground_cels(const TerrainGroundCell& c) {
    if (c.fog >= 0) {
        fog_level = c.fog;
        cel_draw_frame_mix(c.tile, c.corner[0], c.corner[1], c.corner[2], c.corner[3], TERRAIN_MIX_WORD, c.frame);
    } else {
        cel_draw_frame(c.tile, c.corner[0], c.corner[1], c.corner[2], c.corner[3], c.frame);
    }
}

QuadCorner corner(int k) { return {buffers->vertex[k].screen_x, buffers->vertex[k].screen_y}; }

void collect(int32_t bucket) { terrain_ops.collect_cell(bucket); }

// The first line and position of the window lie so that all 11 x 11
// samples are inside the map.
bool window_inside(int64_t line, int64_t position) {
    return line >= 0 && position >= 0 && line + TERRAIN_LEVEL_CELLS < terrain_line_count() &&
           position + TERRAIN_LEVEL_CELLS < terrain_samples_per_line();
}

void fill_vertex(TerrainVertex* v, const TerrainCell* cell) {
    // A null cell stands for a place off the map: attribute 0 selects tile slot 0, which
    // terrain_draw_cell never draws. A height byte of 128 becomes 0.5.
    v->height = cell ? Fixed{cell->height} << TERRAIN_HEIGHT_SHIFT : 0;
    v->attribute = cell ? cell->attribute : 0;
    v->frame = 0;
}

// Chooses the vertices to project. The first level starts from full rows; a later one leaves out
// its first and last rows, whose screen positions terrain_stitch_ring takes from the coarser
// level.
void level_masks(int level, int first, int last, int px, int pz) {
    if (level == first) {
        std::fill(std::begin(lv.mask), std::end(lv.mask), TERRAIN_MASK_ALL);
    } else {
        for (int r = 0; r < TERRAIN_GRID_SIDE; ++r) {
            const bool edge = r == 0 || r == TERRAIN_LEVEL_CELLS;
            const bool narrow = r <= 2 || r >= 8;
            lv.mask[r] = edge ? TERRAIN_MASK_NONE : narrow ? TERRAIN_MASK_NARROW : TERRAIN_MASK_WIDE;
        }
    }
    if (level == last) return;
    // The hole's inner vertices belong to the finer level.
    lv.mask[3 + px] |= TERRAIN_MASK_HOLE_EDGE >> pz;
    // The hole spans vertex rows 2 + px to 7 + px, so only rows 3 to 6 plus px lie strictly inside
    // it. Its border stays projected because the finer level's ring is built from it.
    lv.mask[6 + px] |= TERRAIN_MASK_HOLE_EDGE >> pz;
    lv.mask[4 + px] |= TERRAIN_MASK_HOLE_MIDDLE >> pz;
    lv.mask[5 + px] |= TERRAIN_MASK_HOLE_MIDDLE >> pz;
}

void run_programme(const TerrainProgramme& p) {
    for (int i = 0; i < p.count; ++i) {
        const TerrainStep& s = p.step[i];
        switch (s.kind) {
            case TERRAIN_STEP_BLOCK: terrain_draw_block(s.k, s.order); break;
            case TERRAIN_STEP_CELL: terrain_draw_cell(s.k); break;
            case TERRAIN_STEP_FLUSH:
                // Levels that do not hand out objects between groups ignore this step; the default
                // case below draws the list at any level.
                if (lv.per_group) terrain_ops.draw_list();
                break;
            default: terrain_ops.draw_list(); break;
        }
    }
}

// The renderer on its own hands out no objects.
int32_t no_collect(int32_t) { return 0; }
void no_draw_list() {}
int32_t no_cell_head(int, int) { return 0; }
void no_split(int32_t, int, int32_t* const*) {}

// With these defaults every hook can be called without a null test: cell_head's 0 means an empty
// bucket, and split_chain leaves the fine buckets at the zeros already written.
constexpr TerrainOps TERRAIN_OPS_DEFAULT = {
    .collect_cell = no_collect,
    .draw_list = no_draw_list,
    .draw_ground = draw_ground_cels,
    .cell_head = no_cell_head,
    .split_chain = no_split,
};

}  // namespace

TerrainOps terrain_ops = TERRAIN_OPS_DEFAULT;

void terrain_ops_reset() { terrain_ops = TERRAIN_OPS_DEFAULT; }

// On failure buffers stays null and terrain_draw returns at once. The focal length is read here
// only; the identity matrix and zero count are placeholders that drawing replaces.
bool terrain_draw_init() {
    buffers = static_cast<TerrainBuffers*>(mem_alloc(sizeof(TerrainBuffers), MEM_MODE_ARENA));
    if (buffers == nullptr) return false;
    *buffers = TerrainBuffers{};
    Mat33 identity;
    mat33_identity(&identity);
    buffers->job = {buffers->out, buffers->in, identity, build->focal_length * FIX_ONE, 0};
    return true;
}

void terrain_draw_shutdown() {
    mem_free(buffers);
    buffers = nullptr;
}

TerrainBuffers* terrain_buffers() { return buffers; }

void terrain_draw() {
    if (buffers == nullptr || !terrain_has_map()) return;
    Vec3 camera;
    camera_get_axis(MAT_ROW_POSITION, &camera);
    // Projection works relative to the camera, while fog distance is measured from the viewer, so
    // both offsets are taken once per frame.
    camera_offset = {wrap_neg(camera.x), wrap_neg(camera.y), wrap_neg(camera.z)};
    const Vec3& viewer = render_frame.viewer_position;
    viewer_offset = {wrap_sub(viewer.x, camera.x), wrap_sub(viewer.y, camera.y), wrap_sub(viewer.z, camera.z)};
    Vec3 v = viewer;
    terrain_to_map_coords(&v);
    // The window starts on an even line: a viewer at 21.3 gives 20 - 4 = 16, with the odd cell
    // left to px. This must agree with the level 0 origin in terrain_draw_levels, or heights would
    // land at the wrong places.
    const int64_t line = ((v.x >> FIX_SHIFT) & ~1) - 4;
    const int64_t position = ((v.z >> FIX_SHIFT) & ~1) - 4;
    if (window_inside(line, position)) {
        terrain_fill_grid(line, position);
    } else {
        terrain_fill_grid_clipped(line, position);
    }
    Mat43 view;
    camera_copy_view_matrix(&view);
    // Only the 3 x 3 part is copied, since camera_offset already carries the translation into the
    // points.
    mat33_copy(view, &buffers->job.matrix);
    terrain_draw_levels(0, terrain_levels() - 1, v);
    terrain_ops.draw_list();
}

void terrain_fill_grid(int64_t first_line, int64_t first_position) {
    // The loop below walks a raw row pointer, so a window reaching over the map's edge has to take
    // the checked path, which looks up each sample by itself.
    if (!window_inside(first_line, first_position)) {
        terrain_fill_grid_clipped(first_line, first_position);
        return;
    }
    const TerrainCell* row = terrain_cell(first_line, first_position);
    const int64_t n = terrain_samples_per_line();
    for (int r = 0; r < TERRAIN_GRID_SIDE; ++r, row += n) {
        for (int c = 0; c < TERRAIN_GRID_SIDE; ++c) fill_vertex(&buffers->vertex[TERRAIN_GRID_SIDE * r + c], &row[c]);
    }
}

void terrain_fill_grid_clipped(int64_t first_line, int64_t first_position) {
    for (int r = 0; r < TERRAIN_GRID_SIDE; ++r) {
        for (int c = 0; c < TERRAIN_GRID_SIDE; ++c) {
            fill_vertex(&buffers->vertex[TERRAIN_GRID_SIDE * r + c], terrain_cell(first_line + r, first_position + c));
        }
    }
}

// Here v is the viewer in map coordinates. The grid must already hold level first's samples; each
// further level is derived from the grid left by the previous pass.
void terrain_draw_levels(int first, int last, const Vec3& v) {
    if (buffers == nullptr) return;
    first = std::clamp(first, 0, TERRAIN_LEVELS - 1);
    last = std::clamp(last, first, TERRAIN_LEVELS - 1);
    int coarse_k = 0;
    for (int a = first; a <= last; ++a) {
        lv.level = a;
        lv.cell_size = FIX_ONE >> a;
        lv.tiles = terrain_tile_table(a);
        lv.fogged = a <= 1;
        lv.per_group = a <= 2;
        const int s = FIX_SHIFT - a;
        const int32_t cell_x = v.x >> s, cell_z = v.z >> s;
        // Puts the grid's first line on the corner of the coarser level's hole. At 21.75, level 0
        // has cell 21, origin 16 and px 1, so its hole starts at 16 + 2 + 1 = 19; level 1 has cell
        // 43 and origin (42 - 4) / 2 = 19.
        const Fixed origin_x = static_cast<Fixed>(static_cast<uint32_t>((int64_t{cell_x & ~1} - 4) << s));
        const Fixed origin_z = static_cast<Fixed>(static_cast<uint32_t>((int64_t{cell_z & ~1} - 4) << s));
        lv.px = cell_x & 1;
        lv.pz = cell_z & 1;
        if (a == first) {
            terrain_load_buckets();
        } else {
            // These three read the coarser level's vertices and must run before
            // terrain_project_level, which replaces the screen positions that the ring is built
            // from.
            terrain_refine_grid(coarse_k);
            terrain_stitch_ring(coarse_k);
            terrain_split_buckets(coarse_k);
        }
        lv.k = TERRAIN_GRID_SIDE * lv.px + lv.pz;
        level_masks(a, first, last, lv.px, lv.pz);
        terrain_project_level(origin_z, origin_x);
        run_programme(terrain_programme(a == first, a == last, lv.px, lv.pz));
        if (a == last) return;
        // Objects still in level 2's hole are collected now, so level 3 inherits empty buckets
        // there.
        if (a == 2) terrain_flush_buckets(lv.k);
        coarse_k = lv.k;
    }
}

void terrain_project_level(Fixed origin_z, Fixed origin_x) {
    const Vec3 map_origin = terrain_origin();
    // Grid origin plus map origin minus camera position: the camera-relative place of the grid's
    // first vertex, to which each height is added.
    const Vec3 base = {wrap_add(wrap_add(origin_x, map_origin.x), camera_offset.x),
                       wrap_add(map_origin.y, camera_offset.y),
                       wrap_add(wrap_add(origin_z, map_origin.z), camera_offset.z)};
    const int count = lv.fogged ? terrain_collect_vertices_near(base, 0) : terrain_collect_vertices(base, 0);
    buffers->job.count = count;
    points_project(buffers->job);
    terrain_clip_vertices(buffers->index, count);
}

// Appends the active vertices from slot count on and returns the new total. index[] records which
// vertex each slot came from, so that terrain_clip_vertices can write the projected point back.
int terrain_collect_vertices_near(const Vec3& base, int count) {
    for (int r = 0; r < TERRAIN_GRID_SIDE; ++r) {
        const uint32_t mask = lv.mask[r];
        if (mask == TERRAIN_MASK_NONE) continue;
        const Fixed x = wrap_add(base.x, r * lv.cell_size);
        for (int c = 0; c < TERRAIN_GRID_SIDE; ++c) {
            if (!terrain_mask_active(mask, c)) continue;
            const int index = TERRAIN_GRID_SIDE * r + c;
            TerrainVertex& v = buffers->vertex[index];
            const Fixed z = wrap_add(base.z, c * lv.cell_size);
            buffers->in[count] = {x, wrap_add(base.y, v.height), z};
            buffers->index[count] = index;
            ++count;
            // Both terms are relative to the camera, so their difference is the distance from the
            // viewer; height plays no part.
            v.distance = octagonal(int64_t{x} - viewer_offset.x, int64_t{z} - viewer_offset.z);
        }
    }
    return count;
}

// The finer levels keep distances too: their rings test the midpoints for
// nearness with them.
int terrain_collect_vertices(const Vec3& base, int count) { return terrain_collect_vertices_near(base, count); }

void terrain_clip_vertices(const int32_t* index_list, int count) {
    // Half the screen's width, and the limit for both axes: with a centre of 160, a point at (100,
    // 150) is in and one at (200, 10) is off.
    const uint32_t guard = static_cast<uint32_t>(build->projection_centre_x) << FIX_SHIFT;
    for (int n = 0; n < count; ++n) {
        const Vec3& p = buffers->out[n];
        TerrainVertex& v = buffers->vertex[index_list[n]];
        const Fixed sx = p.x & ~SCREEN_LOW_BITS;
        const Fixed sy = p.y & ~SCREEN_LOW_BITS;
        const uint32_t ax = abs_u32(sx), ay = abs_u32(sy);
        if (p.z < TERRAIN_NEAR_LIMIT || ax > TERRAIN_SCREEN_LIMIT || ay > TERRAIN_SCREEN_LIMIT) {
            // The vertex keeps whatever screen position it had before, so users must check
            // VIS_NEAR before reading it.
            v.clip = VIS_NEAR;
            continue;
        }
        v.screen_x = sx;
        v.screen_y = sy;
        // An odd count's first point is tested with twice its height.
        const uint64_t y_test = (count & 1) && n == 0 ? 2 * uint64_t{ay} : ay;
        v.clip = std::max<uint64_t>(ax, y_test) <= guard ? VIS_IN : VIS_OFF;
    }
}

void terrain_refine_grid(int k) {
    // The fine vertices are written over the same array that holds the coarse ones, so the 6 x 6
    // coarse block is copied out before any write.
    struct Coarse {
        int32_t attribute, frame;
        Fixed height;
    } coarse[REFINE_SPAN][REFINE_SPAN];
    TerrainVertex* vertex = buffers->vertex;
    for (int r = 0; r < REFINE_SPAN; ++r) {
        for (int c = 0; c < REFINE_SPAN; ++c) {
            const TerrainVertex& v = vertex[TERRAIN_GRID_SIDE * (FIRST_FINE_ROW + r) + FIRST_FINE_ROW + c + k];
            coarse[r][c] = {v.attribute, v.frame, v.height};
        }
    }
    for (int r = 0; r < REFINE_CELLS; ++r) {
        for (int c = 0; c < REFINE_CELLS; ++c) {
            // Each split gives a cell four frame numbers of its own: coarse frame 2 becomes 8, 9,
            // 10 and 11. The attribute is inherited, so all four quarters keep the same tile.
            const int32_t a = coarse[r][c].attribute, f = 4 * coarse[r][c].frame;
            const Fixed h00 = coarse[r][c].height, h01 = coarse[r][c + 1].height, h10 = coarse[r + 1][c].height;
            TerrainVertex* fine = &vertex[TERRAIN_GRID_SIDE * 2 * r + 2 * c];
            auto put = [a](TerrainVertex& v, int32_t frame, Fixed height) {
                v.attribute = a;
                v.frame = frame;
                v.height = height;
            };
            put(fine[0], f, h00);
            put(fine[1], f + 1, (h00 + h01) >> 1);
            put(fine[TERRAIN_GRID_SIDE], f + 2, (h00 + h10) >> 1);
            // The centre: the mean of the split diagonal's two corners.
            put(fine[TERRAIN_GRID_SIDE + 1], f + 3, (h01 + h10) >> 1);
        }
    }
}

// Gives the finer grid's border the coarser level's own screen positions, with each midpoint
// exactly halfway along the coarse edge on screen, so that no gap opens between the levels.
void terrain_stitch_ring(int k) {
    TerrainVertex* vertex = buffers->vertex;
    TerrainVertex previous = vertex[TERRAIN_COARSE_RING[0] + k];
    for (int i = 0; i + 1 < TERRAIN_RING_COUNT; ++i) {
        // A copy, since writing the fine ring changes the same array and the next segment still
        // needs this vertex as its start.
        const TerrainVertex source = vertex[TERRAIN_COARSE_RING[i + 1] + k];
        TerrainVertex& end = vertex[TERRAIN_FINE_RING[i + 1]];
        end.screen_x = source.screen_x;
        end.screen_y = source.screen_y;
        end.distance = source.distance;
        end.clip = source.clip;
        TerrainVertex& middle = vertex[(TERRAIN_FINE_RING[i] + TERRAIN_FINE_RING[i + 1]) / 2];
        middle.distance = static_cast<Fixed>((int64_t{previous.distance} + source.distance) >> 1);
        // On the coarse edge between its ends; an end without a screen
        // position leaves it none either.
        if (middle.distance < TERRAIN_NEAR_LIMIT || previous.clip == VIS_NEAR || source.clip == VIS_NEAR) {
            middle.clip = VIS_NEAR;
        } else {
            // The midpoint counts as on screen without a test of its own, so a cell touching it
            // passes the VIS_IN check even when both ends are off.
            middle.clip = VIS_IN;
            middle.screen_x = static_cast<Fixed>((int64_t{previous.screen_x} + source.screen_x) >> 1);
            middle.screen_y = static_cast<Fixed>((int64_t{previous.screen_y} + source.screen_y) >> 1);
        }
        previous = source;
    }
}

// Hands the objects of each hole cell down to the four finer cells that cover it. HOLE_CELLS and
// FINE_BLOCKS are paired by index, so their orders must match.
void terrain_split_buckets(int k) {
    TerrainVertex* vertex = buffers->vertex;
    int32_t taken[TERRAIN_HOLE_COUNT];
    for (int j = 0; j < TERRAIN_HOLE_COUNT; ++j) {
        // All chains are taken out before any fine bucket is cleared, because fine and coarse
        // cells share the array and clearing could lose a chain not yet read.
        taken[j] = vertex[TERRAIN_HOLE_CELLS[j] + k].bucket;
        vertex[TERRAIN_HOLE_CELLS[j] + k].bucket = 0;
    }
    // The finer cell size as a shift: 15 at level 1, where a cell is half a unit.
    const int shift = FIX_SHIFT - lv.level;
    for (int j = 0; j < TERRAIN_HOLE_COUNT; ++j) {
        const int block = TERRAIN_FINE_BLOCKS[j];
        int32_t* const fine[4] = {&vertex[block].bucket, &vertex[block + 1].bucket,
                                  &vertex[block + TERRAIN_GRID_SIDE].bucket,
                                  &vertex[block + TERRAIN_GRID_SIDE + 1].bucket};
        for (int32_t* bucket : fine) *bucket = 0;
        terrain_ops.split_chain(taken[j], shift, fine);
    }
}

void terrain_flush_buckets(int k) {
    for (uint8_t cell : TERRAIN_HOLE_CELLS) {
        int32_t& bucket = buffers->vertex[cell + k].bucket;
        if (bucket == 0) continue;
        collect(bucket);
        bucket = 0;
    }
}

void terrain_load_buckets() {
    for (int r = 0; r < TERRAIN_GRID_SIDE; ++r) {
        for (int c = 0; c < TERRAIN_GRID_SIDE; ++c)
            buffers->vertex[TERRAIN_GRID_SIDE * r + c].bucket = terrain_ops.cell_head(r, c);
    }
}

// A block is 2 x 2 cells, tested by its four outer corners only. It is skipped when none is on
// screen, unless a negative bucket marks one of its cells, whose objects must go out regardless.
void terrain_draw_block(int k, int order) {
    const TerrainVertex* v = buffers->vertex;
    const uint8_t outer =
        v[k].clip | v[k + 2].clip | v[k + 2 * TERRAIN_GRID_SIDE].clip | v[k + 2 * TERRAIN_GRID_SIDE + 2].clip;
    const bool marked = v[k].bucket < 0 || v[k + 1].bucket < 0 || v[k + TERRAIN_GRID_SIDE].bucket < 0 ||
                        v[k + TERRAIN_GRID_SIDE + 1].bucket < 0;
    if ((outer & VIS_IN) == 0 && !marked) return;
    for (uint8_t offset : TERRAIN_BLOCK_ORDER[order & 3]) terrain_draw_cell(k + offset);
}

// Reads the vertices at k + 1, k + 11 and k + 12, so k must not lie in the grid's last row or
// column.
void terrain_draw_cell(int k) {
    TerrainVertex& v = buffers->vertex[k];
    const TerrainVertex* w = buffers->vertex;
    const uint8_t clip = v.clip | w[k + 1].clip | w[k + TERRAIN_GRID_SIDE].clip | w[k + TERRAIN_GRID_SIDE + 1].clip;
    const int32_t bucket = v.bucket;
    if ((clip & VIS_IN) == 0) {
        // Off screen: a marked cell's objects still go out, the others wait.
        if (bucket < 0) collect(bucket);
        if (bucket > 0) v.bucket = 0;
        return;
    }
    // Objects are collected before the ground tests, so they go out even where the ground is too
    // near, missing or lost in fog.
    if (bucket != 0) collect(bucket);
    if (clip & VIS_NEAR) return;
    // Attribute 0x2B, for example, shifts down to tile slot 5.
    const int tile = (v.attribute >> TERRAIN_TILE_SHIFT) & TERRAIN_TILE_MASK;
    if (tile == 0 || lv.tiles == nullptr || lv.tiles[tile].cel == nullptr) return;
    int fog = -1;
    if (lv.fogged) {
        // The mean of two opposite corners stands for the whole cell. Past the last fog step the
        // ground is not drawn at all; below that, two steps share one fog level, so steps 6 and 7
        // both give 3.
        const int64_t mean = (int64_t{v.distance} + w[k + TERRAIN_GRID_SIDE + 1].distance) >> 1;
        const int64_t steps = std::max<int64_t>(mean - TERRAIN_FOG_START, 0) >> TERRAIN_FOG_STEP_SHIFT;
        if (steps > TERRAIN_FOG_STEPS) return;
        fog = static_cast<int>(steps / 2);
    }
    const TerrainGroundCell cell{
        lv.level,        k,
        &lv.tiles[tile], {corner(k), corner(k + 1), corner(k + TERRAIN_GRID_SIDE + 1), corner(k + TERRAIN_GRID_SIDE)},
        v.frame,         fog};
    terrain_ops.draw_ground(cell);
}
