/*
 * Builds the paths of the clip file and the record stream, opens both, and shows the error boxes
 * for a stream that cannot be played. The clip side is reset and opened first; the record reader
 * is reset only once it is known whether its file opened. The stream's path is kept because the
 * later error boxes name it.
 */
#include "engine/stream/mission.h"

#include <cstdio>

#include "engine/config/config.h"
#include "engine/fault/fault.h"
#include "engine/stream/clip.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "platform/trace.h"

namespace {

constexpr char CLIP_FOLDER[] = "\\BL_DIRO\\MISSIONS\\";
constexpr char CLIP_SUFFIX[] = ".STR";
constexpr char STREAM_NAME[] = "\\MISSION.TMP";

char stream_path[MISSION_PATH_BYTES] = "";

// False when the path does not fit its buffer.
bool build_path(char (&path)[MISSION_PATH_BYTES], const char* a, const char* b, const char* c) {
    // snprintf returns the length it wanted, so 259 characters fit with the terminator and 260 or
    // more mean a cut path.
    const int n = std::snprintf(path, sizeof path, "%s%s%s", a, b, c);
    return n >= 0 && n < MISSION_PATH_BYTES;
}

}  // namespace

uint32_t mission_open(const char* name) { return mission_open_streams(name); }

void mission_close() { mission_close_streams(); }

uint32_t mission_open_streams(const char* name) {
    clip_reset();
    char clip_path[MISSION_PATH_BYTES];
    if (build_path(clip_path, CLIP_FOLDER, name ? name : "", CLIP_SUFFIX)) clip_file_open(clip_path);
    clip_queue.next_clip = 0;

    stream_close();
    const uint32_t blocks = build_path(stream_path, install_dir, STREAM_NAME, "") ? stream_open(stream_path) : 0;
    stream_reset(stream_is_open());
    if (!stream_is_open()) {
        plat::trace("stream", "the record stream \"%s\" does not open: the mission cannot start", stream_path);
        game_show_error("Cannot open '%s'", stream_path);
    }
    return blocks;
}

bool mission_report_unplayed() {
    if (stream_open_failed()) return true;  // told when it did not open
    // With the stream opened and not cut short, the stream is not to blame and no box is shown.
    if (!stream_cut_short()) return false;
    game_show_error("The mission stream '%s' ends before the mission starts.", stream_path);
    return true;
}

void mission_report_no_player() {
    game_show_error("The mission stream '%s' gives the mission no player.", stream_path);
}

void mission_close_streams() {
    stream_close();
    clip_file_close();
}
