// Where the cockpit puts things on the screen, by build: the 640-wide
// programs use one layout, the 320-wide ones another, every row counted
// from the top of the dashboard (the row below the 3-D view).
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"

struct ScreenBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t rows;
};

constexpr int STATUS_BARS = 3;

struct CockpitLayout {
    int32_t dashboard_top;
    ScreenBox monitor;   // MONITOR_BOX
    ScreenBox radar;     // RADAR_BOX
    int32_t radar_zoom;  // set by the cockpit before the radar draws
    int32_t bar_x;
    int32_t bar_y[STATUS_BARS];  // thrust, lasers, shields
    int32_t bar_rows;            // 6 or 3
    int32_t bar_max;             // longest bar: 88 or 44
    int32_t lamp_x;              // lamp 0's top-left corner
    int32_t lamp_y;
    int32_t lamp_step_x;  // to the right-hand column
    int32_t lamp_step_y;  // to the next row
    int32_t lamp_size;    // 6 or 3 pixels a side
    Fixed aim_x;          // AIM_POINT: the crosshair's centre
    Fixed aim_y;
    ScreenBox message;           // the message line's box
    ScreenBox number;            // the number field's box
    int32_t glyph_pitch;         // from one glyph cell to the next
    int32_t monitor_text_scale;  // monitor text offsets count this many pixels
};

// The running build's layout.
CockpitLayout cockpit_layout();
