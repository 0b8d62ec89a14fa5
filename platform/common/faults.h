// Injectable faults, read from BL_FAULTS (comma-separated). A fault is a
// name, optionally with an argument ("reg_missing:ModeList") and optionally
// limited to the Nth occurrence ("lock@3", "read:CLIP.STR@2").
#pragma once

#include <string>

namespace plat {

void faults_load_from_env();
void faults_set(const std::string& list);  // replaces the current list (tests)

// Whether the fault is set at all (with this argument, case-insensitive).
bool fault_set(const char* name, const char* argument = nullptr);
// Counts one occurrence of the operation and says whether it fails: always
// for a fault without @N, only on the Nth occurrence for one with it.
bool fault_hit(const char* name, const char* argument = nullptr);
// The argument of the first fault of that name ("ds_stall:1500+300"
// gives "1500+300"); false when none is set.
bool fault_argument(const char* name, std::string* argument);

}  // namespace plat
