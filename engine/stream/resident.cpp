/*
 * Keeps resident records on one doubly linked list and moves those unloaded while held to a
 * second, retired list until their last use or pin goes. Lookups search the resident list only, so
 * a retired record can no longer be acquired. Both lists thread through the record's own links, so
 * a record may be on just one of them at a time.
 */
#include "engine/stream/resident.h"

#include "engine/hooks/engine_hooks.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"

namespace {

struct RecordList {
    StreamRecord* head;
    StreamRecord* tail;
};

RecordList resident{};
// Records unloaded while still held, waiting for their last use or pin to go.
RecordList retired{};
// The next record of the expiry walk; kept right when a free callback
// frees other records during the walk.
StreamRecord* walk_next = nullptr;

void list_append(RecordList& list, StreamRecord* r) {
    r->next = nullptr;
    r->prev = list.tail;
    if (list.tail) {
        list.tail->next = r;
    } else {
        list.head = r;
    }
    list.tail = r;
}

void list_unlink(RecordList& list, StreamRecord* r) {
    // Moves the walk on before the links are cleared, or a callback that frees the walk's next
    // record would leave it pointing at released memory.
    if (r == walk_next) walk_next = r->next;
    if (r->prev) {
        r->prev->next = r->next;
    } else {
        list.head = r->next;
    }
    if (r->next) {
        r->next->prev = r->prev;
    } else {
        list.tail = r->prev;
    }
    r->next = r->prev = nullptr;
}

StreamRecord* find(ChunkTag tag, int32_t parameter) {
    for (StreamRecord* r = resident.head; r; r = r->next) {
        if (r->tag == tag && r->parameter == parameter) return r;
    }
    return nullptr;
}

void release_memory(StreamRecord* r) {
    if (RecordFreeCallback callback = r->release_callback) {
        r->release_callback = nullptr;
        callback(r);
    }
    engine_hooks.record_release(r);
    mem_free(r);
}

bool held(const StreamRecord* r) { return r->use_count > 0 || r->pin_count > 0; }

void release_if_let_go(StreamRecord* r) {
    if (!held(r) && (r->list_flags & RECORD_RETIRED)) {
        list_unlink(retired, r);
        release_memory(r);
    }
}

// One walk over the expired records; used_too frees held ones as well.
// Returns whether a held record was passed over.
bool expire_walk(int32_t now, bool used_too) {
    bool passed_over = false;
    walk_next = resident.head;
    while (StreamRecord* r = walk_next) {
        walk_next = r->next;
        // The expiry position itself counts as expired: at 500 a record with expiry 500 goes and
        // one with 501 stays.
        if (r->expiry > now) continue;
        // Pins do not count here; a record that is only pinned is unloaded now and then retired.
        if (r->use_count > 0 && !used_too) {
            passed_over = true;
            continue;
        }
        r->unload_argument = 0;
        resident_record_free(r);
    }
    walk_next = nullptr;
    return passed_over;
}

}  // namespace

void resident_list_init() {
    resident = RecordList{};
    retired = RecordList{};
    walk_next = nullptr;
}

void resident_list_append(StreamRecord* record) {
    record->use_count = 0;
    record->list_flags = RECORD_RESIDENT;
    list_append(resident, record);
}

bool resident_list_contains(const StreamRecord* record) { return find(record->tag, record->parameter) != nullptr; }

bool resident_record_merge(StreamRecord* record) {
    StreamRecord* twin = find(record->tag, record->parameter);
    if (!twin) return false;
    // Holders keep their pointers to the twin, so the twin stays and takes the new expiry, which
    // can shorten its life as well as extend it.
    twin->expiry = record->expiry;
    twin->size_word = record->size_word;
    mem_free(record);
    return true;
}

StreamRecord* resident_list_acquire(ChunkTag tag, int32_t id) {
    StreamRecord* r = find(tag, id);
    if (r) ++r->use_count;
    return r;
}

void resident_record_release(StreamRecord* record) {
    // The count is unsigned: taking 1 from 0 would wrap and hold the record for good.
    if (!record || record->use_count == 0) return;
    --record->use_count;
    release_if_let_go(record);
}

void resident_record_pin(StreamRecord* record) {
    if (record) ++record->pin_count;
}

void resident_record_unpin(StreamRecord* record) {
    if (!record || record->pin_count == 0) return;
    --record->pin_count;
    release_if_let_go(record);
}

void resident_record_free(StreamRecord* record) {
    if (!record || (record->list_flags & RECORD_FREEING)) return;
    // Set before the callback, so that freeing the same record from inside it returns at once.
    record->list_flags |= RECORD_FREEING;
    if (RecordFreeCallback callback = record->free_callback) {
        record->free_callback = nullptr;
        callback(record);
    }
    // The callback may already have unlinked the record through resident_list_free_all. A second
    // unlink, with both links null, would clear the list's head and tail.
    if (record->list_flags & RECORD_RESIDENT) list_unlink(resident, record);
    record->list_flags &= ~RECORD_RESIDENT;
    script_run(record->unload_script, record->unload_argument);
    // Tested last because the callback or the script may let go of the record. Until
    // RECORD_RETIRED is set such a release frees nothing, so the memory goes just once.
    if (held(record)) {
        record->list_flags |= RECORD_RETIRED;
        list_append(retired, record);
        return;
    }
    release_memory(record);
}

void resident_list_expire(int32_t now) {
    if (expire_walk(now, false)) expire_walk(now, true);
}

void resident_list_free_all() {
    while (StreamRecord* r = resident.head) {
        // Freeing it again would return at once and leave the head unchanged, so the loop would
        // never end.
        if (r->list_flags & RECORD_FREEING) {
            // Called from this record's own free callback: it is going already.
            list_unlink(resident, r);
            r->list_flags &= ~RECORD_RESIDENT;
            continue;
        }
        r->unload_argument = 0;
        resident_record_free(r);
    }
}

void resident_list_drop_retired() {
    // The head is read anew each round, since a release callback may let go of another retired
    // record and so unlink it.
    while (StreamRecord* r = retired.head) {
        list_unlink(retired, r);
        release_memory(r);
    }
}

StreamRecord* resident_list_head() { return resident.head; }
