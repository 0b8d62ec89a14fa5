/*
 * Draws one row of texels through a shade table, with a loop compiled for each texture width and
 * both transparency modes. span_drawer picks one from two tables per pixel kind; the loops keep no
 * state between rows.
 */
#include "render/raster/span.h"

#include <utility>

#include "render/raster/draw_target.h"
#include "render/raster/texel.h"

namespace {

// One row loop for both kinds: Keyed leaves a raw texel of 0 transparent
// (0x8000 is black with the flag bit, drawn); only the shade-table index is
// masked.
template <class Pixel, int LogWidth, bool Keyed>
void span_row(Pixel* destination, int32_t count, uint32_t u, uint32_t v, const void* texels, int32_t du, int32_t dv,
              const Pixel* shade) {
    // Unsigned steps let negative ones wrap: u 0x18000 plus -0x8000 gives 0x10000. In a one-texel
    // row a stepped u would slide into later rows.
    const uint32_t step_u = LogWidth == 0 ? 0 : static_cast<uint32_t>(du);
    const uint32_t step_v = static_cast<uint32_t>(dv);
    for (int32_t i = 0; i < count; ++i) {
        // The index is not bounded here, so callers keep u and v inside the texture. With
        // eight-texel rows, v 0x28000 and u 0x50000 give 2 * 8 + 5 = 21.
        const uint32_t texel = texel_load<Pixel>(texels, ((v >> 16) << LogWidth) + (u >> 16));
        if (!Keyed || texel != 0) destination[i] = shade[texel & SHADE_INDEX_MASK<Pixel>];
        u += step_u;
        v += step_v;
    }
}

}  // namespace

template <class Pixel, int LogWidth>
void span_opaque(Pixel* destination, int32_t count, uint32_t u, uint32_t v, const void* texels, int32_t du, int32_t dv,
                 const Pixel* shade) {
    span_row<Pixel, LogWidth, false>(destination, count, u, v, texels, du, dv, shade);
}

template <class Pixel, int LogWidth>
void span_keyed(Pixel* destination, int32_t count, uint32_t u, uint32_t v, const void* texels, int32_t du, int32_t dv,
                const Pixel* shade) {
    span_row<Pixel, LogWidth, true>(destination, count, u, v, texels, du, dv, shade);
}

namespace {

template <class Pixel, int... LogWidths>
struct SpanTable {
    static constexpr SpanDrawer<Pixel> opaque[] = {&span_opaque<Pixel, LogWidths>...};
    static constexpr SpanDrawer<Pixel> keyed[] = {&span_keyed<Pixel, LogWidths>...};
};

// List position is the table index, so entry n must be log width n, up to SPAN_MAX_LOG_WIDTH.
template <class Pixel>
using SpanDrawers = SpanTable<Pixel, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9>;

}  // namespace

template <class Pixel>
SpanDrawer<Pixel> span_drawer(bool keyed, int log_width) {
    if (log_width < 0 || log_width > SPAN_MAX_LOG_WIDTH) return nullptr;
    return keyed ? SpanDrawers<Pixel>::keyed[log_width] : SpanDrawers<Pixel>::opaque[log_width];
}

template SpanDrawer<uint16_t> span_drawer<uint16_t>(bool, int);
template SpanDrawer<uint8_t> span_drawer<uint8_t>(bool, int);
