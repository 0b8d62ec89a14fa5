// The radar: a small top-down map in the cockpit's radar box, turned so
// that the view direction points up. It shows the route ahead, the own
// mark in its centre and a blip for every object that answers the radar
// message; while it is jammed the object blips (and the missile lock) go.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"
#include "engine/maths/vec3.h"

constexpr int32_t RADAR_ZOOM_MAX = 5;
constexpr int32_t RADAR_ZOOM_INITIAL = 3;
constexpr uint16_t RADAR_PATH_COLOUR = 0x294A;
constexpr int32_t RADAR_PATH_GROUP_SECTIONS = 8;
constexpr int32_t RADAR_PATH_GROUPS_BEHIND = 10;
constexpr int32_t RADAR_PATH_GROUPS_AHEAD = 11;  // the group after the last one shown
constexpr int RADAR_PATH_RING_POINT_A = 2;       // two opposite points of the ring
constexpr int RADAR_PATH_RING_POINT_B = 6;
constexpr uint16_t RADAR_BLIP_HALF_MASK = 0x7BDE;

// By build: the zoomed distance and the half box a point must lie within,
// and whether blips are shaded 2 x 2 / 3 x 3 patterns or single pixels.
struct RadarConstants {
    Fixed range;        // RADAR_RANGE
    Fixed half_width;   // RADAR_HALF_WIDTH
    Fixed half_height;  // RADAR_HALF_HEIGHT
    bool shaded_blips;
};
RadarConstants radar_constants();

struct RadarPoint {
    Fixed x;
    Fixed z;
};

struct RadarScreenPoint {
    Fixed x;
    Fixed y;
};

extern Fixed radar_heading_sin;
extern Fixed radar_heading_cos;
extern RadarPoint radar_centre;  // the world point in the middle
extern RadarScreenPoint radar_screen_centre;
extern int32_t radar_zoom;  // 0..5
// 0: never jammed; > 0: ticks of clear view left; < 0: jammed.
extern int32_t radar_jam_counter;
extern int32_t radar_jam_on_mask;
extern int32_t radar_jam_off_mask;
extern int32_t radar_path_first;  // rail route window, groups of 8 sections
extern int32_t radar_path_end;

// Back to the start: zoom 3, no jamming, heading straight up.
void radar_reset();

// Every playing frame: the centre and heading follow the view.
void hud_heading_update();
// z in 0..5 sets the zoom; returns the zoom.
int32_t radar_set_zoom(int32_t z);
// The route and the own mark with the box's top-left corner at (x, y),
// then the jamming cycle's step for this frame.
void radar_draw(Fixed x, Fixed y);
// True when the point lies on the radar and was drawn.
bool radar_plot_blip(const Vec3& point, uint16_t colour);
void radar_plot_path();
// The course's corridor edges in its window, two blips an edge.
void radar_plot_course();
// Only for sections whose group lies in the rail route window.
bool radar_plot_path_blip(const Vec3& point, uint16_t colour, int32_t section);
// 0 does nothing; > 0 sets the clear mask (and the jammed mask while that
// is 0); < 0 sets the jammed mask to -request. Restarts the cycle with a
// clear period and sets script variable 24 back to 0.
void radar_set_jamming(int32_t request);
bool radar_is_visible();
