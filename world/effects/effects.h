// What being hit and being killed do to the screen and the craft: the
// view shake, the one-frame flash, the death sequence, the end of the
// mission's fade, the brightness level of the fades, and damage to the
// shields. The game main advances the counters once a frame.
#pragma once

#include <cstdint>

constexpr uint16_t HIT_FLASH_COLOUR = 0x4000;  // a dark red

extern int gray_level;  // brightness 0..31
extern int view_shake_offset_x;
extern int view_shake_offset_y;
extern int shake_frames;  // frames of view shake left
// Ticks since the death sequence began (0: alive).
extern int death_ticks;
// Ticks since the end-of-mission fade began (0: not fading).
extern int end_fade_ticks;
// Ticks of hit flash left; the game main turns them into the flash level.
extern int hit_flash_ticks;
// A Colour555 the view is filled with on the next frame (0: none).
extern uint16_t view_flash_colour;

void effects_reset();
void player_hit_effect(bool with_sound);
void view_set_flash_colour(uint16_t colour);
// Starts the death sequence once; later calls during it do nothing.
void player_killed();
void view_shake_step();
// A negative level only answers the present one.
int brightness_set(int level);
void player_damage(int32_t amount, bool with_effect);
void player_damage_quiet(int32_t amount);
// The damage of a ram as grid_insert answers it: 0 is no ram.
void player_rammed(int32_t damage);
// The course's finish, an end record or the end countdown: the end sound,
// the end manoeuvre and the fade, once.
void mission_end_trigger();
