/*
 * Works out at compile time the order in which a terrain level draws its ground cells and the
 * points where it puts out objects. One builder appends blocks, single cells and hand-outs to a
 * writer, once for each mix of first level, last level and two parity bits, and the lookup returns
 * a finished constant list, so nothing is built while drawing.
 */
#include "render/terrain/terrain_order.h"

#include <initializer_list>

namespace {

struct ProgrammeWriter {
    TerrainProgramme p{};
    constexpr void block(int k, int order) { add(TERRAIN_STEP_BLOCK, k, order); }
    constexpr void cell(int k) { add(TERRAIN_STEP_CELL, k, 0); }
    constexpr void flush() { add(TERRAIN_STEP_FLUSH, 0, 0); }
    constexpr void draw_list() { add(TERRAIN_STEP_DRAW_LIST, 0, 0); }
    constexpr void add(TerrainStepKind kind, int k, int order) {
        // Too many steps would stop the build, since the lists are constant-evaluated; the
        // longest, first and last level at once, fills 59 of the 64 slots.
        p.step[p.count++] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(k), static_cast<uint8_t>(order)};
    }
};

// Far to near around the hole: the outer blocks (first level only), the
// blocks of the notched square, the band between them and the hole on the
// side away from K, the notch cells, and at the last level the hole's own
// cells.
constexpr TerrainProgramme build_programme(bool first, bool last, int px, int pz) {
    ProgrammeWriter w;
    const int k = 11 * px + pz;
    if (first) {
        w.block(0, 3);
        w.block(8, 2);
    }
    w.block(2, 3);
    w.block(6, 2);
    // An order's bits name the cell drawn last: bit 1 the lower row, bit 0 the right column. With
    // pz 1 this is order 3, which ends on cell 16, in column 5.
    w.block(4, 2 + pz);
    w.flush();
    w.block(30, 2);
    w.block(74, 0);
    w.block(52, 2 * px);
    w.flush();
    if (first) {
        w.block(96, 0);
        w.block(88, 1);
    }
    w.block(94, 0);
    w.block(90, 1);
    w.block(92, pz);
    w.flush();
    w.block(66, 1);
    w.block(22, 3);
    w.block(44, 2 * px + 1);
    w.flush();
    // The 5 x 5 notched square shifts by px and pz inside a 6 x 6 opening, leaving one free column
    // and one free row. With pz 0 the column is 7 (24 + 5 = 29), with pz 1 it is 2.
    const int e = pz == 0 ? 5 : 0;
    const int f = px == 0 ? 55 : 0;
    for (int cell : {24 + e, 79 + e, 35 + e, 68 + e}) w.cell(cell);
    if (px == 1) {
        w.cell(46 + e);
        w.cell(57 + e);
    } else {
        w.cell(57 + e);
        w.cell(46 + e);
    }
    // The other five cells of the free row; its corner went out with the column.
    for (int cell : {29 + f - e, 25 + f, 28 + f, 27 + f - pz, 26 + f + pz}) w.cell(cell);
    w.flush();
    for (uint8_t cell : TERRAIN_NOTCH_CELLS) w.cell(cell + k);
    w.flush();
    if (last) {
        for (uint8_t cell : TERRAIN_LAST_CELLS_FIRST) w.cell(cell + k);
        for (uint8_t cell : TERRAIN_LAST_CELLS_SECOND) w.cell(cell + k);
        w.draw_list();
    }
    return w.p;
}

// By first level, last level, px, pz.
constexpr TerrainProgramme PROGRAMMES[2][2][2][2] = {
    {{{build_programme(false, false, 0, 0), build_programme(false, false, 0, 1)},
      {build_programme(false, false, 1, 0), build_programme(false, false, 1, 1)}},
     {{build_programme(false, true, 0, 0), build_programme(false, true, 0, 1)},
      {build_programme(false, true, 1, 0), build_programme(false, true, 1, 1)}}},
    {{{build_programme(true, false, 0, 0), build_programme(true, false, 0, 1)},
      {build_programme(true, false, 1, 0), build_programme(true, false, 1, 1)}},
     {{build_programme(true, true, 0, 0), build_programme(true, true, 0, 1)},
      {build_programme(true, true, 1, 0), build_programme(true, true, 1, 1)}}},
};

}  // namespace

const TerrainProgramme& terrain_programme(bool first_level, bool last_level, int px, int pz) {
    return PROGRAMMES[first_level][last_level][px & 1][pz & 1];
}
