#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/display/present.h"
#include "platform/input.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/sdl_events.h"

namespace plat {
namespace {

constexpr int WINDOWED_BASE_W = 640, WINDOWED_BASE_H = 480;
constexpr int WINDOWED_DESKTOP_PERCENT = 90;  // a windowed window leaves room for the desktop
constexpr int FALLBACK_SCREEN_W = 640, FALLBACK_SCREEN_H = 480;
constexpr int XRGB_BYTES = 4;

std::thread::id main_thread;

// Window thread only.
SDL_Window* sdl_window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int texture_w = 0, texture_h = 0;
bool have_picture = false;
// Sharp scaling: the picture scaled up by whole multiples with the nearest
// pixel, then smoothed to the letterbox.
PictureScaling scaling = PictureScaling::Sharp;
SDL_Texture* upscaled = nullptr;
int upscaled_w = 0, upscaled_h = 0;
int max_texture_w = 0, max_texture_h = 0;
bool dialog_style = false;  // a dialog's picture is its window, shown 1:1
std::vector<uint32_t> shown_pixels;
int shown_w = 0, shown_h = 0;

std::atomic<int> mode_w{0}, mode_h{0};
std::atomic<bool> confine_wanted{false};
bool box_up = false;  // window thread

// The hand-over between the game thread and the window thread.
std::mutex frame_mutex;
std::condition_variable frame_cv;
bool window_live = false;
std::vector<uint32_t> pending_pixels;
int pending_w = 0, pending_h = 0;
uint64_t posted = 0;   // pictures handed over
uint64_t shown = 0;    // pictures taken by the window thread
uint64_t dropped = 0;  // pictures replaced before they were taken
// Pictures up to this number are taken but not shown (the window is or
// was just away; sdl_window_focus_changed).
uint64_t held_through = 0;

bool away = false;  // window thread: the game window lost the focus

PictureScaling scaling_requested() {
    bool valid = true;
    const char* v = std::getenv("BL_SCALE");
    const PictureScaling chosen = picture_scaling_from(v, &valid);
    if (!valid) std::fprintf(stderr, "BL_SCALE is sharp or smooth; using sharp\n");
    return chosen;
}

bool windowed_requested() {
    const char* v = std::getenv("BL_WINDOWED");
    return v && std::strcmp(v, "1") == 0;
}

// The largest whole multiple of 640x480 that leaves some of the desktop
// free (at least 1x).
void windowed_size(int* w, int* h) {
    int desk_w = 0, desk_h = 0;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        desk_w = dm.w;
        desk_h = dm.h;
    }
    const int fit_w = desk_w * WINDOWED_DESKTOP_PERCENT / 100 / WINDOWED_BASE_W;
    const int fit_h = desk_h * WINDOWED_DESKTOP_PERCENT / 100 / WINDOWED_BASE_H;
    const int scale = std::max(1, std::min(fit_w, fit_h));
    *w = WINDOWED_BASE_W * scale;
    *h = WINDOWED_BASE_H * scale;
}

void drop_upscaled() {
    if (upscaled) SDL_DestroyTexture(upscaled);
    upscaled = nullptr;
    upscaled_w = upscaled_h = 0;
}

bool ensure_upscaled(int w, int h) {
    if (upscaled && upscaled_w == w && upscaled_h == h) return true;
    drop_upscaled();
    upscaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!upscaled) {
        std::fprintf(stderr, "cannot make a %dx%d scaling texture, scaling smoothly: %s\n", w, h, SDL_GetError());
        scaling = PictureScaling::Smooth;
        return false;
    }
    SDL_SetTextureScaleMode(upscaled, SDL_ScaleModeLinear);
    upscaled_w = w;
    upscaled_h = h;
    return true;
}

// The size of the upscaled copy the sharp scaling makes for a letterbox:
// false when none is needed (smooth scaling, a dialog, whole multiples
// that fill the letterbox exactly, or none that fit).
bool upscaled_size_for(const PictureRect& r, int* w, int* h) {
    if (scaling != PictureScaling::Sharp || dialog_style || texture_w <= 0 || texture_h <= 0) return false;
    const ScaleMultiples m = sharp_scale_multiples(texture_w, texture_h, r, max_texture_w, max_texture_h);
    *w = texture_w * m.x;
    *h = texture_h * m.y;
    if (*w == r.w && *h == r.h) return false;
    return m.x > 1 || m.y > 1;
}

// Made with the picture's texture, for the window's present size, so that
// the first picture is not held up by it (a target texture can take long
// to make).
void prepare_upscaled() {
    int out_w = 0, out_h = 0, w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0) return;
    if (upscaled_size_for(letterbox_fit(out_w, out_h), &w, &h)) ensure_upscaled(w, h);
}

bool ensure_texture(int w, int h) {
    if (!renderer) return false;
    if (texture && texture_w == w && texture_h == h) return true;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    texture_w = texture ? w : 0;
    texture_h = texture ? h : 0;
    have_picture = false;
    if (!texture) {
        std::fprintf(stderr, "cannot make a %dx%d display texture: %s\n", w, h, SDL_GetError());
        return false;
    }
    prepare_upscaled();
    return true;
}

void upload_shown() {
    if (!ensure_texture(shown_w, shown_h)) return;
    have_picture = SDL_UpdateTexture(texture, nullptr, shown_pixels.data(), shown_w * XRGB_BYTES) == 0;
}

// The texture that goes to the letterbox, with the scaling it goes there
// by: sharp scaling copies the picture to whole multiples by the nearest
// pixel first (into the upscaled texture, unless the multiples fill the
// letterbox exactly) and smooths only what is left; smooth scaling, a
// dialog and a letterbox smaller than the picture take it as it is. The
// copy is made at every drawing, a redraw of the same picture too: a copy
// kept from an earlier drawing came out smoothed once the window had
// changed size (SDL's OpenGL renderer), and a copy costs little.
SDL_Texture* texture_for(const PictureRect& r) {
    const bool sharp = scaling == PictureScaling::Sharp && !dialog_style && texture_w > 0 && texture_h > 0;
    // Whole multiples that land on the letterbox itself need no copy.
    const bool whole = sharp && r.w >= texture_w && r.h >= texture_h && r.w % texture_w == 0 && r.h % texture_h == 0;
    SDL_SetTextureScaleMode(texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    int w = 0, h = 0;
    if (whole || !upscaled_size_for(r, &w, &h) || !ensure_upscaled(w, h)) return texture;
    if (SDL_SetRenderTarget(renderer, upscaled) != 0) return texture;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    return upscaled;
}

void render() {
    if (!renderer) return;
    // A hidden window may never finish a synchronised present.
    if (SDL_GetWindowFlags(sdl_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0) return;
    const PictureRect r = dialog_style ? PictureRect{0, 0, texture_w, texture_h} : letterbox_fit(out_w, out_h);
    // The upscaled copy is made before the window's own target is drawn.
    SDL_Texture* source = have_picture ? texture_for(r) : nullptr;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    if (source) {
        const SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(renderer, source, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
}

void store_pending(const PresentFrame& frame) {
    if (shown < posted) ++dropped;
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    pending_pixels.resize(count);
    present_to_xrgb(frame, pending_pixels.data());
    pending_w = frame.width;
    pending_h = frame.height;
    ++posted;
}

// SDL's choice of renderer (SDL_RENDER_DRIVER can name one), synchronised
// with the display where the renderer can be.
SDL_Renderer* make_renderer(SDL_Window* w) {
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (r) SDL_RenderSetVSync(r, 1);
    return r;
}

}  // namespace

void sdl_window_set_main_thread() { main_thread = std::this_thread::get_id(); }

bool sdl_on_main_thread() { return std::this_thread::get_id() == main_thread; }

const char* sdl_video_driver_unseen() {
    static constexpr const char* UNSEEN_VIDEO_DRIVERS[] = {"offscreen", "dummy"};
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return nullptr;
    for (const char* unseen : UNSEEN_VIDEO_DRIVERS) {
        if (std::strcmp(driver, unseen) == 0) return unseen;
    }
    return nullptr;
}

namespace {

bool open_window(const char* title, int w, int h, Uint32 flags) {
    if (sdl_window) return false;
    sdl_window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), w, h, flags);
    if (!sdl_window) {
        std::fprintf(stderr, "cannot open the game window: %s\n", SDL_GetError());
        return false;
    }
    renderer = make_renderer(sdl_window);
    if (!renderer) {
        std::fprintf(stderr, "cannot draw into the game window: %s\n", SDL_GetError());
        SDL_DestroyWindow(sdl_window);
        sdl_window = nullptr;
        return false;
    }
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(renderer, &info) == 0;
    max_texture_w = known ? info.max_texture_width : 0;
    max_texture_h = known ? info.max_texture_height : 0;
    scaling = scaling_requested();
    if (known && !(info.flags & SDL_RENDERER_TARGETTEXTURE)) scaling = PictureScaling::Smooth;
    // Characters come from the key table with their keys, not from an
    // input method.
    SDL_StopTextInput();
    {
        std::lock_guard<std::mutex> lock(frame_mutex);
        window_live = true;
        posted = shown = dropped = held_through = 0;
    }
    away = false;
    if (mode_w.load() > 0) ensure_texture(mode_w.load(), mode_h.load());
    return true;
}

}  // namespace

bool sdl_window_open(Window*, const char* title, int width, int height) {
    const bool windowed = windowed_requested();
    int w = width > 0 ? width : FALLBACK_SCREEN_W;
    int h = height > 0 ? height : FALLBACK_SCREEN_H;
    if (windowed) windowed_size(&w, &h);
    dialog_style = false;
    return open_window(title, w, h,
                       SDL_WINDOW_HIDDEN | (windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP));
}

bool sdl_window_open_dialog(const char* title, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    dialog_style = true;
    return open_window(title, width, height, SDL_WINDOW_HIDDEN);
}

void sdl_window_move(int x, int y) {
    if (sdl_window) SDL_SetWindowPosition(sdl_window, x, y);
}

void sdl_window_show(Window*) {
    if (!sdl_window) return;
    SDL_ShowWindow(sdl_window);
    render();
}

void sdl_window_close(Window*) {
    {
        std::lock_guard<std::mutex> lock(frame_mutex);
        window_live = false;
    }
    frame_cv.notify_all();
    if (sdl_window) SDL_SetWindowMouseGrab(sdl_window, SDL_FALSE);
    drop_upscaled();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (sdl_window) SDL_DestroyWindow(sdl_window);
    texture = nullptr;
    renderer = nullptr;
    sdl_window = nullptr;
    texture_w = texture_h = 0;
    have_picture = false;
}

void sdl_window_set_icon(Window*, const Icon& icon) {
    if (!sdl_window || icon.width <= 0 || icon.height <= 0) return;
    if (icon.argb.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height)) return;
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.argb.data()), icon.width, icon.height, 32,
                                           icon.width * XRGB_BYTES, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl_window, surface);
    SDL_FreeSurface(surface);
}

void sdl_bring_to_front(Window*) {
    if (!sdl_window) return;
    if (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(sdl_window);
    SDL_RaiseWindow(sdl_window);
}

// Alt+Enter: desktop full screen and a window of the windowed size,
// centred; the picture keeps its letterbox in either (render fits it to
// the output), and the pointer is mapped through the new letterbox. The
// window is also moved and sized by hand, for a desktop whose window
// manager does not take the full-screen request (or that has none).
void sdl_window_toggle_fullscreen(Window*) {
    if (!sdl_window || dialog_style) return;
    const bool leaving = (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (leaving) {
        if (SDL_SetWindowFullscreen(sdl_window, 0) != 0) return;
        int w = 0, h = 0;
        windowed_size(&w, &h);
        SDL_SetWindowResizable(sdl_window, SDL_TRUE);
        SDL_SetWindowSize(sdl_window, w, h);
        SDL_SetWindowPosition(sdl_window, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    } else {
        SDL_DisplayMode desk;
        if (SDL_GetDesktopDisplayMode(0, &desk) == 0) {
            SDL_SetWindowPosition(sdl_window, 0, 0);
            SDL_SetWindowSize(sdl_window, desk.w, desk.h);
        }
        if (SDL_SetWindowFullscreen(sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "cannot go full screen: %s\n", SDL_GetError());
        }
    }
    render();
    sdl_pointer_refresh();
    sdl_pointer_apply_confine();
}

void sdl_pointer_confine(bool on) {
    if (confine_wanted.exchange(on) == on) return;
    if (sdl_on_main_thread()) {
        sdl_pointer_apply_confine();
    } else {
        sdl_wake();
    }
}

// Window thread: the grab follows the wish and the focus (SDL keeps a
// grab of a window without the focus for when it comes back).
void sdl_pointer_apply_confine() {
    if (!sdl_window) return;
    const bool grab =
        confine_wanted.load() && !box_up && (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    if ((SDL_GetWindowMouseGrab(sdl_window) == SDL_TRUE) != grab) {
        SDL_SetWindowMouseGrab(sdl_window, grab ? SDL_TRUE : SDL_FALSE);
    }
}

void sdl_cursor_show(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

SDL_Window* sdl_window_handle() { return sdl_window; }

void sdl_window_set_box_up(bool up) {
    box_up = up;
    sdl_pointer_apply_confine();
}

void sdl_screen_size(int* width, int* height) {
    if (mode_w.load() > 0) {
        *width = mode_w.load();
        *height = mode_h.load();
        return;
    }
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
        *width = dm.w;
        *height = dm.h;
        return;
    }
    *width = FALLBACK_SCREEN_W;
    *height = FALLBACK_SCREEN_H;
}

void sdl_display_mode_set(int width, int height, int) {
    if (width <= 0 || height <= 0) return;
    mode_w.store(width);
    mode_h.store(height);
    if (!sdl_on_main_thread()) return;
    ensure_texture(width, height);
    sdl_pointer_refresh();
}

void sdl_display_mode_clear() {
    mode_w.store(0);
    mode_h.store(0);
}

void sdl_present(const PresentFrame& frame) {
    if ((!frame.xrgb && !frame.pixels) || frame.width <= 0 || frame.height <= 0) return;
    if (sdl_on_main_thread()) {
        {
            std::lock_guard<std::mutex> lock(frame_mutex);
            if (!window_live) return;
            store_pending(frame);
        }
        sdl_window_show_newest();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(frame_mutex);
        frame_cv.wait_for(lock, std::chrono::milliseconds(PRESENT_WAIT_LIMIT_MS),
                          [] { return shown >= posted || !window_live; });
        if (!window_live) return;
        // A picture the window thread did not take in time is replaced.
        store_pending(frame);
    }
    sdl_wake();
}

void sdl_window_show_newest() {
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(frame_mutex);
        if (shown >= posted) return;
        held = posted <= held_through;
        if (!held) {
            std::swap(pending_pixels, shown_pixels);
            shown_w = pending_w;
            shown_h = pending_h;
        }
        shown = posted;
    }
    frame_cv.notify_all();
    if (held) return;
    upload_shown();
    render();
}

// The game's surfaces are lost as the focus leaves, and cleared under the
// frame it is drawing; the game then stops presenting until the focus is
// back and redraws its dashboard on the frames after that. So the frames
// flipped meanwhile, and the first one after the return (drawn while
// away), are not whole: the window keeps the picture it showed as the
// focus left, also for an exposure or a resize, until a frame drawn after
// the return comes. A dialog's pictures are all whole.
void sdl_window_focus_changed(bool focused) {
    const bool leaving = !focused;
    if (!sdl_window || dialog_style || leaving == away) return;
    if (leaving) sdl_window_show_newest();  // flipped before the focus left
    away = leaving;
    std::lock_guard<std::mutex> lock(frame_mutex);
    held_through = away ? UINT64_MAX : posted + 1;
}

void sdl_window_redraw() { render(); }

// What a target texture held (the upscaled copy) is gone after a reset and
// is made again from the picture at the drawing; after a device reset every
// texture is gone, so both are made again and the picture kept here is
// uploaded again.
void sdl_window_renderer_reset(bool device) {
    if (!renderer) return;
    if (device) {
        drop_upscaled();
        if (texture) SDL_DestroyTexture(texture);
        texture = nullptr;
        texture_w = texture_h = 0;
        have_picture = false;
        if (!shown_pixels.empty()) {
            upload_shown();
        } else if (mode_w.load() > 0) {
            ensure_texture(mode_w.load(), mode_h.load());
        }
    }
    render();
}

void sdl_window_spoil_for_test(bool device) {
    constexpr Uint8 SPOILT = 0xFF;
    if (upscaled && SDL_SetRenderTarget(renderer, upscaled) == 0) {
        SDL_SetRenderDrawColor(renderer, SPOILT, 0, SPOILT, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(renderer);
        SDL_SetRenderTarget(renderer, nullptr);
    }
    if (device && texture) {
        const std::vector<uint32_t> spoilt(static_cast<size_t>(texture_w) * static_cast<size_t>(texture_h), 0);
        SDL_UpdateTexture(texture, nullptr, spoilt.data(), texture_w * XRGB_BYTES);
    }
}

void sdl_window_reset_for_test(bool device) {
    sdl_window_spoil_for_test(device);
    SDL_Event e{};
    e.type = device ? SDL_RENDER_DEVICE_RESET : SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&e);
}

bool sdl_window_read_for_test(std::vector<uint32_t>* xrgb, int* width, int* height) {
    if (!renderer || SDL_GetRendererOutputSize(renderer, width, height) != 0) return false;
    xrgb->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
    return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, xrgb->data(), *width * XRGB_BYTES) == 0;
}

void sdl_window_point_to_cursor_screen(int win_w, int win_h, int display_height, int wx, int wy, int* x, int* y) {
    letterbox_point_to_mode(letterbox_fit(win_w, win_h), CURSOR_SCREEN_WIDTH, cursor_screen_height(display_height), wx,
                            wy, x, y);
}

void sdl_window_point_to_screen(int wx, int wy, int* x, int* y) {
    int win_w = 0, win_h = 0;
    if (sdl_window) SDL_GetWindowSize(sdl_window, &win_w, &win_h);
    if (dialog_style) {
        *x = std::clamp(wx, 0, std::max(win_w - 1, 0));
        *y = std::clamp(wy, 0, std::max(win_h - 1, 0));
        return;
    }
    sdl_window_point_to_cursor_screen(win_w, win_h, mode_h.load(), wx, wy, x, y);
}

bool sdl_window_screen_to_point(int x, int y, int* wx, int* wy) {
    if (!sdl_window || dialog_style) return false;
    int win_w = 0, win_h = 0;
    SDL_GetWindowSize(sdl_window, &win_w, &win_h);
    letterbox_mode_to_point(letterbox_fit(win_w, win_h), CURSOR_SCREEN_WIDTH, sdl_cursor_screen_height(), x, y, wx, wy);
    return true;
}

int sdl_cursor_screen_height() { return cursor_screen_height(mode_h.load()); }

uint64_t sdl_window_pictures_posted() {
    std::lock_guard<std::mutex> lock(frame_mutex);
    return posted;
}

uint64_t sdl_window_pictures_shown() {
    std::lock_guard<std::mutex> lock(frame_mutex);
    return shown;
}

uint64_t sdl_window_pictures_dropped() {
    std::lock_guard<std::mutex> lock(frame_mutex);
    return dropped;
}

}  // namespace plat
