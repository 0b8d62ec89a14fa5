// Golden pictures of the kit's landscape (the demo's valley, hills and
// lake, with fog and stars) from three viewpoints stacked in one picture,
// in 555 and 565 at 640x480 and 320x240 (tests/support/golden.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/maths/rng.h"
#include "engine/memory/heap.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/image/widetex.h"
#include "render/raster/cliprect.h"
#include "render/sky/sky.h"
#include "render/sky/stars.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_draw.h"
#include "render/view/camera.h"
#include "tests/support/golden.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_payloads.h"
#include "tests/support/terrain_viewpoints.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

namespace {

struct GoldenCase {
    int build_index;
    int rgb565;
    const char* name;
};

// The three viewpoints of the kit's landscape stacked in one picture, drawn
// over the terrain loaded into a render world set up for the build.
std::vector<uint16_t> draw_kit_landscape(TestRecords& records,
                                         const std::function<PayloadBytes(const PayloadBytes&)>& edit) {
    std::vector<uint16_t> picture;
    if (!load_kit_terrain(records, edit)) {
        ADD_FAILURE() << "tests/render/data/kit_terrain.bin is missing or short";
        return picture;
    }
    rng_seed(2024);
    stars_build(2048);

    const int w = build->screen_width, h = build->screen_height, rows = build->view_rows;
    std::vector<uint16_t> canvas(static_cast<size_t>(w) * h, 0);
    canvas_pixels = reinterpret_cast<uint8_t*>(canvas.data());
    canvas_pitch = w * 2;
    canvas_build_row_table();
    canvas_set_clip(0, 0, w - 1, h - 1);
    const Vec3 origin = terrain_origin();
    for (int i = 0; i < TERRAIN_GOLDEN_VIEWPOINTS; ++i) {
        const TerrainViewpoint& v = TERRAIN_VIEWPOINTS[i];
        terrain_viewpoint_enter(v, origin);
        canvas_fill_rect(0, 0, w, rows, sky_colour());
        stars_draw(v.yaw, v.pitch, v.roll);
        terrain_draw();
        picture.insert(picture.end(), canvas.begin(), canvas.begin() + static_cast<long>(w) * rows);
    }
    canvas_pixels = nullptr;
    return picture;
}

// The landscape in its own render world, the tile sets' payloads first
// through `edit` when given; each call sets the world up and tears it down.
std::vector<uint16_t> kit_landscape(int build_index, int rgb565,
                                    const std::function<PayloadBytes(const PayloadBytes&)>& edit = {}) {
    display_rgb565 = rgb565;
    render_world_reset(build_index);
    terrain_init();
    TestRecords records;
    std::vector<uint16_t> picture = draw_kit_landscape(records, edit);
    terrain_shutdown();
    stars_build(0);
    render_world_teardown();
    display_rgb565 = 0;
    return picture;
}

class TerrainGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TerrainGolden, TheKitLandscapeMatchesItsPicture) {
    const GoldenCase c = GetParam();
    const std::vector<uint16_t> picture = kit_landscape(c.build_index, c.rgb565);
    ASSERT_FALSE(picture.empty());
    build_select_index(c.build_index);
    const std::string difference = golden_compare(c.name, picture, build->screen_width, c.rgb565);
    build_select_index(0);
    EXPECT_TRUE(difference.empty()) << difference;
}

// The word before a tile set's palette entries is not read: whatever it
// holds, the palette is the whole "PLUT" item and the landscape is drawn
// as the kit meant it.
TEST(TerrainPaletteWord, TheKitLandscapeIsTheSameWhateverThePalettesCountWordHolds) {
    for (uint32_t word : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(word);
        const std::vector<uint16_t> picture =
            kit_landscape(0, 1, [word](const PayloadBytes& p) { return with_palette_count_word(p, word); });
        ASSERT_FALSE(picture.empty());
        const std::string difference = golden_compare("terrain_640x480_565", picture, 640, 1);
        EXPECT_TRUE(difference.empty()) << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Landscapes, TerrainGolden,
                         ::testing::Values(GoldenCase{0, 0, "terrain_640x480_555"},
                                           GoldenCase{0, 1, "terrain_640x480_565"},
                                           GoldenCase{1, 0, "terrain_320x240_555"},
                                           GoldenCase{1, 1, "terrain_320x240_565"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
