// The life of a "Cact" record that spawned an actor (world/types/actor_spawn.*
// spawns it): the record stays resident, tied to its object, until the
// object removes it or it expires.
#pragma once

#include <cstdint>

struct ResourceRefList;
struct StreamRecord;

// What became of the "Cact" records handled since obj_system_init (the
// game has no log; tests read these).
struct ActorSpawnCounts {
    uint32_t spawned;
    uint32_t refused_items;   // no "aRSL" or "tACT" item with the record's parameter, or no type word
    uint32_t refused_type;    // no handler for the type, or a type only code may create
    uint32_t refused_model;   // an actor type with no resident model in slot 1
    uint32_t refused_memory;  // no room for the resource list
    uint32_t refused_create;  // obj_create made nothing
};

extern ActorSpawnCounts actor_spawn_counts;

// The record's free callback: kills its object, gives back the resources'
// uses. An object still in memory keeps the record and its resources
// until it is swept (actor_chunk_let_go).
void actor_chunk_release(StreamRecord* record);
void actor_chunk_let_go(StreamRecord* record);
// The record's release callback: the resource list goes with its memory.
void actor_chunk_free(StreamRecord* record);
// The resource list of a record that spawned an object, else null.
ResourceRefList* actor_chunk_resources(const StreamRecord* record);
