/*
 * Turns the build selection into an exit code: 1 when build_select fails, otherwise 0.
 */
#include "engine/game_shell.h"

#include "engine/build_settings.h"

int game_program_main(const char* program_name, int, char**) {
    if (!build_select(program_name)) return 1;
    return 0;
}
