// Mission scripts: the postfix language of the records' load conditions,
// load actions and unload scripts, and the variable table they read and
// write (40 slots, 100 locals, 32 random numbers).
#pragma once

#include <cstdint>

constexpr int SCRIPT_VAR_SLOTS = 40;
constexpr int SCRIPT_PERSISTENT_SLOTS = 26;  // slots 0-25 live in PlayerVars ints 5-30
constexpr int SCRIPT_LOCALS = 100;
constexpr int SCRIPT_RANDOM_COUNT = 32;
constexpr int SCRIPT_RANDOM_RANGE = 1000;
constexpr int SCRIPT_STACK_DEPTH = 20;
// The objective flags the "$" token reads, one byte an objective index.
constexpr int SCRIPT_OBJECTIVE_FLAGS = 128;

// Script indexes: 0..49 name slot i, 50..99 slot i - 24, 100.. local i - 100.
constexpr int SCRIPT_INDEX_ALIAS_BASE = 50;
constexpr int SCRIPT_INDEX_ALIAS_SHIFT = 24;
constexpr int SCRIPT_INDEX_LOCAL_BASE = 100;

// Each slot points at the word it stands for; a null slot (slot 35, and
// every slot before script_vars_init) reads 0 and ignores writes. Slots
// 26-39 and the objective flags are bound by the game (script_vars_bind,
// through engine_hooks); unbound flags read 0.
struct ScriptVarTable {
    int32_t* slots[SCRIPT_VAR_SLOTS];
    int32_t locals[SCRIPT_LOCALS];
    int32_t random[SCRIPT_RANDOM_COUNT];
    const uint8_t* objective_flags;  // SCRIPT_OBJECTIVE_FLAGS bytes
};

extern ScriptVarTable script_vars;

// Binds slots 0-25 to the 26 ints given (PlayerVars ints 5-30; null leaves
// them unbound), draws the random numbers, clears the locals and has the
// game bind its values (engine_hooks.script_vars_bind).
void script_vars_init(int32_t* player_var_ints_5_to_30);

// Runs a zero-terminated script; the argument is what "?" pushes.
int32_t script_eval(const char* text, int32_t argument);
// The load condition: whether the script, run with argument 0, yields nonzero.
bool script_test(const char* text);
int32_t script_run(const char* text, int32_t argument);
bool script_is_space(uint8_t byte);
