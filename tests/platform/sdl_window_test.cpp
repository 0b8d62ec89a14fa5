// The SDL backend's window, picture hand-over and wake-up, run on SDL's
// dummy video driver (no display needed); skipped where SDL video cannot
// start at all.
#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/system/close_signal.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_joystick.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* CLASS_NAME = "SdlWindowTestClass";
constexpr uint32_t WM_TEST_PING = 0x0400;

// Sets or clears an environment variable until the end of the scope.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvGuard() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

std::vector<uint32_t> received;  // window thread only

intptr_t record_proc(plat::Window*, uint32_t msg, uintptr_t, intptr_t) {
    received.push_back(msg);
    return 0;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Every test binary runs on the headless backend; these tests stop it,
// run on SDL's dummy video driver and start headless again afterwards.
class SdlWindow : public ::testing::Test {
protected:
    std::optional<EnvGuard> platform_, driver_, windowed_, faults_;
    plat::Window* window_ = nullptr;
    plat::Surface* primary_ = nullptr;

    void SetUp() override {
        plat::shutdown();
        platform_.emplace("BL_PLATFORM", "sdl");
        driver_.emplace("SDL_VIDEODRIVER", "dummy");
        windowed_.emplace("BL_WINDOWED", nullptr);
        faults_.emplace("BL_FAULTS", nullptr);
        if (!plat::init()) GTEST_SKIP() << "SDL video cannot start here";
        ASSERT_EQ(plat::backend(), plat::Backend::Sdl);
        static bool registered = plat::window_register_class(CLASS_NAME, record_proc);
        ASSERT_TRUE(registered);
        received.clear();
    }

    void TearDown() override {
        if (window_) plat::window_destroy(window_);
        plat::dd_release();
        plat::shutdown();
        platform_.reset();
        driver_.reset();
        windowed_.reset();
        faults_.reset();
        ASSERT_TRUE(plat::init());
    }

    void open_window_and_display(int w, int h) {
        int sw = 0, sh = 0;
        plat::screen_size(&sw, &sh);
        window_ = plat::window_create(CLASS_NAME, "SDL window test", sw, sh);
        ASSERT_NE(window_, nullptr);
        plat::window_show(window_);
        ASSERT_TRUE(plat::dd_create());
        ASSERT_TRUE(plat::dd_set_cooperative_level(window_, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE));
        ASSERT_TRUE(plat::dd_set_display_mode(w, h, 16));
        primary_ = plat::dd_create_primary(1);
        ASSERT_NE(primary_, nullptr);
    }

    double flip_on_game_thread_ms() {
        double ms = 0;
        std::thread game([&] {
            const Clock::time_point t = Clock::now();
            plat::surface_flip(primary_);
            ms = ms_since(t);
        });
        game.join();
        return ms;
    }

    void pump_until(const std::atomic<bool>& done) {
        const Clock::time_point start = Clock::now();
        while (!done.load() && ms_since(start) < 5000) plat::backend_ops().wait_events(20);
        plat::backend_ops().wait_events(0);
    }
};

TEST_F(SdlWindow, ScreenSizeIsTheDesktopUntilAModeIsSet) {
    int w = 0, h = 0;
    plat::screen_size(&w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    open_window_and_display(320, 200);
    plat::screen_size(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

// Small pictures keep the flips' own conversion work (slow in sanitizer
// builds) well below the wait limit the tests measure.
constexpr int MODE_W = 320, MODE_H = 200;

TEST_F(SdlWindow, PicturesFlippedOnTheGameThreadAreShownByTheWindowThread) {
    open_window_and_display(MODE_W, MODE_H);
    const uint64_t before = plat::sdl_window_pictures_posted();
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(plat::surface_flip(primary_), plat::DD_OK);
        done = true;
    });
    pump_until(done);
    game.join();
    EXPECT_EQ(plat::sdl_window_pictures_posted(), before + 5);
    EXPECT_EQ(plat::sdl_window_pictures_shown(), plat::sdl_window_pictures_posted());
    // With the window thread pumping, every picture was taken in time.
    EXPECT_EQ(plat::sdl_window_pictures_dropped(), 0u);
}

TEST_F(SdlWindow, AFlipOnTheWindowThreadIsShownAtOnce) {
    open_window_and_display(MODE_W, MODE_H);  // as the start-up flips before the game thread exists
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);
    EXPECT_GT(plat::sdl_window_pictures_shown(), 0u);
    EXPECT_EQ(plat::sdl_window_pictures_shown(), plat::sdl_window_pictures_posted());
}

TEST_F(SdlWindow, TheFlipWaitIsBoundedWhenTheWindowThreadDoesNotPump) {
    open_window_and_display(MODE_W, MODE_H);
    // Nothing waiting to be shown: a flip does not wait. A flip that waited
    // would have waited out its limit (nobody pumps meanwhile) and replaced
    // the picture, so the count of replaced pictures tells, where the time a
    // flip takes on a loaded machine would not.
    for (int i = 0; i < 3; ++i) {
        flip_on_game_thread_ms();
        plat::backend_ops().wait_events(0);  // the window thread takes it
    }
    EXPECT_EQ(plat::sdl_window_pictures_dropped(), 0u);
    flip_on_game_thread_ms();                           // handed over, and this time nobody takes it
    const double waited_ms = flip_on_game_thread_ms();  // waits its limit, then replaces it
    EXPECT_GE(waited_ms, plat::PRESENT_WAIT_LIMIT_MS * 0.9);
    EXPECT_LT(waited_ms, plat::PRESENT_WAIT_LIMIT_MS * 10);
    EXPECT_EQ(plat::sdl_window_pictures_dropped(), 1u);
    const uint64_t posted = plat::sdl_window_pictures_posted();
    plat::backend_ops().wait_events(0);
    EXPECT_EQ(plat::sdl_window_pictures_shown(), posted);
}

TEST_F(SdlWindow, AFlipNeverWaitsOnceTheWindowIsGone) {
    open_window_and_display(MODE_W, MODE_H);
    std::thread first([&] { plat::surface_flip(primary_); });
    first.join();  // handed over, not shown
    plat::window_destroy(window_);
    window_ = nullptr;
    const uint64_t posted = plat::sdl_window_pictures_posted();
    double ms = 0;
    std::thread game([&] {
        const Clock::time_point t = Clock::now();
        for (int i = 0; i < 5; ++i) plat::surface_flip(primary_);
        ms = ms_since(t);
    });
    game.join();
    EXPECT_LT(ms, 4 * plat::PRESENT_WAIT_LIMIT_MS);  // five flips that waited would take five limits
    EXPECT_EQ(plat::sdl_window_pictures_posted(), posted);
    plat::surface_flip(primary_);  // and on the window thread, after the window (the closing black frame)
}

TEST_F(SdlWindow, AMessagePostedFromAnotherThreadEndsTheWaitEarly) {
    open_window_and_display(640, 480);
    plat::backend_ops().wait_events(0);  // start from an empty event queue
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        plat::window_post(window_, WM_TEST_PING, 0, 0);
    });
    const Clock::time_point start = Clock::now();
    plat::backend_ops().wait_events(3000);
    const double waited = ms_since(start);
    poster.join();
    EXPECT_LT(waited, 1500);
    plat::Message m;
    ASSERT_TRUE(plat::message_get(&m));
    EXPECT_EQ(m.msg, WM_TEST_PING);
}

void drain_messages() {
    plat::Message m;
    for (int i = 0; i < 1000 && plat::message_peek(&m);) ++i;
}

// How long a wait for up to limit_ms lasts when another thread does
// something (act) 50 ms into it.
double wait_with(int limit_ms, const std::function<void()>& act) {
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        act();
    });
    const Clock::time_point start = Clock::now();
    plat::backend_ops().wait_events(limit_ms);
    const double waited = ms_since(start);
    other.join();
    return waited;
}

// The window thread's wait polls SDL rather than waiting inside it, so an
// event that reaches SDL's queue while it waits is taken without a
// wake-up; a close signal ends the wait too.
TEST_F(SdlWindow, AnInputEventOrACloseSignalDuringTheWaitEndsIt) {
    open_window_and_display(640, 480);
    const int key_a = plat::sdl_scancode_from_name("A");
    const struct {
        const char* what;
        std::function<void()> act;
        uint32_t message;
    } cases[] = {
        {.what = "key",
         .act = [&] { EXPECT_TRUE(plat::sdl_push_key_for_test(key_a, true)); },
         .message = plat::WM_KEYDOWN},
        {.what = "close signal", .act = [] { plat::close_signal_raise_for_test(); }, .message = plat::WM_CLOSE},
    };
    for (const auto& c : cases) {
        drain_messages();
        EXPECT_LT(wait_with(3000, c.act), 1500) << c.what;
        plat::Message m;
        ASSERT_TRUE(plat::message_peek(&m)) << c.what;
        EXPECT_EQ(m.msg, c.message) << c.what;
    }
}

TEST_F(SdlWindow, AWaitWithNothingToDoLastsItsTimeout) {
    open_window_and_display(640, 480);
    drain_messages();
    const Clock::time_point start = Clock::now();
    plat::backend_ops().wait_events(60);
    const double waited = ms_since(start);
    EXPECT_GE(waited, 55);
    EXPECT_LT(waited, 60 * 20);
}

TEST_F(SdlWindow, ACloseSignalBecomesACloseMessageForTheGame) {
    open_window_and_display(640, 480);
    // The platform's own handlers, not SDL's, take the close signals
    // (SIGHUP too). The game gets WM_CLOSE and decides itself when to end.
    for (int sig : {SIGINT, SIGHUP, SIGTERM}) {
        std::raise(sig);
        const Clock::time_point start = Clock::now();
        plat::Message m;
        bool closed = false;
        while (!closed && ms_since(start) < 2000) {
            if (plat::message_peek(&m)) closed = m.msg == plat::WM_CLOSE;
        }
        EXPECT_TRUE(closed) << sig;
        EXPECT_NE(plat::window_main(), nullptr);  // the window stays until the game destroys it
    }
}

// The renderer's reset loses its target textures (a device reset: every
// texture); the next picture shown is still the one flipped, its sharp
// scaling made again (320 x 200 on the dummy driver's 1024 x 768 desktop
// goes through the upscaled copy). A redraw with nothing said (an
// exposure, a resize, F11 while the game is paused) makes the copy again
// too: a renderer may spoil it without a word.
TEST_F(SdlWindow, ThePictureIsDrawnAfreshAfterTheRendererResets) {
    constexpr uint32_t RED_565 = 0xF800, BLUE_565 = 0x001F;
    open_window_and_display(MODE_W, MODE_H);
    plat::Surface* back = plat::surface_back_buffer(primary_);
    ASSERT_NE(back, nullptr);
    const plat::Rect left{0, 0, MODE_W / 2, MODE_H};
    const plat::Rect right{MODE_W / 2, 0, MODE_W, MODE_H};
    ASSERT_EQ(plat::surface_fill(back, &left, RED_565), plat::DD_OK);
    ASSERT_EQ(plat::surface_fill(back, &right, BLUE_565), plat::DD_OK);
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);
    std::vector<uint32_t> before, after;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::sdl_window_read_for_test(&before, &w, &h));
    ASSERT_EQ(before[static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 4)] & 0xFFFFFF,
              0xFF0000u);
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"a redraw, nothing said", [] { plat::sdl_window_spoil_for_test(false); }},
        {"targets reset", [] { plat::sdl_window_reset_for_test(false); }},
        {"device reset", [] { plat::sdl_window_reset_for_test(true); }},
    };
    for (const auto& c : cases) {
        c.spoil();
        plat::backend_ops().wait_events(0);
        plat::sdl_window_redraw();  // as the window's next exposure draws it
        ASSERT_TRUE(plat::sdl_window_read_for_test(&after, &w, &h));
        EXPECT_TRUE(after == before) << c.what;
    }
}

// The colour at the centre of the window's picture.
uint32_t shown_centre() {
    std::vector<uint32_t> xrgb;
    int w = 0, h = 0;
    if (!plat::sdl_window_read_for_test(&xrgb, &w, &h) || w <= 0 || h <= 0) return 0xDEADu;
    return xrgb[static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)] & 0xFFFFFF;
}

// As the focus leaves, the surfaces are lost and the game goes on with
// cleared ones: what it flips from then on, and the first frame after the
// focus is back (drawn while away), the window takes but does not show;
// it keeps the last frame flipped before the focus left, also when it is
// drawn again meanwhile.
TEST_F(SdlWindow, TheWindowKeepsTheLastWholeFrameWhileTheFocusIsAway) {
    constexpr uint32_t RED_565 = 0xF800, BLUE_565 = 0x001F, GREEN_565 = 0x07E0, WHITE_565 = 0xFFFF;
    constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF;
    open_window_and_display(MODE_W, MODE_H);
    plat::Surface* back = plat::surface_back_buffer(primary_);
    ASSERT_NE(back, nullptr);
    // The game's way: a lost surface is restored, then drawn and flipped.
    const auto draw = [&](uint32_t colour) {
        if (plat::surface_is_lost(primary_)) plat::surface_restore(primary_);
        ASSERT_EQ(plat::surface_fill(back, nullptr, colour), plat::DD_OK);
    };
    draw(GREEN_565);
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);  // on the window thread: shown at once
    ASSERT_EQ(shown_centre(), GREEN);
    draw(RED_565);
    flip_on_game_thread_ms();  // handed over, not yet taken as the focus leaves
    plat::sdl_push_window_focus_for_test(false);
    plat::backend_ops().wait_events(0);
    EXPECT_EQ(shown_centre(), RED) << "a frame flipped before the focus left is whole";
    EXPECT_TRUE(plat::surface_is_lost(primary_));

    draw(BLUE_565);
    flip_on_game_thread_ms();
    plat::backend_ops().wait_events(0);
    EXPECT_EQ(shown_centre(), RED) << "flipped while away";
    plat::sdl_window_redraw();
    EXPECT_EQ(shown_centre(), RED) << "drawn again while away";
    EXPECT_EQ(plat::sdl_window_pictures_shown(), plat::sdl_window_pictures_posted()) << "taken all the same";

    plat::sdl_push_window_focus_for_test(true);
    plat::backend_ops().wait_events(0);
    draw(BLUE_565);
    flip_on_game_thread_ms();  // the frame drawn while away, flipped once the game is active again
    plat::backend_ops().wait_events(0);
    EXPECT_EQ(shown_centre(), RED) << "the first frame after the return";
    draw(WHITE_565);
    flip_on_game_thread_ms();
    plat::backend_ops().wait_events(0);
    EXPECT_EQ(shown_centre(), WHITE) << "a frame drawn after the return";
    EXPECT_EQ(plat::sdl_window_pictures_dropped(), 0u);
}

TEST_F(SdlWindow, JoystickCapsAndPositionAgree) {
    plat::JoyCaps caps;
    plat::JoyPos pos;
    const bool has_caps = plat::joystick_caps(&caps);
    EXPECT_EQ(plat::joystick_position(&pos), has_caps);
    if (has_caps) {
        EXPECT_EQ(caps.x_max, 65535u);
        EXPECT_EQ(caps.y_max, 65535u);
        EXPECT_LE(pos.x, 65535u);
        EXPECT_LE(pos.y, 65535u);
    }
}

// A stick plugged in while the program runs is opened and answers as a
// new connection; pulled out, it is gone; plugged in again, it is yet
// another connection.
TEST_F(SdlWindow, AJoystickPluggedInLaterIsANewConnection) {
    open_window_and_display(MODE_W, MODE_H);
    plat::JoyCaps caps;
    plat::JoyPos pos;
    if (plat::joystick_caps(&caps)) GTEST_SKIP() << "a real joystick is connected";
    uint32_t last = 0;
    for (int round = 0; round < 2; ++round) {
        const int index = plat::sdl_joystick_attach_for_test(3, 4);
        if (index < 0) GTEST_SKIP() << "SDL has no virtual joysticks here";
        const Clock::time_point start = Clock::now();
        while (!plat::joystick_caps(&caps) && ms_since(start) < 2000) plat::backend_ops().wait_events(10);
        ASSERT_TRUE(plat::joystick_caps(&caps)) << round;
        EXPECT_GT(caps.connection, last) << round;
        EXPECT_TRUE(caps.has_z);
        EXPECT_EQ(caps.x_max, 65535u);
        ASSERT_TRUE(plat::joystick_position(&pos));
        EXPECT_EQ(pos.connection, caps.connection);
        last = caps.connection;
        ASSERT_TRUE(plat::sdl_joystick_detach_for_test(index));
        while (plat::joystick_caps(&caps) && ms_since(start) < 4000) plat::backend_ops().wait_events(10);
        EXPECT_FALSE(plat::joystick_position(&pos)) << round;
    }
}

// With two sticks plugged in, pulling out the one the game reads opens the
// other, as a new connection; plugged in again, the first waits its turn.
TEST_F(SdlWindow, PullingOutTheStickInUseOpensTheNextOne) {
    open_window_and_display(MODE_W, MODE_H);
    plat::JoyCaps caps;
    if (plat::joystick_caps(&caps)) GTEST_SKIP() << "a real joystick is connected";
    const auto wait_for = [&](auto done) {
        const Clock::time_point start = Clock::now();
        while (!done() && ms_since(start) < 2000) plat::backend_ops().wait_events(10);
        return done();
    };
    const int first = plat::sdl_joystick_attach_for_test(2, 4);
    if (first < 0) GTEST_SKIP() << "SDL has no virtual joysticks here";
    ASSERT_TRUE(wait_for([&] { return plat::joystick_caps(&caps); }));
    const uint32_t first_connection = caps.connection;
    EXPECT_FALSE(caps.has_z);  // two axes: the first stick
    const int second = plat::sdl_joystick_attach_for_test(3, 4);
    ASSERT_GE(second, 0);
    plat::backend_ops().wait_events(50);
    ASSERT_TRUE(plat::joystick_caps(&caps));
    EXPECT_EQ(caps.connection, first_connection);  // the one in use stays

    ASSERT_TRUE(plat::sdl_joystick_detach_for_test(first));
    EXPECT_TRUE(wait_for([&] { return plat::joystick_caps(&caps) && caps.connection != first_connection; }));
    EXPECT_TRUE(caps.has_z);  // three axes: the second stick
    plat::JoyPos pos;
    ASSERT_TRUE(plat::joystick_position(&pos));
    EXPECT_EQ(pos.connection, caps.connection);
    // The second stick's device index moved down when the first went.
    EXPECT_TRUE(plat::sdl_joystick_detach_for_test(0));
    EXPECT_TRUE(wait_for([&] { return !plat::joystick_caps(&caps); }));
}

struct ScreenPointCase {
    int win_w, win_h, display_h, wx, wy, x, y;
};

// Wherever the pointer is in the window, whatever the window's size and
// the display mode, it lands on the 640 x 480 cursor screen through the
// picture's letterbox: the window's centre is the screen's centre.
TEST(SdlPointer, WindowPointsLandOnTheCursorScreen) {
    const ScreenPointCase cases[] = {
        // A 640x480 window and the 320-wide modes: the window is the screen.
        {640, 480, 240, 320, 240, 320, 240},
        {640, 480, 200, 320, 240, 320, 240},
        {640, 480, 240, 0, 0, 0, 0},
        {640, 480, 240, 639, 479, 639, 479},
        // Full screen on a wide desktop: the picture is 1440x1080 at x 240.
        {1920, 1080, 200, 960, 540, 320, 240},
        {1920, 1080, 240, 100, 540, 0, 240},  // in the left bar: the screen's edge
        {1920, 1080, 480, 1919, 1079, 639, 479},
        // A window of some other size, wide and tall.
        {1000, 500, 240, 500, 250, 320, 240},
        {800, 900, 480, 400, 450, 320, 240},
        {1280, 960, 480, 960, 720, 480, 360},
        // A mode 400 rows tall had its own 640x400 screen.
        {1280, 960, 400, 640, 480, 320, 200},
        // No mode yet; no window.
        {1024, 768, 0, 512, 384, 320, 240},
        {0, 0, 240, 10, 10, 0, 0},
    };
    for (const ScreenPointCase& c : cases) {
        int x = -1, y = -1;
        plat::sdl_window_point_to_cursor_screen(c.win_w, c.win_h, c.display_h, c.wx, c.wy, &x, &y);
        SCOPED_TRACE(::testing::Message() << c.win_w << "x" << c.win_h << " display height " << c.display_h << " point "
                                          << c.wx << "," << c.wy);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(SdlStart, FailsCleanlyWithoutADisplay) {
    plat::shutdown();
    {
        EnvGuard platform("BL_PLATFORM", "sdl");
        EnvGuard driver("SDL_VIDEODRIVER", "x11");
        EnvGuard display("DISPLAY", nullptr);
        EnvGuard wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_FALSE(plat::init());
        plat::shutdown();
    }
    ASSERT_TRUE(plat::init());
    EXPECT_TRUE(plat::is_headless());
}

}  // namespace
