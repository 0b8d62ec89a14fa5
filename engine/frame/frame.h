// The frame's shell state, below the game main that writes it: the game
// state and the mission results, the ticks the current frame measures and
// the end countdown (script variable 39). The dispatcher, the pause, the
// tick and the game world read them; the game main sets them.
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

// A frame counts at most this many ticks, however long it took.
constexpr int MAX_FRAME_TICKS = 12;

// Written and read on the game thread only (the tick work runs there too).
extern int game_state;
// The ticks the current frame measures, 0..MAX_FRAME_TICKS.
extern int frame_ticks;
// Script variable 39: ticks until the mission ends by itself (0 = not
// running, -1 = fired).
extern int32_t end_countdown;
