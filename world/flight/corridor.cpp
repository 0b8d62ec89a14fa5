// Progress along the course and the corridor test.
#include "world/flight/corridor.h"

#include <cstdio>

#include "engine/maths/rng.h"
#include "engine/sound/sound.h"
#include "world/cockpit/text.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

// course_progress finds the craft's course position and keeps the furthest one reached;
// course_corridor_test then needs both to judge how far the craft has strayed. Straying sideways
// and falling back are reduced to one margin, negative outside the corridor, and the further below
// 0 it is the harsher the result: a warning, damage, hold-back, death. The damage countdown is
// shared with the flight code, which refuses the boost while it runs.
int32_t offcourse_damage_countdown = 0;
int32_t offcourse_ticks = 0;
int32_t offpath_cooldown = -1;
int32_t points_left_shown = 0;

namespace {

constexpr int64_t DEATH_BELOW = -3 * int64_t{FIX_ONE};
constexpr int64_t HOLD_BACK_BELOW = -2 * int64_t{FIX_ONE};
constexpr int64_t DAMAGE_BELOW = -FIX_ONE / 2;
constexpr int32_t DAMAGE_COUNTDOWN_FIRST = 45;
constexpr int32_t DAMAGE_COUNTDOWN_RANDOM = 15;
constexpr int64_t DAMAGE_COUNTDOWN_SLOPE = 20;
constexpr int DAMAGE_SHIFT = 11;
constexpr SoundEffectId OFFPATH_SOUND = 1;
constexpr int32_t STATUS_OFF_PATH = -27;  // "OFF PATH", shown without the chime

Fixed midpoint(Fixed a, Fixed b) { return static_cast<Fixed>((int64_t{a} + b) >> 1); }

// Half-way back to where the craft was last frame.
void hold_back(PlayerRecord* player) {
    // The position is stored in all four places so that the craft, the view and the next frame
    // agree: 100 last frame and 120 now give 110.
    Vec3& prev = previous_player_position;
    prev = {midpoint(prev.x, player->position.x), midpoint(prev.y, player->position.y),
            midpoint(prev.z, player->position.z)};
    player->position = prev;
    player_position = prev;
    viewer_position = prev;
}

// The damage countdown and the damage of the part of m beyond -0.5.
void off_corridor_damage(int64_t m, int n) {
    offcourse_damage_countdown = fix_saturate(int64_t{offcourse_damage_countdown} - n);
    if (offcourse_damage_countdown < 0) {
        // With m one whole point below 0 the next damage comes in 10 to 25 ticks (45 - 20 - 0..15)
        // and costs 32; further out it comes sooner and costs more. Below 1/32 of a point the cost
        // rounds down to 0, but the hit effect still plays.
        const int64_t next =
            DAMAGE_COUNTDOWN_FIRST - (rng_next() & DAMAGE_COUNTDOWN_RANDOM) - ((-DAMAGE_COUNTDOWN_SLOPE * m) >> 16);
        offcourse_damage_countdown = next < 0 ? 0 : static_cast<int32_t>(next);
        player_damage(fix_saturate((-m) >> DAMAGE_SHIFT), true);
    }
    offcourse_ticks = fix_saturate(int64_t{offcourse_ticks} + n);
}

}  // namespace

void corridor_reset() {
    offcourse_damage_countdown = 0;
    offcourse_ticks = 0;
    offpath_cooldown = -1;
    points_left_shown = 0;
}

void course_progress(PlayerRecord* player) {
    const CoursePosition p = course_locate_player(player->position, player->course_position);
    player->course_position = p;
    if (course_finish >= p) hud_show_remaining(fix_saturate(int64_t{course_finish} - p));
    if (p > best_course_position) {
        best_course_position = p;
        // The best position only rises, so the course is closed further along only on new
        // progress.
        course_close_behind(fix_saturate(int64_t{p} - CORRIDOR_BEHIND_ALLOWANCE));
    }
    if (p >= course_finish) mission_end_trigger();
}

void course_corridor_test(PlayerRecord* player, int n) {
    if (!course_current) return;
    int64_t m = course_margin(player->position, player->course_position);
    // Falling back counts like leaving the corridor once the 5 points of allowance are used up: 6
    // points behind the best with a fraction of 0.25 gives -0.75, which is in the damage range.
    const int64_t e =
        int64_t{player->course_position} - best_course_position + player_course_fraction + CORRIDOR_BEHIND_ALLOWANCE;
    if (e < m) m = e;
    if (m < DEATH_BELOW) player_killed();
    if (m < HOLD_BACK_BELOW) hold_back(player);
    if (m < DAMAGE_BELOW) {
        m += FIX_ONE / 2;
        off_corridor_damage(m, n);
    } else {
        // A countdown of 0 makes the next departure cost damage on its first tick.
        offcourse_damage_countdown = 0;
    }
    // Margins from -0.5 up to 0 only warn. Adding the half above leaves m negative, so deeper ones
    // warn too.
    if (m < 0 && offpath_cooldown < 0) {
        sound_play_effect(OFFPATH_SOUND);
        pending_status_word = STATUS_OFF_PATH;
        offpath_cooldown = OFFPATH_COOLDOWN;
    }
}

void hud_show_remaining(CoursePosition n) {
    const int32_t v = n >> 16;
    // The text is set again only when the whole number changes; 2.5 points left show as 2.
    if (v == points_left_shown) return;
    char text[NUMBER_TEXT_BYTES];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    text_set_number(text, REMAINING_COLOUR);
    points_left_shown = v;
}
