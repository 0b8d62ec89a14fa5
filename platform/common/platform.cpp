// Backend selection and start-up of the platform layer.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/backend.h"
#include "platform/common/faults.h"
#include "platform/common/system/close_signal.h"
#include "platform/sound.h"

namespace plat {
namespace {

// Points at a real backend even before init, so backend_ops never dereferences null.
const BackendOps* active = &HEADLESS_BACKEND;
bool started = false;

}  // namespace

const BackendOps& backend_ops() { return *active; }

bool init() {
    if (started) return true;
    const char* choice = std::getenv("BL_PLATFORM");
    // Unset and empty both mean SDL; the names are compared case-sensitively.
    if (!choice || !*choice || std::strcmp(choice, "sdl") == 0) {
        active = &SDL_BACKEND;
    } else if (std::strcmp(choice, "headless") == 0) {
        active = &HEADLESS_BACKEND;
    } else {
        std::fprintf(stderr, "BL_PLATFORM=%s: expected \"sdl\" or \"headless\"\n", choice);
        return false;
    }
    // The fault list has to be in place before the start-up steps below can consult it.
    faults_load_from_env();
    close_signal_fault_at_start();
    close_signals_start();
    if (!active->start()) {
        // Undoes the signal start; started stays false, so init may be tried again, reading the
        // environment anew.
        close_signals_stop();
        std::fprintf(stderr, "the %s platform backend could not start\n", active->name);
        return false;
    }
    started = true;
    return true;
}

void shutdown() {
    if (!started) return;
    // Sound goes first, while the platform backend is still running.
    ds_release();  // closes a sound capture that is still open
    active->stop();
    close_signals_stop();
    started = false;
}

Backend backend() { return active == &SDL_BACKEND ? Backend::Sdl : Backend::Headless; }

bool is_headless() { return active == &HEADLESS_BACKEND; }

}  // namespace plat
