#include "render/index8/index_convert.h"

#include "engine/maths/byte_order.h"
#include "render/index8/remap.h"

int cel_remap_to_display_palette(const uint8_t* palette, uint32_t palette_entries, uint8_t* pixels, uint32_t count) {
    if (palette == nullptr || pixels == nullptr) return 0;
    // Checked whole first, so a refused cel keeps its file bytes.
    for (uint32_t i = 0; i < count; ++i) {
        if (pixels[i] >= palette_entries) return 0;
    }
    for (uint32_t i = 0; i < count; ++i) pixels[i] = palette_index(load_le_u16(palette + 2 * uint32_t{pixels[i]}));
    return 1;
}

void cel_convert_to_index(uint8_t* pixels, uint32_t count) {
    if (pixels == nullptr) return;
    // Value i is read at 2i before byte i is written, so nothing unread is
    // overwritten.
    for (uint32_t i = 0; i < count; ++i) pixels[i] = palette_index(load_le_u16(pixels + 2 * i));
}

void colour_convert_buffer_8(uint16_t* buffer, int32_t n) {
    if (buffer == nullptr || n <= 0) return;
    cel_convert_to_index(reinterpret_cast<uint8_t*>(buffer), static_cast<uint32_t>(n));
}
