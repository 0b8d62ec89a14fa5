// The input devices, read once a tick into counters and axes.
#include "engine/input/input.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "engine/config/config.h"
#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "platform/input.h"

int control_device = CONTROL_KEYBOARD;
int32_t control_counters[CONTROL_COUNTERS] = {};
ControlAxes control_axes = {};
KeyRamp key_ramp_x = {.last_step = 0, .max_step = 10, .value = 0, .minimum = AXIS_MIN, .maximum = AXIS_MAX};
KeyRamp key_ramp_y = {.last_step = 0, .max_step = 5, .value = 0, .minimum = AXIS_MIN, .maximum = AXIS_MAX};
int32_t mouse_x = 0, mouse_y = 0, mouse_centre_row = 240;
int32_t joystick_x = 0, joystick_y = 0, joystick_throttle = 0;
uint32_t joystick_buttons = 0;

namespace {

// The middle of the cursor's screen, which the platform keeps 640 wide in
// every display mode (platform/input.h).
constexpr int MOUSE_CENTRE_COLUMN = 320;
constexpr int VIRTUAL_KEYS = 256;
constexpr int THROTTLE_MAX = 255;
constexpr int VAR_CONTROL_DEVICE = 20;
// A joystick's x and y ranges map onto the 512 steps of an axis, its z
// range onto the 256 of the throttle.
constexpr int JOY_AXIS_RANGE_SHIFT = 9;
constexpr int JOY_THROTTLE_RANGE_SHIFT = 8;
// The button bits that drive the counters.
constexpr uint32_t JOY_BUTTON_FIRE = 1u << 0;
constexpr uint32_t JOY_BUTTON_MISSILE = 1u << 1;
constexpr uint32_t JOY_BUTTON_BOOST = 1u << 2;

bool pointer_held = false;  // what the platform was last asked for

// What the pointer's last look saw (game thread): whether the game had
// played yet, and the device.
struct PointerWatch {
    bool played = false;
    int device = CONTROL_KEYBOARD;
};
PointerWatch pointer_watch;
// Counted on the game thread, read by the timer thread's samples.
std::atomic<uint32_t> pointer_centrings{0};
std::atomic<bool> window_in_front{false};  // set by the window thread

// The ranges of the stick whose caps were read last (game thread once the
// game runs: a stick that arrives later is taken at its first reading).
// Connection 0 is none.
struct JoyRanges {
    uint32_t connection = 0;
    int64_t x_min = 0, x_range = 0, y_min = 0, y_range = 0, z_min = 0;
    int64_t x_divisor = 1, y_divisor = 1, throttle_divisor = 0;
};
JoyRanges joy;

int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// A device range's divisor: the range shifted down, at least 1.
int64_t range_divisor(int64_t range, int shift) { return (range >> shift) ? (range >> shift) : 1; }

// A caps range; a maximum at or below the minimum (a broken driver's
// caps) is no range at all.
int64_t caps_range(uint32_t lo, uint32_t hi) { return hi > lo ? int64_t{hi} - lo : 0; }

JoyRanges ranges_from_caps(const plat::JoyCaps& caps) {
    JoyRanges r;
    r.connection = caps.connection;
    r.x_min = caps.x_min;
    r.y_min = caps.y_min;
    r.x_range = caps_range(caps.x_min, caps.x_max);
    r.y_range = caps_range(caps.y_min, caps.y_max);
    r.x_divisor = range_divisor(r.x_range, JOY_AXIS_RANGE_SHIFT);
    r.y_divisor = range_divisor(r.y_range, JOY_AXIS_RANGE_SHIFT);
    if (caps.has_z) {
        r.z_min = caps.z_min;
        r.throttle_divisor = range_divisor(caps_range(caps.z_min, caps.z_max), JOY_THROTTLE_RANGE_SHIFT);
    }
    return r;
}

// The ranges of the stick this connection is (a new stick, or one
// plugged in again): false while its caps cannot be read, or are already
// another stick's.
bool joystick_take_ranges(uint32_t connection) {
    if (connection != 0 && connection == joy.connection) return true;
    plat::JoyCaps caps;
    if (!plat::joystick_caps(&caps) || caps.connection != connection) return false;
    joy = ranges_from_caps(caps);
    return true;
}

// A stick at rest: centred, no buttons, and the throttle as a stick
// without one reads it, pulled back, so the craft keeps its normal speed
// instead of boosting.
void joystick_centre() {
    joystick_x = joystick_y = 0;
    joystick_throttle = THROTTLE_MAX;
    joystick_buttons = 0;
}

// One axis: its place from the range's middle, in divisor steps; an axis
// without a range stays in the middle.
int32_t joystick_axis(uint32_t position, int64_t min, int64_t range, int64_t divisor) {
    if (range == 0) return 0;
    return clamp((int64_t{position} - min - range / 2) / divisor, AXIS_MIN, AXIS_MAX);
}

// A key as the tick's sample has it.
bool down(const TickSample& s, int vk) { return tick_sample_key_down(s, vk); }

int32_t ramp_step(int32_t target, KeyRamp* r) {
    int32_t step = (target - r->value + 3) >> 3;
    if (step > r->max_step) step = r->max_step;
    if (step < -r->max_step) step = -r->max_step;
    r->value = clamp(int64_t{r->value} + step, r->minimum, r->maximum);
    if (abs32(step) <= 1 && abs32(r->value) < r->max_step) {
        r->value = 0;
        step = 0;
    }
    r->last_step = step;
    return r->value;
}

void update_counters(const TickSample& s, bool fire, bool missile, bool boost, bool up, bool dn, bool right,
                     bool left) {
    key_counter_update(&control_counters[CONTROL_FIRE], fire);
    key_counter_update(&control_counters[CONTROL_MISSILE], missile);
    key_counter_update(&control_counters[CONTROL_BOOST], boost);
    key_counter_update(&control_counters[CONTROL_STUNT_UP], up);
    key_counter_update(&control_counters[CONTROL_STUNT_DOWN], dn);
    key_counter_update(&control_counters[CONTROL_ROLL_RIGHT], right);
    key_counter_update(&control_counters[CONTROL_ROLL_LEFT], left);
    key_counter_update(&control_counters[CONTROL_PAUSE], down(s, plat::VK_PAUSE) || down(s, 'P'));
    key_counter_update(&control_counters[CONTROL_ESCAPE], down(s, plat::VK_ESCAPE));
}

void update_keyboard(const TickSample& s) {
    const bool space = down(s, plat::VK_SPACE);
    update_counters(s, down(s, plat::VK_CONTROL), down(s, plat::VK_MENU), down(s, plat::VK_SHIFT),
                    space && down(s, plat::VK_UP), space && down(s, plat::VK_DOWN), space && down(s, plat::VK_RIGHT),
                    space && down(s, plat::VK_LEFT));
    if (space) return;  // the arrows drive the stunts; the axes hold
    axis_smooth(axis_ramp_spring(down(s, plat::VK_LEFT), down(s, plat::VK_RIGHT), &key_ramp_x), &control_axes.x,
                &control_axes.x_change);
    axis_smooth(axis_ramp_hold(down(s, plat::VK_UP), down(s, plat::VK_DOWN), &key_ramp_y), &control_axes.y,
                &control_axes.y_change);
}

void update_mouse(const TickSample& s) {
    const uint32_t buttons = s.mouse_buttons;
    update_counters(s, buttons & MOUSE_BUTTON_LEFT, buttons & MOUSE_BUTTON_RIGHT, down(s, plat::VK_SHIFT),
                    down(s, plat::VK_UP), down(s, plat::VK_DOWN), down(s, plat::VK_RIGHT), down(s, plat::VK_LEFT));
    axis_smooth(mouse_x, &control_axes.x, &control_axes.x_change);
    axis_smooth(mouse_y, &control_axes.y, &control_axes.y_change);
}

void update_joystick(const TickSample& s) {
    update_counters(s, joystick_buttons & JOY_BUTTON_FIRE, joystick_buttons & JOY_BUTTON_MISSILE,
                    (joystick_buttons & JOY_BUTTON_BOOST) || down(s, plat::VK_SHIFT), down(s, plat::VK_UP),
                    down(s, plat::VK_DOWN), down(s, plat::VK_RIGHT), down(s, plat::VK_LEFT));
    axis_smooth(joystick_x, &control_axes.x, &control_axes.x_change);
    axis_smooth(joystick_y, &control_axes.y, &control_axes.y_change);
    axis_smooth(joystick_throttle, &control_axes.throttle, &control_axes.throttle_change);
}

constexpr int MODE_KEY_NO_DEVICE = -1;

struct ModeKey {
    char letter;
    int device;  // MODE_KEY_NO_DEVICE: no device change
    const char* message;
};

constexpr ModeKey MODE_KEYS[] = {
    {.letter = 'J', .device = CONTROL_JOYSTICK, .message = "JOYSTICK"},
    {.letter = 'K', .device = CONTROL_KEYBOARD, .message = "KEYBOARD"},
    {.letter = 'M', .device = CONTROL_MOUSE, .message = "MOUSE"},
    {.letter = 'V', .device = MODE_KEY_NO_DEVICE, .message = "VER 100F"},
};

}  // namespace

void input_sample_devices(TickSample* s) {
    std::memset(s, 0, sizeof *s);
    // Before the position: a sample that counts a centring reads the
    // pointer from there on.
    s->pointer_centrings = pointer_centrings.load();
    plat::mouse_position(&s->mouse_x, &s->mouse_y);
    s->mouse_buttons = mouse_buttons.load();
    plat::JoyPos pos;
    s->joy_ok = plat::joystick_position(&pos);
    if (s->joy_ok) {
        s->joy_x = pos.x;
        s->joy_y = pos.y;
        s->joy_z = pos.z;
        s->joy_buttons = pos.buttons;
        s->joy_connection = pos.connection;
    }
    for (int vk = 0; vk < VIRTUAL_KEYS; ++vk) {
        if (plat::key_async_down(vk)) s->keys_down[vk >> 3] |= static_cast<uint8_t>(1u << (vk & 7));
    }
}

bool tick_sample_key_down(const TickSample& sample, int vk) {
    if (vk < 0 || vk >= VIRTUAL_KEYS) return false;
    return (sample.keys_down[vk >> 3] >> (vk & 7)) & 1;
}

void mouse_init() {
    mouse_centre_row = current_mode && current_mode->display_height == 400 ? 200 : 240;
    mouse_x = mouse_y = 0;
    mouse_buttons.store(0);
}

void joystick_init() {
    plat::JoyCaps caps;
    joy = plat::joystick_caps(&caps) ? ranges_from_caps(caps) : JoyRanges{};
    joystick_x = joystick_y = joystick_throttle = 0;
    joystick_buttons = 0;
}

void mouse_read(const TickSample& s) {
    // Taken before the pointer was last put at the centre: it is there now.
    if (s.pointer_centrings != pointer_centrings.load()) {
        mouse_x = mouse_y = 0;
        return;
    }
    mouse_x = clamp((int64_t{s.mouse_x} - MOUSE_CENTRE_COLUMN) / 2, AXIS_MIN, AXIS_MAX);
    mouse_y = clamp(int64_t{s.mouse_y} - mouse_centre_row, AXIS_MIN, AXIS_MAX);
}

void joystick_read(const TickSample& s) {
    // No stick, or one whose ranges are not known yet: at rest.
    if (!s.joy_ok || !joystick_take_ranges(s.joy_connection)) {
        joystick_centre();
        return;
    }
    joystick_x = joystick_axis(s.joy_x, joy.x_min, joy.x_range, joy.x_divisor);
    joystick_y = joystick_axis(s.joy_y, joy.y_min, joy.y_range, joy.y_divisor);
    if (joy.throttle_divisor) {
        const int64_t z = std::max<int64_t>(int64_t{s.joy_z} - joy.z_min, 0);
        joystick_throttle = clamp(z / joy.throttle_divisor, 0, THROTTLE_MAX);
    } else {
        joystick_throttle = THROTTLE_MAX;
    }
    joystick_buttons = s.joy_buttons;
}

int key_is_down(int vk) { return plat::key_async_down(vk) ? 1 : 0; }

void input_reset() {
    for (int32_t& c : control_counters) c = 0;
    control_axes = ControlAxes{};
    control_device = config_script_var(VAR_CONTROL_DEVICE);
    pointer_watch = PointerWatch{.played = false, .device = control_device};
    window_in_front.store(false);
}

void input_read_devices() {
    // The keyboard has nothing to read here; the others read a sample of now.
    if (control_device != CONTROL_MOUSE && control_device != CONTROL_JOYSTICK) return;
    TickSample now;
    input_sample_devices(&now);
    input_poll_device(now);
}

void input_poll_device(const TickSample& sample) {
    if (control_device == CONTROL_MOUSE) mouse_read(sample);
    if (control_device == CONTROL_JOYSTICK) joystick_read(sample);
}

void input_update_controls(const TickSample& sample) {
    switch (control_device) {
        case CONTROL_KEYBOARD: update_keyboard(sample); break;
        case CONTROL_MOUSE: update_mouse(sample); break;
        case CONTROL_JOYSTICK: update_joystick(sample); break;
        default: break;
    }
}

void input_tick(const TickSample& sample) {
    input_poll_device(sample);
    input_update_controls(sample);
}

void key_counter_update(int32_t* counter, bool is_down) {
    if (is_down) {
        *counter = *counter < 0 ? 0 : *counter + 1;
    } else {
        *counter = *counter >= 0 ? -1 : *counter - 1;
    }
}

int32_t axis_smooth(int32_t raw, int32_t* axis, int32_t* change) {
    const int32_t updated = static_cast<int32_t>((int64_t{raw} + 3 * int64_t{*axis}) / 4);
    *change = updated - *axis;
    *axis = updated;
    return updated;
}

int32_t axis_ramp_spring(bool negative_down, bool positive_down, KeyRamp* ramp) {
    int32_t target;
    if (negative_down != positive_down) {
        target = negative_down ? ramp->minimum : ramp->maximum;
    } else if (abs32(ramp->value) >= ramp->max_step) {
        target = ramp->value < 0 ? ramp->maximum : ramp->minimum;
    } else {
        target = 0;
    }
    return ramp_step(target, ramp);
}

int32_t axis_ramp_hold(bool negative_down, bool positive_down, KeyRamp* ramp) {
    int32_t target = ramp->value;
    if (negative_down != positive_down) target = negative_down ? ramp->minimum : ramp->maximum;
    return ramp_step(target, ramp);
}

int32_t input_axis(int n) {
    switch (n) {
        case 3: return control_axes.x;
        case 4: return control_axes.y;
        case 5: return control_axes.throttle;
        default: return 0;
    }
}

void input_set_device(int device) { control_device = device; }

const char* input_handle_mode_keys() {
    const uint32_t c = typed_char.load();
    if (c > 0xFF) return nullptr;
    const char letter = static_cast<char>(std::toupper(static_cast<int>(c)));
    for (const ModeKey& k : MODE_KEYS) {
        if (k.letter != letter) continue;
        typed_char.store(0);
        if (k.device != MODE_KEY_NO_DEVICE) {
            player_vars[PLAYER_VAR_SCRIPT_FIRST + VAR_CONTROL_DEVICE] = k.device;
            input_set_device(k.device);
        }
        return k.message;
    }
    return nullptr;
}

namespace {

// The mouse at rest: the cursor at the screen's centre, read there, and
// the axes it drives settled there, so nothing of where the cursor was
// before steers the craft.
void pointer_centre() {
    plat::pointer_move_to(MOUSE_CENTRE_COLUMN, mouse_centre_row);
    pointer_centrings.fetch_add(1);
    mouse_x = mouse_y = 0;
    control_axes.x = control_axes.x_change = 0;
    control_axes.y = control_axes.y_change = 0;
}

}  // namespace

void input_update_pointer() {
    const bool playing = game_state == GAME_STATE_PLAYING;
    const bool steering = control_device == CONTROL_MOUSE && playing;
    const bool in_front = window_in_front.exchange(false);
    const bool starts = !pointer_watch.played || pointer_watch.device != CONTROL_MOUSE;
    pointer_watch.played = pointer_watch.played || playing;
    pointer_watch.device = control_device;
    if (steering != pointer_held) {
        pointer_held = steering;
        plat::pointer_confine(steering);
    }
    if (steering && (starts || in_front)) pointer_centre();
}

void input_note_window_in_front() { window_in_front.store(true); }

void input_release_pointer() {
    pointer_held = false;
    plat::pointer_confine(false);
}
