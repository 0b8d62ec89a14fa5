// The clip rectangle: only its bottom is read (the sprite drawer and the
// star plot); the setters keep the other three for their callers.
#pragma once

#include <cstdint>

#include "render/raster/draw_target.h"

// The whole screen until first set.
ClipRect cliprect_current();

void canvas_set_clip(int32_t left, int32_t top, int32_t right, int32_t bottom);
void cliprect_set_origin(int32_t left, int32_t top);
void cliprect_set_width(int32_t width);
void cliprect_set_height(int32_t height);
// The view-centre offset, always (0, 0); returns 0.
int view_centre_offset(int32_t* x, int32_t* y);
