#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/platform_env.h"

namespace {

TEST(NamedObjects, MutexExistsOnlyWhileHeldAndOnlyInItsScope) {
    test_support::ScopedEnv scope("BL_SCOPE", "unit-test-scope-a");
    EXPECT_FALSE(plat::mutex_exists("Brasslark Mutex"));
    const int h = plat::mutex_create("Brasslark Mutex");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(plat::mutex_exists("Brasslark Mutex"));
    EXPECT_EQ(plat::mutex_create("Brasslark Mutex"), -1);
    {
        test_support::ScopedEnv other("BL_SCOPE", "unit-test-scope-b");
        EXPECT_FALSE(plat::mutex_exists("Brasslark Mutex"));
    }
    plat::mutex_release(h);
    EXPECT_FALSE(plat::mutex_exists("Brasslark Mutex"));
}

TEST(NamedObjects, BadScopeFallsBackToTheUser) {
    test_support::ScopedEnv scope("BL_SCOPE", "has space/and slash");
    EXPECT_EQ(plat::scope_name().rfind("uid", 0), 0u);
}

TEST(NamedObjects, NoWindowMeansNoBringToFront) {
    test_support::ScopedEnv scope("BL_SCOPE", "unit-test-scope-c");
    EXPECT_FALSE(plat::window_bring_existing_to_front("BLGameClass", "Brasslark (Game)"));
}

}  // namespace
