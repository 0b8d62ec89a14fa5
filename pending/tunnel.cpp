// Stand-ins: tunnel drawing and rail-flight objects (see pending.h).
#include "pending/tunnel.h"

void path_draw() {}
void path_collect_objects() {}
void path_set_collect_filter(int32_t) {}
void path_set_polish(int32_t) {}
int32_t objtype_handle_homing_missile(uint32_t, GameObject*, int32_t, intptr_t) { return 0; }
