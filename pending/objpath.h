// Stand-ins: object paths (not built yet; see pending.h).
#pragma once

#include <cstdint>

struct StreamRecord;
struct CelControlBlock;

void objpath_chunk_load(StreamRecord* record);
