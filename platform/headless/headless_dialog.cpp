// Headless dialogs: each picture is captured like a flipped frame.
#include "platform/common/backend.h"
#include "platform/common/dialog/dialog_backend.h"
#include "platform/headless/headless_capture.h"

namespace plat {
namespace {

// Opens through the backend in use; with the headless one, the calling thread becomes the window
// thread that scripted input waits for.
bool hd_open(Window* window, const char* title, int width, int height) {
    return backend_ops().window_open(window, title, width, height);
}

void hd_move(Window*, int, int) {}

void hd_picture(Window*, const DialogState& state, const Pixmap& picture) {
    // The Dialog kind converts and hashes the picture within this call, and unlike hl_present no
    // virtual time passes after it.
    headless_capture(dialog_frame(state, picture), CaptureKind::Dialog);
}

void hd_cursor(CursorShape) {}

void hd_front(Window*) {}

}  // namespace

const DialogBackendOps HEADLESS_DIALOG = {
    .open = hd_open,
    .move = hd_move,
    .picture = hd_picture,
    .cursor = hd_cursor,
    .front = hd_front,
};

}  // namespace plat
