// The game main: one mission per process, from the start-up list through
// loading, idle frames, the fade-in, the main loop and the end sequence to
// the shut-down list.
#pragma once

#include <cstdint>

constexpr int PERIODIC_MESSAGE_TICKS = 600;
constexpr int OBJECT_POOL_ITEMS = 150;

// Per-frame state of the game main (game thread). The game state, the
// frame's ticks and the end countdown are in engine/frame/frame.h; the
// hit flash, death and end fade counters in world/effects/effects.h.
extern int frame_us;
extern int flash_level;
extern int stars_enabled;
extern int countdown_step;
extern int countdown_elapsed_us;

// The program entry: selects the build row by name, fills the engine's
// hooks, starts the platform and runs game_win_main. Returns the process
// exit code.
int game_program_main(const char* program_name, int argc, char** argv);

void game_main(int count, char** words);
// The renderer's per-frame input (render_frame) from the game's state: the
// flash level, the brightness, the view shake, the viewer and the frame's
// ticks. Called before each drawing and after each change of them.
void game_fill_render_frame();
void game_startup_modules(const char* mission_name, int32_t* script_var_block);
void game_shutdown_modules();
void idle_frame();
int pause_check();
void mission_countdown_step();
