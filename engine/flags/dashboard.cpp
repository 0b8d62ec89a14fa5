/*
 * Sets the shared redraw count to two frames; a repeated request restarts it and does not add up.
 */
#include "engine/flags/dashboard.h"

std::atomic<int32_t> dashboard_redraw_count{0};

namespace {
constexpr int32_t DASHBOARD_REDRAW_FRAMES = 2;
}

void dashboard_request_redraw() { dashboard_redraw_count.exchange(DASHBOARD_REDRAW_FRAMES); }
