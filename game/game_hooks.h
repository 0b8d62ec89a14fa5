// What the game hands the layers below it at start-up: the engine's hook
// table (the game thread's body, the tick's work, the script's bound
// slots, the record handlers, the monitor video) and the terrain
// renderer's hand-out of objects to the object grid.
#pragma once

// Fills engine_hooks (and the renderer's tables) with the game's
// functions. The program entry calls it first; tests that run game code
// through the engine call it in their set-up.
void game_register_hooks();

// One tick's game work: while playing, the player's steering and action
// flags, and the laser bolts.
void game_tick_work();

// Binds script slots 26-39 to the game values and the "$" token to the
// objective flags.
void script_vars_bind();
