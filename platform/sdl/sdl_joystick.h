// Joystick 1 of the SDL backend: SDL's joystick 0, opened at start, or
// the first plugged in while none is open; when it is pulled out, the next
// one present is opened (platform/common/window/joystick_choice.h). The
// window thread owns the device and keeps a copy of its state, which the
// other threads read.
#pragma once

#include <cstdint>

#include "platform/input.h"

namespace plat {

// SDL's signed axis value (-32768..32767) in the classic range 0..65535.
uint32_t joystick_axis_from_sdl(int value);
// Buttons as a bit mask, bit 0 = button 1 (buttons past 32 are dropped).
uint32_t joystick_button_bit(int button);

// Window thread.
void sdl_joystick_open_first();
void sdl_joystick_added(int device_index);
void sdl_joystick_removed(int instance_id);
void sdl_joystick_refresh();
void sdl_joystick_close();

// Tests: a virtual stick plugged in (its device index, -1 when SDL has no
// virtual sticks) and pulled out again, as a device would come and go.
int sdl_joystick_attach_for_test(int axes, int buttons);
bool sdl_joystick_detach_for_test(int device_index);

// Any thread: false when no joystick is open.
bool sdl_joystick_caps(JoyCaps* out);
bool sdl_joystick_position(JoyPos* out);

}  // namespace plat
