/*
 * Checks that native_alloc hands out zeroed, aligned memory outside the arena and keeps the total
 * within a budget derived from the selected build. Each test compares the held views and bytes
 * with counts read at its start, then gives its views back so the counts return to them.
 */
#include "engine/memory/native.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "engine/build/build_settings.h"
#include "engine/memory/heap.h"

namespace {

class NativeTest : public ::testing::Test {
protected:
    void SetUp() override {
        build_select_index(0);
        heap_reset();
    }
    void TearDown() override { build_select_index(0); }
    // Reads build at the time of the call, so the result follows the last build_select_index.
    static uint64_t budget() { return NATIVE_ARENA_MULTIPLE * build->arena_bytes; }
};

TEST_F(NativeTest, ViewsAreZeroedAlignedAndTakeNoArenaBlock) {
    const int views = native_views_held();
    const uint64_t bytes = native_bytes_held();
    auto* a = static_cast<uint8_t*>(native_alloc(3));
    auto* b = static_cast<uint8_t*>(native_alloc(40));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(native_views_held(), views + 2);
    // 3 + 40 = 43: the count adds the sizes asked for, without any rounding for alignment.
    EXPECT_EQ(native_bytes_held(), bytes + 43);
    for (int i = 0; i < heap_descriptor_count(); ++i) EXPECT_NE(heap_table[i].state, HEAP_ALLOCATED) << i;
    native_free(a);
    EXPECT_EQ(native_views_held(), views + 1);
    EXPECT_EQ(native_bytes_held(), bytes + 40);
    native_free(b);
    EXPECT_EQ(native_views_held(), views);
    EXPECT_EQ(native_bytes_held(), bytes);
}

// Views together stay within the budget; what was given back is room again.
TEST_F(NativeTest, TheBudgetHoldsAcrossViews) {
    // Leaves the last build selected; TearDown goes back to build 0.
    for (int b = 0; b < BUILD_COUNT; ++b) {
        build_select_index(b);
        heap_reset();
        SCOPED_TRACE(build->program_name);
        const uint64_t held = native_bytes_held();
        EXPECT_EQ(native_alloc(0), nullptr);
        EXPECT_EQ(native_alloc(budget() + 1), nullptr);
        void* half = native_alloc(budget() / 2);
        ASSERT_NE(half, nullptr);
        // Fills the budget to the last byte, allowing for what was held before. Subtracting
        // budget() / 2 instead of halving twice keeps the sum exact for an odd budget, and the
        // next single byte must then be refused.
        void* rest = native_alloc(budget() - budget() / 2 - held);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(native_alloc(1), nullptr);
        native_free(rest);
        void* one = native_alloc(1);
        EXPECT_NE(one, nullptr);
        native_free(one);
        native_free(half);
        EXPECT_EQ(native_bytes_held(), held);
    }
}

// As with the arena, an address that is no view held does nothing.
TEST_F(NativeTest, UnknownAddressesDoNothing) {
    const int views = native_views_held();
    void* a = native_alloc(16);
    int on_stack = 0;
    native_free(nullptr);
    native_free(&on_stack);
    // An address inside a view is not its start, so it must not free the view.
    native_free(static_cast<uint8_t*>(a) + 8);
    EXPECT_EQ(native_views_held(), views + 1);
    native_free(a);
    native_free(a);  // given back already
    EXPECT_EQ(native_views_held(), views);
}

}  // namespace
