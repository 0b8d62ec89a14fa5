// The "Ctil" tile loader: slots, letters, checks and the lifetime of what
// the tables point at.
#include "render/terrain/terrain_tiles.h"

#include <gtest/gtest.h>

#include "engine/build/build_settings.h"
#include "engine/script/var.h"
#include "engine/stream/resident.h"
#include "render/image/widetex.h"
#include "render/terrain/terrain.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/terrain_payloads.h"
#include "tests/support/trace_capture.h"

namespace {

// Each test hands made-up "Ctil" records to the loader, then reads back what it left: the five
// level tables, the wide texture copies, the resident list and the trace lines. The tables, the
// chosen build and the resident list are shared state, so SetUp resets them and loads a map whose
// tile ids decide which slot a set fills. A test that needs another build shuts the terrain down,
// selects the build and starts the terrain again, then goes back to build 0 the same way.
constexpr int SIDE = 4;

// The result is 1 to 60, so it always names one of the 64 palette entries of the good set. Level
// 2, frame 1, texel 0 gives 1 + (14 + 3) % 60 = 18. Level and frame both enter the sum, so data
// taken from the wrong level or frame shows up as a different value.
uint8_t texel_of(int level, int frame, int t) { return static_cast<uint8_t>(1 + (level * 7 + frame * 3 + t) % 60); }

class TerrainTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        widetex_reset();
        terrain_init();
        TestMap map = TestMap::from(
            4, 4, [](int, int) { return 0; }, [](int, int) { return 1; });
        for (int i = 0; i < 32; ++i) map.tile_ids[i] = 100 + i;  // tile id 100 + i in slot i
        // Set after the loop, which would otherwise write 105 over it.
        map.tile_ids[5] = 7;                                     // and id 7 in slot 5
        // The map goes in before any tile set, because the slot of a set is looked up in the map's
        // ids.
        terrain_load_map(records.make("Cptc", 0, map.payload()));
    }
    void TearDown() override {
        terrain_shutdown();
        engine_fixture_teardown();
        records.clear();
        widetex_reset();
    }

    // The default expiry is the largest int32_t, so a set stays resident unless a test gives it an
    // earlier time. The record is returned so that tests can compare it with the list and check
    // that pixel pointers lie inside its payload.
    StreamRecord* tiles(int32_t id, const PayloadBytes& payload, int32_t expiry = 0x7FFFFFFF,
                        const std::string& unload = "") {
        StreamRecord* r = records.make("Ctil", id, payload, expiry, unload);
        terrain_load_tiles(r);
        return r;
    }

    static PayloadBytes good_set() { return tile_set_payload(SIDE, texel_of); }

    // A null cel marks an empty entry. The tables must exist when this is called, since after a
    // shutdown terrain_tile_table returns null.
    static bool filled(int slot, int level) { return terrain_tile_table(level)[slot].cel != nullptr; }
    // Gives 5 for a set that loaded whole and 0 for an empty slot; anything between means that
    // some letters were refused.
    static int filled_levels(int slot) {
        int n = 0;
        for (int level = 0; level < 5; ++level) n += filled(slot, level);
        return n;
    }
    static int resident_count() {
        int n = 0;
        for (StreamRecord* r = resident_list_head(); r; r = r->next) ++n;
        return n;
    }

    TestRecords records;
};

TEST_F(TerrainTilesTest, ASetFillsTheSlotOfItsIdAtEveryLevel) {
    StreamRecord* r = tiles(103, good_set());
    for (int level = 0; level < 5; ++level) {
        // Id 103 is listed in slot 3 of the map, so the set lands there and not at its own number.
        const TileCel& t = terrain_tile_table(level)[3];
        ASSERT_NE(t.cel, nullptr) << level;
        // Frames are 4 texels a side, and 4 is 1 << 2.
        EXPECT_EQ(t.shift, 2);
        EXPECT_EQ(t.frame_shift, 5);  // 16-bit pixels: 2 x shift + 1
        // The pixels are the record's own "PDAT" data, widened for drawing.
        EXPECT_GE(static_cast<const uint8_t*>(t.pixels), r->payload);
        EXPECT_LT(static_cast<const uint8_t*>(t.pixels), r->payload + r->payload_length);
        // The first texels of the levels are 1, 8, 15, 22 and 29, so a table pointing at another
        // level's pixels fails here.
        EXPECT_EQ(*static_cast<const uint8_t*>(t.pixels), texel_of(level, 0, 0));
        WideTexture wide;
        ASSERT_TRUE(widetex_find(t.pixels, &wide));
        // Level n holds 4^n frames of 16 texels: 16, 64, 256, 1024 and 4096 texels in all.
        EXPECT_EQ(wide.count, static_cast<uint32_t>(SIDE * SIDE) << (2 * level));
        EXPECT_EQ(t.cel->flags & 0x20, 0x20u);  // opaque: the standard flags
    }
    EXPECT_EQ(resident_list_head(), r);
}

TEST_F(TerrainTilesTest, SlotsComeFromTheTileIdsElseTheIdItself) {
    // Ids 7 and 131 are found in the map's list. Ids 12, 0 and 31 are not, but lie within 0 to 31
    // and so serve as slots themselves. Ids 32, -1 and 99 are neither listed nor in that range and
    // get -1.
    struct Case {
        int32_t id;
        int slot;
    } cases[] = {{7, 5}, {131, 31}, {12, 12}, {0, 0}, {31, 31}, {32, -1}, {-1, -1}, {99, -1}};
    for (const Case& c : cases) EXPECT_EQ(terrain_tile_slot(c.id), c.slot) << c.id;
    tiles(12, good_set());
    EXPECT_EQ(filled_levels(12), 5);
    const int before = resident_count();
    tiles(99, good_set());  // names no slot: resident, fills nothing
    EXPECT_EQ(resident_count(), before + 1);
    // Looks at every slot, so a set without a slot that was written to some other place would be
    // caught.
    for (int s = 0; s < 32; ++s) EXPECT_EQ(filled_levels(s), s == 12 ? 5 : 0) << s;
}

TEST_F(TerrainTilesTest, BrokenLettersLeaveOnlyTheirOwnEntriesEmpty) {
    // Every texel is 9, which the 16-entry palette of these sets covers.
    auto pixels = [](int level, int side) { return PayloadBytes(static_cast<size_t>(side * side) << (2 * level), 9); };
    // Builds a set that is whole except for one level, whose items are swapped for the given ones.
    // The palette has just 16 entries, which is what makes index 40 in the last case a colour that
    // does not exist.
    auto set_without = [&](int bad_level, PayloadBytes replacement) {
        PayloadBytes out = tile_palette_item(16);
        for (int level = 0; level < 5; ++level) {
            if (level == bad_level) {
                out = concat({out, replacement});
                continue;
            }
            // A square block of this side holds the frames exactly: at level 2 it is 16 x 16 = 256
            // texels for 16 frames of 16.
            const int block = SIDE << level;
            out = concat({out, tile_cel_item(level, SIDE, block, block), tile_pixels_item(level, pixels(level, SIDE))});
        }
        return out;
    };
    // The size cases miss by a known amount. At level 3 a 32 x 16 block has 512 texels where 64
    // frames need 1024, and at level 2 there are 255 pixels for a block of 256.
    struct Case {
        const char* what;
        int level;
        PayloadBytes items;
        bool traced;  // items of the letter were there but refused (a letter outside A-E is no letter)
    } cases[] = {
        {"no cel", 2, tile_pixels_item(2, pixels(2, SIDE)), true},
        {"no pixels", 1, tile_cel_item(1, SIDE, 8, 8), true},
        {"letter 'F'", 4, concat({tile_cel_item(4, SIDE, 64, 64, 'F'), tile_pixels_item(4, pixels(4, SIDE), 'F')}),
         false},
        {"letter '@'", 0, concat({tile_cel_item(0, SIDE, 4, 4, '@'), tile_pixels_item(0, pixels(0, SIDE), '@')}),
         false},
        {"rows not a power of two", 1, concat({tile_cel_item(1, 3, 8, 8), tile_pixels_item(1, pixels(1, SIDE))}), true},
        {"a block too small for its frames", 3,
         concat({tile_cel_item(3, SIDE, 32, 16), tile_pixels_item(3, pixels(3, SIDE))}), true},
        {"pixels short of the block", 2,
         concat({tile_cel_item(2, SIDE, 16, 16), tile_pixels_item(2, PayloadBytes(255, 9))}), true},
        {"an index without a colour", 0,
         concat({tile_cel_item(0, SIDE, 4, 4), tile_pixels_item(0, PayloadBytes(16, 40))}), true},
    };
    // Each case gets a slot of its own, 10 to 17, so an entry filled by an earlier case cannot
    // hide a failure.
    int id = 10;  // ids 10.. fill slots 10..
    for (const Case& c : cases) {
        const int slot = id;
        // A new capture for each case, begun before the load, keeps the lines of one case apart
        // from the next.
        TraceCapture trace;
        tiles(id++, set_without(c.level, c.items));
        const std::vector<std::string> lines = trace.lines();
        // Fatal, because lines[0] is read below.
        ASSERT_EQ(lines.size(), c.traced ? 1u : 0u) << c.what;
        if (c.traced) {
            const std::string head = "bl-trace: terrain: tile set \"Ctil\" " + std::to_string(slot) + " letter " +
                                     static_cast<char>('A' + c.level) + " refused: ";
            // rfind from position 0 tests for a prefix, so the reason given after "refused: " is
            // left open.
            EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
        }
        for (int level = 0; level < 5; ++level)
            EXPECT_EQ(filled(slot, level), level != c.level) << c.what << " " << level;
    }
}

TEST_F(TerrainTilesTest, ABlockOfAnyShapeThatHoldsTheFramesIsTaken) {
    // The frames lie back to back, so a block laid out as one tall strip, a
    // single row or an odd rectangle with a spare texel at its end holds the
    // same frames as the square one: the wide copies must agree texel for
    // texel over the frames.
    tiles(103, good_set());
    // Writes the frames one after another, each as 16 texels in order, which is the layout that
    // every block shape has to keep.
    auto frames_of = [](int level) {
        PayloadBytes pixels;
        for (int frame = 0; frame < (1 << (2 * level)); ++frame) {
            for (int t = 0; t < SIDE * SIDE; ++t) pixels.push_back(texel_of(level, frame, t));
        }
        return pixels;
    };
    struct Shape {
        int width, height;
    };
    // The areas are 16, 64, 256, 1026 and 4096 texels. Only level 3 is larger than its frames, by
    // two texels over 1024.
    const Shape shapes[5] = {{1, SIDE * SIDE}, {64, 1}, {SIDE, SIDE * 16}, {3, 342}, {SIDE, SIDE * 256}};
    PayloadBytes set = tile_palette_item(64);
    for (int level = 0; level < 5; ++level) {
        PayloadBytes pixels = frames_of(level);
        // No shape may be smaller than its frames, or this would cut them short instead of padding
        // them.
        pixels.resize(static_cast<size_t>(shapes[level].width * shapes[level].height), 1);  // the spare texels
        set = concat({set, tile_cel_item(level, SIDE, shapes[level].width, shapes[level].height),
                      tile_pixels_item(level, pixels)});
    }
    tiles(104, set);
    for (int level = 0; level < 5; ++level) {
        const TileCel& square = terrain_tile_table(level)[3];
        const TileCel& shaped = terrain_tile_table(level)[4];
        ASSERT_NE(shaped.cel, nullptr) << level;
        EXPECT_EQ(shaped.shift, square.shift);
        EXPECT_EQ(shaped.frame_shift, square.frame_shift);
        WideTexture a, b;
        ASSERT_TRUE(widetex_find(square.pixels, &a));
        ASSERT_TRUE(widetex_find(shaped.pixels, &b)) << level;
        EXPECT_EQ(b.count, static_cast<uint32_t>(shapes[level].width * shapes[level].height));
        // Runs to the square set's count, so at level 3 the two spare texels are left out of the
        // comparison.
        for (uint32_t i = 0; i < a.count; ++i) ASSERT_EQ(b.texels[i], a.texels[i]) << level << " " << i;
    }
}

TEST_F(TerrainTilesTest, WithoutAPaletteNoEightBitLetterIsDrawnInTheWideBuilds) {
    PayloadBytes set = good_set();
    // The palette is the first item of the set, so skipping its size leaves just the cel and pixel
    // items.
    PayloadBytes no_palette(set.begin() + static_cast<long>(tile_palette_item(64).size()), set.end());
    TraceCapture trace;
    tiles(4, no_palette);
    EXPECT_EQ(filled_levels(4), 0);
    const std::vector<std::string> lines = trace.lines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, as lines about single letters may come before the one that
    // refuses the whole set.
    EXPECT_EQ(lines.back(), "bl-trace: terrain: tile set \"Ctil\" 4 refused: no letter loads");
}

// The word before the palette entries is not read: the palette is the
// whole "PLUT" item, in the wide and the 8-bit builds alike.
TEST_F(TerrainTilesTest, ThePaletteIsTheWholeItemWhateverItsCountWordHolds) {
    // Build 0 draws from wide copies and build 2 is an 8-bit one.
    for (int b : {0, 2}) {
        terrain_shutdown();
        build_select_index(b);
        terrain_init();
        for (uint32_t word : {0u, 1u, 63u, 64u, 0x10000u, 0xFFFFFFFFu}) {
            // Id 3 is used for every word, so each load also replaces the set of the word before.
            tiles(3, with_palette_count_word(good_set(), word));
            EXPECT_EQ(filled_levels(3), 5) << b << " " << word;
            for (int level = 0; level < 5; ++level) {
                const TileCel& t = terrain_tile_table(level)[3];
                ASSERT_NE(t.cel, nullptr) << b << " " << word << " " << level;
                EXPECT_EQ(t.cel->palette_entries, 64u) << b << " " << word;
            }
        }
        // The sets are freed while the tables of their own build still exist, before the next
        // round or the end shuts the terrain down.
        resident_list_free_all();
    }
    terrain_shutdown();
    build_select_index(0);
    terrain_init();
}

TEST_F(TerrainTilesTest, ASecondSetOfTheSameIdReplacesTheFirstAtOnce) {
    // The unload script notes its argument in variable 0 (+1 on the first call).
    StreamRecord* first = tiles(9, good_set(), 0x7FFFFFFF, "? 1 + 0 !");
    const void* old_pixels = terrain_tile_table(2)[9].pixels;
    // Taken while only the first set is loaded, so the same number after the second load shows
    // that no copies were left behind.
    const int copies = widetex_slots_used();
    StreamRecord* second = tiles(9, good_set());
    EXPECT_EQ(var_get(0), 2);  // the first record's unload ran (argument 1)
    EXPECT_EQ(resident_count(), 1);
    EXPECT_EQ(resident_list_head(), second);
    EXPECT_EQ(widetex_slots_used(), copies);  // the first one's copies went
    EXPECT_NE(terrain_tile_table(2)[9].pixels, old_pixels);
    EXPECT_GE(static_cast<const uint8_t*>(terrain_tile_table(2)[9].pixels), second->payload);
    (void)first;
}

TEST_F(TerrainTilesTest, AnExpiredSetEmptiesItsSlot) {
    tiles(6, good_set(), 500);
    StreamRecord* keeper = tiles(8, good_set(), 900);
    ASSERT_EQ(filled_levels(6), 5);
    // Time 600 lies between the two expiries, 500 and 900, so just the first set goes.
    resident_list_expire(600);
    EXPECT_EQ(filled_levels(6), 0);
    EXPECT_EQ(filled_levels(8), 5);
    EXPECT_EQ(resident_list_head(), keeper);
}

TEST_F(TerrainTilesTest, ASetLoadedOverAnotherIdsSlotKeepsItWhenTheOtherExpires) {
    // Id 5 (not listed) and id 105 (listed in slot 5) share slot 5.
    tiles(105, good_set(), 500);
    StreamRecord* later = tiles(5, good_set(), 900);
    resident_list_expire(600);
    EXPECT_EQ(filled_levels(5), 5);
    EXPECT_GE(static_cast<const uint8_t*>(terrain_tile_table(0)[5].pixels), later->payload);
}

TEST_F(TerrainTilesTest, SetsFreedAfterShutDownTouchNothing) {
    tiles(3, good_set());
    terrain_shutdown();
    EXPECT_EQ(terrain_tile_table(0), nullptr);
    // The set is still resident here although the tables are gone, so its release must not write
    // to a slot.
    resident_list_free_all();  // the free callback finds no tables
    terrain_init();
}

TEST_F(TerrainTilesTest, EightBitBuildsKeepTheirFramesAtOneByteATexel) {
    terrain_shutdown();
    build_select_index(2);
    terrain_init();
    tiles(2, good_set());
    // One byte a texel makes a 4 x 4 frame 16 bytes, a shift of 2 x 2 = 4. The 16-bit builds need
    // one more.
    EXPECT_EQ(terrain_tile_table(3)[2].frame_shift, 4);
    EXPECT_EQ(widetex_slots_used(), 0);
    terrain_shutdown();
    // The build changes only while the terrain is shut down, and build 0 is put back for what
    // follows.
    build_select_index(0);
    terrain_init();
}

}  // namespace
