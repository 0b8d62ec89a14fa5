// Stand-ins: tunnel drawing and rail-flight objects (not built yet; see pending.h).
#pragma once

#include <cstdint>

#include "render/tunnel/path.h"
#include "render/tunnel/tunnel_textures.h"

void path_draw();
void path_collect_objects();
void path_set_collect_filter(int32_t filter);
void path_set_polish(int32_t value);  // the last entry of the tunnel step table
struct GameObject;
// The rail missile: answers 0 to everything, so none is created.
int32_t objtype_handle_homing_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
