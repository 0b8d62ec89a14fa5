// A flip's picture turned into 0x00RRGGBB pixels for showing, hashing or
// saving.
#pragma once

#include <cstdint>

#include "platform/common/backend.h"

namespace plat {

// Writes frame.width x frame.height pixels to out, row after row.
void present_to_xrgb(const PresentFrame& frame, uint32_t* out);

}  // namespace plat
