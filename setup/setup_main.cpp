// The setup program's entry: the platform, then the launcher's own main.
#include "platform/platform.h"
#include "setup/setup.h"

namespace {
constexpr int SHOW_NORMAL = 1;
}

int main(int, char**) {
    // First, so a close signal while the program starts cancels it as one later.
    plat::close_signals_install();
    if (!plat::init()) return SETUP_EXIT_STARTUP;
    const int code = setup_win_main("", SHOW_NORMAL);
    plat::shutdown();
    return code;
}
