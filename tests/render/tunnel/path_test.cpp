// The rail path: the checks of its data, the position and smoothed angles,
// the points on the path and its walls, the tracking and the map marker.
#include "render/tunnel/path.h"

#include <gtest/gtest.h>

#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/image/widetex.h"
#include "render/model/model_instance.h"
#include "render/tunnel/tunnel_textures.h"
#include "tests/render/tunnel/rail_path_fixture.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/tunnel_payloads.h"

namespace {

// The tests start a path from a made-up "Cmap" record and compare positions, angles and answers
// with numbers worked out by hand. A started path is shared state: advancing moves its current
// section and distance, from which the draw base and the map marker follow, while the point, wall
// and tracking calls take their own place on the path. Most tests use a straight path with centres
// 8192 apart along z, so a position shows directly which section and fraction were used. A section
// needs a successor to interpolate towards, so the last usable one is the count minus two.
constexpr Fixed RADIUS = 0x8000;  // 1/2 unit

class PathTest : public RailPathTest {
protected:
    // Starts the path without texture sets, as these tests look at geometry alone. A failed start
    // is reported but does not stop the test, and the record is returned either way.
    StreamRecord* start(const TestPath& path) {
        StreamRecord* r = records.make("Cmap", 1, path.payload());
        path_load_textures(r);
        EXPECT_TRUE(path_start(r, nullptr, 0));
        return r;
    }
};

TEST_F(PathTest, OnlyAPathWhoseBlocksHoldTheirEntriesStarts) {
    struct Case {
        const char* what;
        int sections;
        // These are 64-bit so that -1, which leaves the value to the path itself, stays distinct
        // from the word 0xFFFFFFFF in the negative count case. The short blocks lack one entry: 16
        // + 2 * 108 holds two sections of three, and 8 + 8 * 12 holds eight angles of nine. Nine
        // sections also need two group words, and that case gives one.
        int64_t count_word, sections_size, angles_size;
        int groups;  // -1: ceil(S / 8)
        bool starts;
    } cases[] = {
        {"two sections", 2, -1, -1, -1, -1, true},
        {"one section", 1, -1, -1, -1, -1, false},
        {"no sections", 0, -1, -1, -1, -1, false},
        {"a count of 32768", 3, 32768, -1, -1, -1, false},
        {"a count past the sections", 3, 4, -1, -1, -1, false},
        {"a negative count", 3, 0xFFFFFFFF, -1, -1, -1, false},
        {"a sections block too small", 3, -1, 16 + 2 * 108, -1, -1, false},
        {"a sections block past the payload", 3, -1, 0x7FFFFFFF, -1, -1, false},
        {"an angles block too small", 9, -1, -1, 8 + 8 * 12, -1, false},
        {"an angles block past the payload", 3, -1, -1, 0xFFFFFFF0, -1, false},
        {"a group word missing", 9, -1, -1, -1, 1, false},
        {"no group words", 3, -1, -1, -1, 0, false},
    };
    for (const Case& c : cases) {
        path_reset();
        TestPath p = TestPath::straight(c.sections, RADIUS);
        p.count_word = c.count_word;
        p.sections_size = c.sections_size;
        p.angles_size = c.angles_size;
        if (c.groups >= 0) p.groups.resize(static_cast<size_t>(c.groups));
        StreamRecord* r = records.make("Cmap", 1, p.payload());
        EXPECT_EQ(path_start(r, nullptr, 0), c.starts) << c.what;
        // A refused path must leave nothing behind, so the count is 0 and not that of the bad
        // data.
        EXPECT_EQ(path_section_count(), c.starts ? c.sections : 0) << c.what;
        // The order matters: the reset comes first, so the path no longer refers to the record
        // when its memory is freed.
        path_reset();  // lets go of the record
        mem_free(r);
    }
}

TEST_F(PathTest, AdvanceFillsASectionToItsEndBeforeMovingOn) {
    start(TestPath::straight(20, RADIUS));
    Vec3 p;
    Angle yaw, pitch, roll;
    // Exactly one section length stays in section 0 at its far end; only a further unit moves on.
    path_advance(&p, 8192, &yaw, &pitch, &roll);
    EXPECT_EQ(path_current_section(), 0);
    EXPECT_EQ(path_current_distance(), 8192);
    EXPECT_EQ(p.z, 8192);  // fraction 1.0: the next centre
    path_advance(&p, 1, &yaw, &pitch, &roll);
    EXPECT_EQ(path_current_section(), 1);
    EXPECT_EQ(path_current_distance(), 1);
    EXPECT_EQ(p.z, 8192 + 1);  // fraction 8 / 65536 of 8192
    // The distance of 1 is carried along: 1 + 24576 passes three whole sections and leaves 1 in
    // section 4. The draw base then trails the current section by three.
    path_advance(&p, 3 * 8192, &yaw, &pitch, &roll);
    EXPECT_EQ(path_current_section(), 4);
    EXPECT_EQ(path_draw_base(), 1);
    EXPECT_EQ(path_far_section(), 72);
}

TEST_F(PathTest, AdvanceStopsInTheLastSectionWithASuccessor) {
    start(TestPath::straight(12, RADIUS));
    Vec3 p;
    Angle yaw, pitch, roll;
    // The first step is far longer than the path, and the others start from its end. None may
    // overflow or move past the centre of section 11, the last of the twelve.
    for (Fixed d : {0x7FFFFFFF, 0x7FFFFFFF, 8192}) {
        path_advance(&p, d, &yaw, &pitch, &roll);
        EXPECT_EQ(path_current_section(), 10);
        EXPECT_EQ(path_current_distance(), 8192);
        EXPECT_EQ(p.z, 11 * 8192);
    }
}

TEST_F(PathTest, FarSectionsFollowThePhase) {
    struct Case {
        // The rows agree with 72 + 8 * ((base + 4) / 8) in whole numbers: base 3 gives 72, base 4
        // gives 80 and base 12 gives 88.
        int32_t base, far;
    } cases[] = {{0, 72}, {3, 72}, {4, 80}, {7, 80}, {8, 80}, {12, 88}};
    for (const Case& c : cases) EXPECT_EQ(path_far_section_for(c.base), c.far) << c.base;
}

TEST_F(PathTest, AnglesInterpolateTheShortWay) {
    TestPath path = TestPath::straight(4, RADIUS);
    path.sections[1].yaw = 0xF00;
    path.sections[1].pitch = 0x100;
    path.sections[0].roll = 0x7FFFF010;  // only the low 12 bits count
    start(path);
    Vec3 p;
    Angle yaw, pitch, roll;
    // The position is 16.16, with the section in the high half, so 0x8000 is halfway through
    // section 0 and each angle moves by half of its difference.
    path_point_at(0x8000, &p, &yaw, &pitch, &roll);
    EXPECT_EQ(yaw, -0x80);  // by -0x100, not +0xF00; not masked
    EXPECT_EQ(pitch, 0x80);
    EXPECT_EQ(roll, 0x008);  // 0x010 to 0 by -0x10
    EXPECT_EQ(p.z, 4096);
}

TEST_F(PathTest, SmoothingCrossesTheWrapWithoutAJump) {
    TestPath path = TestPath::straight(4, RADIUS);
    path.sections[0].yaw = 4090;
    path.sections[1].yaw = 6;
    start(path);
    Vec3 p;
    Angle yaw, pitch, roll;
    // One step keeps three quarters of the old angle and takes a quarter of the target: (12270 +
    // 4102) / 4 = 4093. Without bringing 6 up to 4102, the average would swing back through most
    // of a turn.
    path_advance(&p, 8192, &yaw, &pitch, &roll);
    // target 4090 + 12 = 6 (masked), brought to 4102 beside 4090
    EXPECT_EQ(yaw, (3 * 4090 + 4102) / 4);
    // Advancing by 0 leaves the place alone but still runs one step of smoothing.
    for (int i = 0; i < 20; ++i) {
        path_advance(&p, 0, &yaw, &pitch, &roll);
        EXPECT_TRUE(yaw >= 4090 || yaw <= 6) << i;  // never a jump across the turn
    }
    // From 3 the next step is (3 * 3 + 6) / 4 = 15 / 4, which is 3 again.
    EXPECT_EQ(yaw, 3);  // past the wrap; the division toward zero stops it short of 6
}

TEST_F(PathTest, SectionsForLength) {
    struct Case {
        Fixed length;
        // The answer is 1 + length / 8192 with the division cut toward zero, so -1 still gives 1
        // and -8192 gives 0. A shift in place of the division would turn -1 into 0.
        int32_t sections;
    } cases[] = {{0, 1}, {8191, 1}, {8192, 2}, {-1, 1}, {-8192, 0}, {0x10000, 9}};
    for (const Case& c : cases) EXPECT_EQ(path_sections_for_length(c.length), c.sections) << c.length;
}

TEST_F(PathTest, PointAtClampsToTheSectionsWithASuccessor) {
    start(TestPath::straight(6, RADIUS));
    // Six sections make section 4 the last with a successor. 0x7FFF0000 is brought down to it and
    // keeps its fraction of 0, while -1 goes to section 0 with fraction 0xFFFF, which is 8191 of
    // 8192.
    struct Case {
        int32_t t;
        Fixed z;
    } cases[] = {{-0x10000, 0},          {-1, 8192 - 1},
                 {0x20000, 2 * 8192},    {0x48000, 4 * 8192 + 4096},
                 {0x7FFF0000, 4 * 8192}, {static_cast<int32_t>(0x80000000), 0}};
    for (const Case& c : cases) {
        Vec3 p;
        Angle yaw, pitch, roll;
        path_point_at(c.t, &p, &yaw, &pitch, &roll);
        // t < 0 takes section 0 with t's own fraction
        EXPECT_EQ(p.z, c.z) << std::hex << c.t;
    }
}

TEST_F(PathTest, WallFrameSitsOnTheRing) {
    start(TestPath::straight(6, RADIUS));
    ModelInstance m{};
    path_wall_frame(2, 0, 1024, &m);
    // Index 0 of a section is its centre, so ring points 0 and 7 are at indices 1 and 8.
    const Vec3 ring0 = path_section_point(2, 1);
    const Vec3 ring7 = path_section_point(2, 8);
    EXPECT_EQ(m.object_to_world.position.x, ring0.x);
    EXPECT_EQ(m.object_to_world.position.y, ring0.y);
    EXPECT_EQ(m.object_to_world.position.z, ring0.z);
    // The eight ring points are 512 angle units apart, so 256 more than point 0 is halfway to its
    // neighbour, point 7. The tolerance of 2 allows for rounding.
    path_wall_frame(2, 0, 1024 + 256, &m);
    EXPECT_NEAR(m.object_to_world.position.x, (ring0.x + ring7.x) / 2, 2);
    EXPECT_NEAR(m.object_to_world.position.y, (ring0.y + ring7.y) / 2, 2);
    // Sections past the path are taken as its last pair.
    path_wall_frame(40000, 0, 1024, &m);
    EXPECT_EQ(m.object_to_world.position.z, 4 * 8192);
    path_wall_frame(-5, 0, 1024, &m);
    EXPECT_EQ(m.object_to_world.position.z, 0);
}

TEST_F(PathTest, OutsideTheRingFromTwoThirdsOfItsRadius) {
    const Fixed r = 0x10000;
    start(TestPath::straight(4, r));
    // e + e / 2 against r (both approximate lengths) along ring points 0,
    // 1, 2 and 4: 2r/3 = 43690.67, tested 1% either side on the axes.
    const Fixed in = 43690 * 99 / 100, out = 43690 * 101 / 100;
    // Between ring points the lengths are approximate: 3% there.
    const Fixed d_in = fix_mul(43690 * 97 / 100, 46341), d_out = fix_mul(43690 * 103 / 100, 46341);
    struct Case {
        Vec3 offset;
        int outside;
    } cases[] = {
        {{in, 0, 0}, 0},   {{out, 0, 0}, 1},     {{0, in, 0}, 0},      {{0, out, 0}, 1},
        {{-out, 0, 0}, 1}, {{-in, 0, 0}, 0},     {{d_in, d_in, 0}, 0}, {{d_out, d_out, 0}, 1},
        {{0, 0, 0}, 0},    {{0, 0, 0x40000}, 1},  // along the path counts as well
    };
    for (const Case& c : cases) EXPECT_EQ(path_outside_ring(1, c.offset), c.outside) << c.offset.x << "," << c.offset.y;
}

TEST_F(PathTest, TrackingStaysInsideTheSections) {
    start(TestPath::straight(10, RADIUS));
    const Vec3 back = {0, 0, -0x10000};
    const Vec3 forward = {0, 0, 0x10000};
    // The point and its path position must agree at the start: z = 2 * 8192 + 4096 goes with t =
    // 0x28000. A move of 2048 is a quarter section, so going back from the middle of section 2
    // ends at 0x24000. The first and last sections answer 1 even for a move of 100.
    struct Case {
        const char* what;
        bool forward;
        int32_t t;
        Fixed z;
        Fixed d;
        int answer;
        int32_t t_after;  // checked when the answer is 0
    } cases[] = {
        {"back from section 0", false, 0x8000, 4096, 100, 1, 0},
        {"forward from section 0", true, 0x8000, 4096, 100, 1, 0},
        {"back from the last section", false, 0x98000, 9 * 8192 + 4096, 100, 1, 0},
        {"back out of section 1", false, 0x18000, 8192 + 4096, 0x10000, 1, 0},
        {"back within section 2", false, 0x28000, 2 * 8192 + 4096, 2048, 0, 0x20000 + 0x4000},
        {"back into section 1", false, 0x28000, 2 * 8192 + 4096, 8192, 0, 0x10000 + 0x8000},
        {"forward out of section 8", true, 0x88000, 8 * 8192 + 4096, 0x10000, 1, 0},
        {"forward within section 3", true, 0x38000, 3 * 8192 + 4096, 2048, 0, 0x30000 + 0xC000},
        {"forward into section 4", true, 0x38000, 3 * 8192 + 4096, 8192, 0, 0x40000 + 0x8000},
    };
    for (const Case& c : cases) {
        // Both are fresh copies, since the calls update them through the pointers.
        Vec3 p = {0, 0, c.z};
        int32_t t = c.t;
        const int answer = c.forward ? path_track_forward(&p, forward, &t, c.d) : path_track_back(&p, back, &t, c.d);
        EXPECT_EQ(answer, c.answer) << c.what;
        if (answer == 0) {
            // A unit of distance is 8 units of t, so 16 allows an error of two units of distance.
            EXPECT_NEAR(t, c.t_after, 16) << c.what;
        }
    }
    // A point that leaves the ring sideways is out.
    Vec3 p = {0, 0, 4 * 8192 + 4096};
    int32_t t = 0x48000;
    // The sideways move is 0x6000 = 24576, inside the radius of 32768 but past two thirds of it,
    // 21845, where the ring test begins to answer outside.
    EXPECT_EQ(path_track_forward(&p, Vec3{0x10000, 0, 0}, &t, 0x6000), 1);
}

TEST_F(PathTest, MapMarkerMovesWithTheSectionEvenOnLongPaths) {
    // 32767 is the highest count that a path may have; the start checks refuse 32768.
    start(TestPath::straight(32767, RADIUS, 0x01010101));
    path_set_map_span({0x10000, 0}, {0x10000 + 32767 * 0x10000 / 2, -0x40000000});
    Vec2 m;
    path_map_position(&m);
    EXPECT_EQ(m.x, 0x10000);
    EXPECT_EQ(m.y, 0);
    Vec3 p;
    Angle yaw, pitch, roll;
    for (int i = 0; i < 40; ++i) path_advance(&p, 0x7FFFFFFF, &yaw, &pitch, &roll);
    EXPECT_EQ(path_current_section(), 32765);
    path_map_position(&m);
    // 32765 / 32767 of the way: no overflow of current << 16.
    EXPECT_NEAR(m.y, -0x40000000 + 0x40000000 / 32767 * 2, 0x10000);
}

TEST_F(PathTest, ThePathRecordOutlivesItsExpiryWhileInUse) {
    StreamRecord* r = start(TestPath::straight(9, RADIUS));
    EXPECT_EQ(r->pin_count, 1u);
    // The path holds the record with its one pin, so this free must not release the memory yet.
    resident_record_free(r);  // expires mid-tunnel
    Vec3 c = path_section_point(8, 0);
    EXPECT_EQ(c.z, 8 * 8192);  // still readable (the sanitizer watches)
    // A new path takes over while the old record has already expired, and its own record gets a
    // single pin.
    StreamRecord* next = start(TestPath::straight(3, RADIUS));
    EXPECT_EQ(next->pin_count, 1u);
    EXPECT_EQ(path_section_count(), 3);
}

TEST_F(PathTest, RadarAccessorsAnswerOnlyInsideThePath) {
    EXPECT_EQ(path_section_count(), 0);
    Vec3 p;
    EXPECT_FALSE(path_ring_point(0, 0, &p));
    start(TestPath::straight(5, RADIUS));
    // Section 4 and ring point 7 are the last valid pair for five sections of eight points; the
    // refusals below step just outside each limit.
    EXPECT_TRUE(path_ring_point(4, 7, &p));
    EXPECT_FALSE(path_ring_point(5, 0, &p));
    EXPECT_FALSE(path_ring_point(-1, 0, &p));
    EXPECT_FALSE(path_ring_point(0, 8, &p));
    // Five sections need one group word, so index 0 is the only valid one and the others answer 0.
    EXPECT_EQ(path_group_word(0), 0x01010101u);
    EXPECT_EQ(path_group_word(1), 0u);
    EXPECT_EQ(path_group_word(-1), 0u);
}

}  // namespace
