// A loaded cel's run-coded sprite turned into the display's pixels, in
// place, once after loading: it reads the cel control block and the
// sprite's frames, so it sits with the image loaders above the colour
// floor.
#pragma once

#include <cstdint>

struct CelControlBlock;

// Frames 0 .. frame_count - 1 of the cel's sprite to display pixels (8-bit
// builds: one-byte palette indices), in place, once after loading (frames
// sharing their data are converted once).
void colour_convert_sprite(CelControlBlock* cel, uint32_t frame_count);

// Frames 0 .. frame_count - 1 of the cel's sprite to one-byte pixels.
void colour_convert_sprite_8(CelControlBlock* cel, uint32_t frame_count);
