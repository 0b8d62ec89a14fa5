// Where the picture sits in the window: the largest 4:3 rectangle that fits,
// centred, with black bars on the other sides. Every display mode is shown
// 4:3 (the shape of the monitors the game was made for), so a 320x200 mode
// gets taller pixels. And how it is scaled there: sharp (the default), each
// axis first scaled by the nearest pixel to the largest whole multiple of
// the mode that fits, then only the last fraction smoothed up to the
// rectangle; or smooth, all the way. Pure functions, shared by drawing and
// pointer mapping.
#pragma once

namespace plat {

constexpr int PICTURE_ASPECT_X = 4;
constexpr int PICTURE_ASPECT_Y = 3;

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The picture's rectangle in an area of this size (empty when the area is).
PictureRect letterbox_fit(int area_w, int area_h);

// The whole multiples of a mode_w x mode_h picture, per axis, that the
// sharp scaling scales it to by the nearest pixel before it smooths the
// rest of the way to the picture's rectangle: the largest that fit in the
// rectangle, at least 1 (a rectangle smaller than the mode is only
// smoothed), and within the largest texture (max_w x max_h; 0 for no
// limit).
struct ScaleMultiples {
    int x = 1, y = 1;
};
ScaleMultiples sharp_scale_multiples(int mode_w, int mode_h, const PictureRect& picture, int max_w, int max_h);

enum class PictureScaling { Sharp, Smooth };

// The setting BL_SCALE: "sharp" (also unset or empty) or "smooth". Any
// other value gives sharp and clears *valid.
PictureScaling picture_scaling_from(const char* value, bool* valid);

// A point of the area (window coordinates) as a pixel of the display mode,
// clamped to the picture. A mode or picture of no size gives (0, 0).
void letterbox_point_to_mode(const PictureRect& picture, int mode_w, int mode_h, int px, int py, int* x, int* y);
// The other way: the first point of the area that shows a pixel of the
// mode (clamped to the mode), which letterbox_point_to_mode takes back to
// that pixel wherever the picture is at least the mode's size; the mode's
// middle pixel goes to the picture's middle.
void letterbox_mode_to_point(const PictureRect& picture, int mode_w, int mode_h, int x, int y, int* px, int* py);

}  // namespace plat
