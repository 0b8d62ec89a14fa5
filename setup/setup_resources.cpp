#include "setup/setup_resources.h"

namespace {

using plat::DialogItem;
using plat::DialogItemKind;

// Dialog 101, in dialog units: 122 x 50, the two buttons below the status.
constexpr DialogItem SETUP_DIALOG_ITEMS[] = {
    {DialogItemKind::DefaultPushButton, IDOK, 5, 30, 50, 14, "OK"},
    {DialogItemKind::PushButton, IDCANCEL, 65, 30, 50, 14, "Cancel"},
    {DialogItemKind::Static, IDC_SETUP_STATUS, 5, 5, 115, 20, SETUP_TEXT_WELCOME},
};

}  // namespace

const plat::DialogTemplate SETUP_DIALOG = {
    SETUP_WINDOW_CLASS,
    SETUP_WINDOW_TITLE,
    122,
    50,
    SETUP_DIALOG_ITEMS,
    static_cast<int>(sizeof SETUP_DIALOG_ITEMS / sizeof SETUP_DIALOG_ITEMS[0]),
};
