// Stand-ins: rail path and tunnel (see pending.h).
#include "pending/tunnel.h"

#include "engine/memory/mem.h"

void path_init() {}
void path_shutdown() {}
void path_draw() {}
void path_collect_objects() {}
void path_set_collect_filter(int32_t) {}
void path_load_textures(StreamRecord* record) { mem_free(record); }
void path_set_polish(int32_t) {}
void path_advance(Vec3*, Fixed, Angle* yaw, Angle* pitch, Angle* roll) { *yaw = *pitch = *roll = 0; }
void path_map_position(Vec2* out) { *out = {0, 0}; }
int32_t path_current_section() { return 0; }
int32_t path_section_count() { return 0; }
bool path_ring_point(int32_t, int, Vec3*) { return false; }
int32_t objtype_handle_homing_missile(uint32_t, GameObject*, int32_t, intptr_t) { return 0; }
