// The dashboard redraw request: the one value that two threads write (the
// window thread when the program comes back to the front, the game thread
// when a clip read stalls). The cockpit draws it
// (dashboard_redraw_if_requested, world/cockpit/hud.h).
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> dashboard_redraw_count;

// The dashboard is redrawn on the next two frames.
void dashboard_request_redraw();
