// The loop of a program that works between its messages: peeking without
// waiting, the bounded wait, and (headless) scripted input for a program
// that never starts the periodic timer, by the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

intptr_t quiet_proc(plat::Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    return plat::window_default_proc(w, msg, wp, lp);
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh platform: no timer has run, the script's clock starts now.
        plat::shutdown();
        ASSERT_TRUE(plat::init());
        static const bool registered = plat::window_register_class("MessageLoopTestClass", quiet_proc);
        ASSERT_TRUE(registered);
        window_ = plat::window_create("MessageLoopTestClass", "message loop test", 640, 480);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        plat::window_destroy(window_);
        plat::Message m;
        while (plat::message_peek(&m)) {}
        std::string error;
        plat::headless::input_script_set("", &error);
    }
    plat::Window* window_ = nullptr;
};

TEST_F(MessageLoop, PeekTakesWhatIsQueuedWithoutWaitingAndQuitComesLast) {
    plat::Message m;
    const uint64_t before = plat::headless::clock_ms();
    EXPECT_FALSE(plat::message_peek(&m));
    ASSERT_TRUE(plat::window_post(window_, plat::WM_CHAR, 'x', 0));
    plat::post_quit_message(3);
    ASSERT_TRUE(plat::message_peek(&m));
    EXPECT_EQ(m.msg, plat::WM_CHAR);
    EXPECT_EQ(m.window, window_);
    ASSERT_TRUE(plat::message_peek(&m));
    EXPECT_EQ(m.msg, plat::WM_QUIT);
    EXPECT_EQ(m.wparam, 3u);
    EXPECT_FALSE(plat::message_peek(&m));
    EXPECT_EQ(plat::headless::clock_ms(), before);
}

TEST_F(MessageLoop, WaitingMovesTheClockUntilTheScriptedInputOfThatTickArrives) {
    std::string error;
    ASSERT_TRUE(plat::headless::input_script_set("10 key down Esc\n", &error)) << error;
    const uint64_t start = plat::headless::clock_ms();
    plat::message_wait(1000);
    EXPECT_EQ(plat::headless::clock_ms() - start, 160u);
    plat::Message m;
    ASSERT_TRUE(plat::message_peek(&m));
    EXPECT_EQ(m.msg, plat::WM_KEYDOWN);
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>(plat::VK_ESCAPE));
    // With nothing more to come the wait ends when its time is up.
    while (plat::message_peek(&m)) {}
    plat::message_wait(100);
    EXPECT_EQ(plat::headless::clock_ms() - start, 260u);
    // Sleeping delivers the script the same way.
    ASSERT_TRUE(plat::headless::input_script_set("20 key up Esc\n", &error)) << error;
    plat::sleep_ms(100);
    ASSERT_TRUE(plat::message_peek(&m));
    EXPECT_EQ(m.msg, plat::WM_KEYUP);
}

}  // namespace
