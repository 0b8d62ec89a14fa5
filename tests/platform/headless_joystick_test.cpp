// The headless sticks the input script plugs in: the game reads the first
// plugged in, and when that one is pulled out, the next one present.
#include "platform/headless/headless_joystick.h"

#include <gtest/gtest.h>

namespace {

plat::JoyCaps ranges(uint32_t x_max) { return plat::JoyCaps{0, x_max, 0, 1000, 0, 0, false, 4}; }

// The x range of the stick read, 0 for none; its position's connection
// matches its caps'.
uint32_t read_x_max() {
    plat::JoyCaps caps;
    plat::JoyPos pos;
    const bool read = plat::headless_joystick_caps(&caps);
    EXPECT_EQ(plat::headless_joystick_position(&pos), read);
    if (!read) return 0;
    EXPECT_EQ(pos.connection, caps.connection);
    return caps.x_max;
}

TEST(HeadlessJoystick, PullingOutTheStickReadTakesTheNextOnePresent) {
    for (int s = 0; s < plat::SCRIPT_JOYSTICKS; ++s) plat::headless_joystick_unplug(s);
    EXPECT_EQ(read_x_max(), 0u);
    plat::headless_joystick_plug(1, ranges(100));
    plat::headless_joystick_plug(0, ranges(200));
    plat::headless_joystick_plug(2, ranges(300));
    EXPECT_EQ(read_x_max(), 100u);  // the first plugged in, whatever its socket
    plat::headless_joystick_move(0, 7, 8, false, 0);
    plat::headless_joystick_unplug(1);
    EXPECT_EQ(read_x_max(), 200u);  // the next plugged in
    plat::JoyPos pos;
    ASSERT_TRUE(plat::headless_joystick_position(&pos));
    EXPECT_EQ(pos.x, 7u);  // moved while it waited
    plat::headless_joystick_plug(1, ranges(400));
    EXPECT_EQ(read_x_max(), 200u);  // a new stick waits its turn
    plat::headless_joystick_unplug(0);
    EXPECT_EQ(read_x_max(), 300u);
    plat::headless_joystick_unplug(2);
    EXPECT_EQ(read_x_max(), 400u);                 // none after it: the first left
    plat::headless_joystick_plug(1, ranges(500));  // the one read replaced: the new one, alone
    EXPECT_EQ(read_x_max(), 500u);
    plat::headless_joystick_unplug(1);
    EXPECT_EQ(read_x_max(), 0u);
    plat::headless_joystick_plug(plat::SCRIPT_JOYSTICKS, ranges(600));  // no such socket
    EXPECT_EQ(read_x_max(), 0u);
}

}  // namespace
