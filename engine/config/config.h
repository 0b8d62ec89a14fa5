// The configuration a game program takes from outside: the registry values
// the front end writes, the option string from "BRASSLAR.CFG" and the
// player variables written back at exit.
#pragma once

#include <cstdint>

#include "engine/config/mode_list.h"

constexpr const char* REGISTRY_KEY = "HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor";
// Held by the front end while it runs: the game programs and the movie
// player step aside without it.
constexpr const char* FRONT_END_MUTEX = "Brasslark Mutex";
constexpr int PATH_BYTES = 260;
constexpr int PLAYER_VAR_INTS = 36;
constexpr int PLAYER_VARS_BYTES = PLAYER_VAR_INTS * 4;
constexpr int PLAYER_VAR_SCRIPT_FIRST = 5;    // ints 5-30 are script variables 0-25
constexpr int PLAYER_VAR_RESTART_FIRST = 31;  // ints 31-35: the restart data
// The restart data, written when the player is killed and read when a
// restart position is set: the gauges' maxima and the missiles.
constexpr int PLAYER_VAR_RESTART_SHIELDS = 31;
constexpr int PLAYER_VAR_RESTART_THRUST = 32;
constexpr int PLAYER_VAR_RESTART_LASERS = 33;
constexpr int PLAYER_VAR_RESTART_MISSILE_TYPE = 34;
constexpr int PLAYER_VAR_RESTART_MISSILE_COUNT = 35;
constexpr int OPTION_STRING_BYTES = 80;
constexpr int CONFIG_HEAD_BYTES = 24;
constexpr int CONFIG_RECORD_BYTES = 96;

// The persistent variables ("PlayerVars"): 36 little-endian ints.
extern int32_t player_vars[PLAYER_VAR_INTS];
// The mode list as read from the registry ("ModeList") and the entry
// "ModeNum" chose.
extern ModeListEntry mode_list[MODE_LIST_ENTRIES];
extern const ModeListEntry* current_mode;
// The install folder without a trailing backslash.
extern char install_dir[PATH_BYTES];
// The option string of the chosen record, always NUL-terminated.
extern char option_string[OPTION_STRING_BYTES + 1];

int config_load();
// Writes "PlayerVars" back; false when it could not be written.
bool config_save_player_vars();
// The mission never ran (window, display or timer failure): the written-back
// result says aborted instead of the previous mission's.
void config_set_result_aborted();

// The script variable k as kept in player_vars.
int32_t config_script_var(int k);

// install_dir followed by a file name ("\BRASSLAR.CFG"); false when it
// does not fit a path buffer.
bool config_install_path(const char* file_name, char* out, int out_bytes);
