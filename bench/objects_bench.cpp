// One frame's object work with the list full (120 actors of the kit's
// building, 40 of them active colliders, spread over the grid round the
// viewer): the update, transform and death-check broadcasts with the
// sweep, the grid broadcast, the collision pass, and the terrain
// renderer's hand-off (every cell collected, then drawn), with and
// without the drawing itself; and one frame of 100 moving units.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/render_scene.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "world/grid/collide.h"
#include "world/grid/grid.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/obj.h"

namespace {

constexpr int ACTORS = OBJECT_LIST_NODES;
constexpr int COLLIDER_EVERY = 3;

std::vector<uint8_t> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

StreamRecord* record(ChunkTag tag, int32_t id, const std::vector<uint8_t>& payload) {
    auto* r = static_cast<StreamRecord*>(
        mem_alloc(static_cast<uint32_t>(sizeof(StreamRecord) + payload.size()), MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    if (!payload.empty()) std::memcpy(record_body(r), payload.data(), payload.size());
    r->payload = record_body(r);
    r->payload_length = static_cast<uint32_t>(payload.size());
    r->tag = tag;
    r->parameter = id;
    r->expiry = 0x7FFFFFFF;
    r->unload_argument = 1;
    r->unload_script = r->load_condition = r->load_action = "";
    return r;
}

// A "Cact" payload: slot 1 the model of id 1, an ActorDef at (x, 0, z).
std::vector<uint8_t> actor_payload(int32_t id, Fixed x, Fixed z, uint32_t def_flags) {
    std::vector<uint8_t> b;
    for (char c : {'a', 'R', 'S', 'L'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, 12 + 16);
    put32(b, static_cast<uint32_t>(id));
    for (int32_t model : {0, 1}) {
        put32(b, TAG_COBJ);
        put32(b, static_cast<uint32_t>(model));
    }
    for (char c : {'t', 'A', 'C', 'T'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, 12 + ACTOR_DEF_ACTOR_BYTES);
    put32(b, static_cast<uint32_t>(id));
    std::vector<uint8_t> def(ACTOR_DEF_ACTOR_BYTES, 0);
    def[0] = 1;
    auto word = [&](uint32_t offset, uint32_t v) { std::memcpy(&def[offset], &v, 4); };
    word(ACTOR_DEF_POSITION, static_cast<uint32_t>(x));
    word(ACTOR_DEF_POSITION + 8, static_cast<uint32_t>(z));
    word(ACTOR_DEF_FLAGS, def_flags);
    b.insert(b.end(), def.begin(), def.end());
    return b;
}

struct World {
    std::vector<uint16_t> screen;
    int32_t player_ints[SCRIPT_PERSISTENT_SLOTS] = {};

    bool open() {
        render_scene_open(&screen);
        script_vars_init(player_ints);
        mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
        obj_system_init(OBJECT_LIST_NODES);
        grid_init(GRID_ENTRIES);
        const std::vector<uint8_t> building = file_bytes(BL_SOURCE_DIR "/tests/render/data/models/building.cobj");
        StreamRecord* model = record(TAG_COBJ, 1, building);
        model_chunk_load(model);
        if (building.empty() || model_of_record(model) == nullptr) return false;
        // Solid, so the collisions' damage leaves them standing frame after
        // frame; nothing within ramming reach of the viewer at the origin.
        for (int i = 0; i < ACTORS; ++i) {
            const Fixed x = ((i % 12) - 6) * FIX_ONE * 3 / 4 + FIX_ONE / 8;
            const Fixed z = ((i / 12) - 4) * FIX_ONE * 3 / 4 + FIX_ONE / 2;
            uint32_t flags = ACTOR_DEF_FLAG_SOLID;
            if (i % COLLIDER_EVERY == 0) flags |= ACTOR_DEF_FLAG_COLLIDER;
            const int32_t id = 10 + i;
            actor_spawn_from_chunk(record(chunk_tag("Cact"), id, actor_payload(id, x, z, flags)));
        }
        return actor_spawn_counts.spawned == static_cast<uint32_t>(ACTORS);
    }

    void frame(bool draw) {
        grid_begin_frame();
        obj_broadcast(OBJ_MSG_UPDATE, 2);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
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

    ~World() {
        grid_free();
        resident_list_free_all();
        obj_system_shutdown();
        resident_list_drop_retired();
        mem_free_object_pool();
        canvas_pixels = nullptr;
    }
};

void run(benchmark::State& state, bool draw) {
    World world;
    if (!world.open()) {
        state.SkipWithError("the actors did not spawn");
        return;
    }
    std::fill(world.screen.begin(), world.screen.end(), 0);
    world.frame(draw);
    const int entered = object_grid.entry_count - 1;
    int64_t pixels = 0;
    for (uint16_t p : world.screen) pixels += p != 0;
    for (auto _ : state) {
        world.frame(draw);
        benchmark::DoNotOptimize(world.screen.data());
    }
    state.counters["objects"] = OBJECT_LIST_NODES - obj_free_count();
    state.counters["entered"] = entered;
    state.counters["colliders"] = collide_count();
    state.counters["pixels/frame"] = static_cast<double>(pixels);
}

void BM_ObjectFrameWithoutDrawing(benchmark::State& state) { run(state, false); }

void BM_ObjectFrameWithDrawing(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_ObjectFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectFrameWithDrawing)->Unit(benchmark::kMicrosecond);

// --- 100 moving units -----------------------------------------------------------
// Twenty each of guard flyers, path vehicles (wheels turning), tumblers,
// hover chasers and hover raiders, with their guns armed and the player
// among them; one frame's updates, transforms and death checks with the
// sweep (no drawing, no grid).

constexpr int UNIT_KINDS = 5;
constexpr int UNITS_EACH = 20;
constexpr int32_t UNIT_MODEL = 1, UNIT_SHOT = 2, UNIT_PATH = 3;

// The type and tail words of each kind (speeds x64).
struct UnitKind {
    int32_t type;
    std::vector<int32_t> tail;
};

const UnitKind UNIT_KINDS_TABLE[UNIT_KINDS] = {
    {.type = 7, .tail = {FIX_ONE, FIX_ONE, 3 * FIX_ONE, 30, 1000}},
    {.type = 20, .tail = {0, FIX_ONE / 2, 3 * FIX_ONE, 40, 1000, 0, 0, 0, FIX_ONE / 64}},
    {.type = 16, .tail = {FIX_ONE / 2, 0, FIX_ONE / 8, 640, 320, 64, 2, 1, 3 * FIX_ONE, 0x20000, 3 * FIX_ONE, 40, 1}},
    {.type = 47,
     .tail = {FIX_ONE / 4, FIX_ONE / 2, 1000, 0, FIX_ONE / 8, 3 * FIX_ONE, 3 * FIX_ONE, 0x20000, 3 * FIX_ONE, 40, 1,
              1}},
    {.type = 36, .tail = {1000, FIX_ONE / 8, 0, 0, 3 * FIX_ONE, 0x20000, 3 * FIX_ONE, 20, 16, 40, 1000, FIX_ONE}},
};

std::vector<uint8_t> unit_payload(int32_t id, const UnitKind& kind, Fixed x, Fixed z) {
    std::vector<uint8_t> b;
    for (char c : {'a', 'R', 'S', 'L'}) b.push_back(static_cast<uint8_t>(c));
    const uint32_t slots[][2] = {
        {TAG_COBJ, 0},         {TAG_COBJ, UNIT_MODEL},        {TAG_COBJ, 0}, {TAG_COBJ, 0}, {TAG_COBJ, 0},
        {TAG_COBJ, UNIT_SHOT}, {chunk_tag("Caph"), UNIT_PATH}};
    put32(b, 12 + 8 * std::size(slots));
    put32(b, static_cast<uint32_t>(id));
    for (const auto& slot : slots) {
        put32(b, slot[0]);
        put32(b, slot[1]);
    }
    std::vector<uint8_t> def(ACTOR_DEF_TYPE_WORDS + 4 * kind.tail.size(), 0);
    auto word = [&](uint32_t offset, uint32_t v) { std::memcpy(&def[offset], &v, 4); };
    word(ACTOR_DEF_TYPE, static_cast<uint32_t>(kind.type));
    word(ACTOR_DEF_POSITION, static_cast<uint32_t>(x));
    word(ACTOR_DEF_POSITION + 8, static_cast<uint32_t>(z));
    for (size_t k = 0; k < kind.tail.size(); ++k)
        word(ACTOR_DEF_TYPE_WORDS + 4 * k, static_cast<uint32_t>(kind.tail[k]));
    for (char c : {'t', 'A', 'C', 'T'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, static_cast<uint32_t>(12 + def.size()));
    put32(b, static_cast<uint32_t>(id));
    b.insert(b.end(), def.begin(), def.end());
    return b;
}

// A square route of 2.0 a side.
std::vector<uint8_t> square_path() {
    std::vector<uint8_t> b;
    for (char c : {'t', 'A', 'P', 'H'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, 24);
    put32(b, UNIT_PATH);
    for (uint32_t w : {0u, 0u, 4u}) put32(b, w);
    for (char c : {'a', 'A', 'P', 'H'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, 12 + 48);
    put32(b, UNIT_PATH);
    const int32_t sides[4][2] = {{FIX_ONE, 0}, {0, FIX_ONE}, {-FIX_ONE, 0}, {0, -FIX_ONE}};
    for (const auto& s : sides) {
        for (int32_t w : {s[0], s[1], 2 * FIX_ONE}) put32(b, static_cast<uint32_t>(w));
    }
    return b;
}

struct UnitWorld {
    std::vector<uint16_t> screen;
    int32_t player_ints[SCRIPT_PERSISTENT_SLOTS] = {};

    bool open() {
        render_scene_open(&screen);
        script_vars_init(player_ints);
        mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
        obj_system_init(OBJECT_LIST_NODES);
        grid_init(GRID_ENTRIES);
        const char* models[] = {BL_SOURCE_DIR "/tests/render/data/models/windmill.cobj",
                                BL_SOURCE_DIR "/tests/render/data/models/ball.cobj"};
        for (int32_t id : {UNIT_MODEL, UNIT_SHOT}) {
            StreamRecord* model = record(TAG_COBJ, id, file_bytes(models[id - 1]));
            model_chunk_load(model);
            if (model_of_record(model) == nullptr) return false;
        }
        resident_list_append(record(chunk_tag("Caph"), UNIT_PATH, square_path()));
        const uint32_t spawned_before = actor_spawn_counts.spawned;
        int n = 0;
        for (const UnitKind& kind : UNIT_KINDS_TABLE) {
            for (int i = 0; i < UNITS_EACH; ++i, ++n) {
                const Fixed x = ((n % 10) - 5) * FIX_ONE / 2;
                const Fixed z = ((n / 10) - 5) * FIX_ONE / 2 + FIX_ONE / 4;
                actor_spawn_from_chunk(record(chunk_tag("Cact"), 1000 + n, unit_payload(1000 + n, kind, x, z)));
            }
        }
        return actor_spawn_counts.spawned - spawned_before == static_cast<uint32_t>(UNIT_KINDS * UNITS_EACH);
    }

    void frame() {
        obj_broadcast(OBJ_MSG_UPDATE, 2);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
    }

    ~UnitWorld() {
        grid_free();
        resident_list_free_all();
        obj_system_shutdown();
        resident_list_drop_retired();
        mem_free_object_pool();
        canvas_pixels = nullptr;
    }
};

void BM_UnitFrameHundredMixed(benchmark::State& state) {
    UnitWorld world;
    if (!world.open()) {
        state.SkipWithError("the units did not spawn");
        return;
    }
    // Shots come and go (at most the room the list has); the units stay.
    for (auto _ : state) world.frame();
    state.counters["objects"] = OBJECT_LIST_NODES - obj_free_count();
}

BENCHMARK(BM_UnitFrameHundredMixed)->Unit(benchmark::kMicrosecond);

}  // namespace
