// The game window of the SDL backend: one window with a renderer and a
// streaming texture of the display mode's size. SDL wants its windows on
// the main thread, which is the window thread; the game thread only hands
// pictures over (sdl_present) and the window thread shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/common/backend.h"

struct SDL_Window;

namespace plat {

// Called by start on the thread that runs the message loop.
void sdl_window_set_main_thread();
bool sdl_on_main_thread();

// The name of SDL's video driver when it is one that shows nothing (the
// offscreen or dummy driver SDL falls back to without a display), else
// null: a window there can be made, but nobody sees it or answers it.
const char* sdl_video_driver_unseen();

bool sdl_window_open(Window* window, const char* title, int width, int height);
// A dialog's window: a normal window of exactly this client size, whose
// pictures are shown 1:1 (no display mode, no letterbox).
bool sdl_window_open_dialog(const char* title, int width, int height);
void sdl_window_move(int x, int y);
void sdl_window_show(Window* window);
void sdl_window_close(Window* window);
void sdl_window_set_icon(Window* window, const Icon& icon);
void sdl_bring_to_front(Window* window);
void sdl_cursor_show(bool visible);
// Window thread: the open window (game or dialog), or null; a message box
// is modal for it.
SDL_Window* sdl_window_handle();
// Window thread: while a message box is up the window lets the pointer
// go, whatever the game asks for.
void sdl_window_set_box_up(bool up);
void sdl_window_toggle_fullscreen(Window* window);
// Any thread: the wish; the window thread applies it with the focus.
void sdl_pointer_confine(bool on);
void sdl_pointer_apply_confine();
// The desktop's size until a display mode is set, then the mode's.
void sdl_screen_size(int* width, int* height);
void sdl_display_mode_set(int width, int height, int bits_per_pixel);
// The display mode forgotten (start and stop).
void sdl_display_mode_clear();

// Hands a picture to the window thread and wakes it. Off the window
// thread it first waits, at most PRESENT_WAIT_LIMIT_MS, until the picture
// before it has been taken, which paces the game at the display's rate;
// it never waits once the window is gone. On the window thread it shows
// the picture at once.
constexpr int PRESENT_WAIT_LIMIT_MS = 100;
void sdl_present(const PresentFrame& frame);

// Window thread: show the newest picture handed over, if any; draw the
// current one again (the window was exposed or resized), through the same
// scaling as a new picture.
void sdl_window_show_newest();
void sdl_window_redraw();
// Window thread: the game window lost or got back the focus. While it is
// away, and for the first picture after it is back, the pictures handed
// over are taken but not shown: the window keeps the last whole frame.
void sdl_window_focus_changed(bool focused);
// Window thread: the renderer has reset its target textures (device:
// every texture): the picture is drawn afresh.
void sdl_window_renderer_reset(bool device);
// Tests: spoils what a reset loses (the upscaled copy; device: the
// picture's texture too), without or with SDL's reset event queued; reads
// the window's picture back (0x00RRGGBB).
void sdl_window_spoil_for_test(bool device);
void sdl_window_reset_for_test(bool device);
bool sdl_window_read_for_test(std::vector<uint32_t>* xrgb, int* width, int* height);
// A point in window coordinates as the cursor's position: through the
// picture's letterbox onto the cursor screen of platform/input.h, clamped
// to the picture, whatever the window's size; a dialog's window is its
// own screen (clamped to the window).
void sdl_window_point_to_screen(int wx, int wy, int* x, int* y);
// The same for a picture window of this size while a display mode of this
// height is set (0: none yet).
void sdl_window_point_to_cursor_screen(int win_w, int win_h, int display_height, int wx, int wy, int* x, int* y);
// The other way, for the game's window: the window point a place of the
// cursor screen is shown at; false without one (or for a dialog's).
bool sdl_window_screen_to_point(int x, int y, int* wx, int* wy);
// Any thread: the cursor screen's height for the display mode set.
int sdl_cursor_screen_height();

// Pictures handed over, taken by the window thread, and replaced before
// it took them (the flip's wait ran out).
uint64_t sdl_window_pictures_posted();
uint64_t sdl_window_pictures_shown();
uint64_t sdl_window_pictures_dropped();

}  // namespace plat
