// The picture's place in the window and the pointer's way back to the
// display mode.
#include <gtest/gtest.h>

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

}  // namespace
