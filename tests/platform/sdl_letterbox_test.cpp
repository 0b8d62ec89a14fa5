// The picture's place in the window, its sharp scaling's whole multiples,
// and the pointer's way back to the display mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sdl/letterbox.h"

namespace {

using plat::PictureRect;

struct FitCase {
    int area_w, area_h;
    PictureRect expected;
};

TEST(SdlLetterbox, FitsTheLargestCentredFourByThree) {
    const FitCase cases[] = {
        {640, 480, {0, 0, 640, 480}},  // already 4:3
        {1024, 768, {0, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {1366, 768, {171, 0, 1024, 768}},    // odd spare width: the extra pixel goes right
        {1280, 1024, {0, 32, 1280, 960}},    // tall: bars above and below
        {800, 1200, {0, 300, 800, 600}},
        {3, 3, {0, 0, 3, 2}},
        {0, 480, {0, 0, 0, 0}},  // no area, no picture
        {640, -1, {0, 0, 0, 0}},
        {1 << 30, 1 << 30, {0, 1 << 27, 1 << 30, 3 << 28}},  // no overflow on huge sizes
    };
    for (const FitCase& c : cases) {
        const PictureRect r = plat::letterbox_fit(c.area_w, c.area_h);
        SCOPED_TRACE(::testing::Message() << c.area_w << "x" << c.area_h);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

struct PointCase {
    int area_w, area_h, mode_w, mode_h, px, py, x, y;
};

TEST(SdlLetterbox, MapsWindowPointsToModePixelsClampedToThePicture) {
    const PointCase cases[] = {
        // 320x200 shown 4:3 on a wide screen: the picture is 1440x1080 at x 240.
        {1920, 1080, 320, 200, 240, 0, 0, 0},
        {1920, 1080, 320, 200, 960, 540, 160, 100},
        {1920, 1080, 320, 200, 1679, 1079, 319, 199},
        {1920, 1080, 320, 200, 100, 500, 0, 92},  // in the left bar: the picture's edge
        {1920, 1080, 320, 200, 1919, 0, 319, 0},  // in the right bar
        {1920, 1080, 320, 200, -40, -40, 0, 0},   // outside the window
        {1920, 1080, 320, 200, 5000, 5000, 319, 199},
        // The same size as the mode: every pixel is itself.
        {640, 480, 640, 480, 0, 0, 0, 0},
        {640, 480, 640, 480, 639, 479, 639, 479},
        {640, 480, 640, 480, 321, 17, 321, 17},
        // Bars above and below.
        {1280, 1024, 640, 480, 640, 31, 320, 0},
        {1280, 1024, 640, 480, 640, 32, 320, 0},
        {1280, 1024, 640, 480, 641, 991, 320, 479},
        {1280, 1024, 640, 480, 640, 992, 320, 479},
        // Nothing to map into.
        {0, 0, 640, 480, 10, 10, 0, 0},
        {640, 480, 0, 0, 10, 10, 0, 0},
    };
    for (const PointCase& c : cases) {
        const PictureRect picture = plat::letterbox_fit(c.area_w, c.area_h);
        int x = -1, y = -1;
        plat::letterbox_point_to_mode(picture, c.mode_w, c.mode_h, c.px, c.py, &x, &y);
        SCOPED_TRACE(::testing::Message() << c.area_w << "x" << c.area_h << " mode " << c.mode_w << "x" << c.mode_h
                                          << " point " << c.px << "," << c.py);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(SdlLetterbox, EveryModePixelIsReachableAcrossThePicture) {
    // Walking the picture's columns must hit every column of the mode once
    // at least and never go backwards.
    const PictureRect picture = plat::letterbox_fit(1920, 1080);
    int last = -1, seen = 0;
    for (int px = picture.x; px < picture.x + picture.w; ++px) {
        int x = 0, y = 0;
        plat::letterbox_point_to_mode(picture, 640, 480, px, 540, &x, &y);
        ASSERT_GE(x, last);
        if (x != last) ++seen;
        last = x;
    }
    EXPECT_EQ(seen, 640);
    EXPECT_EQ(last, 639);
}

// The pointer put at a place of the cursor screen lands on the window point
// that maps back to that place: the centre at the picture's centre, the
// corners in its corners, whatever the window's size.
TEST(SdlLetterbox, AModePixelGoesToAPointThatMapsBackToIt) {
    struct Case {
        int area_w, area_h, x, y, px, py;
    } cases[] = {
        {640, 480, 320, 240, 320, 240},   {900, 500, 320, 240, 450, 250},     {1920, 1080, 320, 240, 960, 540},
        {1920, 1080, 0, 0, 240, 0},       {1920, 1080, 639, 479, 1678, 1078}, {1024, 768, 320, 240, 512, 384},
        {1920, 1080, -5, 900, 240, 1078},  // off the screen: its edge
        {1366, 768, 1, 1, 173, 2},         // a picture of no whole multiple
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area_w << "x" << c.area_h << " at " << c.x << "," << c.y);
        const PictureRect picture = plat::letterbox_fit(c.area_w, c.area_h);
        int px = -1, py = -1, x = -1, y = -1;
        plat::letterbox_mode_to_point(picture, 640, 480, c.x, c.y, &px, &py);
        EXPECT_EQ(px, c.px);
        EXPECT_EQ(py, c.py);
        plat::letterbox_point_to_mode(picture, 640, 480, px, py, &x, &y);
        EXPECT_EQ(x, std::clamp(c.x, 0, 639));
        EXPECT_EQ(y, std::clamp(c.y, 0, 479));
    }
}

struct MultipleCase {
    int area_w, area_h, mode_w, mode_h;
    int x, y;  // the whole multiples
};

// The sharp scaling takes each axis to the largest whole multiple of the
// mode that fits in the letterbox, and smooths only the rest of the way.
TEST(SdlLetterbox, SharpScalingTakesTheLargestWholeMultiplesThatFit) {
    const MultipleCase cases[] = {
        // The 640x480 programs and the movie player's 640x480 modes.
        {640, 480, 640, 480, 1, 1},    // 1:1
        {1024, 768, 640, 480, 1, 1},   // 1.6: the whole way is the last fraction
        {1280, 960, 640, 480, 2, 2},   // exactly twice
        {1920, 1080, 640, 480, 2, 2},  // 1440x1080: 2.25
        {2560, 1440, 640, 480, 3, 3},  // 1920x1440
        {3840, 2160, 640, 480, 4, 4},  // 2880x2160: 4.5
        {320, 240, 640, 480, 1, 1},    // smaller than the mode: only smoothed
        // The 320x240 programs and the movie player's 320x240 mode.
        {640, 480, 320, 240, 2, 2},
        {1024, 768, 320, 240, 3, 3},   // 3.2
        {1920, 1080, 320, 240, 4, 4},  // 4.5
        {1366, 768, 320, 240, 3, 3},   // 1024x768
        // 320x200 shown 4:3: the rows stretch 1.2 times more than the columns.
        {640, 480, 320, 200, 2, 2},     // 2 x 2.4
        {1024, 768, 320, 200, 3, 3},    // 3.2 x 3.84
        {1280, 1024, 320, 200, 4, 4},   // 1280x960: 4 x 4.8
        {1600, 1200, 320, 200, 5, 6},   // exactly 5 x 6: nothing left to smooth
        {1920, 1080, 320, 200, 4, 5},   // 1440x1080: 4.5 x 5.4
        {3840, 2160, 320, 200, 9, 10},  // 2880x2160: 9 x 10.8
        // The windowed size, the desktop's largest multiple of 640x480.
        {1280, 960, 320, 200, 4, 4},
    };
    for (const MultipleCase& c : cases) {
        const PictureRect picture = plat::letterbox_fit(c.area_w, c.area_h);
        const plat::ScaleMultiples m = plat::sharp_scale_multiples(c.mode_w, c.mode_h, picture, 0, 0);
        SCOPED_TRACE(::testing::Message() << c.area_w << "x" << c.area_h << " mode " << c.mode_w << "x" << c.mode_h);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        // Never past the letterbox: the last step only ever scales up.
        if (picture.w >= c.mode_w) {
            EXPECT_LE(m.x * c.mode_w, picture.w);
        }
        if (picture.h >= c.mode_h) {
            EXPECT_LE(m.y * c.mode_h, picture.h);
        }
        EXPECT_GT((m.x + 1) * c.mode_w, picture.w);
        EXPECT_GT((m.y + 1) * c.mode_h, picture.h);
    }
}

TEST(SdlLetterbox, SharpScalingStaysWithinTheLargestTexture) {
    const PictureRect picture = plat::letterbox_fit(3840, 2160);  // 2880x2160
    const struct {
        int max_w, max_h, x, y;
    } cases[] = {
        {0, 0, 9, 10},        // no limit known
        {2048, 2048, 6, 10},  // 1920 wide, 2000 high
        {1000, 1000, 3, 5},
        {100, 100, 1, 1},  // a limit below the mode itself: no whole multiple
    };
    for (const auto& c : cases) {
        const plat::ScaleMultiples m = plat::sharp_scale_multiples(320, 200, picture, c.max_w, c.max_h);
        SCOPED_TRACE(::testing::Message() << "limit " << c.max_w << "x" << c.max_h);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
    }
    // A mode of no size scales nothing.
    const plat::ScaleMultiples none = plat::sharp_scale_multiples(0, 0, picture, 0, 0);
    EXPECT_EQ(none.x, 1);
    EXPECT_EQ(none.y, 1);
}

TEST(SdlLetterbox, TheScalingSettingIsSharpUnlessSmoothIsAskedFor) {
    const struct {
        const char* value;
        plat::PictureScaling scaling;
        bool valid;
    } cases[] = {
        {nullptr, plat::PictureScaling::Sharp, true},   {"", plat::PictureScaling::Sharp, true},
        {"sharp", plat::PictureScaling::Sharp, true},   {"smooth", plat::PictureScaling::Smooth, true},
        {"Smooth", plat::PictureScaling::Sharp, false}, {"linear", plat::PictureScaling::Sharp, false},
    };
    for (const auto& c : cases) {
        bool valid = !c.valid;
        EXPECT_EQ(plat::picture_scaling_from(c.value, &valid), c.scaling) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(valid, c.valid) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
