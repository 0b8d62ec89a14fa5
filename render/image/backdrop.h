// "Cbck" records: image resources with optional animation, kept on the
// resident list (the sky billboards use them). The record's user word
// holds its native cel (sizes log2, pixels at the last frame drawn from),
// or 0 when the payload holds no usable image; the record stays resident
// either way, so its scripts run on time.
#pragma once

struct CelControlBlock;
struct StreamRecord;

void backdrop_load(StreamRecord* record);
// The record's cel, or null.
const CelControlBlock* backdrop_cel(const StreamRecord* record);
