// The headless joysticks: the input script plugs sticks into its numbered
// sockets (0..SCRIPT_JOYSTICKS-1 here) and pulls them out. The game reads one of them, as the SDL
// backend opens one: the first plugged in while none is read, and, when
// the one read is pulled out, the next one present
// (platform/common/window/joystick_choice.h). Each stick plugged in is a
// new connection (numbered from 1), which its caps and positions carry.
// Any thread.
#pragma once

#include <cstdint>

#include "platform/headless/input_script.h"
#include "platform/input.h"

namespace plat {

// A new stick in the socket with these ranges (one there is pulled out
// first), at rest in the middle of its ranges.
void headless_joystick_plug(int socket, const JoyCaps& ranges);
void headless_joystick_unplug(int socket);
void headless_joystick_move(int socket, uint32_t x, uint32_t y, bool with_z, uint32_t z);
void headless_joystick_buttons(int socket, uint32_t mask);

// The stick the game reads; false while none is.
bool headless_joystick_caps(JoyCaps* out);
bool headless_joystick_position(JoyPos* out);

}  // namespace plat
