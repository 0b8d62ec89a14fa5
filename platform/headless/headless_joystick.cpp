/*
 * Keeps a table of virtual sticks that scripted events change and the joystick queries read, all
 * under one mutex. Plugging gives a socket new ranges, a fresh connection number and a rest
 * position; moves and buttons then overwrite that position in place. One index names the stick
 * being read, and pulling that stick out passes the index to another plugged one or to none.
 */
#include "platform/headless/headless_joystick.h"

#include <mutex>
#include <vector>

#include "platform/common/window/joystick_choice.h"

namespace plat {
namespace {

struct Stick {
    bool plugged = false;
    JoyCaps caps;
    JoyPos pos;
};

std::mutex stick_mutex;  // guards everything below
Stick sticks[SCRIPT_JOYSTICKS];
int stick_read = -1;       // the socket the game reads, -1 none
uint32_t connections = 0;  // sticks plugged in so far

bool in_range(int socket) { return socket >= 0 && socket < SCRIPT_JOYSTICKS; }

// The stick read after the one in socket gone was pulled out.
int next_stick(int gone) {
    std::vector<int64_t> numbers;
    std::vector<int> sockets;
    for (int s = 0; s < SCRIPT_JOYSTICKS; ++s) {
        if (!sticks[s].plugged) continue;
        numbers.push_back(sticks[s].caps.connection);
        sockets.push_back(s);
    }
    const int k = joystick_choose_next(numbers, sticks[gone].caps.connection);
    return k < 0 ? -1 : sockets[static_cast<size_t>(k)];
}

void unplug_locked(int socket) {
    if (!sticks[socket].plugged) return;
    // Cleared before the choice, so next_stick leaves this socket out; its caps stay, since the
    // choice needs the old connection number.
    sticks[socket].plugged = false;
    if (stick_read == socket) stick_read = next_stick(socket);
}

}  // namespace

void headless_joystick_plug(int socket, const JoyCaps& ranges) {
    if (!in_range(socket)) return;
    std::lock_guard<std::mutex> lock(stick_mutex);
    // If the stick being read sat here, reading passes to another plugged stick, and the new one
    // is read only when none is left.
    unplug_locked(socket);
    Stick& s = sticks[socket];
    s.plugged = true;
    s.caps = ranges;
    s.caps.connection = ++connections;
    // Adding half the span to the minimum avoids the overflow that summing both ends could give:
    // 0..65535 rests at 32767. The z axis rests at its lowest value.
    s.pos = JoyPos{ranges.x_min + (ranges.x_max - ranges.x_min) / 2, ranges.y_min + (ranges.y_max - ranges.y_min) / 2,
                   ranges.z_min, 0, s.caps.connection};
    if (stick_read < 0) stick_read = socket;
}

void headless_joystick_unplug(int socket) {
    if (!in_range(socket)) return;
    std::lock_guard<std::mutex> lock(stick_mutex);
    unplug_locked(socket);
}

void headless_joystick_move(int socket, uint32_t x, uint32_t y, bool with_z, uint32_t z) {
    if (!in_range(socket)) return;
    std::lock_guard<std::mutex> lock(stick_mutex);
    sticks[socket].pos.x = x;
    sticks[socket].pos.y = y;
    if (with_z) sticks[socket].pos.z = z;
}

void headless_joystick_buttons(int socket, uint32_t mask) {
    if (!in_range(socket)) return;
    std::lock_guard<std::mutex> lock(stick_mutex);
    sticks[socket].pos.buttons = mask;
}

bool headless_joystick_caps(JoyCaps* out) {
    std::lock_guard<std::mutex> lock(stick_mutex);
    if (stick_read < 0) return false;
    *out = sticks[stick_read].caps;
    return true;
}

bool headless_joystick_position(JoyPos* out) {
    std::lock_guard<std::mutex> lock(stick_mutex);
    if (stick_read < 0) return false;
    *out = sticks[stick_read].pos;
    return true;
}

}  // namespace plat
