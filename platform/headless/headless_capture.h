// The headless capture of a picture (what a flip shows): the last frame,
// its hash line and its PNG (a dialog's kept apart from the display's), without moving the virtual clock.
#pragma once

#include "platform/common/backend.h"

namespace plat {

enum class CaptureKind { Display, Dialog };
void headless_capture(const PresentFrame& frame, CaptureKind kind);

}  // namespace plat
