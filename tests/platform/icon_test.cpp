// Window icons from pixel art, and the class's icon on its window.
#include "platform/icon.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/platform.h"
#include "platform/window.h"

namespace {

// '.' is fully transparent and '#' an opaque colour with three different channels, so swapped
// channels would show.
constexpr plat::IconColour COLOURS[] = {{.key = '.', .argb = 0x00000000}, {.key = '#', .argb = 0xFF112233}};

// The art only points at the pixels and the palette, so the string must outlive it. The size is
// passed apart from the string so that a case can make the two disagree.
plat::IconArt art_of(int size, const char* pixels) {
    return {.size = size, .pixels = pixels, .colours = COLOURS, .colour_count = static_cast<int>(std::size(COLOURS))};
}

TEST(Icon, EachArtPixelBecomesABlockOfTheScale) {
    plat::Icon icon;
    ASSERT_TRUE(plat::icon_from_art(art_of(2, "#..#"), 3, &icon));
    EXPECT_EQ(icon.width, 6);
    EXPECT_EQ(icon.height, 6);
    ASSERT_EQ(icon.argb.size(), 36u);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The art's rows are "#." and ".#", so ink lies where x and y fall in the same half.
            // (4, 5) is ink, as both are in the second half; (4, 1) is not.
            const bool ink = (x < 3) == (y < 3);
            EXPECT_EQ(icon.argb[static_cast<size_t>(y * 6 + x)], ink ? 0xFF112233u : 0u) << x << "," << y;
        }
    }
}

TEST(Icon, BadArtGivesNoIcon) {
    // Holds as many pixels as its size calls for, so the size alone is what makes this art bad.
    const std::string too_big(static_cast<size_t>(plat::ICON_ART_MAX_SIZE + 1) * (plat::ICON_ART_MAX_SIZE + 1), '.');
    const struct {
        const char* what;
        plat::IconArt art;
        int scale;
    } cases[] = {
        {"no size", art_of(0, ""), 2},
        {"a negative size", art_of(-2, "####"), 2},
        {"too large", art_of(plat::ICON_ART_MAX_SIZE + 1, too_big.c_str()), 1},
        {"pixels short of the size", art_of(2, "###"), 2},
        {"pixels beyond the size", art_of(2, "#####"), 2},
        {"no pixels", art_of(2, nullptr), 2},
        {"a pixel the palette does not name", art_of(2, "#x##"), 2},
        {"no palette", {.size = 2, .pixels = "####", .colours = nullptr, .colour_count = 2}, 2},
        {"no scale", art_of(2, "####"), 0},
    };
    for (const auto& c : cases) {
        plat::Icon icon;
        // A value set beforehand shows that a failure empties the icon and does not just leave it
        // alone.
        icon.width = 5;
        EXPECT_FALSE(plat::icon_from_art(c.art, c.scale, &icon)) << c.what;
        EXPECT_EQ(icon.width, 0) << c.what;
        EXPECT_TRUE(icon.argb.empty()) << c.what;
        // icon_load takes no scale, so the case with a bad scale cannot be tried through it.
        if (c.scale > 0) {
            EXPECT_TRUE(plat::icon_load(c.art).argb.empty()) << c.what;
        }
    }
}

intptr_t quiet_proc(plat::Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    return plat::window_default_proc(w, msg, wp, lp);
}

TEST(Icon, AWindowWearsItsClassIcon) {
    plat::Icon icon = plat::icon_load(art_of(2, "#..#"));
    ASSERT_EQ(icon.width, 2 * plat::ICON_ART_SCALE);
    // Static, so that the classes are registered once even when the test is repeated within one
    // process.
    static const bool with = plat::window_register_class("IconTestClass", quiet_proc, &icon);
    static const bool without = plat::window_register_class("IconTestPlainClass", quiet_proc);
    ASSERT_TRUE(with);
    ASSERT_TRUE(without);
    icon.argb.assign(icon.argb.size(), 0xFFFFFFFF);  // the class keeps its own copy

    plat::Window* w = plat::window_create("IconTestClass", "icon test", 640, 480);
    ASSERT_NE(w, nullptr);
    // At four pixels wide, each art pixel is a 2x2 block. The first and last pixels lie in the two
    // inked blocks, and index 2 begins the clear one at the top right. They keep the art's colours
    // although the caller's icon has since been painted white.
    const plat::Icon* worn = plat::window_icon(w);
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->width, 4);
    EXPECT_EQ(worn->argb.front(), 0xFF112233u);
    EXPECT_EQ(worn->argb.back(), 0xFF112233u);
    EXPECT_EQ(worn->argb[2], 0u);
    plat::window_destroy(w);

    plat::Window* plain = plat::window_create("IconTestPlainClass", "icon test", 640, 480);
    ASSERT_NE(plain, nullptr);
    // A class without an icon gives a null pointer, not an empty icon.
    EXPECT_EQ(plat::window_icon(plain), nullptr);
    plat::window_destroy(plain);
}

}  // namespace
