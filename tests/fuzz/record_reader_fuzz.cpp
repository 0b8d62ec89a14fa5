// Fuzzes the record reader and dispatcher with arbitrary mission streams.
// Input: byte 0 picks the game state, byte 1 the course position, byte 2
// the restart position; the rest is the file. Every record must end up
// freed: the arena is empty again once the stream is exhausted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/frame/frame.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/script/script.h"
#include "engine/script/var.h"
#include "engine/stream/clip.h"
#include "engine/stream/file_ops.h"
#include "engine/stream/resident.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "game/game_hooks.h"
#include "render/image/horizon.h"
#include "world/cockpit/hud.h"
#include "world/course/course.h"
#include "world/player/player.h"

namespace {

struct FuzzFile {
    const uint8_t* data;
    int64_t size;
    int64_t position;
};

FuzzFile fuzz_file;

plat::File* fuzz_open(const char*) {
    fuzz_file.position = 0;
    return reinterpret_cast<plat::File*>(&fuzz_file);
}

void fuzz_close(plat::File*) {}

int64_t fuzz_read(plat::File*, void* dst, int64_t n) {
    int64_t got = fuzz_file.size - fuzz_file.position;
    if (got > n) got = n;
    if (got < 0) got = 0;
    std::memcpy(dst, fuzz_file.data + fuzz_file.position, static_cast<size_t>(got));
    fuzz_file.position += got;
    return got;
}

bool fuzz_seek(plat::File*, int64_t position) {
    fuzz_file.position = position;
    return true;
}

int64_t fuzz_tell(plat::File*) { return fuzz_file.position; }

int64_t fuzz_size(plat::File*) { return fuzz_file.size; }

bool fuzz_exists(const char*) { return true; }

const FileOps FUZZ_OPS = {fuzz_open, fuzz_close, fuzz_read, fuzz_seek, fuzz_tell, fuzz_size, fuzz_exists};

const int STATES[] = {GAME_STATE_LOADING, GAME_STATE_IDLE, GAME_STATE_PLAYING, GAME_STATE_PAUSED,
                      GAME_STATE_WAIT_CLIPS};

int32_t player_ints[SCRIPT_PERSISTENT_SLOTS];

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    file_ops_use(&FUZZ_OPS);
    heap_reset();
    object_pool = nullptr;
    std::memset(player_ints, 0, sizeof player_ints);
    script_vars_init(player_ints);
    resident_list_init();
    clip_reset();
    hud_init();
    var_set(VAR_RESTART_POSITION, data[2] * 100);
    fuzz_file = FuzzFile{data + 3, static_cast<int64_t>(size - 3), 0};
    stream_open("\\MISSION.TMP");
    stream_reset(true);
    // A pass completes a record or takes every byte the ring holds, and a
    // record is at least 16 bytes.
    const int max_passes = 64 + static_cast<int>(size / 4);
    for (int pass = 0; pass < max_passes && !stream_exhausted(); ++pass) {
        // The state may be changed by the records themselves; put it back.
        game_state = STATES[data[0] % 5];
        the_player = &player_record;
        player_record.course_position = pass < max_passes / 2 ? data[1] * 100 : INT32_MAX;
        stream_dispatch(player_course_position());
    }
    if (!stream_exhausted()) __builtin_trap();
    resident_list_free_all();
    // A "Cplr" keeps its record until the next one or the shut-down; so do
    // the cockpit's pictures and font.
    player_shutdown();
    hud_shutdown();
    // The horizon keeps its record outside the resident list until the
    // next one replaces it (the process ends with it); give it back here.
    if (horizon_record() != nullptr) {
        mem_free(const_cast<StreamRecord*>(horizon_record()));
        horizon_reset();
    }
    for (int i = 0; i < heap_descriptor_count(); ++i) {
        if (heap_table[i].state == HEAP_ALLOCATED) __builtin_trap();
    }
    // The records' native views went with them; the course, the map's
    // copy, goes at the shut-down.
    course_shutdown();
    if (native_views_held() != 0) __builtin_trap();
    stream_close();
    the_player = nullptr;
    return 0;
}
