/*
 * Fills the configuration globals at start-up and writes the player variables back. config_load
 * reads the registry first, because install_dir gives the path of the option file and player_vars
 * gives the number of the record to take from it. When a step fails it reports an error and
 * returns 0. A later config_save_player_vars stores the whole array, including any result
 * config_set_result_aborted put there.
 */
#include "engine/config/config.h"

#include <cstdio>
#include <cstring>

#include "engine/fault/fault.h"
#include "engine/frame/frame.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/trace.h"

int32_t player_vars[PLAYER_VAR_INTS] = {};
char install_dir[PATH_BYTES] = {};
char option_string[OPTION_STRING_BYTES + 1] = {};
ModeListEntry mode_list[MODE_LIST_ENTRIES] = {};
// Starts at the zeroed first entry, so it is not null before config_load has chosen a mode.
const ModeListEntry* current_mode = &mode_list[0];

namespace {

constexpr const char* INSTALL_MESSAGE = "Brasslark Vellicor must be installed\nbefore you can play the game.";
constexpr const char* CONFIG_FILE = "\\BRASSLAR.CFG";
constexpr const char* LONGEST_FILE_NAME = "\\BRASSLAR.CFG";
constexpr int VAR_CONFIG_RECORD_INT = PLAYER_VAR_SCRIPT_FIRST + 5;
constexpr int VAR_MISSION_RESULT_INT = PLAYER_VAR_SCRIPT_FIRST + 4;
constexpr int MODE_LIST_BYTES = MODE_LIST_ENTRIES * static_cast<int>(sizeof(ModeListEntry));

bool query_exact(plat::RegKey* key, const char* name, void* data, uint32_t bytes) {
    uint32_t size = bytes;
    return plat::reg_query_value(key, name, nullptr, data, &size) == plat::REG_OK && size == bytes;
}

// "InstallDir" must be text ending in its NUL and short enough that every
// file name still fits after it. A missing value leaves the folder empty.
bool query_install_dir(plat::RegKey* key) {
    char buf[PATH_BYTES];
    uint32_t size = sizeof buf;
    const plat::RegResult r = plat::reg_query_value(key, "InstallDir", nullptr, buf, &size);
    // Cleared before the checks, so a refused value leaves no earlier folder behind.
    install_dir[0] = 0;
    if (r == plat::REG_NOT_FOUND) return true;
    // Registry text may come without its terminator, so the NUL must be found within the returned
    // size before strlen can run.
    if (r != plat::REG_OK || size == 0 || std::memchr(buf, 0, size) == nullptr) return false;
    // The longest name has 13 characters, so a folder of up to 246 passes: 246 + 13 + 1 = 260.
    if (std::strlen(buf) + std::strlen(LONGEST_FILE_NAME) + 1 > PATH_BYTES) return false;
    std::memcpy(install_dir, buf, std::strlen(buf) + 1);
    return true;
}

bool read_registry() {
    plat::RegKey* key = plat::reg_open_key(REGISTRY_KEY, false);
    if (!key) return false;
    int32_t mode_num = -1;
    bool ok = query_install_dir(key);
    // The first failure skips the remaining reads, but what was already read stays in the globals;
    // only current_mode waits until everything has passed.
    ok = ok && query_exact(key, "ModeList", mode_list, MODE_LIST_BYTES);
    ok = ok && query_exact(key, "ModeNum", &mode_num, sizeof mode_num);
    ok = ok && query_exact(key, "PlayerVars", player_vars, PLAYER_VARS_BYTES);
    plat::reg_close_key(key);
    if (ok && (mode_num < 0 || mode_num >= MODE_LIST_ENTRIES)) {
        plat::trace("config", "\"ModeNum\" %d refused: the mode list has entries 0 to %d", mode_num,
                    MODE_LIST_ENTRIES - 1);
    }
    if (!ok || mode_num < 0 || mode_num >= MODE_LIST_ENTRIES) return false;
    current_mode = &mode_list[mode_num];
    return true;
}

bool read_option_string(const char* path) {
    plat::File* f = plat::file_open_read(path);
    if (!f) {
        game_show_error("Cannot open '%s'", path);
        return false;
    }
    const int32_t record = player_vars[VAR_CONFIG_RECORD_INT];
    // Records count from 1 and follow the 24-byte head: record 1 starts at 96 - 72 = 24, record 2
    // at 120. The 64-bit product keeps a huge record number from overflowing.
    const int64_t offset = int64_t{CONFIG_RECORD_BYTES} * record - (CONFIG_RECORD_BYTES - CONFIG_HEAD_BYTES);
    char buf[OPTION_STRING_BYTES];
    const bool ok = record >= 1 && offset + OPTION_STRING_BYTES <= plat::file_size(f) && plat::file_seek(f, offset) &&
                    plat::file_read(f, buf, OPTION_STRING_BYTES) == OPTION_STRING_BYTES;
    plat::file_close(f);
    if (!ok) {
        game_show_error("Cannot read option record %d of '%s'", record, path);
        return false;
    }
    std::memcpy(option_string, buf, OPTION_STRING_BYTES);
    option_string[OPTION_STRING_BYTES] = 0;
    return true;
}

}  // namespace

bool config_install_path(const char* file_name, char* out, int out_bytes) {
    // snprintf returns the length it wanted, so a result equal to out_bytes already means the text
    // was cut.
    const int n = std::snprintf(out, static_cast<size_t>(out_bytes), "%s%s", install_dir, file_name);
    return n >= 0 && n < out_bytes;
}

int config_load() {
    if (!read_registry()) {
        game_show_error("%s", INSTALL_MESSAGE);
        return 0;
    }
    char path[PATH_BYTES];
    if (!config_install_path(CONFIG_FILE, path, sizeof path)) {
        game_show_error("%s", INSTALL_MESSAGE);
        return 0;
    }
    return read_option_string(path) ? 1 : 0;
}

bool config_save_player_vars() {
    plat::RegKey* key = plat::reg_open_key(REGISTRY_KEY, true);
    if (!key) return false;
    const bool ok =
        plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, player_vars, PLAYER_VARS_BYTES) == plat::REG_OK;
    plat::reg_close_key(key);
    return ok;
}

void config_set_result_aborted() { player_vars[VAR_MISSION_RESULT_INT] = MISSION_RESULT_ABORTED; }

int32_t config_script_var(int k) {
    // The last script variable is 31 - 5 - 1 = 25; a number outside 0 to 25 reads as 0 instead of
    // reaching the restart data.
    if (k < 0 || k > PLAYER_VAR_RESTART_FIRST - PLAYER_VAR_SCRIPT_FIRST - 1) return 0;
    return player_vars[PLAYER_VAR_SCRIPT_FIRST + k];
}
