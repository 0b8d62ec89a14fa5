// The setup program's dialog (resource 101), its icon (resource 102) and
// its texts.
#pragma once

#include "platform/dialog.h"
#include "platform/icon.h"

constexpr int SETUP_DIALOG_ID = 101;
constexpr int SETUP_ICON_ID = 102;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_SETUP_STATUS = 1001;

constexpr const char* SETUP_WINDOW_CLASS = "BLSetupClass";
constexpr const char* SETUP_WINDOW_TITLE = "Brasslark (Setup)";
constexpr const char* SETUP_ERROR_CAPTION = "Brasslark (Setup) Error";

constexpr const char* SETUP_TEXT_WELCOME = "This will install Microsoft DirectX(tm) and Brasslark Vellicor.";
constexpr const char* SETUP_TEXT_INSTALLING = "Installing DirectX...";
constexpr const char* SETUP_TEXT_PREPARING = "Preparing for reboot...";
constexpr const char* SETUP_TEXT_MUST_REBOOT = "You must reboot to continue installation of Brasslark Vellicor.";
constexpr const char* SETUP_TEXT_REBOOT_BUTTON = "Reboot";

constexpr const char* SETUP_ERROR_DIRECTX = "DirectX failed to install.";
constexpr const char* SETUP_ERROR_SECOND_STAGE = "Cannot run SETUP2.EXE!";
constexpr const char* SETUP_ERROR_NO_STARTUP = "Cannot find StartUp folder!";
constexpr const char* SETUP_ERROR_COM = "CoInitialize() error!";
constexpr const char* SETUP_ERROR_PREPARE = "Error preparing for reboot!";
// The restart request was refused (no rights): the user restarts by hand.
constexpr const char* SETUP_ERROR_REBOOT =
    "Cannot restart the computer. Please restart it yourself to continue installation of Brasslark Vellicor.";

extern const plat::DialogTemplate SETUP_DIALOG;
// Icon 102, which the window class wears: a brass arrow into a box.
extern const plat::IconArt SETUP_ICON_ART;
