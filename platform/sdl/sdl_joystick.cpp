/*
 * Keeps at most one joystick open and lets other threads read it without calling SDL. The window
 * thread opens, polls and closes the device and copies its abilities and latest position under
 * state_mutex; the caps and position queries read only that copy, so a reading is as fresh as the
 * last refresh. When the open stick is removed, another one present takes over, and a connection
 * number tells the two apart.
 */
#include "platform/sdl/sdl_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/common/window/joystick_choice.h"

namespace plat {
namespace {

constexpr int SDL_AXIS_OFFSET = 32768;
constexpr uint32_t JOY_AXIS_MAX = 65535;
constexpr int AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2;
constexpr int BUTTON_BITS = 32;

SDL_Joystick* joystick = nullptr;  // window thread only
SDL_JoystickID joystick_id = -1;
// Closing does not reset this, so a stick plugged in again gets a new number.
uint32_t connections = 0;  // sticks opened so far (window thread)

std::mutex state_mutex;  // guards the copy below
bool state_open = false;
JoyCaps state_caps;
JoyPos state_pos;

JoyPos read_position(SDL_Joystick* joy, bool has_z) {
    JoyPos pos;
    pos.x = joystick_axis_from_sdl(SDL_JoystickGetAxis(joy, AXIS_X));
    pos.y = joystick_axis_from_sdl(SDL_JoystickGetAxis(joy, AXIS_Y));
    if (has_z) pos.z = joystick_axis_from_sdl(SDL_JoystickGetAxis(joy, AXIS_Z));
    const int buttons = std::min(SDL_JoystickNumButtons(joy), BUTTON_BITS);
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(joy, b)) pos.buttons |= joystick_button_bit(b);
    }
    return pos;
}

void open_device(int device_index) {
    SDL_Joystick* joy = SDL_JoystickOpen(device_index);
    if (!joy) return;
    const int axes = SDL_JoystickNumAxes(joy);
    joystick = joy;
    joystick_id = SDL_JoystickInstanceID(joy);
    JoyCaps caps{0, JOY_AXIS_MAX, 0, JOY_AXIS_MAX, 0, 0, false, 0, ++connections};
    // Axes count from 0, so Z needs at least three; with two, its range stays 0 to 0.
    if (axes > AXIS_Z) {
        caps.has_z = true;
        caps.z_max = JOY_AXIS_MAX;
    }
    caps.buttons = std::min(std::max(SDL_JoystickNumButtons(joy), 0), BUTTON_BITS);
    JoyPos pos = read_position(joy, caps.has_z);
    pos.connection = caps.connection;
    std::lock_guard<std::mutex> lock(state_mutex);
    state_open = true;
    state_caps = caps;
    state_pos = pos;
}

// The stick to read now the one read went: the next one present, in the
// order they were plugged in; one that does not open gives way to the next.
void open_next_after(SDL_JoystickID gone) {
    std::vector<int64_t> ids;
    std::vector<int> indices;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || id == gone) continue;
        ids.push_back(id);
        indices.push_back(i);
    }
    // A tried candidate leaves both lists, which keeps their places matched and ends the loop even
    // when no stick opens.
    while (!joystick && !ids.empty()) {
        const int k = joystick_choose_next(ids, gone);
        if (k < 0) return;
        open_device(indices[static_cast<size_t>(k)]);
        ids.erase(ids.begin() + k);
        indices.erase(indices.begin() + k);
    }
}

}  // namespace

uint32_t joystick_axis_from_sdl(int value) {
    // SDL's -32768 becomes 0, its centre 0 becomes 32768 and 32767 becomes 65535.
    return static_cast<uint32_t>(std::clamp(value + SDL_AXIS_OFFSET, 0, static_cast<int>(JOY_AXIS_MAX)));
}

// The range check also keeps the shift below 32, where it would be undefined; button 31 gives
// 0x80000000.
uint32_t joystick_button_bit(int button) { return button >= 0 && button < BUTTON_BITS ? uint32_t{1} << button : 0; }

void sdl_joystick_open_first() {
    if (!joystick && SDL_NumJoysticks() > 0) open_device(0);
}

// SDL gives a device index here but an instance id on removal. While a stick is open, a new one is
// ignored.
void sdl_joystick_added(int device_index) {
    if (!joystick) open_device(device_index);
}

void sdl_joystick_removed(int instance_id) {
    if (!joystick || instance_id != joystick_id) return;
    // Must come first: open_next_after tries sticks only while none is open.
    sdl_joystick_close();
    open_next_after(instance_id);
}

void sdl_joystick_refresh() {
    if (!joystick) return;
    bool has_z;
    uint32_t connection;
    {
        // Only the window thread writes this copy, so both values still hold after the lock is
        // released for the device read.
        std::lock_guard<std::mutex> lock(state_mutex);
        has_z = state_caps.has_z;
        connection = state_caps.connection;
    }
    JoyPos pos = read_position(joystick, has_z);
    pos.connection = connection;
    std::lock_guard<std::mutex> lock(state_mutex);
    state_pos = pos;
}

void sdl_joystick_close() {
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
    joystick_id = -1;
    std::lock_guard<std::mutex> lock(state_mutex);
    // The old caps and position stay behind, but both queries check this flag first.
    state_open = false;
}

int sdl_joystick_attach_for_test(int axes, int buttons) {
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
}

bool sdl_joystick_detach_for_test(int device_index) { return SDL_JoystickDetachVirtual(device_index) == 0; }

bool sdl_joystick_caps(JoyCaps* out) {
    std::lock_guard<std::mutex> lock(state_mutex);
    if (!state_open) return false;
    *out = state_caps;
    return true;
}

bool sdl_joystick_position(JoyPos* out) {
    std::lock_guard<std::mutex> lock(state_mutex);
    if (!state_open) return false;
    *out = state_pos;
    return true;
}

}  // namespace plat
