/*
 * Exercises the drawing layer through the headless backend. Each test begins with a 640x480 16-bit
 * exclusive mode and a primary surface with one back buffer. Tests draw into the back buffer, read
 * pixels back through a lock, or flip and then look at the captured frame as XRGB values. Device
 * and fault list are global, with no handle to pass, so both are reset around each test.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/common/faults.h"
#include "platform/headless.h"

namespace {

// A test that needs another mode releases this device and builds a new one. From then on it leaves
// primary_ and back_ alone, as they belong to the released device, and TearDown releases whichever
// device is current.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared first, so that a fault left by an earlier test cannot make the steps below fail.
        plat::faults_set("");
        ASSERT_TRUE(plat::dd_create());
        // The level has to come before the mode, which is refused without it. The surfaces come
        // last, as they are made for the mode in force.
        ASSERT_TRUE(plat::dd_set_cooperative_level(nullptr, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE));
        ASSERT_TRUE(plat::dd_set_display_mode(640, 480, 16));
        primary_ = plat::dd_create_primary(1);
        ASSERT_NE(primary_, nullptr);
        back_ = plat::surface_back_buffer(primary_);
        ASSERT_NE(back_, nullptr);
    }
    void TearDown() override {
        plat::dd_release();
        plat::faults_set("");
    }
    // Takes and drops its own lock for each pixel, so a caller gives up any lock it holds on the
    // surface first. It reads two bytes per pixel and so fits only 16-bit modes.
    uint16_t pixel(plat::Surface* s, int x, int y) {
        plat::SurfaceLock l;
        EXPECT_EQ(plat::surface_lock(s, &l), plat::DD_OK);
        uint16_t v;
        // The pitch is in bytes and wider than the row, so the row offset comes from it and not
        // from the width: pixel (639, 1) starts at pitch + 1278. Copying the bytes avoids reading
        // them through a cast pointer.
        std::memcpy(&v, l.pixels + y * l.pitch + 2 * x, 2);
        plat::surface_unlock(s);
        return v;
    }
    plat::Surface* primary_ = nullptr;
    plat::Surface* back_ = nullptr;
};

TEST_F(DisplayTest, ModeNeedsExclusiveLevelAndSaneSize) {
    // SetUp has already given its device a cooperative level, so only a new device can show the
    // state before one is set.
    plat::dd_release();
    ASSERT_TRUE(plat::dd_create());
    EXPECT_FALSE(plat::dd_set_display_mode(640, 480, 16));  // no cooperative level yet
    ASSERT_TRUE(plat::dd_set_cooperative_level(nullptr, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE));
    // This call and the next each change one value of the 640x480x16 mode that SetUp got: first
    // the depth, then the width.
    EXPECT_FALSE(plat::dd_set_display_mode(640, 480, 24));
    EXPECT_FALSE(plat::dd_set_display_mode(100, 480, 16));
    EXPECT_TRUE(plat::dd_set_display_mode(320, 200, 8));
}

TEST_F(DisplayTest, PitchIsWiderThanTheRowAndFillsClip) {
    plat::SurfaceLock l;
    ASSERT_EQ(plat::surface_lock(back_, &l), plat::DD_OK);
    // A row holds 1280 bytes of pixels, and the pitch must be strictly more. Code that steps by
    // the width alone would then land on wrong pixels and be noticed.
    EXPECT_GT(l.pitch, 640 * 2);
    EXPECT_EQ(plat::surface_fill(back_, nullptr, 1), plat::DDERR_GENERIC);  // locked
    plat::surface_unlock(back_);
    // Right and bottom are exclusive, and this rectangle runs past the 640x480 surface, so columns
    // 630 to 639 and rows 470 to 479 are filled. The checks take the last pixel of the surface and
    // the column just left of the fill, which still holds the 0 of a new surface.
    const plat::Rect r{630, 470, 700, 500};
    ASSERT_EQ(plat::surface_fill(back_, &r, 0x1234), plat::DD_OK);
    EXPECT_EQ(pixel(back_, 639, 479), 0x1234);
    EXPECT_EQ(pixel(back_, 629, 479), 0);
}

TEST_F(DisplayTest, BlitsCopyAndStretchNearest) {
    plat::Surface* off = plat::dd_create_offscreen(4, 2, true);
    ASSERT_NE(off, nullptr);
    plat::SurfaceLock l;
    ASSERT_EQ(plat::surface_lock(off, &l), plat::DD_OK);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Row 0 holds 1 to 4 and row 1 holds 11 to 14, so each value tells which source pixel
            // it came from.
            const uint16_t v = static_cast<uint16_t>(10 * y + x + 1);
            std::memcpy(l.pixels + y * l.pitch + 2 * x, &v, 2);
        }
    }
    plat::surface_unlock(off);
    // Only source columns 0 and 1 fit at x = 638. Pixel (639, 1) therefore gets source (1, 1),
    // which is 10 + 1 + 1 = 12.
    ASSERT_EQ(plat::surface_blt_fast(back_, 638, 0, off, plat::Rect{0, 0, 4, 2}), plat::DD_OK);  // clipped
    EXPECT_EQ(pixel(back_, 638, 0), 1);
    EXPECT_EQ(pixel(back_, 639, 1), 12);
    // From 4x2 to 8x4 each source pixel covers a 2x2 block. Columns 0 and 1 both show source
    // column 0, and the last pixel (7, 13) shows source (3, 1), which is 14. Any blending of
    // neighbours would give other values.
    ASSERT_EQ(plat::surface_blt_stretch(back_, plat::Rect{0, 10, 8, 14}, off, plat::Rect{0, 0, 4, 2}), plat::DD_OK);
    EXPECT_EQ(pixel(back_, 0, 10), 1);
    EXPECT_EQ(pixel(back_, 1, 10), 1);
    EXPECT_EQ(pixel(back_, 7, 13), 14);
}

TEST_F(DisplayTest, FlipSwapsAndCapturesTheFrontPicture) {
    const plat::Rect all{0, 0, 640, 480};
    // The device counts its own flips from its creation.
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);
    // Read after one flip, so the number already belongs to this device and the next frame must be
    // exactly one higher.
    const uint64_t before = plat::headless::frames_presented();
    ASSERT_EQ(plat::surface_fill(back_, &all, 0xF800), plat::DD_OK);  // pure red in 565
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);
    // The picture filled into the back buffer is now read through the primary, while both pointers
    // keep their roles.
    EXPECT_EQ(pixel(primary_, 5, 5), 0xF800);
    const plat::headless::CapturedFrame f = plat::headless::last_frame();
    EXPECT_EQ(f.index, before + 1);
    ASSERT_EQ(f.width, 640);
    // The five red bits of 0xF800 are all set and widen to a full 0xFF, not to 0xF8.
    EXPECT_EQ(f.xrgb[0], 0xFF0000u);
}

TEST_F(DisplayTest, FillCoversExactlyItsRectangle) {
    const plat::Rect r{3, 2, 9, 6};
    ASSERT_EQ(plat::surface_fill(back_, &r, 0xBEEF), plat::DD_OK);
    // The fill covers columns 3 to 8 and rows 2 to 5. The scan goes at least two pixels beyond it
    // on every side, so a fill one pixel too large is caught as well as one too small.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            EXPECT_EQ(pixel(back_, x, y), inside ? 0xBEEF : 0) << x << "," << y;
        }
    }
}

TEST_F(DisplayTest, TheCapturedPictureIsTheOneFlipped) {
    // What is drawn into the surfaces after a flip, or a pixel format chosen
    // after it, does not change the picture the flip showed.
    ASSERT_EQ(plat::surface_fill(back_, nullptr, 0xF800), plat::DD_OK);
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);
    // Both surfaces get a colour other than the red that was flipped, so a capture that read
    // either of them late would come out green or blue.
    ASSERT_EQ(plat::surface_fill(primary_, nullptr, 0x07E0), plat::DD_OK);
    ASSERT_EQ(plat::surface_fill(back_, nullptr, 0x001F), plat::DD_OK);
    setenv("BL_PIXEL_FORMAT", "555", 1);
    const plat::headless::CapturedFrame f = plat::headless::last_frame();
    // Checking the size first makes front() and back() the first and last pixels of the whole
    // picture.
    ASSERT_EQ(f.xrgb.size(), 640u * 480u);
    EXPECT_EQ(f.xrgb.front(), 0xFF0000u);
    EXPECT_EQ(f.xrgb.back(), 0xFF0000u);
    // The next flip is shown as 5-5-5: 0x7C00 is pure red there.
    ASSERT_EQ(plat::surface_fill(back_, nullptr, 0x7C00), plat::DD_OK);
    ASSERT_EQ(plat::surface_flip(primary_), plat::DD_OK);
    // Unset before the frame is read: the picture was converted at the flip. As 5-6-5, 0x7C00
    // would be half red with some green, so the check below cannot pass by accident.
    unsetenv("BL_PIXEL_FORMAT");
    EXPECT_EQ(plat::headless::last_frame().xrgb[0], 0xFF0000u);
}

TEST_F(DisplayTest, LostSurfacesFailUntilRestored) {
    plat::display_mark_all_lost();
    plat::SurfaceLock l;
    // Lock, flip and fill all report the loss with its own code, not the generic error. The failed
    // lock is not paired with an unlock.
    EXPECT_EQ(plat::surface_lock(back_, &l), plat::DDERR_SURFACELOST);
    EXPECT_EQ(plat::surface_flip(primary_), plat::DDERR_SURFACELOST);
    EXPECT_EQ(plat::surface_fill(back_, nullptr, 0), plat::DDERR_SURFACELOST);
    ASSERT_EQ(plat::surface_restore(primary_), plat::DD_OK);  // the back buffer comes back with it
    EXPECT_EQ(plat::surface_lock(back_, &l), plat::DD_OK);
    plat::surface_unlock(back_);
}

TEST_F(DisplayTest, InjectedLockAndLossFaults) {
    // The counts start here. The second lock fails and the third works again, so a numbered fault
    // strikes once. The loss strikes at the first flip, although three locks come before it.
    plat::faults_set("lock@2,surface_loss@1");
    plat::SurfaceLock l;
    EXPECT_EQ(plat::surface_lock(back_, &l), plat::DD_OK);
    plat::surface_unlock(back_);
    EXPECT_EQ(plat::surface_lock(back_, &l), plat::DDERR_GENERIC);
    EXPECT_EQ(plat::surface_lock(back_, &l), plat::DD_OK);
    plat::surface_unlock(back_);
    EXPECT_EQ(plat::surface_flip(primary_), plat::DDERR_SURFACELOST);
    // An injected loss is handled like a real one: restore the primary, then flip again.
    plat::surface_restore(primary_);
    EXPECT_EQ(plat::surface_flip(primary_), plat::DD_OK);
}

TEST_F(DisplayTest, PaletteShowsEightBitPictures) {
    // The fixture's mode is 16-bit, and palettes matter only in an 8-bit one, so the device is
    // built anew.
    plat::dd_release();
    ASSERT_TRUE(plat::dd_create());
    ASSERT_TRUE(plat::dd_set_cooperative_level(nullptr, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE));
    ASSERT_TRUE(plat::dd_set_display_mode(320, 200, 8));
    plat::Surface* p = plat::dd_create_primary(1);
    uint8_t rgb[768] = {};
    // The table is 256 entries of three bytes, red first, so entry 7 starts at byte 21. Its 10,
    // 20, 30 come out as 0x0A141E.
    rgb[3 * 7] = 10;
    rgb[3 * 7 + 1] = 20;
    rgb[3 * 7 + 2] = 30;
    plat::Palette* pal = plat::dd_create_palette(rgb);
    // Set on the primary only, yet it colours what is drawn in the back buffer once that is
    // flipped.
    plat::surface_set_palette(p, pal);
    ASSERT_EQ(plat::surface_fill(plat::surface_back_buffer(p), nullptr, 7), plat::DD_OK);
    ASSERT_EQ(plat::surface_flip(p), plat::DD_OK);
    EXPECT_EQ(plat::headless::last_frame().xrgb[0], 0x0A141Eu);
    // Entries replaced later show at the next flip; those past 255 are left out.
    const uint8_t two[6] = {1, 2, 3, 4, 5, 6};
    // Entry 6 takes 1, 2, 3 and entry 7 takes 4, 5, 6. The next call puts 1, 2, 3 into entry 255
    // and drops its second triple. The two after it start outside the table and must not disturb
    // entries 7 and 255, which the checks below read.
    plat::palette_set_entries(pal, 6, 2, two);
    plat::palette_set_entries(pal, 255, 2, two);
    plat::palette_set_entries(pal, 256, 1, two);
    plat::palette_set_entries(pal, -1, 2, two);
    // One pixel, (1, 0), so that a single frame shows entry 7 at index 0 and entry 255 at index 1.
    const plat::Rect right{1, 0, 2, 1};
    ASSERT_EQ(plat::surface_fill(plat::surface_back_buffer(p), nullptr, 7), plat::DD_OK);
    ASSERT_EQ(plat::surface_fill(plat::surface_back_buffer(p), &right, 255), plat::DD_OK);
    ASSERT_EQ(plat::surface_flip(p), plat::DD_OK);
    EXPECT_EQ(plat::headless::last_frame().xrgb[0], 0x040506u);
    EXPECT_EQ(plat::headless::last_frame().xrgb[1], 0x010203u);
    // A palette changed after the flip shows only at the next one.
    plat::palette_set_entries(pal, 7, 1, two);
    EXPECT_EQ(plat::headless::last_frame().xrgb[0], 0x040506u);
    plat::palette_release(pal);
}

}  // namespace
