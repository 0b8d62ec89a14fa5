// SDL dialogs: the game window's machinery with a dialog-style window, the
// picture shown 1:1 on the window thread, the system's cursors.
#include <SDL.h>

#include <string>

#include "platform/common/dialog/dialog_backend.h"
#include "platform/sdl/sdl_window.h"

namespace plat {
namespace {

SDL_Cursor* cursors[2] = {nullptr, nullptr};

// Without a display a dialog would wait for ever for its answer.
bool sd_open(Window*, const char* title, int width, int height) {
    if (const char* driver = sdl_video_driver_unseen()) {
        const std::string why = std::string("SDL's video driver \"") + driver + "\" shows nothing";
        dialog_report_no_display(title, why.c_str());
        return false;
    }
    return sdl_window_open_dialog(title, width, height);
}

void sd_move(Window*, int x, int y) { sdl_window_move(x, y); }

void sd_picture(Window*, const DialogState& state, const Pixmap& picture) { sdl_present(dialog_frame(state, picture)); }

void sd_cursor(CursorShape shape) {
    const int slot = shape == CursorShape::Wait ? 1 : 0;
    if (!cursors[slot]) {
        cursors[slot] =
            SDL_CreateSystemCursor(shape == CursorShape::Wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    }
    if (cursors[slot]) SDL_SetCursor(cursors[slot]);
}

void sd_front(Window* window) { sdl_bring_to_front(window); }

}  // namespace

const DialogBackendOps SDL_DIALOG = {
    .open = sd_open,
    .move = sd_move,
    .picture = sd_picture,
    .cursor = sd_cursor,
    .front = sd_front,
};

}  // namespace plat
