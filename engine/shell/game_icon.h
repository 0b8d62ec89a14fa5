// The game program's icon resource "BL_ICON", which its window class wears:
// a brass craft seen from above, nose up, its cockpit and engine lit.
#pragma once

#include "platform/icon.h"

constexpr const char* GAME_ICON_RESOURCE = "BL_ICON";

extern const plat::IconArt GAME_ICON_ART;
