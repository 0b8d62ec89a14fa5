/*
 * Holds the game's icon as a text picture, one character a pixel, with a table that gives each
 * character its colour.
 */
#include "engine/shell/game_icon.h"

#include <iterator>

namespace {

constexpr int ICON_ART_SIDE = 16;

// The top byte is alpha: 0x00 makes '.' see-through, 0xFF makes the others opaque.
constexpr plat::IconColour COLOURS[] = {
    {.key = '.', .argb = 0x00000000},  // clear
    {.key = 'd', .argb = 0xFF5A3A10},  // dark brass outline
    {.key = '#', .argb = 0xFFE0B050},  // brass
    {.key = 'c', .argb = 0xFF60D0F0},  // cockpit glass
    {.key = 'f', .argb = 0xFFFF7020},  // engine flame
};

// The literals join into one string of 16 x 16 = 256 characters without separators, so a row of
// any other length would shift all rows below it.
constexpr const char* PIXELS =
    "................"
    ".......dd......."
    "......dccd......"
    "......dccd......"
    ".....d#cc#d....."
    ".....d####d....."
    "....d######d...."
    "...d########d..."
    "..d##########d.."
    ".d############d."
    "d###d######d###d"
    "d#dd.d####d.dd#d"
    "dd...d####d...dd"
    ".....dd##dd....."
    "......ffff......"
    ".......ff.......";

}  // namespace

const plat::IconArt GAME_ICON_ART = {
    .size = ICON_ART_SIDE,
    .pixels = PIXELS,
    .colours = COLOURS,
    .colour_count = static_cast<int>(std::size(COLOURS)),
};
