// The pause: P stops the game clock and the sound until p, Esc or the
// focus coming back ends it.
#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "engine/sound/sound.h"
#include "engine/tick/clock.h"
#include "engine/tick/timer.h"
#include "engine/tick/wait.h"
#include "game/game_main.h"
#include "world/cockpit/hud.h"

namespace {

constexpr int VK_P = 'P';
constexpr uint32_t CHAR_ESC = 27;

// P down now, or pressed and let go since the last frame looked (a tap
// between two looks).
bool p_pressed() { return key_is_down(VK_P) || (key_state_read(KEY_SCAN_P) & KEY_NEW_PRESS) != 0; }

// Until P is up, also in the key-state table: the press is used up here,
// so the next frame does not take it for another.
void wait_until_p_up() {
    while ((key_is_down(VK_P) || (key_state_read(KEY_SCAN_P) & KEY_HELD) != 0) && !quit_requested.load()) {
        wait_40ms();
        timer_drain_ticks();
    }
}

}  // namespace

int pause_check() {
    if (!p_pressed()) return 0;
    frame_timer_stop();
    sound_set_running(0);
    const int saved = game_state;
    game_state = GAME_STATE_PAUSED;
    canvas_open();
    hud_draw_pause_menu();
    canvas_close();
    canvas_present();
    wait_until_p_up();
    typed_char.store(0);
    while (game_state == GAME_STATE_PAUSED) {
        if (quit_requested.load()) break;
        const uint32_t c = typed_char.load();
        if (c == 'p' || c == 'P') {
            wait_until_p_up();
            typed_char.store(0);
            game_state = saved;
        } else if (c == CHAR_ESC) {
            game_state = GAME_STATE_QUIT;
            typed_char.store(0);
        }
        if (app_active.load()) {
            wait_40ms();
        } else {
            while (!app_active.load() && !quit_requested.load()) wait_40ms();
            if (game_state == GAME_STATE_PAUSED) game_state = saved;
        }
        timer_drain_ticks();
    }
    if (game_state != GAME_STATE_QUIT) sound_set_running(1);
    return 1;
}
