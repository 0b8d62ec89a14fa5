// What the two backends do differently for dialog windows.
#pragma once

#include "platform/common/backend.h"
#include "platform/common/dialog/dialog_state.h"

namespace plat {

struct Window;

struct DialogBackendOps {
    // Opens the dialog's window of the client size (window thread).
    bool (*open)(Window* window, const char* title, int width, int height);
    void (*move)(Window* window, int x, int y);
    // Shows a picture of the client area.
    void (*picture)(Window* window, const DialogState& state, const Pixmap& picture);
    void (*cursor)(CursorShape shape);
    void (*front)(Window* window);
};

// A dialog's picture as a flip hands it over (valid while picture is).
inline PresentFrame dialog_frame(const DialogState& state, const Pixmap& picture) {
    PresentFrame frame;
    frame.xrgb = picture.xrgb.data();
    frame.width = picture.width;
    frame.height = picture.height;
    frame.index = state.pictures;
    return frame;
}

// A backend that has no display to show a dialog on (no one could answer
// it) says so: one line on stderr, the trace and the dialog log's
// {"event": "no display"}; its open then fails.
void dialog_report_no_display(const char* title, const char* why);

extern const DialogBackendOps HEADLESS_DIALOG;
extern const DialogBackendOps SDL_DIALOG;

}  // namespace plat
