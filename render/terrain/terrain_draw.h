// The nested-level terrain renderer: the 10 x 10 cells around the viewer
// at up to five levels of detail, each finer level covering the middle of
// the one before at half the cell size, drawn far to near with the object
// grid's objects handed out between the ground cells.
//
// Called once a frame in terrain flight, after the object grid is filled
// and the camera placed, inside canvas_open ... canvas_close. Nothing is
// allocated per frame: the buffers are taken once at start-up.
#pragma once

#include <cstdint>

#include "engine/maths/points.h"
#include "render/image/cel.h"

constexpr int TERRAIN_GRID_SIDE = 11;
constexpr int TERRAIN_GRID_VERTICES = TERRAIN_GRID_SIDE * TERRAIN_GRID_SIDE;
constexpr int TERRAIN_LEVEL_CELLS = 10;
// Projected points nearer than this (1/32 unit) are too near to draw.
constexpr Fixed TERRAIN_NEAR_LIMIT = 2048;
// Projected points farther out than this (16384 pixels from the centre)
// are too far to draw: their corners would not fit the 16.16 screen
// coordinates of the cel drawing.
constexpr Fixed TERRAIN_SCREEN_LIMIT = 0x40000000;
// Levels 0 and 1: cells whose diagonal corners average this far or less
// from the viewer have no fog; each 1/8 unit more is a step, and past 15
// steps (4.5 units) a cell is not drawn.
constexpr Fixed TERRAIN_FOG_START = 0x28000;
constexpr int TERRAIN_FOG_STEP_SHIFT = 13;
constexpr int TERRAIN_FOG_STEPS = 15;
// The mix word given to the fogged tile drawing (no drawing reads it).
constexpr uint32_t TERRAIN_MIX_WORD = 0;

// One vertex of the 11 x 11 grid: row r (a map line, x), column c (along
// the line, z), index 11 r + c. Cell k has the corners k, k + 1, k + 11,
// k + 12 and takes its tile, frame and bucket from vertex k.
struct TerrainVertex {
    Fixed distance;     // octagonal horizontal distance from the viewer
    Fixed screen_x;     // relative to the projection centre, y upward,
    Fixed screen_y;     // low 12 bits clear
    int32_t bucket;     // 0 empty, n first grid entry, -n the same list marked
    int32_t attribute;  // the map cell's attribute byte
    int32_t frame;      // frame of the tile texture at this level
    Fixed height;       // above the map origin's y
    uint8_t clip;       // VIS_OFF, VIS_IN or VIS_NEAR
};

// The buffers of a frame, taken once at start-up.
struct TerrainBuffers {
    TerrainVertex vertex[TERRAIN_GRID_VERTICES];
    Vec3 in[TERRAIN_GRID_VERTICES];
    Vec3 out[TERRAIN_GRID_VERTICES];
    int32_t index[TERRAIN_GRID_VERTICES];
    ProjectJob job;
};

// One ground cell as it goes to the cel drawing.
struct TerrainGroundCell {
    int level;
    int k;
    const TileCel* tile;
    QuadCorner corner[4];  // screen(k), screen(k + 1), screen(k + 12), screen(k + 11)
    int32_t frame;
    int fog;  // fog_level for the levels with fog, else -1
};

// Where the renderer's work goes: the ground drawing (the cel drawers)
// and the hand-out of the objects among the cells, which the game fills
// with the object grid's functions (game_register_hooks). Reset, the
// renderer draws the ground alone: every cell is empty.
//
// A bucket is a cell's chain of grid entries: 0 empty, n the chain from
// entry n, -n the same chain marked (it holds a wide object, so it goes out
// even when its cell is not drawn).
struct TerrainOps {
    // Hands out the chain of a bucket: 0 when all of it went out, else the
    // entry that did not fit.
    int32_t (*collect_cell)(int32_t bucket);
    // Draws what was handed out, back to front.
    void (*draw_list)();
    void (*draw_ground)(const TerrainGroundCell& cell);
    // The bucket of the object grid's cell (row, column); 0 outside it.
    int32_t (*cell_head)(int row, int column);
    // Moves the chain of bucket onto the four buckets of a finer block:
    // fine[2 * x + z] by bit `shift` of the near point's x and z; a bucket
    // that gets a wide object, or was marked, is marked.
    void (*split_chain)(int32_t bucket, int shift, int32_t* const fine[4]);
};

extern TerrainOps terrain_ops;
void terrain_ops_reset();

// Takes the buffers (zeroed) and sets up the projection job; false when
// the arena has no room.
bool terrain_draw_init();
void terrain_draw_shutdown();
// The buffers, or null outside init and shutdown.
TerrainBuffers* terrain_buffers();

// The whole terrain of a frame; nothing without a map or buffers.
void terrain_draw();
// Level 0's vertices from the map, the window's first line and position
// given: height x 256, attribute, frame 0. The clipped fill gives the
// vertices outside the map height 0 and attribute 0 (no ground), testing
// the line and the position each.
void terrain_fill_grid(int64_t first_line, int64_t first_position);
void terrain_fill_grid_clipped(int64_t first_line, int64_t first_position);
// The level loop from first to last (0..4), v the viewer's map position.
void terrain_draw_levels(int first, int last, const Vec3& v);
// Collects, projects and clip-codes the current level's vertices; the grid
// origin in map coordinates.
void terrain_project_level(Fixed origin_z, Fixed origin_x);
// The current level's active vertices into the projection input, with
// their distances; each returns how many it appended after count.
int terrain_collect_vertices_near(const Vec3& base, int count);
int terrain_collect_vertices(const Vec3& base, int count);
// Clip codes and screen positions of the first count projected points.
void terrain_clip_vertices(const int32_t* index_list, int count);
// The steps from one level to the next, K the coarser level's.
void terrain_refine_grid(int k);
void terrain_stitch_ring(int k);
void terrain_split_buckets(int k);
void terrain_flush_buckets(int k);
// Vertex (r, c)'s bucket = the object grid's bucket of cell (r, c).
void terrain_load_buckets();
void terrain_draw_block(int k, int order);
void terrain_draw_cell(int k);
