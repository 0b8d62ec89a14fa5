#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/dialog/message_box.h"
#include "platform/common/system/close_signal.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_window.h"
#include "platform/trace.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int XRGB_BYTES = 4;
// The box's loop looks at its events this often: the most a key waits.
constexpr int BOX_POLL_MS = 10;
// A box handed to the window thread: how often the caller looks, how long
// it waits for the window thread to take the box, and how long for a box
// that a close signal is closing.
constexpr auto HANDOVER_STEP = std::chrono::milliseconds(50);
constexpr auto HANDOVER_TAKE_LIMIT = std::chrono::seconds(5);
constexpr auto HANDOVER_CLOSE_LIMIT = std::chrono::seconds(2);

std::atomic<bool> show_unseen{false};  // tests: boxes on the dummy driver too

// The box's events, taken out of SDL's queue by the filter, which runs on
// whichever thread adds an event.
std::mutex events_mutex;
std::vector<SDL_Event> box_events;  // under events_mutex
std::atomic<Uint32> box_window{0};  // the box's window id, 0 while none is up
// The boxes another box came up over (window ids, under events_mutex):
// disabled while it is up, as a modal box disables the windows below it.
std::vector<Uint32> boxes_below;

// While a box is up it takes every key (the keyboard belongs to the box,
// whichever window the system gives it to) and what happens to its own
// window; the other windows' pointer input and text are dropped, as a
// modal box disables them, and SDL's quit (the box being the last window
// to close) is dropped too, and so is what happens to a box below (it is
// painted afresh when it is in front again). The rest goes on to the
// window thread. Under events_mutex.
bool for_box(const SDL_Event& e, Uint32 box, bool* drop) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return true;
        case SDL_MOUSEMOTION: *drop = e.motion.windowID != box; return !*drop;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: *drop = e.button.windowID != box; return !*drop;
        case SDL_WINDOWEVENT:
            *drop = std::find(boxes_below.begin(), boxes_below.end(), e.window.windowID) != boxes_below.end();
            return e.window.windowID == box;
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEWHEEL:
        case SDL_QUIT: *drop = true; return false;
        default: return false;
    }
}

int SDLCALL box_filter(void*, SDL_Event* e) {
    const Uint32 box = box_window.load();
    if (box == 0) return 1;
    std::lock_guard<std::mutex> lock(events_mutex);
    bool drop = false;
    if (for_box(*e, box, &drop)) {
        box_events.push_back(*e);
        return 0;
    }
    return drop ? 0 : 1;
}

struct Box {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    DialogState state;
    bool answered = false;
};

void box_close(Box* b) {
    if (b->texture) SDL_DestroyTexture(b->texture);
    if (b->renderer) SDL_DestroyRenderer(b->renderer);
    if (b->window) SDL_DestroyWindow(b->window);
    b->texture = nullptr;
    b->renderer = nullptr;
    b->window = nullptr;
}

bool box_open(Box* b, const char* caption, const char* text) {
    b->state = message_box_layout(caption, text);
    const int w = b->state.width, h = b->state.height;
    b->window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), w, h,
                                 SDL_WINDOW_HIDDEN);
    if (b->window) b->renderer = SDL_CreateRenderer(b->window, -1, 0);
    if (b->window && !b->renderer) b->renderer = SDL_CreateRenderer(b->window, -1, SDL_RENDERER_SOFTWARE);
    if (b->renderer) {
        b->texture = SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    }
    if (!b->texture) {
        std::fprintf(stderr, "(the message box could not be shown: %s)\n", SDL_GetError());
        box_close(b);
        return false;
    }
    // Kept above the program's window, as a box it owns.
    if (SDL_Window* owner = sdl_window_handle()) SDL_SetWindowModalFor(b->window, owner);
    return true;
}

void box_paint(Box* b) {
    Pixmap picture;
    message_box_paint(b->state, &picture);
    b->state.changed = false;
    SDL_UpdateTexture(b->texture, nullptr, picture.xrgb.data(), picture.width * XRGB_BYTES);
    SDL_RenderClear(b->renderer);
    SDL_RenderCopy(b->renderer, b->texture, nullptr, nullptr);
    SDL_RenderPresent(b->renderer);
}

// The box in front, with the keyboard, and painted afresh.
void box_focus(Box* b) {
    SDL_RaiseWindow(b->window);
    SDL_SetWindowInputFocus(b->window);
    box_paint(b);
}

MessageBoxKey key_of(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return MessageBoxKey::Enter;
        case SDL_SCANCODE_ESCAPE: return MessageBoxKey::Escape;
        case SDL_SCANCODE_SPACE: return MessageBoxKey::Space;
        default: return MessageBoxKey::Other;
    }
}

void box_event(Box* b, const SDL_Event& e) {
    DialogState* s = &b->state;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (message_box_key(s, key_of(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0)) {
                b->answered = true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            if (message_box_mouse(s, e.type == SDL_MOUSEBUTTONDOWN ? MessageBoxMouse::Down : MessageBoxMouse::Up,
                                  e.button.x, e.button.y)) {
                b->answered = true;
            }
            break;
        case SDL_MOUSEMOTION: message_box_mouse(s, MessageBoxMouse::Move, e.motion.x, e.motion.y); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) b->answered = true;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) s->changed = true;
            break;
        default: break;
    }
}

void box_take_events(Box* b) {
    std::vector<SDL_Event> taken;
    {
        std::lock_guard<std::mutex> lock(events_mutex);
        taken.swap(box_events);
    }
    for (const SDL_Event& e : taken) box_event(b, e);
}

// The pointer over the box: shown with the arrow, whatever the program
// chose for its own window; put back afterwards.
struct PointerState {
    int shown = SDL_ENABLE;
    SDL_Cursor* cursor = nullptr;
};

PointerState pointer_for_box() {
    PointerState was{SDL_ShowCursor(SDL_QUERY), SDL_GetCursor()};
    if (SDL_Cursor* arrow = SDL_GetDefaultCursor()) SDL_SetCursor(arrow);
    SDL_ShowCursor(SDL_ENABLE);
    return was;
}

void pointer_restore(const PointerState& was) {
    if (was.cursor) SDL_SetCursor(was.cursor);
    SDL_ShowCursor(was.shown);
}

bool serve_handover();

// Window thread: the box's whole life. A box another thread hands over
// meanwhile comes up over this one at once, as its own box would on its
// own thread, and takes the keys until it is answered; then this one is
// in front again. So the caller never waits on a box it cannot see.
bool run_box(const char* caption, const char* text) {
    Box b;
    if (!box_open(&b, caption, text)) return false;
    SDL_Window* owner = sdl_window_handle();
    const bool owner_had_focus = owner && (SDL_GetWindowFlags(owner) & SDL_WINDOW_INPUT_FOCUS);
    const Uint32 below = box_window.load();  // the box this one came up over, if any
    if (below != 0) {
        std::lock_guard<std::mutex> lock(events_mutex);
        boxes_below.push_back(below);
    }
    sdl_window_set_box_up(true);
    box_window.store(SDL_GetWindowID(b.window));
    const PointerState pointer = pointer_for_box();
    SDL_ShowWindow(b.window);
    box_focus(&b);
    while (!b.answered && !close_signal_received()) {
        sdl_wait_events(BOX_POLL_MS);
        box_take_events(&b);
        if (!b.answered && serve_handover()) box_focus(&b);
        if (b.state.changed && !b.answered) box_paint(&b);
    }
    box_close(&b);
    // What the window's going says about it (focus, pointer) is still the
    // box's: taken by the filter and forgotten.
    SDL_PumpEvents();
    box_window.store(below);
    {
        std::lock_guard<std::mutex> lock(events_mutex);
        box_events.clear();
        if (below != 0) boxes_below.pop_back();
    }
    pointer_restore(pointer);
    sdl_window_set_box_up(below != 0);
    if (below == 0 && owner_had_focus && owner == sdl_window_handle()) SDL_SetWindowInputFocus(owner);
    return true;
}

// A box handed to the window thread by another thread.
struct Handover {
    std::string caption, text;
    bool taken = false, done = false, shown = false;
};

std::mutex handover_mutex;
std::condition_variable handover_cv;
std::shared_ptr<Handover> handover_pending;  // under handover_mutex
std::mutex caller_mutex;                     // one handed-over box at a time

bool show_from_other_thread(const char* caption, const char* text) {
    std::lock_guard<std::mutex> one(caller_mutex);
    auto h = std::make_shared<Handover>();
    h->caption = caption;
    h->text = text;
    std::unique_lock<std::mutex> lock(handover_mutex);
    handover_pending = h;
    lock.unlock();
    sdl_wake();
    lock.lock();
    const Clock::time_point start = Clock::now();
    Clock::time_point signalled{};
    while (!h->done) {
        handover_cv.wait_for(lock, HANDOVER_STEP);
        if (h->done) break;
        const Clock::time_point now = Clock::now();
        if (!h->taken && (close_signal_received() || now - start > HANDOVER_TAKE_LIMIT)) {
            handover_pending.reset();
            if (!close_signal_received()) std::fprintf(stderr, "(the message box could not be shown: no window)\n");
            return false;
        }
        if (close_signal_received()) {
            if (signalled == Clock::time_point{}) signalled = now;
            if (now - signalled > HANDOVER_CLOSE_LIMIT) return false;
        }
    }
    return h->shown;
}

// Window thread: shows a box another thread handed over, if one waits.
bool serve_handover() {
    std::shared_ptr<Handover> h;
    {
        std::lock_guard<std::mutex> lock(handover_mutex);
        h.swap(handover_pending);
        if (h) h->taken = true;
    }
    if (!h) return false;
    const bool shown = close_signal_received() || run_box(h->caption.c_str(), h->text.c_str());
    {
        std::lock_guard<std::mutex> lock(handover_mutex);
        h->shown = shown;
        h->done = true;
    }
    handover_cv.notify_all();
    return true;
}

}  // namespace

void sdl_message_box_start() {
    box_window.store(0);
    SDL_SetEventFilter(box_filter, nullptr);
}

bool sdl_message_box_show(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    if (close_signal_received()) return true;  // the program is ending: the box closes at once
    if (const char* driver = sdl_video_driver_unseen(); driver && !show_unseen) {
        trace("dialog", "the message box \"%s\" is not shown: SDL's video driver \"%s\" shows nothing", caption,
              driver);
        return false;
    }
    return sdl_on_main_thread() ? run_box(caption, text) : show_from_other_thread(caption, text);
}

void sdl_message_box_serve() { serve_handover(); }

uint32_t sdl_message_box_window_id() { return box_window.load(); }

void sdl_message_box_show_unseen_for_test(bool on) { show_unseen = on; }

}  // namespace plat
