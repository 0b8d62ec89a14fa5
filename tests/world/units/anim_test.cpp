// Frame counters: the modes and directions, the random start, the reverse
// form run by requests, and counts and periods that cannot step.
#include "world/units/anim.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/maths/rng.h"

namespace {

// The frames shown over n periods, starting with the current one, counted
// from a frame change.
std::vector<int32_t> frames(FrameSequence* s, int n) {
    // Resetting the time lines every caller up on the same phase: the first step brings it to
    // exactly one period, which is not yet enough, and each later step then passes the period
    // once, so a call yields one frame change.
    std::vector<int32_t> out{s->frame};
    s->time = 0;
    anim_step_sequence(s, s->period);  // the first change needs more than a period
    for (int i = 1; i < n; ++i) {
        anim_step_sequence(s, s->period);
        out.push_back(s->frame);
    }
    return out;
}

// A negative period asks for a backward run. With from_start false, a count of 3 or more starts on
// a random frame, so tests that expect exact frames keep the default.
FrameSequence made(int32_t period, int32_t mode, int32_t count = 4, bool from_start = true) {
    FrameSequence s;
    anim_init_sequence({period, mode}, &s, count, from_start);
    return s;
}

using Frames = std::vector<int32_t>;

TEST(Anim, TheFourFrameExamples) {
    FrameSequence loop = made(3, 0);
    EXPECT_EQ(frames(&loop, 10), (Frames{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
    FrameSequence back = made(-3, 0);
    EXPECT_EQ(back.period, 3);
    // From the start means frame 0 even for a backward loop, so the last frame is set by hand to
    // show the whole descent before the wrap from 0 to 3.
    back.frame = 3;
    EXPECT_EQ(frames(&back, 7), (Frames{3, 2, 1, 0, 3, 2, 1}));
    FrameSequence ping = made(2, 1);
    EXPECT_EQ(ping.mode, ANIM_PING_PONG);
    EXPECT_EQ(frames(&ping, 11), (Frames{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}));
    FrameSequence reverse;
    anim_init_reverse_sequence({5, 1}, &reverse, 4, true);
    EXPECT_EQ(frames(&reverse, 3), (Frames{0, 0, 0}));  // stopped until asked
    // The request sets the stopped sequence moving. It holds at frame 3 instead of looping, and
    // the opposite request then starts from that held frame.
    anim_set_sequence_mode(&reverse, ANIM_RUN_TO_LAST);
    EXPECT_EQ(frames(&reverse, 7), (Frames{0, 1, 2, 3, 3, 3, 3}));
    anim_set_sequence_mode(&reverse, ANIM_RUN_TO_FIRST);
    EXPECT_EQ(frames(&reverse, 7), (Frames{3, 2, 1, 0, 0, 0, 0}));
}

TEST(Anim, AFrameChangesAfterMoreThanAPeriodThenEveryPeriod) {
    FrameSequence s = made(4, 0);
    anim_step_sequence(&s, 4);
    EXPECT_EQ(s.frame, 0);
    anim_step_sequence(&s, 1);
    EXPECT_EQ(s.frame, 1);
    anim_step_sequence(&s, 3);
    EXPECT_EQ(s.frame, 1);
    anim_step_sequence(&s, 1);
    EXPECT_EQ(s.frame, 2);
    // The time stands at 1 here, so it becomes 10; taking off 4 twice leaves 2, and the two
    // changes go from frame 2 through 3 to 0.
    anim_step_sequence(&s, 9);  // several frames in one call
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.time, 2);
}

TEST(Anim, ABackwardPingPongFromFrameZeroTurnsAtOnce) {
    // The backward step begins with its end already at frame 0, so the first change must reverse
    // it to reach 1 rather than -1.
    FrameSequence four = made(-1, 1);
    EXPECT_EQ(frames(&four, 9), (Frames{0, 1, 2, 3, 2, 1, 0, 1, 2}));
    FrameSequence two = made(-1, 1, 2, false);  // fewer than 3 frames: from 0
    EXPECT_EQ(frames(&two, 5), (Frames{0, 1, 0, 1, 0}));
    // Asked back to frame 0 while it stands there, it bounces instead of
    // stepping off the end.
    FrameSequence asked = made(1, 1);
    anim_set_sequence_mode(&asked, ANIM_RUN_TO_FIRST);
    EXPECT_EQ(frames(&asked, 8), (Frames{0, 1, 2, 3, 2, 1, 0, 1}));
}

TEST(Anim, CountsBelowTwoNeverChangeFrame) {
    for (int32_t count : {0, 1}) {
        for (int32_t mode : {0, 1}) {
            for (int32_t period : {-5, 0, 1, 7}) {
                // Asking for a random start as well checks that these counts are caught before a
                // frame is picked from an empty range.
                FrameSequence s = made(period, mode, count, false);
                for (int i = 0; i < 50; ++i) anim_step_sequence(&s, 12);
                EXPECT_EQ(s.frame, 0) << count << " " << mode << " " << period;
            }
        }
    }
    FrameSequence cleared;
    anim_clear_sequence(&cleared);
    anim_step_sequence(&cleared, INT32_MAX);
    // The second step would overflow a signed 32-bit time, as nothing is taken off while no frame
    // can change.
    anim_step_sequence(&cleared, INT32_MAX);
    EXPECT_EQ(cleared.frame, 0);
    EXPECT_EQ(cleared.time, INT32_MAX);  // held, not wrapped
}

TEST(Anim, PeriodsOfZeroAndTheMostNegativeCountAsOne) {
    for (int32_t period : {0, INT32_MIN}) {
        FrameSequence s = made(period, 0);
        EXPECT_EQ(s.period, 1) << period;
        // With a period of 1, a time of 3 drops to 2 and then to 1, where it is no longer more
        // than a period.
        anim_step_sequence(&s, 3);
        EXPECT_EQ(s.time, 1);
        FrameSequence r;
        anim_init_reverse_sequence({period, 0}, &r, 4, false);
        EXPECT_EQ(r.period, 1);
    }
    // The period's sign still runs it backwards.
    FrameSequence s = made(INT32_MIN, 0);
    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(s.end, 0);
    // One above the minimum is the most negative period whose positive value still fits in
    // int32_t, so it is negated as usual.
    EXPECT_EQ(made(INT32_MIN + 1, 0).period, INT32_MAX);
}

TEST(Anim, RandomStartsNeverPickTheLastFrame) {
    rng_seed(12345);
    std::vector<int> seen(6, 0);
    for (int i = 0; i < 600; ++i) {
        FrameSequence s = made(1, 0, 6, false);
        // These must be fatal checks, because the frame indexes the tally below.
        ASSERT_GE(s.frame, 0);
        ASSERT_LE(s.frame, 4);
        ++seen[static_cast<size_t>(s.frame)];
    }
    for (int f = 0; f <= 4; ++f) EXPECT_GT(seen[static_cast<size_t>(f)], 0) << f;
    rng_seed(777);
    const int32_t draw = rng_next();
    rng_seed(777);
    // The draw is reduced modulo the count less one, here 5, which is why frame 5 cannot come up.
    EXPECT_EQ(made(1, 0, 6, false).frame, draw % 5);
    // From the start, or with fewer than 3 frames: frame 0, and no number drawn.
    rng_seed(777);
    EXPECT_EQ(made(1, 0, 6, true).frame, 0);
    EXPECT_EQ(made(1, 0, 2, false).frame, 0);
    // Getting the same first number proves that neither call above moved the generator on.
    EXPECT_EQ(rng_next(), draw);
}

TEST(Anim, AStopAtEndSequenceStaysAtItsEnd) {
    FrameSequence s;
    anim_init_reverse_sequence({2, 0}, &s, 5, false);
    // Without from_start the reverse form begins on its last frame, 5 - 1 = 4, with its end at 0
    // and no step until a request comes.
    EXPECT_EQ(s.frame, 4);
    EXPECT_EQ(s.end, 0);
    EXPECT_EQ(s.step, 0);
    anim_set_sequence_mode(&s, ANIM_RUN_TO_FIRST);
    for (int i = 0; i < 1000; ++i) anim_step_sequence(&s, 12);
    EXPECT_EQ(s.frame, 0);
    // Turning back swaps the end for the opposite one and points the step at it, even after the
    // sequence has come to rest.
    anim_set_sequence_mode(&s, ANIM_TURN_BACK);
    EXPECT_EQ(s.end, 4);
    EXPECT_EQ(s.step, 1);
    for (int i = 0; i < 1000; ++i) anim_step_sequence(&s, 12);
    EXPECT_EQ(s.frame, 4);
}

TEST(Anim, RequestsChangeOnlyTheEndAndTheStep) {
    FrameSequence s = made(3, 1);
    // Seven ticks at a period of 3 make two changes and leave a time of 1, so the frame and time
    // compared below are not just their starting values.
    anim_step_sequence(&s, 7);
    const FrameSequence before = s;
    // Values that are not known requests must leave the direction alone.
    for (int32_t request : {-1, 3, 100}) {
        anim_set_sequence_mode(&s, request);
        EXPECT_EQ(s.end, before.end);
        EXPECT_EQ(s.step, before.step);
    }
    anim_set_sequence_mode(&s, ANIM_TURN_BACK);
    EXPECT_EQ(s.end, 0);
    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(s.frame, before.frame);
    EXPECT_EQ(s.mode, ANIM_PING_PONG);
    EXPECT_EQ(s.time, before.time);
}

TEST(Anim, AShortSequenceOnlyChoosesItsStart) {
    FrameSequenceShort s;
    anim_init_short_sequence({-6, 2}, &s, 4, true);
    EXPECT_EQ(s.mode, ANIM_PING_PONG);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.count, 4);
    // The short form stores the period with its sign, where the full form keeps the size and turns
    // the sign into a step. Mode 2 also reads as ping-pong.
    EXPECT_EQ(s.period, -6);
    anim_clear_short_sequence(&s);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.period, 0);
}

}  // namespace
