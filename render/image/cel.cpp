/*
 * Draws cels, flat quads and cockpit sprites onto the locked canvas. The cel_draw entries leave
 * the caller's cel alone and pass on a working one whose pixels have the size the canvas draws.
 * canvas_draw_cel_quad then picks the shade table and the pixel type and calls its template, which
 * sends exact rectangles to the row blit and other quads to the rasteriser. The entries share
 * fog_level: some set it to 0 and leave it there, others keep it, so a fogged draw after one of
 * the former needs it set again. Input that fails a check draws nothing.
 */
#include "render/image/cel.h"

#include <algorithm>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/maths/fix.h"
#include "render/colour/shade.h"
#include "render/draw2d/sprite.h"
#include "render/frame/render_frame.h"
#include "render/image/widetex.h"
#include "render/index8/remap.h"
#include "render/raster/raster.h"
#include "render/raster/texel.h"

int fog_level = 0;

namespace {

constexpr int32_t CEL_MAX_LOG_COLUMNS = 9;  // 512 texels a row
constexpr int32_t HALF_PIXEL = 0x8000;

// Holds CCB_FLAG_OPAQUE (0x20), so colour value 0 in a strip is drawn when the quad goes through
// the rasteriser.
constexpr uint32_t STRIP_FLAGS = 0x3F664120;
constexpr uint32_t STRIP_FORMAT = 0x56;
constexpr int STRIP_ODD_FORMAT_SHIFT = 24;
constexpr uint32_t STRIP_COLUMNS_EVEN = 0x16000F;
constexpr uint32_t STRIP_COLUMNS_ODD = 0x160010;
constexpr int32_t STRIP_LOG_COLUMNS = 4;

// Magnification thresholds: a column step (12.20) of 2 and 4 pixels, a
// row step (16.16) of 2 and 4 pixels.
constexpr int64_t COLUMN_STEP_2 = int64_t{1} << 21;
constexpr int64_t COLUMN_STEP_4 = int64_t{1} << 22;
constexpr int64_t ROW_STEP_2 = int64_t{1} << 17;
constexpr int64_t ROW_STEP_4 = int64_t{1} << 18;

// The texture the cel's words give, if the cel's pixels hold all of it
// (drawn where they lie, at any address).
template <class Pixel>
bool cel_texture(const CelControlBlock& cel, RasterTexture<Pixel>* texture) {
    const int32_t log_columns = cel.width & 31;
    const int32_t log_rows = cel.height & 31;
    if (cel.pixels == nullptr || log_columns > CEL_MAX_LOG_COLUMNS) return false;
    // Tested in 64 bits before the 32-bit shift below, because log_rows can be as large as 31.
    if ((int64_t{1} << log_rows) > RASTER_MAX_TEXTURE_ROWS) return false;
    const int32_t columns = 1 << log_columns;
    const int32_t rows = 1 << log_rows;
    // The row blit does no bounds check of its own and relies on this one. A 64 x 64 texture of
    // 16-bit pixels needs 8192 bytes; a cel with fewer is refused.
    if (uint64_t(columns) * uint64_t(rows) * sizeof(Pixel) > cel.pixel_bytes) return false;
    *texture = {columns, rows, cel.pixels};
    return true;
}

// Compares the full 16.16 values, so a corner off by a fraction of a pixel already sends the quad
// to the rasteriser. That also changes how texel 0 is treated.
bool quad_is_rectangle(const ScreenQuad& quad) {
    const QuadCorner* c = quad.corner;
    return c[0].x == c[3].x && c[1].x == c[2].x && c[0].y == c[1].y && c[3].y == c[2].y;
}

// The shift rounds down, also below zero: -0.5 becomes pixel -1. The shake is in whole pixels and
// is added after it.
ScreenPoint corner_point(const DrawTarget& target, const QuadCorner& corner) {
    return {(corner.x >> 16) + target.shake_x, (corner.y >> 16) + target.shake_y};
}

void quad_points(const DrawTarget& target, const ScreenQuad& quad, ScreenPoint points[4]) {
    for (int i = 0; i < 4; ++i) points[i] = corner_point(target, quad.corner[i]);
}

// The locked canvas with the shade table of the flash, else the fog.
bool canvas_begin(DrawTarget* target) {
    if (canvas_pixels == nullptr) return false;
    // The table is chosen anew for each draw from the levels in force now, before the target is
    // taken.
    current_shade_table = shade_table_for(render_frame.flash_level, fog_level);
    *target = canvas_target();
    return target->shade != nullptr;
}

bool canvas_is_16() { return build->pixel_bytes == PIXELS_16; }

// Where the copy draws from: the wide copy made for these pixels, else
// the pixels themselves when they are 16-bit (or the build draws 8-bit
// indices); offset bytes in. No pixels when neither holds.
void cel_resolve(CelControlBlock* copy, const void* pixels, uint32_t pixel_bytes, uint64_t offset) {
    // Cleared first, so that each early return leaves a copy without pixels, which cel_texture
    // refuses. The copy's format word must already be the right one, since the 16-bit test below
    // reads it.
    copy->pixels = nullptr;
    copy->pixel_bytes = 0;
    if (pixels == nullptr) return;
    const uint8_t* base = static_cast<const uint8_t*>(pixels);
    uint64_t total = pixel_bytes;
    if (build->wide_textures) {
        WideTexture wide;
        if (widetex_find(pixels, &wide)) {
            base = reinterpret_cast<const uint8_t*>(wide.texels);
            // From here the size and the offset count bytes of the wide copy, two for each texel,
            // and no longer bytes of the loaded pixels.
            total = uint64_t{wide.count} * sizeof(uint16_t);
        } else if (!ccb_is_16bit(*copy)) {
            return;
        }
    }
    // An offset equal to total passes and leaves 0 readable bytes; the size check in cel_texture
    // then stops the draw.
    if (offset > total) return;
    copy->pixels = base + offset;
    copy->pixel_bytes = static_cast<uint32_t>(total - offset);
}

int32_t shift_signed(int64_t value, int shift) {
    return static_cast<int32_t>(std::clamp<int64_t>(value >> shift, INT32_MIN, INT32_MAX));
}

// Steps per texel column in 12.20: the corner difference over 2^(Wl - 4).
int64_t column_step(int64_t difference, int32_t log_columns) {
    // Going from 16.16 to 12.20 multiplies by 16, which cancels four of the column halvings. For
    // 64 columns across 64 pixels, 64 << 16 shifted right by 2 gives 1 << 20, one pixel per texel.
    // Narrow textures multiply instead of shifting left because the difference may be negative.
    return log_columns > 4 ? difference >> (log_columns - 4) : difference * (int64_t{1} << (4 - log_columns));
}

// The larger absolute value plus half the smaller.
int64_t length_approx(int64_t x, int64_t y) {
    // Estimates the length of a step without a square root: for 8 and 6 it gives 8 + 6 - 3 = 11,
    // where the true length is 10.
    const int64_t a = x < 0 ? -x : x;
    const int64_t b = y < 0 ? -y : y;
    return a + b - (std::min(a, b) >> 1);
}

// The result is the number of halvings, 0 to 2, that cel_map_quad applies to the step as well as
// part of the level.
int magnification(int64_t step, int64_t two, int64_t four) { return step >= four ? 2 : step >= two ? 1 : 0; }

// Moves a point from the projection centre's axes to screen axes, where y grows downward. With the
// centre at (160, 120), the point (10, 20) lands at (170, 100). The sum is made in 64 bits and cut
// to its low 32, so a far point wraps around.
QuadCorner view_corner(const QuadCorner& p) {
    const int64_t x = int64_t{p.x} + int64_t{build->projection_centre_x} * FIX_ONE;
    const int64_t y = int64_t{build->projection_centre_y} * FIX_ONE - p.y;
    return {static_cast<int32_t>(static_cast<uint32_t>(x)), static_cast<int32_t>(static_cast<uint32_t>(y))};
}

void draw_tile_frame(const TileCel* tile, const QuadCorner* points, const uint32_t* mix, int32_t frame) {
    if (tile == nullptr || tile->cel == nullptr || frame < 0) return;
    // These limits keep the shifts below defined: a frame number under 2^31 shifted by at most 30
    // fits in 64 bits.
    if (tile->shift < 0 || tile->shift > CEL_MAX_LOG_COLUMNS || tile->frame_shift < 0 || tile->frame_shift > 30) return;
    CelControlBlock copy = *tile->cel;
    if (mix) copy.mix = *mix;
    copy.width = tile->shift;
    copy.height = tile->shift;
    // With frame_shift 11, as for 32 x 32 texels of 16 bits, frame 3 starts at byte 6144. The
    // offset is in bytes as drawn, so it is applied after the wide copy is found.
    const uint64_t offset = uint64_t(frame) << tile->frame_shift;
    cel_resolve(&copy, tile->pixels, tile->pixel_bytes, offset);
    // A whole frame must remain after the offset, so a frame number past the last one draws
    // nothing.
    if (copy.pixel_bytes < (uint64_t{1} << tile->frame_shift)) return;
    ScreenQuad quad;
    for (int i = 0; i < 4; ++i) quad.corner[i] = view_corner(points[i]);
    canvas_draw_cel_quad(&copy, &quad);
}

void draw_lod(const CelControlBlock* const* versions, int count, const ScreenQuad* quad, const MixPair* mix) {
    if (versions == nullptr || count <= 0 || versions[0] == nullptr || quad == nullptr) return;
    CelControlBlock copy = *versions[0];
    // The level is measured with the size of versions[0], whatever version is drawn in the end.
    // With 3 versions, level 5 becomes 2. The call also writes the position and steps into copy,
    // which the lines below leave in place.
    const int level = std::min(cel_map_quad(&copy, *quad), std::min(count, CEL_LOD_VERSIONS) - 1);
    const CelControlBlock* version = versions[level];
    if (version == nullptr) return;
    copy.flags = version->flags;
    copy.palette = version->palette;
    copy.palette_entries = version->palette_entries;
    copy.format = version->format;
    copy.columns = version->columns;
    copy.mix = mix ? mix->mix : version->mix;
    // Drawn at its own size, so a version smaller than versions[0] is
    // never read past its end.
    copy.width = version->width;
    copy.height = version->height;
    // Comes after copy.format is set, because cel_resolve judges the pixels by that word.
    cel_resolve(&copy, version->pixels, version->pixel_bytes, 0);
    canvas_draw_cel_quad(&copy, quad);
}

}  // namespace

template <class Pixel>
void canvas_draw_cel_quad(const DrawTarget& target, const CelControlBlock& cel, const ScreenQuad& quad) {
    if (target.rows == nullptr || target.shade == nullptr) return;
    // The rectangle path never looks at CCB_FLAG_OPAQUE: the row blit skips texel 0 even for
    // opaque cels.
    if (quad_is_rectangle(quad)) {
        canvas_blit_cel_scaled<Pixel>(target, cel, quad);
        return;
    }
    // Shared rasteriser state, so it is set again for each quad before the draw call.
    raster_keyed = (cel.flags & CCB_FLAG_OPAQUE) == 0;
    RasterTexture<Pixel> texture;
    if (!cel_texture(cel, &texture)) return;
    ScreenPoint points[4];
    quad_points(target, quad, points);
    raster_draw_texture_quad(target, texture, points);
}

template <class Pixel>
void canvas_draw_flat_quad(const DrawTarget& target, uint32_t shade_index, const ScreenQuad& quad) {
    if (target.rows == nullptr || target.shade == nullptr) return;
    // A flat quad has one colour, so it is shaded once here and the fill gets the finished pixel.
    const Pixel pixel = target_shade<Pixel>(target)[shade_index & SHADE_INDEX_MASK<Pixel>];
    ScreenPoint points[4];
    quad_points(target, quad, points);
    raster_fill_flat_quad(target, points, pixel);
}

template <class Pixel>
void canvas_blit_cel_scaled(const DrawTarget& target, const CelControlBlock& cel, const ScreenQuad& quad) {
    RasterTexture<Pixel> texture;
    if (target.rows == nullptr || target.shade == nullptr || !cel_texture(cel, &texture)) return;
    const QuadCorner* c = quad.corner;
    // The fractions of the corners are dropped from the difference here and from the position
    // separately below. A mirrored quad gives a negative w or h and is dropped by the later test
    // for w <= 0 or h <= 0.
    int64_t w = (int64_t{c[1].x} - c[0].x) >> 16;
    int64_t h = (int64_t{c[2].y} - c[0].y) >> 16;
    if (w == 0 || h == 0) return;
    // Texels per screen pixel in 16.16, taken from the unclipped size so that clipping does not
    // change the scale: 64 texels over 32 pixels give 0x20000.
    const int64_t su = (int64_t{texture.width} << 16) / w;
    const int64_t sv = (int64_t{texture.height} << 16) / h;
    int64_t x = int64_t{c[0].x >> 16} + target.shake_x;
    int64_t y = int64_t{c[0].y >> 16} + target.shake_y;
    int64_t u0 = 0;
    int64_t v = 0;
    if (x < 0) {
        // Skips the texels of the hidden columns. With x = -8, w = 32 and su = 0x20000, u0 becomes
        // 16 texels, w becomes 24 and x becomes 0.
        u0 = -x * su;
        w += x;
        x = 0;
    }
    if (y < 0) {
        v = -y * sv;
        h += y;
        y = 0;
    }
    if (x + w > target.width) w = target.width - x;
    // The bottom limit is view_rows, not the full height of the target.
    if (y + h > target.view_rows) h = target.view_rows - y;
    if (w <= 0 || h <= 0) return;
    // Only the whole texel is kept, as each row starts its own count at 0. The vertical position v
    // keeps its fraction from row to row.
    u0 >>= 16;
    for (int64_t row = 0; row < h; ++row, ++y, v += sv) {
        const void* source = texel_address<Pixel>(texture.texels, static_cast<size_t>((v >> 16) * texture.width + u0));
        canvas_draw_scaled_row<Pixel>(target, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                      static_cast<int32_t>(su), static_cast<int32_t>(w), source);
    }
}

template <class Pixel>
void canvas_draw_scaled_row(const DrawTarget& target, int32_t x, int32_t y, int32_t step, int32_t count,
                            const void* source) {
    Pixel* destination = target_row<Pixel>(target, y) + x;
    const Pixel* shade = target_shade<Pixel>(target);
    // Position in the row in 16.16, relative to source. A step of 0x20000 reads texels 0, 2, 4; a
    // step of 0x8000 reads 0, 0, 1, 1.
    uint32_t a = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t texel = texel_load<Pixel>(source, a >> 16);
        // Advances before the transparency test, so a skipped texel still uses up its destination
        // pixel.
        a += static_cast<uint32_t>(step);
        if (texel != 0) destination[i] = shade[texel & SHADE_INDEX_MASK<Pixel>];
    }
}

// The template bodies are in this source file, so both pixel types must be instantiated here for
// callers elsewhere to link.
#define CEL_INSTANTIATE(Pixel)                                                                                 \
    template void canvas_draw_cel_quad<Pixel>(const DrawTarget&, const CelControlBlock&, const ScreenQuad&);   \
    template void canvas_draw_flat_quad<Pixel>(const DrawTarget&, uint32_t, const ScreenQuad&);                \
    template void canvas_blit_cel_scaled<Pixel>(const DrawTarget&, const CelControlBlock&, const ScreenQuad&); \
    template void canvas_draw_scaled_row<Pixel>(const DrawTarget&, int32_t, int32_t, int32_t, int32_t, const void*);

CEL_INSTANTIATE(uint16_t)
CEL_INSTANTIATE(uint8_t)

void canvas_draw_cel_quad(const CelControlBlock* cel, const ScreenQuad* quad) {
    DrawTarget target;
    if (cel == nullptr || quad == nullptr || !canvas_begin(&target)) return;
    if (canvas_is_16()) canvas_draw_cel_quad<uint16_t>(target, *cel, *quad);
    else canvas_draw_cel_quad<uint8_t>(target, *cel, *quad);
}

void canvas_draw_flat_quad(uint16_t colour, const ScreenQuad* quad) {
    if (quad == nullptr || canvas_pixels == nullptr) return;
    DrawTarget target = canvas_target();
    // Set on the local target only; current_shade_table is not assigned here, unlike in
    // canvas_begin.
    target.shade = shade_table_for(render_frame.flash_level, fog_level);
    // The colour's entry: itself in the 32768-entry tables, its palette
    // index in the 256-byte remap tables.
    if (canvas_is_16()) canvas_draw_flat_quad<uint16_t>(target, colour & 0x7FFFu, *quad);
    else canvas_draw_flat_quad<uint8_t>(target, palette_index(colour), *quad);
}

void cel_draw(const CelControlBlock* cel, const ScreenQuad* quad) {
    // The level stays 0 after the draw; callers that want fog use cel_draw_keep_shade.
    fog_level = 0;
    cel_draw_keep_shade(cel, quad);
}

void cel_draw_keep_shade(const CelControlBlock* cel, const ScreenQuad* quad) {
    if (cel == nullptr) return;
    CelControlBlock copy = *cel;
    cel_resolve(&copy, cel->pixels, cel->pixel_bytes, 0);
    canvas_draw_cel_quad(&copy, quad);
}

void cel_draw_lod(const CelControlBlock* const* versions, int count, const ScreenQuad* quad, const MixPair* mix) {
    draw_lod(versions, count, quad, mix);
}

// Differs from cel_draw_lod in two ways: it turns the fog off, and each version keeps its own mix
// word.
void cel_draw_lod_own_mix(const CelControlBlock* const* versions, int count, const ScreenQuad* quad) {
    fog_level = 0;
    draw_lod(versions, count, quad, nullptr);
}

void cel_draw_colour_strip(const ScreenQuad* quad, const MixPair* flag_source, const uint16_t* colours,
                           int32_t colour_count, int32_t index) {
    // Rounds down to an even start: index 5 takes colours 4 to 19 and so needs a colour_count of
    // at least 20.
    const int64_t first = index & ~1;
    if (colours == nullptr || index < 0 || first + CEL_STRIP_COLOURS > colour_count) return;
    CelControlBlock strip{};
    strip.flags = (flag_source ? flag_source->flags : 0) | STRIP_FLAGS;
    strip.mix = flag_source ? flag_source->mix : 0;
    strip.pixels = colours + first;
    // Exactly what cel_texture asks of a 16 x 1 texture: 32 bytes here, or 16 for the index strip
    // below. The strip skips cel_resolve, as its pixels already have the canvas's size.
    strip.pixel_bytes = CEL_STRIP_COLOURS * sizeof(uint16_t);
    // The 8-bit builds draw the colours' palette indices, from a strip of
    // their own: the caller's colours stay as they are.
    uint8_t indices[CEL_STRIP_COLOURS];
    if (!canvas_is_16()) {
        for (int i = 0; i < CEL_STRIP_COLOURS; ++i) indices[i] = palette_index(colours[first + i]);
        // Points into this function's stack, so strip must not be kept after the draw below.
        strip.pixels = indices;
        strip.pixel_bytes = sizeof indices;
    }
    strip.width = STRIP_LOG_COLUMNS;
    strip.height = 0;
    // An odd index differs from the even one before it only in this word and in columns; the 16
    // colours are the same.
    strip.format = (static_cast<uint32_t>(index & 1) << STRIP_ODD_FORMAT_SHIFT) | STRIP_FORMAT;
    strip.columns = (index & 1) ? STRIP_COLUMNS_ODD : STRIP_COLUMNS_EVEN;
    canvas_draw_cel_quad(&strip, quad);
}

void cel_draw_frame(const TileCel* tile, const QuadCorner& p0, const QuadCorner& p1, const QuadCorner& p2,
                    const QuadCorner& p3, int32_t frame) {
    fog_level = 0;
    const QuadCorner points[4] = {p0, p1, p2, p3};
    draw_tile_frame(tile, points, nullptr, frame);
}

// Leaves fog_level as the caller set it, unlike cel_draw_frame, and replaces the cel's mix word in
// the working copy.
void cel_draw_frame_mix(const TileCel* tile, const QuadCorner& p0, const QuadCorner& p1, const QuadCorner& p2,
                        const QuadCorner& p3, uint32_t mix, int32_t frame) {
    const QuadCorner points[4] = {p0, p1, p2, p3};
    draw_tile_frame(tile, points, &mix, frame);
}

void cel_draw_offset(const CelControlBlock* cel, const QuadCorner& p0, const QuadCorner& p1, const QuadCorner& p2,
                     const QuadCorner& p3, const void* pixels, uint32_t pixel_bytes, uint32_t offset) {
    fog_level = 0;
    if (cel == nullptr) return;
    CelControlBlock copy = *cel;
    // The format word still comes from cel although the pixels are the caller's, so it has to
    // describe them: without a wide copy, a wide-texture build accepts them only as 16-bit.
    cel_resolve(&copy, pixels, pixel_bytes, offset);
    const ScreenQuad quad = {{p0, p1, p2, p3}};
    canvas_draw_cel_quad(&copy, &quad);
}

// Expects log2 sizes in cel. A 16 x 16 cel on a 64 x 32 rectangle has a column step of 4 pixels (r
// = 2) and a row step of 2 (t = 1), so the level is 3 * 1 + 2 = 5. The stored steps are then
// divided by 4 and 2, which makes each of them one pixel.
int cel_map_quad(CelControlBlock* cel, const ScreenQuad& quad) {
    const QuadCorner* c = quad.corner;
    const int32_t log_columns = cel->width & 31;
    const int32_t log_rows = cel->height & 31;
    // Added as unsigned, so a corner near the 32-bit limit wraps instead of overflowing a signed
    // value.
    cel->x = static_cast<int32_t>(static_cast<uint32_t>(c[0].x) + HALF_PIXEL);
    cel->y = static_cast<int32_t>(static_cast<uint32_t>(c[0].y) + HALF_PIXEL);
    // Edge differences are taken in 64 bits, since two 32-bit corners can lie further apart than
    // 32 bits hold.
    const int64_t column_x = column_step(int64_t{c[1].x} - c[0].x, log_columns);
    const int64_t column_y = column_step(int64_t{c[1].y} - c[0].y, log_columns);
    const int64_t row_x = (int64_t{c[3].x} - c[0].x) >> log_rows;
    const int64_t row_y = (int64_t{c[3].y} - c[0].y) >> log_rows;
    // How the column step changes from the top row to the bottom row, per row.
    const int64_t second_x = (column_step(int64_t{c[2].x} - c[3].x, log_columns) - column_x) >> log_rows;
    // Zero for a parallelogram, whose top and bottom edges are equal. It is a change per column
    // and per row, so it is scaled down by both r and t.
    const int64_t second_y = (column_step(int64_t{c[2].y} - c[3].y, log_columns) - column_y) >> log_rows;
    const int r = magnification(length_approx(column_x, column_y), COLUMN_STEP_2, COLUMN_STEP_4);
    const int t = magnification(length_approx(row_x, row_y), ROW_STEP_2, ROW_STEP_4);
    cel->column_step_x = shift_signed(column_x, r);
    cel->column_step_y = shift_signed(column_y, r);
    cel->row_step_x = shift_signed(row_x, t);
    cel->row_step_y = shift_signed(row_y, t);
    cel->second_step_x = shift_signed(second_x, r + t);
    cel->second_step_y = shift_signed(second_y, r + t);
    return 3 * t + r;
}

void canvas_draw_sprite(const CelControlBlock* cel) {
    if (cel == nullptr || cel->sprite == nullptr || canvas_pixels == nullptr) return;
    // Takes the target as it comes: no shade table is chosen for the flash or fog, and no view
    // shake is added to the position here.
    const DrawTarget target = canvas_target();
    if (canvas_is_16()) canvas_blit_sprite<uint16_t>(target, cel->x >> 16, cel->y >> 16, *cel->sprite);
    else canvas_blit_sprite<uint8_t>(target, cel->x >> 16, cel->y >> 16, *cel->sprite);
}
