// Shared set-up of the rail path's and the texture sets' tests: the engine
// fixture with no wide texture copies and the path module started; the
// records a test makes, the path and the sets all go at the end, back to
// build row 0.
#pragma once

#include <gtest/gtest.h>

#include "render/image/widetex.h"
#include "render/tunnel/path.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/tunnel_payloads.h"

class RailPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        widetex_reset();
        ASSERT_TRUE(path_init());
    }
    void TearDown() override {
        path_shutdown();
        engine_fixture_teardown();
        records.clear();
        widetex_reset();
    }

    TestRecords records;
};
