/*
 * Chooses how a cel's sprite frames are converted: packed to palette indices in 8-bit builds,
 * otherwise passed through colour_to_display. A null cel or one without a sprite is left alone.
 */
#include "render/image/sprite_colour.h"

#include "engine/build/build_settings.h"
#include "engine/display/colour.h"
#include "render/draw2d/sprite.h"
#include "render/image/ccb.h"
#include "render/index8/remap.h"

void colour_convert_sprite(CelControlBlock* cel, uint32_t frame_count) {
    if (cel == nullptr || cel->sprite == nullptr) return;
    if (build->pixel_bytes == PIXELS_8) {
        colour_convert_sprite_8(cel, frame_count);
        return;
    }
    sprite_convert_pixels(cel->sprite, frame_count, colour_to_display);
}

void colour_convert_sprite_8(CelControlBlock* cel, uint32_t frame_count) {
    if (cel == nullptr || cel->sprite == nullptr) return;
    // palette_index drops bit 15, so colours that differ only there get the same index.
    sprite_pack_pixels(cel->sprite, frame_count, palette_index);
}
