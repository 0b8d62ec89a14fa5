/*
 * Copies the canvas, build, clip, shade and shake state into one DrawTarget by value, so a setting
 * changed after the call does not reach a target already taken.
 */
#include "render/raster/draw_target.h"

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "render/colour/shade.h"
#include "render/frame/render_frame.h"
#include "render/raster/cliprect.h"

DrawTarget canvas_target() {
    DrawTarget target;
    target.rows = canvas_pixels != nullptr ? canvas_rows : nullptr;
    target.pitch = canvas_pitch;
    target.width = build->screen_width;
    target.height = build->screen_height;
    target.view_rows = build->view_rows;
    target.clip = cliprect_current();
    target.shade = current_shade_table;
    target.shake_x = render_frame.shake_x;
    target.shake_y = render_frame.shake_y;
    return target;
}
