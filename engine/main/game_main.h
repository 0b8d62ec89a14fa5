// The game main: one mission per process, from the start-up list through
// loading, idle frames, the fade-in, the main loop and the end sequence to
// the shut-down list.
#pragma once

#include <cstdint>

constexpr int MAX_FRAME_TICKS = 12;
constexpr int PERIODIC_MESSAGE_TICKS = 600;
constexpr int OBJECT_POOL_ITEMS = 150;

// Per-frame state (game thread).
extern int frame_ticks;
extern int frame_us;
extern int death_ticks;
extern int end_fade_ticks;
extern int hit_flash_ticks;
extern int flash_level;
extern uint16_t view_flash_colour;
extern int stars_enabled;
extern int countdown_step;
extern int countdown_elapsed_us;
// Script variable 39: ticks until the mission ends by itself (0 = not
// running, -1 = fired).
extern int32_t end_countdown;

void game_main(int count, char** words);
void game_startup_modules(const char* mission_name, int32_t* script_var_block);
void game_shutdown_modules();
void idle_frame();
int pause_check();
void mission_countdown_step();
void mission_end_trigger();
