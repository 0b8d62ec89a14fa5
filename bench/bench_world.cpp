/*
 * Builds "Cact" and model records in memory, hands them to the engine's loaders, and sets up and
 * tears down the global state that objects live in. A payload is put together as a byte vector,
 * copied by bench_record into one arena block behind a record header, then passed to the model
 * loader or the actor spawner. The object list, pool and grid are global, so units are spawned and
 * frames stepped only while a BenchWorld is alive.
 */
#include "bench/bench_world.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/render_scene.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "world/grid/grid.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/list.h"
#include "world/objects/obj.h"
#include "world/types/actor_spawn.h"

namespace {

// A file that cannot be opened yields an empty vector, which bench_load_kit_model takes as
// failure.
BenchBytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return BenchBytes(std::istreambuf_iterator<char>(in), {});
}

void put_tag(BenchBytes& b, const char (&tag)[5]) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(tag[k]));
}

}  // namespace

// Least significant byte first whatever the host: 0x01020304 is appended as 04 03 02 01.
void bench_put32(BenchBytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

StreamRecord* bench_record(ChunkTag tag, int32_t id, const BenchBytes& payload) {
    auto* r = static_cast<StreamRecord*>(
        mem_alloc(static_cast<uint32_t>(sizeof(StreamRecord) + payload.size()), MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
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

bool bench_load_kit_model(int32_t id, const char* name) {
    const BenchBytes bytes = file_bytes(std::string(BL_SOURCE_DIR "/tests/render/data/models/") + name + ".cobj");
    if (bytes.empty()) return false;
    StreamRecord* model = bench_record(TAG_COBJ, id, bytes);
    model_chunk_load(model);
    return model_of_record(model) != nullptr;
}

BenchBytes bench_cact_payload(int32_t id, const BenchSlots& slots, const BenchDef& d) {
    BenchBytes b;
    put_tag(b, "aRSL");
    // The size includes the 12 bytes of tag, size and id, then 8 bytes a slot: six slots give 60.
    bench_put32(b, static_cast<uint32_t>(12 + 8 * slots.size()));
    bench_put32(b, static_cast<uint32_t>(id));
    for (const auto& [tag, slot_id] : slots) {
        bench_put32(b, tag);
        bench_put32(b, static_cast<uint32_t>(slot_id));
    }
    const size_t words_end = d.offset + 4 * d.words.size();
    // The longest of three lengths, so that both the words and the 12 position bytes fit. The zero
    // fill is what leaves y at 0.
    BenchBytes def(std::max<size_t>(words_end, std::max<uint32_t>(d.min_bytes, ACTOR_DEF_POSITION + 12)), 0);
    auto word = [&](size_t offset, int32_t v) { std::memcpy(&def[offset], &v, 4); };
    word(ACTOR_DEF_TYPE, d.type);
    word(ACTOR_DEF_POSITION, d.x);
    word(ACTOR_DEF_POSITION + 8, d.z);
    for (size_t k = 0; k < d.words.size(); ++k) word(d.offset + 4 * k, d.words[k]);
    put_tag(b, "tACT");
    bench_put32(b, static_cast<uint32_t>(12 + def.size()));
    bench_put32(b, static_cast<uint32_t>(id));
    b.insert(b.end(), def.begin(), def.end());
    return b;
}

bool bench_spawn(int32_t id, const BenchSlots& slots, const BenchDef& def) {
    // Success is judged by the global counter, which must rise by exactly one.
    const uint32_t before = actor_spawn_counts.spawned;
    actor_spawn_from_chunk(bench_record(chunk_tag("Cact"), id, bench_cact_payload(id, slots, def)));
    return actor_spawn_counts.spawned == before + 1;
}

int bench_arena_blocks() {
    int n = native_views_held();
    for (int i = 0; i < heap_descriptor_count(); ++i) n += heap_table[i].state == HEAP_ALLOCATED;
    return n;
}

BenchWorld::BenchWorld() {
    render_scene_open(&screen_);
    script_vars_init(player_ints_);
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
    obj_system_init(OBJECT_LIST_NODES);
    grid_init(GRID_ENTRIES);
}

// The pool is freed after the object system, the reverse of how they were set up. Members outlive
// this body, so canvas_pixels is cleared while screen_ still exists.
BenchWorld::~BenchWorld() {
    grid_free();
    resident_list_free_all();
    obj_system_shutdown();
    resident_list_drop_retired();
    mem_free_object_pool();
    canvas_pixels = nullptr;
}

// Only the update message carries the ticks. The sweep waits until all three broadcasts are done.
void BenchWorld::frame_units(int32_t ticks) {
    obj_broadcast(OBJ_MSG_UPDATE, ticks);
    obj_broadcast(OBJ_MSG_TRANSFORM, 0);
    obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();
}

int BenchWorld::objects() { return OBJECT_LIST_NODES - obj_free_count(); }
