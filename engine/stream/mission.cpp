#include "engine/stream/mission.h"

#include <cstdio>

#include "engine/config/config.h"
#include "engine/fault/fault.h"
#include "engine/stream/clip.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"

namespace {

constexpr char CLIP_FOLDER[] = "\\BL_DIRO\\MISSIONS\\";
constexpr char CLIP_SUFFIX[] = ".STR";
constexpr char STREAM_NAME[] = "\\MISSION.TMP";

// False when the path does not fit its buffer.
bool build_path(char (&path)[MISSION_PATH_BYTES], const char* a, const char* b, const char* c) {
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

    char path[MISSION_PATH_BYTES];
    stream_close();
    const uint32_t blocks = build_path(path, install_dir, STREAM_NAME, "") ? stream_open(path) : 0;
    stream_reset(stream_is_open());
    if (!stream_is_open()) game_show_error("Cannot open '%s'", path);
    return blocks;
}

void mission_close_streams() {
    stream_close();
    clip_file_close();
}
