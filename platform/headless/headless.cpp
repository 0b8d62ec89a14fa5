// The headless backend. Time is virtual: it moves only when a thread sleeps
// or a frame is flipped, and every 16 ms period it passes first delivers
// that period's scripted input to the window thread and waits until the
// window thread has handled it, then runs the timer callback on the timer
// thread and waits for it. So the game thread sees the same messages and
// ticks at the same points of its work on every run.
#include "platform/headless.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/display/png.h"
#include "platform/common/display/present.h"
#include "platform/common/faults.h"
#include "platform/common/system/close_signal.h"
#include "platform/common/system/setting_file.h"
#include "platform/common/window/events.h"
#include "platform/common/window/window_internal.h"
#include "platform/headless/headless_capture.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_settings.h"
#include "platform/headless/input_script.h"
#include "platform/window.h"

namespace plat {
namespace {

constexpr int DESKTOP_WIDTH = 1024, DESKTOP_HEIGHT = 768;
constexpr auto HANDSHAKE_LIMIT = std::chrono::seconds(5);
constexpr uint32_t JOY_AXIS_MAX = 65535;
constexpr int JOY_BUTTONS = 4;
constexpr int IDLE_PERIOD_MS = 16;  // a scripted tick of a program without a timer

HeadlessSettings settings;
std::thread::id window_thread;

// The virtual clock and the periodic timer.
std::recursive_mutex advance_mutex;
std::atomic<uint64_t> vclock{0};
std::mutex timer_mutex;
std::condition_variable timer_cv;
std::thread timer_thread;
TimerCallback timer_fn = nullptr;
bool timer_running = false;
bool timer_silent = false;  // fault "no_ticks": the timer runs but never calls back
bool timer_request = false;
bool timer_quit = false;
int timer_period = 0;
uint64_t next_tick_ms = 0;
std::atomic<uint32_t> ticks_run{0};
uint32_t tick_index = 0;  // periods passed since the timer started
// A program that never starts the periodic timer (the movie player) gets
// its scripted input by the virtual clock instead: period n ends n x 16 ms
// after the platform started. Guarded by advance_mutex.
constexpr int SCRIPT_PERIOD_MS = 16;
bool timer_ever_started = false;
uint64_t script_origin_ms = 0;
uint32_t clock_tick_index = 0;

// The window's state for tests (there is no window to change): full
// screen or not, the cursor's confinement asked for, the focus, whether
// the cursor is shown.
std::atomic<bool> fullscreen{true};
std::atomic<bool> confine_wanted{false};
std::atomic<bool> focused{true};
std::atomic<bool> cursor_visible{true};

// The window thread's handshake.
std::mutex window_mutex;
std::condition_variable window_cv;
uint64_t post_generation = 0;
uint64_t idle_generation = 0;
bool wake_flag = false;
bool window_gone = false;

// Scripted input.
std::mutex script_mutex;
std::vector<ScriptEvent> script;
size_t script_next = 0;

// Captured frames.
std::mutex frame_mutex;
headless::CapturedFrame last;
headless::CapturedFrame last_dialog;  // hashed when captured
// The last flip's pixels as handed over: most runs never look at a picture,
// so it is converted (and hashed) only when someone asks.
struct RawFrame {
    std::vector<uint8_t> pixels;
    int pitch = 0, bpp = 0;
    bool rgb565 = true;
    bool has_palette = false;
    uint8_t palette_rgb[768] = {};
};
RawFrame last_raw;
bool last_converted = true;
bool last_hashed = false;

void raw_frame_keep(const PresentFrame& frame) {
    last_raw.pitch = frame.pitch;
    last_raw.bpp = frame.bpp;
    last_raw.rgb565 = frame.rgb565;
    last_raw.has_palette = frame.palette_rgb != nullptr;
    if (frame.palette_rgb) std::memcpy(last_raw.palette_rgb, frame.palette_rgb, sizeof last_raw.palette_rgb);
    const size_t bytes = frame.height > 0 ? static_cast<size_t>(frame.height - 1) * static_cast<size_t>(frame.pitch) +
                                                static_cast<size_t>(frame.width) * static_cast<size_t>(frame.bpp / 8)
                                          : 0;
    last_raw.pixels.assign(frame.pixels, frame.pixels + bytes);
}

// The last frame's picture (frame_mutex held).
void last_frame_convert() {
    if (last_converted) return;
    PresentFrame frame;
    frame.pixels = last_raw.pixels.data();
    frame.pitch = last_raw.pitch;
    frame.bpp = last_raw.bpp;
    frame.rgb565 = last_raw.rgb565;
    frame.palette_rgb = last_raw.has_palette ? last_raw.palette_rgb : nullptr;
    frame.width = last.width;
    frame.height = last.height;
    last.xrgb.resize(static_cast<size_t>(last.width) * static_cast<size_t>(last.height));
    present_to_xrgb(frame, last.xrgb.data());
    last_converted = true;
}

// The last frame's hash (frame_mutex held).
uint64_t last_frame_hash() {
    if (!last_hashed) {
        last_frame_convert();
        last.hash = frame_hash_xrgb(last.xrgb.data(), last.width, last.height);
        last_hashed = true;
    }
    return last.hash;
}
// BL_FRAME_HASHES: written a line a flip, given up (with one line) once it
// takes no more.
int hashes_fd = -1;
// The desktop until a display mode is set, then the mode (read by the
// scripted input's thread too).
std::atomic<int> screen_w{DESKTOP_WIDTH}, screen_h{DESKTOP_HEIGHT};

void hashes_close() {
    if (hashes_fd >= 0) close(hashes_fd);
    hashes_fd = -1;
}

void hashes_refused(const std::string& why) {
    std::fprintf(stderr, "the frame hash file %s %s: no hashes are written to it\n", settings.hashes_path.c_str(),
                 why.c_str());
}

void hashes_open() {
    if (settings.hashes_path.empty()) return;
    std::string why;
    hashes_fd = setting_file_open(settings.hashes_path, SettingWrite::Truncate, SettingPipes::Accepted, &why);
    if (hashes_fd < 0) hashes_refused(why);
}

void hashes_write(uint64_t index, uint32_t tick, uint64_t hash) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%llu %u %016llx\n", static_cast<unsigned long long>(index), tick,
                                static_cast<unsigned long long>(hash));
    std::string why;
    if (n > 0 && setting_file_write(hashes_fd, line, static_cast<size_t>(n), &why)) return;
    hashes_refused(why);
    hashes_close();
}

// A place kept on the cursor screen.
int cursor_screen_x(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, 0, CURSOR_SCREEN_WIDTH - 1)); }
int cursor_screen_y(int64_t y) {
    return static_cast<int>(std::clamp<int64_t>(y, 0, cursor_screen_height(screen_h.load()) - 1));
}

// A scripted pointer position is a place on the cursor screen, where the
// cursor stays; a dialog's is a point of its client area, as given.
void mouse_move(int64_t x, int64_t y) {
    const Window* w = window_main();
    if (w && w->dialog) {
        event_mouse_move(static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                         static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
        return;
    }
    event_mouse_move(cursor_screen_x(x), cursor_screen_y(y));
}

// A connect's ranges: 0..65535 unless given, no z axis unless its range is.
JoyCaps script_joystick_ranges(const ScriptEvent& e) {
    JoyCaps caps{0, JOY_AXIS_MAX, 0, JOY_AXIS_MAX, 0, 0, false, JOY_BUTTONS};
    if (e.arg_count >= 4) {
        caps.x_min = static_cast<uint32_t>(e.args[0]);
        caps.x_max = static_cast<uint32_t>(e.args[1]);
        caps.y_min = static_cast<uint32_t>(e.args[2]);
        caps.y_max = static_cast<uint32_t>(e.args[3]);
    }
    if (e.arg_count == 6) {
        caps.has_z = true;
        caps.z_min = static_cast<uint32_t>(e.args[4]);
        caps.z_max = static_cast<uint32_t>(e.args[5]);
    }
    return caps;
}

void apply_event(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEventKind::KeyDown: event_key(e.key, true, false); break;
        case ScriptEventKind::KeyRepeat: event_key(e.key, true, true); break;
        case ScriptEventKind::KeyUp: event_key(e.key, false, false); break;
        case ScriptEventKind::MouseMove: mouse_move(e.args[0], e.args[1]); break;
        case ScriptEventKind::MouseDown: event_mouse_button(static_cast<int>(e.args[0]), true); break;
        case ScriptEventKind::MouseUp: event_mouse_button(static_cast<int>(e.args[0]), false); break;
        case ScriptEventKind::JoyConnect: headless_joystick_plug(e.stick, script_joystick_ranges(e)); break;
        case ScriptEventKind::JoyDisconnect: headless_joystick_unplug(e.stick); break;
        case ScriptEventKind::JoyMove:
            headless_joystick_move(e.stick, static_cast<uint32_t>(e.args[0]), static_cast<uint32_t>(e.args[1]),
                                   e.arg_count == 3, static_cast<uint32_t>(e.args[2]));
            break;
        case ScriptEventKind::JoyButtons: headless_joystick_buttons(e.stick, static_cast<uint32_t>(e.args[0])); break;
        case ScriptEventKind::Activate:
            focused.store(true);
            event_activate(true);
            break;
        case ScriptEventKind::Deactivate:
            focused.store(false);
            event_activate(false);
            break;
        case ScriptEventKind::Close: event_close(); break;
    }
}

// Waits until the window thread has handled everything queued so far.
void wait_window_idle() {
    if (std::this_thread::get_id() == window_thread || !window_main()) return;
    std::unique_lock<std::mutex> lock(window_mutex);
    const uint64_t gen = ++post_generation;
    wake_flag = true;
    window_cv.notify_all();
    window_cv.wait_for(lock, HANDSHAKE_LIMIT, [gen] { return idle_generation >= gen || window_gone; });
}

bool deliver_script(uint32_t tick) {
    bool any = false;
    // A close signal is taken at a period's start, like scripted input,
    // unless the message loop saw it first.
    if (close_signal_deliver()) any = true;
    std::lock_guard<std::mutex> lock(script_mutex);
    while (script_next < script.size() && script[script_next].tick <= tick) {
        apply_event(script[script_next++]);
        any = true;
    }
    return any;
}

void run_timer_callback() {
    std::unique_lock<std::mutex> lock(timer_mutex);
    if (!timer_running || !timer_fn || timer_silent) return;
    timer_request = true;
    timer_cv.notify_all();
    timer_cv.wait(lock, [] { return !timer_request || timer_quit; });
}

void timer_thread_main() {
    std::unique_lock<std::mutex> lock(timer_mutex);
    for (;;) {
        timer_cv.wait(lock, [] { return timer_request || timer_quit; });
        if (timer_quit) return;
        TimerCallback fn = timer_fn;
        lock.unlock();
        if (fn) fn();
        ticks_run.fetch_add(1);
        lock.lock();
        timer_request = false;
        timer_cv.notify_all();
    }
}

bool hl_start() {
    if (!headless_settings_read(&settings)) return false;
    window_thread = std::this_thread::get_id();
    window_gone = false;
    const char* windowed = std::getenv("BL_WINDOWED");
    fullscreen.store(!(windowed && std::strcmp(windowed, "1") == 0));
    confine_wanted.store(false);
    focused.store(true);
    cursor_visible.store(true);
    {
        std::lock_guard<std::recursive_mutex> advance(advance_mutex);
        timer_ever_started = false;
        script_origin_ms = vclock.load();
        clock_tick_index = 0;
    }
    const char* input = std::getenv("BL_INPUT");
    if (input && *input && !headless_input_script_load(input)) return false;
    hashes_open();
    return true;
}

void hl_timer_stop();
bool deliver_idle_script();

void hl_stop() {
    hl_timer_stop();
    {
        std::lock_guard<std::mutex> lock(window_mutex);
        window_gone = true;
        window_cv.notify_all();
    }
    hashes_close();
}

bool hl_window_open(Window*, const char*, int, int) {
    // The thread that opens the window is the one that runs its messages.
    std::lock_guard<std::mutex> lock(window_mutex);
    window_thread = std::this_thread::get_id();
    window_gone = false;
    return true;
}
void hl_window_show(Window*) {}
void hl_window_close(Window*) {
    std::lock_guard<std::mutex> lock(window_mutex);
    window_gone = true;
    window_cv.notify_all();
}

void hl_wait_events(int timeout_ms) {
    if (deliver_idle_script()) return;
    std::unique_lock<std::mutex> lock(window_mutex);
    const uint64_t gen = post_generation;
    if (queue_size() == 0 && idle_generation < gen) {
        idle_generation = gen;
        window_cv.notify_all();
    }
    window_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return wake_flag; });
    wake_flag = false;
}

void hl_wake() {
    std::lock_guard<std::mutex> lock(window_mutex);
    wake_flag = true;
    window_cv.notify_all();
}

void hl_bring_to_front(Window*) {}
void hl_cursor_show(bool visible) { cursor_visible.store(visible); }

void hl_window_toggle_fullscreen(Window*) { fullscreen.store(!fullscreen.load()); }
void hl_pointer_confine(bool on) { confine_wanted.store(on); }
// The virtual pointer is the cursor itself.
void hl_pointer_move_to(int x, int y) { mouse_position_set(cursor_screen_x(x), cursor_screen_y(y)); }

void hl_screen_size(int* w, int* h) {
    *w = screen_w.load();
    *h = screen_h.load();
}

void hl_display_mode_set(int w, int h, int) {
    screen_w.store(w);
    screen_h.store(h);
}

// A dialog waits for its input with no periodic timer: when nothing is
// queued, the clock moves on to the next scripted event's tick and that
// tick's events are delivered. Once the script is done, waits are real.
bool deliver_idle_script() {
    Window* w = window_main();
    if (!w || !w->dialog || queue_size() != 0) return false;
    std::lock_guard<std::recursive_mutex> advance(advance_mutex);
    {
        std::lock_guard<std::mutex> tl(timer_mutex);
        if (timer_running) return false;
    }
    uint32_t tick = 0;
    {
        std::lock_guard<std::mutex> lock(script_mutex);
        if (script_next >= script.size()) return false;
        tick = script[script_next].tick;
    }
    if (tick > tick_index) {
        vclock.fetch_add(static_cast<uint64_t>(tick - tick_index) * IDLE_PERIOD_MS);
        tick_index = tick;
    }
    return deliver_script(tick_index);
}

void hl_present(const PresentFrame& frame) {
    headless_capture(frame, CaptureKind::Display);
    headless::advance_ms(settings.frame_ms);
}

}  // namespace

void headless_capture(const PresentFrame& frame, CaptureKind kind) {
    const uint32_t tick = ticks_run.load();
    {
        std::lock_guard<std::mutex> lock(frame_mutex);
        // A dialog's pictures are kept apart from the display's flips.
        headless::CapturedFrame& slot = kind == CaptureKind::Dialog ? last_dialog : last;
        slot.index = frame.index;
        slot.tick = tick;
        slot.width = frame.width;
        slot.height = frame.height;
        const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
        if (kind == CaptureKind::Dialog || !frame.pixels) {
            slot.xrgb.resize(count);
            present_to_xrgb(frame, slot.xrgb.data());
        }
        if (kind == CaptureKind::Dialog) {
            slot.hash = frame_hash_xrgb(slot.xrgb.data(), slot.width, slot.height);
        } else {
            if (frame.pixels) raw_frame_keep(frame);
            last_converted = !frame.pixels;
            last_hashed = false;
        }
        if (hashes_fd >= 0)
            hashes_write(frame.index, tick, kind == CaptureKind::Dialog ? slot.hash : last_frame_hash());
    }
    if (!settings.frames_dir.empty() && frame.index % settings.frame_every == 0) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frame.index));
        std::vector<uint32_t> picture(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
        present_to_xrgb(frame, picture.data());
        png_write_xrgb(settings.frames_dir + name, picture.data(), frame.width, frame.height);
    }
}

namespace {

uint32_t hl_time_ms() { return static_cast<uint32_t>(vclock.load()); }

void hl_sleep_ms(int ms) { headless::advance_ms(ms); }

bool hl_timer_start(int period_ms, TimerCallback callback) {
    std::lock_guard<std::recursive_mutex> advance(advance_mutex);
    std::lock_guard<std::mutex> lock(timer_mutex);
    if (timer_running) return false;
    timer_fn = callback;
    timer_period = period_ms;
    timer_running = true;
    timer_ever_started = true;
    timer_quit = false;
    timer_request = false;
    tick_index = 0;
    ticks_run = 0;
    next_tick_ms = vclock.load() + static_cast<uint64_t>(period_ms);
    timer_silent = fault_set("no_ticks");
    if (!timer_silent) timer_thread = std::thread(timer_thread_main);
    return true;
}

void hl_timer_stop() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(timer_mutex);
        if (!timer_running) return;
        timer_running = false;
        timer_quit = true;
        timer_cv.notify_all();
        t = std::move(timer_thread);
    }
    if (t.joinable()) t.join();
}

uint32_t hl_timer_ticks() { return ticks_run.load(); }

void hl_mouse_position(int* x, int* y) { mouse_position_common(x, y); }

bool hl_joystick_caps(JoyCaps* out) { return headless_joystick_caps(out); }

bool hl_joystick_position(JoyPos* out) { return headless_joystick_position(out); }

// The window keeps its icon (window_icon); there is nothing to show it on.
void hl_window_set_icon(Window*, const Icon&) {}

void hl_message_box(const char* caption, const char* text) { std::fprintf(stderr, "[%s] %s\n", caption, text); }

}  // namespace

const BackendOps HEADLESS_BACKEND = {
    .name = "headless",
    .start = hl_start,
    .stop = hl_stop,
    .window_open = hl_window_open,
    .window_show = hl_window_show,
    .window_close = hl_window_close,
    .window_set_icon = hl_window_set_icon,
    .wait_events = hl_wait_events,
    .wake = hl_wake,
    .bring_to_front = hl_bring_to_front,
    .cursor_show = hl_cursor_show,
    .screen_size = hl_screen_size,
    .window_toggle_fullscreen = hl_window_toggle_fullscreen,
    .pointer_confine = hl_pointer_confine,
    .pointer_move_to = hl_pointer_move_to,
    .display_mode_set = hl_display_mode_set,
    .present = hl_present,
    .time_ms = hl_time_ms,
    .sleep_ms = hl_sleep_ms,
    .timer_start = hl_timer_start,
    .timer_stop = hl_timer_stop,
    .timer_ticks = hl_timer_ticks,
    .mouse_position = hl_mouse_position,
    .joystick_caps = hl_joystick_caps,
    .joystick_position = hl_joystick_position,
    .message_box = hl_message_box,
    .wait_idle = hl_sleep_ms,
};

namespace headless {

uint64_t clock_ms() { return vclock.load(); }

void advance_ms(int ms) {
    if (ms <= 0) return;
    std::lock_guard<std::recursive_mutex> lock(advance_mutex);
    const uint64_t target = vclock.load() + static_cast<uint64_t>(ms);
    for (;;) {
        bool running;
        {
            std::lock_guard<std::mutex> tl(timer_mutex);
            running = timer_running;
        }
        if (!running || next_tick_ms > target) break;
        vclock.store(next_tick_ms);
        ++tick_index;
        next_tick_ms += static_cast<uint64_t>(timer_period);
        if (deliver_script(tick_index)) wait_window_idle();
        run_timer_callback();
    }
    while (!timer_ever_started && script_origin_ms + uint64_t{clock_tick_index + 1} * SCRIPT_PERIOD_MS <= target) {
        ++clock_tick_index;
        vclock.store(script_origin_ms + uint64_t{clock_tick_index} * SCRIPT_PERIOD_MS);
        if (deliver_script(clock_tick_index)) wait_window_idle();
    }
    vclock.store(target);
}

bool input_script_set(const std::string& text, std::string* error) {
    std::vector<ScriptEvent> events;
    if (!input_script_parse(text, &events, error)) return false;
    std::lock_guard<std::recursive_mutex> advance(advance_mutex);
    {
        // Without a timer, the new script's ticks count from now.
        std::lock_guard<std::mutex> tl(timer_mutex);
        if (!timer_running) tick_index = 0;
    }
    std::lock_guard<std::mutex> lock(script_mutex);
    script = std::move(events);
    script_next = 0;
    return true;
}

void joystick_set(bool connected, uint32_t x_max, uint32_t y_max, bool has_z, uint32_t z_max) {
    if (!connected) {
        headless_joystick_unplug(0);
        return;
    }
    headless_joystick_plug(0, JoyCaps{0, x_max, 0, y_max, 0, z_max, has_z, JOY_BUTTONS});
}

bool window_fullscreen() { return fullscreen.load(); }

bool pointer_confined() { return confine_wanted.load() && focused.load() && window_main() != nullptr; }

bool cursor_shown() { return cursor_visible.load(); }

uint64_t frames_presented() {
    std::lock_guard<std::mutex> lock(frame_mutex);
    return last.index;
}

CapturedFrame last_dialog_picture() {
    std::lock_guard<std::mutex> lock(frame_mutex);
    return last_dialog;
}

CapturedFrame last_frame() {
    std::lock_guard<std::mutex> lock(frame_mutex);
    last_frame_hash();
    return last;
}

}  // namespace headless
}  // namespace plat
