// Where the picture sits in the window: the largest 4:3 rectangle that fits,
// centred, with black bars on the other sides. Every display mode is shown
// 4:3 (the shape of the monitors the game was made for), so a 320x200 mode
// gets taller pixels. Pure functions, shared by drawing and pointer mapping.
#pragma once

namespace plat {

constexpr int PICTURE_ASPECT_X = 4;
constexpr int PICTURE_ASPECT_Y = 3;

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The picture's rectangle in an area of this size (empty when the area is).
PictureRect letterbox_fit(int area_w, int area_h);

// A point of the area (window coordinates) as a pixel of the display mode,
// clamped to the picture. A mode or picture of no size gives (0, 0).
void letterbox_point_to_mode(const PictureRect& picture, int mode_w, int mode_h, int px, int py, int* x, int* y);

}  // namespace plat
