// The movie player's icon resource "BL_ICON", which its window class
// wears: a frame of film between its sprocket holes, showing the play sign.
#pragma once

#include "platform/icon.h"

constexpr const char* MOVIE_ICON_RESOURCE = "BL_ICON";

extern const plat::IconArt MOVIE_ICON_ART;
