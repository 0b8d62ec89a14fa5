/*
 * Gives the engine's upward calls a full table of neutral functions, so an entry can be called
 * without a null test before the game fills it; a reset copies all the defaults back.
 */
#include "engine/hooks/engine_hooks.h"

#include "engine/memory/mem.h"

namespace {

void no_game_main(int, char**) {}
void no_work() {}
// Frees the record instead of ignoring it, since the record is handed over here.
void free_record(StreamRecord* record) { mem_free(record); }
void keep_nothing(StreamRecord*) {}
int no_video_step(uint8_t*) { return 0; }
int no_chunks_left() { return 0; }
const CelControlBlock* no_picture() { return nullptr; }

constexpr EngineHooks ENGINE_HOOKS_DEFAULT = {
    .game_main = no_game_main,
    .tick_work = no_work,
    .script_vars_bind = no_work,
    .record_act = free_record,
    .record_release = keep_nothing,
    .video_start = no_work,
    .video_step = no_video_step,
    .video_stop = no_work,
    .video_chunks_left = no_chunks_left,
    .video_picture = no_picture,
};

}  // namespace

EngineHooks engine_hooks = ENGINE_HOOKS_DEFAULT;

void engine_hooks_reset() { engine_hooks = ENGINE_HOOKS_DEFAULT; }
