/*
 * Keeps one table of screen places for wide screens and one for narrow, picks by screen width, and
 * moves the dashboard's rows down below the view.
 */
#include "world/cockpit/cockpit_layout.h"

#include "engine/build/build_settings.h"

namespace {

// Rows relative to the top of the dashboard.
constexpr CockpitLayout WIDE = {
    .dashboard_top = 0,
    .monitor = {.x = 444, .y = 13, .width = 128, .rows = 96},
    .radar = {.x = 264, .y = 26, .width = 112, .rows = 92},
    .radar_zoom = 3,
    .bar_x = 94,
    .bar_y = {64, 46, 28},
    .bar_rows = 6,
    .bar_max = 88,
    .lamp_x = 216,
    .lamp_y = 42,
    .lamp_step_x = 16,
    .lamp_step_y = 10,
    .lamp_size = 6,
    .aim_x = 320 * FIX_ONE,
    .aim_y = 120 * FIX_ONE,
    .message = {.x = 82, .y = 94, .width = 118, .rows = 14},
    .number = {.x = 302, .y = 128, .width = 34, .rows = 14},
    .glyph_pitch = 12,
    .monitor_text_scale = 2,
};

// Half of WIDE in every measure but two: the monitor's y, 13, is rounded down to 6, and radar_zoom
// goes from 3 to 2. A change to one table usually needs its match in the other.
constexpr CockpitLayout NARROW = {
    .dashboard_top = 0,
    .monitor = {.x = 222, .y = 6, .width = 64, .rows = 48},
    .radar = {.x = 132, .y = 13, .width = 56, .rows = 46},
    .radar_zoom = 2,
    .bar_x = 47,
    .bar_y = {32, 23, 14},
    .bar_rows = 3,
    .bar_max = 44,
    .lamp_x = 108,
    .lamp_y = 21,
    .lamp_step_x = 8,
    .lamp_step_y = 5,
    .lamp_size = 3,
    .aim_x = 160 * FIX_ONE,
    .aim_y = 60 * FIX_ONE,
    .message = {.x = 41, .y = 47, .width = 59, .rows = 7},
    .number = {.x = 151, .y = 64, .width = 17, .rows = 7},
    .glyph_pitch = 6,
    .monitor_text_scale = 1,
};

}  // namespace

CockpitLayout cockpit_layout() {
    // A copy, so the shift below never builds up in the tables. With view_rows at 200 the wide
    // monitor's y becomes 213. aim_y is not shifted, because the crosshair lies in the view and
    // counts from the screen's top.
    CockpitLayout layout = build->screen_width >= 640 ? WIDE : NARROW;
    const int32_t top = build->view_rows;
    layout.dashboard_top = top;
    layout.monitor.y += top;
    layout.radar.y += top;
    for (int32_t& y : layout.bar_y) y += top;
    layout.lamp_y += top;
    layout.message.y += top;
    layout.number.y += top;
    return layout;
}
