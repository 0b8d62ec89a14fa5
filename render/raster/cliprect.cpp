/*
 * Holds one clip rectangle with inclusive edges for the process. Until a setter runs, it is worked
 * out from the build's screen size at each call; after that the stored one is returned.
 */
#include "render/raster/cliprect.h"

#include "engine/build/build_settings.h"

namespace {

ClipRect clip_rect = {0, 0, 0, 0};
bool clip_rect_set = false;

// The first setter starts from the whole screen of the running build.
ClipRect& clip_for_update() {
    if (!clip_rect_set) {
        clip_rect = cliprect_current();
        clip_rect_set = true;
    }
    return clip_rect;
}

}  // namespace

ClipRect cliprect_current() {
    if (clip_rect_set) return clip_rect;
    return {0, build->screen_width - 1, 0, build->screen_height - 1};
}

void canvas_set_clip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    clip_rect = {left, right, top, bottom};
    clip_rect_set = true;
}

void cliprect_set_origin(int32_t left, int32_t top) {
    ClipRect& clip = clip_for_update();
    clip.left = left;
    clip.top = top;
}

void cliprect_set_width(int32_t width) {
    ClipRect& clip = clip_for_update();
    // Inclusive, so left 10 and width 20 give 29. Set the origin first: moving it later leaves the
    // right edge where it was.
    clip.right = static_cast<int32_t>(int64_t{clip.left} + width - 1);
}

void cliprect_set_height(int32_t height) {
    ClipRect& clip = clip_for_update();
    clip.bottom = static_cast<int32_t>(int64_t{clip.top} + height - 1);
}

int view_centre_offset(int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    return 0;
}
