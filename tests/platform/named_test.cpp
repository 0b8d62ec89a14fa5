/*
 * Checks how named mutexes, listeners and window requests behave inside the scope that BL_SCOPE
 * selects. Each test sets a scope first, so that names taken under one are not seen under another.
 * Mutexes and listeners are then created, probed and released by hand, with a probe after the
 * release to show that the name is free again.
 */
#include "platform/common/system/named.h"

#include <gtest/gtest.h>

#include <atomic>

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
        // The mutex is still held here, yet its name is free: the scope is read anew at the call,
        // not fixed at the first use.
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

namespace {

TEST(NamedObjects, APokeCountsWhenTheListenerHangsUpAtOnce) {
    test_support::ScopedEnv scope("BL_SCOPE", "unit-test-scope-d");
    // Static, so the callback reaches it without a capture.
    static std::atomic<int> pokes{0};
    pokes = 0;
    plat::NamedListener* l = plat::named_listen("window", "TestClass.Test", [] { pokes.fetch_add(1); });
    ASSERT_NE(l, nullptr);
    // The listener closes each connection as soon as it accepts it, so a
    // poke must not depend on its byte being delivered.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(plat::named_poke("window", "TestClass.Test")) << i;
    plat::named_listener_stop(l);
    EXPECT_FALSE(plat::named_poke("window", "TestClass.Test"));
    // Some pokes may go uncounted, so more than none is asked for, not 200.
    EXPECT_GT(pokes.load(), 0);
}

}  // namespace
