// Colour555 to the 16-bit display in bulk: buffers (a loaded sprite's
// frames: render/image/sprite_colour.h). The one colour's conversion is
// the display's (engine/display/colour.h).
// Everything is converted once, when it is loaded or through a shade
// table, never per pixel.
#pragma once

#include <cstdint>

#include "engine/display/colour.h"

// n Colour555 values to display pixels, in place; in the 8-bit builds to
// n palette-index bytes packed at the start of the buffer.
void colour_convert_buffer(uint16_t* buffer, int32_t n);
// On an RGB565 display, two pixels a word plus an odd last one; on 555
// nothing.
void colour_convert_buffer_565(uint16_t* buffer, int32_t n);
