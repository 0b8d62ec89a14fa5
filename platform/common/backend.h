// The table of backend operations behind the platform interface. Common
// code (message queue, surfaces, registry, files, named objects) is shared;
// each backend fills one BackendOps with what differs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/icon.h"
#include "platform/input.h"
#include "platform/time.h"

namespace plat {

struct Window;

// The picture a flip shows: either already 0x00RRGGBB (xrgb), or the front
// surface's own pixels, which present_to_xrgb converts when the backend
// needs them (a headless run that neither hashes nor saves a frame never
// does). Everything pointed at is valid only during present().
struct PresentFrame {
    const uint32_t* xrgb = nullptr;
    const uint8_t* pixels = nullptr;  // rows of width pixels, pitch bytes apart
    int pitch = 0;
    int bpp = 0;                           // 8 or 16
    const uint8_t* palette_rgb = nullptr;  // 256 x RGB for 8 bpp; none shows black
    bool rgb565 = true;                    // 16 bpp: 5-6-5, else 5-5-5
    int width = 0;
    int height = 0;
    uint64_t index = 0;  // flips since the display was created, from 1
};

struct BackendOps {
    const char* name;
    bool (*start)();
    void (*stop)();

    // Window thread. wait_events returns when a message may be queued or
    // after timeout_ms; wake makes a waiting wait_events return (any thread).
    bool (*window_open)(Window* window, const char* title, int width, int height);
    void (*window_show)(Window* window);
    void (*window_close)(Window* window);
    // The window's icon, once it is open (window thread).
    void (*window_set_icon)(Window* window, const Icon& icon);
    void (*wait_events)(int timeout_ms);
    void (*wake)();
    void (*bring_to_front)(Window* window);
    void (*cursor_show)(bool visible);
    void (*screen_size)(int* width, int* height);
    // The game window between desktop full screen and a normal window
    // (Alt+Enter); a dialog's window stays as it is.
    void (*window_toggle_fullscreen)(Window* window);
    // Any thread: the cursor kept inside the window while the window has
    // the focus (pointer_confine of platform/input.h).
    void (*pointer_confine)(bool on);
    // Any thread: the cursor put at a place of the cursor screen
    // (pointer_move_to of platform/input.h).
    void (*pointer_move_to)(int x, int y);

    // The display mode was set (the size of the pictures to come).
    void (*display_mode_set)(int width, int height, int bits_per_pixel);
    // A flip: show this picture (game thread; the data is valid only
    // during the call).
    void (*present)(const PresentFrame& frame);

    // Clock and periodic timer.
    uint32_t (*time_ms)();
    void (*sleep_ms)(int ms);
    bool (*timer_start)(int period_ms, TimerCallback callback);
    void (*timer_stop)();
    uint32_t (*timer_ticks)();

    // Devices.
    void (*mouse_position)(int* x, int* y);
    bool (*joystick_caps)(JoyCaps* out);
    bool (*joystick_position)(JoyPos* out);

    void (*message_box)(const char* caption, const char* text);

    // Window thread with nothing to do (message_wait): waits at most
    // timeout_ms for a message. Headless, the virtual clock moves on by that
    // much instead, as the waiting thread is the one whose sleeps move time.
    void (*wait_idle)(int timeout_ms);
};

extern const BackendOps HEADLESS_BACKEND;
extern const BackendOps SDL_BACKEND;

// The backend in use (set by plat::init).
const BackendOps& backend_ops();

// Shared state the backends update.
// The asynchronous key state: a physical key went down or up. Returns
// whether it was already down (the auto-repeat bit of WM_KEYDOWN). The
// virtual key is down while any physical key with it is down (both Shift
// keys are VK_SHIFT).
bool key_physical_set(const KeyInfo* key, bool down);
void key_state_clear_all();
void queue_post(const struct Message& message);  // any thread
bool window_is_live(const Window* window);
size_t queue_size();
Window* window_main();  // the one game window, or null

}  // namespace plat
