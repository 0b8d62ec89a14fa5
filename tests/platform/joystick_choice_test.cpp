// The stick read next when the one read is pulled out.
#include "platform/common/window/joystick_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The numbers give the order of plugging in. The choice is the smallest one above gone, or else
// the smallest of all: with 3 gone, {1, 9, 5} gives 5 at index 2; with 5 gone, {4, 2, 3} gives 2
// at index 1.
TEST(JoystickChoice, TheNextPluggedInAfterTheOneThatWentElseTheFirst) {
    struct Case {
        const char* what;
        std::vector<int64_t> plugged;
        int64_t gone;
        int chosen;  // index into plugged
    } cases[] = {
        {"none left", {}, 3, -1},
        {"only the one that went, still listed", {3}, 3, -1},
        {"one other", {7}, 3, 0},
        {"the next after it", {1, 9, 5}, 3, 2},
        {"listed out of order", {9, 4, 6}, 3, 1},
        {"all before it: the first", {4, 2, 3}, 5, 1},
        {"the one that went is passed over", {3, 8, 2}, 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::joystick_choose_next(c.plugged, c.gone), c.chosen) << c.what;
    }
}

}  // namespace
