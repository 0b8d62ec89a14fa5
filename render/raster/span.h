// The span drawers: one row of affinely mapped texels through the current
// shade table. Twenty per pixel kind: opaque and keyed (texel 0 left
// transparent) for each texture width 1, 2, 4, ..., 512; the row shift is a
// constant of each. The texels may begin at any address (render/raster/texel.h).
#pragma once

#include <cstdint>

constexpr int SPAN_WIDTH_COUNT = 10;   // log2 widths 0..9
constexpr int SPAN_MAX_LOG_WIDTH = 9;  // 512 texels

// Pixel i of count: texel = texels[((v >> 16) << log2 width) + (u >> 16)];
// then v += dv and u += du (the width-1 drawers never step u).
template <class Pixel>
using SpanDrawer = void (*)(Pixel* destination, int32_t count, uint32_t u, uint32_t v, const void* texels, int32_t du,
                            int32_t dv, const Pixel* shade);

// The drawer for a texture of 1 << log_width texels a row; null outside 0..9.
template <class Pixel>
SpanDrawer<Pixel> span_drawer(bool keyed, int log_width);

template <class Pixel, int LogWidth>
void span_opaque(Pixel* destination, int32_t count, uint32_t u, uint32_t v, const void* texels, int32_t du, int32_t dv,
                 const Pixel* shade);

template <class Pixel, int LogWidth>
void span_keyed(Pixel* destination, int32_t count, uint32_t u, uint32_t v, const void* texels, int32_t du, int32_t dv,
                const Pixel* shade);
