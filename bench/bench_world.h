// What the object benchmarks share: kit models read from
// tests/render/data/models, arena records around payloads, "Cact" payloads
// built from a slot list and an ActorDef's words, and a world of objects
// (the model scene, the script's variables, the object pool and list, the
// grid) opened and shut down round each benchmark.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/maths/fix.h"
#include "engine/script/script.h"
#include "engine/stream/record.h"

using BenchBytes = std::vector<uint8_t>;
using BenchSlots = std::vector<std::pair<ChunkTag, int32_t>>;

void bench_put32(BenchBytes& b, uint32_t v);

// A record of the arena around the payload, never expiring.
StreamRecord* bench_record(ChunkTag tag, int32_t id, const BenchBytes& payload);

// The kit model `name` loaded as the resident "Cobj" record `id`; false
// when the file is missing or the model did not load.
bool bench_load_kit_model(int32_t id, const char* name);

// An ActorDef of `type` at (x, 0, z) with `words` from byte `offset` on,
// at least `min_bytes` long.
struct BenchDef {
    int32_t type;
    Fixed x, z;
    uint32_t offset;
    std::vector<int32_t> words;
    uint32_t min_bytes = 0;
};

// A "Cact" payload: the "aRSL" slots, then the "tACT" def.
BenchBytes bench_cact_payload(int32_t id, const BenchSlots& slots, const BenchDef& def);

// Spawns one "Cact" record; true when its object was made.
bool bench_spawn(int32_t id, const BenchSlots& slots, const BenchDef& def);

// The arena blocks and native views in use: a frame that allocates shows
// as growth.
int bench_arena_blocks();

class BenchWorld {
public:
    BenchWorld();
    ~BenchWorld();
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    // Update, transform and death-check broadcasts, then the sweep.
    static void frame_units(int32_t ticks);
    // Objects in the list.
    static int objects();
    // The 640 x 480 canvas the world draws into.
    std::vector<uint16_t>& screen() { return screen_; }

private:
    std::vector<uint16_t> screen_;
    int32_t player_ints_[SCRIPT_PERSISTENT_SLOTS] = {};
};
