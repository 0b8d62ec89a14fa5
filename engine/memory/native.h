// Native views of records: what a loader builds beside a record's payload
// where the file's bytes cannot be used as they lie (a backdrop's cel with
// its pointers, a model's linked lists, an actor's resource slots, the
// course's points). The 32-bit program linked such data in place, inside
// the record's own block; here the views live outside the arena, so a
// record takes the arena blocks its data does (its own block, and the
// wide copies of its 8-bit cels) and no more.
//
// A view is freed with its record. All views together are held to a
// budget of a few arenas, so a mission can never make them grow without
// bound; a request past it gives none, as a full arena does.
#pragma once

#include <cstdint>

// The budget: this many times the build's arena bytes.
constexpr uint64_t NATIVE_ARENA_MULTIPLE = 2;

// Zeroed bytes, aligned for any native type; null for 0 bytes, past the
// budget or when the system has no memory.
void* native_alloc(uint64_t bytes);
// An address that is no view held (null, one given back already) does
// nothing, as heap_free does.
void native_free(void* view);

// What is held now (tests: everything is given back with its record).
uint64_t native_bytes_held();
int native_views_held();
