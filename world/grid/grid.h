// The object grid of terrain flight: 10 x 10 cells of 1.0 unit laid round
// the viewer each frame. Objects enter it from their OBJ_MSG_GRID answer;
// it tells them when the viewer is near, rams the player into them, finds
// collision partners, and hands each cell's objects to the terrain
// renderer, which draws them between the ground cells.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct GameObject;

constexpr int GRID_SIDE = 10;
constexpr int GRID_CELLS = GRID_SIDE * GRID_SIDE;
constexpr int GRID_ENTRIES = 120;
// A cell holding an object wider than this gets a negative head: the
// terrain renderer hands it out even when the cell itself is not drawn.
constexpr Fixed GRID_BIG_RADIUS = 0x4000;
constexpr Fixed GRID_NEAR_MARGIN = FIX_ONE;
constexpr Fixed GRID_RAM_RADIUS = 0x800;  // 1/32 unit round the player
constexpr int32_t GRID_RAM_VALUE = 10;

// Entries are chained newest first within a cell; index 0 ends a chain.
struct GridEntry {
    int32_t next;
    GameObject* object;
    Fixed near_z;  // the point of the object's square nearest the viewer,
    Fixed near_x;  // in map coordinates
    Vec3 centre;   // world coordinates
    Fixed radius;
};

// The argument of OBJ_MSG_HIT_TEST.
struct HitProbe {
    Vec3 point;
    Fixed radius;
    int32_t value;
    uint8_t from_player;
};

// The grid's state, read by the terrain renderer: cell heads (index
// 10 * xi + zi; 0 empty, else +-(first entry), negative when marked) and
// the entries they chain. The renderer may relink entries among its own
// finer cells; the grid is rebuilt every frame.
struct ObjectGrid {
    int32_t* heads;          // GRID_CELLS words
    GridEntry* entries;      // capacity entries, 0 unused
    GameObject** draw_list;  // capacity addresses
    int32_t capacity;
    int32_t entry_count;  // the next free entry
    int32_t draw_count;
    Fixed viewer_z, viewer_x;  // map coordinates of the viewer
    Fixed origin_z, origin_x;  // map coordinates of cell (0, 0)'s low corner
};

extern ObjectGrid object_grid;

void grid_init(int count);
void grid_free();
void grid_begin_frame();
// Enters the object for this frame. Answers the damage of the player's ram
// of it (0: none), which the caller passes to player_rammed.
int32_t grid_insert(GameObject* object, const Vec3* centre, Fixed radius, uint8_t collider, int32_t value);
// Appends the chain starting at |head| to the draw list; 0 when all of it
// went in, else the entry that did not fit.
int32_t grid_collect_cell(int32_t head);
void grid_draw_list();
// The terrain renderer's view of the grid (its terrain_ops): the head of
// cell (row, column), 0 outside the grid; and the split of a head's chain
// among the four finer cells of a block, fine[2 * x + z] by bit shift of
// each entry's near point (the renderer relinks entries among its own
// cells; the grid is rebuilt every frame).
int32_t grid_cell_head(int row, int column);
void grid_split_chain(int32_t bucket, int shift, int32_t* const fine[4]);
