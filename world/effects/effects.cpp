// Hit and death effects, the view shake and the brightness level.
#include "world/effects/effects.h"

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/maths/rng.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "render/colour/shade.h"
#include "render/raster/cliprect.h"
#include "world/gauges/gauges.h"
#include "world/maneuver/maneuver.h"
#include "world/player/player.h"

// Damage is charged to the shields first: if they can pay, the view shakes and flashes, otherwise
// the death sequence starts. Nonzero death_ticks and end_fade_ticks are latches: neither sequence
// starts twice, and a hit during death shows nothing. Each view_shake_step uses up one of
// shake_frames and leaves new offsets in the globals.
int gray_level = OPTION_GRAY_DEFAULT;
int view_shake_offset_x = 0;
int view_shake_offset_y = 0;
int shake_frames = 0;
int death_ticks = 0;
int end_fade_ticks = 0;
int hit_flash_ticks = 0;
uint16_t view_flash_colour = 0;

namespace {

constexpr int HIT_SHAKE_FRAMES = 7;
constexpr int STRONG_SHAKE_ABOVE = 3;
constexpr int HIT_EXPLOSION_FIRST = 6;
constexpr int HIT_EXPLOSION_MASK = 3;
constexpr int DEATH_EXPLOSION = 4;
constexpr int END_SOUND = 13;

}  // namespace

void effects_reset() {
    shake_frames = 0;
    view_shake_offset_x = view_shake_offset_y = 0;
}

void player_hit_effect(bool with_sound) {
    if (death_ticks != 0) return;
    shake_frames = HIT_SHAKE_FRAMES;
    // The masked random number is 0..3, so the explosion is one of 6 to 9.
    if (with_sound)
        sound_play_explosion(HIT_EXPLOSION_FIRST + (rng_next() & HIT_EXPLOSION_MASK), 0, 0, player_listener());
    view_set_flash_colour(HIT_FLASH_COLOUR);
}

void view_set_flash_colour(uint16_t colour) { view_flash_colour = colour; }

void player_killed() {
    if (death_ticks != 0) return;
    death_ticks = 1;
    sound_play_explosion(DEATH_EXPLOSION, 0, 0, player_listener());
    player_start_maneuver(MANEUVER_DEATH_TUMBLE);
    clip_cancel_all();
}

void view_shake_step() {
    int x = 0, y = 0;
    // After a hit, counts 7 to 4 shake hard (x 0..7, y 0, 2, 4 or 6) and 3 to 1 weakly (x 0, 1, 4
    // or 5, y 0 or 2); then both offsets return to 0.
    if (shake_frames > STRONG_SHAKE_ABOVE) {
        y = rng_next() & 6;
        x = rng_next() & 7;
        --shake_frames;
    } else if (shake_frames > 0) {
        y = rng_next() & 2;
        x = rng_next() & 5;
        --shake_frames;
    }
    view_shake_offset_x = x;
    view_shake_offset_y = y;
    canvas_set_clip(0, 0, build->view_columns - 1, build->view_rows - 1);
}

int brightness_set(int level) {
    if (level < 0) return gray_level;
    gray_level = level < GRAY_LEVEL_MAX ? level : GRAY_LEVEL_MAX;
    return gray_level;
}

void player_damage(int32_t amount, bool with_effect) {
    // Damage equal to what is left still counts as paid: with 300 left, 300 empties the shields
    // and 301 kills.
    if (shields_consume(amount)) {
        player_hit_effect(with_effect);
    } else {
        player_killed();
    }
}

void player_damage_quiet(int32_t amount) {
    if (!shields_consume(amount)) player_killed();
}

void player_rammed(int32_t damage) {
    // A damage of 0 would be paid by the shields and still shake the view, so it stops here.
    if (damage != 0) player_damage(damage, true);
}

void mission_end_trigger() {
    // course_progress calls this on every frame at or past the finish; without the test the sound
    // and the manoeuvre would start again each time.
    if (end_fade_ticks > 0) return;
    sound_play_effect(END_SOUND);
    player_start_maneuver(MANEUVER_END);
    end_fade_ticks = 1;
}
