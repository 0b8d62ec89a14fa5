// Controls of the headless backend for tests and tools: the virtual clock,
// the captured frames and the input script.
//
// Settings read at start-up: BL_FRAME_MS (virtual milliseconds a flip
// takes, default 33), BL_FRAMES (folder for PNG frames, frame_NNNNNN.png
// by flip index), BL_FRAME_EVERY (write the flips whose index is a
// multiple of N; default 1, every flip), BL_FRAME_HASHES (a file with one
// line "<flip index> <timer tick> <hash>" per flip), BL_INPUT (the input
// script). Their ranges and the script's cap: platform/headless/
// headless_settings.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

uint64_t clock_ms();
// Advances the virtual clock, delivering each period's scripted input and
// timer callback on the way (what sleep_ms and a flip do).
void advance_ms(int ms);

// Replaces the input script (text in the BL_INPUT format); false and a
// message on a parse error.
bool input_script_set(const std::string& text, std::string* error);

struct CapturedFrame {
    uint64_t index = 0;
    uint32_t tick = 0;
    uint64_t hash = 0;
    int width = 0, height = 0;
    std::vector<uint32_t> xrgb;  // the last flip's picture
};
// Connects or disconnects joystick 1 at once (as the script's events do).
void joystick_set(bool connected, uint32_t x_max, uint32_t y_max, bool has_z, uint32_t z_max);

uint64_t frames_presented();
CapturedFrame last_frame();
// The last picture of a dialog window (its index counts the dialog's
// pictures from 1).
CapturedFrame last_dialog_picture();

// The game window's state as the program left it: full screen (the
// start, unless BL_WINDOWED=1) or a window, toggled by Alt+Enter and F11;
// whether the cursor is confined (pointer_confine, and the window has the
// focus); whether the cursor is shown (cursor_show, shown at start).
bool window_fullscreen();
bool pointer_confined();
bool cursor_shown();

}  // namespace plat::headless
