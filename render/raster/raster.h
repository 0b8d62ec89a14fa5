// The polygon scan converter: textured and flat quads and triangles in
// integer screen pixels, one row at a time between edge tables, inside the
// target's 3-D view (rows 0 .. view_rows - 1, columns 0 .. width - 1).
// Affine texture mapping, no perspective. Convex quads are scanned
// directly; the others as triangles (0, 1, 2) and (0, 2, 3).
//
// Not re-entrant: the edge tables and the chosen drawer are module state.
#pragma once

#include <cstdint>

#include "render/raster/draw_target.h"

struct ScreenPoint {
    int32_t x;
    int32_t y;
};

// 16.16 texel position: u along a row, v down the rows.
struct TexelCoord {
    uint32_t u;
    uint32_t v;
};

template <class Pixel>
struct RasterTexture {
    int32_t width;       // texels per row: a power of two 1..512
    int32_t height;      // rows: a power of two 1..RASTER_MAX_TEXTURE_ROWS
    const void* texels;  // Pixel values, row after row, at any address
};

constexpr int32_t RASTER_MAX_TEXTURE_WIDTH = 512;
constexpr int32_t RASTER_MAX_TEXTURE_ROWS = 32768;  // height * 65536 - 1 fits a u32
// Polygons with a corner farther out than this draw nothing: every sum and
// slope below stays exact in 64 bits and the arc tangent's arguments in
// its range.
constexpr int32_t RASTER_GUARD_BAND = 1 << 24;

// Set by the cel drawing before each textured draw: texel 0 transparent.
extern bool raster_keyed;

template <class Pixel>
void raster_draw_texture_quad(const DrawTarget& target, const RasterTexture<Pixel>& texture,
                              const ScreenPoint points[4]);
template <class Pixel>
void raster_fill_textured_quad(const DrawTarget& target, const RasterTexture<Pixel>& texture,
                               const TexelCoord coords[4], const ScreenPoint points[4]);
template <class Pixel>
void raster_split_textured_quad(const DrawTarget& target, const TexelCoord coords[4], const ScreenPoint points[4]);
// Uses the drawer, texels and size chosen by the last raster_fill_textured_quad.
template <class Pixel>
void raster_fill_textured_triangle(const DrawTarget& target, const TexelCoord coords[3], const ScreenPoint points[3]);

// The colour is a display pixel.
template <class Pixel>
void raster_fill_flat_quad(const DrawTarget& target, const ScreenPoint points[4], Pixel colour);
template <class Pixel>
void raster_split_flat_quad(const DrawTarget& target, const ScreenPoint points[4], Pixel colour);
template <class Pixel>
void raster_fill_flat_triangle(const DrawTarget& target, const ScreenPoint points[3], Pixel colour);
// Rows first .. first + count - 1 between the left and right x tables.
template <class Pixel>
void raster_fill_flat_spans(const DrawTarget& target, int32_t first_row, int32_t row_count, Pixel colour);

// Edge set-up: walks the edge a -> b into the tables of the current side.
void raster_setup_textured_edge(const TexelCoord* coords, const ScreenPoint* points, int a, int b);
void raster_setup_flat_edge(const ScreenPoint* points, int a, int b);

// Edge walkers over rows y0 .. y0 + dy - 1, cut to 0 .. the view rows (the
// row view_rows itself is written, never drawn); the table needs
// view_rows + 1 entries. The x walkers return the 16.16 slope per row, or
// 0 when they wrote nothing; the attribute walkers take that slope to
// pre-step the same way.
int64_t raster_walk_left_x(int32_t* table, int32_t y0, int32_t dy, int32_t x0, int32_t x1);
int64_t raster_walk_right_x(int32_t* table, int32_t y0, int32_t dy, int32_t x0, int32_t x1);
void raster_walk_left_attr(int32_t* table, int32_t y0, int32_t dy, uint32_t a0, uint32_t a1, int64_t x_slope);
void raster_walk_right_attr(int32_t* table, int32_t y0, int32_t dy, uint32_t a0, uint32_t a1, int64_t x_slope);

int8_t raster_sign(int32_t value);
// The sign of the low 8 bits read as a signed byte.
int8_t raster_sign8(int32_t value);
// Whether the quad is scanned whole (the turn test on its edge angles).
bool raster_quad_is_convex(const ScreenPoint points[4]);
