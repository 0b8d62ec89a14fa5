// When a mission its stream cannot bring to play is given up: before play
// (the stream ended without a player, did not open, or was cut short) and
// in play (records wait for a course position no player will reach).
#include "game/unplayed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/stream/stream.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/trace_capture.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

namespace {

constexpr int32_t AHEAD = 300;  // a dispatch time no course position of 0 reaches
const std::string ENDED_LINE =
    "bl-trace: stream: the record stream has ended and gives play no player: records held for a course position "
    "only a player can reach: 1";

class Unplayed : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        unplayed_reset();
        game_clock = 0;
    }
    void TearDown() override {
        death_ticks = end_fade_ticks = 0;
        end_countdown = 0;
        game_clock = 0;
        engine_fixture_teardown();
    }
    // Play begun on this stream, read as far as it goes.
    static void play(const std::vector<TestRecord>& records, bool end_tag = true) {
        fixture_open_stream(stream_bytes(records, end_tag));
        game_state = GAME_STATE_PLAYING;
        fixture_run_stream();
    }
};

TEST_F(Unplayed, PlayWhoseStreamHasEndedWithRecordsWaitingForAPlayerIsGivenUpAtOnce) {
    play({{"Cxyz", 0, 0, AHEAD}});
    ASSERT_TRUE(stream_reader_ended());
    TraceCapture trace;
    EXPECT_TRUE(unplayed_in_play());
    EXPECT_EQ(trace.lines(), std::vector<std::string>{ENDED_LINE});
}

// What still lets the mission go on: a player, an end under way, nothing
// waiting (a mission that plays until it is closed), a record due now.
TEST_F(Unplayed, PlayThatCanStillGoOnIsNotGivenUp) {
    struct Case {
        const char* label;
        void (*set)();
        std::vector<TestRecord> records;
    };
    const Case cases[] = {
        {"a player", [] { fixture_set_course_position(0); }, {{"Cxyz", 0, 0, AHEAD}}},
        {"the death", [] { death_ticks = 1; }, {{"Cxyz", 0, 0, AHEAD}}},
        {"the end fade", [] { end_fade_ticks = 1; }, {{"Cxyz", 0, 0, AHEAD}}},
        {"the end countdown", [] { end_countdown = 100; }, {{"Cxyz", 0, 0, AHEAD}}},
        {"nothing waits", [] {}, {{"Cxyz"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine_fixture_reset();
        unplayed_reset();
        death_ticks = end_fade_ticks = 0;
        end_countdown = 0;
        play(c.records);
        c.set();
        ASSERT_TRUE(stream_reader_ended());
        for (int frame = 0; frame < 3; ++frame, game_clock += NO_PLAYER_GRACE_TICKS) EXPECT_FALSE(unplayed_in_play());
    }
}

TEST_F(Unplayed, AStreamStillReadingIsGivenTheGraceToBringAPlayer) {
    // One record a pass at most: the reader is still busy with the rest.
    std::vector<TestRecord> records{{"Cxyz", 0, 0, AHEAD}};
    records.resize(50, TestRecord{"Cxyz"});
    fixture_open_stream(stream_bytes(records));
    game_state = GAME_STATE_PLAYING;
    for (int i = 0; i < 4; ++i) stream_dispatch(0);
    ASSERT_FALSE(stream_reader_ended());
    ASSERT_NE(stream_pending_head(), nullptr);
    EXPECT_FALSE(unplayed_in_play());
    game_clock += NO_PLAYER_GRACE_TICKS - 1;
    EXPECT_FALSE(unplayed_in_play());
    // A frame with a player starts the grace again.
    fixture_set_course_position(0);
    EXPECT_FALSE(unplayed_in_play());
    the_player = nullptr;
    game_clock += 1;
    EXPECT_FALSE(unplayed_in_play());
    game_clock += NO_PLAYER_GRACE_TICKS - 1;
    EXPECT_FALSE(unplayed_in_play());
    game_clock += 1;
    TraceCapture trace;
    EXPECT_TRUE(unplayed_in_play());
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"bl-trace: stream: the record stream gives play no player within 60 s of play: "
                                       "records held for a course position only a player can reach: 1"});
}

TEST_F(Unplayed, BeforePlayAStreamThatEndedWithoutAPlayerOrCouldNotBeReadIsGivenUp) {
    struct Case {
        const char* label;
        Bytes bytes;
        int state;        // as the loading and idle loops left it
        bool player;      // a "Cplr" was handled
        bool unplayable;  // given up
        bool traced;      // with a line of its own
    };
    const Bytes whole = stream_bytes({{"Cxyz"}});
    const Case cases[] = {
        {"2048 zero bytes", Bytes(2048), GAME_STATE_QUIT, false, true, true},
        {"ended without a player", whole, GAME_STATE_QUIT, false, true, true},
        {"ended with a player", whole, GAME_STATE_QUIT, true, false, false},
        {"cut short", Bytes(16), GAME_STATE_QUIT, true, true, false},
        {"play began", whole, GAME_STATE_PLAYING, false, false, false},
        {"completed before play", whole, GAME_STATE_COMPLETE, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine_fixture_reset();
        unplayed_reset();
        fixture_open_stream(c.bytes);
        fixture_run_stream();
        ASSERT_TRUE(stream_exhausted());
        if (c.player) fixture_set_course_position(0);
        game_state = c.state;
        TraceCapture trace;
        EXPECT_EQ(unplayed_at_start(), c.unplayable);
        const std::vector<std::string> lines = trace.lines();
        if (c.traced) {
            EXPECT_EQ(lines, std::vector<std::string>{"bl-trace: stream: the record stream ends before play and gives "
                                                      "play no player: the mission cannot start"});
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(Unplayed, AClosedLoadingIsNotAFailedStart) {
    fixture_open_stream(stream_bytes({{"Cxyz"}, {"Cxyz"}, {"Cxyz"}}));
    stream_dispatch(0);
    ASSERT_FALSE(stream_exhausted());
    game_state = GAME_STATE_QUIT;
    EXPECT_FALSE(unplayed_at_start());
}

}  // namespace
