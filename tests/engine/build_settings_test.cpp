/*
 * Checks the build table by selecting rows by name through the shared build pointer, and by
 * comparing the fields of each row with expected values.
 */
#include "engine/build/build_settings.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BuildSettings, FiveProgramsSelectByName) {
    const char* names[] = {"game_640x480_16", "game_320x240_16", "game_640x480_8", "game_320x200_8", "game_320x240_8"};
    for (const char* name : names) {
        ASSERT_TRUE(build_select(name)) << name;
        EXPECT_STREQ(build->program_name, name);
    }
    // An unknown name has to be refused. Row 0 is selected afterwards because build is global and
    // would otherwise stay on the last program for later tests.
    EXPECT_FALSE(build_select("game_800x600_16"));
    build_select_index(0);
}

TEST(BuildSettings, RowsKeepTheirScreenViewAndTagVariant) {
    struct Row {
        int w, h, view_rows, pixel_bytes, descriptors;
        char variant;
    };
    // The order matters: row i is compared with BUILD_TABLE[i].
    const Row rows[BUILD_COUNT] = {{640, 480, 336, 2, 640, '2'},
                                   {320, 240, 168, 2, 640, '1'},
                                   {640, 480, 336, 1, 256, '2'},
                                   {320, 200, 128, 1, 256, '1'},
                                   {320, 240, 168, 1, 256, '1'}};
    for (int i = 0; i < BUILD_COUNT; ++i) {
        const BuildSettings& b = BUILD_TABLE[i];
        EXPECT_EQ(b.screen_width, rows[i].w);
        EXPECT_EQ(b.screen_height, rows[i].h);
        EXPECT_EQ(b.view_rows, rows[i].view_rows);
        // The view is as wide as the screen in each build, so the width serves for both; wide
        // textures likewise follow from two-byte pixels.
        EXPECT_EQ(b.view_columns, rows[i].w);
        EXPECT_EQ(b.pixel_bytes, rows[i].pixel_bytes);
        EXPECT_EQ(b.heap_descriptors, rows[i].descriptors);
        EXPECT_EQ(b.tag_variant, rows[i].variant);
        EXPECT_EQ(b.wide_textures, rows[i].pixel_bytes == 2);
    }
}
