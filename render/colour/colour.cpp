/*
 * Turns a buffer of Colour555 values into the running build's pixels in place, as palette bytes or
 * as RGB565.
 */
#include "render/colour/colour.h"

#include <cstring>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "render/index8/index_convert.h"

void colour_convert_buffer(uint16_t* buffer, int32_t n) {
    if (build->pixel_bytes == PIXELS_8) colour_convert_buffer_8(buffer, n);
    else colour_convert_buffer_565(buffer, n);
}

void colour_convert_buffer_565(uint16_t* buffer, int32_t n) {
    if (!display_rgb565 || n <= 0) return;
    int32_t i = 0;
    for (; i + 1 < n; i += 2) {
        uint32_t pair;
        std::memcpy(&pair, buffer + i, 4);
        // Masking off bit 15 keeps the lower pixel's shift out of the upper one; 0x7FFF becomes
        // 0xFFDF.
        pair = ((pair & 0x7FE07FE0u) << 1) | (pair & 0x001F001Fu);
        std::memcpy(buffer + i, &pair, 4);
    }
    if (i < n) buffer[i] = colour_to_565(buffer[i]);
}
