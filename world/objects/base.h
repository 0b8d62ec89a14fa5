// The root handler (type 0): fills the object head at creation and gives
// the neutral answer to every message: 0 to notifications, -1 to the
// queries an object without a model cannot answer.
#pragma once

#include "world/objects/obj.h"

int32_t objtype_handle_base(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
