// Resident records: resource records kept after dispatch, found by tag and
// id, counted by their holders, and freed when the player's course
// position passes their expiry (their unload script runs then).
//
// A record that is freed while still held (use count above 0, or pinned)
// is unloaded on time (free callback, unload script) but its memory stays
// until the last holder lets go through resident_record_release or
// resident_record_unpin.
#pragma once

#include "engine/stream/record.h"

void resident_list_init();
// Clears the record's links and use count and appends it at the tail.
void resident_list_append(StreamRecord* record);
// Whether a record of the same tag and parameter is resident.
bool resident_list_contains(const StreamRecord* record);
// The resident twin takes over the record's expiry and size word and the
// record is freed (no callback, no script). False, and the record left to
// the caller, when there is no twin.
bool resident_record_merge(StreamRecord* record);
// The first resident record with this tag and id, its use count raised by
// 1; null when there is none.
StreamRecord* resident_list_acquire(ChunkTag tag, int32_t id);
// Gives back one use; the last use of a retired record frees its memory.
void resident_record_release(StreamRecord* record);
// Keeps the record's memory, not its place on the list: a pinned record is
// unloaded on time, and its memory goes with the last unpin.
void resident_record_pin(StreamRecord* record);
void resident_record_unpin(StreamRecord* record);
// The one way a resident record ends: free callback, unlink, unload script,
// then (at once, or at the last release of a held record) the release
// callback, what the game made for it (engine_hooks.record_release: its
// wide textures), memory.
void resident_record_free(StreamRecord* record);
// Frees the records whose expiry is at most now: first those nobody holds,
// then the rest.
void resident_list_expire(int32_t now);
// Frees every resident record (shut-down), unload argument 0, in list
// order. Records still held keep their memory, so the objects shut down
// after them can still let go of them.
void resident_list_free_all();
// The memory of every unloaded record still held: the last step of the
// shut-down, when no holder is left to let go.
void resident_list_drop_retired();

StreamRecord* resident_list_head();
