// Stand-ins: rail path and tunnel (not built yet; see pending.h).
#pragma once

#include <cstdint>

#include "engine/maths/vec2.h"
#include "engine/maths/vec3.h"

struct StreamRecord;
struct CelControlBlock;

void path_init();
void path_shutdown();
void path_draw();
void path_collect_objects();
void path_set_collect_filter(int32_t filter);
void path_load_textures(StreamRecord* record);
void path_set_polish(int32_t value);  // the last entry of the tunnel step table
// Moves the rail point by the distance; the point stays, the angles are 0.
void path_advance(Vec3* position, Fixed distance, Angle* yaw, Angle* pitch, Angle* roll);
void path_map_position(Vec2* out);  // (0, 0)
int32_t path_current_section();     // 0
// The radar's view of the path in use: its section count S (0: no path)
// and ring point k (0..7) of a section (false when there is none).
int32_t path_section_count();
bool path_ring_point(int32_t section, int point, Vec3* out);
struct GameObject;
// The rail missile: answers 0 to everything, so none is created.
int32_t objtype_handle_homing_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
