// The calls the engine makes upward, to code that lies above it: one table
// of named functions that the game main fills at start-up
// (game_register_hooks), as a common loop is handed its callbacks by the
// game it runs. Everything else the engine needs from above comes in as an
// argument (the course position to the dispatcher, the listener to the
// sound) or as data bound once (the script's slots).
//
// Until the game fills it, every entry does the neutral thing noted beside
// it, so the engine runs (and its tests run) on its own.
#pragma once

#include <cstdint>

struct StreamRecord;
struct CelControlBlock;

struct EngineHooks {
    // The game thread's work: one mission from the option words (nothing).
    void (*game_main)(int count, char** words);
    // One timer tick's game work, after the devices are read and before
    // the clock advances (nothing).
    void (*tick_work)();
    // Binds script slots 26-39 (and the objective flags) to the game's
    // values; the last step of script_vars_init (nothing: they stay unbound).
    void (*script_vars_bind)();
    // Hands a due record to the handler of its tag (frees it).
    void (*record_act)(StreamRecord* record);
    // A resident record's memory is about to go: what was made for it
    // outside its handler's callbacks (its wide textures) goes first (nothing).
    void (*record_release)(StreamRecord* record);
    // The monitor video that the clip stream drives (no video: nothing
    // starts, no sound comes, no chunks are left, no picture).
    void (*video_start)();
    int (*video_step)(uint8_t* block);
    void (*video_stop)();
    int (*video_chunks_left)();
    const CelControlBlock* (*video_picture)();
};

extern EngineHooks engine_hooks;

// Every entry back to its neutral default (tests).
void engine_hooks_reset();
