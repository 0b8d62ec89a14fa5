/*
 * Describes the icon as text, one character per pixel, with a small table that gives each
 * character its ARGB colour.
 */
#include "movieplayer/movie_icon.h"

#include <iterator>

namespace {

constexpr int ICON_ART_SIDE = 16;

constexpr plat::IconColour COLOURS[] = {
    {.key = '.', .argb = 0x00000000},  // clear
    {.key = 'd', .argb = 0xFF5A3A10},  // dark brass film
    {.key = '#', .argb = 0xFFE0B050},  // brass frame
    {.key = 'c', .argb = 0xFF60D0F0},  // the picture
    {.key = 'w', .argb = 0xFFFFFFFF},  // the play sign
};

// The literals join into one string of 16 x 16 = 256 keys without separators, so a row of another
// length would shift those after it.
constexpr const char* PIXELS =
    "dddddddddddddddd"
    "d.dd.dd.dd.dd.dd"
    "dddddddddddddddd"
    "d##############d"
    "d#cccccccccccc#d"
    "d#cccwcccccccc#d"
    "d#cccwwwcccccc#d"
    "d#cccwwwwwcccc#d"
    "d#cccwwwwwwwcc#d"
    "d#cccwwwwwcccc#d"
    "d#cccwwwcccccc#d"
    "d#cccwcccccccc#d"
    "d##############d"
    "dddddddddddddddd"
    "d.dd.dd.dd.dd.dd"
    "dddddddddddddddd";

}  // namespace

const plat::IconArt MOVIE_ICON_ART = {
    .size = ICON_ART_SIDE,
    .pixels = PIXELS,
    .colours = COLOURS,
    .colour_count = static_cast<int>(std::size(COLOURS)),
};
