// Stand-ins: object paths (see pending.h).
#include "pending/objpath.h"

#include "engine/memory/mem.h"

void objpath_chunk_load(StreamRecord* record) { mem_free(record); }
