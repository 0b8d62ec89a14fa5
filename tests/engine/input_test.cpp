#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/config/config.h"
#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/shell/window_proc.h"
#include "engine/tick/timer.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

TEST(KeyCounter, PressAndReleaseRunsOfTicks) {
    int32_t c = -1;  // after a release
    std::vector<int32_t> seen;
    for (bool down : {true, true, true, true, false, false}) {
        key_counter_update(&c, down);
        seen.push_back(c);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, -1, -2}));
    c = 0;  // after a reset, a key down on the first tick reads 1
    key_counter_update(&c, true);
    EXPECT_EQ(c, 1);
}

std::vector<int32_t> run_spring(KeyRamp* r, bool n, bool p, int ticks) {
    std::vector<int32_t> v;
    for (int i = 0; i < ticks; ++i) v.push_back(axis_ramp_spring(n, p, r));
    return v;
}

TEST(KeyRamp, SpringRampsToItsStopAndSpringsBack) {
    KeyRamp r = {0, 10, 0, AXIS_MIN, AXIS_MAX};
    const std::vector<int32_t> right = run_spring(&r, false, true, 40);
    EXPECT_EQ(right[0], 10);
    EXPECT_EQ(right[17], 180);
    EXPECT_EQ(right[18], 189);
    EXPECT_EQ(right[19], 197);
    EXPECT_EQ(right[20], 204);
    EXPECT_EQ(right[39], 251);
    EXPECT_EQ(axis_ramp_spring(false, true, &r), 251);
    EXPECT_EQ(r.last_step, 0);
    const std::vector<int32_t> back = run_spring(&r, false, false, 26);
    EXPECT_EQ(back[0], 241);
    EXPECT_EQ(back[24], 1);
    EXPECT_EQ(back[25], 0);
    KeyRamp l = {0, 10, 0, AXIS_MIN, AXIS_MAX};
    EXPECT_EQ(run_spring(&l, true, false, 60).back(), -253);
}

TEST(KeyRamp, HoldKeepsItsValueButSnapsNearZero) {
    KeyRamp r = {0, 5, 100, AXIS_MIN, AXIS_MAX};
    EXPECT_EQ(axis_ramp_hold(false, false, &r), 100);
    EXPECT_EQ(axis_ramp_hold(true, true, &r), 100);
    r.value = 4;
    EXPECT_EQ(axis_ramp_hold(false, false, &r), 0);
    r.value = 0;
    EXPECT_EQ(axis_ramp_hold(false, true, &r), 5);  // the step is clamped to 5
}

TEST(AxisSmooth, QuarterStepsTowardTheRawValue) {
    int32_t axis = 0, change = 0;
    EXPECT_EQ(axis_smooth(255, &axis, &change), 63);
    EXPECT_EQ(change, 63);
    EXPECT_EQ(axis_smooth(-256, &axis, &change), -16);  // (-256 + 189) / 4 truncates toward zero
    EXPECT_EQ(change, -79);
    EXPECT_EQ(input_axis(3), control_axes.x);
    EXPECT_EQ(input_axis(7), 0);
}

TickSample sample_with_keys(std::initializer_list<int> vks) {
    TickSample s{};
    for (int vk : vks) s.keys_down[vk >> 3] |= static_cast<uint8_t>(1u << (vk & 7));
    return s;
}

TEST(InputControls, SpaceWithAnArrowDrivesTheStuntAndFreezesTheAxes) {
    input_reset();
    control_device = CONTROL_KEYBOARD;
    control_axes.x = 40;
    control_axes.y = -12;
    input_update_controls(sample_with_keys({plat::VK_SPACE, plat::VK_UP}));
    EXPECT_EQ(control_counters[CONTROL_STUNT_UP], 1);
    EXPECT_EQ(control_counters[CONTROL_STUNT_DOWN], -1);
    EXPECT_EQ(control_axes.x, 40);
    EXPECT_EQ(control_axes.y, -12);
    input_update_controls(sample_with_keys({plat::VK_CONTROL, 'P'}));
    // A press after a release reads 0 on its first tick; P drives the pause.
    EXPECT_EQ(control_counters[CONTROL_FIRE], 0);
    EXPECT_EQ(control_counters[CONTROL_PAUSE], 0);
    input_update_controls(sample_with_keys({plat::VK_CONTROL, 'P'}));
    EXPECT_EQ(control_counters[CONTROL_FIRE], 1);
    EXPECT_EQ(control_counters[CONTROL_PAUSE], 1);
    EXPECT_EQ(control_counters[CONTROL_STUNT_UP], -2);  // released two ticks ago
    EXPECT_EQ(control_counters[3], 0);                  // 3-5 are never updated
}

TEST(InputControls, MouseButtonsAndPosition) {
    static ModeListEntry mode;
    mode = {640, 480, 16, 0, 640, 480, 0, 0};  // the end of the test changes it
    current_mode = &mode;
    mouse_init();
    EXPECT_EQ(mouse_centre_row, 240);
    input_reset();
    control_device = CONTROL_MOUSE;
    TickSample s{};
    s.mouse_x = 320;
    s.mouse_y = 240;
    s.mouse_buttons = MOUSE_BUTTON_RIGHT;
    input_poll_device(s);
    EXPECT_EQ(mouse_x, 0);
    EXPECT_EQ(mouse_y, 0);
    s.mouse_x = 0;
    s.mouse_y = 0;
    input_tick(s);
    EXPECT_EQ(mouse_x, -160);
    EXPECT_EQ(mouse_y, -240);
    EXPECT_EQ(control_counters[CONTROL_MISSILE], 1);
    EXPECT_EQ(control_counters[CONTROL_FIRE], -1);
    mode.display_height = 400;
    mouse_init();
    EXPECT_EQ(mouse_centre_row, 200);
}

// The devices as a tick samples them now.
TickSample sampled() {
    TickSample s;
    input_sample_devices(&s);
    return s;
}

struct JoyReading {
    int32_t x, y, throttle;
};

JoyReading read_joystick(const TickSample& s) {
    joystick_read(s);
    return {joystick_x, joystick_y, joystick_throttle};
}

void expect_reading(const JoyReading& got, const JoyReading& want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.throttle, want.throttle) << what;
}

TEST(InputControls, JoystickRangesThrottleAndMissingStick) {
    plat::headless::joystick_set(true, 65535, 65535, false, 0);
    joystick_init();
    TickSample s = sampled();
    ASSERT_TRUE(s.joy_ok);
    s.joy_x = 0;
    s.joy_y = 65535;
    s.joy_buttons = 5;
    joystick_read(s);
    EXPECT_EQ(joystick_x, AXIS_MIN);  // (0 - 32767) / 127 clamps
    EXPECT_EQ(joystick_y, AXIS_MAX);
    EXPECT_EQ(joystick_throttle, 255);  // no z axis: pulled back (normal speed)
    EXPECT_EQ(joystick_buttons, 5u);
    s.joy_x = 32767 + 127 * 10;
    joystick_read(s);
    EXPECT_EQ(joystick_x, 10);
    plat::headless::joystick_set(true, 65535, 65535, true, 511);
    joystick_init();  // z range 511: divisor 1
    s = sampled();
    s.joy_z = 300;
    joystick_read(s);
    EXPECT_EQ(joystick_throttle, 255);
    s.joy_z = 77;
    joystick_read(s);
    EXPECT_EQ(joystick_throttle, 77);
    s.joy_ok = false;  // no reading: centred, no buttons, throttle pulled back
    joystick_read(s);
    EXPECT_EQ(joystick_x, 0);
    EXPECT_EQ(joystick_buttons, 0u);
    EXPECT_EQ(joystick_throttle, 255);
    plat::headless::joystick_set(false, 0, 0, false, 0);
}

// A stick plugged in after the start is read by its own ranges from its
// first reading on; one pulled out reads centred; one plugged in again
// (other ranges) is a new stick, and a reading of the old one that comes
// after it is at rest.
TEST(InputJoystick, HotPlugTakesEachSticksOwnRanges) {
    constexpr JoyReading centred = {0, 0, 255};
    plat::headless::joystick_set(false, 0, 0, false, 0);
    joystick_init();  // nothing at the start
    expect_reading(read_joystick(sampled()), centred, "absent");

    plat::headless::joystick_set(true, 1000, 1000, false, 0);
    TickSample first = sampled();
    ASSERT_TRUE(first.joy_ok);
    expect_reading(read_joystick(first), centred, "arrived, at rest");
    first.joy_x = 1000;  // hard right, range 1000: divisor 1
    first.joy_y = 500 - 40;
    expect_reading(read_joystick(first), {255, -40, 255}, "arrived, moved");

    plat::headless::joystick_set(false, 0, 0, false, 0);
    expect_reading(read_joystick(sampled()), centred, "gone");

    plat::headless::joystick_set(true, 65535, 65535, true, 511);
    TickSample second = sampled();
    second.joy_x = 32767 + 127 * 10;  // range 65535: divisor 127
    second.joy_z = 77;
    expect_reading(read_joystick(second), {10, 0, 77}, "plugged in again");
    expect_reading(read_joystick(first), centred, "a reading of the stick that went");
    plat::headless::joystick_set(false, 0, 0, false, 0);
}

// Caps without a range (a maximum at the minimum) give no axis to read:
// the stick stays centred however it is moved.
TEST(InputJoystick, CapsWithoutARangeReadCentred) {
    plat::headless::joystick_set(true, 0, 0, false, 0);
    joystick_init();
    TickSample s = sampled();
    s.joy_x = 65535;
    s.joy_y = 40000;
    expect_reading(read_joystick(s), {0, 0, 255}, "no range");
    plat::headless::joystick_set(false, 0, 0, false, 0);
}

TEST(InputModeKeys, LettersSwitchTheDeviceAndRememberIt) {
    struct Case {
        uint32_t ch;
        int device;
        bool consumed;
    };
    const Case cases[] = {{'m', CONTROL_MOUSE, true},
                          {'J', CONTROL_JOYSTICK, true},
                          {'k', CONTROL_KEYBOARD, true},
                          {'v', CONTROL_KEYBOARD, true},
                          {'q', CONTROL_KEYBOARD, false}};
    for (const Case& c : cases) {
        typed_char = c.ch;
        input_handle_mode_keys();
        EXPECT_EQ(control_device, c.device) << char(c.ch);
        EXPECT_EQ(player_vars[PLAYER_VAR_SCRIPT_FIRST + 20], c.device) << char(c.ch);
        EXPECT_EQ(typed_char.load(), c.consumed ? 0u : c.ch) << char(c.ch);
    }
}

// The cursor is the mouse's stick: it is held in the window while the
// mouse steers the playing craft, at each drain of the timer's ticks, and
// let go in the pause, in the other states, for the other devices and at
// the end.
TEST(InputPointer, HeldWhileTheMouseSteersThePlayingCraft) {
    static const bool registered = plat::window_register_class("InputPointerTestClass", plat::window_default_proc);
    ASSERT_TRUE(registered);
    plat::Window* w = plat::window_create("InputPointerTestClass", "input pointer test", 640, 480);
    ASSERT_NE(w, nullptr);
    struct Case {
        int device;
        int state;
        bool held;
    };
    const Case cases[] = {
        {CONTROL_MOUSE, GAME_STATE_PLAYING, true},     {CONTROL_MOUSE, GAME_STATE_PAUSED, false},
        {CONTROL_MOUSE, GAME_STATE_PLAYING, true},     {CONTROL_KEYBOARD, GAME_STATE_PLAYING, false},
        {CONTROL_JOYSTICK, GAME_STATE_PLAYING, false}, {CONTROL_MOUSE, GAME_STATE_IDLE, false},
        {CONTROL_MOUSE, GAME_STATE_PLAYING, true},     {CONTROL_MOUSE, GAME_STATE_QUIT, false},
    };
    for (const Case& c : cases) {
        control_device = c.device;
        game_state = c.state;
        timer_drain_ticks();
        EXPECT_EQ(plat::headless::pointer_confined(), c.held) << c.device << " " << c.state;
    }
    game_state = GAME_STATE_PLAYING;
    control_device = CONTROL_MOUSE;
    input_update_pointer();
    input_release_pointer();
    EXPECT_FALSE(plat::headless::pointer_confined());
    control_device = CONTROL_KEYBOARD;
    game_state = GAME_STATE_NONE;
    plat::window_destroy(w);
}

// The mouse's stick starts centred: the cursor goes to the screen's centre
// when play starts with the mouse, when the mouse is switched on in play and
// when the window is back in front while the mouse steers; not when a pause
// ends by P, nor for the other devices or states. A sample taken before the
// move reads the mouse centred too.
TEST(InputPointer, PutAtTheCentreWhenTheMouseStartsSteering) {
    static ModeListEntry mode;
    mode = {640, 480, 16, 0, 640, 480, 0, 0};
    current_mode = &mode;
    mouse_init();
    game_state = GAME_STATE_LOADING;
    player_vars[PLAYER_VAR_SCRIPT_FIRST + 20] = CONTROL_MOUSE;
    input_reset();
    struct Step {
        const char* what;
        int device;
        int state;
        bool in_front;
        bool centred;
    } steps[] = {
        {"loading", CONTROL_MOUSE, GAME_STATE_LOADING, false, false},
        {"play starts", CONTROL_MOUSE, GAME_STATE_PLAYING, false, true},
        {"playing on", CONTROL_MOUSE, GAME_STATE_PLAYING, false, false},
        {"paused", CONTROL_MOUSE, GAME_STATE_PAUSED, false, false},
        {"the pause over", CONTROL_MOUSE, GAME_STATE_PLAYING, false, false},
        {"in front again", CONTROL_MOUSE, GAME_STATE_PLAYING, true, true},
        {"the keyboard", CONTROL_KEYBOARD, GAME_STATE_PLAYING, false, false},
        {"the keyboard, in front again", CONTROL_KEYBOARD, GAME_STATE_PLAYING, true, false},
        {"the mouse switched on", CONTROL_MOUSE, GAME_STATE_PLAYING, false, true},
        {"in front again, paused", CONTROL_MOUSE, GAME_STATE_PAUSED, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        plat::pointer_move_to(5, 7);
        const TickSample before = sampled();
        control_axes.x = 100;
        control_device = s.device;
        game_state = s.state;
        if (s.in_front) game_window_proc(nullptr, plat::WM_ACTIVATEAPP, 1, 0);
        timer_drain_ticks();
        const TickSample after = sampled();
        EXPECT_EQ(after.mouse_x, s.centred ? 320 : 5);
        EXPECT_EQ(after.mouse_y, s.centred ? 240 : 7);
        EXPECT_EQ(control_axes.x, s.centred ? 0 : 100);
        control_device = CONTROL_MOUSE;
        mouse_read(before);
        EXPECT_EQ(mouse_x, s.centred ? 0 : -157);
        mouse_read(after);
    }
    input_release_pointer();
    control_device = CONTROL_KEYBOARD;
    control_axes = ControlAxes{};
    game_state = GAME_STATE_NONE;
    player_vars[PLAYER_VAR_SCRIPT_FIRST + 20] = CONTROL_KEYBOARD;
}

}  // namespace
