// Calls into modules that are not built yet.
//
// Each stand-in has the name and arguments its own module will have and
// does nothing (or answers the neutral value noted beside it), one file pair
// per module still to come. When a module lands, its stand-in files are
// deleted (with their line below) and its callers include the module's own
// header instead. Nothing here counts as built.
//
// The stand-ins of handlers that keep the record they are given (resident
// records, the terrain map, the player, fonts, texts, cockpit pictures)
// free it instead, so that a mission run does not fill the arena; sound
// samples and course control do not keep theirs (the dispatcher frees them).
#pragma once

#include "pending/tunnel.h"
