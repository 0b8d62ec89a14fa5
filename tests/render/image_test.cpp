/*
 * Builds image payloads byte by byte and checks how the chunk walk, the cel lookup, the backdrop
 * and horizon handlers and the wide-texture table treat them, well formed or malformed. Small
 * builders each return one tagged item and cat joins them; the order matters, since a later item
 * can replace an earlier one of its kind. The plain tests walk a payload in place, while the
 * ImageRecords tests copy it into an arena record, load it, and look at the cel, the blocks and
 * the table slots that result. Those counts are global state, so the fixture resets their owners
 * before each test.
 */
#include "render/image/image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/stream/record.h"
#include "engine/stream/resident.h"
#include "game/game_hooks.h"
#include "platform/headless.h"
#include "render/draw2d/screen.h"
#include "render/image/backdrop.h"
#include "render/image/ccb.h"
#include "render/image/horizon.h"
#include "render/image/payload.h"
#include "render/image/widetex.h"
#include "tests/support/mission_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, whatever the host's order: 0x0102 is appended as 02 01 00 00.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The size word counts the 8-byte head too, so a 4-byte body is stored with size 12. Nothing is
// padded: a body of odd length puts the next item at an odd offset.
Bytes item(const char* tag, const Bytes& body) {
    // Exactly four characters are read, hence the trailing space in "CCB " and "IDX ".
    Bytes b(tag, tag + 4);
    put32(b, static_cast<uint32_t>(8 + body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Takes the size in pixels and writes a zero word and 17 more, a body of 72 bytes and an item of
// 80.
Bytes ccb_item(int width, int height, uint32_t format, uint32_t flags = 0) {
    Bytes body;
    put32(body, 0);
    uint32_t words[17] = {};
    words[0] = flags;
    // The height less one sits from bit 6 up, above the format: height 32 with format 1 gives 31 *
    // 64 + 1 = 1985. Width 0 wraps to 0xFFFFFFFF in the next word, which one malformed case relies
    // on.
    words[13] = format | static_cast<uint32_t>(height - 1) << 6;
    words[14] = static_cast<uint32_t>(width - 1);
    words[15] = static_cast<uint32_t>(width);
    words[16] = static_cast<uint32_t>(height);
    for (uint32_t w : words) put32(body, w);
    return item("CCB ", body);
}

// The leading word counts entries, not bytes. Entry i is 0x8000 + i, so a texel that went through
// the palette tells which index it came from.
Bytes plut_item(int entries) {
    Bytes body;
    put32(body, static_cast<uint32_t>(entries));
    for (int i = 0; i < entries; ++i) {
        body.push_back(static_cast<uint8_t>(i));
        body.push_back(static_cast<uint8_t>(0x80));  // bit 15 set: kept by the copy
    }
    return item("PLUT", body);
}

// The frame count is only a declaration: nothing here ties it to the number of PDAT items, so a
// test can make the two disagree.
Bytes anim_item(uint32_t frames, uint32_t period) {
    Bytes body;
    put32(body, 0);
    put32(body, 0);
    put32(body, frames);
    put32(body, period);
    return item("ANIM", body);
}

// One value fills the whole body, so the first pixel shows which PDAT was picked.
Bytes pdat_item(size_t bytes, uint8_t fill) { return item("PDAT", Bytes(bytes, fill)); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Payload, WalksFindItemsInPlace) {
    const Bytes p = cat({pdat_item(4, 1), item("XXXX", {}), pdat_item(2, 2), item("IDX ", Bytes(8, 9))});
    uint32_t bytes = 0;
    // The first PDAT takes 12 bytes and the empty XXXX 8, so the second PDAT's head is at 20 and
    // its body at 28. Counting starts at 1; asking for number 0 finds nothing.
    EXPECT_EQ(chunk_find_nth(p.data(), p.size(), TAG_PDAT, 2, &bytes), p.data() + 12 + 8 + 8);
    EXPECT_EQ(bytes, 2u);
    EXPECT_EQ(chunk_find_nth(p.data(), p.size(), TAG_PDAT, 3), nullptr);
    EXPECT_EQ(chunk_find_nth(p.data(), p.size(), TAG_PDAT, 0), nullptr);
    // This lookup also steps over the first word of the body: the item holds 8 bytes, and the last
    // 4 are returned.
    EXPECT_EQ(chunk_find_body(chunk_tag("IDX "), p.data(), p.size(), &bytes), p.data() + p.size() - 4);
    EXPECT_EQ(bytes, 4u);
}

// A size of 0 looped forever; a size past the end, or a head that does
// not fit, was read anyway. Each now ends the walk.
TEST(Payload, MalformedItemsEndTheWalk) {
    // The item before the bad one is still found; the one after it is out of reach although it is
    // well formed.
    Bytes zero = cat({pdat_item(4, 1), Bytes{'P', 'D', 'A', 'T', 0, 0, 0, 0}, pdat_item(4, 2)});
    EXPECT_NE(chunk_find_nth(zero.data(), zero.size(), TAG_PDAT, 1), nullptr);
    EXPECT_EQ(chunk_find_nth(zero.data(), zero.size(), TAG_PDAT, 2), nullptr);
    Bytes past = pdat_item(4, 1);
    // The low byte of the size goes from 12 to 200 in a payload of 12 bytes.
    past[4] = 200;
    EXPECT_EQ(chunk_find_nth(past.data(), past.size(), TAG_PDAT, 1), nullptr);
    const Bytes stub = {'P', 'D', 'A'};
    EXPECT_EQ(chunk_find_nth(stub.data(), stub.size(), TAG_PDAT, 1), nullptr);
    EXPECT_EQ(chunk_find_nth(nullptr, 0, TAG_PDAT, 1), nullptr);
    Bytes seven = cat({pdat_item(4, 1)});
    // A size of 7 is less than the head alone; taking 8 from it for the body length would wrap to
    // a huge unsigned number.
    seven[4] = 7;
    EXPECT_EQ(chunk_find_nth(seven.data(), seven.size(), TAG_PDAT, 1), nullptr);
}

TEST(Image, FindChunksTakesTheLastOfEach) {
    const Bytes p = cat({ccb_item(4, 4, 1), plut_item(2), pdat_item(16, 1), pdat_item(16, 2), plut_item(3)});
    CelControlBlock cel;
    ASSERT_EQ(image_find_chunks(p.data(), p.size(), &cel), 1);
    EXPECT_EQ(static_cast<const uint8_t*>(cel.pixels)[0], 2);
    EXPECT_EQ(cel.pixel_bytes, 16u);
    EXPECT_EQ(cel.palette_entries, 3u);
    // The payload's flag word is 0, so these bits are added to the cel's copy.
    EXPECT_EQ(cel.flags, 0x38000000u);
    // Here the width is still in pixels. The cel of a loaded backdrop holds its base-two logarithm
    // instead.
    EXPECT_EQ(cel.width, 4);
    // The stored entry is 0x8002: this accessor gives it without bit 15, which a wide copy keeps.
    EXPECT_EQ(ccb_palette_entry(cel, 2), 2);
    // The payload's own words are left as they were.
    EXPECT_EQ(p[12], 0);
}

TEST(Image, FindFrameCountsWithoutChangingTheCel) {
    const Bytes p = cat({ccb_item(4, 4, 1), anim_item(2, 9), pdat_item(16, 1), pdat_item(16, 2)});
    int32_t count = 0, period = 0;
    // The cel may be null when only the counts are wanted.
    EXPECT_EQ(image_find_frame(p.data(), p.size(), 1, nullptr, &count, &period), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(period, 9);
    CelControlBlock cel;
    count = 0;
    // There are two PDAT items, so frame 3 does not exist, yet the call succeeds with null pixels.
    // A caller has to test the pixels, not just the result.
    ASSERT_EQ(image_find_frame(p.data(), p.size(), 3, &cel, &count, nullptr), 1);
    EXPECT_EQ(cel.pixels, nullptr);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(image_find_frame(p.data(), p.size(), 1, &cel, &count, nullptr), 1);
    EXPECT_EQ(static_cast<const uint8_t*>(cel.pixels)[0], 1);
    const Bytes plain = cat({ccb_item(4, 4, 1), pdat_item(16, 1)});
    // Without an ANIM item the count is not written, so a caller must give it a value first.
    count = -7;
    image_find_frame(plain.data(), plain.size(), 1, nullptr, &count, nullptr);
    EXPECT_EQ(count, -7);
    const Bytes no_ccb = cat({pdat_item(16, 1)});
    EXPECT_EQ(image_find_chunks(no_ccb.data(), no_ccb.size(), &cel), 0);
    // 20 bytes are fewer than the 72 of a full CCB body; the lookup fails instead of reading on
    // into the next item.
    const Bytes short_ccb = cat({item("CCB ", Bytes(20, 0)), pdat_item(16, 1)});
    EXPECT_EQ(image_find_chunks(short_ccb.data(), short_ccb.size(), &cel), 0);
}

// Records for the handlers: one arena block, head then payload.
class ImageRecords : public ::testing::Test {
protected:
    void SetUp() override {
        game_register_hooks();  // wide textures go with their records
        // Build 0 is a 16-bit one, where 8-bit frames get wide copies. A test may select another;
        // the next SetUp puts this one back.
        build_select_index(0);
        heap_reset();
        resident_list_init();
        widetex_reset();
        horizon_reset();
    }
    // Frees what the handlers put on the resident list, so a test that only loads records has
    // nothing to release itself.
    void TearDown() override {
        resident_list_free_all();
        widetex_reset();
        horizon_reset();
    }
    // Makes a record as a handler expects it, head and payload in one block. The handler it is
    // passed to takes it over.
    StreamRecord* record(ChunkTag tag, int32_t id, const Bytes& payload) {
        // The extra byte makes room for moving the payload up by one.
        auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord) + payload.size() + 1, MEM_MODE_ARENA));
        EXPECT_NE(r, nullptr);
        std::memset(r, 0, sizeof(StreamRecord));
        uint8_t* body = record_body(r) + 1;  // an odd address, as payloads may lie
        std::memcpy(body, payload.data(), payload.size());
        r->payload = body;
        r->payload_length = static_cast<uint32_t>(payload.size());
        r->tag = tag;
        r->parameter = id;
        r->unload_argument = 1;
        r->expiry = 1000;
        return r;
    }
};

TEST_F(ImageRecords, TwoFramesWithoutAnimUseTheLast) {
    StreamRecord* r = record(chunk_tag("Cbck"), 1,
                             cat({ccb_item(64, 32, 1), plut_item(3), pdat_item(64 * 32, 1), pdat_item(64 * 32, 2)}));
    backdrop_load(r);
    const CelControlBlock* cel = backdrop_cel(r);
    ASSERT_NE(cel, nullptr);
    // The handler stores logarithms: 64 is 2 to the 6th, 32 is 2 to the 5th.
    EXPECT_EQ(cel->width, 6);
    EXPECT_EQ(cel->height, 5);
    EXPECT_EQ(widetex_slots_used(), 1);
    WideTexture wide;
    ASSERT_TRUE(widetex_find(cel->pixels, &wide));
    // Counted in texels, 2048, not in bytes.
    EXPECT_EQ(wide.count, 64u * 32u);
    EXPECT_EQ(wide.texels[0], 0x8002);  // entry 2 of the palette as it is
    // The payload's start is not the source of a copy, and a lookup that finds none returns the
    // address it was given.
    EXPECT_EQ(widetex_lookup(r->payload), r->payload);
}

TEST_F(ImageRecords, AnimatedBackdropGetsOneCopyPerFrameAndFreesThemWithTheRecord) {
    // The frames are filled with 1 to 4, so the palette needs five entries for index 4 to be
    // valid.
    Bytes p = cat({ccb_item(8, 8, 1), plut_item(5), anim_item(4, 3)});
    for (uint8_t f = 1; f <= 4; ++f) {
        const Bytes frame = pdat_item(64, f);
        p.insert(p.end(), frame.begin(), frame.end());
    }
    StreamRecord* r = record(chunk_tag("Cbck"), 2, p);
    backdrop_load(r);
    EXPECT_EQ(widetex_slots_used(), 4);
    // The cel keeps pointing at the payload's own bytes, here the last frame's; a wide copy is
    // found by that address.
    EXPECT_EQ(backdrop_cel(r)->pixels, chunk_find_nth(r->payload, r->payload_length, TAG_PDAT, 4));
    // A duplicate is merged and makes none.
    StreamRecord* twin = record(chunk_tag("Cbck"), 2, p);
    backdrop_load(twin);
    EXPECT_EQ(widetex_slots_used(), 4);
    resident_list_free_all();
    EXPECT_EQ(widetex_slots_used(), 0);
}

struct BadImage {
    const char* name;
    Bytes payload;
};

TEST_F(ImageRecords, MalformedImagesAreRejectedCleanly) {
    // Each payload breaks one rule and stays at its edge where it can: 15 bytes for 16 pixels, 31
    // for 32, index 2 with two entries. The 1024 by 1 cel has a power of two and all its pixels,
    // so only the limit of 512 can turn it down.
    const BadImage cases[] = {
        {"no CCB", cat({plut_item(2), pdat_item(16, 1)})},
        {"width not a power of two", cat({ccb_item(3, 4, 1), plut_item(2), pdat_item(16, 1)})},
        {"width above 512", cat({ccb_item(1024, 1, 1), plut_item(2), pdat_item(1024, 1)})},
        {"width 0", cat({ccb_item(0, 4, 1), plut_item(2), pdat_item(16, 1)})},
        {"more ANIM frames than PDAT", cat({ccb_item(4, 4, 1), plut_item(2), anim_item(3, 1), pdat_item(16, 1)})},
        {"PDAT shorter than the cel", cat({ccb_item(4, 4, 1), plut_item(2), pdat_item(15, 1)})},
        {"no PLUT", cat({ccb_item(4, 4, 1), pdat_item(16, 1)})},
        {"index past the PLUT", cat({ccb_item(4, 4, 1), plut_item(2), pdat_item(16, 2)})},
        {"16-bit PDAT too short", cat({ccb_item(4, 4, 6), pdat_item(31, 1)})},
        {"no PDAT", cat({ccb_item(4, 4, 1), plut_item(2)})},
    };
    // A new id each time, since a second record with the same tag and id would be merged as a
    // duplicate.
    int id = 10;
    for (const BadImage& c : cases) {
        StreamRecord* r = record(chunk_tag("Cbck"), id++, c.payload);
        backdrop_load(r);
        EXPECT_EQ(backdrop_cel(r), nullptr) << c.name;
        EXPECT_TRUE(resident_list_contains(r)) << c.name;  // its scripts still run on time
        EXPECT_EQ(widetex_slots_used(), 0) << c.name;
    }
}

// A backdrop takes one arena block, its record's, and in the 16-bit
// builds one more for each wide copy of an 8-bit frame: its cel is a view
// outside the arena, and 16-bit pixels are drawn where they lie, at an
// odd address too. Everything goes with the record.
TEST_F(ImageRecords, ABackdropTakesItsRecordsBlockAndOneForEachWideCopy) {
    Bytes sixteen;
    for (int i = 0; i < 16; ++i) {
        // Low byte first, this is the pixel 0x9234; sixteen of them make the 32 bytes of a 4 by 4
        // cel.
        sixteen.push_back(0x34);
        sixteen.push_back(0x92);  // bit 15 set: drawn as it is
    }
    const struct {
        const char* name;
        Bytes payload;
        int wide_copies;
        int32_t last_frame;  // the "PDAT" the cel is left at
    } cases[] = {
        {"16-bit pixels", cat({ccb_item(4, 4, 6), item("PDAT", sixteen)}), 0, 1},
        {"16-bit, two frames", cat({ccb_item(4, 4, 6), anim_item(2, 1), item("PDAT", sixteen), item("PDAT", sixteen)}),
         0, 2},
        {"8-bit, one frame", cat({ccb_item(4, 4, 1), plut_item(2), pdat_item(16, 1)}), 1, 1},
        {"8-bit, three frames",
         cat({ccb_item(4, 4, 1), plut_item(2), anim_item(3, 1), pdat_item(16, 1), pdat_item(16, 0), pdat_item(16, 1)}),
         3, 3},
    };
    int id = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are compared with what was held before the load, so blocks in use elsewhere
        // do not matter.
        const int blocks = allocated_blocks();
        const int views = native_views_held();
        StreamRecord* r = record(chunk_tag("Cbck"), id++, c.payload);
        backdrop_load(r);
        const CelControlBlock* cel = backdrop_cel(r);
        ASSERT_NE(cel, nullptr);
        // For three 8-bit frames that is 1 + 3 = 4 blocks more than before.
        EXPECT_EQ(allocated_blocks(), blocks + 1 + c.wide_copies);
        EXPECT_EQ(widetex_slots_used(), c.wide_copies);
        EXPECT_EQ(native_views_held(), views + 1);
        EXPECT_EQ(cel->pixels, chunk_find_nth(r->payload, r->payload_length, TAG_PDAT, c.last_frame));
        if (c.wide_copies == 0) {
            // The record puts its payload at an odd address, and the items and heads before the
            // pixels all have even lengths, so the pixels stay at an odd one.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(cel->pixels) % 2, 1u);
            EXPECT_EQ(widetex_lookup(cel->pixels), cel->pixels);
        }
        // Freed inside the loop, so that the next case starts from the same counts.
        resident_list_free_all();
        EXPECT_EQ(allocated_blocks(), blocks);
        EXPECT_EQ(widetex_slots_used(), 0);
        EXPECT_EQ(native_views_held(), views);
    }
}

TEST_F(ImageRecords, AFullTableSaysSoAndMakesNoCopy) {
    const Bytes indices(4, 0);
    // One entry, 0x0001, is enough because all the indices are 0.
    const Bytes palette = {1, 0};
    CelControlBlock cel{};
    cel.width = 2;
    cel.height = 2;
    cel.format = 1;
    // Made-up addresses that serve only as keys: nothing in this test may follow an owner pointer.
    StreamRecord* owners[2] = {reinterpret_cast<StreamRecord*>(0x10), reinterpret_cast<StreamRecord*>(0x20)};
    // One buffer for each slot and one over. They must be separate buffers, because a copy is
    // looked up by the address of its source.
    std::vector<Bytes> sources(WIDE_TEXTURE_SLOTS + 1, indices);
    // The owners take turns, so each holds half of the table and releasing one leaves the other's
    // copies.
    for (int i = 0; i < WIDE_TEXTURE_SLOTS; ++i)
        ASSERT_EQ(widetex_create(cel, palette.data(), 1, sources[i].data(), 4, owners[i & 1]), 1) << i;
    // The message waits for Enter, here in vain: it gives up after its
    // polls, 40 ms each of virtual time.
    const uint64_t before = plat::headless::clock_ms();
    EXPECT_EQ(widetex_create(cel, palette.data(), 1, sources[WIDE_TEXTURE_SLOTS].data(), 4, owners[0]), 0);
    EXPECT_EQ(plat::headless::clock_ms() - before, uint64_t{FATAL_MESSAGE_MAX_POLLS} * 40);
    // After the refusal there is no copy to find, so the lookup falls back to the source.
    EXPECT_EQ(widetex_lookup(sources[WIDE_TEXTURE_SLOTS].data()), sources[WIDE_TEXTURE_SLOTS].data());
    widetex_free_owner(owners[1]);
    EXPECT_EQ(widetex_slots_used(), WIDE_TEXTURE_SLOTS / 2);
    EXPECT_EQ(widetex_create(cel, palette.data(), 1, sources[WIDE_TEXTURE_SLOTS].data(), 4, owners[0]), 1);
    // No copy was made for a null owner. Releasing owners[0] then empties the table: its own half
    // and the one added late.
    widetex_free_owner(nullptr);
    widetex_free_owner(owners[0]);
    EXPECT_EQ(widetex_slots_used(), 0);
}

// The frames are found in one walk of the payload: a payload declaring tens
// of thousands of them loads in moments, not minutes.
TEST_F(ImageRecords, ManyFramesLoadInOneWalk) {
    build_select_index(2);  // no wide textures: only the walk and the checks
    // Searching from the start for every frame would take 40000 * 40001 / 2, about 800 million
    // steps. One walk takes 40000.
    constexpr uint32_t FRAMES = 40000;
    Bytes p = cat({ccb_item(1, 1, 1), plut_item(2), anim_item(FRAMES, 1)});
    for (uint32_t f = 0; f < FRAMES; ++f) {
        const Bytes frame = pdat_item(1, 1);
        p.insert(p.end(), frame.begin(), frame.end());
    }
    StreamRecord* r = record(chunk_tag("Cbck"), 4, p);
    const auto start = std::chrono::steady_clock::now();
    backdrop_load(r);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(backdrop_cel(r), nullptr);
    // This search from the start is outside the timed part.
    EXPECT_EQ(backdrop_cel(r)->pixels, chunk_find_nth(r->payload, r->payload_length, TAG_PDAT, FRAMES));
    EXPECT_LT(seconds, 5.0);
}

TEST(Payload, FindNextVisitsEachItemOfATagOnce) {
    const Bytes p = cat({pdat_item(2, 1), item("PLUT", Bytes(4, 0)), pdat_item(3, 2), pdat_item(1, 3)});
    // The offset is the walk's cursor: it starts at 0, each call moves it past the item found, and
    // the call that finds none leaves it at the payload's end.
    uint32_t offset = 0, bytes = 0;
    std::vector<uint32_t> sizes;
    while (const uint8_t* body =
               chunk_find_next(p.data(), static_cast<uint32_t>(p.size()), TAG_PDAT, &offset, &bytes)) {
        sizes.push_back(bytes);
        // The fills are 1, 2 and 3 in payload order, so the first byte has to equal the number of
        // items found so far.
        EXPECT_EQ(body[0], sizes.size());
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(offset, p.size());
    EXPECT_EQ(chunk_find_nth(p.data(), static_cast<uint32_t>(p.size()), TAG_PDAT, 3), p.data() + p.size() - 1);
    EXPECT_EQ(chunk_find_nth(p.data(), static_cast<uint32_t>(p.size()), TAG_PDAT, 4), nullptr);
}

TEST_F(ImageRecords, HorizonKeepsOneRecord) {
    StreamRecord* first = record(chunk_tag("Chrz"), 0, cat({ccb_item(4, 4, 6), pdat_item(32, 1)}));
    horizon_load(first);
    EXPECT_EQ(horizon_record(), first);
    ASSERT_NE(horizon_cel(), nullptr);
    // No CCB this time: the record is still kept, but there is no cel to show.
    StreamRecord* second = record(chunk_tag("Chrz"), 0, cat({pdat_item(32, 1)}));
    horizon_load(second);  // frees the first
    EXPECT_EQ(horizon_record(), second);
    EXPECT_EQ(horizon_cel(), nullptr);
    horizon_reset();
    EXPECT_EQ(horizon_record(), nullptr);
    // horizon_reset let go of the record without freeing it, so the test does that here.
    mem_free(second);
}

}  // namespace
