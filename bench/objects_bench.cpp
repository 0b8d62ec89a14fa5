// One frame's object work with the list full (120 actors of the kit's
// building, 40 of them active colliders, spread over the grid round the
// viewer): the update, transform and death-check broadcasts with the
// sweep, the grid broadcast, the collision pass, and the terrain
// renderer's hand-off (every cell collected, then drawn), with and
// without the drawing itself; and one frame of 100 units of every family.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_world.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "world/grid/collide.h"
#include "world/grid/grid.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/list.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/units/drone.h"

namespace {

constexpr int ACTORS = OBJECT_LIST_NODES;
constexpr int COLLIDER_EVERY = 3;

// Solid, so the collisions' damage leaves them standing frame after frame;
// nothing within ramming reach of the viewer at the origin.
bool open_actors() {
    if (!bench_load_kit_model(1, "building")) return false;
    const BenchSlots slots{{TAG_COBJ, 0}, {TAG_COBJ, 1}};
    for (int i = 0; i < ACTORS; ++i) {
        uint32_t flags = ACTOR_DEF_FLAG_SOLID;
        if (i % COLLIDER_EVERY == 0) flags |= ACTOR_DEF_FLAG_COLLIDER;
        const BenchDef def{.type = 1,
                           .x = ((i % 12) - 6) * FIX_ONE * 3 / 4 + FIX_ONE / 8,
                           .z = ((i / 12) - 4) * FIX_ONE * 3 / 4 + FIX_ONE / 2,
                           .offset = ACTOR_DEF_FLAGS,
                           .words = {static_cast<int32_t>(flags)},
                           .min_bytes = ACTOR_DEF_ACTOR_BYTES};
        if (!bench_spawn(10 + i, slots, def)) return false;
    }
    return true;
}

void actors_frame(bool draw) {
    grid_begin_frame();
    BenchWorld::frame_units(2);
    collide_reset();
    obj_broadcast(OBJ_MSG_GRID, 0);
    collide_run();
    for (int cell = 0; cell < GRID_CELLS; ++cell) {
        if (object_grid.heads[cell] != 0) grid_collect_cell(object_grid.heads[cell]);
    }
    if (draw) {
        grid_draw_list();
    } else {
        object_grid.draw_count = 0;
    }
}

void run(benchmark::State& state, bool draw) {
    BenchWorld world;
    if (!open_actors()) {
        state.SkipWithError("the actors did not spawn");
        return;
    }
    std::fill(world.screen().begin(), world.screen().end(), 0);
    actors_frame(draw);
    const int entered = object_grid.entry_count - 1;
    int64_t pixels = 0;
    for (uint16_t p : world.screen()) pixels += p != 0;
    for (auto _ : state) {
        actors_frame(draw);
        benchmark::DoNotOptimize(world.screen().data());
    }
    state.counters["objects"] = BenchWorld::objects();
    state.counters["entered"] = entered;
    state.counters["colliders"] = collide_count();
    state.counters["pixels/frame"] = static_cast<double>(pixels);
}

void BM_ObjectFrameWithoutDrawing(benchmark::State& state) { run(state, false); }

void BM_ObjectFrameWithDrawing(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_ObjectFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectFrameWithDrawing)->Unit(benchmark::kMicrosecond);

// --- 100 units of every family --------------------------------------------------
// Ten each of guard flyers, path vehicles (wheels turning), tumblers, hover
// chasers and hover raiders (the moving units), bouncers and spinning
// turrets (the ground units) and tractors pulling; fifteen gravity wells;
// and five drone hives, each with one drone out swarming round it. Guns
// armed, the player among them; one frame's updates, transforms and death
// checks with the sweep (no drawing, no grid).

constexpr int32_t UNIT_MODEL = 1, UNIT_SHOT = 2, UNIT_PATH = 3;
constexpr Fixed ONE = FIX_ONE;
constexpr int32_t TYPE_DRONE_HIVE = 5;
constexpr int32_t HIVE_STOCK = 1;
constexpr int WARM_UP_FRAMES = 200;
constexpr int CHECKED_FRAMES = 1000;

// The type, how many, and the tail words from 0x3c (speeds x64).
struct UnitKind {
    int32_t type;
    int count;
    std::vector<int32_t> tail;
};

const UnitKind UNIT_KINDS_TABLE[] = {
    {.type = 7, .count = 10, .tail = {ONE, ONE, 3 * ONE, 30, 1000}},
    {.type = 20, .count = 10, .tail = {0, ONE / 2, 3 * ONE, 40, 1000, 0, 0, 0, ONE / 64}},
    {.type = 16, .count = 10, .tail = {ONE / 2, 0, ONE / 8, 640, 320, 64, 2, 1, 3 * ONE, 0x20000, 3 * ONE, 40, 1}},
    {.type = 47,
     .count = 10,
     .tail = {ONE / 4, ONE / 2, 1000, 0, ONE / 8, 3 * ONE, 3 * ONE, 0x20000, 3 * ONE, 40, 1, 1}},
    {.type = 36, .count = 10, .tail = {1000, ONE / 8, 0, 0, 3 * ONE, 0x20000, 3 * ONE, 20, 16, 40, 1000, ONE}},
    {.type = 43, .count = 10, .tail = {0x800, 0x40, 4 * ONE, 20, 50, ONE, 0, 16}},
    {.type = 28, .count = 10, .tail = {50, 0, ONE, 4 * ONE, 0x40000, 4 * ONE, 8, 3, 60, 2}},
    {.type = 33, .count = 10, .tail = {1000, 0, 0, 0, 0, 3 * ONE, 0x40000, 3 * ONE, 40, 2, 20 * ONE, 100}},
    {.type = 37, .count = 15, .tail = {1000, 2, 20 * ONE, 100}},
    // Attack range 0: the drones swarm round their hive for good. Five
    // hives, so their drones leave the list room for shots.
    {.type = TYPE_DRONE_HIVE,
     .count = 5,
     .tail = {0, 0, 0, 0, 1000, ONE / 4, 0, 0, HIVE_STOCK, 0, 20, 31, 0, 4 * ONE, 0}},
};

constexpr int UNITS = 100;

// A square route of 2.0 a side.
BenchBytes square_path() {
    BenchBytes b;
    for (char c : {'t', 'A', 'P', 'H'}) b.push_back(static_cast<uint8_t>(c));
    bench_put32(b, 24);
    bench_put32(b, UNIT_PATH);
    for (uint32_t w : {0u, 0u, 4u}) bench_put32(b, w);
    for (char c : {'a', 'A', 'P', 'H'}) b.push_back(static_cast<uint8_t>(c));
    bench_put32(b, 12 + 48);
    bench_put32(b, UNIT_PATH);
    const int32_t sides[4][2] = {{ONE, 0}, {0, ONE}, {-ONE, 0}, {0, -ONE}};
    for (const auto& s : sides) {
        for (int32_t w : {s[0], s[1], 2 * ONE}) bench_put32(b, static_cast<uint32_t>(w));
    }
    return b;
}

// Slot 1 the model, 5 the projectile, 6 the path (for a hive, the drones'
// model).
BenchSlots unit_slots(int32_t type) {
    BenchSlots s{{TAG_COBJ, 0}, {TAG_COBJ, UNIT_MODEL}, {TAG_COBJ, 0},
                 {TAG_COBJ, 0}, {TAG_COBJ, 0},          {TAG_COBJ, UNIT_SHOT}};
    s.push_back(type == TYPE_DRONE_HIVE ? std::pair{TAG_COBJ, UNIT_SHOT} : std::pair{chunk_tag("Caph"), UNIT_PATH});
    return s;
}

bool open_units() {
    flight_mode = FLIGHT_TERRAIN;
    if (!bench_load_kit_model(UNIT_MODEL, "windmill") || !bench_load_kit_model(UNIT_SHOT, "ball")) return false;
    resident_list_append(bench_record(chunk_tag("Caph"), UNIT_PATH, square_path()));
    int n = 0;
    for (const UnitKind& kind : UNIT_KINDS_TABLE) {
        for (int i = 0; i < kind.count; ++i, ++n) {
            const BenchDef def{.type = kind.type,
                               .x = ((n % 10) - 5) * ONE / 2,
                               .z = ((n / 10) - 5) * ONE / 2 + ONE / 4,
                               .offset = ACTOR_DEF_TYPE_WORDS,
                               .words = kind.tail};
            if (!bench_spawn(1000 + n, unit_slots(kind.type), def)) return false;
        }
    }
    return n == UNITS;
}

void BM_UnitFrameHundredMixed(benchmark::State& state) {
    BenchWorld world;
    if (!open_units()) {
        state.SkipWithError("the units did not spawn");
        return;
    }
    // The hives launch their drones in their first updates (a countdown of
    // at most 255 ticks); shots come and go, at most the room the list has.
    for (int k = 0; k < WARM_UP_FRAMES; ++k) BenchWorld::frame_units(2);
    for (auto _ : state) BenchWorld::frame_units(2);
    state.counters["objects"] = BenchWorld::objects();
    // Untimed: the frames that took an arena block or a native view (units
    // that die give theirs back, so the count may fall, but it must never
    // rise).
    int taking = 0;
    for (int k = 0; k < CHECKED_FRAMES; ++k) {
        const int before = bench_arena_blocks();
        BenchWorld::frame_units(2);
        taking += bench_arena_blocks() > before;
    }
    state.counters["frames allocating"] = taking;
    int drones = 0;
    for (const ListNode* node = obj_list()->head; node; node = node->next) {
        drones += static_cast<const GameObject*>(node->item)->handler == objtype_handle_drone;
    }
    state.counters["drones"] = drones;
}

BENCHMARK(BM_UnitFrameHundredMixed)->Unit(benchmark::kMicrosecond);

}  // namespace
