/*
 * Defines the frame state as plain integers, starting with no game state and no countdown running.
 */
#include "engine/frame/frame.h"

int game_state = GAME_STATE_NONE;
int frame_ticks = 0;
int32_t end_countdown = 0;
