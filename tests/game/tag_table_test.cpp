// The tag table: what the dispatcher's records become, by their tag, in
// each of the five builds.
#include "game/tag_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/frame/frame.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "engine/stream/stream.h"
#include "platform/trace.h"
#include "render/image/horizon.h"
#include "render/image/widetex.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "render/tunnel/tunnel_textures.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/terrain_payloads.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/text.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

namespace {

// 65536 stands for 1 in the course values below, so ONE / 2 + 3 is a half plus three of the
// smallest steps.
constexpr int32_t ONE = 65536;

// Tests select a build, open a stream of made records and run it through the dispatcher. Handlers
// act on globals, so each test starts from the fixture's reset, and loops inside a test repeat
// that reset themselves.
class TagTableTest : public ::testing::Test {
protected:
    void SetUp() override { engine_fixture_reset(); }
    void TearDown() override {
        // The last test turns tracing on and leaves it on, so it is switched off here, before
        // later tests run.
        plat::trace_set_enabled(false);
        engine_fixture_teardown();
    }
    static MemFile& open_stream(Bytes bytes) { return fixture_open_stream(std::move(bytes)); }
    static int run_to_end(int limit = 1000) { return fixture_run_stream(limit); }
};

TEST_F(TagTableTest, ControlRecordsSetTheGameState) {
    // The state and the armed flag expected once the whole stream has been dispatched.
    struct Case {
        TestRecord record;
        int state_after;
        int armed;
    };
    // For "Cctr" the parameter picks the outcome: 1 completes, 2 goes to loading, 0 arms play.
    // "Cnot" must leave the state idle and play unarmed.
    const Case cases[] = {
        {{"Cctr", 1}, GAME_STATE_COMPLETE, 0},
        {{"Cctr", 2}, GAME_STATE_LOADING, 0},
        {{"Cctr", 0}, GAME_STATE_PLAYING, 1},  // armed, and the record itself starts play
        {{"Cnot"}, GAME_STATE_IDLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.tag + std::to_string(c.record.parameter));
        // SetUp ran once for the whole loop. Without this reset a case would start from the state
        // and armed flag the previous one left.
        engine_fixture_reset();
        // The trailing "Cxyz" has no handler, so the state checked below comes from the first
        // record.
        open_stream(stream_bytes({c.record, {"Cxyz"}}));
        run_to_end();
        EXPECT_EQ(game_state, c.state_after);
        EXPECT_EQ(play_armed, c.armed);
        EXPECT_EQ(allocated_blocks(), 0);
    }
}

TEST_F(TagTableTest, EndRecordTriggersTheMissionEnd) {
    open_stream(stream_bytes({{"Cend"}}));
    run_to_end();
    // The end shows as the fade counter leaving zero, even with nothing else in the stream.
    EXPECT_EQ(end_fade_ticks, 1);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(TagTableTest, CheckpointsCopyOnlyWhatThePayloadHolds) {
    // Nine words, 100 to 108, go in, and the first eight are checked. They also serve as the old
    // contents for the short payload below.
    Bytes full;
    for (int i = 0; i < 9; ++i) append_le32(full, static_cast<uint32_t>(100 + i));
    open_stream(stream_bytes({{"Zrst", 0, 0, 0, 0, 0, "", "", "", full}}));
    run_to_end();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(checkpoint_table[i], 100 + i);

    // This reset has to leave checkpoint_table alone: the expectations below need 101 and 102
    // still there from the first stream.
    engine_fixture_reset();
    open_stream(stream_bytes({{"Zrst", 0, 0, 0, 0, 0, "", "", "", {1, 0, 0, 0, 2, 0}}}));
    run_to_end();
    EXPECT_EQ(checkpoint_table[0], 1);
    // Six bytes are one whole word and half of the next. The bytes 2, 0 replace only the low 16
    // bits of 101 and the upper half stays, so 101 - 101 + 2 gives 2.
    EXPECT_EQ(checkpoint_table[1], 101 - (101 & 0xFFFF) + 2);
    EXPECT_EQ(checkpoint_table[2], 102);
    // Since the fixture's reset does not clear the table, the test does, so that no values reach
    // later tests.
    std::memset(checkpoint_table, 0, sizeof checkpoint_table);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(TagTableTest, PairedTagsGoToTheirHandlerOnlyInTheirBuilds) {
    // Each row holds one handler under two tags: the first for builds 640 pixels wide, the second
    // for the rest.
    const struct {
        const char* wide;
        const char* narrow;
        TagHandler handler;
    } pairs[] = {{"Zcp2", "Zcp1", hud_load_cockpit},
                 {"2sig", "1sig", hud_load_crosshair},
                 {"2gol", "1gol", hud_load_goal_picture},
                 {"2fnt", "1fnt", text_set_font},
                 {"2laz", "1laz", hud_load_laser_frames}};
    for (int b = 0; b < BUILD_COUNT; ++b) {
        // Lookups depend on the selected build, so it has to be chosen before the width is read or
        // a tag is looked up.
        build_select_index(b);
        const bool wide = build->screen_width == 640;
        for (const auto& p : pairs) {
            const char* used = wide ? p.wide : p.narrow;
            const char* freed = wide ? p.narrow : p.wide;
            // chunk_tag takes an array of five chars, not a pointer. The cast is valid because
            // each tag is a literal of four letters and its terminator.
            EXPECT_EQ(tag_table_find(chunk_tag(*reinterpret_cast<const char(*)[5]>(used))), p.handler)
                << build->program_name << " " << used;
            const TagHandler other = tag_table_find(chunk_tag(*reinterpret_cast<const char(*)[5]>(freed)));
            // The other width's tag is still known to the table, but leads to a different handler.
            // A null here would make the dispatcher report the record as unhandled.
            EXPECT_NE(other, nullptr);
            EXPECT_NE(other, p.handler) << build->program_name << " " << freed;
        }
        EXPECT_EQ(tag_table_find(chunk_tag("Cobj")), model_chunk_load);
        EXPECT_EQ(tag_table_find(chunk_tag("Ctut")), path_load_textures);
        // Null is the answer for a tag without a handler, the case the last test follows through
        // the dispatcher.
        EXPECT_EQ(tag_table_find(chunk_tag("STRM")), nullptr);
        EXPECT_EQ(tag_table_find(chunk_tag("Cxyz")), nullptr);
    }
}

TEST_F(TagTableTest, EveryTagFreesItsRecordOneWayOrAnother) {
    // Both tags of each pair are listed, so every build meets its own and the other width's, along
    // with "Cxyz", which nothing handles.
    const char* tags[] = {"Zcp2", "Zcp1", "2sig", "1sig", "2gol", "1gol", "2fnt", "1fnt", "2laz", "1laz",
                          "Cptc", "Ctil", "Cmap", "Ctut", "Caph", "Cobj", "Cbck", "Chrz", "Cplr", "Cact",
                          "Ctxt", "Cwgr", "Zspl", "Cctr", "Cend", "Ctrg", "Cnot", "Zrst", "Cxyz"};
    for (int b = 0; b < BUILD_COUNT; ++b) {
        engine_fixture_reset();
        build_select_index(b);
        heap_reset();
        std::vector<TestRecord> records;
        // The records carry a parameter of 7 and no payload, so the handlers must also cope with
        // an empty record without losing it.
        for (const char* t : tags) records.push_back(TestRecord{t, 7});
        open_stream(stream_bytes(records));
        run_to_end();
        // Backdrops stay resident until they expire or the game ends; the
        // horizon and the player keep their records until the next one
        // replaces them.
        resident_list_free_all();
        ASSERT_NE(player_source_record, nullptr);
        player_shutdown();
        ASSERT_NE(horizon_record(), nullptr);
        // The horizon's record is freed by hand, which takes the const_cast because the accessor
        // returns a const pointer. horizon_reset follows only after that pointer has been used.
        mem_free(const_cast<StreamRecord*>(horizon_record()));
        horizon_reset();
        EXPECT_EQ(allocated_blocks(), 0) << build->program_name;
    }
}

TEST_F(TagTableTest, AMapBringsItsCourseAndARefusedOneLeavesTheCourse) {
    widetex_reset();
    course_reset();
    terrain_init();
    TestRecords records;
    const TagHandler map_handler = tag_table_find(chunk_tag("Cptc"));
    ASSERT_NE(map_handler, nullptr);
    TestMap map = TestMap::from(
        4, 4, [](int, int) { return 0; }, [](int, int) { return 1; });
    map.course_base = 7 * ONE;
    for (int i = 0; i < 5; ++i) {
        map.points.push_back({i * ONE, 2 * ONE, ONE, 0, ONE / 2 + i});
        // An edge is six words, two points of x, y, z. Word w of edge i is i * 100 + w, so a
        // misplaced word shows up by its value.
        for (int w = 0; w < 6; ++w) map.edges.push_back(i * 100 + w);
    }
    map.edges.resize(6 * 4);  // one edge fewer than points
    map.point_count = 9;      // more than either item holds
    map_handler(records.make("Cptc", 0, map.payload()));
    ASSERT_NE(course_current, nullptr);
    // The count is the smallest of what is claimed and what is there: 9 claimed, 5 points, 4
    // edges, so 4.
    EXPECT_EQ(course_current->count, 4u);
    EXPECT_EQ(course_current->base, 7 * ONE);
    // The first word of a point is its z and the last its half width, so point 3 gives 3 * ONE and
    // ONE / 2 + 3.
    EXPECT_EQ(course_current->points[3].z, 3 * ONE);
    EXPECT_EQ(course_current->points[3].half_width, ONE / 2 + 3);
    EXPECT_EQ(course_current->edges[2].first.x, 200);
    EXPECT_EQ(course_current->edges[2].second.z, 205);

    TestMap empty = map;
    empty.n = 0;  // refused: the map and its course stay
    map_handler(records.make("Cptc", 0, empty.payload()));
    ASSERT_NE(course_current, nullptr);
    EXPECT_EQ(course_current->count, 4u);

    // Unlike the refused map, this one is accepted. It has no points or edges to make a course
    // from, so the old course must go rather than stay with the new map.
    TestMap bare = TestMap::from(
        4, 4, [](int, int) { return 0; }, [](int, int) { return 1; });
    bare.point_count = 3;  // a count with no items
    map_handler(records.make("Cptc", 0, bare.payload()));
    EXPECT_EQ(course_current, nullptr);
    course_shutdown();
    terrain_shutdown();
    records.clear();
}

TEST_F(TagTableTest, ARecordNoHandlerTakesIsFreedAndTraced) {
    plat::trace_set_enabled(true);
    // The trace goes to stderr, so capture has to start before the stream runs and end after it.
    testing::internal::CaptureStderr();
    open_stream(stream_bytes({{"Cxyz", 12}, {"Ctrg", 0}}));
    run_to_end();
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("bl-trace: stream: record \"Cxyz\" (id 12): no handler takes this tag"), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("Ctrg"), std::string::npos) << trace;  // a handled record is not reported
    // A record without a handler is still freed by the dispatcher.
    EXPECT_EQ(allocated_blocks(), 0);
}

}  // namespace
