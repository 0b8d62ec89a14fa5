// A mission its stream cannot bring to play never ran: the stream did not
// open, was cut short, or gives play no player. Such a mission ends with
// exit 1, the aborted result and its error box over a black screen.
#pragma once

#include "engine/flags/shell_flags.h"

// Play without a player waits this long (game clock) for the stream to
// bring one while records wait for a course position and no end is under
// way; a stream that has ended is given up at once.
constexpr int NO_PLAYER_GRACE_SECONDS = 60;
constexpr int MS_A_SECOND = 1000;
constexpr int NO_PLAYER_GRACE_TICKS = NO_PLAYER_GRACE_SECONDS * MS_A_SECOND / TICK_MS;

// Clears what the checks below remember (at the start of a mission).
void unplayed_reset();
// After the loading and idle loops: true when the mission cannot be
// played (traced where it was found).
bool unplayed_at_start();
// Once a frame in play: true when play without a player can never go on
// (traced).
bool unplayed_in_play();
// Ends such a mission in place of the end sequence.
void unplayed_end();
