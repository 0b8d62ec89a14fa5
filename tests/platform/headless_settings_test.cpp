/*
 * Checks how the headless frame settings are read from the environment. Each case sets one
 * variable, reads the settings, and expects either a value or a refusal with one line on standard
 * error.
 */
#include "platform/headless/headless_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/platform_env.h"

using test_support::ScopedEnv;

namespace {

TEST(HeadlessSettingsTest, TheFrameNumbersHaveRanges) {
    struct Case {
        const char* name;
        const char* value;
        std::optional<long> got;  // none: the start is stopped
    };
    // Empty means the default. Both ends of each range are tried along with the first value
    // outside, as 1000 and 1001. A number too long for 64 bits is refused, not wrapped or cut to
    // the limit, and so is a number with letters after it.
    const Case cases[] = {
        {"BL_FRAME_MS", "", plat::HEADLESS_FRAME_MS_DEFAULT},
        {"BL_FRAME_MS", "1", 1},
        {"BL_FRAME_MS", "1000", 1000},
        {"BL_FRAME_MS", "0", std::nullopt},
        {"BL_FRAME_MS", "-33", std::nullopt},
        {"BL_FRAME_MS", "1001", std::nullopt},
        {"BL_FRAME_MS", "2147483647", std::nullopt},
        {"BL_FRAME_MS", "99999999999999999999", std::nullopt},
        {"BL_FRAME_MS", "33ms", std::nullopt},
        {"BL_FRAME_EVERY", "", 1},
        {"BL_FRAME_EVERY", "1000000", 1000000},
        {"BL_FRAME_EVERY", "0", std::nullopt},
        {"BL_FRAME_EVERY", "1000001", std::nullopt},
        {"BL_FRAME_EVERY", "every", std::nullopt},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so each case has its own setting.
        ScopedEnv set(c.name, c.value);
        plat::HeadlessSettings settings;
        testing::internal::CaptureStderr();
        const bool ok = plat::headless_settings_read(&settings);
        const std::string said = testing::internal::GetCapturedStderr();
        // This has to stop the test on a mismatch, because *c.got below may be read only when
        // there is a value.
        ASSERT_EQ(ok, c.got.has_value()) << c.name << "=" << c.value;
        if (!ok) {
            // A result of 0 means the text starts with this. The upper limit is left out because
            // it differs between the two variables.
            EXPECT_EQ(said.rfind(std::string(c.name) + "=" + c.value + ": expected a whole number from 1 to ", 0), 0u)
                << said;
            // The first line break is also the last character, so the message is a single line.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
            continue;
        }
        const long got =
            std::string(c.name) == "BL_FRAME_MS" ? settings.frame_ms : static_cast<long>(settings.frame_every);
        EXPECT_EQ(got, *c.got) << c.name << "=" << c.value;
    }
}

}  // namespace
