/*
 * Counts pending dashboard draws in an atomic: a request sets 2 and each draw takes one off, so a
 * request arriving mid-draw still leaves one.
 */
#include "engine/shell/dashboard.h"

#include "pending/pending.h"
#include "world/cockpit/hud.h"

std::atomic<int32_t> dashboard_redraw_count{0};

namespace {
constexpr int32_t DASHBOARD_REDRAW_FRAMES = 2;
}

void dashboard_request_redraw() { dashboard_redraw_count.exchange(DASHBOARD_REDRAW_FRAMES); }

void dashboard_redraw_if_requested() {
    if (dashboard_redraw_count.load() > 0) {
        hud_draw_dashboard();
        dashboard_redraw_count.fetch_sub(1);
    }
}
