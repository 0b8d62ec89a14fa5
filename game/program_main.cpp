// The entry of the five game programs: compiled once per program with
// BL_PROGRAM_NAME, which selects the program's row of the build settings.
#include "game/game_main.h"

int main(int argc, char** argv) { return game_program_main(BL_PROGRAM_NAME, argc, argv); }
