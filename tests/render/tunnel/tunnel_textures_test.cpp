// The tunnel texture sets: letters and their checks, slots, the sets a
// path names and what happens when one goes.
#include "render/tunnel/tunnel_textures.h"

#include <gtest/gtest.h>

#include "engine/build/build_settings.h"
#include "engine/stream/resident.h"
#include "render/image/widetex.h"
#include "render/tunnel/path.h"
#include "tests/render/tunnel/rail_path_fixture.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/trace_capture.h"
#include "tests/support/tunnel_payloads.h"

namespace {

// Rows and columns are powers of two because the loader takes their log2. One image is 4 * 8 = 32
// texels, the unit behind the block sizes and shifts checked below.
constexpr int ROWS = 4;
constexpr int COLUMNS = 8;

// Values run from 1 to 60, so they are never 0 and stay within the 64 palette entries. Letter 2,
// image 1, texel 3 gives 1 + (22 + 5 + 3) % 60 = 31.
uint8_t texel(int letter, int image, int t) { return static_cast<uint8_t>(1 + (letter * 11 + image * 5 + t) % 60); }

class TunnelTexturesTest : public RailPathTest {
protected:
    // Loads at once, so user_word can be read from the returned record. The id must not belong to
    // a set still resident: the merge would free the new record and leave the returned pointer
    // dangling.
    StreamRecord* set(int32_t id, const PayloadBytes& payload) {
        StreamRecord* r = records.make("Ctut", id, payload);
        path_load_textures(r);
        return r;
    }
    StreamRecord* good(int32_t id) { return set(id, tunnel_set_payload(ROWS, COLUMNS, texel)); }

    // Takes the slot counted from 0, whereas user_word holds slot + 1, so callers subtract 1
    // first.
    static int letters(int slot) {
        int n = 0;
        for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) n += tunnel_texture(slot, letter) != nullptr;
        return n;
    }
};

TEST_F(TunnelTexturesTest, ASetFillsItsFiveLettersWithTheirImageCounts) {
    StreamRecord* r = good(1);
    EXPECT_EQ(r->user_word, 1);  // slot 0 + 1
    // A letter holds 2 << shift images: 2, 2, 4, 8 and 16 for A to E.
    const int32_t shifts[5] = {0, 0, 1, 2, 3};
    for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
        const TileCel* t = tunnel_texture(0, letter);
        ASSERT_NE(t, nullptr) << letter;
        EXPECT_EQ(t->shift, shifts[letter]);
        // The shift turns an image number into a byte offset: 32 texels of two bytes are 64 bytes,
        // or 1 << 6.
        EXPECT_EQ(t->frame_shift, 2 + 3 + 1);  // log2 rows + log2 columns, +1 for 16-bit texels
        // The cel keeps its size as log2 too: 3 for 8 columns, 2 for 4 rows.
        EXPECT_EQ(t->cel->width, 3);
        EXPECT_EQ(t->cel->height, 2);
        WideTexture wide;
        ASSERT_TRUE(widetex_find(t->pixels, &wide));
        // The wide copy is found by the address of the 8-bit pixels and counts texels over all
        // images: 4 * 8 * 16 = 512 for letter E.
        EXPECT_EQ(wide.count, static_cast<uint32_t>(ROWS * COLUMNS * (2 << shifts[letter])));
        EXPECT_EQ(*static_cast<const uint8_t*>(t->pixels), texel(letter, 0, 0));
    }
    EXPECT_EQ(tunnel_texture_mask(), 1u);
}

TEST_F(TunnelTexturesTest, TheEightBitProgramsCountImagesInBytes) {
    // The build is chosen before the load, which works out frame_shift from the pixel size.
    build_select_index(2);
    ASSERT_EQ(build->pixel_bytes, PIXELS_8);
    good(1);
    // One byte a texel makes an image 32 bytes, hence 2 + 3 with no extra 1.
    EXPECT_EQ(tunnel_texture(0, 4)->frame_shift, 5);
}

TEST_F(TunnelTexturesTest, BrokenLettersStayEmpty) {
    // Builds a whole set with one letter's items swapped for the replacement; an empty replacement
    // leaves that letter out.
    auto without = [](int bad, const PayloadBytes& replacement) {
        PayloadBytes out = tile_palette_item(64);
        for (int letter = 'A'; letter <= 'E'; ++letter) {
            out = concat({out, letter == bad ? replacement : tunnel_letter_items(letter, ROWS, COLUMNS, texel)});
        }
        return out;
    };
    // 512 bytes, enough for E's 16 images and so for C and D as well: in the cases that use it,
    // the cel's sizes are at fault and not a lack of pixels.
    const PayloadBytes pixels_e(ROWS * COLUMNS * 16, 7);
    struct Case {
        const char* what;
        int letter;
        PayloadBytes items;
    } cases[] = {
        {"missing", 'B', {}},
        {"letter 'F'", 'E', tunnel_letter_items('F', ROWS, COLUMNS, texel)},
        {"letter '@'", 'A', tunnel_letter_items('@', ROWS, COLUMNS, texel)},
        {"rows of 3", 'C',
         concat({tunnel_cel_item('C', 3, COLUMNS, COLUMNS, 3 * 4), chunk_item_bytes("PDAT", 'C' << 24, pixels_e)})},
        {"columns of 6", 'D',
         concat({tunnel_cel_item('D', ROWS, 6, 6, ROWS * 8), chunk_item_bytes("PDAT", 'D' << 24, pixels_e)})},
        {"a block of 8 images for 16", 'E',
         concat(
             {tunnel_cel_item('E', ROWS, COLUMNS, COLUMNS, ROWS * 8), chunk_item_bytes("PDAT", 'E' << 24, pixels_e)})},
        {"pixels short of the block", 'E',
         concat({tunnel_cel_item('E', ROWS, COLUMNS, COLUMNS, ROWS * 16),
                 chunk_item_bytes("PDAT", 'E' << 24, PayloadBytes(ROWS * COLUMNS * 16 - 1, 7))})},
        {"a cel without pixels", 'C', tunnel_cel_item('C', ROWS, COLUMNS, COLUMNS, ROWS * 4)},
    };
    // Each case needs its own id, or its set would merge into the one before. The eight sets stay
    // resident together, within the sixteen slots.
    int id = 10;
    for (const Case& c : cases) {
        StreamRecord* r = set(id++, without(c.letter, c.items));
        const int slot = static_cast<int>(r->user_word) - 1;
        ASSERT_GE(slot, 0) << c.what;
        for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
            // Only the broken letter is null; the other four load even when they come after it.
            EXPECT_EQ(tunnel_texture(slot, letter) != nullptr, letter != c.letter - 'A') << c.what << " " << letter;
        }
    }
}

// Each cel or pixel item of no letter is traced once and skipped; other
// items of no letter are not the set's business. The five letters load.
TEST_F(TunnelTexturesTest, CelAndPixelItemsOfNoLetterAreTracedAndSkipped) {
    // The "ANIM" item also bears 'F' but is neither cel nor pixels, so three strays give two trace
    // lines.
    const PayloadBytes strays = concat({tunnel_cel_item('F', ROWS, COLUMNS, COLUMNS, ROWS * 4),
                                        chunk_item_bytes("PDAT", '@' << 24, PayloadBytes(ROWS * COLUMNS * 2, 7)),
                                        chunk_item_bytes("ANIM", 'F' << 24, PayloadBytes(12, 0))});
    TraceCapture trace;
    StreamRecord* r = set(5, concat({strays, tunnel_set_payload(ROWS, COLUMNS, texel)}));
    const std::vector<std::string> lines = trace.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_EQ(line, "bl-trace: tunnel: item of no letter 'A'..'E' skipped");
    EXPECT_EQ(letters(static_cast<int>(r->user_word) - 1), TUNNEL_LETTERS);
}

TEST_F(TunnelTexturesTest, WithoutAPaletteNoLetterIsDrawnInTheWideBuilds) {
    PayloadBytes s = tunnel_set_payload(ROWS, COLUMNS, texel);
    // The palette is the payload's first item, so cutting off its length leaves the letters' items
    // whole.
    PayloadBytes no_palette(s.begin() + static_cast<long>(tile_palette_item(64).size()), s.end());
    StreamRecord* r = set(3, no_palette);
    EXPECT_EQ(letters(static_cast<int>(r->user_word) - 1), 0);
}

// The word before the palette entries is not read: the palette is the
// whole "PLUT" item, in the wide and the 8-bit builds alike.
TEST_F(TunnelTexturesTest, ThePaletteIsTheWholeItemWhateverItsCountWordHolds) {
    for (int b : {0, 2}) {
        build_select_index(b);
        // Counts below, at and far above the true 64, up to all bits set, must give the same 64
        // entries.
        for (uint32_t word : {0u, 1u, 63u, 64u, 0x10000u, 0xFFFFFFFFu}) {
            StreamRecord* r = set(1, with_palette_count_word(tunnel_set_payload(ROWS, COLUMNS, texel), word));
            const int slot = static_cast<int>(r->user_word) - 1;
            ASSERT_GE(slot, 0);
            EXPECT_EQ(letters(slot), TUNNEL_LETTERS) << b << " " << word;
            for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
                const TileCel* t = tunnel_texture(slot, letter);
                ASSERT_NE(t, nullptr) << b << " " << word << " " << letter;
                EXPECT_EQ(t->cel->palette_entries, 64u) << b << " " << word;
            }
            // Id 1 is used again on each pass; without this the next record would merge into the
            // last one and its own word would go untested.
            resident_list_free_all();
        }
    }
}

TEST_F(TunnelTexturesTest, AFreedSlotIsTheFirstTakenAgain) {
    StreamRecord* a = good(1);
    good(2);
    EXPECT_EQ(tunnel_texture_mask(), 3u);
    resident_record_free(a);
    EXPECT_EQ(tunnel_texture_mask(), 2u);
    EXPECT_EQ(letters(0), 0);
    StreamRecord* c = good(3);
    // Slot 0 is taken again although slot 2 was never used, so user_word is 0 + 1.
    EXPECT_EQ(c->user_word, 1);
    EXPECT_EQ(letters(0), 5);
}

TEST_F(TunnelTexturesTest, ASeventeenthSetIsKeptWithoutASlotAndFreesNothing) {
    StreamRecord* r[17];
    for (int i = 0; i < 17; ++i) r[i] = good(i + 1);
    EXPECT_EQ(tunnel_texture_mask(), 0xFFFFu);
    // 0 means no slot, so freeing this record must leave all sixteen mask bits and their letters
    // alone.
    EXPECT_EQ(r[16]->user_word, 0);
    EXPECT_TRUE(resident_list_contains(r[16]));
    resident_record_free(r[16]);
    EXPECT_EQ(tunnel_texture_mask(), 0xFFFFu);
    for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(letters(slot), 5) << slot;
}

TEST_F(TunnelTexturesTest, ASecondRecordOfTheSameIdMergesIntoTheFirst) {
    StreamRecord* first = good(4);
    StreamRecord* twin = records.make("Ctut", 4, tunnel_set_payload(ROWS, COLUMNS, texel), 1234);
    path_load_textures(twin);  // freed by the merge
    // The resident record takes over the twin's expiry and keeps its slot; twin must not be
    // touched from here on.
    EXPECT_EQ(first->expiry, 1234);
    EXPECT_EQ(tunnel_texture_mask(), 1u);
}

TEST_F(TunnelTexturesTest, APathNamesItsSetsAndForgetsOnesThatGo) {
    StreamRecord* a = good(1);
    StreamRecord* b = good(2);
    StreamRecord* c = good(3);
    StreamRecord* path = records.make("Cmap", 9, TestPath::straight(9, 0x8000).payload());
    path_load_textures(path);
    // A path goes through the same loader but takes no texture slot.
    EXPECT_EQ(path->user_word, 0);
    StreamRecord* first[2] = {a, b};
    ASSERT_TRUE(path_start(path, first, 2));
    // Sets are numbered from 1 in the order given, and the answer is slot + 1: a lies in slot 0, b
    // in slot 1.
    EXPECT_EQ(path_set_slot(1), 1);
    EXPECT_EQ(path_set_slot(2), 2);
    // An entry the next start does not rename keeps its set.
    StreamRecord* second[2] = {nullptr, c};
    // The null leaves entry 1 on a, while entry 2 moves from b to c in slot 2, giving 3.
    ASSERT_TRUE(path_start(path, second, 2));
    EXPECT_EQ(path_set_slot(1), 1);
    EXPECT_EQ(path_set_slot(2), 3);
    // A set that expires while named is named no more, even once its slot is refilled.
    resident_record_free(a);
    EXPECT_EQ(path_set_slot(1), 0);
    // The new set lands in a's old slot 0, so an entry that remembered just the slot number would
    // wrongly show it.
    good(5);
    EXPECT_EQ(path_set_slot(1), 0);
    // Set numbers run from 1 to 16; 0 and 17 fall just outside and answer 0, as an empty entry
    // does.
    EXPECT_EQ(path_set_slot(0), 0);
    EXPECT_EQ(path_set_slot(17), 0);
}

}  // namespace
