/*
 * Checks the grid that gathers the objects round the viewer each frame and finds what touches the
 * player or one another. grid_begin_frame lays the empty grid from viewer_position; each
 * grid_insert then files an object in a cell, tests it against the player at once and returns the
 * damage of a ram. Afterwards collide_run pairs the registered colliders with objects in their
 * cells, while grid_collect_cell and grid_draw_list turn cells into drawing. The tests read the
 * shared object_grid directly and follow the messages through probe_log, which they clear wherever
 * earlier messages would disturb a count.
 */
#include "world/grid/grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/maths/rng.h"
#include "game/game_main.h"
#include "tests/support/effects_heard.h"
#include "tests/support/world_fixture.h"
#include "world/effects/effects.h"
#include "world/gauges/gauges.h"
#include "world/grid/collide.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// Converts to 16.16 fixed point and cuts the remainder off towards zero: 0.3 becomes 19660.
// Halves, quarters and eighths convert exactly, which the tests of exact limits and ties depend
// on.
Fixed fx(double v) { return static_cast<Fixed>(v * 65536.0); }

// The generator's next number, worked out on its own: 16807 x seed mod (2^31 - 1).
int32_t park_miller(int32_t seed) { return static_cast<int32_t>(int64_t{seed} * 16807 % 2147483647); }

// The shields full, no shake or flash, the player alive.
void craft_unhurt() {
    gauges_reset();
    effects_reset();
    view_flash_colour = 0;
    death_ticks = 0;
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_fixture_reset();
        // The viewer has to be placed before the grid is begun, as the origin is worked out from
        // it. At 5.5 the origin is 0 on both axes, so in most tests cell (1, 1) covers 1 to 2 in x
        // and z.
        viewer_position = player_position = Vec3{fx(5.5), 0, fx(5.5)};
        grid_begin_frame();
    }
    void TearDown() override { world_fixture_teardown(); }

    // A probe entered at (x, z) with radius r; its id.
    static uint32_t enter(Fixed x, Fixed z, Fixed r, bool collider = false, int32_t value = 0) {
        // Tests keep the id rather than the pointer, and look the object up again when they need
        // it.
        const uint32_t id = spawn_probe();
        const Vec3 centre{x, 0, z};
        grid_insert(obj_find_by_id(id), &centre, r, collider, value);
        return id;
    }

    // Cells are stored x first, GRID_SIDE to a column. A head is the number of the cell's newest
    // entry, negative when the cell is marked.
    static int32_t head_of(int xi, int zi) { return object_grid.heads[GRID_SIDE * xi + zi]; }
    // Entry 0 is never filled, because a link of 0 ends a cell's chain, so the count starts at 1.
    static int entries() { return object_grid.entry_count - 1; }
};

TEST_F(GridTest, TheGridIsLaidRoundTheViewerOnEvenUnits) {
    // The origin is the viewer's position rounded down to an even unit, less 4: 5.3 gives 4 - 4 =
    // 0 and 7.9 gives 6 - 4 = 2. Rounding goes down below zero too, so -0.5 becomes -2 and the
    // origin -6.
    viewer_position = Vec3{fx(5.3), 0, fx(7.9)};
    grid_begin_frame();
    EXPECT_EQ(object_grid.origin_x, 0);
    EXPECT_EQ(object_grid.origin_z, fx(2.0));
    viewer_position = Vec3{fx(-0.5), 0, fx(-2.0)};
    grid_begin_frame();
    EXPECT_EQ(object_grid.origin_x, fx(-6.0));
    EXPECT_EQ(object_grid.origin_z, fx(-6.0));
}

TEST_F(GridTest, AnObjectEntersTheCellOfItsPointNearestTheViewer) {
    viewer_position = player_position = Vec3{fx(5.3), 0, fx(7.9)};
    grid_begin_frame();
    enter(fx(8.3), fx(7.9), fx(0.5));
    // Near point x = 7.8 (2.5 from the viewer) is in column 7; z is the viewer's, row 5.
    const GridEntry& e = object_grid.entries[1];
    // The near point chooses the cell, while the entry keeps the true centre as well. By its
    // centre of 8.3 the object would have fallen into column 8.
    EXPECT_EQ(e.near_x, fx(8.3) - fx(0.5));
    EXPECT_EQ(e.near_z, fx(7.9));
    EXPECT_EQ(head_of(7, 5), -1);  // wider than 0.25: marked
    EXPECT_EQ(e.centre.x, fx(8.3));
}

TEST_F(GridTest, WideObjectsMarkTheirCell) {
    // The near points, 1.75 here and up to 1.9 for the next object, stay below 2, so all three
    // share cell (1, 1) and build one chain.
    enter(fx(1.5), fx(1.5), 0x4000);  // exactly 0.25: not marked
    EXPECT_EQ(head_of(1, 1), 1);
    enter(fx(1.5), fx(1.6), fx(0.3));  // wider: marked
    EXPECT_EQ(head_of(1, 1), -2);
    enter(fx(1.4), fx(1.5), fx(0.1));  // a later small one keeps the mark
    EXPECT_EQ(head_of(1, 1), -3);
    // Newest first, each link by absolute value.
    EXPECT_EQ(object_grid.entries[3].next, 2);
    EXPECT_EQ(object_grid.entries[2].next, 1);
    EXPECT_EQ(object_grid.entries[1].next, 0);
}

struct Contact {
    double dx, dz;  // from the viewer
    double r;
    bool near, rammed;
};

TEST_F(GridTest, NearAndRamThresholds) {
    // One step of the fixed-point format, so that each limit is tried on both sides at the closest
    // possible values.
    const double eps = 1.0 / 65536.0;
    const double ram = 1.0 / 32.0;
    // The gap is the octagonal distance less the radius. Below 1 the object is told it is near,
    // and below 1/32 it is rammed as well; a gap equal to the limit does not count.
    const Contact cases[] = {
        {1.5 - eps, 0, 0.5, true, false},
        {1.5, 0, 0.5, false, false},
        {0.5 + ram - eps, 0, 0.5, true, true},
        {0.5 + ram, 0, 0.5, true, false},
        // Octagonal distance: 1.0 + 1.0 - 0.5 = 1.5 on the diagonal.
        {1.0, 1.0, 0.5, false, false},
        {1.0 - eps, 1.0 - eps, 0.5, true, false},
        {0, 0, 0, true, true},
    };
    for (const Contact& c : cases) {
        probe_log.clear();
        const uint32_t id = enter(fx(5.5 + c.dx), fx(5.5 - c.dz), fx(c.r));
        EXPECT_EQ(probe_count(OBJ_MSG_NEAR, id), c.near ? 1 : 0) << c.dx << " " << c.dz;
        EXPECT_EQ(probe_count(OBJ_MSG_HIT_TEST, id), c.rammed ? 1 : 0) << c.dx << " " << c.dz;
    }
}

TEST_F(GridTest, ARamCostsTheObjectItsAnswerPlusOne) {
    const uint32_t id = enter(fx(5.5), fx(5.5), fx(0.2));
    // The probe starts with 3 hit points and answers the hit test with 3, so it loses 4 and ends
    // at -1.
    EXPECT_EQ(probe(id)->hit_points, 3 - 4);
    const uint32_t refusing = spawn_probe();
    // A negative answer refuses the ram: the object gets no damage message and keeps its hit
    // points.
    probe(refusing)->hit_answer = -1;
    const Vec3 centre{fx(5.5), 0, fx(5.5)};
    grid_insert(obj_find_by_id(refusing), &centre, fx(0.2), 0, 0);
    EXPECT_EQ(probe(refusing)->hit_points, 3);
    EXPECT_EQ(probe_count(OBJ_MSG_DAMAGE, refusing), 0);
    // The largest answer does not wrap.
    const uint32_t huge = spawn_probe();
    // Adding 1 to this answer would overflow, so the damage sent stays at INT32_MAX.
    probe(huge)->hit_answer = INT32_MAX;
    grid_insert(obj_find_by_id(huge), &centre, fx(0.2), 0, 0);
    EXPECT_EQ(probe_log.back().argument, INT32_MAX);
}

TEST_F(GridTest, APickUpTakenOnNearIsNotRammed) {
    const uint32_t id = spawn_probe();
    // The object removes itself while it handles the near message, so the insertion has to notice
    // this before it goes on to the hit test.
    probe(id)->removes_on = OBJ_MSG_NEAR;
    const Vec3 centre{fx(5.5), 0, fx(5.5)};
    grid_insert(obj_find_by_id(id), &centre, fx(0.2), 0, 0);
    EXPECT_EQ(probe_count(OBJ_MSG_NEAR, id), 1);
    EXPECT_EQ(probe_count(OBJ_MSG_HIT_TEST, 0), 0);
    EXPECT_EQ(probe_count(OBJ_MSG_DAMAGE, 0), 0);
    EXPECT_EQ(entries(), 1);  // still drawn this frame
}

TEST_F(GridTest, ObjectsOutsideTheGridOrPastItsEntriesAreLeftOut) {
    const uint32_t far = enter(fx(15.0), fx(5.5), fx(0.5));
    // The near point is x = -0.05, just left of the origin at 0. It must count as outside and not
    // be rounded into column 0.
    enter(fx(-0.1), fx(5.5), fx(0.05));
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(probe_count(OBJ_MSG_NEAR, far), 0);
    GameObject* object = obj_find_by_id(spawn_probe());
    const Vec3 corner{fx(0.5), 0, fx(0.5)};
    // One insertion more than there is room for, since entry 0 is not used. The last one is
    // dropped without harm.
    for (int i = 0; i < GRID_ENTRIES; ++i) grid_insert(object, &corner, fx(0.1), 0, 0);
    EXPECT_EQ(entries(), GRID_ENTRIES - 1);
    // Extreme coordinates stay inside the arithmetic.
    grid_begin_frame();
    const Vec3 extremes[] = {{INT32_MIN, 0, INT32_MAX}, {INT32_MAX, INT32_MIN, INT32_MIN}};
    // The viewer sits at the ends of the number range and the objects at the same or opposite
    // ends, with huge, negative and zero radii. Nothing is compared here; the insertions and the
    // collision run only have to get through.
    for (const Vec3& v : {Vec3{INT32_MIN, 0, INT32_MAX}, Vec3{INT32_MAX, 0, INT32_MIN}}) {
        viewer_position = player_position = v;
        grid_begin_frame();
        for (const Vec3& c : extremes) {
            for (Fixed r : {INT32_MAX, INT32_MIN, 0}) grid_insert(object, &c, r, 1, INT32_MIN);
        }
        collide_run();
    }
}

TEST_F(GridTest, CollectingACellStopsWhereTheDrawListIsFull) {
    for (int i = 0; i < 5; ++i) enter(fx(1.5), fx(1.5), fx(0.1));
    // A return of 0 means that the whole chain went into the draw list. Otherwise it is the number
    // of the first entry left out, which can serve as the head for a later call.
    EXPECT_EQ(grid_collect_cell(head_of(1, 1)), 0);
    EXPECT_EQ(object_grid.draw_count, 5);
    object_grid.draw_count = GRID_ENTRIES - 2;
    EXPECT_EQ(grid_collect_cell(head_of(1, 1)), 3);  // 5 and 4 went in, 3 did not
    EXPECT_EQ(object_grid.draw_count, GRID_ENTRIES);
    object_grid.draw_count = 0;
    // Heads the renderer hands over are read by absolute value; nothing
    // outside this frame's entries is followed.
    EXPECT_EQ(grid_collect_cell(-5), 0);
    EXPECT_EQ(object_grid.draw_count, 5);
    object_grid.draw_count = 0;
    // INT32_MIN has no positive counterpart, so it cannot simply be negated, and GRID_ENTRIES + 7
    // lies beyond the table. Both collect nothing.
    EXPECT_EQ(grid_collect_cell(INT32_MIN), 0);
    EXPECT_EQ(grid_collect_cell(GRID_ENTRIES + 7), 0);
    EXPECT_EQ(object_grid.draw_count, 0);
}

TEST_F(GridTest, TheDrawListGetsDrawnInOrderAndEmptied) {
    const uint32_t a = enter(fx(1.5), fx(1.5), fx(0.1));
    const uint32_t b = enter(fx(1.5), fx(1.5), fx(0.1));
    grid_collect_cell(head_of(1, 1));
    probe_log.clear();
    grid_draw_list();
    ASSERT_EQ(probe_log.size(), 2u);
    // The chain runs from the newest entry to the oldest, so b comes before a although it was
    // entered later.
    EXPECT_EQ(probe_log[0].id, b);
    EXPECT_EQ(probe_log[1].id, a);
    EXPECT_EQ(object_grid.draw_count, 0);
}

TEST_F(GridTest, TwoCollidersOfThreeHitPointsEndAtMinusThreeAndZero) {
    // The reset comes before the insertions, because these are what register the colliders that
    // collide_run goes through.
    collide_reset();
    const uint32_t first = enter(fx(1.5), fx(1.5), fx(0.2), true, 3);
    const uint32_t second = enter(fx(1.6), fx(1.5), fx(0.2), true, 3);
    collide_run();
    // Both start with 3 hit points and the same value, yet the first loses 6 and the second 3. The
    // outcome depends on the order in which the pair is worked through.
    EXPECT_EQ(probe(first)->hit_points, -3);
    EXPECT_EQ(probe(second)->hit_points, 0);
}

TEST_F(GridTest, AColliderAloneInItsCellIsNotTested) {
    collide_reset();
    enter(fx(1.5), fx(1.5), fx(0.2), true, 3);
    enter(fx(2.5), fx(1.5), fx(0.2));  // a neighbour cell's object is no partner
    // Entered twice, and wide enough that the search's starting gap is
    // inside its radius: still no partner.
    const uint32_t twice = enter(fx(3.5), fx(1.5), fx(300.0), true, 3);
    const Vec3 centre{fx(3.5), 0, fx(1.5)};
    // Both entries of this object lie in the same cell, so the search has to recognise the object
    // itself and not just skip the entry it started from.
    grid_insert(obj_find_by_id(twice), &centre, fx(300.0), 1, 3);
    probe_log.clear();  // the wide one was rammed on entering
    collide_run();
    EXPECT_TRUE(probe_log.empty());
}

TEST_F(GridTest, TheTwentyNinthColliderIsTestedAndTheThirtiethNot) {
    collide_reset();
    std::vector<uint32_t> partners;
    for (int k = 0; k < 30; ++k) {
        // k / 10 is a whole-number division, which spreads the 30 pairs over three columns of ten
        // rows. Each collider then has exactly one possible partner.
        const Fixed x = fx(k / 10 + 0.5), z = fx(k % 10 + 0.5);
        partners.push_back(enter(x, z, fx(0.2)));
        enter(x, z, fx(0.2), true, 1);
    }
    // The count includes the thirtieth collider, although the run leaves it out.
    EXPECT_EQ(collide_count(), 30);
    probe_log.clear();
    collide_run();
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(probe_count(OBJ_MSG_HIT_TEST, partners[k]), k < MAX_ACTIVE_COLLIDERS ? 1 : 0) << k;
    }
}

TEST_F(GridTest, TheNearestPartnerIsTakenAndTiesGoToTheNewest) {
    collide_reset();
    const uint32_t col = enter(fx(1.5), fx(1.5), fx(0.2), true, 1);
    const uint32_t far = enter(fx(1.875), fx(1.5), fx(0.125));
    // Both tied objects are 0.125 from the collider with the same radius, one on either side, so
    // their gaps are exactly equal. The search meets the newest entry first, and an equal gap does
    // not displace it.
    const uint32_t tie_old = enter(fx(1.625), fx(1.5), fx(0.125));
    const uint32_t tie_new = enter(fx(1.375), fx(1.5), fx(0.125));
    probe_log.clear();
    collide_run();
    EXPECT_EQ(probe_count(OBJ_MSG_HIT_TEST, tie_new), 1);
    EXPECT_EQ(probe_count(OBJ_MSG_HIT_TEST, tie_old), 0);
    EXPECT_EQ(probe_count(OBJ_MSG_HIT_TEST, far), 0);
    // The collider loses the 3 its partner answers, without the extra 1 of a ram, and the partner
    // loses the collider's value of 1.
    EXPECT_EQ(probe(col)->hit_points, 0);
    EXPECT_EQ(probe(tie_new)->hit_points, 2);
}

// A ram costs the player the object's answer + 1 in shields with the hit
// effect: the shake, the red flash and an explosion sound of kind
// 6 + (draw & 3) on the high slot. A refused ram costs nothing.
TEST_F(GridTest, ARamCostsThePlayerTheAnswerPlusOneWithTheHitEffect) {
    EffectsHeard heard;
    // The sound log names buffers by serial number, so the expected lines are built from the
    // number of the high slot's buffer.
    const uint32_t high = plat::headless::sound_buffer_serial(sound_slot_buffer(SOUND_SLOT_EXPLOSION_HIGH));
    auto call = [high](const char* what, const std::string& rest) {
        return std::string(what) + " #" + std::to_string(high) + " " + rest;
    };
    struct Case {
        int32_t answer;
        int32_t seed;  // 1000, 11, 7, 4242: sound kinds 6, 7, 7, 8
    };
    // The answer of 200 leaves 300 - 201 = 99 shields, below the warning level of 100. No warning
    // is expected in the sound log, because the level is judged before the damage is taken off.
    const Case cases[] = {{3, 1000}, {0, 11}, {17, 7}, {-1, 5}, {200, 4242}};
    for (const Case& c : cases) {
        // Without full shields for each case the losses would add up from one case to the next.
        craft_unhurt();
        const uint32_t id = spawn_probe();
        probe(id)->hit_answer = c.answer;
        rng_seed(c.seed);
        const int32_t kind = 6 + (park_miller(c.seed) & 3);
        // Empties the log, so that what is read after the ram comes from this case alone.
        plat::headless::sound_log_take();
        const Vec3 centre{fx(5.5), 0, fx(5.5)};
        const bool rammed = c.answer >= 0;
        const int32_t damage = grid_insert(obj_find_by_id(id), &centre, fx(0.2), 0, 0);
        EXPECT_EQ(damage, rammed ? c.answer + 1 : 0) << c.answer;
        // The insertion damages only the object and returns the player's share; the shields,
        // shake, flash and sound follow from this call. A refused ram passes 0, which must have no
        // effect.
        player_rammed(damage);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, rammed ? 300 - (c.answer + 1) : 300) << c.answer;
        EXPECT_EQ(probe(id)->hit_points, rammed ? 3 - (c.answer + 1) : 3) << c.answer;
        EXPECT_EQ(shake_frames, rammed ? 7 : 0) << c.answer;
        EXPECT_EQ(view_flash_colour, rammed ? HIT_FLASH_COLOUR : 0) << c.answer;
        std::vector<std::string> sound;
        if (rammed) {
            sound = {call("volume", "-800"), call("frequency", std::to_string(18000 + 1750 * (kind - 6))),
                     call("position", "0"), call("play", "once")};
        }
        EXPECT_EQ(plat::headless::sound_log_take(), sound) << c.answer;
    }
    gauges_reset();
}

// An actor of 3 hit points at the viewer accepts the ram with its hit
// points: it takes 4 and dies, the player loses 4 shield units.
TEST_F(GridTest, RammingAnActorOfThreeHitPointsCostsEachFour) {
    craft_unhurt();
    resident_kit_model("building", 1);
    DefWords d;
    d.position = Vec3{fx(5.5), 0, fx(5.5)};
    StreamRecord* r =
        make_record("Cact", 60, 1000, "", cact_payload(60, {{"Cobj", 0}, {"Cobj", 1}}, actor_def_bytes(d)));
    actor_spawn_from_chunk(r);
    // The spawn leaves the new actor's id in the record's user word, so this can only be read
    // after it.
    GameObject* a = obj_find_by_id(static_cast<uint32_t>(r->user_word));
    ASSERT_NE(a, nullptr);
    // The transform goes first and the grid message second, and it is the latter that enters the
    // actor and rams it. Here the actor's own handling passes the damage on to the player, with no
    // call to player_rammed in the test.
    obj_send(a, OBJ_MSG_TRANSFORM, 0);
    obj_send(a, OBJ_MSG_GRID, 0);
    EXPECT_EQ(obj_send(a, OBJ_MSG_GET_HP, 0), 3 - 4);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300 - 4);
    EXPECT_EQ(entries(), 1);
    gauges_reset();
}

}  // namespace
