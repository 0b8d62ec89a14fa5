#include "platform/sdl/letterbox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace plat {
namespace {

int map_axis(int p, int origin, int extent, int mode_extent) {
    if (extent <= 0 || mode_extent <= 0) return 0;
    const int64_t v = int64_t{p - origin} * mode_extent / extent;
    return static_cast<int>(std::clamp<int64_t>(v, 0, mode_extent - 1));
}

// The whole multiple of one axis: as many as fit, at least one, and no
// more than the texture limit allows.
int axis_multiple(int mode_extent, int picture_extent, int max_extent) {
    if (mode_extent <= 0) return 1;
    int n = std::max(picture_extent / mode_extent, 1);
    if (max_extent > 0) n = std::min(n, std::max(max_extent / mode_extent, 1));
    return n;
}

// The first point across the picture's extent that maps to mode pixel p
// (so the mode's middle is the picture's).
int unmap_axis(int p, int origin, int extent, int mode_extent) {
    if (extent <= 0 || mode_extent <= 0) return origin;
    const int64_t pixel = std::clamp(p, 0, mode_extent - 1);
    return origin + static_cast<int>((pixel * extent + mode_extent - 1) / mode_extent);
}

}  // namespace

ScaleMultiples sharp_scale_multiples(int mode_w, int mode_h, const PictureRect& picture, int max_w, int max_h) {
    return {axis_multiple(mode_w, picture.w, max_w), axis_multiple(mode_h, picture.h, max_h)};
}

PictureScaling picture_scaling_from(const char* value, bool* valid) {
    *valid = true;
    if (!value || !*value || std::strcmp(value, "sharp") == 0) return PictureScaling::Sharp;
    if (std::strcmp(value, "smooth") == 0) return PictureScaling::Smooth;
    *valid = false;
    return PictureScaling::Sharp;
}

PictureRect letterbox_fit(int area_w, int area_h) {
    PictureRect r;
    if (area_w <= 0 || area_h <= 0) return r;
    // 64-bit products: window sizes times the aspect terms stay exact.
    if (int64_t{area_w} * PICTURE_ASPECT_Y > int64_t{area_h} * PICTURE_ASPECT_X) {
        r.h = area_h;
        r.w = static_cast<int>(int64_t{area_h} * PICTURE_ASPECT_X / PICTURE_ASPECT_Y);
    } else {
        r.w = area_w;
        r.h = static_cast<int>(int64_t{area_w} * PICTURE_ASPECT_Y / PICTURE_ASPECT_X);
    }
    r.x = (area_w - r.w) / 2;
    r.y = (area_h - r.h) / 2;
    return r;
}

void letterbox_point_to_mode(const PictureRect& picture, int mode_w, int mode_h, int px, int py, int* x, int* y) {
    *x = map_axis(px, picture.x, picture.w, mode_w);
    *y = map_axis(py, picture.y, picture.h, mode_h);
}

void letterbox_mode_to_point(const PictureRect& picture, int mode_w, int mode_h, int x, int y, int* px, int* py) {
    *px = unmap_axis(x, picture.x, picture.w, mode_w);
    *py = unmap_axis(y, picture.y, picture.h, mode_h);
}

}  // namespace plat
