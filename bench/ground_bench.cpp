// One frame of 100 ground units (the movers and emplacements, ten or so of
// each of the eleven types, spread round the viewer over a flat map, every
// gun armed with the ball as its projectile): the update, transform and
// death-check broadcasts with the sweep, and the shots they fire.
#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

#include "bench/bench_world.h"
#include "render/model/model_load.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"

namespace {

constexpr int UNITS = 100;
constexpr int32_t MODEL_ID = 1;
constexpr int32_t PROJECTILE_ID = 2;
constexpr Fixed ONE = FIX_ONE;

// (type, tail from 0x3c): guns of range 4.0 and short periods.
struct UnitKind {
    int32_t type;
    std::vector<int32_t> tail;
};
const UnitKind KINDS[] = {
    {31, {0x4000, 0x8000, ONE / 2, 50, 64, ONE, 0}},
    {17, {0, 0x4000, 0, 0, 50, ONE, 0, 0, 1024}},
    {43, {0x800, 0x40, 4 * ONE, 20, 50, ONE, 0, 16}},
    {46, {50, 0, 0, 64, 64, 64, 0, 0, 4 * ONE, 0x40000, 4 * ONE, 30, 2, 1}},
    {27, {50, 0, 2, 0, 60, 4 * ONE, 0x40000, 4 * ONE, 30}},
    {28, {50, 0, ONE, 4 * ONE, 0x40000, 4 * ONE, 8, 3, 60, 2}},
    {32, {50, 0, 0, 4 * ONE, 0x40000, 4 * ONE, 8, 3, 60, 2}},
    {44, {64 * 16, 50, 0, 0, 2, 0, 4 * ONE, 0x40000, 4 * ONE, 30}},
    {10, {50, 0, 0, 1, 4 * ONE, 0x40000, 4 * ONE, 30, 1, 0}},
    {35, {50, 0, 0, 1024, 4 * ONE, 0x40000, 4 * ONE, 30, 1, 0}},
    {42, {50, 0, 0, 0}},
};

bool open_world() {
    flight_mode = FLIGHT_TERRAIN;
    if (!bench_load_kit_model(MODEL_ID, "building") || !bench_load_kit_model(PROJECTILE_ID, "ball")) return false;
    actor_spawn_counts = {};
    // Slot 1 the model, slot 5 the projectile.
    const BenchSlots slots{{TAG_COBJ, 0}, {TAG_COBJ, MODEL_ID}, {TAG_COBJ, 0},
                           {TAG_COBJ, 0}, {TAG_COBJ, 0},        {TAG_COBJ, PROJECTILE_ID}};
    for (int i = 0; i < UNITS; ++i) {
        const UnitKind& kind = KINDS[i % std::size(KINDS)];
        const BenchDef def{.type = kind.type,
                           .x = ((i % 10) - 5) * ONE / 2 + ONE / 8,
                           .z = ((i / 10) - 5) * ONE / 2 + ONE / 4,
                           .offset = ACTOR_DEF_TYPE_WORDS,
                           .words = kind.tail};
        if (!bench_spawn(10 + i, slots, def)) return false;
    }
    return true;
}

void BM_GroundUnitFrame(benchmark::State& state) {
    BenchWorld world;
    if (!open_world()) {
        state.SkipWithError("the units did not spawn");
        return;
    }
    BenchWorld::frame_units(2);
    obj_broadcast(OBJ_MSG_TRIGGER, 0);
    for (auto _ : state) BenchWorld::frame_units(2);
    state.counters["objects"] = BenchWorld::objects();
}

}  // namespace

BENCHMARK(BM_GroundUnitFrame)->Unit(benchmark::kMicrosecond);
