/*
 * Checks the arena allocator, the fixed pools built on it and the mem layer that chooses between
 * them, by comparing returned pointers with the allocator's own descriptor table. The fixture
 * starts every test with build 0 and an empty arena, and its helpers turn a pointer into an arena
 * offset and then into a table index. Tests allocate and free in a chosen order, because results
 * depend on both arena order and table order, and many end by checking that the blocks still cover
 * the arena.
 */
#include "engine/memory/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/memory/mem.h"
#include "engine/memory/pool.h"
#include "engine/stream/record.h"

// The arena hands out 8-byte granules (native records hold pointers), so
// the 32-bit program's 4-byte cases appear here with every size doubled.
namespace {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The build comes before the reset because the arena's size and descriptor count follow
        // the selected build. A pool pointer left by an earlier test would point into the arena
        // being cleared, so it is dropped here.
        build_select_index(0);
        object_pool = nullptr;
        heap_reset();
    }
    // Some tests select other builds, and the selection is global: it would carry over into
    // whatever runs next in the process.
    void TearDown() override { build_select_index(0); }

    static uint32_t offset(const void* p) {
        return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - heap_arena_start());
    }

    // Searches by start address over allocated and free blocks alike, so a freed block is still
    // found unless a merge has absorbed it. An address inside a block gives -1. Callers index the
    // table with the result directly, so they pass block starts.
    static int descriptor_of(const void* p) {
        for (int i = 0; i < heap_descriptor_count(); ++i) {
            if (heap_table[i].state != HEAP_UNUSED && heap_table[i].address == offset(p)) return i;
        }
        return -1;
    }

    // Allocated and free descriptors cover the arena exactly, no overlap.
    static void expect_tiling() {
        std::vector<HeapDescriptor> used;
        for (int i = 0; i < heap_descriptor_count(); ++i) {
            if (heap_table[i].state != HEAP_UNUSED) used.push_back(heap_table[i]);
        }
        // Table order need not be arena order, so a copy is sorted by address before the walk.
        std::sort(used.begin(), used.end(), [](auto& a, auto& b) { return a.address < b.address; });
        uint32_t at = 0;
        for (const HeapDescriptor& d : used) {
            // The previous block ended at this offset: a larger address means a gap, a smaller one
            // an overlap. A failed ASSERT leaves this helper only; the calling test runs on.
            ASSERT_EQ(d.address, at);
            // A block of size 0 would leave the running offset unchanged and slip through the
            // address check.
            ASSERT_GT(d.size, 0u);
            at += d.size;
        }
        ASSERT_EQ(at, heap_arena_bytes());
    }
};

TEST_F(HeapTest, SizesRoundToTheGranuleAndZeroGivesNone) {
    EXPECT_EQ(heap_alloc(0), nullptr);
    void* a = heap_alloc(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap_table[descriptor_of(a)].size, HEAP_GRANULE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // 9 bytes take two granules, 16 bytes, and start at 8, right behind the single granule of the
    // first block.
    void* b = heap_alloc(9);
    EXPECT_EQ(heap_table[descriptor_of(b)].size, 16u);
    EXPECT_EQ(offset(b), 8u);
    EXPECT_EQ(heap_alloc(heap_arena_bytes() + 1), nullptr);
    // Rounding UINT32_MAX up to a multiple of 8 in 32 bits would wrap to 0, so this pins that a
    // huge request does not come out as a tiny block.
    EXPECT_EQ(heap_alloc(UINT32_MAX), nullptr);
}

TEST_F(HeapTest, ExactFitComesFirstAndASplitLeavesTheRestInTheSpare) {
    // Free blocks of 32, 16 and 16 bytes in table order, each fenced by an
    // allocated block so nothing merges.
    void* f32 = heap_alloc(32);
    void* fence1 = heap_alloc(8);
    void* f16a = heap_alloc(16);
    void* fence2 = heap_alloc(8);
    void* f16b = heap_alloc(16);
    void* fence3 = heap_alloc(8);
    ASSERT_TRUE(f32 && fence1 && f16a && fence2 && f16b && fence3);
    heap_free(f32);
    heap_free(f16a);
    heap_free(f16b);

    // Taking the first block that is large enough would split the 32-byte one, which is earlier in
    // the table. The exact fit wins, and of the two exact fits the first.
    EXPECT_EQ(heap_alloc(16), f16a);
    // Looked up before the next allocation, because the split there uses up this descriptor.
    const int first_unused = [] {
        for (int i = 0; i < heap_descriptor_count(); ++i) {
            if (heap_table[i].state == HEAP_UNUSED) return i;
        }
        return -1;
    }();
    // No free block is exactly 24 bytes, so the 32-byte one is split: 24 bytes go out and 8 remain
    // at its offset plus 24.
    void* p24 = heap_alloc(24);
    EXPECT_EQ(p24, f32);
    EXPECT_EQ(heap_table[first_unused].state, HEAP_FREE);
    EXPECT_EQ(heap_table[first_unused].size, 8u);
    EXPECT_EQ(heap_table[first_unused].address, offset(f32) + 24);
    expect_tiling();
}

TEST_F(HeapTest, MergingLooksForwardInOneWalkOnly) {
    // A, B, C in arena order; then a tail block so C is not merged with the rest.
    void* a = heap_alloc(16);
    void* b = heap_alloc(16);
    void* c = heap_alloc(16);
    void* tail = heap_alloc(16);
    ASSERT_TRUE(a && b && c && tail);
    // The indices are taken while both blocks exist: once B has absorbed C, a search for C's
    // address would give -1.
    const int ib = descriptor_of(b);
    const int ic = descriptor_of(c);
    ASSERT_LT(ib, ic);
    heap_free(b);
    heap_free(c);  // C merges into nothing before it: B and C lie side by side
    EXPECT_EQ(heap_table[ib].state, HEAP_FREE);
    EXPECT_EQ(heap_table[ib].size, 16u);
    heap_merge_following(ib);  // the forward merge of B does take C now
    EXPECT_EQ(heap_table[ib].size, 32u);
    EXPECT_EQ(heap_table[ic].state, HEAP_UNUSED);
    expect_tiling();
}

// The merge passes through the table once. With B before C, A grows from 16 to 32 by B and then to
// 48 by C. With C first, C starts at 32 while A still ends at 16, so it is passed over; B then
// joins and A stops at 32.
TEST_F(HeapTest, FreeingAMergesFollowersOnlyInTableOrder) {
    for (bool c_after_b : {true, false}) {
        SCOPED_TRACE(c_after_b);
        heap_reset();
        // Lay out A | B | C | tail, with C's descriptor before B's when asked.
        void* a = heap_alloc(16);
        void* bc = heap_alloc(32);
        void* tail = heap_alloc(16);
        ASSERT_TRUE(a && bc && tail);
        heap_free(bc);
        // The freed 32-byte block is split into B then C: C takes the spare.
        void* b = heap_alloc(16);
        void* c = heap_alloc(16);
        ASSERT_EQ(offset(c), offset(b) + 16);
        int ib = descriptor_of(b);
        int ic = descriptor_of(c);
        if ((ic > ib) != c_after_b) {
            // Swapping whole descriptors changes the table order but not the arena, so lookups by
            // address still work.
            std::swap(heap_table[ib], heap_table[ic]);
            std::swap(ib, ic);
        }
        // B is freed while C is still allocated, and freeing C does not reach back to B, so the
        // two are still separate when A is freed.
        heap_free(b);
        heap_free(c);
        heap_free(a);
        const int ia = descriptor_of(a);
        EXPECT_EQ(heap_table[ia].size, c_after_b ? 48u : 32u);
        expect_tiling();
    }
}

TEST_F(HeapTest, NoSpareDescriptorMeansNoBlockEvenForAnExactFit) {
    std::vector<void*> blocks;
    while (void* p = heap_alloc(8)) blocks.push_back(p);
    // Every descriptor is used: the last one holds the rest of the arena.
    EXPECT_EQ(static_cast<int>(blocks.size()), heap_descriptor_count() - 1);
    // Both neighbours are allocated, so nothing merges and the descriptor becomes free, not
    // unused. The 4-byte request below rounds up to the same 8 bytes.
    heap_free(blocks[3]);  // an 8-byte free block, and still no unused descriptor
    EXPECT_EQ(heap_alloc(8), nullptr);
    EXPECT_EQ(heap_alloc(4), nullptr);
}

TEST_F(HeapTest, FreeingWhatIsNoBlockDoesNothing) {
    void* a = heap_alloc(64);
    const HeapDescriptor before = heap_table[descriptor_of(a)];
    // None of these three addresses starts an allocated block: null, 8 bytes into the block, and a
    // local variable outside the arena.
    heap_free(nullptr);
    heap_free(static_cast<uint8_t*>(a) + 8);
    int outside = 0;
    heap_free(&outside);
    const HeapDescriptor after = heap_table[descriptor_of(a)];
    EXPECT_EQ(after.state, HEAP_ALLOCATED);
    EXPECT_EQ(after.size, before.size);
    heap_free(a);
    heap_free(a);  // a second free of the same address finds no allocated block
    expect_tiling();
}

TEST_F(HeapTest, DescriptorCountAndArenaFollowTheBuild) {
    for (int i = 0; i < BUILD_COUNT; ++i) {
        build_select_index(i);
        heap_reset();
        EXPECT_EQ(heap_descriptor_count(), build->heap_descriptors);
        EXPECT_EQ(heap_arena_bytes(), build->arena_bytes);
        EXPECT_LE(build->arena_bytes, ARENA_BYTES_MAX);
    }
}

// Descriptors tile the arena after any sequence of allocations and frees.
TEST_F(HeapTest, SeededRandomSequencesKeepTheArenaTiled) {
    for (uint32_t seed : {1u, 7u, 1234u, 99991u}) {
        SCOPED_TRACE(seed);
        build_select_index(seed % BUILD_COUNT);
        heap_reset();
        std::mt19937 rng(seed);
        std::vector<void*> live;
        for (int step = 0; step < 4000; ++step) {
            // About two steps in three allocate, as does any step with nothing live. Roughly a
            // quarter of the sizes range up to 199999 and the others stay below 300, so large and
            // small holes mix.
            if (live.empty() || rng() % 3 != 0) {
                const uint32_t size = rng() % 4 == 0 ? rng() % 200000 : rng() % 300;
                // Null is an accepted result here: the size may be 0, or no block or descriptor
                // may be left.
                if (void* p = heap_alloc(size)) {
                    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
                    live.push_back(p);
                }
            } else {
                const size_t k = rng() % live.size();
                heap_free(live[k]);
                live.erase(live.begin() + static_cast<long>(k));
            }
            if (step % 97 == 0) expect_tiling();
        }
        expect_tiling();
    }
}

TEST_F(HeapTest, APoolHandsOutItsSlotsFromTheLastDown) {
    FixedPool* pool = pool_create(3, 10);
    ASSERT_NE(pool, nullptr);
    // An item of 10 bytes is rounded up to 16 and the link is added to that, while item_size keeps
    // the 10 that was asked for.
    const uint32_t stride = 16 + POOL_LINK_BYTES;
    EXPECT_EQ(pool_stride(10), stride);
    EXPECT_EQ(heap_table[descriptor_of(pool)].size, sizeof(FixedPool) + 3 * stride);
    EXPECT_EQ(pool->capacity, 3);
    EXPECT_EQ(pool->item_size, 10);
    uint8_t* first = pool_first_item(pool);
    void* i2 = pool_alloc(pool);
    void* i1 = pool_alloc(pool);
    void* i0 = pool_alloc(pool);
    EXPECT_EQ(i2, first + 2 * stride);
    EXPECT_EQ(i1, first + stride);
    EXPECT_EQ(i0, first);
    EXPECT_EQ(pool_alloc(pool), nullptr);
    EXPECT_EQ(pool->free_count, 0);
    pool_free(pool, i1);
    EXPECT_EQ(pool->free_count, 1);
    EXPECT_EQ(pool_alloc(pool), i1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(i1) % 8, 0u);
    // The pool is one arena block, so it goes back whole although all three slots are handed out.
    // It then merges with the rest, leaving descriptor 0 to cover the arena.
    pool_destroy(pool);
    expect_tiling();
    EXPECT_EQ(heap_table[0].state, HEAP_FREE);
    EXPECT_EQ(heap_table[0].size, heap_arena_bytes());
}

TEST_F(HeapTest, APoolTheArenaCannotHoldIsNone) {
    EXPECT_EQ(pool_create(1 << 20, 1024), nullptr);
    EXPECT_EQ(pool_create(-1, 16), nullptr);
    // The product is near 2^63, far beyond 32 bits; a wrapped size must not pass for a small one.
    EXPECT_EQ(pool_create(INT32_MAX, UINT32_MAX), nullptr);
}

TEST_F(HeapTest, MemRoutesObjectsToThePoolAndTheRestToTheArena) {
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
    ASSERT_NE(object_pool, nullptr);
    EXPECT_EQ(offset(object_pool), 0u);  // created first: the arena's first block

    void* obj = mem_alloc(OBJECT_POOL_ITEM_BYTES, MEM_MODE_OBJECT);
    void* block = mem_alloc(100, MEM_MODE_ARENA);
    void* mode1 = mem_alloc(100, 1);
    void* mode2 = mem_alloc(100, 2);
    ASSERT_TRUE(obj && block && mode1 && mode2);
    EXPECT_EQ(object_pool->free_count, 149);
    EXPECT_EQ(mem_alloc(100, 4), nullptr);
    EXPECT_EQ(mem_alloc(100, -1), nullptr);
    EXPECT_EQ(mem_alloc(0, MEM_MODE_ARENA), nullptr);
    EXPECT_EQ(mem_alloc(0, MEM_MODE_OBJECT), nullptr);
    // One byte more than a slot holds gives null; the request does not fall back to the arena.
    EXPECT_EQ(mem_alloc(OBJECT_POOL_ITEM_BYTES + 1, MEM_MODE_OBJECT), nullptr);

    // No mode is passed to mem_free, so the address alone has to decide between pool and arena.
    mem_free(obj);
    EXPECT_EQ(object_pool->free_count, 150);
    const int ib = descriptor_of(block);
    mem_free(block);
    EXPECT_EQ(heap_table[ib].state, HEAP_FREE);
    mem_free(nullptr);

    // A 64-byte request takes a whole slot, so the loop ends at the pool's capacity of 150 and not
    // at a number of bytes.
    std::vector<void*> objects;
    while (void* p = mem_alloc(64, MEM_MODE_OBJECT)) objects.push_back(p);
    EXPECT_EQ(objects.size(), 150u);
    for (void* p : objects) mem_free(p);
    EXPECT_EQ(object_pool->free_count, 150);

    mem_free(mode1);
    mem_free(mode2);
    mem_free_object_pool();
    EXPECT_EQ(object_pool, nullptr);
    EXPECT_EQ(mem_alloc(64, MEM_MODE_OBJECT), nullptr);
    expect_tiling();
}

// The figures build_settings.cpp gives for the arena's native growth.
TEST_F(HeapTest, NativeGrowthStaysWithinTheDocumentedFigures) {
    // An exact figure: a change to the pool's header, link or rounding shows up here.
    EXPECT_EQ(pool_block_bytes(150, OBJECT_POOL_ITEM_BYTES), 154832u);
    EXPECT_LE(sizeof(StreamRecord), 120u);
    for (int i = 0; i < BUILD_COUNT; ++i) {
        EXPECT_EQ(BUILD_TABLE[i].arena_bytes, 2 * BUILD_TABLE[i].arena_bytes_original);
    }
}

}  // namespace
