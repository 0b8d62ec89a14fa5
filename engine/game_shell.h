// The process shell of the game programs.
#pragma once

// The program entry: selects the build row by name, starts the platform
// and runs game_win_main. Returns the process exit code.
int game_program_main(const char* program_name, int argc, char** argv);
