// One frame of 100 units that stand and wait (ten each of pick-ups,
// depots, objective switches, scenery, beacons, tractors pulling, active
// gravity wells, item waits, proximity and arrival triggers) spread round
// the viewer out of their reach: the update, transform and death-check
// broadcasts with the sweep and the grid broadcast, without drawing.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_world.h"
#include "render/model/model_load.h"
#include "world/grid/grid.h"
#include "world/objects/actordef.h"
#include "world/objects/obj.h"

namespace {

constexpr int KINDS = 10;
constexpr int EACH = 10;
constexpr uint32_t WORDS_FROM = ACTOR_DEF_POSITION + 12;  // the objective index at 0x24 on

struct Kind {
    int32_t type;
    std::vector<int32_t> words;  // from 0x24 on
};

// Pick-up, depot, switch, scenery, beacon, tractor, well, item wait,
// proximity and arrival trigger, each out of its reach of the viewer.
const Kind KIND_TABLE[KINDS] = {
    {.type = 41, .words = {3, 0, 0, 0, 0, 0, 0, FIX_ONE, 5, 0, FIX_ONE / 4}},
    {.type = 29, .words = {0, 0, 0, 0, 0, 0, 0, 8 * FIX_ONE, 100, 0, FIX_ONE / 4, 250, 250, 250, 250, 3, 2}},
    {.type = 49, .words = {4, 0, 0, 0, 0, 0, 3, 0, 0, 3}},
    {.type = 13, .words = {0, 0, 0, 0, 0, 0x200, 3}},
    {.type = 11, .words = {0}},
    {.type = 33, .words = {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 20 * FIX_ONE, 100}},
    {.type = 37, .words = {0, 0, 0, 0, 0, 0, 5, 2, 20 * FIX_ONE, 100}},
    {.type = 15, .words = {7, 100 << 10}},
    {.type = 45, .words = {FIX_ONE / 4}},
    {.type = 48, .words = {FIX_ONE, 0}},
};

bool open_world() {
    if (!bench_load_kit_model(1, "building")) return false;
    const BenchSlots slots{{TAG_COBJ, 0}, {TAG_COBJ, 1}};
    for (int i = 0; i < KINDS * EACH; ++i) {
        const Kind& kind = KIND_TABLE[i / EACH];
        const BenchDef def{.type = kind.type,
                           .x = ((i % EACH) - EACH / 2) * FIX_ONE,
                           .z = (2 + i / EACH) * FIX_ONE,
                           .offset = WORDS_FROM,
                           .words = kind.words};
        if (!bench_spawn(10 + i, slots, def)) return false;
    }
    return true;
}

void frame() {
    grid_begin_frame();
    BenchWorld::frame_units(2);
    obj_broadcast(OBJ_MSG_GRID, 0);
}

void BM_StandingUnitsFrame(benchmark::State& state) {
    BenchWorld world;
    if (!open_world()) {
        state.SkipWithError("the units did not spawn");
        return;
    }
    frame();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = BenchWorld::objects();
    state.counters["entered"] = object_grid.entry_count - 1;
}

BENCHMARK(BM_StandingUnitsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
