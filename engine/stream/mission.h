// The mission's two files: the record stream in the install folder and the
// clip file named by the mission word. Opened by the start-up list, closed
// by the shut-down list.
#pragma once

#include <cstdint>

constexpr int MISSION_PATH_BYTES = 260;

// Opens both files and returns the record stream's whole blocks. A record
// stream that does not open is reported ("Cannot open '%s'") and leaves
// the reader ended (stream_open_failed); a clip file that does not open
// leaves the mission without clips.
uint32_t mission_open(const char* name);
void mission_close();
uint32_t mission_open_streams(const char* name);
void mission_close_streams();
// For a mission that ended before it was played: true when the record
// stream is to blame (it did not open, or its data ran out before its end
// record, which the error box then tells).
bool mission_report_unplayed();
// The error box of a mission whose stream gave play no player (the game,
// which knows the player, tells when).
void mission_report_no_player();
