/*
 * Fills flat and textured quads and triangles row by row. Each edge is walked into tables that
 * hold, per screen row, the left and right x and texture coordinates; the rows are then drawn as
 * spans between the two sides. A quad that fails the convexity test is cut from corner 0 to corner
 * 2 into two triangles. Tables, walking side, row limit and current texture are shared by the
 * whole file, so one polygon must be finished before the next begins, and its edges must be walked
 * in order round it, starting at the top, after edges_begin.
 */
#include "render/raster/raster.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/build/build_settings.h"
#include "engine/maths/fix.h"
#include "render/draw2d/canvas_draw.h"
#include "render/raster/span.h"

// Copied into current_keyed when a textured quad starts, so a change takes effect with the next
// quad.
bool raster_keyed = false;

namespace {

// Indexed by screen row; only rows 0 .. view rows are written. Entries of
// rows a polygon does not cover keep stale values and are not read for it.
struct EdgeTables {
    // Whole pixels, both ends inclusive; the u and v tables keep 16 fraction bits.
    int32_t left_x[SCREEN_ROWS_MAX];
    int32_t right_x[SCREEN_ROWS_MAX];
    int32_t left_u[SCREEN_ROWS_MAX];
    int32_t right_u[SCREEN_ROWS_MAX];
    int32_t left_v[SCREEN_ROWS_MAX];
    int32_t right_v[SCREEN_ROWS_MAX];
};

EdgeTables edges;

// side 0: the edge being walked bounds the polygon on the left.
int edge_side = 0;
int edge_direction = 0;
int edge_previous_direction = 0;
int32_t view_rows_limit = 0;

// Chosen by raster_fill_textured_quad, in force for its triangles.
const void* current_texels = nullptr;
int current_log_width = 0;
int32_t current_width = 1;
int32_t current_height = 1;
bool current_keyed = false;

// Gives -1 for a value out of range or no power of two: within the limit 64 gives 6, while 48 & 47
// is 32 and fails.
int log2_of_power(int32_t value, int32_t limit) {
    if (value < 1 || value > limit || (value & (value - 1)) != 0) return -1;
    int log = 0;
    while ((1 << log) != value) ++log;
    return log;
}

bool target_usable(const DrawTarget& target) {
    // The view must be shorter than the tables by at least one row, as walk_rows may also write
    // the entry for row view_rows.
    return target.rows != nullptr && target.width > 0 && target.view_rows >= 0 && target.view_rows < SCREEN_ROWS_MAX &&
           target.view_rows <= target.height;
}

// Also makes the target's view the walkers' row limit.
bool polygon_begin(const DrawTarget& target, const ScreenPoint* points, int n) {
    if (!target_usable(target)) return false;
    for (int i = 0; i < n; ++i) {
        if (points[i].x < -RASTER_GUARD_BAND || points[i].x > RASTER_GUARD_BAND || points[i].y < -RASTER_GUARD_BAND ||
            points[i].y > RASTER_GUARD_BAND) {
            // Corners from 16.16 quads stay within 32768 pixels, so this is
            // a caller's mistake (a coordinate not shifted down, say).
            assert(!"polygon corner beyond the guard band");
            return false;
        }
    }
    view_rows_limit = target.view_rows;
    return true;
}

int first_top(const ScreenPoint* points, int n) {
    int top = 0;
    for (int i = 1; i < n; ++i) {
        // The strict comparison keeps the first of several equally high corners, so with a flat
        // top the walk may start along a horizontal edge.
        if (points[i].y < points[top].y) top = i;
    }
    return top;
}

int first_bottom(const ScreenPoint* points, int n) {
    int bottom = 0;
    for (int i = 1; i < n; ++i) {
        if (points[i].y > points[bottom].y) bottom = i;
    }
    return bottom;
}

int32_t edge_angle(const ScreenPoint& from, const ScreenPoint& to) { return fix_atan2(to.x - from.x, to.y - from.y); }

// The side of the first edge from the top vertex: left when the next
// vertex lies at a larger angle than the previous one. Both lie below the
// top, so when the coarse angles tie (long, nearly flat edges) the exact
// cross product decides; the coarse angle never orders them wrongly
// otherwise, as it grows with the true angle.
void edges_begin(const ScreenPoint* points, int n, int top) {
    const int previous = (top + n - 1) % n;
    const int next = (top + 1) % n;
    const int32_t m = edge_angle(points[top], points[previous]);
    const int32_t o = edge_angle(points[top], points[next]);
    bool next_is_left = o > m;
    if (o == m) {
        const int64_t px = int64_t{points[previous].x} - points[top].x;
        const int64_t py = int64_t{points[previous].y} - points[top].y;
        const int64_t nx = int64_t{points[next].x} - points[top].x;
        const int64_t ny = int64_t{points[next].y} - points[top].y;
        // With offsets (400, 2) to the previous vertex and (400, 3) to the next, 400 * 3 - 2 * 400
        // = 400, so the next edge is the left one.
        next_is_left = px * ny - py * nx > 0;
    }
    edge_side = next_is_left ? 0 : 1;
    // Zero when the first edge is horizontal; edge_begin then takes over the direction of the
    // first edge with height, without changing sides.
    edge_previous_direction = raster_sign(points[next].y - points[top].y);
}

// Direction bookkeeping of one edge; false for a horizontal edge. Leaves
// a, b ordered top to bottom and dy > 0.
bool edge_begin(const ScreenPoint* points, int* a, int* b, int32_t* dy) {
    *dy = points[*b].y - points[*a].y;
    if (*dy == 0) return false;
    edge_direction = raster_sign(*dy);
    if (edge_previous_direction == 0) {
        edge_previous_direction = edge_direction;
    } else if (edge_direction != edge_previous_direction) {
        // Going round the polygon, the walk turns from down to up at the bottom corner, and from
        // there on the edges bound the other side.
        edge_side ^= 1;
        edge_previous_direction = edge_direction;
    }
    // The indices are swapped, not the points, so the caller's texture coordinates follow the same
    // order.
    if (edge_direction < 0) {
        std::swap(*a, *b);
        *dy = -*dy;
    }
    return true;
}

bool rows_outside(int32_t y0, int32_t dy) { return y0 > view_rows_limit || int64_t{y0} + dy < 0; }

// Rows above 0 are stepped over arithmetically; |skipped x step| stays
// within |x1 - x0| x 65536, so 64 bits hold it.
void walk_rows(int32_t* table, int32_t y0, int32_t dy, int64_t value, int64_t step, int shift) {
    int64_t y = y0;
    int64_t count = dy;
    if (y < 0) {
        value += -y * step;
        count += y;
        y = 0;
    }
    const int64_t last = std::min<int64_t>(y + count - 1, view_rows_limit);
    for (; y <= last; ++y) {
        table[y] = static_cast<int32_t>(value >> shift);
        value += step;
    }
}

template <bool Left>
int64_t walk_x(int32_t* table, int32_t y0, int32_t dy, int32_t x0, int32_t x1) {
    // The zero is not used as a slope, since walk_attr turns back on the same rows.
    if (rows_outside(y0, dy)) return 0;
    const int64_t slope = fix_quotient((int64_t{x1} - x0) * 65536, dy);
    int64_t x = int64_t{x0} * 65536;
    // An edge that leans outward starts one step further on, so a span takes in the columns the
    // edge crosses within the row. A left edge from 10 to 6 over 4 rows gives 9, 8, 7, 6; a right
    // edge with the same ends gives 10, 9, 8, 7.
    if (Left ? slope < 0 : slope > 0) x += slope;
    walk_rows(table, y0, dy, x, slope, 16);
    return slope;
}

template <bool Left>
void walk_attr(int32_t* table, int32_t y0, int32_t dy, uint32_t a0, uint32_t a1, int64_t x_slope) {
    if (rows_outside(y0, dy)) return;
    // Read as signed, so coordinates must stay below 32768 texels to keep their order.
    const int64_t start = static_cast<int32_t>(a0);
    const int64_t step = fix_quotient(int64_t{static_cast<int32_t>(a1)} - start, dy);
    // Follows the slope of x, not of the attribute, so the texture coordinate stays matched to the
    // x stored for the row.
    const bool pre_step = Left ? x_slope < 0 : x_slope > 0;
    walk_rows(table, y0, dy, pre_step ? start + step : start, step, 0);
}

// The span reads only texels inside the texture (its ends do; it is linear).
bool span_inside_texture(int64_t u, int64_t v, int64_t du, int64_t dv, int64_t n) {
    const int64_t u_end = current_log_width == 0 ? u : u + (n - 1) * du;
    const int64_t v_end = v + (n - 1) * dv;
    const int64_t u_limit = int64_t{current_width} << 16;
    const int64_t v_limit = int64_t{current_height} << 16;
    return std::min(u, u_end) >= 0 && std::max(u, u_end) < u_limit && std::min(v, v_end) >= 0 &&
           std::max(v, v_end) < v_limit;
}

template <class Pixel>
void draw_textured_rows(const DrawTarget& target, int32_t start, int32_t end) {
    const SpanDrawer<Pixel> drawer = span_drawer<Pixel>(current_keyed, current_log_width);
    const Pixel* shade = target_shade<Pixel>(target);
    const int64_t last_column = target.width - 1;
    for (int32_t y = start; y < end; ++y) {
        int64_t left = edges.left_x[y];
        const int64_t right = edges.right_x[y];
        int64_t n = right - left + 1;
        // Skips rows whose edges have crossed and spans wholly off either side.
        if (n <= 0 || left > last_column || right < 0) continue;
        int64_t u = edges.left_u[y];
        int64_t v = edges.left_v[y];
        // Divided by the pixel count, not the count less one, so the end value is not reached:
        // from 0 to 200000 over 4 pixels the samples are 0, 50000, 100000 and 150000. Taken before
        // clipping, so cutting the span does not stretch the texture.
        const int64_t du = fix_quotient(edges.right_u[y] - u, n);
        const int64_t dv = fix_quotient(edges.right_v[y] - v, n);
        if (left < 0) {
            // left is negative here: with left = -3 and n = 10, seven pixels remain and u and v
            // move on by three steps.
            n += left;
            u -= left * du;
            v -= left * dv;
            left = 0;
            edges.left_x[y] = 0;
        }
        if (right > last_column) n -= right - last_column;
        if (!span_inside_texture(u, v, du, dv, n)) {
            // Texel corners inside the texture never lead here.
            assert(!"span reads outside its texture");
            continue;
        }
        drawer(target_row<Pixel>(target, y) + left, static_cast<int32_t>(n), static_cast<uint32_t>(u),
               static_cast<uint32_t>(v), current_texels, static_cast<int32_t>(du), static_cast<int32_t>(dv), shade);
    }
}

template <class Pixel>
void scan_textured(const DrawTarget& target, const TexelCoord* coords, const ScreenPoint* points, int n) {
    const int top = first_top(points, n);
    const int bottom = first_bottom(points, n);
    edges_begin(points, n, top);
    // The last edge closes back to the top corner. The order matters, as edge_begin finds the side
    // from the change of direction.
    for (int k = 0; k < n; ++k) {
        const int c = (top + k) % n;
        raster_setup_textured_edge(coords, points, c, (c + 1) % n);
    }
    const int32_t start = std::max(points[top].y, 0);
    // The bottom row is exclusive, matching walk_rows: corners from 10 to 14 draw rows 10 to 13,
    // and a polygon without height draws nothing.
    const int32_t end = std::min(points[bottom].y, target.view_rows);
    draw_textured_rows<Pixel>(target, start, end);
}

template <class Pixel>
void scan_flat(const DrawTarget& target, const ScreenPoint* points, int n, Pixel colour) {
    const int top = first_top(points, n);
    const int bottom = first_bottom(points, n);
    edges_begin(points, n, top);
    for (int k = 0; k < n; ++k) {
        const int c = (top + k) % n;
        raster_setup_flat_edge(points, c, (c + 1) % n);
    }
    const int32_t start = std::max(points[top].y, 0);
    const int32_t end = std::min(points[bottom].y, target.view_rows);
    // The count is zero or negative for a polygon above or below the view, and then no row is
    // filled.
    raster_fill_flat_spans<Pixel>(target, start, end - start, colour);
}

}  // namespace

int8_t raster_sign(int32_t value) { return static_cast<int8_t>(value > 0 ? 1 : value < 0 ? -1 : 0); }

// Takes a difference of 256-step angles the short way round: from 250 to 10 is -240, whose low
// byte is 16, so the turn is positive.
int8_t raster_sign8(int32_t value) { return raster_sign(static_cast<int8_t>(value & 0xFF)); }

// Compares the turns at three of the four corners; convex means they share a sign. When the first
// turn is zero the other two need only agree with each other, while a zero after a non-zero first
// turn counts as not convex, which merely costs a split.
bool raster_quad_is_convex(const ScreenPoint points[4]) {
    int32_t angle[4];
    for (int i = 0; i < 4; ++i) angle[i] = edge_angle(points[i], points[(i + 1) & 3]) & 0xFF;
    const int t0 = raster_sign8(angle[1] - angle[0]);
    const int t1 = raster_sign8(angle[2] - angle[1]);
    const int t2 = raster_sign8(angle[3] - angle[2]);
    if (t0 == 0) return t2 == t1;
    return t1 == t0 && t2 == t0;
}

// The slope returned must be passed to the attribute walker of the same side and edge, which takes
// its one-step lead from it.
int64_t raster_walk_left_x(int32_t* table, int32_t y0, int32_t dy, int32_t x0, int32_t x1) {
    return walk_x<true>(table, y0, dy, x0, x1);
}

int64_t raster_walk_right_x(int32_t* table, int32_t y0, int32_t dy, int32_t x0, int32_t x1) {
    return walk_x<false>(table, y0, dy, x0, x1);
}

void raster_walk_left_attr(int32_t* table, int32_t y0, int32_t dy, uint32_t a0, uint32_t a1, int64_t x_slope) {
    walk_attr<true>(table, y0, dy, a0, a1, x_slope);
}

void raster_walk_right_attr(int32_t* table, int32_t y0, int32_t dy, uint32_t a0, uint32_t a1, int64_t x_slope) {
    walk_attr<false>(table, y0, dy, a0, a1, x_slope);
}

void raster_setup_textured_edge(const TexelCoord* coords, const ScreenPoint* points, int a, int b) {
    int32_t dy = 0;
    // A horizontal edge writes no rows and leaves the side and direction as they were.
    if (!edge_begin(points, &a, &b, &dy)) return;
    const ScreenPoint& p = points[a];
    const ScreenPoint& q = points[b];
    if (edge_side == 0) {
        const int64_t slope = raster_walk_left_x(edges.left_x, p.y, dy, p.x, q.x);
        raster_walk_left_attr(edges.left_u, p.y, dy, coords[a].u, coords[b].u, slope);
        raster_walk_left_attr(edges.left_v, p.y, dy, coords[a].v, coords[b].v, slope);
    } else {
        const int64_t slope = raster_walk_right_x(edges.right_x, p.y, dy, p.x, q.x);
        raster_walk_right_attr(edges.right_u, p.y, dy, coords[a].u, coords[b].u, slope);
        raster_walk_right_attr(edges.right_v, p.y, dy, coords[a].v, coords[b].v, slope);
    }
}

void raster_setup_flat_edge(const ScreenPoint* points, int a, int b) {
    int32_t dy = 0;
    if (!edge_begin(points, &a, &b, &dy)) return;
    const ScreenPoint& p = points[a];
    const ScreenPoint& q = points[b];
    if (edge_side == 0) {
        raster_walk_left_x(edges.left_x, p.y, dy, p.x, q.x);
    } else {
        raster_walk_right_x(edges.right_x, p.y, dy, p.x, q.x);
    }
}

template <class Pixel>
void raster_draw_texture_quad(const DrawTarget& target, const RasterTexture<Pixel>& texture,
                              const ScreenPoint points[4]) {
    // One less than the width in 16.16, so the corner falls in the last texel: a width of 64 gives
    // 4194303, just under 64.0.
    const uint32_t u_max = static_cast<uint32_t>(texture.width) * 65536u - 1;
    const uint32_t v_max = static_cast<uint32_t>(texture.height) * 65536u - 1;
    const TexelCoord coords[4] = {{0, 0}, {u_max, 0}, {u_max, v_max}, {0, v_max}};
    raster_fill_textured_quad(target, texture, coords, points);
}

template <class Pixel>
void raster_fill_textured_quad(const DrawTarget& target, const RasterTexture<Pixel>& texture,
                               const TexelCoord coords[4], const ScreenPoint points[4]) {
    const int log_width = log2_of_power(texture.width, RASTER_MAX_TEXTURE_WIDTH);
    if (log_width < 0 || log2_of_power(texture.height, RASTER_MAX_TEXTURE_ROWS) < 0 || !texture.texels) {
        // Cleared so that a later raster_fill_textured_triangle draws nothing instead of using the
        // texture of an earlier quad.
        current_texels = nullptr;
        return;
    }
    current_texels = texture.texels;
    current_log_width = log_width;
    current_width = texture.width;
    current_height = texture.height;
    current_keyed = raster_keyed;
    if (!polygon_begin(target, points, 4)) return;
    if (!raster_quad_is_convex(points)) {
        raster_split_textured_quad<Pixel>(target, coords, points);
        return;
    }
    scan_textured<Pixel>(target, coords, points, 4);
}

template <class Pixel>
void raster_split_textured_quad(const DrawTarget& target, const TexelCoord coords[4], const ScreenPoint points[4]) {
    const TexelCoord first_coords[3] = {coords[0], coords[1], coords[2]};
    const ScreenPoint first_points[3] = {points[0], points[1], points[2]};
    raster_fill_textured_triangle<Pixel>(target, first_coords, first_points);
    const TexelCoord second_coords[3] = {coords[0], coords[2], coords[3]};
    const ScreenPoint second_points[3] = {points[0], points[2], points[3]};
    raster_fill_textured_triangle<Pixel>(target, second_coords, second_points);
}

template <class Pixel>
void raster_fill_textured_triangle(const DrawTarget& target, const TexelCoord coords[3], const ScreenPoint points[3]) {
    // current_texels carries no type, so Pixel must be the one used in the
    // raster_fill_textured_quad call that set it, and those texels must still be in place.
    if (current_texels == nullptr || !polygon_begin(target, points, 3)) return;
    scan_textured<Pixel>(target, coords, points, 3);
}

template <class Pixel>
void raster_fill_flat_quad(const DrawTarget& target, const ScreenPoint points[4], Pixel colour) {
    if (!polygon_begin(target, points, 4)) return;
    if (!raster_quad_is_convex(points)) {
        raster_split_flat_quad(target, points, colour);
        return;
    }
    scan_flat(target, points, 4, colour);
}

template <class Pixel>
void raster_split_flat_quad(const DrawTarget& target, const ScreenPoint points[4], Pixel colour) {
    const ScreenPoint first[3] = {points[0], points[1], points[2]};
    raster_fill_flat_triangle(target, first, colour);
    const ScreenPoint second[3] = {points[0], points[2], points[3]};
    raster_fill_flat_triangle(target, second, colour);
}

template <class Pixel>
void raster_fill_flat_triangle(const DrawTarget& target, const ScreenPoint points[3], Pixel colour) {
    if (!polygon_begin(target, points, 3)) return;
    scan_flat(target, points, 3, colour);
}

template <class Pixel>
void raster_fill_flat_spans(const DrawTarget& target, int32_t first_row, int32_t row_count, Pixel colour) {
    // Checked again, as this can be called without polygon_begin; the spans then come from
    // whatever the edge tables last held.
    if (!target_usable(target)) return;
    const int64_t first = std::max<int64_t>(first_row, 0);
    const int64_t end = std::min<int64_t>(int64_t{first_row} + row_count, target.view_rows);
    for (int64_t y = first; y < end; ++y) {
        int32_t right = edges.right_x[y];
        int32_t left = edges.left_x[y];
        if (right < 0 || left >= target.width) continue;
        left = std::max(left, 0);
        right = std::min(right, target.width - 1);
        if (right < left) continue;
        canvas_fill_row(target_row<Pixel>(target, static_cast<int32_t>(y)) + left, colour, right - left + 1);
    }
}

#define RASTER_INSTANTIATE(Pixel)                                                                                     \
    template void raster_draw_texture_quad<Pixel>(const DrawTarget&, const RasterTexture<Pixel>&,                     \
                                                  const ScreenPoint[4]);                                              \
    template void raster_fill_textured_quad<Pixel>(const DrawTarget&, const RasterTexture<Pixel>&,                    \
                                                   const TexelCoord[4], const ScreenPoint[4]);                        \
    template void raster_split_textured_quad<Pixel>(const DrawTarget&, const TexelCoord[4], const ScreenPoint[4]);    \
    template void raster_fill_textured_triangle<Pixel>(const DrawTarget&, const TexelCoord[3], const ScreenPoint[3]); \
    template void raster_fill_flat_quad<Pixel>(const DrawTarget&, const ScreenPoint[4], Pixel);                       \
    template void raster_split_flat_quad<Pixel>(const DrawTarget&, const ScreenPoint[4], Pixel);                      \
    template void raster_fill_flat_triangle<Pixel>(const DrawTarget&, const ScreenPoint[3], Pixel);                   \
    template void raster_fill_flat_spans<Pixel>(const DrawTarget&, int32_t, int32_t, Pixel);

// The template bodies are in this file, so other files can link them for these two pixel types; a
// new template needs its own line in the macro.
RASTER_INSTANTIATE(uint16_t)
RASTER_INSTANTIATE(uint8_t)
