// The SDL backend's error message box: a small window of the program's
// own, drawn by the platform (platform/common/dialog/message_box.*), so it
// lives and dies with the process and answers what ends the process. It
// is modal: while it is up the window thread runs its loop, shows the
// game's pictures but takes no input for the other windows, and the caller
// waits. Enter, Esc, a click on OK or the window's close answer it; a
// close signal (platform/common/system/close_signal.h) closes it as OK
// would, and the signal then ends the program through its window.
#pragma once

#include <cstdint>

namespace plat {

// Called once at the backend's start, before any event: puts the filter
// in place that hands the box its events while one is up.
void sdl_message_box_start();

// Shows the box and returns when it was answered or closed. On the window
// thread the box runs there and then; another thread hands it to the
// window thread (sdl_message_box_serve) and waits, and gives up when no
// window thread takes it or a close signal came before it was shown.
// False when no box could be shown; also, at once, on a video driver that
// shows nothing (sdl_video_driver_unseen), where nobody could answer it.
bool sdl_message_box_show(const char* caption, const char* text);

// Window thread, from its waits: shows a box another thread handed over.
// A box of the window thread's own serves them too, each over it.
void sdl_message_box_serve();

// Tests: the SDL id of the box's window while one is up, else 0.
uint32_t sdl_message_box_window_id();
// Tests: show boxes on a video driver that shows nothing too, so the box
// itself can be tested on SDL's dummy driver.
void sdl_message_box_show_unseen_for_test(bool on);

}  // namespace plat
