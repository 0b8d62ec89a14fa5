/*
 * Checks the life of resident records: joining the list, being found by tag and id, expiring,
 * running their unload scripts and giving back their memory. Unloading and freeing are separate
 * steps, because a record with uses or pins leaves the list at once but keeps its memory until the
 * last holder lets go. The unload scripts write into variable 0 so its digits show the order, and
 * allocated_blocks shows when memory goes. The last tests cover the tagged items inside a payload
 * and walks over sizes that do not fit.
 */
#include "engine/stream/resident.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/script/var.h"
#include "engine/stream/chunk.h"
#include "engine/stream/record.h"
#include "tests/support/mission_fixture.h"

namespace {

class ResidentTest : public ::testing::Test {
protected:
    void SetUp() override { engine_fixture_reset(); }
    void TearDown() override { engine_fixture_teardown(); }

    // A record as the reader leaves it, with its unload script in the body.
    static StreamRecord* make(const char (&tag)[5], int32_t id, int32_t expiry, const std::string& unload = "") {
        return make_record(tag, id, expiry, unload);
    }

    // The list takes the record over here: expiry and resident_list_free_all unload it, so a test
    // does not free it separately.
    static StreamRecord* resident(const char (&tag)[5], int32_t id, int32_t expiry, const std::string& unload = "") {
        StreamRecord* r = make(tag, id, expiry, unload);
        resident_list_append(r);
        return r;
    }

    // Unload scripts that write their digit into variable 0 in order of running.
    static std::string note(int digit) { return std::to_string(digit) + " 0 @ 10 * + 0 !"; }

    static int list_length() {
        int n = 0;
        for (StreamRecord* r = resident_list_head(); r; r = r->next) ++n;
        return n;
    }
};

TEST_F(ResidentTest, UnheldRecordsExpireFirstAndHeldOnesKeepTheirMemory) {
    StreamRecord* model = resident("Cobj", 1, 900, note(2));
    resident("Cact", 2, 950, note(1));
    // Sets the uses directly, without resident_list_acquire, so exactly two releases have to
    // follow.
    model->use_count = 2;
    const int blocks = allocated_blocks();
    resident_list_expire(1000);
    // From 0, note(1) makes 0 * 10 + 1 = 1 and note(2) makes 1 * 10 + 2 = 12. The model joined the
    // list first but is held, so it waits until the unheld record has gone.
    EXPECT_EQ(var_get(0), 12);  // the actor record first, then the model
    EXPECT_EQ(list_length(), 0);
    // The model is unloaded but two holders still use it.
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    EXPECT_EQ(model->tag, chunk_tag("Cobj"));
    resident_record_release(model);
    // One use is left after the first release, so the block stays; the second release frees it and
    // the pointer is dead from then on.
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    resident_record_release(model);
    EXPECT_EQ(allocated_blocks(), blocks - 2);
}

TEST_F(ResidentTest, ExpiryIsAtMostNowAndLeavesTheRestInOrder) {
    resident("Cobj", 1, 1001, note(1));
    resident("Cobj", 2, 1000, note(2));
    resident("Cobj", 3, 999, note(3));
    resident("Cobj", 4, 5000, note(4));
    resident_list_expire(1000);
    // 1000 is not later than now, so records 2 and 3 go, in list order, while 1001 stays: 0 * 10 +
    // 2 = 2, then 2 * 10 + 3 = 23.
    EXPECT_EQ(var_get(0), 23);
    ASSERT_EQ(list_length(), 2);
    EXPECT_EQ(resident_list_head()->parameter, 1);
    EXPECT_EQ(resident_list_head()->next->parameter, 4);
}

TEST_F(ResidentTest, UnloadScriptsSeeOneWhenDroppedAndZeroOnExpiryOrShutDown) {
    // Each unload adds argument + 1, in a digit of its own.
    StreamRecord* dropped = resident("Cact", 1, 100, "? 1 + 0 @ + 0 !");
    resident("Cobj", 2, 100, "? 1 + 10 * 0 @ + 0 !");
    resident("Cobj", 3, 9999, "? 1 + 100 * 0 @ + 0 !");
    StreamRecord* held = resident("Cobj", 4, 9999, "? 1 + 1000 * 0 @ + 0 !");
    held->use_count = 3;
    // Freeing a record directly passes 1 to its script, expiry and shut-down pass 0.
    resident_record_free(dropped);
    resident_list_expire(100);
    const int blocks = allocated_blocks();
    resident_list_free_all();
    // The direct free adds 1 + 1 = 2, the expiry 10, and the shut-down 100 and 1000, which makes
    // 1112.
    EXPECT_EQ(var_get(0), 1112);
    EXPECT_EQ(list_length(), 0);
    // The held record is unloaded but keeps its memory for its holders,
    // until the last step of the shut-down drops it.
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    EXPECT_EQ(held->tag, chunk_tag("Cobj"));
    // Frees the memory whatever the use count, here still 3. It has to come after the last
    // holder's access, since held points to nothing afterwards.
    resident_list_drop_retired();
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(ResidentTest, APinKeepsTheMemoryButNotTheExpiryOrder) {
    // Expired together: a pinned record does not count as held, so it goes
    // in the first walk, in list order, and its memory waits for the unpin.
    StreamRecord* pinned = resident("Cobj", 1, 100, note(1));
    StreamRecord* used = resident("Cobj", 2, 100, note(2));
    resident("Cobj", 3, 100, note(3));
    resident_record_pin(pinned);
    used->use_count = 1;
    resident_list_expire(100);
    // Records 1 and 3 go in the first walk and the used record 2 in the second: 1, then 13, then
    // 132.
    EXPECT_EQ(var_get(0), 132);
    EXPECT_EQ(list_length(), 0);
    const int blocks = allocated_blocks();
    // Two blocks remain at this point, the pinned record's and the used one's. This release frees
    // the used one only.
    resident_record_release(used);
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    // Pins count up even after the record has left the list, so two unpins are needed before its
    // memory goes.
    resident_record_pin(pinned);  // a second holder
    resident_record_unpin(pinned);
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    resident_record_unpin(pinned);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(ResidentTest, MergeAndAcquireFindByTagAndId) {
    StreamRecord* twin = resident("Cobj", 7, 5000);
    twin->size_word = 11;
    // Same id under another tag, so a search by id alone could return the wrong record.
    resident("Ctil", 7, 5000);
    StreamRecord* dup = make("Cobj", 7, 3000);
    dup->size_word = 22;
    ASSERT_TRUE(resident_list_contains(dup));
    const int blocks = allocated_blocks();
    // On success the twin takes over the duplicate's expiry and size_word and the duplicate is
    // freed, so dup must not be used after this.
    EXPECT_TRUE(resident_record_merge(dup));
    EXPECT_EQ(twin->expiry, 3000);  // an earlier duplicate shortens its twin's life
    EXPECT_EQ(twin->size_word, 22);
    EXPECT_EQ(allocated_blocks(), blocks - 1);

    StreamRecord* stranger = make("Cobj", 8, 3000);
    EXPECT_FALSE(resident_list_contains(stranger));
    EXPECT_FALSE(resident_record_merge(stranger));
    EXPECT_EQ(stranger->expiry, 3000);  // left to the caller
    // A failed merge leaves the record with the caller, who has to append it or free it.
    resident_list_append(stranger);

    EXPECT_EQ(resident_list_acquire(chunk_tag("Cobj"), 7), twin);
    // Each successful acquire adds one use, so two calls need two releases.
    EXPECT_EQ(resident_list_acquire(chunk_tag("Cobj"), 7), twin);
    EXPECT_EQ(twin->use_count, 2u);
    EXPECT_EQ(resident_list_acquire(chunk_tag("Cobj"), 9), nullptr);
    EXPECT_EQ(resident_list_acquire(chunk_tag("Cbck"), 7), nullptr);
    resident_record_release(twin);
    resident_record_release(twin);
    resident_record_release(twin);  // no use left: nothing happens
    EXPECT_EQ(twin->use_count, 0u);
    resident_list_expire(3000);
    // The twin and the stranger both expire at 3000; the Ctil record with 5000 is the one left.
    EXPECT_EQ(list_length(), 1);
    resident_list_free_all();
    EXPECT_EQ(allocated_blocks(), 0);
}

// A free callback that frees the record the expiry walk would visit next.
StreamRecord* victim = nullptr;
int callbacks = 0;

void free_victim(StreamRecord*) {
    ++callbacks;
    if (victim) resident_record_free(victim);
    // Cleared after the free so that a further call cannot free the same record twice.
    victim = nullptr;
}

void free_self(StreamRecord* r) {
    ++callbacks;
    // Enters the free again for a record that is already being freed, so the inner call must not
    // run this callback a second time.
    resident_record_free(r);
}

void release_held(StreamRecord*) {
    ++callbacks;
    // Needs victim to be set, since it is passed on without a check.
    resident_record_release(victim);
}

TEST_F(ResidentTest, AFreeCallbackThatFreesOthersCannotDerailTheWalk) {
    callbacks = 0;
    StreamRecord* a = resident("Cact", 1, 100, note(1));
    victim = resident("Cact", 2, 100, note(2));
    resident("Cact", 3, 100, note(3));
    resident("Cobj", 4, 9000, note(4));
    a->free_callback = free_victim;
    resident_list_expire(100);
    EXPECT_EQ(callbacks, 1);
    // The callback of a comes before its own script, so the victim writes 2 first, then a makes 21
    // and record 3 makes 213. A walk that had saved the victim as its next record would step into
    // freed memory.
    EXPECT_EQ(var_get(0), 213);  // the victim unloads inside a's callback
    ASSERT_EQ(list_length(), 1);
    EXPECT_EQ(resident_list_head()->parameter, 4);
}

TEST_F(ResidentTest, AFreeCallbackFreeingItsOwnRecordRunsOnce) {
    callbacks = 0;
    StreamRecord* a = resident("Cact", 1, 100, note(5));
    a->free_callback = free_self;
    resident_list_free_all();
    EXPECT_EQ(callbacks, 1);
    // A second run of the unload script would leave 55 here.
    EXPECT_EQ(var_get(0), 5);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(ResidentTest, AHolderGivingBackItsUseInACallbackLetsTheRecordGoInTheFirstWalk) {
    callbacks = 0;
    victim = resident("Cobj", 1, 100, note(1));
    victim->use_count = 1;
    StreamRecord* actor = resident("Cact", 2, 100, note(2));
    actor->free_callback = release_held;
    const int blocks = allocated_blocks();
    resident_list_expire(100);
    // The victim is first in the list but held, so it is passed over. The actor's callback gives
    // back that use, the actor writes 2, and the victim then makes 2 * 10 + 1 = 21.
    EXPECT_EQ(var_get(0), 21);
    EXPECT_EQ(allocated_blocks(), blocks - 2);
    // The record is freed by now; clearing the pointer keeps later callbacks away from it.
    victim = nullptr;
}

void check_still_listed(StreamRecord* r) {
    ++callbacks;
    EXPECT_TRUE(resident_list_contains(r));
    EXPECT_EQ(var_get(0), 0);  // before the unload script
}

TEST_F(ResidentTest, FreeRunsCallbackThenUnlinksThenUnloads) {
    callbacks = 0;
    StreamRecord* r = resident("Cact", 1, 100, note(3));
    r->free_callback = check_still_listed;
    resident_record_free(r);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(var_get(0), 3);
    EXPECT_EQ(list_length(), 0);

    // A record that never joined the list is freed without touching it.
    resident("Cobj", 2, 100);
    StreamRecord* loose = make("Cptc", 3, 100, note(4));
    resident_record_free(loose);
    // The script runs for a record outside the list as well: 3 * 10 + 4 = 34, and the listed
    // record stays.
    EXPECT_EQ(var_get(0), 34);
    EXPECT_EQ(list_length(), 1);
    resident_list_free_all();
    EXPECT_EQ(allocated_blocks(), 0);
}

int releases = 0;
void count_release(StreamRecord* r) {
    ++releases;
    // The count has already reached 0 when the callback runs, so the callback must not release the
    // record again.
    EXPECT_EQ(r->use_count, 0u);
}

// The release callback runs with the memory: at once for a record nobody
// holds, at the last release for a held one, and never twice.
TEST_F(ResidentTest, ReleaseCallbackRunsWhenTheMemoryGoes) {
    releases = 0;
    StreamRecord* free_one = resident("Cobj", 1, 100);
    free_one->release_callback = count_release;
    StreamRecord* held = resident("Cobj", 2, 100);
    held->release_callback = count_release;
    held->use_count = 2;
    resident_list_expire(100);
    // Only the unheld record's callback has run; the held one is unloaded but still has two uses.
    EXPECT_EQ(releases, 1);
    resident_record_release(held);
    EXPECT_EQ(releases, 1);
    resident_record_release(held);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(allocated_blocks(), 0);
}

// --- items inside a payload ------------------------------------------------------

Bytes item(const char (&tag)[5], uint32_t size, int32_t id, uint8_t fill) {
    // The array has five characters with its NUL; only the four tag bytes go into the item.
    Bytes b(tag, tag + 4);
    append_le32(b, size);
    append_le32(b, static_cast<uint32_t>(id));
    // The size counts the 12-byte head of tag, size and id, so an item of size 20 carries 8 bytes
    // of data. A size below 12 still writes a full head.
    if (size > 12) b.insert(b.end(), size - 12, fill);
    return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(ResidentTest, ItemsAreFoundByTagAndId) {
    // The items start at 0, 20 and 20 + 16 = 36, and the payload is 60 bytes long.
    const Bytes p = join({item("Cfrm", 20, 1, 0xA1), item("Ccel", 16, 1, 0xB1), item("Ccel", 24, 2, 0xB2)});
    const uint32_t n = static_cast<uint32_t>(p.size());
    EXPECT_EQ(chunk_find_by_id(p.data(), n, chunk_tag("Ccel"), 1), p.data() + 20);
    // The data search returns the address just past the head, 12 bytes beyond what
    // chunk_find_by_id gives.
    EXPECT_EQ(chunk_find_data_by_id(p.data(), n, chunk_tag("Ccel"), 2), p.data() + 36 + 12);
    EXPECT_EQ(chunk_item_size(p.data() + 36), 24u);
    EXPECT_EQ(chunk_find_by_id(p.data(), n, chunk_tag("Ccel"), 3), nullptr);
    EXPECT_EQ(chunk_find_by_id(p.data(), n, chunk_tag("Cxxx"), 1), nullptr);
    // Id 0 is never searched for data.
    const Bytes zero = item("Ccel", 12, 0, 0);
    EXPECT_NE(chunk_find_by_id(zero.data(), 12, chunk_tag("Ccel"), 0), nullptr);
    EXPECT_EQ(chunk_find_data_by_id(zero.data(), 12, chunk_tag("Ccel"), 0), nullptr);
    EXPECT_EQ(chunk_find_by_id(nullptr, 12, chunk_tag("Ccel"), 0), nullptr);
}

// A 12-byte item head that claims another size.
Bytes claims(uint32_t size) {
    Bytes b = item("Cfrm", 12, 1, 0);
    // Only the two low size bytes are rewritten, as the others are already 0 from size 12. For
    // 1000, which is 0x3E8, they become 0xE8 and 0x03.
    b[4] = static_cast<uint8_t>(size);
    b[5] = static_cast<uint8_t>(size >> 8);
    return b;
}

TEST_F(ResidentTest, ItemWalksStopAtSizesThatDoNotFit) {
    struct Case {
        const char* what;
        Bytes payload;
        // 0 stands for the whole payload; other values cut it short.
        uint32_t length;
    };
    const Bytes target = item("Ccel", 16, 5, 1);
    // A matching target follows every bad head, so a null result shows that the walk stopped.
    // Stepping on by a size of 0 would never leave the first item. In the last two cases the
    // target has 28 bytes before its end but only 27 or 20 are offered.
    const Case cases[] = {
        {"size below 12", join({claims(4), target}), 0},
        {"size 0", join({claims(0), target}), 0},
        {"size past the payload", join({claims(1000), target}), 0},
        {"target runs past the length", join({item("Cfrm", 12, 1, 0), target}), 12 + 15},
        {"a head cut short", join({item("Cfrm", 12, 1, 0), target}), 12 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t n = c.length ? c.length : static_cast<uint32_t>(c.payload.size());
        EXPECT_EQ(chunk_find_by_id(c.payload.data(), n, chunk_tag("Ccel"), 5), nullptr);
    }
    // The same two items at their full length are found, so the nulls above come from the sizes
    // and lengths alone.
    const Bytes ok = join({item("Cfrm", 12, 1, 0), target});
    EXPECT_NE(chunk_find_by_id(ok.data(), static_cast<uint32_t>(ok.size()), chunk_tag("Ccel"), 5), nullptr);
}

}  // namespace
