#include "engine/script/script.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/script/var.h"
#include "engine/shell/engine_hooks.h"
#include "engine/shell/game_shell.h"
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

struct ScriptCase {
    const char* text;
    Vars in;
    int32_t argument;
    int32_t result;
    Vars out;
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        for (int i = 0; i < SCRIPT_RANDOM_COUNT; ++i) script_vars.random[i] = 500 + i;
        objective_flags[3] = 1;
    }
    void TearDown() override { objective_flags[3] = 0; }
};

// The language's examples and its limits: script, variables in, argument
// -> result, variables out. Slot numbers 100+ name locals.
const ScriptCase CASES[] = {
    {"", {}, 0, 1, {}},
    {"0", {}, 0, 0, {}},
    {"5 3 -", {}, 0, 2, {}},
    {"3 5 <", {}, 0, 1, {}},
    {"7 2 %", {}, 0, 1, {}},
    {"7 2 /", {}, 0, 3, {}},
    {"+", {}, 0, 1, {}},
    {"0 { 99 } 5", {}, 0, 5, {}},
    {"0 { 99 } 5 +", {}, 0, 6, {}},
    {"1 { 99 } 5 +", {}, 0, 104, {}},
    {"0 {a}b 7", {}, 0, 7, {}},
    {"0 {a}b7 +", {}, 0, 1, {}},
    {"0 { 1 { 2 } 3 } 4", {}, 0, 4, {}},
    {"0 { 5", {}, 0, 1, {}},
    {"0 42 # 9", {}, 0, 42, {}},
    {"1 42 # 9", {}, 0, 9, {}},
    {"16 #", {}, 0, 0, {}},
    {"12abc", {}, 0, 12, {}},
    {"-5", {}, 0, -1, {}},
    {" \t5\n3\r\v\f- ", {}, 0, 2, {}},
    {"?", {}, 77, 77, {}},
    {"? 1 +", {}, -3, -2, {}},
    {"3 3 =", {}, 0, 1, {}},
    {"3 4 \xAD", {}, 0, 1, {}},
    {"4 4 \xAD", {}, 0, 0, {}},
    {"4 3 >", {}, 0, 1, {}},
    {"3 3 \xB2", {}, 0, 1, {}},
    {"4 3 \xB2", {}, 0, 0, {}},
    {"3 3 \xB3", {}, 0, 1, {}},
    {"2 0 &", {}, 0, 0, {}},
    {"2 3 &", {}, 0, 1, {}},
    {"2 0 |", {}, 0, 1, {}},
    {"0 0 |", {}, 0, 0, {}},
    {"0 ~", {}, 0, 1, {}},
    {"5 ~", {}, 0, 0, {}},
    {"x y z", {}, 0, 1, {}},
    // Literals and products wrap modulo 2^32.
    {"4294967295", {}, 0, -1, {}},
    {"4294967296", {}, 0, 0, {}},
    {"65536 65536 *", {}, 0, 0, {}},
    {"2147483647 1 +", {}, 0, INT32_MIN, {}},
    // Variables.
    {"1 16 @ + 16 !", {{16, 4}}, 0, 1, {{16, 5}}},
    {"16 @ 17 @ < 0 #", {{16, 2}, {17, 3}}, 0, 1, {}},
    {"16 @ 17 @ < 0 #", {{16, 3}, {17, 3}}, 0, 0, {}},
    {"3 @ 0 = { 14 @ 1 + 14 ! }", {{3, 0}, {14, 5}}, 0, 1, {{14, 6}}},
    {"3 @ 0 = { 14 @ 1 + 14 ! }", {{3, 9}, {14, 5}}, 0, 1, {{14, 5}}},
    {"0 16 !", {{3, 100}, {16, 7}}, 0, 1, {{16, 7}}},
    {"0 16 !", {{3, 0}, {16, 7}}, 0, 1, {{16, 0}}},
    {"5 16 !", {{3, 100}, {16, 7}}, 0, 1, {{16, 5}}},
    {"16 # 16 !", {{3, 100}, {16, 7}}, 0, 0, {{16, 7}}},
    {"16 # 20 !", {{20, 5}}, 0, 0, {{20, 0}}},
    {"26 @ 50 @ =", {{26, 1234}}, 0, 1, {}},
    {"50 @", {{26, 1234}}, 0, 1234, {}},
    {"63 @", {{39, 300}}, 0, 300, {}},
    {"250 63 !", {}, 0, 1, {{39, 250}}},
    {"42 105 ! 105 @", {}, 0, 42, {{105, 42}}},
    {"8 199 ! 199 @", {}, 0, 8, {{199, 8}}},
    // Indexes outside the table read 0 and ignore stores; slot 35 is unbound.
    {"9 45 ! 45 @", {}, 0, 0, {}},
    {"9 64 ! 64 @", {}, 0, 0, {}},
    {"9 200 ! 200 @", {}, 0, 0, {}},
    {"9 0 1 - ! 0 1 - @", {}, 0, 0, {}},
    {"2147483648 @", {}, 0, 0, {}},
    {"9 35 ! 35 @", {}, 0, 0, {{35, 0}}},
    {"9 59 ! 59 @", {}, 0, 0, {{35, 0}}},
    // A full stack drops the push: 1 and the first 19 literals stay.
    {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 +", {}, 0, 37, {}},
    // Division and remainder by 0, and INT_MIN / -1.
    {"7 0 /", {}, 0, 0, {}},
    {"7 0 %", {}, 0, 0, {}},
    {"2147483648 0 1 - /", {}, 0, INT32_MIN, {}},
    {"2147483648 0 1 - %", {}, 0, 0, {}},
    {"0 7 - 2 /", {}, 0, -3, {}},
    {"0 7 - 2 %", {}, 0, -1, {}},
    // Random numbers by index mod 32, negative indexes included.
    {"5 \xA8", {}, 0, 505, {}},
    {"37 \xA8", {}, 0, 505, {}},
    {"0 1 - \xA8", {}, 0, 531, {}},
    // Objective flags, bounded to 0..127.
    {"3 $", {}, 0, 1, {}},
    {"4 $", {}, 0, 0, {}},
    {"131 $", {}, 0, 0, {}},
    {"0 1 - $", {}, 0, 0, {}},
};

void set_var(int slot, int32_t value) {
    if (slot >= 100) {
        script_vars.locals[slot - 100] = value;
    } else {
        var_set(slot, value);
    }
}

int32_t get_var(int slot) { return slot >= 100 ? script_vars.locals[slot - 100] : var_get(slot); }

TEST_F(ScriptTest, TableOfScripts) {
    for (const ScriptCase& c : CASES) {
        SCOPED_TRACE(c.text);
        engine_fixture_reset();
        for (int i = 0; i < SCRIPT_RANDOM_COUNT; ++i) script_vars.random[i] = 500 + i;
        for (auto [slot, value] : c.in) set_var(slot, value);
        EXPECT_EQ(script_eval(c.text, c.argument), c.result);
        for (auto [slot, value] : c.out) EXPECT_EQ(get_var(slot), value) << "slot " << slot;
    }
}

TEST_F(ScriptTest, TestAndRunWrapTheInterpreter) {
    EXPECT_TRUE(script_test(""));
    EXPECT_FALSE(script_test("0"));
    EXPECT_FALSE(script_test("?"));  // the condition runs with argument 0
    EXPECT_EQ(script_run("?", 1), 1);
    EXPECT_EQ(script_eval(nullptr, 0), 1);
}

// What the language ignores is traced, one line a token, its bytes shown
// printable; the script runs on as before.
TEST_F(ScriptTest, IgnoredTokensAndUnendedBlocksAreTraced) {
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
    flight_mode = 0;
    pending_status_word = 0;
    end_countdown = 0;
    missile_stock = 0;
    offcourse_ticks = 0;
    game_clock = 0;
}

TEST_F(ScriptTest, VarAccessIsBoundedAndAddWraps) {
    var_set(-1, 5);
    var_set(SCRIPT_VAR_SLOTS, 5);
    EXPECT_EQ(var_get(-1), 0);
    EXPECT_EQ(var_get(SCRIPT_VAR_SLOTS), 0);
    var_set(VAR_UNBOUND, 5);
    var_add(VAR_UNBOUND, 5);
    EXPECT_EQ(var_get(VAR_UNBOUND), 0);
    var_set(0, INT32_MAX);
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
    script_vars_init(fixture_player_ints);
    EXPECT_EQ(var_get(VAR_GAME_CLOCK), 5);
    EXPECT_EQ(script_eval("3 $", 0), 1);
    game_clock = 0;
}

}  // namespace
