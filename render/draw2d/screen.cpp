#include "render/draw2d/screen.h"

#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "engine/tick/wait.h"
#include "render/draw2d/glyph.h"

namespace {

// Enter held, or pressed and let go since the last look.
bool enter_pressed() { return key_state_read(KEY_SCAN_ENTER) != 0; }

// Polls every 40 ms until Enter is as wanted; false when the wait ended
// for another reason.
bool wait_for_enter(bool held, int* polls) {
    while (enter_pressed() != held) {
        if (quit_requested.load() || *polls >= FATAL_MESSAGE_MAX_POLLS) return false;
        wait_40ms();
        ++*polls;
    }
    return true;
}

}  // namespace

void screen_fatal_message(const char* text) {
    canvas_close();
    canvas_fill_view(0);
    canvas_open();
    int x = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        canvas_draw_glyph(x, 0, static_cast<unsigned char>(*c));
        x += FATAL_MESSAGE_COLUMN_STEP;
        if (x > FATAL_MESSAGE_LAST_COLUMN) x = 0;
    }
    canvas_close();
    canvas_present();
    int polls = 0;
    if (wait_for_enter(true, &polls)) wait_for_enter(false, &polls);
}
