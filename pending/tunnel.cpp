// Stand-ins: rail-flight objects (see pending.h).
#include "pending/tunnel.h"

int32_t objtype_handle_homing_missile(uint32_t, GameObject*, int32_t, intptr_t) { return 0; }
