// What the dispatcher does with a record, by its chunk tag: the handlers of
// the five builds, which differ only in the ten cockpit-picture, font and
// laser tags ("2..." in the 640-wide builds, "1..." in the 320-wide ones).
#pragma once

#include "engine/stream/record.h"

using TagHandler = void (*)(StreamRecord* record);

struct TagRow {
    ChunkTag tag;
    TagHandler handler;
};

constexpr int CWGR_SOUND = 14;

// The running build's handler for the tag, or null for a tag no build knows.
TagHandler tag_table_find(ChunkTag tag);
// Hands the record over; a record of an unknown tag is freed.
void tag_table_act(StreamRecord* record);
