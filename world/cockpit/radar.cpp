/*
 * Draws a map turned to the view by converting world offsets in x and z into fixed-point screen
 * positions. hud_heading_update sets the world centre and the heading's sine and cosine, and
 * radar_draw sets the screen centre before it plots the route and the own mark. radar_plot_blip
 * reads these shared values, so both must have run before other code adds blips. The sign of
 * radar_jam_counter decides whether those blips appear. On rails, radar_plot_path also leaves the
 * group window that radar_plot_path_blip tests.
 */
#include "world/cockpit/radar.h"

#include <algorithm>
#include <cstdlib>

#include "engine/build/build_settings.h"
#include "engine/frame/frame.h"
#include "engine/maths/rng.h"
#include "engine/maths/vec2.h"
#include "engine/script/var.h"
#include "render/draw2d/canvas_draw.h"
#include "render/tunnel/path.h"
#include "world/course/course.h"
#include "world/player/player.h"

Fixed radar_heading_sin = 0;
Fixed radar_heading_cos = 0;
RadarPoint radar_centre{};
RadarScreenPoint radar_screen_centre{};
int32_t radar_zoom = RADAR_ZOOM_INITIAL;
int32_t radar_jam_counter = 0;
int32_t radar_jam_on_mask = 0;
int32_t radar_jam_off_mask = 0;
int32_t radar_path_first = 0;
int32_t radar_path_end = 0;

namespace {

// The range has to reach the box corners at any heading. Corner (55, 45) lies about 71 from the
// centre, and the estimate in radar_plot_blip makes that at most about 79.5, just under 80.
// Enlarging the half box therefore means raising the range too.
constexpr RadarConstants RADAR_WIDE = {80 * FIX_ONE, 55 * FIX_ONE, 45 * FIX_ONE, true};
constexpr RadarConstants RADAR_NARROW = {40 * FIX_ONE, 28 * FIX_ONE, 23 * FIX_ONE, false};
constexpr Angle RADAR_TURN_BASE = -1024;  // the view direction points up
constexpr Fixed HALF_PIXEL = FIX_ONE / 2;

struct MarkPixel {
    int8_t dx;
    int8_t dy;
    uint16_t colour;
};

constexpr MarkPixel OWN_MARK_WIDE[] = {
    {0, -2, 0x6318}, {0, 1, 0x6318},  {0, 2, 0x6318}, {-1, 0, 0x6318}, {-2, 1, 0x6318}, {1, -2, 0x4210},
    {0, -1, 0x4210}, {1, -1, 0x4210}, {2, 0, 0x4210}, {-1, 1, 0x4210}, {2, 1, 0x4210},  {3, 1, 0x4210},
    {-2, 2, 0x4210}, {-1, 2, 0x4210}, {2, 2, 0x4210}, {3, 2, 0x4210},  {1, 2, 0x2108},  {1, 1, 0x2108},
    {0, 3, 0x4000},  {1, 3, 0x4000},  {0, 0, 0x7FE0}, {1, 0, 0x4200},
};

constexpr MarkPixel OWN_MARK_NARROW[] = {
    {0, 0, 0x6318},
    {0, -1, 0x6318},
    {-1, 1, 0x6318},
    {1, 1, 0x6318},
};

int32_t clamp_to_i32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The 2 x 2 or 3 x 3 pattern by the halves of the pixel the point falls
// in: full colour nearest the point, half and quarter brightness around.
void plot_shaded(RadarScreenPoint p, uint16_t c) {
    const int32_t x = p.x >> FIX_SHIFT, y = p.y >> FIX_SHIFT;
    // The shift above rounds down, so these low bits are the distance from the pixel's left or top
    // edge even for a negative coordinate.
    const bool right = (p.x & (FIX_ONE - 1)) >= HALF_PIXEL;
    const bool low = (p.y & (FIX_ONE - 1)) >= HALF_PIXEL;
    // The mask clears the lowest bit of each 5-bit channel, so the shift cannot push it into the
    // channel below: 0x7FFF gives 0x3DEF, then 0x1CE7 for the quarter.
    const uint16_t h = (c & RADAR_BLIP_HALF_MASK) >> 1;
    const uint16_t q = (h & RADAR_BLIP_HALF_MASK) >> 1;
    if (!right && !low) {
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) pixel_plot(x + dx, y + dy, c);
    } else if (right && !low) {
        for (int dy = 0; dy < 2; ++dy) {
            pixel_plot(x + 1, y + dy, c);
            pixel_plot(x, y + dy, h);
            pixel_plot(x + 2, y + dy, h);
        }
    } else if (!right && low) {
        for (int dx = 0; dx < 2; ++dx) {
            pixel_plot(x + dx, y + 1, c);
            pixel_plot(x + dx, y, h);
            pixel_plot(x + dx, y + 2, h);
        }
    } else {
        pixel_plot(x + 1, y + 1, c);
        pixel_plot(x + 1, y, h);
        pixel_plot(x, y + 1, h);
        pixel_plot(x + 2, y + 1, h);
        pixel_plot(x + 1, y + 2, h);
        pixel_plot(x, y, q);
        pixel_plot(x + 2, y, q);
        pixel_plot(x, y + 2, q);
        pixel_plot(x + 2, y + 2, q);
    }
}

void draw_own_mark() {
    const int32_t cx = radar_screen_centre.x >> FIX_SHIFT, cy = radar_screen_centre.y >> FIX_SHIFT;
    if (radar_constants().shaded_blips) {
        for (const MarkPixel& m : OWN_MARK_WIDE) pixel_plot(cx + m.dx, cy + m.dy, m.colour);
    } else {
        for (const MarkPixel& m : OWN_MARK_NARROW) pixel_plot(cx + m.dx, cy + m.dy, m.colour);
    }
}

// The counter skips 0, which would end the cycle: a spent clear period becomes a negative count
// and a spent jammed period a positive one. Ticks beyond the end of a period are dropped, not
// carried into the next.
void jamming_step(int32_t ticks) {
    if (radar_jam_counter > 0) {
        radar_jam_counter = clamp_to_i32(int64_t{radar_jam_counter} - ticks);
        // The mask picks random bits and is no upper limit as such: 63 gives jammed periods of 1
        // to 64 ticks, but 64 gives only 1 or 65.
        if (radar_jam_counter <= 0) radar_jam_counter = clamp_to_i32(-1 - int64_t{rng_next() & radar_jam_off_mask});
    } else if (radar_jam_counter < 0) {
        radar_jam_counter = clamp_to_i32(int64_t{radar_jam_counter} + ticks);
        if (radar_jam_counter >= 0) radar_jam_counter = clamp_to_i32(int64_t{rng_next() & radar_jam_on_mask} + 1);
    }
}

}  // namespace

RadarConstants radar_constants() { return build->screen_width >= 640 ? RADAR_WIDE : RADAR_NARROW; }

void radar_reset() {
    // The same pair hud_heading_update computes for a view along +z, so a point ahead gets a
    // negative screen y and plots above the centre.
    radar_heading_sin = -FIX_ONE;
    radar_heading_cos = 0;
    radar_centre = {};
    radar_screen_centre = {};
    radar_zoom = RADAR_ZOOM_INITIAL;
    radar_jam_counter = radar_jam_on_mask = radar_jam_off_mask = 0;
    radar_path_first = radar_path_end = 0;
}

void hud_heading_update() {
    if (player_in_rail_flight()) {
        radar_centre = {rail_position.x, rail_position.z};
    } else {
        radar_centre = {player_position.x, player_position.z};
    }
    Fixed length;
    Angle a;
    // With z passed first, the angle is 0 along +z and grows towards +x. The length is not used.
    vec2_to_polar(Vec2{view_forward.z, view_forward.x}, &length, &a);
    fix_sin_cos(RADAR_TURN_BASE - a, &radar_heading_sin, &radar_heading_cos);
}

int32_t radar_set_zoom(int32_t z) {
    if (z >= 0 && z <= RADAR_ZOOM_MAX) radar_zoom = z;
    return radar_zoom;
}

bool radar_plot_blip(const Vec3& point, uint16_t colour) {
    if (radar_jam_counter < 0) return false;
    const RadarConstants k = radar_constants();
    // Range-tested before anything is narrowed to 32 bits: a far object's
    // zoomed offset would not fit.
    const int64_t a = (int64_t{point.z} - radar_centre.z) * (int64_t{1} << radar_zoom);
    const int64_t b = (int64_t{point.x} - radar_centre.x) * (int64_t{1} << radar_zoom);
    const int64_t abs_a = std::llabs(a), abs_b = std::llabs(b);
    // This equals the larger offset plus half the smaller, an estimate of the distance that needs
    // no root: 3 and 4 give 5.5 instead of 5. It is never below the larger offset, so whatever
    // passes also fits the narrowing casts that follow.
    if (abs_a + abs_b - (std::min(abs_a, abs_b) >> 1) > k.range) return false;
    const Fixed za = static_cast<Fixed>(a), zb = static_cast<Fixed>(b);
    // Facing +z (sine -1, cosine 0) this gives sy = -za and sx = zb: ahead is up and +x is right.
    const Fixed sy = fix_mul(radar_heading_sin, za) + fix_mul(radar_heading_cos, zb);
    // A point exactly on the box edge is rejected, here and for the width.
    if (std::abs(sy) >= k.half_height) return false;
    const Fixed sx = fix_mul(radar_heading_cos, za) - fix_mul(radar_heading_sin, zb);
    if (std::abs(sx) >= k.half_width) return false;
    const RadarScreenPoint p = {radar_screen_centre.x + sx, radar_screen_centre.y + sy};
    if (k.shaded_blips) {
        plot_shaded(p, colour);
    } else {
        pixel_plot(p.x >> FIX_SHIFT, p.y >> FIX_SHIFT, colour);
    }
    return true;
}

void radar_plot_path() {
    const int32_t g = path_current_section() / RADAR_PATH_GROUP_SECTIONS;
    // From section 100, g is 12 and the window is groups 2 to 22, that is sections 16 to 176 in
    // steps of 8. The shift leaves out an incomplete last group, so a path of 100 sections stops
    // at group 11.
    radar_path_first = std::max(g - RADAR_PATH_GROUPS_BEHIND, 0);
    radar_path_end =
        static_cast<int32_t>(std::min<int64_t>(int64_t{g} + RADAR_PATH_GROUPS_AHEAD, path_section_count() >> 3));
    for (int32_t j = radar_path_first; j < radar_path_end; ++j) {
        Vec3 p;
        const int32_t section = j * RADAR_PATH_GROUP_SECTIONS;
        if (path_ring_point(section, RADAR_PATH_RING_POINT_A, &p)) radar_plot_blip(p, RADAR_PATH_COLOUR);
        if (path_ring_point(section, RADAR_PATH_RING_POINT_B, &p)) radar_plot_blip(p, RADAR_PATH_COLOUR);
    }
}

// Tests against the window of the latest radar_plot_path call. After radar_reset that window is
// empty and no section passes.
bool radar_plot_path_blip(const Vec3& point, uint16_t colour, int32_t section) {
    const int32_t group = section / RADAR_PATH_GROUP_SECTIONS;
    if (group < radar_path_first || group >= radar_path_end) return false;
    return radar_plot_blip(point, colour);
}

void radar_plot_course() {
    if (!course_current) return;
    // The window can reach past a short course, since it starts as 1 to 25 whatever the length, so
    // both ends are clamped to the edge count.
    const int32_t end = std::clamp<int32_t>(course_window_end, 0, static_cast<int32_t>(course_current->count));
    for (int32_t i = std::clamp<int32_t>(course_window_first, 0, end); i < end; ++i) {
        radar_plot_blip(course_current->edges[i].first, course_edge_colour);
        radar_plot_blip(course_current->edges[i].second, course_edge_colour);
    }
}

void radar_draw(Fixed x, Fixed y) {
    const RadarConstants k = radar_constants();
    // The route and the own mark show even while the radar is jammed.
    const int32_t saved = radar_jam_counter;
    radar_jam_counter = 0;
    radar_screen_centre = {x + k.half_width, y + k.half_height};
    if (player_in_rail_flight()) {
        radar_plot_path();
    } else {
        radar_plot_course();
    }
    draw_own_mark();
    radar_jam_counter = saved;
    // Must follow the restore above, which would otherwise overwrite the counter a new request has
    // just set.
    radar_set_jamming(var_get(VAR_RADAR_JAM));
    jamming_step(frame_ticks);
}

void radar_set_jamming(int32_t request) {
    if (request == 0) return;
    if (request > 0) {
        radar_jam_on_mask = request;
        // A single positive request is thus enough for a full cycle: 63 gives 64 clear ticks, then
        // 1 to 64 jammed ones.
        if (radar_jam_off_mask == 0) radar_jam_off_mask = request;
    } else {
        // A script may write any value: -INT32_MIN keeps its bits.
        radar_jam_off_mask = static_cast<int32_t>(0u - static_cast<uint32_t>(request));
    }
    radar_jam_counter = clamp_to_i32(int64_t{radar_jam_on_mask} + 1);
    // Left in place, the request would refill the clear period on each radar_draw.
    var_set(VAR_RADAR_JAM, 0);
}

bool radar_is_visible() { return radar_jam_counter >= 0; }
