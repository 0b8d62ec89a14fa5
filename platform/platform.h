// The platform layer: our own stand-in for the operating-system services the
// game programs were written against (windows and messages, multimedia
// timer, DirectDraw-like display, registry, files, input devices, sound).
//
// Two backends sit behind one interface: SDL2 (a real window, real input
// and sound) and headless (virtual clock, scripted input, captured frames,
// injectable faults). The backend is chosen at start-up from BL_PLATFORM
// ("sdl" or "headless"; default "sdl").
//
// The SDL window covers the desktop (desktop full screen) and shows every
// display mode 4:3, scaled and letterboxed in black. BL_WINDOWED=1 gives a
// normal resizable window instead (development, screenshots under Xvfb).
//
// Nothing outside platform/ includes SDL or operating-system headers.
#pragma once

#include "platform/display.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/time.h"
#include "platform/window.h"

namespace plat {

enum class Backend { Sdl, Headless };

// Chooses and starts the backend. Returns false (after printing why to
// stderr) when the chosen backend cannot start. Safe to call once per
// process; tests may call shutdown() and init() again.
bool init();
void shutdown();

Backend backend();
bool is_headless();

}  // namespace plat
