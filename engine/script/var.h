// The script variables as the game code sees them: by slot number 0..39.
#pragma once

#include <cstdint>

enum ScriptVar : int {
    VAR_DIFFICULTY = 2,
    VAR_RESTART_POSITION = 3,
    VAR_MISSION_RESULT = 4,
    VAR_CONFIG_RECORD = 5,
    VAR_DEATH_SCORE = 10,
    VAR_DEATH_COUNT = 11,
    VAR_ACTOR_SCORE = 12,
    VAR_ACTOR_COUNT = 13,
    VAR_DEATH_PENALTY = 14,
    VAR_ACTOR_PENALTY = 15,
    VAR_OBJECTIVES_REACHED = 16,
    VAR_OBJECTIVES_REQUIRED = 17,
    VAR_LAST_ITEM = 19,
    VAR_CONTROL_DEVICE = 20,
    VAR_PERIODIC_MESSAGE = 23,
    VAR_RADAR_JAM = 24,
    VAR_GAME_CLOCK = 26,
    VAR_PLAYER_X = 27,
    VAR_PLAYER_Y = 28,
    VAR_PLAYER_Z = 29,
    VAR_FLIGHT_MODE = 30,
    VAR_SHIELDS = 31,
    VAR_THRUST = 32,
    VAR_LASERS = 33,
    VAR_SUPPLY = 34,
    VAR_UNBOUND = 35,
    VAR_MISSILES = 36,
    VAR_OFFCOURSE_TICKS = 37,
    VAR_STATUS_WORD = 38,
    VAR_END_COUNTDOWN = 39,
};

// Slots outside 0..39 and unbound slots read 0; writes to them are ignored.
int32_t var_get(int slot);
void var_set(int slot, int32_t value);
void var_add(int slot, int32_t amount);
