// The input devices: keyboard, mouse and joystick turned into press and
// release tick counters and three smoothed control axes, once a tick; and
// the J, K and M keys that switch the device during play. What the game
// makes of the counters and axes (the player's steering) is the game's
// tick work, not this module's.
#pragma once

#include <cstdint>

// KeyStateTable bits (the window procedure's table, engine/flags/shell_flags.h,
// written and read through engine/input/key_state.h), by the low seven
// bits of the set-1 scan code.
constexpr uint8_t KEY_HELD = 0x01;
constexpr uint8_t KEY_NEW_PRESS = 0x02;
constexpr int KEY_SCAN_ESC = 0x01;
constexpr int KEY_SCAN_ENTER = 0x1C;
constexpr int KEY_SCAN_P = 0x19;

// The bits of mouse_buttons.
constexpr uint32_t MOUSE_BUTTON_LEFT = 1;
constexpr uint32_t MOUSE_BUTTON_RIGHT = 2;

// The device readings of one tick: the timer thread takes one each tick
// (engine/tick/timer.h) and the tick's work reads the devices from it, so
// every reading of a tick is of the same moment.
struct TickSample {
    int32_t mouse_x, mouse_y;      // screen position of the cursor
    uint32_t pointer_centrings;    // how often the game had put it at the centre by then
    uint32_t mouse_buttons;        // MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT
    uint32_t joy_x, joy_y, joy_z;  // joystick 1 position
    uint32_t joy_buttons;
    uint32_t joy_connection;  // which stick the position is of
    bool joy_ok;              // the position could be read
    uint8_t keys_down[32];    // bit per virtual key
};

enum ControlDevice : int {
    CONTROL_KEYBOARD = 0,
    CONTROL_MOUSE = 1,
    CONTROL_JOYSTICK = 2,
};

constexpr int CONTROL_COUNTERS = 12;
constexpr int AXIS_MIN = -256;
constexpr int AXIS_MAX = 255;

enum ControlIndex : int {
    CONTROL_FIRE = 0,
    CONTROL_MISSILE = 1,
    CONTROL_BOOST = 2,
    CONTROL_STUNT_UP = 6,
    CONTROL_STUNT_DOWN = 7,
    CONTROL_ROLL_RIGHT = 8,
    CONTROL_ROLL_LEFT = 9,
    CONTROL_PAUSE = 10,
    CONTROL_ESCAPE = 11,
};

struct ControlAxes {
    int32_t x, x_change;
    int32_t y, y_change;
    int32_t throttle, throttle_change;
};

struct KeyRamp {
    int32_t last_step;
    int32_t max_step;
    int32_t value;
    int32_t minimum;
    int32_t maximum;
};

extern int control_device;
extern int32_t control_counters[CONTROL_COUNTERS];
extern ControlAxes control_axes;
extern KeyRamp key_ramp_x;
extern KeyRamp key_ramp_y;
extern int32_t mouse_x, mouse_y, mouse_centre_row;
extern int32_t joystick_x, joystick_y, joystick_throttle;
extern uint32_t joystick_buttons;

// Takes the devices' readings as they are now (any thread).
void input_sample_devices(TickSample* out);
bool tick_sample_key_down(const TickSample& sample, int vk);

void mouse_init();
void joystick_init();
void mouse_read(const TickSample& sample);
void joystick_read(const TickSample& sample);
// The key as it is now (outside the tick, whose keys are in its sample).
int key_is_down(int vk);
void input_reset();
// Reads the chosen device as it is now (the start of a mission).
void input_read_devices();
// The tick's device work, from the tick's sample: reads the chosen device,
// updates the counters and axes.
void input_tick(const TickSample& sample);
void input_poll_device(const TickSample& sample);
void input_update_controls(const TickSample& sample);
void key_counter_update(int32_t* counter, bool down);
int32_t axis_smooth(int32_t raw, int32_t* axis, int32_t* change);
int32_t axis_ramp_spring(bool negative_down, bool positive_down, KeyRamp* ramp);
int32_t axis_ramp_hold(bool negative_down, bool positive_down, KeyRamp* ramp);
int32_t input_axis(int n);
void input_set_device(int device);
// J, K, M and V typed: switches the device (J, K, M) and answers the
// message to show; null for any other character.
const char* input_handle_mode_keys();
// The cursor is its stick while the mouse steers: it is kept in the window
// while the mouse is the device and the game plays, and let go in the
// pause, in every other state and for the other devices. The stick starts
// centred: the cursor is put at the centre of the screen (and the mouse
// reads centred, also in the samples taken before) when play starts with
// the mouse, when the mouse is switched on in play and when the window has
// come back to the front while the mouse steers. Game thread, at each of
// the timer's drain points, before the queued ticks run.
void input_update_pointer();
// Window thread: the window has come back to the front (WM_ACTIVATEAPP).
void input_note_window_in_front();
// Lets the cursor go for good (the end of the program).
void input_release_pointer();
