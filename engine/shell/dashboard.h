// The dashboard redraw request: the one value that two threads write.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> dashboard_redraw_count;

// The dashboard is redrawn on the next two frames.
void dashboard_request_redraw();
// Draws the dashboard if a redraw is pending and counts the request down.
void dashboard_redraw_if_requested();
