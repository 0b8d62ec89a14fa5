// The renderer's fixed tables against what they must do: the levels'
// programmes cover the level-0 square exactly once, the masks project
// exactly the corners the stitch does not provide, and the ring stitch
// reads nothing it has overwritten.
#include "render/terrain/terrain_order.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Vertices along each side of a level's grid. Vertex k is SIDE * row + column, and a cell goes by
// the number of its lowest corner, so cells use rows and columns 0 to 9 while vertices run to 10.
constexpr int SIDE = 11;
constexpr int RES = 16;  // sub-squares a level-0 cell side (down to level 4)

// Expands block and cell steps into single cell numbers; steps of other kinds add nothing. A cell
// drawn twice stays in the list twice, which the coverage checks need to notice an overlap.
std::vector<int> drawn_cells(const TerrainProgramme& p) {
    std::vector<int> cells;
    for (int i = 0; i < p.count; ++i) {
        const TerrainStep& s = p.step[i];
        if (s.kind == TERRAIN_STEP_BLOCK) {
            for (uint8_t o : TERRAIN_BLOCK_ORDER[s.order]) cells.push_back(s.k + o);
        } else if (s.kind == TERRAIN_STEP_CELL) {
            cells.push_back(s.k);
        }
    }
    return cells;
}

// The viewer's cell at a level and the level's grid origin, in units of
// that level's cell (the renderer's geometry).
struct Level {
    int64_t origin_x, origin_z;  // in cells of the level
    int px, pz;
};

// A level-a cell is 2^(16 - a) units wide. Rounding the viewer's cell down to even before stepping
// back 4 lines each grid up with the next coarser one and puts the viewer in row 4 or 5. With vx
// at 5.5 level-0 cells, level 0 gets cx 5, origin 0, px 1; level 1 gets cx 11, origin 6, px 1, so
// it begins 3 level-0 cells in.
Level level_of(int64_t vx, int64_t vz, int a) {
    const int s = 16 - a;
    const int64_t cx = vx >> s, cz = vz >> s;
    return {(cx & ~1) - 4, (cz & ~1) - 4, static_cast<int>(cx & 1), static_cast<int>(cz & 1)};
}

TEST(TerrainOrder, EveryLevelCountCoversTheLevelZeroSquareExactlyOnce) {
    uint32_t seed = 99;
    for (int trial = 0; trial < 60; ++trial) {
        seed = seed * 1664525 + 1013904223;
        // From -1024 to just under 3072 level-0 cells, so level_of also meets negative positions,
        // where its shifts must round down.
        const int64_t vx = static_cast<int64_t>(seed >> 4) - (1 << 26);
        seed = seed * 1664525 + 1013904223;
        const int64_t vz = static_cast<int64_t>(seed >> 4) - (1 << 26);
        for (int levels = 1; levels <= 5; ++levels) {
            const Level l0 = level_of(vx, vz, 0);
            std::vector<int> cover(10 * RES * 10 * RES, 0);
            for (int a = 0; a < levels; ++a) {
                const Level l = level_of(vx, vz, a);
                const TerrainProgramme& p = terrain_programme(a == 0, a == levels - 1, l.px, l.pz);
                const int span = RES >> a;  // sub-squares a cell side at this level
                for (int cell : drawn_cells(p)) {
                    const int r = cell / SIDE, c = cell % SIDE;
                    ASSERT_LT(r, 10);
                    ASSERT_LT(c, 10);
                    // The cell in level-0 sub-squares from level 0's origin.
                    const int64_t x0 = ((l.origin_x + r) << (4 - a)) - (l0.origin_x << 4);
                    const int64_t z0 = ((l.origin_z + c) << (4 - a)) - (l0.origin_z << 4);
                    for (int i = 0; i < span; ++i) {
                        for (int j = 0; j < span; ++j) {
                            const int64_t x = x0 + i, z = z0 + j;
                            // Must precede the count: a cell outside the square would index past
                            // the counters or into another row.
                            ASSERT_TRUE(x >= 0 && x < 10 * RES && z >= 0 && z < 10 * RES) << "level " << a;
                            ++cover[x * 10 * RES + z];
                        }
                    }
                }
            }
            // A 0 is a gap between levels and a 2 an overlap, so the hole a coarser level leaves
            // has to be the exact shape of the finer level.
            for (int n : cover) ASSERT_EQ(n, 1) << "levels " << levels << " viewer " << vx << ", " << vz;
        }
    }
}

TEST(TerrainOrder, ProgrammesHandObjectsOutAfterEachGroupAndEndTheLastLevel) {
    for (int first = 0; first < 2; ++first) {
        for (int last = 0; last < 2; ++last) {
            for (int px = 0; px < 2; ++px) {
                for (int pz = 0; pz < 2; ++pz) {
                    const TerrainProgramme& p = terrain_programme(first, last, px, pz);
                    ASSERT_GT(p.count, 0);
                    ASSERT_LE(p.count, TERRAIN_PROGRAMME_STEPS);
                    const TerrainStep& end = p.step[p.count - 1];
                    EXPECT_EQ(end.kind, last ? TERRAIN_STEP_DRAW_LIST : TERRAIN_STEP_FLUSH);
                    const std::vector<int> cells = drawn_cells(p);
                    // The set drops duplicates, so equal sizes mean no cell is drawn twice.
                    EXPECT_EQ(std::set<int>(cells.begin(), cells.end()).size(), cells.size());
                }
            }
        }
    }
}

// The vertices a level must have screen positions for: the corners of the
// cells it draws.
std::set<int> corners(const std::vector<int>& cells) {
    std::set<int> out;
    for (int k : cells) out.insert({k, k + 1, k + SIDE, k + SIDE + 1});
    return out;
}

// Builds the row masks for one kind of level and lists the vertices they leave active. Level 0
// starts with whole rows because no coarser level surrounds it to stitch from.
std::set<int> masked(bool first, bool last, int px, int pz) {
    uint32_t mask[SIDE];
    for (int r = 0; r < SIDE; ++r) {
        mask[r] = first                 ? TERRAIN_MASK_ALL
                  : (r == 0 || r == 10) ? TERRAIN_MASK_NONE
                  : (r <= 2 || r >= 8)  ? TERRAIN_MASK_NARROW
                                        : TERRAIN_MASK_WIDE;
    }
    if (!last) {
        // The finer level starts 2 + px rows in, so the vertices strictly inside its hole lie in
        // rows 3 + px to 6 + px. ORing a hole pattern takes vertices out of a row, and the shift
        // moves the hole along by pz columns.
        mask[3 + px] |= TERRAIN_MASK_HOLE_EDGE >> pz;
        mask[6 + px] |= TERRAIN_MASK_HOLE_EDGE >> pz;
        mask[4 + px] |= TERRAIN_MASK_HOLE_MIDDLE >> pz;
        mask[5 + px] |= TERRAIN_MASK_HOLE_MIDDLE >> pz;
    }
    std::set<int> out;
    for (int r = 0; r < SIDE; ++r) {
        if (mask[r] == TERRAIN_MASK_NONE) continue;
        for (int c = 0; c < SIDE; ++c) {
            if (terrain_mask_active(mask[r], c)) out.insert(SIDE * r + c);
        }
    }
    return out;
}

// Neighbouring ring entries are two fine vertices apart, so their average is the vertex between: 2
// and 4 give 3, 2 and 24 give 13. Starting at entry i + 1 misses nothing because the ring closes
// on itself.
std::set<int> stitched() {
    std::set<int> out;
    for (int i = 0; i + 1 < TERRAIN_RING_COUNT; ++i) {
        out.insert(TERRAIN_FINE_RING[i + 1]);
        out.insert((TERRAIN_FINE_RING[i] + TERRAIN_FINE_RING[i + 1]) / 2);
    }
    return out;
}

TEST(TerrainOrder, MasksProjectExactlyTheCornersTheRingDoesNotProvide) {
    const std::set<int> ring = stitched();
    EXPECT_EQ(ring.size(), 40u);
    for (int first = 0; first < 2; ++first) {
        for (int last = 0; last < 2; ++last) {
            for (int px = 0; px < 2; ++px) {
                for (int pz = 0; pz < 2; ++pz) {
                    const std::set<int> need = corners(drawn_cells(terrain_programme(first, last, px, pz)));
                    const std::set<int> projected = masked(first, last, px, pz);
                    std::set<int> provided = projected;
                    if (!first) {
                        for (int v : ring) EXPECT_FALSE(projected.count(v)) << v << " is both projected and stitched";
                        provided.insert(ring.begin(), ring.end());
                    }
                    // The two directions together make the match exact: no drawn corner lacks a
                    // position, and no vertex is projected without a cell using it.
                    for (int v : need) EXPECT_TRUE(provided.count(v)) << "corner " << v << " has no position";
                    for (int v : projected) EXPECT_TRUE(need.count(v)) << "vertex " << v << " projected for nothing";
                }
            }
        }
    }
}

TEST(TerrainOrder, FineBlocksAndRingsMatchTheirCoarseEntries) {
    for (int j = 0; j < TERRAIN_HOLE_COUNT; ++j) {
        // The fine grid starts 2 rows and 2 columns into the coarse one when px and pz are 0, and
        // a coarse cell spans two fine ones. Coarse cell 36 is row 3, column 3, so r and c are 1
        // and the fine block starts at 24.
        const int r = TERRAIN_HOLE_CELLS[j] / SIDE - 2, c = TERRAIN_HOLE_CELLS[j] % SIDE - 2;
        EXPECT_EQ(TERRAIN_FINE_BLOCKS[j], SIDE * 2 * r + 2 * c) << j;
    }
    for (int j = 0; j < TERRAIN_RING_COUNT; ++j) {
        const int r = TERRAIN_COARSE_RING[j] / SIDE - 2, c = TERRAIN_COARSE_RING[j] % SIDE - 2;
        EXPECT_EQ(TERRAIN_FINE_RING[j], SIDE * 2 * r + 2 * c) << j;
    }
    EXPECT_EQ(TERRAIN_FINE_RING[0], TERRAIN_FINE_RING[TERRAIN_RING_COUNT - 1]);
}

TEST(TerrainOrder, TheStitchReadsNoCoarseSlotItHasWritten) {
    // The four values are SIDE * px + pz, the shift of the coarse ring for each viewer parity.
    for (int k : {0, 1, SIDE, SIDE + 1}) {
        std::set<int> written;
        for (int i = 0; i + 1 < TERRAIN_RING_COUNT; ++i) {
            // Checked before this step's own writes are recorded, so a step may overwrite the slot
            // it has just read but not one a later step still needs.
            EXPECT_FALSE(written.count(TERRAIN_COARSE_RING[i + 1] + k)) << "K " << k << " step " << i;
            written.insert(TERRAIN_FINE_RING[i + 1]);
            written.insert((TERRAIN_FINE_RING[i] + TERRAIN_FINE_RING[i + 1]) / 2);
        }
    }
}

}  // namespace
