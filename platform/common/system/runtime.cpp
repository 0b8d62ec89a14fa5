// The run-time check: the display and the sound device are opened and
// closed again, as the game would open them.
#include "platform/runtime.h"

#include <cstdio>

#include "platform/common/backend.h"
#include "platform/common/faults.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace plat {
namespace {

bool display_opens() {
    int w = 0, h = 0;
    backend_ops().screen_size(&w, &h);
    if (w <= 0 || h <= 0 || !dd_create()) return false;
    dd_release();
    return true;
}

bool sound_opens() {
    if (ds_exists()) return true;
    if (!ds_create()) return false;
    ds_release();
    return true;
}

}  // namespace

int runtime_setup(Window*, const char*, uint32_t) {
    if (fault_hit("runtime_restart")) return RUNTIME_RESTART;
    if (fault_hit("runtime_fail")) return RUNTIME_MISSING;
    if (!display_opens()) {
        std::fputs("the run-time check: no display can be opened\n", stderr);
        return RUNTIME_MISSING;
    }
    if (!sound_opens()) {
        std::fputs("the run-time check: no sound device can be opened\n", stderr);
        return RUNTIME_MISSING;
    }
    return RUNTIME_READY;
}

}  // namespace plat
