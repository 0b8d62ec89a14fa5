// The game states and mission results shared by the game main, the record
// dispatcher, the pause and the tick.
#pragma once

#include <cstdint>

enum GameState : int {
    GAME_STATE_NONE = 0,
    GAME_STATE_LOADING = 1,
    GAME_STATE_IDLE = 2,
    GAME_STATE_PLAYING = 4,
    GAME_STATE_QUIT = 5,
    GAME_STATE_KILLED = 6,
    GAME_STATE_OVER = 7,
    GAME_STATE_PAUSED = 8,
    GAME_STATE_WAIT_CLIPS = 10,
    GAME_STATE_COMPLETE = 11,
};

enum MissionResult : int32_t {
    MISSION_RESULT_SUCCESS = 0,
    MISSION_RESULT_FAILURE = 1,
    MISSION_RESULT_KILLED = 2,
    MISSION_RESULT_ABORTED = 3,
};

// Written and read on the game thread only (the tick work runs there too).
extern int game_state;
