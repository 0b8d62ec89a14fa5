// The renderer's fixed tables: the cells and vertices that pass from one
// level to the next, and each level's drawing programme (blocks of 2 x 2
// cells, single cells and the object hand-outs between them, far to near).
//
// Indices are vertex or cell indices 11 r + c of the 11 x 11 grid. The
// hole cells, coarse ring, notch cells and last-level cells are used with
// the owning level's K = 11 px + pz added; the fine blocks and fine ring
// are fine-grid positions as they stand.
#pragma once

#include <cstdint>

constexpr int TERRAIN_HOLE_COUNT = 21;
constexpr int TERRAIN_RING_COUNT = 21;  // first = last
constexpr int TERRAIN_LAST_FIRST_COUNT = 12;
constexpr int TERRAIN_LAST_SECOND_COUNT = 9;
constexpr int TERRAIN_NOTCH_COUNT = 4;

// Entry j of the hole cells becomes the fine 2 x 2 block at entry j of the
// fine blocks; entry j of the fine ring is entry j of the coarse ring.
inline constexpr uint8_t TERRAIN_HOLE_CELLS[TERRAIN_HOLE_COUNT] = {25, 26, 27, 39, 50, 61, 71, 70, 69, 57, 46,
                                                                   35, 36, 37, 38, 49, 60, 59, 58, 47, 48};
inline constexpr uint8_t TERRAIN_FINE_BLOCKS[TERRAIN_HOLE_COUNT] = {2,  4,  6,  30, 52, 74, 94, 92, 90, 66, 44,
                                                                    22, 24, 26, 28, 50, 72, 70, 68, 46, 48};
inline constexpr uint8_t TERRAIN_FINE_RING[TERRAIN_RING_COUNT] = {24, 22, 44, 66, 88, 90, 112, 114, 116, 118, 96,
                                                                  98, 76, 54, 32, 30, 8,  6,   4,   2,   24};
inline constexpr uint8_t TERRAIN_COARSE_RING[TERRAIN_RING_COUNT] = {36, 35, 46, 57, 68, 69, 80, 81, 82, 83, 72,
                                                                    73, 62, 51, 40, 39, 28, 27, 26, 25, 36};
inline constexpr uint8_t TERRAIN_LAST_CELLS_FIRST[TERRAIN_LAST_FIRST_COUNT] = {25, 27, 26, 39, 61, 50,
                                                                               71, 69, 70, 57, 35, 46};
inline constexpr uint8_t TERRAIN_LAST_CELLS_SECOND[TERRAIN_LAST_SECOND_COUNT] = {36, 38, 37, 58, 60, 59, 49, 47, 48};
inline constexpr uint8_t TERRAIN_NOTCH_CELLS[TERRAIN_NOTCH_COUNT] = {24, 28, 68, 72};
// Cell offsets from a block's first cell, by the block's order 0..3.
inline constexpr uint8_t TERRAIN_BLOCK_ORDER[4][4] = {{12, 11, 1, 0}, {11, 12, 0, 1}, {1, 12, 0, 11}, {0, 1, 11, 12}};

// Row masks: column c of a row is projected when the mask shifted left by
// c is positive as a signed word.
constexpr uint32_t TERRAIN_MASK_ALL = 0x001FFFFF;  // the first level: every vertex
constexpr uint32_t TERRAIN_MASK_NONE = 0xFFFFFFFF;
constexpr uint32_t TERRAIN_MASK_NARROW = 0xE0FFFFFF;       // columns 3..7
constexpr uint32_t TERRAIN_MASK_WIDE = 0x803FFFFF;         // columns 1..9
constexpr uint32_t TERRAIN_MASK_HOLE_EDGE = 0x0C000000;    // >> pz: columns 4, 5 (+ pz)
constexpr uint32_t TERRAIN_MASK_HOLE_MIDDLE = 0x1E000000;  // >> pz: columns 3..6 (+ pz)

inline bool terrain_mask_active(uint32_t mask, int column) { return static_cast<int32_t>(mask << column) > 0; }

enum TerrainStepKind : uint8_t {
    TERRAIN_STEP_BLOCK,      // k, order
    TERRAIN_STEP_CELL,       // k
    TERRAIN_STEP_FLUSH,      // grid_draw_list when the level draws objects in groups
    TERRAIN_STEP_DRAW_LIST,  // grid_draw_list
};

struct TerrainStep {
    uint8_t kind;
    uint8_t k;
    uint8_t order;
};

constexpr int TERRAIN_PROGRAMME_STEPS = 64;

struct TerrainProgramme {
    TerrainStep step[TERRAIN_PROGRAMME_STEPS];
    int count;
};

// The steps of a level: the first level draws the outer blocks as well,
// the last level its hole's cells; px and pz are the viewer's parity bits
// at the level.
const TerrainProgramme& terrain_programme(bool first_level, bool last_level, int px, int pz);
