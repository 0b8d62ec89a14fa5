/*
 * Picks the display pixel by display_rgb565 at each call: on RGB565, 0x7FFF becomes 0xFFDF.
 */
#include "engine/display/colour.h"

#include "engine/display/canvas.h"

uint16_t colour_to_display(uint16_t colour) { return display_rgb565 ? colour_to_565(colour) : colour; }
