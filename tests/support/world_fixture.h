// Test helpers for the game world: a started object system (object pool,
// list, grid), "Cact" records built in their file layout, and a probe
// object type that logs the messages it gets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/maths/vec3.h"
#include "engine/stream/record.h"
#include "tests/support/mission_fixture.h"
#include "world/objects/obj.h"

// Engine reset and the model drawing's buffers and camera (at the origin,
// looking along +z), then the object pool, the object list and the grid as
// the start-up list makes them; the player and viewer at the origin.
void world_fixture_reset();
// The shut-down list's part for these modules, in its order.
void world_fixture_shutdown();
// The tear-down of world_fixture_reset: world_fixture_shutdown, then the
// model world's and the engine fixture's tear-downs.
void world_fixture_teardown();
// Arena blocks in use before the object modules started (the model
// buffers stay): what a clean shut-down comes back to.
extern int world_baseline_blocks;
extern int world_baseline_views;  // native views held then

// A resident "Cobj" record with no model data (no model) with that id.
StreamRecord* resident_model_record(int32_t id, int32_t expiry = 0x7FFFFFFF, const std::string& unload = "");
// A kit model ("building", "tower", "tank", ...) loaded as a resident "Cobj"
// record with that id.
StreamRecord* resident_kit_model(const std::string& name, int32_t id, int32_t expiry = 0x7FFFFFFF,
                                 const std::string& unload = "");

struct DefWords {
    int32_t type = 1;
    Vec3 position{};
    int32_t objective = 0;
    int32_t lod = 0;
    int32_t wreck_lod = 0;
    int32_t flags = 0;
    int32_t score = 0;
    int32_t radar = 0;
    std::vector<int32_t> tail;  // the type's own words from 0x3c on
};
Bytes actor_def_bytes(const DefWords& d);
Bytes item_bytes(const char (&tag)[5], int32_t id, const Bytes& data);
Bytes resource_pairs(const std::vector<std::pair<std::string, int32_t>>& pairs);
// An "aRSL" and a "tACT" item, both with id param.
Bytes cact_payload(int32_t param, const std::vector<std::pair<std::string, int32_t>>& pairs, const Bytes& def);

// Probe objects: a type whose records log every message and answer what
// the test sets.
struct ProbeObject {
    GameObject head;
    int32_t hit_points;
    int32_t hit_answer;  // OBJ_MSG_HIT_TEST: -2 answers the hit points
    int32_t removes_on;  // a message on which it calls obj_remove (0: none)
    int32_t creates_on;  // a message on which it creates another probe (0: none)
    const ResourceRefList* resources;
};

struct ProbeMessage {
    uint32_t id;  // the object's id when the message came
    uint32_t message;
    intptr_t argument;
};

extern std::vector<ProbeMessage> probe_log;
extern int32_t probe_size;  // what the probe answers to OBJ_MSG_SIZE

int32_t probe_handler(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// A probe created by code (no source record); its id.
uint32_t spawn_probe(uint32_t owner = 0);
ProbeObject* probe(uint32_t id);
int probe_count(uint32_t message, uint32_t id);
