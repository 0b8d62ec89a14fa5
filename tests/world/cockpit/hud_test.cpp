// The cockpit display: its picture loaders (checked, replacing and freeing
// the records before them), the bars and lamps, the monitor window, the
// radar panel's display modes and the pause menu, drawn into a guarded
// screen.
#include "world/cockpit/hud.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/memory/mem.h"
#include "engine/script/var.h"
#include "engine/stream/clip.h"
#include "render/colour/colour.h"
#include "render/draw2d/glyph.h"
#include "render/image/cel.h"
#include "tests/support/cockpit_fixture.h"
#include "tests/support/effects_heard.h"
#include "tests/support/screen_canvas.h"
#include "tests/support/world_fixture.h"
#include "world/cockpit/radar.h"
#include "world/cockpit/text.h"
#include "world/player/player.h"
#include "world/weapons/missile.h"

namespace {

// Neither black nor one of the test pictures' colours, so a pixel still holding it was not drawn
// on, while a blacked one reads 0.
constexpr uint16_t BACKGROUND = 0x1234;
constexpr char CLIP_PATH[] = "\\BL_DIRO\\MISSIONS\\HUD.STR";

// Builds a record payload of a 64 by 48 "CCB " item and a "PDAT" item of 16-bit pixels, low byte
// first. Each pixel is one more than the last, so a test can tell from a value which pixel it is
// looking at. The full picture takes 64 * 48 * 2 = 6144 bytes; other sizes make short pictures.
Bytes monitor_payload(uint32_t pixel_bytes, uint16_t first) {
    Bytes p = ccb_item(64, 48);
    Bytes pixels;
    for (uint32_t i = 0; i < pixel_bytes / 2; ++i) {
        // The mask keeps the count within 15 bits: from 0x7FF0, pixel 15 is 0x7FFF and pixel 16
        // starts again at 0.
        const uint16_t c = static_cast<uint16_t>(first + i) & 0x7FFF;
        pixels.push_back(static_cast<uint8_t>(c));
        pixels.push_back(static_cast<uint8_t>(c >> 8));
    }
    const Bytes pdat = image_item("PDAT", pixels);
    p.insert(p.end(), pdat.begin(), pdat.end());
    return p;
}

// Stands for "no ANIM item at all", which leaves 0 and small negative counts free to be passed as
// real, bad counts.
constexpr int NO_ANIM = INT_MIN;

// Builds a laser record: the "CCB " item, the ANIM item with its frame count if one is wanted,
// then the given number of "PDAT" items. The count and the number of pictures are set apart so
// that tests can make them disagree.
Bytes laser_payload(int anim, int pdats) {
    Bytes p = ccb_item(48, 24);
    if (anim != NO_ANIM) {
        const Bytes a = anim_item(anim);
        p.insert(p.end(), a.begin(), a.end());
    }
    for (int k = 0; k < pdats; ++k) {
        // Each picture is a sprite of two frames, one for each side. Width and colours change with
        // k, so no two pictures are alike.
        const Bytes pdat = image_item("PDAT", sprite_bytes({{10 + k, 4, static_cast<uint16_t>(0x100 + k)},
                                                            {10 + k, 4, static_cast<uint16_t>(0x200 + k)}}));
        p.insert(p.end(), pdat.begin(), pdat.end());
    }
    return p;
}

class Hud : public ::testing::Test {
protected:
    void SetUp() override {
        display_rgb565 = 0;  // colours as they are, unless a test says otherwise
        world_fixture_reset();
        game_state = GAME_STATE_PLAYING;
        game_clock = 100;
        missile_stock = 0;
        flight_mode = FLIGHT_TERRAIN;
        // Set to 0 here because the cockpit test checks the exact count that one load leaves
        // behind.
        dashboard_redraw_count = 0;
    }
    void TearDown() override {
        // The display gives its records back before the fixture under it is torn down, so a test
        // may end with pictures or a font still loaded.
        hud_shutdown();
        world_fixture_teardown();
        display_rgb565 = 0;
        missile_stock = 0;
    }
    // A clip whose first picture (one colour) is on the monitor.
    static void clip_showing(uint16_t colour) {
        // The path to a visible picture is a chain: the file goes into the memory file system, is
        // opened, queued and started, the video is started, and one block of sound is filled. A
        // failed ASSERT in this helper returns from the helper only, so the calling test would
        // carry on without its clip.
        memfs_add(CLIP_PATH,
                  clip_file({ClipWriter(2, 2, 4).picture(colour).sound(0x80).picture(colour).sound(0x80).end().bytes}));
        ASSERT_TRUE(clip_file_open(CLIP_PATH));
        clip_queue_next();
        ASSERT_EQ(clip_start_queued(), 1);
        video_start();
        uint8_t block[1470];
        // After this single fill the clip must have a current picture, which the next check
        // confirms; drawing the monitor depends on it.
        ASSERT_EQ(clip_fill_audio(block), 1);
        ASSERT_NE(clip_current_picture(), nullptr);
    }
};

// Sets the laser bar to lengths from empty to past full in both build layouts and checks each row
// pixel by pixel: the coloured part, the black rest and the untouched pixels around the bar.
TEST_F(Hud, BarsDrawTheirRowsAndBlackTheRest) {
    for (const int b : {0, 1}) {
        build_select_index(b);
        // Comes after the build is chosen, and the layout is read after both, so the positions and
        // the longest bar belong to the build being tested.
        hud_init();
        const CockpitLayout lay = cockpit_layout();
        const int max = lay.bar_max;
        struct Case {
            int set;
            int length;  // drawn
        };
        // The last case asks for 50 more than the longest bar and expects the longest bar, so the
        // length is clamped and not refused.
        const Case cases[] = {{0, 0}, {1, 1}, {max / 2, max / 2}, {max - 1, max - 1}, {max, max}, {max + 50, max}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.set);
            ScreenCanvas screen(BACKGROUND);
            hud_set_bar(c.set, BAR_LASERS);
            hud_draw_bars(missile_stock);
            const StatusBar& bar = status_bars[BAR_LASERS];
            // The colours mirror about the middle of the bar: six rows run c1, c2, c3, c3, c2, c1,
            // and the three-row layout drops c2.
            const std::vector<uint16_t> rows =
                lay.bar_rows == 6 ? std::vector<uint16_t>{bar.c1, bar.c2, bar.c3, bar.c3, bar.c2, bar.c1}
                                  : std::vector<uint16_t>{bar.c1, bar.c3, bar.c1};
            for (int r = 0; r < lay.bar_rows; ++r) {
                const int y = lay.bar_y[BAR_LASERS] + r;
                EXPECT_EQ(screen.count_not(lay.bar_x, y, c.length, 1, rows[r]), 0) << r << r;
                // The rest is black to one pixel past the longest bar; a full bar
                // leaves that pixel as it was.
                if (c.length < max) {
                    // The black part starts where the bar ends and is max + 1 - length wide. A bar
                    // of max - 1 therefore has two black pixels after it, at offsets max - 1 and
                    // max.
                    EXPECT_EQ(screen.count_not(lay.bar_x + c.length, y, max + 1 - c.length, 1, 0), 0) << r;
                } else {
                    EXPECT_EQ(screen.at(lay.bar_x + max, y), BACKGROUND) << r;
                }
                EXPECT_EQ(screen.at(lay.bar_x + max + 1, y), BACKGROUND);
            }
            EXPECT_EQ(screen.at(lay.bar_x, lay.bar_y[BAR_LASERS] - 1), BACKGROUND);
            EXPECT_EQ(screen.at(lay.bar_x, lay.bar_y[BAR_LASERS] + lay.bar_rows), BACKGROUND);
            EXPECT_TRUE(screen.guards_intact());
        }
    }
    // Lengths below 0 and bars that do not exist leave everything as it was.
    hud_set_bar(5, BAR_THRUST);
    hud_set_bar(-1, BAR_THRUST);
    hud_set_bar(7, 3);
    hud_set_bar(7, -1);
    // The 5 has to survive all three bad calls; a 7 here would mean that a bar number out of range
    // had reached this bar.
    EXPECT_EQ(status_bars[BAR_THRUST].length, 5);
}

// Stocks below 0 light no lamp and stocks above 14 light all 14, so the drawing can be handed a
// raw stock.
TEST_F(Hud, MissilesLightTheirLampsTwoARow) {
    struct Case {
        int32_t stock;
        int lit;
    };
    for (const Case c : {Case{9, 9}, Case{0, 0}, Case{-4, 0}, Case{14, 14}, Case{40, 14}}) {
        SCOPED_TRACE(c.stock);
        missile_stock = c.stock;
        ScreenCanvas screen(BACKGROUND);
        hud_draw_lamps(missile_stock);
        const CockpitLayout lay = cockpit_layout();
        for (int k = 0; k < MISSILE_LAMPS; ++k) {
            // Lamps fill from the left and then downwards: k = 9 is column 1 of row 4. With a
            // stock of 9 the last lit lamp is k = 8, so row 4 has its left lamp lit and its right
            // one black.
            const int x = lay.lamp_x + (k % 2) * lay.lamp_step_x, y = lay.lamp_y + (k / 2) * lay.lamp_step_y;
            if (k < c.lit) {
                // Three pixels with different colours are sampled, which shows that the lamp's
                // picture is drawn the right way round and not just filled in.
                EXPECT_EQ(screen.at(x, y), colour_to_display(0x308D)) << k;
                EXPECT_EQ(screen.at(x + 2, y + 2), colour_to_display(0x72DC)) << k;
                EXPECT_EQ(screen.at(x + 5, y + 1), colour_to_display(0x50F6)) << k;
            } else {
                // Unlit lamps are painted black, not skipped, so a lamp goes out on the screen
                // when the stock falls.
                EXPECT_EQ(screen.count_not(x, y, 6, 6, 0), 0) << k;
            }
        }
        EXPECT_EQ(screen.count_not_outside(lay.lamp_x, lay.lamp_y, 22, 66, BACKGROUND), 0);
    }
}

TEST_F(Hud, TheLampIsInDisplayPixelsOn565) {
    // The mode is switched before hud_init, so the check holds whether the lamp's colours are
    // converted at set-up or at drawing.
    display_rgb565 = 1;
    hud_init();
    missile_stock = 1;
    ScreenCanvas screen;
    hud_draw_lamps(missile_stock);
    // The same inner pixel, two right and two down from the first lamp's corner, as in the lamp
    // test above, here with its 565 colour.
    EXPECT_EQ(screen.at(216 + 2, 378 + 2), colour_to_565(0x72DC));
}

// A cockpit record holds two sprite frames: frame 0 is the cockpit's frame, which stands on row
// 336, and frame 1 is the dashboard, which fills the rows from 336 down. They are drawn by
// separate calls.
TEST_F(Hud, TheCockpitFrameSitsOnTheDashboardAndIsHeldUntilReplaced) {
    ScreenCanvas screen(BACKGROUND);
    const int blocks = allocated_blocks();
    hud_load_cockpit(make_record("Zcp2", 0, 0, "", sprite_payload(640, 40, {{640, 40, 0x0011}, {640, 144, 0x0022}})));
    // Loading a cockpit asks for two redraws of the dashboard, counted from the 0 that SetUp left.
    EXPECT_EQ(dashboard_redraw_count.load(), 2);
    hud_draw_cockpit_frame();
    // The top row is 336 less the picture's height: 336 - 40 = 296.
    EXPECT_EQ(screen.count_not(0, 296, 640, 40, 0x0011), 0);
    EXPECT_EQ(screen.count_not(0, 0, 640, 296, BACKGROUND), 0);
    // The dashboard's rows must still be untouched here, as its picture is drawn only by the next
    // call.
    EXPECT_EQ(screen.count_not(0, 336, 640, 144, BACKGROUND), 0);
    hud_draw_dashboard();
    EXPECT_EQ(screen.count_not(0, 336, 640, 144, 0x0022), 0);
    // A new cockpit replaces the old one, whose record goes.
    hud_load_cockpit(make_record("Zcp2", 0, 0, "", sprite_payload(640, 10, {{640, 10, 0x0033}, {8, 8, 0x0044}})));
    // One block above the start, not two: the loader holds the new record and has freed the old
    // one.
    EXPECT_EQ(allocated_blocks(), blocks + 1);
    hud_draw_cockpit_frame();
    // The new picture is 10 rows high, so its top row moves down to 336 - 10 = 326.
    EXPECT_EQ(screen.at(5, 326), 0x0033);
    EXPECT_TRUE(screen.guards_intact());
}

// Frames past the screen's top or edges are cut there; a height word far
// out of range draws nothing and overflows nothing.
TEST_F(Hud, CockpitPicturesLargerThanTheScreenAreClipped) {
    ScreenCanvas screen(BACKGROUND);
    // The height word (400) and the frame's own height (250) differ on purpose. The word sets the
    // top row, 336 - 400 = -64, while the frame's height says how many rows follow.
    hud_load_cockpit(make_record("Zcp2", 0, 0, "", sprite_payload(640, 400, {{700, 250, 0x0055}, {640, 200, 0x0066}})));
    hud_draw_cockpit_frame();  // rows -64 .. 185 of the screen
    // Of the 250 rows, 64 are above the screen, which leaves rows 0 to 185. The 60 columns past
    // 640 are cut as well.
    EXPECT_EQ(screen.count_not(0, 0, 640, 186, 0x0055), 0);
    EXPECT_EQ(screen.count_not(0, 186, 640, 294, BACKGROUND), 0);
    hud_draw_dashboard();  // 200 rows from 336: cut at the bottom
    EXPECT_EQ(screen.count_not(0, 336, 640, 144, 0x0066), 0);
    EXPECT_TRUE(screen.guards_intact());

    // Taking INT32_MIN from 336 gives a number too large for 32 bits, so the row has to be worked
    // out wider or the height refused first.
    hud_load_cockpit(
        make_record("Zcp2", 0, 0, "", sprite_payload(640, INT32_MIN, {{640, 4, 0x0077}, {640, 4, 0x0077}})));
    hud_draw_cockpit_frame();
    EXPECT_TRUE(screen.guards_intact());

    hud_load_crosshair(
        make_record("2sig", 0, 0, "", sprite_payload(1000, 600, {{1000, 255, 0x0088}, {10, 10, 0x0099}})));
    // Chooses the large first frame; the second one is 10 by 10 and would not reach the corners
    // checked below.
    crosshair_image.sprite.current_frame = 0;
    canvas_draw_sprite(&crosshair_image.cel);
    // The crosshair is centred on (320, 120) by the size in its "CCB " item: half of 1000 and half
    // of 600 are taken off, giving (-180, -180). Cel positions are 16.16 fixed point, hence the
    // shift.
    EXPECT_EQ(crosshair_image.cel.x >> 16, 320 - 500);
    EXPECT_EQ(crosshair_image.cel.y >> 16, 120 - 300);
    // From row -180 the 255 rows reach down to row 74, and from column -180 the 1000 columns pass
    // column 639, so both top corners are covered.
    EXPECT_EQ(screen.at(0, 0), 0x0088);
    EXPECT_EQ(screen.at(639, 0), 0x0088);
    EXPECT_TRUE(screen.guards_intact());
}

// A refused record must leave the picture on show alone and must still be freed, because the
// loader owns whatever it is handed. The held pointer checks the first and the block count the
// second.
TEST_F(Hud, CockpitSpritesAreCheckedBeforeTheyAreTaken) {
    hud_load_cockpit(make_record("Zcp2", 0, 0, "", sprite_payload(640, 10, {{640, 10, 0x0033}, {8, 8, 0x0044}})));
    const StreamRecord* held = cockpit_image.record;
    const int blocks = allocated_blocks();
    Bytes no_dashboard = sprite_payload(640, 10, {{640, 10, 0x0033}});  // one frame, two needed
    // The "PDAT" item after the 80-byte "CCB " one, its sprite cut short.
    constexpr size_t PDAT_AT = 80, SPRITE_AT = PDAT_AT + 8;
    Bytes cut = sprite_payload(640, 10, {{640, 10, 0x0033}, {8, 8, 0x0044}});
    // Three bytes go from the end, and the item's size word is then rewritten, low byte first, to
    // match. The item is sound by itself, so only a check of the sprite inside it can find the
    // loss.
    cut.resize(cut.size() - 3);
    const uint32_t pdat_size = static_cast<uint32_t>(cut.size() - PDAT_AT);
    for (int i = 0; i < 4; ++i) cut[PDAT_AT + 4 + i] = static_cast<uint8_t>(pdat_size >> (8 * i));
    Bytes bad_offset = sprite_payload(640, 10, {{640, 10, 0x0033}, {8, 8, 0x0044}});
    // This is the top byte of a low-byte-first word. 0x7F makes the offset huge but still positive
    // as a signed number, so a test for a negative offset would not catch it.
    bad_offset[SPRITE_AT + 4 + 3] = 0x7F;  // frame 0's offset points far past the data
    // The last two payloads have no sprite at all: one is empty, the other has its "CCB " item but
    // no "PDAT".
    for (const Bytes& p : {no_dashboard, cut, bad_offset, Bytes{}, ccb_item(640, 10)}) {
        hud_load_cockpit(make_record("Zcp2", 0, 0, "", p));
        EXPECT_EQ(cockpit_image.record, held);
        EXPECT_EQ(allocated_blocks(), blocks);  // the refused record was freed
    }
}

// The frame count is the smallest of the ANIM count, the number of pictures and nine; without an
// ANIM item the number of pictures takes its place. An ANIM of 20 with 15 pictures gives 9, and an
// ANIM of 12 with 3 pictures gives 3.
TEST_F(Hud, LaserFramesAreAtMostNineAndNoMoreThanThePictures) {
    struct Case {
        int anim;
        int pdats;
        int frames;
    };
    for (const Case c :
         {Case{3, 3, 3}, Case{12, 3, 3}, Case{20, 15, 9}, Case{2, 5, 2}, Case{NO_ANIM, 4, 4}, Case{NO_ANIM, 12, 9}}) {
        SCOPED_TRACE(testing::Message() << c.anim << " " << c.pdats);
        hud_load_laser_frames(make_record("2laz", 0, 0, "", laser_payload(c.anim, c.pdats)));
        EXPECT_EQ(laser_image.frame_count, c.frames);
        // The first argument is the frame and the second the side, which becomes the sprite's
        // current frame. Asking for the last frame and then the one after it pins down the limit.
        const SpriteView* last = hud_laser_frame(c.frames - 1, 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->current_frame, 1u);
        EXPECT_EQ(hud_laser_frame(c.frames, 0), nullptr);
        EXPECT_EQ(laser_image.cel.x, 320 << 16);
    }
    const StreamRecord* held = laser_image.record;
    // Counts of 0 and below and a record without pictures are refused, and the record from the
    // loop's last case stays in place.
    for (const Bytes& p : {laser_payload(0, 3), laser_payload(-5, 3), laser_payload(3, 0)}) {
        hud_load_laser_frames(make_record("2laz", 0, 0, "", p));
        EXPECT_EQ(laser_image.record, held);
    }
    // A picture with one sprite frame lacks its second side, which hud_laser_frame must be able to
    // choose, so the record is refused.
    Bytes one_side = ccb_item(48, 24);
    const Bytes pdat = image_item("PDAT", sprite_bytes({{4, 4, 1}}));
    one_side.insert(one_side.end(), pdat.begin(), pdat.end());
    hud_load_laser_frames(make_record("2laz", 0, 0, "", one_side));
    EXPECT_EQ(laser_image.record, held);
    const int blocks = allocated_blocks();
    hud_shutdown();
    // Just one block comes back although many records were handed in: the replaced and refused
    // ones were freed on the way.
    EXPECT_EQ(allocated_blocks(), blocks - 1);
}

TEST_F(Hud, TheGoalPictureIsHeldAtTheMonitorAndReplaced) {
    hud_load_goal_picture(make_record("2gol", 0, 0, "", sprite_payload(64, 48, {{64, 48, 0x0123}})));
    EXPECT_EQ(goal_image.cel.x, 444 << 16);
    EXPECT_EQ(goal_image.cel.y, 349 << 16);
    // Counted with the first picture already held, so after the exchange the number must be the
    // same, not one higher.
    const int blocks = allocated_blocks();
    hud_load_goal_picture(make_record("2gol", 0, 0, "", sprite_payload(64, 48, {{64, 48, 0x0124}})));
    EXPECT_EQ(allocated_blocks(), blocks);
}

TEST_F(Hud, AMonitorPictureShorterThanTheMonitorReadsIsRefused) {
    const int blocks = allocated_blocks();
    // 6142 bytes are one pixel short of the 64 * 48 * 2 = 6144 that the monitor reads.
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6142, 1)));
    EXPECT_EQ(monitor_picture.record, nullptr);
    EXPECT_EQ(allocated_blocks(), blocks);  // the refused record was freed
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 1)));
    EXPECT_NE(monitor_picture.record, nullptr);
    // The last of the 3072 pixels: the values start at 1, so index 3071 holds 3072.
    EXPECT_EQ(monitor_picture.pixels[3071], 3072);
}

TEST_F(Hud, MonitorPicturesExpireAndTheirRecordsGo) {
    EffectsHeard heard;
    game_clock = 100;  // the sound's start-up set it to 0
    display_rgb565 = 1;
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 0x7FF0)));
    // The picture's life is counted from the clock at loading, and how long it is depends on the
    // game state at that moment.
    EXPECT_EQ(monitor_picture.expiry, 100 + MONITOR_PICTURE_TICKS_PLAYING);
    EXPECT_EQ(monitor_picture.pixels[15], colour_to_565(0x7FFF));  // converted for the display
    // During play with no clip the cycle comes back to the radar, with its sound.
    EXPECT_EQ(hud_display_mode, HUD_MODE_RADAR);
    EXPECT_EQ(heard.take(), std::vector<int>{HUD_MODE_SOUND});
    // This count includes the monitor picture, so it falls by one when the picture expires.
    const int blocks = allocated_blocks();
    ScreenCanvas screen(BACKGROUND);
    hud_draw(missile_stock);
    // The 64 by 48 picture is shown at twice its size, 128 by 96, so its first pixel covers both
    // (444, 349) and (445, 350).
    EXPECT_EQ(screen.at(444, 349), colour_to_565(0x7FF0));
    EXPECT_EQ(screen.at(445, 350), colour_to_565(0x7FF0));
    // One tick past the expiry, so the check does not depend on whether the picture goes at the
    // expiry itself or just after.
    game_clock = 100 + MONITOR_PICTURE_TICKS_PLAYING + 1;
    hud_update_display_mode(0);
    EXPECT_EQ(monitor_picture.record, nullptr);
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    hud_draw(missile_stock);
    EXPECT_EQ(screen.count_not(444, 349, 128, 96, 0), 0);  // nothing held: the monitor is black

    game_state = GAME_STATE_IDLE;
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 5)));
    // Outside play the other lifetime applies, counted from the clock as it now stands.
    EXPECT_EQ(monitor_picture.expiry, game_clock + MONITOR_PICTURE_TICKS_OTHERWISE);
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 6)));
    EXPECT_EQ(allocated_blocks(), blocks);  // the one replaced went
    EXPECT_TRUE(screen.guards_intact());
}

TEST_F(Hud, UnusableModes) {
    struct Case {
        int state;
        bool picture;
        bool clip;
        bool unusable[HUD_DISPLAY_MODES];
    };
    // Read the flags by column. In these cases the first mode is usable only in play and the last
    // only outside it, the third follows the held picture and the fourth the clip, and the second
    // is never usable.
    const Case cases[] = {
        {GAME_STATE_PLAYING, false, false, {false, true, true, true, true}},
        {GAME_STATE_PLAYING, true, true, {false, true, false, false, true}},
        {GAME_STATE_IDLE, false, false, {true, true, true, true, false}},
        {GAME_STATE_PAUSED, true, false, {true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        // Display, video, clip and files are all cleared, so no picture or clip from the case
        // before can make a mode usable.
        hud_shutdown();
        hud_init();
        video_reset();
        clip_reset();
        memfs_reset();
        game_state = c.state;
        if (c.picture) hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 1)));
        ScreenCanvas screen;
        if (c.clip) clip_showing(0x0F0F);
        hud_draw(missile_stock);
        for (int mode = 0; mode < HUD_DISPLAY_MODES; ++mode) {
            EXPECT_EQ(hud_display_mode_unusable(mode), c.unusable[mode]) << c.state << " " << mode;
        }
        // Whatever the state, the mode that drawing settled on must be one that can be used.
        EXPECT_FALSE(hud_display_mode_unusable(hud_display_mode));
    }
}

// Walks the panel through one session, in order: idle, play, a clip, a picture during the clip,
// the end of the clip, and quitting. Each step starts from the mode the last one left, and the
// sound is expected only when the panel changes by itself.
TEST_F(Hud, TheRadarPanelFollowsPlayAClipAndItsEnd) {
    EffectsHeard heard;
    ScreenCanvas screen(BACKGROUND);
    game_state = GAME_STATE_IDLE;
    hud_draw(missile_stock);
    EXPECT_EQ(hud_display_mode, HUD_MODE_BLANK);  // outside play
    EXPECT_EQ(heard.take(), std::vector<int>{HUD_MODE_SOUND});
    game_state = GAME_STATE_PLAYING;
    // Puts the panel back to the radar silently, as the empty list of sounds below shows.
    hud_reset_display_mode();
    hud_draw(missile_stock);
    EXPECT_EQ(hud_display_mode, HUD_MODE_RADAR);
    EXPECT_TRUE(heard.take().empty());
    // A clip on the monitor and then a picture: the panel shows the video.
    clip_showing(0x0F0F);
    // A clip takes over the monitor at once but leaves the panel on the radar; it is the loading
    // of a picture that moves the panel on.
    hud_draw(missile_stock);
    EXPECT_EQ(screen.at(444, 349), 0x0F0F);
    EXPECT_EQ(hud_display_mode, HUD_MODE_RADAR);
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 1)));
    EXPECT_EQ(hud_display_mode, HUD_MODE_VIDEO);
    EXPECT_EQ(heard.take(), std::vector<int>{HUD_MODE_SOUND});
    hud_draw(missile_stock);
    EXPECT_EQ(screen.at(444, 349), 0x0F0F);  // the clip wins over the picture
    // The clip ends: its mode goes, the cycle passes the blank panel and
    // stops at the radar.
    video_stop();
    hud_draw(missile_stock);
    EXPECT_EQ(hud_display_mode, HUD_MODE_RADAR);
    // The picture was held all through the clip, and the clock has not moved, so it shows as soon
    // as the clip is gone. Its first pixel is 1.
    EXPECT_EQ(screen.at(444, 349), 1);  // now the picture
    // In the quit state the force is ignored.
    game_state = GAME_STATE_QUIT;
    hud_display_mode = HUD_MODE_BLANK;
    // Throws away the sounds heard so far, so that the empty list below speaks for the forced
    // update alone.
    heard.take();
    hud_update_display_mode(1);
    EXPECT_EQ(hud_display_mode, HUD_MODE_BLANK);
    EXPECT_TRUE(heard.take().empty());
    EXPECT_TRUE(screen.guards_intact());
}

// Drawing the radar sends each object a message, number 20 in terrain flight and 28 on the rail.
// The probe's counts add up over the whole test, so each check covers the earlier draws too.
TEST_F(Hud, TheRadarPanelAsksEveryObjectForItsBlip) {
    ScreenCanvas screen(BACKGROUND);
    const uint32_t id = spawn_probe();
    hud_draw(missile_stock);
    EXPECT_EQ(probe_count(20, id), 1);
    flight_mode = FLIGHT_RAIL;
    hud_draw(missile_stock);
    EXPECT_EQ(probe_count(28, id), 1);
    EXPECT_EQ(probe_count(20, id), 1);
    game_state = GAME_STATE_IDLE;  // the panel goes blank: no blips asked for
    hud_draw(missile_stock);
    // Still the two from before: the blank panel sent neither message.
    EXPECT_EQ(probe_count(28, id) + probe_count(20, id), 2);
    EXPECT_EQ(screen.count_not(264, 362, 112, 92, 0), 0);
}

TEST_F(Hud, ThePauseMenuFillsOnlyTheMonitor) {
    const GlyphSize s = glyph_size();
    // Fills all 38 glyphs with one non-zero value, so every pixel of a letter is inked and its top
    // left pixel can be checked. hud_shutdown in TearDown gives the font back.
    text_set_font(make_record("2fnt", 0, 0, "", Bytes(static_cast<size_t>(38 * s.width * s.height), 3)));
    // The long numbers, up to the 11 characters of -2147483648, would run past the monitor's edge
    // if the text were not cut there.
    for (const int32_t reached : {3, 123456789, INT32_MIN}) {
        ScreenCanvas screen(BACKGROUND);
        var_set(VAR_OBJECTIVES_REACHED, reached);
        var_set(VAR_OBJECTIVES_REQUIRED, 7);
        hud_draw_pause_menu();
        EXPECT_EQ(screen.count_not_outside(444, 349, 128, 96, BACKGROUND), 0);
        // Text positions are in the monitor's 64 by 48 pixels, each drawn double: x is 444 + 2 * 2
        // = 448 and y is 349 + 5 * 2 = 359. For the second line, 349 + 21 * 2 = 391.
        EXPECT_EQ(screen.at(448, 359), colour_to_display(PAUSE_TEXT_COLOUR));  // "G" at (2, 5)
        EXPECT_EQ(screen.at(448, 391), colour_to_display(PAUSE_TEXT_COLOUR));  // "R" at (2, 21)
        EXPECT_EQ(screen.at(444, 349), 0);
        EXPECT_TRUE(screen.guards_intact());
    }
}

TEST_F(Hud, ShutDownGivesEveryRecordBack) {
    const int blocks = allocated_blocks();
    hud_load_cockpit(make_record("Zcp2", 0, 0, "", sprite_payload(640, 10, {{640, 10, 1}, {8, 8, 2}})));
    hud_load_crosshair(make_record("2sig", 0, 0, "", sprite_payload(32, 32, {{32, 32, 1}, {32, 32, 2}})));
    hud_load_laser_frames(make_record("2laz", 0, 0, "", laser_payload(3, 3)));
    hud_load_goal_picture(make_record("2gol", 0, 0, "", sprite_payload(64, 48, {{64, 48, 3}})));
    hud_load_monitor_picture(make_record("Cwgr", 0, 0, "", monitor_payload(6144, 1)));
    const GlyphSize s = glyph_size();
    text_set_font(make_record("2fnt", 0, 0, "", Bytes(static_cast<size_t>(38 * s.width * s.height), 3)));
    // Five pictures and the font, one block for each record, so the loaders keep the records and
    // make no lasting copies.
    EXPECT_EQ(allocated_blocks(), blocks + 6);
    hud_shutdown();
    EXPECT_EQ(allocated_blocks(), blocks);
}

}  // namespace
