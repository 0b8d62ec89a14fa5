// The loop of a program that works between its messages: peeking without
// waiting, the bounded wait, and (headless) scripted input for a program
// that never starts the periodic timer, by the virtual clock.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/common/system/close_signal.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

struct KeyMessage {
    uint32_t msg;
    uintptr_t wparam;
};
std::vector<KeyMessage> keys_seen;  // the key and character messages the window got

intptr_t quiet_proc(plat::Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (msg == plat::WM_KEYDOWN || msg == plat::WM_KEYUP || msg == plat::WM_CHAR || msg == plat::WM_SYSKEYDOWN ||
        msg == plat::WM_SYSKEYUP) {
        keys_seen.push_back({msg, wp});
    }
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

// Runs the script's input through the window's procedure, up to its end.
void dispatch_script(const char* text, int ms) {
    std::string error;
    ASSERT_TRUE(plat::headless::input_script_set(text, &error)) << error;
    const uint64_t end = plat::headless::clock_ms() + static_cast<uint64_t>(ms);
    plat::Message m;
    while (plat::headless::clock_ms() < end) {
        plat::message_wait(static_cast<int>(end - plat::headless::clock_ms()));
        while (plat::message_peek(&m)) plat::message_dispatch(m);
    }
}

// Alt+Enter takes the window to full screen and back; Enter alone, an
// auto-repeated Enter and Ctrl+Alt+Enter do not.
TEST_F(MessageLoop, AltEnterTogglesFullScreen) {
    ASSERT_TRUE(plat::headless::window_fullscreen());
    dispatch_script("1 key down LAlt\n2 key tap Enter\n", 100);
    EXPECT_FALSE(plat::headless::window_fullscreen());
    dispatch_script("1 key repeat Enter\n2 key up LAlt\n3 key tap Enter\n", 100);
    EXPECT_FALSE(plat::headless::window_fullscreen());
    dispatch_script(
        "1 key down LCtrl\n2 key down LAlt\n3 key tap Enter\n4 key up LCtrl\n5 key tap Enter\n"
        "6 key up LAlt\n",
        200);
    EXPECT_TRUE(plat::headless::window_fullscreen());
}

// F11 switches full screen once a press, held or not, with or without
// Alt, and is no key to the program: no key message and no character.
TEST_F(MessageLoop, F11TogglesFullScreenAndIsNoKeyToTheProgram) {
    struct Case {
        const char* script;
        bool fullscreen_after;
    };
    const Case cases[] = {
        {"1 key tap F11\n", false},
        {"1 key tap F11\n", true},
        {"1 key down F11\n2 key repeat F11\n3 key repeat F11\n4 key up F11\n", false},
        {"1 key down LAlt\n2 key tap F11\n3 key up LAlt\n", true},
    };
    ASSERT_TRUE(plat::headless::window_fullscreen());
    for (const Case& c : cases) {
        keys_seen.clear();
        dispatch_script(c.script, 100);
        EXPECT_EQ(plat::headless::window_fullscreen(), c.fullscreen_after) << c.script;
        // At most Alt's own down and up.
        for (const KeyMessage& k : keys_seen) {
            EXPECT_EQ(k.wparam, static_cast<uintptr_t>(plat::VK_MENU)) << c.script << " message " << k.msg;
        }
    }
    EXPECT_FALSE(plat::key_async_down(plat::VK_MENU));
}

// A scripted pointer is a place on the 640 x 480 cursor screen; places
// off the screen stop at its edge, as a real cursor would.
TEST_F(MessageLoop, TheScriptedPointerStaysOnTheCursorScreen) {
    struct Case {
        const char* script;
        int x, y;
    };
    const Case cases[] = {
        {"1 mouse move 320 240\n", 320, 240},
        {"1 mouse move 0 479\n", 0, 479},
        {"1 mouse move -5 480\n", 0, 479},
        {"1 mouse move 640 -1\n", 639, 0},
        {"1 mouse move -9999999999 9999999999\n", 0, 479},
    };
    for (const Case& c : cases) {
        dispatch_script(c.script, 50);
        int x = -1, y = -1;
        plat::mouse_position(&x, &y);
        EXPECT_EQ(x, c.x) << c.script;
        EXPECT_EQ(y, c.y) << c.script;
    }
}

// The cursor is held only while asked for and while the window has the
// focus; the focus coming back holds it again.
TEST_F(MessageLoop, TheCursorIsConfinedWhileAskedAndFocused) {
    EXPECT_FALSE(plat::headless::pointer_confined());
    plat::pointer_confine(true);
    EXPECT_TRUE(plat::headless::pointer_confined());
    dispatch_script("1 deactivate\n", 50);
    EXPECT_FALSE(plat::headless::pointer_confined());
    dispatch_script("1 activate\n", 50);
    EXPECT_TRUE(plat::headless::pointer_confined());
    plat::pointer_confine(false);
    EXPECT_FALSE(plat::headless::pointer_confined());
}

// A close signal (a front end's SIGTERM, Ctrl+C's SIGINT, a closed
// terminal's SIGHUP) reaches the window as its close request in each of
// the three loops; the window's procedure decides what a close means.
TEST_F(MessageLoop, ACloseSignalIsTheWindowsCloseInEveryLoop) {
    struct Case {
        int signal;
        const char* loop;
    };
    const Case cases[] = {{SIGTERM, "peek"}, {SIGINT, "get"}, {SIGHUP, "wait"}, {SIGTERM, "wait"}};
    for (const Case& c : cases) {
        ASSERT_EQ(raise(c.signal), 0);
        plat::Message m;
        const std::string loop = c.loop;
        if (loop == "wait") {
            const uint64_t start = plat::headless::clock_ms();
            plat::message_wait(1000);
            EXPECT_LT(plat::headless::clock_ms() - start, 1000u) << c.signal;
        }
        if (loop == "get") {
            ASSERT_TRUE(plat::message_get(&m));
        } else {
            ASSERT_TRUE(plat::message_peek(&m));
        }
        EXPECT_EQ(m.msg, plat::WM_CLOSE) << c.signal << " " << c.loop;
        EXPECT_EQ(m.window, window_);
        EXPECT_FALSE(plat::message_peek(&m)) << "one close a signal";
    }
}

// Before the window exists the request waits for it; after the platform
// stops, the handlers in place before it started are back (when it was
// the platform's start that put its own in place, as in a test).
TEST_F(MessageLoop, ACloseSignalWaitsForTheWindowAndTheOldHandlersComeBack) {
    plat::window_destroy(window_);
    plat::Message m;
    while (plat::message_peek(&m)) {}
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_FALSE(plat::message_peek(&m));
    window_ = plat::window_create("MessageLoopTestClass", "message loop test", 640, 480);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(plat::message_peek(&m));
    EXPECT_EQ(m.msg, plat::WM_CLOSE);

    plat::window_destroy(window_);
    window_ = nullptr;
    while (plat::message_peek(&m)) {}
    plat::shutdown();
    struct sigaction now {};
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
    }
    ASSERT_TRUE(plat::init());
    window_ = plat::window_create("MessageLoopTestClass", "message loop test", 640, 480);
    ASSERT_NE(window_, nullptr);
}

void expect_handlers(bool ours) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler != SIG_DFL, ours) << sig;
    }
}

// A program puts its handlers in place first and keeps them to its end:
// a signal its starter held back until then comes at once, and the
// platform's stop leaves them, so a signal while the process ends is a
// request like any other, never the signal's default.
TEST_F(MessageLoop, TheProgramsHandlersLetAHeldBackSignalInAndStayToItsEnd) {
    plat::close_signals_remove_for_test();  // as at a program's start
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, nullptr), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_FALSE(plat::close_signal_received());
    plat::close_signals_install();
    EXPECT_TRUE(plat::close_signal_received()) << "the held-back signal came";
    sigset_t now;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &now), 0);
    EXPECT_FALSE(sigismember(&now, SIGTERM));

    plat::window_destroy(window_);
    window_ = nullptr;
    plat::Message m;
    while (plat::message_peek(&m)) {}
    plat::shutdown();
    expect_handlers(true);
    ASSERT_EQ(raise(SIGINT), 0);  // the process goes on
    plat::close_signals_remove_for_test();
    expect_handlers(false);
    ASSERT_TRUE(plat::init());
    window_ = plat::window_create("MessageLoopTestClass", "message loop test", 640, 480);
    ASSERT_NE(window_, nullptr);
}

}  // namespace
