// A palette where every entry is a distinct 5-bit colour widened to 8 bits
// by bit replication, black at 0 and white at 255, and a map that sends
// each of those colours to its own index and every other colour to the
// nearest entry. Installed into palette_bytes and InverseColourMap.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/config/colors.h"

inline uint16_t exact_palette_colour(int i) {
    if (i == 255) return 0x7FFF;
    return static_cast<uint16_t>(i * 128 + (i * 37) % 128);
}

inline uint8_t widen5(int v) { return static_cast<uint8_t>(v << 3 | v >> 2); }

inline const std::vector<uint8_t>& exact_palette_map() {
    static const std::vector<uint8_t> map = [] {
        std::vector<uint8_t> m(INVERSE_COLOUR_MAP_BYTES);
        int rgb[256][3];
        for (int i = 0; i < 256; ++i) {
            const uint16_t c = exact_palette_colour(i);
            rgb[i][0] = c >> 10 & 31;
            rgb[i][1] = c >> 5 & 31;
            rgb[i][2] = c & 31;
        }
        for (int c = 0; c < INVERSE_COLOUR_MAP_BYTES; ++c) {
            const int r = c >> 10 & 31, g = c >> 5 & 31, b = c & 31;
            int best = 0, best_d = 1 << 30;
            for (int i = 0; i < 256; ++i) {
                const int dr = r - rgb[i][0], dg = g - rgb[i][1], db = b - rgb[i][2];
                const int d = dr * dr + dg * dg + db * db;
                if (d < best_d) best = i, best_d = d;
            }
            m[c] = static_cast<uint8_t>(best);
        }
        return m;
    }();
    return map;
}

inline void exact_palette_install() {
    for (int i = 0; i < 256; ++i) {
        const uint16_t c = exact_palette_colour(i);
        palette_bytes[3 * i] = widen5(c >> 10 & 31);
        palette_bytes[3 * i + 1] = widen5(c >> 5 & 31);
        palette_bytes[3 * i + 2] = widen5(c & 31);
    }
    std::memcpy(InverseColourMap, exact_palette_map().data(), INVERSE_COLOUR_MAP_BYTES);
}
