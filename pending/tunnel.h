// Stand-ins: rail-flight objects (not built yet; see pending.h).
#pragma once

#include <cstdint>

#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "render/tunnel/tunnel_draw.h"
#include "render/tunnel/tunnel_textures.h"

struct GameObject;
// The rail missile: answers 0 to everything, so none is created.
int32_t objtype_handle_homing_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
