/*
 * Derives the background colour and the sky's directions, projection constants and rotation afresh
 * on each call from the frame state, the build settings and the arguments.
 */
#include "render/sky/sky.h"

#include <algorithm>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/maths/mat.h"
#include "render/frame/render_frame.h"

namespace {

constexpr Fixed QUARTER = FIX_ONE / 4;
constexpr int FLASH_STEP = 4;
constexpr int RED_SHIFT = 10;
constexpr int GREEN_SHIFT = 5;

}  // namespace

uint16_t sky_colour() {
    const int flash = render_frame.flash_level;
    // The clamps keep each channel in its five bits, so none spills into its neighbour. Flash 5
    // and gray 3 give red 20 and green and blue 23, packed as 0x52F7.
    const int red = std::clamp(FLASH_STEP * flash, 0, SKY_COLOUR_MAX);
    const int green_blue = std::clamp(FLASH_STEP * flash + render_frame.gray_level, 0, SKY_COLOUR_MAX);
    return static_cast<uint16_t>(red << RED_SHIFT | green_blue << GREEN_SHIFT | green_blue);
}

void view_fill_background(int flag) {
    if (flag != 0) canvas_fill_view(sky_colour());
}

void sky_direction(Angle azimuth, Angle elevation, Vec3* out) {
    Fixed sin_a, cos_a, sin_e, cos_e;
    fix_sin_cos(azimuth, &sin_a, &cos_a);
    fix_sin_cos(elevation, &sin_e, &cos_e);
    out->x = fix_mul(fix_mul(cos_a, cos_e), SKY_SQRT2) * SKY_RADIUS_FACTOR;
    out->z = fix_mul(fix_mul(sin_a, cos_e), SKY_SQRT2) * SKY_RADIUS_FACTOR;
    // The raise goes on y alone, after scaling, so even a point on the horizon sits slightly above
    // zero.
    out->y = fix_mul(sin_e, SKY_SQRT2) * SKY_RADIUS_FACTOR + SKY_RAISE;
}

Fixed sky_focal_length() { return build->focal_length * FIX_ONE + QUARTER; }

Fixed sky_centre_x() { return build->projection_centre_x * FIX_ONE + QUARTER; }

Fixed sky_centre_y() { return build->projection_centre_y * FIX_ONE + QUARTER; }

void sky_view_matrix(Angle yaw, Angle pitch, Angle roll, Mat33* out) {
    mat33_from_angles(yaw, pitch, roll, out);
    // Transposing a rotation inverts it.
    mat33_transpose(out);
}
