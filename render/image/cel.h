// Cel drawing: a CelControlBlock onto four 16.16 screen corners. An
// axis-aligned rectangle goes through the scaled row blit (texel 0 always
// transparent), any other quad through the rasteriser (texel 0 drawn for
// opaque cels). On the way: the shade table (flash, else fog), the view
// shake, and the working copies the wrappers make for their callers.
#pragma once

#include <cstdint>

#include "render/image/ccb.h"
#include "render/raster/draw_target.h"

struct QuadCorner {
    int32_t x;  // 16.16 screen pixels
    int32_t y;
};

// Corners in image order: top-left, top-right, bottom-right, bottom-left.
struct ScreenQuad {
    QuadCorner corner[4];
};
static_assert(sizeof(ScreenQuad) == 32);

// A square tile texture with frames one after another.
struct TileCel {
    const CelControlBlock* cel;
    const void* pixels;    // frame 0, as loaded (8-bit frames are widened)
    uint32_t pixel_bytes;  // bytes of all frames as loaded
    int32_t shift;         // log2 of the frame's side
    int32_t frame_shift;   // log2 of one frame's bytes as drawn
};

// A blend request copied into the working copy; no drawing reads it.
struct MixPair {
    uint32_t flags;
    uint32_t mix;
};

constexpr int CEL_LOD_VERSIONS = 9;
constexpr int CEL_STRIP_COLOURS = 16;

// The fog table used when no flash is shown (0..7).
extern int fog_level;

// --- drawing into a target (either pixel kind; target.shade chosen) -------

template <class Pixel>
void canvas_draw_cel_quad(const DrawTarget& target, const CelControlBlock& cel, const ScreenQuad& quad);
// shade_index: the colour's entry in the shade table (Colour555 & 0x7FFF,
// or a palette index).
template <class Pixel>
void canvas_draw_flat_quad(const DrawTarget& target, uint32_t shade_index, const ScreenQuad& quad);
template <class Pixel>
void canvas_blit_cel_scaled(const DrawTarget& target, const CelControlBlock& cel, const ScreenQuad& quad);
// source: the row's texels at any address.
template <class Pixel>
void canvas_draw_scaled_row(const DrawTarget& target, int32_t x, int32_t y, int32_t step, int32_t count,
                            const void* source);

// --- the game's entries (locked canvas; nothing while it is closed) --------

void canvas_draw_cel_quad(const CelControlBlock* cel, const ScreenQuad* quad);
void canvas_draw_flat_quad(uint16_t colour, const ScreenQuad* quad);

void cel_draw(const CelControlBlock* cel, const ScreenQuad* quad);
void cel_draw_keep_shade(const CelControlBlock* cel, const ScreenQuad* quad);
// versions[0 .. count - 1] by magnification level; a level beyond the
// last version draws the last one.
void cel_draw_lod(const CelControlBlock* const* versions, int count, const ScreenQuad* quad, const MixPair* mix);
void cel_draw_lod_own_mix(const CelControlBlock* const* versions, int count, const ScreenQuad* quad);
// 16 x 1 opaque strip of colours[index & ~1] ..; nothing when those 16
// are not all inside colours[0 .. colour_count - 1].
void cel_draw_colour_strip(const ScreenQuad* quad, const MixPair* flag_source, const uint16_t* colours,
                           int32_t colour_count, int32_t index);
// Points relative to the projection centre, y upward; nothing for a tile
// without a cel or a frame the tile does not hold.
void cel_draw_frame(const TileCel* tile, const QuadCorner& p0, const QuadCorner& p1, const QuadCorner& p2,
                    const QuadCorner& p3, int32_t frame);
void cel_draw_frame_mix(const TileCel* tile, const QuadCorner& p0, const QuadCorner& p1, const QuadCorner& p2,
                        const QuadCorner& p3, uint32_t mix, int32_t frame);
// Screen corners as they are; the pixels start offset bytes into a block
// of pixel_bytes.
void cel_draw_offset(const CelControlBlock* cel, const QuadCorner& p0, const QuadCorner& p1, const QuadCorner& p2,
                     const QuadCorner& p3, const void* pixels, uint32_t pixel_bytes, uint32_t offset);

// Writes the position and mapping deltas; returns the magnification
// level 0..8 (3 x rows + columns, each counting texels reaching 2 and 4
// pixels).
int cel_map_quad(CelControlBlock* cel, const ScreenQuad& quad);

// The cockpit pictures: the current frame of cel->sprite at the cel's
// position.
void canvas_draw_sprite(const CelControlBlock* cel);
