// The mission-start countdown.
#include "engine/build/build_settings.h"
#include "engine/script/var.h"
#include "engine/sound/sound.h"
#include "game/game_main.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/text.h"
#include "world/maneuver/maneuver.h"
#include "world/weapons/missile.h"

namespace {

constexpr int COUNTDOWN_SECOND_US = 1000000;
constexpr int COUNTDOWN_FINISHED = 5;
constexpr int COUNTDOWN_SOUND = 16;
constexpr int STATUS_SHIELDS = -24, STATUS_LASERS = -25, STATUS_THRUSTERS = -26;
constexpr int COUNTDOWN_MISSILES = 14;

// One timed phase: the status word it shows and the index of the gauge bar it fills.
struct CountdownPhase {
    int status_word;
    int bar;
};

// The three gauges fill in turn, one second each, then the missiles count.
constexpr CountdownPhase COUNTDOWN_PHASES[3] = {{STATUS_SHIELDS, 2}, {STATUS_LASERS, 1}, {STATUS_THRUSTERS, 0}};

// Multiplies in 64 bits and divides last, rounding down: 500000 us with a full value of 14 gives
// 7.
int scaled(int64_t us, int full) { return static_cast<int>(us * full / COUNTDOWN_SECOND_US); }

}  // namespace

// countdown_step holds the next phase to open (0 to 3), then 4 while the missiles count and 5 when
// done. A long frame catches up: 2.5 s from the start opens phases 0, 1 and 2 in one call and
// leaves the third bar half full.
void mission_countdown_step() {
    if (var_get(VAR_RESTART_POSITION) != 0 || countdown_step > 4) return;
    countdown_elapsed_us += frame_us;
    const int full = build->countdown_bar_length;
    for (int k = 0; k < 3; ++k) {
        if (countdown_step == k) {
            sound_play_effect(COUNTDOWN_SOUND);
            pending_status_word = COUNTDOWN_PHASES[k].status_word;
            // The last partial value drawn for the previous bar may have been short of full.
            if (k > 0) hud_set_bar(full, COUNTDOWN_PHASES[k - 1].bar);
            countdown_step = k + 1;
        }
        // At 1250000 us phase 0 is over, and phase 1 shows 250000 us, a quarter of its bar.
        if (countdown_elapsed_us < (k + 1) * COUNTDOWN_SECOND_US) {
            hud_set_bar(scaled(int64_t{countdown_elapsed_us} - int64_t{k} * COUNTDOWN_SECOND_US, full),
                        COUNTDOWN_PHASES[k].bar);
            return;
        }
    }
    if (countdown_step == 3) {
        sound_play_effect(COUNTDOWN_SOUND);
        weapon_show_name();
        hud_set_bar(full, COUNTDOWN_PHASES[2].bar);
        countdown_step = 4;
    }
    if (countdown_elapsed_us < 4 * COUNTDOWN_SECOND_US) {
        missiles_set_count(scaled(int64_t{countdown_elapsed_us} - 3 * COUNTDOWN_SECOND_US, COUNTDOWN_MISSILES));
        return;
    }
    // Rounding down keeps the scaled count at 13 or less until the second is over, so the full
    // count is set here.
    missiles_set_count(COUNTDOWN_MISSILES);
    countdown_step = COUNTDOWN_FINISHED;
}
