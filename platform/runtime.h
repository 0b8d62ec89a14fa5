// The run-time set-up step of an installer (the DirectX set-up call of the
// original system): it checks that what the game needs at run time is
// there, a display and a sound device that open, and installs nothing.
#pragma once

#include <cstdint>

namespace plat {

struct Window;

// 0: everything is there. Negative: something is missing (the display or
// the sound device cannot be opened; faults "dd_create", "ds_create", or
// "runtime_fail"). Positive: the system must restart first (only ever
// injected, fault "runtime_restart"). source_path and flags are the
// classic call's; nothing is read from a source.
constexpr int RUNTIME_READY = 0;
constexpr int RUNTIME_MISSING = -1;
constexpr int RUNTIME_RESTART = 1;
int runtime_setup(Window* owner, const char* source_path, uint32_t flags);

}  // namespace plat
