// The choice of the movie's display mode from the game's mode records.
#include <gtest/gtest.h>

#include <initializer_list>

#include "movieplayer/movie_shell.h"

namespace {

// Builds a mode table in which just the listed rows carry the movie flag, then checks which row
// movie_pick_mode() returns for a mode number, or -1 when none will do.
struct ModeList {
    ModeListEntry entries[MODE_LIST_ENTRIES] = {};
    explicit ModeList(std::initializer_list<int> movie) {
        for (int m : movie) entries[m].flags = MODE_FLAG_MOVIE;
    }
};

TEST(MovieMode, TheRemappedRowFirstThenDownwardsThenUpwardsFromZero) {
    const struct {
        const char* label;
        ModeList list;
        int32_t mode_num;
        int want;
    } cases[] = {
        {"2 maps to 4", ModeList{1, 4, 5, 7, 8}, 2, 4},
        {"2 without 4: down to 1", ModeList{1, 5, 7, 8}, 2, 1},
        {"2 without 4 and 1: up from 0", ModeList{5, 7, 8}, 2, 5},
        {"9 maps to 8", ModeList{1, 4, 5, 7, 8}, 9, 8},
        {"9 without 8: 7", ModeList{1, 4, 5, 7}, 9, 7},
        {"0 maps to 1", ModeList{1, 4}, 0, 1},
        {"6 maps to 5", ModeList{1, 4, 5}, 6, 5},
        {"a flag on a row that is not a movie mode", ModeList{0, 2, 3, 6, 9}, 9, -1},
        {"no movie mode", ModeList{}, 4, -1},
        {"below the table", ModeList{4, 7}, -1, 4},
        {"past the table", ModeList{7, 8}, 10, 7},
        {"far past the table", ModeList{8}, 0x7FFFFFFF, 8},
    };
    // A number outside the table skips the downward search: 10 with rows 7 and 8 flagged gives 7,
    // the first from 0 up. Flags on rows 0, 2, 3, 6 and 9 are ignored, so those rows alone give
    // -1.
    for (const auto& c : cases) EXPECT_EQ(movie_pick_mode(c.list.entries, c.mode_num), c.want) << c.label;
}

}  // namespace
