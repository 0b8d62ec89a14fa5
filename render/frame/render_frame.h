// The renderer's per-frame input: everything it reads of the game's state,
// in one record that the game main fills before it draws
// (game_fill_render_frame) and the drawers only read. Nothing in render/
// looks at the game world or the game main directly; code that draws
// outside the game main (tests, tools) sets these fields itself.
//
// The fog level of a single model or ground cell is not in here: the
// drawers set it per draw (fog_level, render/image/cel.h).
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct RenderFrame {
    // The hit flash, 0..7: above 0 every texel goes through flash table
    // 7 + level and the sky brightens; 0 none.
    int flash_level;
    // The brightness of the fades, 0..31: the sky's green and blue and the
    // fog colour (0, gray, gray) the shade tables fade to.
    int gray_level;
    // The view shake in pixels, added to the corners of cels and flat quads.
    int32_t shake_x;
    int32_t shake_y;
    // The eye: where the terrain renderer centres its levels.
    Vec3 viewer_position;
    // The ticks this frame measures: the sky billboards' animations step by them.
    int ticks;
    // The star field is shown (the "stars" option), and the yaw it is seen
    // at through an opening of the tunnel: the course's heading.
    int stars;
    Angle course_yaw;
};

// The frame being drawn (game thread); zero until the game fills it.
extern RenderFrame render_frame;
