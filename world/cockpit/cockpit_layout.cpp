#include "world/cockpit/cockpit_layout.h"

#include "engine/shell/build_settings.h"

namespace {

// Rows relative to the top of the dashboard.
constexpr CockpitLayout WIDE = {
    0,
    {444, 13, 128, 96},
    {264, 26, 112, 92},
    3,
    94,
    {64, 46, 28},
    6,
    88,
    216,
    42,
    16,
    10,
    6,
    320 * FIX_ONE,
    120 * FIX_ONE,
    {82, 94, 118, 14},
    {302, 128, 34, 14},
    12,
    2,
};

constexpr CockpitLayout NARROW = {
    0,
    {222, 6, 64, 48},
    {132, 13, 56, 46},
    2,
    47,
    {32, 23, 14},
    3,
    44,
    108,
    21,
    8,
    5,
    3,
    160 * FIX_ONE,
    60 * FIX_ONE,
    {41, 47, 59, 7},
    {151, 64, 17, 7},
    6,
    1,
};

}  // namespace

CockpitLayout cockpit_layout() {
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
