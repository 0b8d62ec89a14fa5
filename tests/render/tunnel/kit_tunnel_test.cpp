// The kit's tunnel (tests/render/data/kit_tunnel.bin: a path with a
// straight, a bend, a climb and a long open end, and three texture sets) read
// and drawn by the game: the kit writes the formats from their description
// alone, so a misreading on either side shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/maths/rng.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/frame/render_frame.h"
#include "render/image/widetex.h"
#include "render/sky/stars.h"
#include "render/tunnel/path.h"
#include "render/tunnel/tunnel_draw.h"
#include "render/tunnel/tunnel_textures.h"
#include "render/view/camera.h"
#include "tests/support/screen_canvas.h"
#include "tests/support/terrain_payloads.h"
#include "tests/support/tunnel_world.h"

namespace {

constexpr int32_t KIT_SECTIONS = 168;
constexpr int KIT_SETS = 3;
constexpr uint16_t FILL = 0x7C00;

class KitTunnel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tunnel_world_reset());
        ASSERT_TRUE(load()) << "tests/render/data/kit_tunnel.bin is missing or short";
    }
    void TearDown() override {
        tunnel_world_teardown();
        records.clear();
    }

    // The kit's tunnel fixture: its path and texture sets, each set's
    // payload first through `edit` when given.
    bool load(const std::function<PayloadBytes(const PayloadBytes&)>& edit = {}) {
        const bool read = read_kit_fixture(
            "tests/render/data/kit_tunnel.bin", [&](const char* tag, int32_t parameter, const PayloadBytes& payload) {
                const bool is_path = std::strcmp(tag, "Cmap") == 0;
                StreamRecord* r =
                    records.make(is_path ? "Cmap" : "Ctut", parameter, is_path || !edit ? payload : edit(payload));
                path_load_textures(r);
                if (is_path) {
                    path = r;
                } else {
                    sets.push_back(r);
                }
            });
        return read && path != nullptr && sets.size() == KIT_SETS;
    }

    void ride_to(int32_t s) {
        Vec3 p;
        Angle yaw, pitch, roll;
        for (int32_t i = path_current_section(); i < s; ++i) path_advance(&p, PATH_SECTION_LENGTH, &yaw, &pitch, &roll);
        for (int i = 0; i < 8; ++i) path_advance(&p, 0, &yaw, &pitch, &roll);  // let the smoothing settle
        camera_set_position(p);
        camera_set_angles(yaw, pitch, roll);
    }

    // The tunnel's 3-D view at each stop, from the path's start.
    std::vector<std::vector<uint16_t>> views(std::initializer_list<int32_t> stops) {
        std::vector<std::vector<uint16_t>> out;
        if (!path_start(path, sets.data(), KIT_SETS)) return out;
        const int w = build->screen_width, rows = build->view_rows;
        for (int32_t stop : stops) {
            ride_to(stop);
            ScreenCanvas canvas(FILL);
            path_draw();
            std::vector<uint16_t>& view = out.emplace_back();
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < w; ++x) view.push_back(canvas.at(x, y));
            }
        }
        return out;
    }

    TestRecords records;
    StreamRecord* path = nullptr;
    std::vector<StreamRecord*> sets;
};

TEST_F(KitTunnel, ThePathAndEveryLetterOfTheSetsLoad) {
    PathView view;
    ASSERT_TRUE(path_view_of(path->payload, path->payload_length, &view));
    EXPECT_EQ(view.section_count, KIT_SECTIONS);
    EXPECT_EQ(view.group_count, KIT_SECTIONS / 8);
    for (StreamRecord* set : sets) {
        const int slot = static_cast<int>(set->user_word) - 1;
        ASSERT_GE(slot, 0);
        for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
            const TileCel* t = tunnel_texture(slot, letter);
            ASSERT_NE(t, nullptr) << "set " << set->parameter << " letter " << letter;
            EXPECT_EQ(t->shift, tunnel_letter_shift(letter));
        }
    }
}

TEST_F(KitTunnel, TheStraightTheBendAndTheClimbAreTexturedWalls) {
    ASSERT_TRUE(path_start(path, sets.data(), KIT_SETS));
    const int w = build->screen_width, rows = build->view_rows;
    // Before the bend, inside it, in the climb.
    for (int32_t stop : {8, 28, 44}) {
        ride_to(stop);
        ScreenCanvas canvas(FILL);
        path_draw();
        EXPECT_TRUE(canvas.guards_intact()) << stop;
        EXPECT_EQ(tunnel_rail_ends, 0) << stop;
        // The middle half of the view is wholly tunnel, of many colours.
        EXPECT_EQ(canvas.count_not(w / 4, rows / 4, w / 2, rows / 2, FILL), w * rows / 4) << stop;
        std::set<uint16_t> colours;
        for (int y = 0; y < rows; y += 3) {
            for (int x = 0; x < w; x += 3) colours.insert(canvas.at(x, y));
        }
        EXPECT_GT(colours.size(), 40u) << stop;
    }
}

// The word before a set's palette entries is not read: whatever it holds,
// the tunnel is drawn as with the kit's own sets.
TEST_F(KitTunnel, TheTunnelIsTheSameWhateverThePalettesCountWordHolds) {
    const auto kit = views({8, 28, 44});
    ASSERT_EQ(kit.size(), 3u);
    for (uint32_t word : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(word);
        resident_list_free_all();
        resident_list_drop_retired();
        records.clear();
        widetex_reset();
        sets.clear();
        path = nullptr;
        ASSERT_TRUE(load([word](const PayloadBytes& p) { return with_palette_count_word(p, word); }));
        EXPECT_TRUE(views({8, 28, 44}) == kit);
    }
}

TEST_F(KitTunnel, TheOpenEndShowsTheStarsThenEndsRailFlight) {
    ASSERT_TRUE(path_start(path, sets.data(), KIT_SETS));
    rng_seed(7);
    stars_build(512);
    ride_to(80);  // the walls end 24 sections ahead: the rest is open
    const int w = build->screen_width, rows = build->view_rows;
    std::vector<uint16_t> with, without;
    for (int stars : {1, 0}) {
        render_frame.stars = stars;
        ScreenCanvas canvas(FILL);
        path_draw();
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < w; ++x) (stars ? with : without).push_back(canvas.at(x, y));
        }
    }
    EXPECT_EQ(tunnel_rail_ends, 0);
    EXPECT_NE(with, without) << "the stars show through the opening";
    ride_to(KIT_SECTIONS - 78);
    ScreenCanvas canvas(FILL);
    path_draw();
    EXPECT_EQ(tunnel_rail_ends, 1);
    stars_build(0);
}

}  // namespace
