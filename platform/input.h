// Input devices: the asynchronous key state by virtual key, the mouse
// position and buttons, and joystick 1.
#pragma once

#include <cstdint>

namespace plat {

// Virtual-key codes of the keys the game reads.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F11 = 0x7A;
// Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).

// Whether the key is down at this moment (any thread).
bool key_async_down(int vk);

// The screen the cursor moves on: the desktop the game was made for,
// whatever the display mode, the window's place and its size. The picture
// in the window stands for the whole of it, so the window's centre is the
// screen's centre. A display mode 400 rows tall had a screen of its own
// size.
constexpr int CURSOR_SCREEN_WIDTH = 640;
constexpr int CURSOR_SCREEN_HEIGHT = 480;
constexpr int CURSOR_SCREEN_HEIGHT_400 = 400;
// The cursor screen's height while a display mode of this height is set
// (0: none yet).
int cursor_screen_height(int display_height);

// The cursor in cursor-screen coordinates, within the screen. A dialog's
// window reports its own client coordinates instead.
void mouse_position(int* x, int* y);

// Puts the cursor at this place of the cursor screen (kept on it), at once
// for mouse_position; the real pointer follows into the window's picture
// at the same place while the window has the focus. Any thread.
void pointer_move_to(int x, int y);

// While on, the cursor is kept inside the program's window whenever the
// window has the focus, as a full-screen exclusive display kept it (the
// game turns it on while the mouse steers, since the cursor's place is its
// stick); losing the focus lets the cursor go until the focus comes back.
// Any thread; calls that change nothing cost nothing.
void pointer_confine(bool on);

// Joystick 1, with the value ranges of the classic multimedia joystick
// calls: axes report 0..65535 unless the caps say otherwise.
// Each stick connected gets a new connection number (from 1, counting
// every connection since the start), which its caps and its positions
// carry: a position of another number than the caps read belongs to
// another stick, with ranges of its own.
struct JoyCaps {
    uint32_t x_min = 0, x_max = 0;
    uint32_t y_min = 0, y_max = 0;
    uint32_t z_min = 0, z_max = 0;
    bool has_z = false;
    int buttons = 0;
    uint32_t connection = 0;
};
struct JoyPos {
    uint32_t x = 0, y = 0, z = 0;
    uint32_t buttons = 0;  // bit 0 = button 1
    uint32_t connection = 0;
};
// Both fail (return false, leaving *out as given) when no joystick exists.
bool joystick_caps(JoyCaps* out);
bool joystick_position(JoyPos* out);

// The key table shared by the backends: one row per key the platform
// knows, with its SDL scancode (the USB HID usage number), its virtual
// key, its PC set-1 scan code and the characters it types.
struct KeyInfo {
    const char* name;  // "Esc", "P", "Left", ... (the input script's names)
    int hid_usage;     // the SDL scancode value
    int vk;            // virtual key
    int scan;          // set-1 scan code (low seven bits used by the game)
    bool extended;     // the set-1 0xE0 prefix
    char ch;           // character typed without Shift (0 = none)
    char shifted_ch;   // with Shift
};
const KeyInfo* key_table(int* count);
const KeyInfo* key_find_by_name(const char* name);  // case-insensitive
const KeyInfo* key_find_by_hid_usage(int hid_usage);

}  // namespace plat
