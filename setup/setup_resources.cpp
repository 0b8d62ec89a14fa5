/*
 * Holds the setup dialog's layout and its icon as constant tables, which the launcher passes to
 * the platform layer when it registers the window class and creates the dialog. The items, colours
 * and pixels have static storage, so the pointers in the two exported structures stay valid for
 * the whole run.
 */
#include "setup/setup_resources.h"

#include <iterator>

namespace {

using plat::DialogItem;
using plat::DialogItemKind;

// Dialog 101, in dialog units: 122 x 50, the two buttons below the status.
constexpr DialogItem SETUP_DIALOG_ITEMS[] = {
    {DialogItemKind::DefaultPushButton, IDOK, 5, 30, 50, 14, "OK"},
    {DialogItemKind::PushButton, IDCANCEL, 65, 30, 50, 14, "Cancel"},
    {DialogItemKind::Static, IDC_SETUP_STATUS, 5, 5, 115, 20, SETUP_TEXT_WELCOME},
};

// Icon 102, 16 pixels a side.
constexpr int ICON_ART_SIDE = 16;

// Each character used in ICON_PIXELS needs its key here. The top byte of a colour is its alpha, so
// '.' is fully transparent.
constexpr plat::IconColour ICON_COLOURS[] = {
    {.key = '.', .argb = 0x00000000},  // clear
    {.key = 'd', .argb = 0xFF5A3A10},  // dark brass outline
    {.key = '#', .argb = 0xFFE0B050},  // the brass arrow
    {.key = 'b', .argb = 0xFFA07030},  // the box
};

// The 16 literals join into one string of 256 characters with no separators, so row y begins at y
// * 16. A row of another length would shift those below it.
constexpr const char* ICON_PIXELS =
    "......dddd......"
    "......d##d......"
    "......d##d......"
    "......d##d......"
    "...dddd##dddd..."
    "....d######d...."
    ".....d####d....."
    "d.....d##d.....d"
    "d......dd......d"
    "dddddddddddddddd"
    "dbbbbbbbbbbbbbbd"
    "dbbbbbbbbbbbbbbd"
    "dbbbbbbbbbbbbbbd"
    "dbbbbbbbbbbbbbbd"
    "dbbbbbbbbbbbbbbd"
    "dddddddddddddddd";

}  // namespace

// The item count is taken from the array, so an added control needs no second change.
const plat::DialogTemplate SETUP_DIALOG = {
    SETUP_WINDOW_CLASS,
    SETUP_WINDOW_TITLE,
    122,
    50,
    SETUP_DIALOG_ITEMS,
    static_cast<int>(sizeof SETUP_DIALOG_ITEMS / sizeof SETUP_DIALOG_ITEMS[0]),
};

const plat::IconArt SETUP_ICON_ART = {
    .size = ICON_ART_SIDE,
    .pixels = ICON_PIXELS,
    .colours = ICON_COLOURS,
    .colour_count = static_cast<int>(std::size(ICON_COLOURS)),
};
