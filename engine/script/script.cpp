/*
 * Runs small postfix scripts over a stack of 32-bit integers. White space separates the tokens,
 * and a token's first byte decides what it does: numbers push, operators pop operands and push a
 * result, and others reach the shared variable table, skip a block or end the script. The value on
 * top at the end is the result. script_vars_init binds the table's slots; while a slot is unbound,
 * reads of it give 0 and stores to it are dropped.
 */
#include "engine/script/script.h"

#include <climits>
#include <cstring>

#include "engine/config/options.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "platform/trace.h"

ScriptVarTable script_vars{};

namespace {

// The Mac OS Roman signs the mission tools write for four operators.
constexpr uint8_t SIGN_NOT_EQUAL = 0xAD;
constexpr uint8_t SIGN_LESS_EQUAL = 0xB2;
constexpr uint8_t SIGN_GREATER_EQUAL = 0xB3;
constexpr uint8_t SIGN_RANDOM = 0xA8;

struct ScriptStack {
    int32_t entries[SCRIPT_STACK_DEPTH];
    int count;
};

constexpr const char* TRACE_AREA = "script";
constexpr int TRACE_TOKEN_BYTES = 16;

// A full stack drops the push: a script cannot write past its stack.
void push(ScriptStack& s, int32_t value) {
    if (s.count < SCRIPT_STACK_DEPTH) {
        s.entries[s.count++] = value;
    } else {
        plat::trace(TRACE_AREA, "stack full (%d entries): a value dropped", SCRIPT_STACK_DEPTH);
    }
}

int32_t pop(ScriptStack& s) { return s.count > 0 ? s.entries[--s.count] : 0; }

int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Division by 0 gives 0; INT_MIN / -1 wraps to INT_MIN as the 32-bit
// program's result would.
int32_t safe_div(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (a == INT32_MIN && b == -1) return INT32_MIN;
    return a / b;
}

// INT32_MIN % -1 is undefined in C++, and a remainder by -1 is 0 in any case.
int32_t safe_rem(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

// The word a script index names, or null for an index outside the table.
int32_t* script_word(int32_t index) {
    if (index < 0) return nullptr;
    // Three index ranges follow one another: slots directly, an alias range shifted down onto the
    // slots, then the locals. A slot can itself be null while nothing is bound to it, which
    // callers treat like an index outside the table.
    if (index < SCRIPT_INDEX_ALIAS_BASE) {
        return index < SCRIPT_VAR_SLOTS ? script_vars.slots[index] : nullptr;
    }
    if (index < SCRIPT_INDEX_LOCAL_BASE) {
        const int32_t slot = index - SCRIPT_INDEX_ALIAS_SHIFT;
        return slot < SCRIPT_VAR_SLOTS ? script_vars.slots[slot] : nullptr;
    }
    const int32_t local = index - SCRIPT_INDEX_LOCAL_BASE;
    return local < SCRIPT_LOCALS ? &script_vars.locals[local] : nullptr;
}

int32_t script_load(int32_t index) {
    const int32_t* word = script_word(index);
    return word ? *word : 0;
}

// While a restart position is set, a store of 0 cannot take back the
// objectives already reached.
void script_store(int32_t index, int32_t value) {
    int32_t* word = script_word(index);
    if (!word) return;
    if (index == VAR_OBJECTIVES_REACHED && var_get(VAR_RESTART_POSITION) != 0 && value == 0) return;
    *word = value;
}

int32_t objective_flag(int32_t index) {
    if (index < 0 || index >= SCRIPT_OBJECTIVE_FLAGS || !script_vars.objective_flags) return 0;
    return script_vars.objective_flags[index];
}

const uint8_t* skip_token(const uint8_t* p) {
    while (*p != 0 && !script_is_space(*p)) ++p;
    return p;
}

const uint8_t* skip_space(const uint8_t* p) {
    while (*p != 0 && script_is_space(*p)) ++p;
    return p;
}

// From the byte after a "{": past the token holding the matching "}", or
// to the end of the text when there is none.
const uint8_t* skip_block(const uint8_t* p) {
    // Braces are counted byte by byte, so nested blocks are passed whole: in "{ a { b } c } d" the
    // walk stops just before " d".
    int depth = 1;
    for (; *p != 0; ++p) {
        if (*p == '{') ++depth;
        if (*p == '}' && --depth == 0) return skip_token(p);
    }
    plat::trace(TRACE_AREA, "a skipped \"{\" has no \"}\": the rest of the script skipped");
    return p;
}

// Traces a token the language has no meaning for, its bytes shown
// printable (the text comes from the mission file).
void trace_ignored_token(const uint8_t* token, const uint8_t* end) {
    if (!plat::trace_enabled()) return;
    char shown[TRACE_TOKEN_BYTES + 1];
    int n = 0;
    for (; token < end && n < TRACE_TOKEN_BYTES; ++token) shown[n++] = *token >= 0x20 && *token < 0x7F ? *token : '?';
    shown[n] = 0;
    plat::trace(TRACE_AREA, "token \"%s\" ignored", shown);
}

// Binary operators by their byte; false when the byte is not one.
bool apply_binary(uint8_t op, ScriptStack& s) {
    int32_t (*fn)(int32_t, int32_t) = nullptr;
    switch (op) {
        case '+': fn = wrap_add; break;
        case '-': fn = wrap_sub; break;
        case '*': fn = wrap_mul; break;
        case '/': fn = safe_div; break;
        case '%': fn = safe_rem; break;
        case '=': fn = [](int32_t a, int32_t b) -> int32_t { return a == b; }; break;
        case SIGN_NOT_EQUAL: fn = [](int32_t a, int32_t b) -> int32_t { return a != b; }; break;
        case '<': fn = [](int32_t a, int32_t b) -> int32_t { return a < b; }; break;
        case '>': fn = [](int32_t a, int32_t b) -> int32_t { return a > b; }; break;
        case SIGN_LESS_EQUAL: fn = [](int32_t a, int32_t b) -> int32_t { return a <= b; }; break;
        case SIGN_GREATER_EQUAL: fn = [](int32_t a, int32_t b) -> int32_t { return a >= b; }; break;
        // Both operands are already on the stack, so these two do not short-circuit; they give 0
        // or 1, not combined bits.
        case '&': fn = [](int32_t a, int32_t b) -> int32_t { return a != 0 && b != 0; }; break;
        case '|': fn = [](int32_t a, int32_t b) -> int32_t { return a != 0 || b != 0; }; break;
        default: return false;
    }
    // The top of the stack is the right operand: "7 2 -" gives 5.
    const int32_t b = pop(s);
    const int32_t a = pop(s);
    push(s, fn(a, b));
    return true;
}

}  // namespace

bool script_is_space(uint8_t byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

int32_t script_eval(const char* text, int32_t argument) {
    ScriptStack s{};
    // The starting 1 makes a script that leaves nothing else, such as an empty one or a lone
    // store, come out true.
    push(s, 1);
    if (!text) return 1;
    // The bytes are read unsigned, since the operator signs above 0x7F would be negative in a
    // signed char.
    const uint8_t* p = skip_space(reinterpret_cast<const uint8_t*>(text));
    while (*p != 0) {
        const uint8_t op = *p;
        const uint8_t* next = skip_token(p);
        // There is no negative literal: "-5" begins with the minus operator and its 5 is skipped,
        // so a script has to write "0 5 -".
        if (op >= '0' && op <= '9') {
            push(s, static_cast<int32_t>(parse_decimal(reinterpret_cast<const char*>(p))));
        } else if (apply_binary(op, s)) {
        } else if (op == '~') {
            push(s, pop(s) == 0);
        } else if (op == '?') {
            push(s, argument);
        } else if (op == '@') {
            push(s, script_load(pop(s)));
        } else if (op == '!') {
            // "7 3 !" stores 7 at index 3. The index is popped in its own statement because C++
            // leaves the order of argument evaluation open.
            const int32_t index = pop(s);
            script_store(index, pop(s));
        } else if (op == '$') {
            push(s, objective_flag(pop(s)));
        } else if (op == SIGN_RANDOM) {
            // The mask keeps a negative or large index inside the table, which needs the count to
            // be a power of two.
            push(s, script_vars.random[pop(s) & (SCRIPT_RANDOM_COUNT - 1)]);
        } else if (op == '#') {
            const int32_t b = pop(s);
            // "0 5 #" ends the script with 5; with a nonzero first value both are dropped and the
            // script goes on.
            if (pop(s) == 0) return b;
        } else if (op == '{') {
            // A nonzero condition simply runs on into the block, and its closing "}" then does
            // nothing.
            if (pop(s) == 0) next = skip_block(p + 1);
        } else if (op != '}') {
            trace_ignored_token(p, next);
        }
        p = skip_space(next);
    }
    return s.count > 0 ? s.entries[s.count - 1] : 0;
}

// A "?" in a tested script pushes 0.
bool script_test(const char* text) { return script_eval(text, 0) != 0; }

int32_t script_run(const char* text, int32_t argument) { return script_eval(text, argument); }

void script_vars_init(int32_t* player_var_ints_5_to_30) {
    // The slots point into the caller's array, so it must outlive their use, and script stores
    // land in it directly.
    for (int i = 0; i < SCRIPT_PERSISTENT_SLOTS; ++i) {
        script_vars.slots[i] = player_var_ints_5_to_30 ? &player_var_ints_5_to_30[i] : nullptr;
    }
    // Drawn once here, so a script that reads the same index again gets the same number.
    for (int32_t& r : script_vars.random) r = rng_next() % SCRIPT_RANDOM_RANGE;
    std::memset(script_vars.locals, 0, sizeof script_vars.locals);
    for (int i = SCRIPT_PERSISTENT_SLOTS; i < SCRIPT_VAR_SLOTS; ++i) script_vars.slots[i] = nullptr;
    script_vars.objective_flags = nullptr;
    // Called last, because the lines above would clear any slot or flag pointer bound earlier.
    engine_hooks.script_vars_bind();
}
