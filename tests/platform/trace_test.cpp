/*
 * Captures stderr around calls to the tracer and checks what reaches it with the switch off and
 * on. The switch is global and outlives a test, so the fixture turns it off again afterwards.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TraceTest : public ::testing::Test {
protected:
    void TearDown() override { plat::trace_set_enabled(false); }
};

TEST_F(TraceTest, OffWritesNothing) {
    plat::trace_set_enabled(false);
    testing::internal::CaptureStderr();
    plat::trace("model", "record %d refused", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TraceTest, OnWritesOneLinePerCall) {
    plat::trace_set_enabled(true);
    testing::internal::CaptureStderr();
    plat::trace("model", "record %d refused", 3);
    plat::trace("option", "invalid word \"%s\"", "levelX");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bl-trace: model: record 3 refused\nbl-trace: option: invalid word \"levelX\"\n");
}

TEST_F(TraceTest, ALongLineIsCutButStillEndsWithItsNewline) {
    plat::trace_set_enabled(true);
    testing::internal::CaptureStderr();
    // The 2000 characters must come out as under 600 bytes in total, and the cut has to leave room
    // for the newline.
    plat::trace("long", "%s", std::string(2000, 'x').c_str());
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_LT(out.size(), 600u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

}  // namespace
