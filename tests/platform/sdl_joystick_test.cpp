// SDL's joystick values in the classic ranges.
#include "platform/sdl/sdl_joystick.h"

#include <gtest/gtest.h>

namespace {

// The signed range is shifted up by 32768, so -32768 becomes 0 and the centre 0 becomes 32768.
// Clamping keeps -40000 from wrapping round to a huge unsigned value.
TEST(SdlJoystick, AxesMapOntoZeroTo65535) {
    struct Case {
        int sdl;
        uint32_t expected;
    };
    const Case cases[] = {
        {-32768, 0}, {-32767, 1},    {-1, 32767}, {0, 32768},
        {1, 32769},  {32767, 65535}, {-40000, 0}, {40000, 65535},  // out of SDL's range: clamped
    };
    for (const Case& c : cases) EXPECT_EQ(plat::joystick_axis_from_sdl(c.sdl), c.expected) << c.sdl;
}

// Only 0 to 31 fit the 32-bit mask. Other numbers must give no bit at all, as shifting by them
// would be undefined.
TEST(SdlJoystick, ButtonNIsBitN) {
    EXPECT_EQ(plat::joystick_button_bit(0), 1u);
    EXPECT_EQ(plat::joystick_button_bit(2), 4u);
    EXPECT_EQ(plat::joystick_button_bit(31), 0x80000000u);
    EXPECT_EQ(plat::joystick_button_bit(32), 0u);
    EXPECT_EQ(plat::joystick_button_bit(-1), 0u);
}

}  // namespace
