// Object paths: binding, the walk along segments and round the laps, the
// counter, the end point, and records that are no path.
#include "world/units/objpath.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "tests/world/units/path_fixture.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// The walk as written, one segment at a time, to hold the follower to.
struct ReferenceWalk {
    // At least one length must be positive and none negative: advance returns only once a segment
    // takes up what is left of d, and a negative length would add to it.
    std::vector<TestSegment> segments;
    Fixed length = 0, covered = 0;
    Vec3 direction{0, 0, ONE};
    size_t next = 0;
    int32_t counter = 0;

    // Splits d at the segment ends. On the example path with d = 4.0, the first pass covers 0 and
    // loads the z segment, the second covers its 2.0 and loads the x segment, and the third covers
    // the last 2.0 there, leaving counter at 2.
    void advance(Vec3* p, Fixed d) {
        if (d <= 0) return;
        for (;;) {
            // The sum is taken in 64 bits because a step of 0x7FFFFFFF on top of covered does not
            // fit in 32. A sum equal to length keeps the whole of d on this segment.
            const Fixed part = int64_t{covered} + d > length ? length - covered : d;
            const Fixed rest = d - part;
            covered += part;
            // The product is formed for each part, not for the whole distance, because the low
            // bits lost in a fixed-point product depend on where the walk is split.
            p->x = wrap_add(p->x, fix_mul(part, direction.x));
            p->z = wrap_add(p->z, fix_mul(part, direction.z));
            if (rest <= 0) return;
            const TestSegment& s = segments[next];
            direction = {s.x, 0, s.z};
            length = s.length;
            covered = 0;
            ++counter;
            next = (next + 1) % segments.size();
            d = rest;
        }
    }
};

class ObjPath : public ::testing::Test {
protected:
    void SetUp() override { engine_fixture_reset(); }
    void TearDown() override { engine_fixture_teardown(); }

    // Ids rise with each call so that no record meets a twin in the resident list;
    // objpath_chunk_load frees such a newcomer, and the pointer returned here would then be dead.
    StreamRecord* path(const std::vector<TestSegment>& segments, std::optional<int32_t> count = std::nullopt) {
        StreamRecord* r = path_record(++id, caph_payload(segments, count));
        objpath_chunk_load(r);
        return r;
    }
    int32_t id = 0;
};

const std::vector<TestSegment> EXAMPLE = {{ONE, 0, 2 * ONE}, {0, ONE, 3 * ONE}};

TEST_F(ObjPath, TheExamplePathMovesTwoAlongZThenTwoAlongX) {
    PathFollower f;
    objpath_init(&f, path(EXAMPLE));
    Vec3 p{0, 7, 0};
    int32_t counter = 0;
    objpath_advance(&f, &p, 4 * ONE, &counter);
    EXPECT_EQ(p.x, 2 * ONE);
    EXPECT_EQ(p.y, 7);
    EXPECT_EQ(p.z, 2 * ONE);
    EXPECT_EQ(counter, 2);
    PathPoint end;
    objpath_end_point(f.path, {0, 0}, &end);
    EXPECT_EQ(end.z, 2 * ONE);
    EXPECT_EQ(end.x, 3 * ONE);
    // The end point is the start plus each segment's direction times its length. PathPoint is
    // written z first, so 1.0 + 2.0 gives z 3.0 and -1.0 + 3.0 gives x 2.0.
    objpath_end_point(f.path, {ONE, -ONE}, &end);
    EXPECT_EQ(end.z, 3 * ONE);
    EXPECT_EQ(end.x, 2 * ONE);
}

TEST_F(ObjPath, BindingStartsBeforeTheFirstSegmentHeadingAlongZ) {
    PathFollower f;
    // The garbage fill makes a field that objpath_init leaves unset show up in the checks below.
    std::memset(&f, 0x5A, sizeof f);
    StreamRecord* r = path(EXAMPLE);
    objpath_init(&f, r);
    EXPECT_EQ(f.path, r);
    EXPECT_EQ(f.segment_length, 0);
    EXPECT_EQ(f.covered, 0);
    EXPECT_EQ(f.taken, 0);
    EXPECT_EQ(f.segment_count, 2);
    EXPECT_EQ(f.next_segment, f.first_segment);
    EXPECT_EQ(f.direction.x, 0);
    EXPECT_EQ(f.direction.y, 0);
    EXPECT_EQ(f.direction.z, ONE);
    // The first advance loads the first segment and counts it, however short.
    Vec3 p{};
    int32_t counter = 0;
    objpath_advance(&f, &p, 1, &counter);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(f.taken, 1);
    EXPECT_EQ(f.covered, 1);
    EXPECT_EQ(p.z, 1);
}

TEST_F(ObjPath, NoDistanceAndNoPathChangeNothing) {
    PathFollower f;
    objpath_init(&f, path(EXAMPLE));
    Vec3 p{3, 4, 5};
    // A null counter is accepted. This step puts the follower inside the first segment, so the
    // comparisons below are made on a walk already under way.
    objpath_advance(&f, &p, ONE, nullptr);
    const PathFollower before = f;
    const Vec3 at = p;
    int32_t counter = 0;
    for (Fixed d : {0, -1, -ONE, INT32_MIN}) {
        objpath_advance(&f, &p, d, &counter);
        EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << d;
        EXPECT_EQ(p.x, at.x);
        EXPECT_EQ(p.z, at.z);
    }
    EXPECT_EQ(counter, 0);
    PathFollower none;
    objpath_init(&none, nullptr);
    Vec3 q{1, 2, 3};
    objpath_advance(&none, &q, 100 * ONE, &counter);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.z, 3);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(none.direction.z, ONE);
}

TEST_F(ObjPath, APositionAtASegmentsEndStaysOnItUntilMoreDistanceComes) {
    PathFollower f;
    objpath_init(&f, path(EXAMPLE));
    Vec3 p{};
    int32_t counter = 0;
    objpath_advance(&f, &p, 2 * ONE, &counter);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(f.covered, 2 * ONE);
    EXPECT_EQ(f.direction.z, ONE);
    objpath_advance(&f, &p, 1, &counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(f.direction.x, ONE);
}

TEST_F(ObjPath, AfterTheLastSegmentTheFirstFollowsAgain) {
    PathFollower f;
    objpath_init(&f, path(EXAMPLE));
    Vec3 p{};
    int32_t counter = 0;
    objpath_advance(&f, &p, 6 * ONE, &counter);  // one lap (5.0) and 1.0 on
    EXPECT_EQ(counter, 3);
    // taken is an index that wraps with the lap, while counter keeps rising: the walk loaded 2.0
    // of z, 3.0 of x and then z again for 1.0, so three were counted but taken is back at 1.
    EXPECT_EQ(f.taken, 1);
    EXPECT_EQ(p.x, 3 * ONE);
    EXPECT_EQ(p.z, 3 * ONE);
}

TEST_F(ObjPath, LongWalksMatchTheWalkOneSegmentAtATime) {
    const std::vector<TestSegment> segments = {
        {0x8000, 0x3000, 0x1234}, {-0x9000, 0x10000, 0x20001}, {0x7, -0x12345, 0}, {0x13579, 0x2468, 0x777}};
    // The steps 1 and 0x1233 together end exactly on the first segment's 0x1234. One lap is
    // 0x219AC long, so the step of 0x7FFFFFFF goes round over 15,000 times and a rounding that
    // differs from the reference would add up.
    const Fixed steps[] = {1, 0x1233, 0x1234, 0x1235, 0x20001, 0x5A5A5, 0x7FFFF, 0x3456789, 0x7FFFFFFF, 0x10000};
    PathFollower f;
    objpath_init(&f, path(segments));
    ReferenceWalk ref{segments};
    Vec3 p{0x100, 0, -0x200}, q = p;
    int32_t counter = 0;
    for (Fixed d : steps) {
        objpath_advance(&f, &p, d, &counter);
        ref.advance(&q, d);
        ASSERT_EQ(p.x, q.x) << d;
        ASSERT_EQ(p.z, q.z) << d;
        ASSERT_EQ(counter, ref.counter) << d;
        ASSERT_EQ(f.covered, ref.covered) << d;
        ASSERT_EQ(f.segment_length, ref.length) << d;
        ASSERT_EQ(f.taken, static_cast<int32_t>(ref.next)) << d;
    }
}

TEST_F(ObjPath, SegmentsLieAtAnyByteOffset) {
    // The lead bytes sit in an item before the header and shift what follows, so the segment words
    // cannot be counted on to be aligned. A lead of 0 writes no such item.
    for (uint32_t lead : {0u, 1u, 2u, 3u}) {
        StreamRecord* r = path_record(++id, caph_payload(EXAMPLE, std::nullopt, lead));
        objpath_chunk_load(r);
        PathFollower f;
        objpath_init(&f, r);
        Vec3 p{};
        objpath_advance(&f, &p, 4 * ONE, nullptr);
        EXPECT_EQ(p.x, 2 * ONE) << lead;
        EXPECT_EQ(p.z, 2 * ONE) << lead;
    }
}

struct Broken {
    const char* what;
    Bytes payload;
};

TEST_F(ObjPath, RecordsThatAreNoPathNeverMoveAndEndAtTheStart) {
    const Bytes good = caph_payload(EXAMPLE);
    Bytes no_header = item_bytes("aAPH", 1, Bytes(24, 1));
    Bytes no_segments = item_bytes("tAPH", 1, Bytes(12, 0));
    // Eleven bytes: the low byte of a count of 2 is there, but the third word is not complete, so
    // the header is refused even though good segments follow it.
    Bytes short_header = item_bytes("tAPH", 1, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0});
    const Bytes a = item_bytes("aAPH", 1, Bytes(24, 1));
    short_header.insert(short_header.end(), a.begin(), a.end());
    Bytes cut = good;
    cut.resize(cut.size() - 1);  // "aAPH" runs past the payload
    const Broken cases[] = {
        {"no tAPH", no_header},
        {"no aAPH", no_segments},
        {"tAPH under 12 bytes", short_header},
        {"count 0", caph_payload(EXAMPLE, 0)},
        {"count -1", caph_payload(EXAMPLE, -1)},
        {"count INT_MIN", caph_payload(EXAMPLE, INT32_MIN)},
        {"no segments held", caph_payload({}, 3)},
        {"cut short", cut},
        {"empty payload", {}},
    };
    for (const Broken& c : cases) {
        StreamRecord* r = path_record(++id, c.payload);
        objpath_chunk_load(r);
        PathFollower f;
        objpath_init(&f, r);
        // The null path is what then keeps objpath_advance from moving or counting.
        // objpath_end_point is given the record itself, so it has to turn the bad record down on
        // its own and hand back the start.
        EXPECT_EQ(f.path, nullptr) << c.what;
        EXPECT_EQ(objpath_segment_count(r), 0) << c.what;
        Vec3 p{5, 6, 7};
        int32_t counter = 0;
        objpath_advance(&f, &p, 10 * ONE, &counter);
        EXPECT_EQ(p.x, 5) << c.what;
        EXPECT_EQ(p.z, 7) << c.what;
        EXPECT_EQ(counter, 0) << c.what;
        PathPoint end;
        objpath_end_point(r, {ONE, 2 * ONE}, &end);
        EXPECT_EQ(end.z, ONE) << c.what;
        EXPECT_EQ(end.x, 2 * ONE) << c.what;
    }
    PathPoint end;
    objpath_end_point(nullptr, {3, 4}, &end);
    EXPECT_EQ(end.z, 3);
    EXPECT_EQ(end.x, 4);
}

TEST_F(ObjPath, TheCountIsWhatBothTheHeaderAndTheSegmentsHold) {
    StreamRecord* more = path(EXAMPLE, 5);  // the header claims more than there are
    EXPECT_EQ(objpath_segment_count(more), 2);
    StreamRecord* fewer = path(EXAMPLE, 1);
    EXPECT_EQ(objpath_segment_count(fewer), 1);
    PathFollower f;
    objpath_init(&f, fewer);
    Vec3 p{};
    int32_t counter = 0;
    objpath_advance(&f, &p, 5 * ONE, &counter);  // laps of the first segment only
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.z, 5 * ONE);
    // 5.0 over a lap of 2.0 is 2.0 + 2.0 + 1.0, so the same segment is loaded three times.
    EXPECT_EQ(counter, 3);
    PathPoint end;
    objpath_end_point(fewer, {0, 0}, &end);
    EXPECT_EQ(end.z, 2 * ONE);
    EXPECT_EQ(end.x, 0);
}

TEST_F(ObjPath, SegmentsOfNoLengthArePassedAndALapOfNoneEndsTheWalk) {
    // Only empty and negative lengths: one lap is started, then the walk ends.
    PathFollower f;
    // A lap that uses up no distance has to end the walk, or the 0x7FFFFFFF would never be spent.
    // The three segments are still loaded and counted once each.
    objpath_init(&f, path({{ONE, 0, 0}, {0, ONE, -ONE}, {ONE, ONE, INT32_MIN}}));
    Vec3 p{};
    int32_t counter = 0;
    objpath_advance(&f, &p, 0x7FFFFFFF, &counter);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(f.covered, 0);
    // Among real segments a negative length never runs backwards.
    PathFollower g;
    // The negative length counts as 0 both in the walk and in the end point: 3.0 takes three laps
    // of 1.0, and the end lies at 1.0 along z, not at -4.0.
    objpath_init(&g, path({{ONE, 0, -5 * ONE}, {ONE, 0, ONE}}));
    Vec3 q{};
    objpath_advance(&g, &q, 3 * ONE, &counter);
    EXPECT_EQ(q.z, 3 * ONE);
    PathPoint end;
    objpath_end_point(g.path, {0, 0}, &end);
    EXPECT_EQ(end.z, ONE);
}

TEST_F(ObjPath, ATwinIsMergedAndAPathIsKeptWithoutCleanUp) {
    StreamRecord* first = path_record(9, caph_payload(EXAMPLE), 100);
    // Set beforehand so that the null found afterwards can only come from objpath_chunk_load.
    first->free_callback = [](StreamRecord*) {};
    objpath_chunk_load(first);
    EXPECT_EQ(first->free_callback, nullptr);
    EXPECT_EQ(resident_list_head(), first);
    const int blocks = allocated_blocks();
    StreamRecord* twin = path_record(9, caph_payload(EXAMPLE), 500);
    objpath_chunk_load(twin);
    EXPECT_EQ(allocated_blocks(), blocks);  // the newcomer is freed
    EXPECT_EQ(first->expiry, 500);
    EXPECT_EQ(first->next, nullptr);
    StreamRecord* other = path_record(10, caph_payload(EXAMPLE), 100);
    objpath_chunk_load(other);
    EXPECT_EQ(first->next, other);
}

}  // namespace
