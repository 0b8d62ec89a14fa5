/*
 * Runs scripts through the interpreter and checks the results, the variable slots they leave and
 * the traces they write. The bulk of the cases comes from a text file: `load_cases` walks its
 * lines, `parse_case` splits a line into script, inputs and expectations, and the table test sets
 * the slots, evaluates and compares. The remaining tests call the slot and script functions
 * directly. They share globals such as `script_vars`, `game_clock` and `objective_flags`, so the
 * fixture resets the engine before each test and several tests put back by hand what they changed.
 */
#include "engine/script/script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/script/var.h"
#include "game/game_hooks.h"
#include "game/game_main.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/trace_capture.h"
#include "world/cockpit/text.h"
#include "world/flight/corridor.h"
#include "world/objects/objective.h"
#include "world/player/player.h"
#include "world/weapons/missile.h"

namespace {

using Vars = std::vector<std::pair<int, int32_t>>;

// A line such as `"5" arg=2 3=7 -> 5 3=7` gives the text `5`, argument 2, `in` {3, 7}, result 5
// and `out` {3, 7}. `line` is kept for the failure message.
struct ScriptCase {
    int line = 0;
    std::string text;
    Vars in;
    int32_t argument = 0;
    int32_t result = 0;
    Vars out;
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        // Known values in place of chance, so a script that reads a random slot has one right
        // result.
        for (int i = 0; i < SCRIPT_RANDOM_COUNT; ++i) script_vars.random[i] = 500 + i;
        // The flag that `3 $` reads in the last test. TearDown lowers it again.
        objective_flags[3] = 1;
    }
    void TearDown() override {
        objective_flags[3] = 0;
        engine_fixture_teardown();
    }
};

// The language's examples and its limits, shared with the kit's model of
// the interpreter; the file's head describes its lines.
const char* const CASES_FILE = BL_SOURCE_DIR "/tests/engine/data/script_cases.txt";
const std::string ARROW = "->";
const std::string ARGUMENT = "arg=";
// The two strings pair up by index: `n` is at 3 in this one and the line feed is at 3 in the next.
// A new escape has to go in at the same place in both.
const std::string ESCAPED = "\\\"tnrvf";
const std::string UNESCAPED = "\\\"\t\n\r\v\f";

// Takes a whole decimal number in the int32 range and leaves `value` alone on failure. `12a` fails
// because `end` stops at the `a`.
bool parse_int(const std::string& s, int32_t& value) {
    if (s.empty()) return false;
    // `strtoll` sets errno on overflow but does not clear it on success, so an old error would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// `102=-5` gives {102, -5}; `=5` fails on its empty slot number.
bool parse_pair(const std::string& s, std::pair<int, int32_t>& pair) {
    const size_t eq = s.find('=');
    int32_t slot = 0;
    if (eq == std::string::npos || !parse_int(s.substr(0, eq), slot) || !parse_int(s.substr(eq + 1), pair.second)) {
        return false;
    }
    pair.first = slot;
    return true;
}

// The cast keeps bytes above 0x7F from reaching `isxdigit` as negative values, which is undefined.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The quoted script at the start of a line, its escapes undone; `rest`
// gets what follows the closing quote.
bool parse_script(const std::string& line, std::string& text, std::string& rest) {
    if (line.empty() || line[0] != '"') return false;
    size_t i = 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        if (++i >= line.size()) return false;
        if (line[i] == 'x') {
            // Both hex digits have to lie inside the line before they are read.
            if (i + 2 >= line.size() || !is_hex(line[i + 1]) || !is_hex(line[i + 2])) return false;
            const char byte = static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            // A zero byte would end the C string handed to `script_eval` and cut the script short.
            if (byte == '\0') return false;
            text += byte;
            // Moves to the second digit; the loop's own step then goes past it.
            i += 2;
            continue;
        }
        const size_t k = ESCAPED.find(line[i]);
        if (k == std::string::npos) return false;
        text += UNESCAPED[k];
    }
    // The line ended before a closing quote was found.
    if (i >= line.size()) return false;
    rest = line.substr(i + 1);
    return true;
}

bool parse_case(const std::string& line, ScriptCase& c) {
    std::string rest;
    if (!parse_script(line, c.text, rest)) return false;
    std::istringstream words(rest);
    std::string word;
    bool after = false;
    bool have_result = false;
    while (words >> word) {
        std::pair<int, int32_t> pair;
        // A second arrow does not match here. It falls through to the number or pair parsers,
        // which reject it.
        if (word == ARROW && !after) {
            after = true;
        } else if (!after && word.rfind(ARGUMENT, 0) == 0) {
            if (!parse_int(word.substr(ARGUMENT.size()), c.argument)) return false;
        } else if (after && !have_result) {
            // The first word after the arrow has to be the plain result: `-> 3=7` fails, as `3=7`
            // is no whole number.
            if (!parse_int(word, c.result)) return false;
            have_result = true;
        } else if (parse_pair(word, pair)) {
            (after ? c.out : c.in).push_back(pair);
        } else {
            return false;
        }
    }
    // A line without an arrow, or with nothing after it, is an error too.
    return have_result;
}

// The cases of the file; a line that does not parse is named in `error`.
std::vector<ScriptCase> load_cases(std::string& error) {
    std::vector<ScriptCase> cases;
    std::ifstream in(CASES_FILE);
    if (!in) error = std::string("cannot read ") + CASES_FILE;
    std::string line;
    // Skipped lines are counted as well, so `number` is the line as an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        ScriptCase c;
        c.line = number;
        if (!parse_case(line, c)) {
            error = "line " + std::to_string(number) + " does not parse: " + line;
            break;
        }
        cases.push_back(c);
    }
    return cases;
}

// Slot numbers from 100 up are the case file's way to name the locals: 102 is `locals[2]`. Lower
// ones go through the bounded `var_set`.
void set_var(int slot, int32_t value) {
    if (slot >= 100) {
        script_vars.locals[slot - 100] = value;
    } else {
        var_set(slot, value);
    }
}

int32_t get_var(int slot) { return slot >= 100 ? script_vars.locals[slot - 100] : var_get(slot); }

TEST_F(ScriptTest, TableOfScripts) {
    std::string error;
    const std::vector<ScriptCase> cases = load_cases(error);
    ASSERT_EQ(error, "");
    // Keeps a file that lost its cases from passing with nothing run.
    ASSERT_GT(cases.size(), 100u);
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.text);
        // Without a reset per case, slots written by one script would be inputs of the next.
        engine_fixture_reset();
        for (int i = 0; i < SCRIPT_RANDOM_COUNT; ++i) script_vars.random[i] = 500 + i;
        for (auto [slot, value] : c.in) set_var(slot, value);
        EXPECT_EQ(script_eval(c.text.c_str(), c.argument), c.result);
        for (auto [slot, value] : c.out) EXPECT_EQ(get_var(slot), value) << "slot " << slot;
    }
}

TEST_F(ScriptTest, TestAndRunWrapTheInterpreter) {
    EXPECT_TRUE(script_test(""));
    EXPECT_FALSE(script_test("0"));
    EXPECT_FALSE(script_test("?"));  // the condition runs with argument 0
    EXPECT_EQ(script_run("?", 1), 1);
    // A null script gives the same 1 as an empty one.
    EXPECT_EQ(script_eval(nullptr, 0), 1);
}

// What the language ignores is traced, one line a token, its bytes shown
// printable; the script runs on as before.
TEST_F(ScriptTest, IgnoredTokensAndUnendedBlocksAreTraced) {
    // In the last case the twentieth number is dropped though the stack holds 20 entries, so the
    // result is 19: one entry is taken before the first number, in keeping with the 1 that an
    // empty script gives.
    const struct {
        const char* text;
        int32_t result;
        std::vector<std::string> lines;
    } cases[] = {
        {"1 2 + 3 = { 7 } 9", 9, {}},
        {"", 1, {}},
        {"5 xyz", 5, {"bl-trace: script: token \"xyz\" ignored"}},
        {"5 a\x01\xC3", 5, {"bl-trace: script: token \"a??\" ignored"}},
        {"0 { 5", 1, {"bl-trace: script: a skipped \"{\" has no \"}\": the rest of the script skipped"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
         19,
         {"bl-trace: script: stack full (20 entries): a value dropped"}},
    };
    for (const auto& c : cases) {
        TraceCapture trace;
        EXPECT_EQ(script_eval(c.text, 0), c.result) << c.text;
        EXPECT_EQ(trace.lines(), c.lines) << c.text;
    }
}

TEST_F(ScriptTest, WhiteSpaceIsTheSixBytes) {
    for (int b = 0; b < 256; ++b) {
        const bool expected = b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b == 32;
        EXPECT_EQ(script_is_space(static_cast<uint8_t>(b)), expected) << b;
    }
}

TEST_F(ScriptTest, SlotsBindToPlayerVarsAndGameValues) {
    var_set(VAR_RESTART_POSITION, 900);
    EXPECT_EQ(fixture_player_ints[3], 900);
    fixture_player_ints[25] = 12;
    EXPECT_EQ(var_get(25), 12);
    game_clock = 4321;
    EXPECT_EQ(var_get(VAR_GAME_CLOCK), 4321);
    var_set(VAR_END_COUNTDOWN, 600);
    EXPECT_EQ(end_countdown, 600);
    var_set(VAR_STATUS_WORD, -29);
    EXPECT_EQ(pending_status_word, -29);
    var_set(VAR_FLIGHT_MODE, 2);
    EXPECT_EQ(flight_mode, 2);
    var_set(VAR_MISSILES, 14);
    EXPECT_EQ(missile_stock, 14);
    var_set(VAR_OFFCOURSE_TICKS, 3);
    EXPECT_EQ(offcourse_ticks, 3);
    // These are plain globals that later tests read, so they go back to 0.
    flight_mode = 0;
    pending_status_word = 0;
    end_countdown = 0;
    missile_stock = 0;
    offcourse_ticks = 0;
    game_clock = 0;
}

TEST_F(ScriptTest, VarAccessIsBoundedAndAddWraps) {
    // Writes on either side of the table are dropped and reads there give 0.
    var_set(-1, 5);
    var_set(SCRIPT_VAR_SLOTS, 5);
    EXPECT_EQ(var_get(-1), 0);
    EXPECT_EQ(var_get(SCRIPT_VAR_SLOTS), 0);
    var_set(VAR_UNBOUND, 5);
    var_add(VAR_UNBOUND, 5);
    EXPECT_EQ(var_get(VAR_UNBOUND), 0);
    var_set(0, INT32_MAX);
    // The sum wraps from INT32_MAX to INT32_MIN. A plain signed addition would be undefined here.
    var_add(0, 1);
    EXPECT_EQ(var_get(0), INT32_MIN);
    var_add(0, -1);
    EXPECT_EQ(var_get(0), INT32_MAX);
}

TEST_F(ScriptTest, UnboundTableReadsZero) {
    script_vars = ScriptVarTable{};
    EXPECT_EQ(var_get(3), 0);
    var_set(3, 7);
    EXPECT_EQ(script_eval("3 @", 0), 0);
    // With no player ints slot 3 stays unbound, but the game's hook is still registered, so the
    // clock slot is bound again.
    script_vars_init(nullptr);
    EXPECT_EQ(var_get(3), 0);
    game_clock = 5;
    EXPECT_EQ(var_get(VAR_GAME_CLOCK), 5);
    game_clock = 0;
}

// The engine on its own: the game binds slots 26-39 and the objective
// flags through its hook; until then they read 0.
TEST_F(ScriptTest, WithoutTheGamesHookTheGameSlotsStayUnbound) {
    engine_hooks_reset();
    script_vars_init(fixture_player_ints);
    game_clock = 5;
    fixture_player_ints[3] = 9;
    EXPECT_EQ(var_get(3), 9);
    EXPECT_EQ(var_get(VAR_GAME_CLOCK), 0);
    EXPECT_EQ(script_eval("3 $", 0), 0);
    game_register_hooks();
    // Registering the hook binds nothing by itself; the table has to be built again after it.
    script_vars_init(fixture_player_ints);
    EXPECT_EQ(var_get(VAR_GAME_CLOCK), 5);
    EXPECT_EQ(script_eval("3 $", 0), 1);
    game_clock = 0;
}

}  // namespace
