// The entry of the five game programs: compiled once per program with
// BL_PROGRAM_NAME, which selects the program's row of the build settings.
#include "game/game_main.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    // First, so a close signal while the program starts ends it as one in play.
    plat::close_signals_install();
    return game_program_main(BL_PROGRAM_NAME, argc, argv);
}
