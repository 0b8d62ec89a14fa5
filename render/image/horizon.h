// "Chrz" records: the horizon image. One record is kept (outside the
// resident list) until the next replaces it; nothing draws it yet.
#pragma once

struct CelControlBlock;
struct StreamRecord;

void horizon_load(StreamRecord* record);
// Forgets the kept record without freeing it (start-up).
void horizon_reset();
const StreamRecord* horizon_record();
// The kept record's cel, or null.
const CelControlBlock* horizon_cel();
