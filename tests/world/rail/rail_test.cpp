// The rail-flight objects: the gate's start of rail flight, pass and push;
// the rail units' placing, animation, gun window and list entries; the
// projectile, the missile and the explosion with their model uses.
#include <gtest/gtest.h>

#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "render/tunnel/tunnel_textures.h"
#include "tests/support/tunnel_payloads.h"
#include "tests/world/weapons/weapons_fixture.h"
#include "world/rail/moving_unit.h"
#include "world/rail/rail_explosion.h"
#include "world/rail/rail_gate.h"
#include "world/rail/rail_missile.h"
#include "world/rail/rail_projectile.h"
#include "world/rail/rail_unit.h"
#include "world/types/actor_spawn.h"
#include "world/weapons/missile.h"

namespace {

// These ids name the "Cobj" records loaded in SetUp. The explosion's has to be 7, because a
// missile's end looks that record up by number.
constexpr int32_t MODEL_UNIT = 1;
constexpr int32_t MODEL_SHOT = 5;
constexpr int32_t MODEL_EXPLOSION = 7;
// The id that gates and units carry in their definition words. It is separate from the number of
// the "Cmap" record holding the path, which is 4.
constexpr int32_t PATH_ID = 77;
constexpr int32_t PATH_SECTIONS = 200;

// Cycles through 1 to 30 as t rises, so no texel is 0.
uint8_t texel(int, int, int t) { return static_cast<uint8_t>(1 + t % 30); }

class RailTest : public ::testing::Test {
protected:
    // The order matters: the world comes first, then the path system, then the models and
    // textures, since actors spawned later refer to those by number. The records numbered 3 and 4
    // are the ones gate() puts in its slots.
    void SetUp() override {
        weapons_world_reset();
        flight_fixture_player(0);
        ASSERT_TRUE(path_init());
        // No path is being collected until a gate starts one, so units made before that stay
        // unplaced.
        path_set_collect_filter(PATH_NO_PATH);
        load_model(read_kit_model("tank"), MODEL_UNIT);
        load_model(read_kit_model("ball"), MODEL_SHOT);
        load_model(read_kit_model("ball"), MODEL_EXPLOSION);
        StreamRecord* set = make_record("Ctut", 3, 0x7FFFFFFF, "", tunnel_set_payload(4, 4, texel));
        path_load_textures(set);
        StreamRecord* path =
            make_record("Cmap", 4, 0x7FFFFFFF, "", TestPath::straight(PATH_SECTIONS, 0x8000).payload());
        path_load_textures(path);
    }
    void TearDown() override {
        path_shutdown();
        tunnel_ops_reset();
        path_objects_reset();
        weapons_world_teardown();
        // flight_mode is a global; left in rail flight it would carry over into the next test.
        flight_mode = FLIGHT_TERRAIN;
    }

    // Builds a "Cact" record around the definition and spawns the actor from it. The record is
    // returned rather than the object, because its user_word then holds the new object's id for
    // object() to look up.
    static StreamRecord* spawn(int32_t type, const std::vector<int32_t>& tail,
                               const std::vector<std::pair<std::string, int32_t>>& slots, const Vec3& at = {}) {
        // Kept across calls, so each record gets a number of its own: 901, 902 and so on.
        static int32_t param = 900;
        ++param;
        DefWords d;
        d.type = type;
        d.position = at;
        d.tail = tail;
        StreamRecord* r = make_record("Cact", param, 0x7FFFFFFF, "", cact_payload(param, slots, actor_def_bytes(d)));
        actor_spawn_from_chunk(r);
        return r;
    }
    // Null when no live object has the id in user_word, which is why most callers assert on the
    // result before using it.
    template <class T>
    static T* object(const StreamRecord* r) {
        return reinterpret_cast<T*>(obj_find_by_id(static_cast<uint32_t>(r->user_word)));
    }
    // A gate at (0, 0, 2) facing +z, its path and one texture set.
    static RailGate* gate(bool with_path = true, int sets = 1) {
        // Slot 5 is the flown path, slot 6 the marker path, and the texture sets follow from slot
        // 7. Without a path the slot names record 99, which is not loaded.
        std::vector<std::pair<std::string, int32_t>> slots = {
            {"Cobj", 0}, {"Cobj", MODEL_UNIT},         {"Cobj", 0}, {"Cobj", 0},
            {"Cobj", 0}, {"Cmap", with_path ? 4 : 99}, {"Caph", 0}};
        for (int i = 0; i < sets; ++i) slots.push_back({"Ctut", 3});
        // The 40 is the value the gate's hit test gives back later, whole or divided by 8.
        return object<RailGate>(spawn(RAIL_GATE_KIND, {40, PATH_ID}, slots, {0, 0, 2 * FIX_ONE}));
    }
    // A wall unit: hit points, section, gun range, shot damage and period.
    static RailUnit* unit(int32_t section, int32_t range = 10, int32_t damage = 3, int32_t period = 20,
                          int32_t frame_period = 10) {
        // The section is word 3, the path id word 4 and the frame period word 5. The last three
        // words belong to the gun, which also needs the shot's model in slot 5.
        const std::vector<int32_t> tail = {0, 5, 1024, section, PATH_ID, frame_period, 0, 0, range, damage, period};
        StreamRecord* r =
            spawn(RAIL_UNIT_KIND, tail,
                  {{"Cobj", 0}, {"Cobj", MODEL_UNIT}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", MODEL_SHOT}});
        return object<RailUnit>(r);
    }
    // Puts the player on the gate and updates it. The gate only requests rail flight, so the
    // helper completes the change itself; if the gate refuses, the mode stays as it was and the
    // caller can see that.
    static void enter_rail(RailGate* g) {
        player_position = g->actor.instance.object_to_world.position;
        obj_send(&g->actor.head, OBJ_MSG_UPDATE, 1);
        if (flight_mode == FLIGHT_RAIL_REQUESTED) flight_mode = FLIGHT_RAIL;
    }
};

TEST(RailUnitGun, FiresOnlyAheadOfThePlayerAndWithinRange) {
    // The unit is at section 20 and the player at c. True from 11 to 18 means 9 down to 2 sections
    // apart: the full range of 10 is already too far, and 1 is too close.
    for (int32_t c = 0; c < 25; ++c) EXPECT_EQ(rail_unit_in_range(20, c, 10), c >= 11 && c <= 18) << c;
    // The difference of these two sections does not fit in 32 bits.
    EXPECT_FALSE(rail_unit_in_range(INT32_MIN, INT32_MAX, INT32_MAX));  // no overflow
}

TEST(RailUnitFrames, PingPongTurnsAtBothEnds) {
    RailUnit u{};
    u.mode = 1;
    u.frame_count = 4;
    u.frame_period = 10;
    u.ping_pong = 1;
    std::vector<int32_t> shown;
    for (int i = 0; i < 10; ++i) {
        objtype_step_path_unit_frames(&u, 10);
        shown.push_back(u.frame);
    }
    // The first full period still shows frame 0; the steps begin with the second. Each end frame
    // is shown twice as the direction turns, so 4 frames make a cycle of 8 steps.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 3, 2, 1, 0, 0, 1}));
    RailUnit wrap{};
    wrap.mode = -1;
    wrap.frame_count = 3;
    wrap.frame_period = 1;
    // Two ticks at a period of 1 make just one step, as the first period only fills the timer.
    objtype_step_path_unit_frames(&wrap, 2);
    EXPECT_EQ(wrap.frame, 2);  // backward past 0 wraps to the last
    RailUnit still{};
    still.frame_count = 3;
    still.frame_period = 0;  // no period: bounded all the same
    still.mode = 1;
    // The largest tick count with no period is where a division or a loop without a bound would
    // fail. Only the range of the frame is checked, not which one it is.
    objtype_step_path_unit_frames(&still, INT32_MAX);
    EXPECT_GE(still.frame, 0);
    EXPECT_LT(still.frame, 3);
}

TEST_F(RailTest, TheGateStartsRailFlightOnceAndPlacesItsUnits) {
    RailGate* g = gate();
    ASSERT_NE(g, nullptr);
    RailUnit* u = unit(30);
    ASSERT_NE(u, nullptr);
    // No path is being flown yet, so the unit waits for the gate to place it.
    EXPECT_EQ(u->unplaced, 1);
    player_position = {FIX_ONE, 0, 0};  // far from it
    obj_send(&g->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(flight_mode, FLIGHT_TERRAIN);
    enter_rail(g);
    EXPECT_EQ(flight_mode, FLIGHT_RAIL);
    // One update of the gate does all of this: it makes its path the collected one, starts it,
    // fills the first texture slot, places the waiting unit and sets the flash.
    EXPECT_EQ(path_collect_filter(), PATH_ID);
    EXPECT_EQ(path_section_count(), PATH_SECTIONS);
    EXPECT_EQ(path_set_slot(1), 1);
    EXPECT_EQ(u->unplaced, 0);
    // Path parameters are 16.16 fixed point with the section in the upper half, so section 30 is
    // 30 << 16 = 1966080.
    EXPECT_EQ(u->path_parameter, 30 << 16);
    EXPECT_EQ(view_flash_colour, RAIL_GATE_FLASH);
    // Back in terrain flight and through the gate again: it does not fire twice.
    flight_mode = FLIGHT_TERRAIN;
    // The player is still exactly at the gate, so it is not distance that keeps it from starting
    // again.
    obj_send(&g->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(flight_mode, FLIGHT_TERRAIN);
}

TEST_F(RailTest, AGateWithoutAUsablePathStartsNothing) {
    RailGate* g = gate(false, 0);
    ASSERT_NE(g, nullptr);
    enter_rail(g);
    EXPECT_EQ(flight_mode, FLIGHT_TERRAIN);
    // The path was not started either; refusing only the mode change would not be enough.
    EXPECT_EQ(path_section_count(), 0);
    EXPECT_EQ(g->marker_end.z, g->point.z);  // no marker path: the marker stays at the gate
    EXPECT_EQ(g->marker_end.x, g->point.x);
}

TEST_F(RailTest, TheGateLetsThePlayerThroughAlongItsAxisAndPushesOtherwise) {
    RailGate* g = gate();
    ASSERT_NE(g, nullptr);
    // Brings world_centre up to date before it is copied into the probe below.
    obj_send(&g->actor.head, OBJ_MSG_TRANSFORM, 0);
    HitProbe probe{};
    probe.point = g->actor.instance.world_centre;
    probe.radius = 0x1000;
    probe.from_player = 1;
    view_forward = {0, 0, FIX_ONE};
    // Looking along the gate's axis the player flies through, and -1 means no hit.
    EXPECT_EQ(obj_send(&g->actor.head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    view_forward = {FIX_ONE, 0, 0};
    // Looking across the axis the player is hit for an eighth, 40 >> 3 = 5, and jolted away.
    EXPECT_EQ(obj_send(&g->actor.head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 40 >> 3);
    EXPECT_EQ(maneuver_kind, MANEUVER_JOLT);
    probe.from_player = 0;
    // Anything but the player takes the full 40, with the probe and the view direction unchanged.
    EXPECT_EQ(obj_send(&g->actor.head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 40);
    probe.point.x += 4 * FIX_ONE;
    // Four units to the side, the small probe no longer touches the gate.
    EXPECT_EQ(obj_send(&g->actor.head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
}

TEST_F(RailTest, UnitsOutsideThePathAreClampedAndUnitsMadeInTheTunnelPlaceThemselves) {
    // Rail flight starts first, so the units below are placed as they are made, with no gate
    // update in between.
    enter_rail(gate());
    RailUnit* late = unit(50);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->unplaced, 0);
    RailUnit* past = unit(0x7FFF);
    ASSERT_NE(past, nullptr);
    // Sections run from 0 to 199. A unit is held to 198, so that there is still a section after
    // its own.
    EXPECT_EQ(past->path_parameter, (PATH_SECTIONS - 2) << 16);
    // Facing and ring words at the ends of their range turn as angles do.
    StreamRecord* r = spawn(RAIL_UNIT_KIND, {INT32_MIN, 5, INT32_MIN, 40, PATH_ID, 10, 0, 0, 0, 0, 0},
                            {{"Cobj", 0}, {"Cobj", MODEL_UNIT}});
    auto* odd = object<RailUnit>(r);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->unplaced, 0);
}

TEST_F(RailTest, AnUnplacedUnitNeitherFiresNorIsListed) {
    // Sets by hand what a gate would set, leaving out the placing. The unit's path id matches the
    // filter, yet it must stay inactive.
    flight_mode = FLIGHT_RAIL;
    path_set_collect_filter(PATH_ID);  // its path id, but no gate placed it
    // A range of 100 and a period of one tick are generous, so silence over five updates is not a
    // matter of a narrow window or a slow gun.
    RailUnit* u = unit(12, 100, 3, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->unplaced, 1);
    const size_t before = objects_of(objtype_handle_projectile).size();
    for (int i = 0; i < 5; ++i) obj_send(&u->actor.head, OBJ_MSG_UPDATE, 5);
    EXPECT_EQ(objects_of(objtype_handle_projectile).size(), before);
    path_collect_objects();
    EXPECT_EQ(path_object_count(), 0);
}

TEST_F(RailTest, AUnitFiresOneShotAnUpdateInItsWindowAndTheShotEndsOnContact) {
    enter_rail(gate());
    RailUnit* u = unit(8, 10, 3, 20);  // the player is at section 0
    ASSERT_NE(u, nullptr);
    // The unit's world placement must be current before the update that fires from it.
    obj_send(&u->actor.head, OBJ_MSG_TRANSFORM, 0);
    const uint32_t uses = use_count_of(MODEL_SHOT);
    // At 100 ticks the gun is five periods behind. The missed shots are dropped rather than saved
    // up, which the bound on gun_timer below confirms.
    obj_send(&u->actor.head, OBJ_MSG_UPDATE, 100);  // five periods: one shot
    std::vector<GameObject*> shots = objects_of(objtype_handle_projectile);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_LE(u->gun_timer, 20);
    // The shot holds a use of its model for as long as it exists, and gives it back when it is
    // swept.
    EXPECT_EQ(use_count_of(MODEL_SHOT), uses + 1);
    auto* s = reinterpret_cast<RailProjectile*>(shots[0]);
    EXPECT_EQ(s->hit_value, 3);
    obj_send(shots[0], OBJ_MSG_DAMAGE, 10);  // it touched something
    // The contact is only noted by DAMAGE; POST_UPDATE acts on it, and the sweep then removes the
    // shot.
    obj_send(shots[0], OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();
    EXPECT_TRUE(objects_of(objtype_handle_projectile).empty());
    EXPECT_EQ(use_count_of(MODEL_SHOT), uses);
}

// Its muzzle well inside two thirds of the wall's distance: a narrow
// tunnel whose rings wind so that a wall unit stands into it.
TEST_F(RailTest, AShotFliesBackDownThePathTowardTheViewer) {
    enter_rail(gate());
    TestPath narrow = TestPath::straight(PATH_SECTIONS, 0x4000);
    for (TestPathSection& section : narrow.sections) {
        // Mirroring each ring's y reverses its winding, which turns the wall's inner side around.
        for (Vec3& r : section.ring) r.y = -r.y;
    }
    StreamRecord* path = make_record("Cmap", 5, 0x7FFFFFFF, "", narrow.payload());
    path_load_textures(path);
    // Replaces the path the gate started, without going through a gate again.
    ASSERT_TRUE(path_start(path, nullptr, 0));
    viewer_position = path_section_point(1, 0);
    RailUnit* u = unit(8, 10, 3, 20);  // made in the tunnel: placed at once
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->unplaced, 0);
    obj_send(&u->actor.head, OBJ_MSG_TRANSFORM, 0);
    // One tick more than the period of 20, enough for a single shot.
    obj_send(&u->actor.head, OBJ_MSG_UPDATE, 21);
    std::vector<GameObject*> shots = objects_of(objtype_handle_projectile);
    ASSERT_EQ(shots.size(), 1u);
    auto* s = reinterpret_cast<RailProjectile*>(shots[0]);
    EXPECT_EQ(s->speed, RAIL_SHOT_SPEED << 6);
    const Vec3 from = s->position;
    for (int i = 0; i < 4; ++i) obj_send(shots[0], OBJ_MSG_UPDATE, 8);
    // A finished shot has id 0, so this makes sure the positions compared next belong to a live
    // one.
    ASSERT_NE(shots[0]->id, 0u);
    // The path runs along +z, so flying back toward the viewer means a falling z and a path
    // parameter below the unit's section 8.
    EXPECT_LT(s->position.z, from.z);
    EXPECT_LT(s->path_parameter, 8 << 16);
    // On toward the viewer until it walks out of the path's first section.
    for (int i = 0; i < RAIL_SHOT_LIFE && shots[0]->id != 0; ++i) obj_send(shots[0], OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(shots[0]->id, 0u);
}

TEST_F(RailTest, ShotsLiveAtMost128Ticks) {
    enter_rail(gate());
    RailUnit* u = unit(15, 10, 3, 20);
    obj_send(&u->actor.head, OBJ_MSG_TRANSFORM, 0);
    const uint32_t uses = use_count_of(MODEL_SHOT);
    const uint32_t id = objtype_spawn_projectile(&u->actor.instance, u->actor.head.id,
                                                 resident_list_acquire(chunk_tag("Cobj"), MODEL_SHOT), 15 << 16, 0,
                                                 u->actor.instance.world_centre, PATH_ID, 0, 3);
    resident_record_release(resident_list_acquire(chunk_tag("Cobj"), MODEL_SHOT));
    ASSERT_NE(id, 0u);
    auto* s = reinterpret_cast<RailProjectile*>(obj_find_by_id(id));
    // On the centre line and without a direction it can neither reach a wall nor leave the path,
    // so only its lifetime can end it.
    s->position = path_section_point(15, 0);  // stands still on the centre line
    s->direction = {0, 0, 0};
    // Exactly 128 ticks are still allowed; the one after ends it.
    obj_send(&s->head, OBJ_MSG_UPDATE, 128);
    EXPECT_NE(s->head.id, 0u);
    obj_send(&s->head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(s->head.id, 0u);
    obj_purge_dead();
    EXPECT_LE(use_count_of(MODEL_SHOT), uses + 1);
}

TEST_F(RailTest, ADeadUnitLeavesAnExplosionThatGivesItsUseBack) {
    enter_rail(gate());
    // Slot 2 carries the explosion's model. The gun words are 0 and there is no slot 5, so the
    // unit has no gun.
    StreamRecord* r = spawn(RAIL_UNIT_KIND, {0, 5, 1024, 20, PATH_ID, 10, 0, 0, 0, 0, 0},
                            {{"Cobj", 0}, {"Cobj", MODEL_UNIT}, {"Cobj", MODEL_EXPLOSION}});
    auto* u = object<RailUnit>(r);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->has_gun, 0);  // no projectile, damage or period
    // Hit points below 0 mark the unit as destroyed. POST_UPDATE turns that into an explosion.
    u->actor.hit_points = -1;
    obj_send(&u->actor.head, OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();  // the unit is gone (no wreck) with its record's hold
    std::vector<GameObject*> booms = objects_of(objtype_handle_explosion);
    ASSERT_EQ(booms.size(), 1u);
    // Counted after the unit and its hold are gone, so the drop of one at the end is the
    // explosion's own use.
    const uint32_t held = use_count_of(MODEL_EXPLOSION);
    auto* e = reinterpret_cast<RailExplosion*>(booms[0]);
    EXPECT_EQ(e->path_id, PATH_ID);
    // The explosion takes over the unit's place on the path, section 20, so it is listed with the
    // tunnel's objects.
    EXPECT_EQ(e->path_parameter, 20 << 16);
    // The flag is set while the explosion still has its id and plays its frames, so OBJ_FLAG_DEAD
    // alone does not mean an object is finished.
    EXPECT_NE(e->head.flags & OBJ_FLAG_DEAD, 0u);
    path_collect_objects();
    ASSERT_EQ(path_object_count(), 1);
    // It is listed like other path objects, but with no damage to deal.
    EXPECT_EQ(path_object_entry(0)->damage, 0);
    const int32_t life = e->frames_left;
    // One update for each frame left keeps it alive; it takes one more to end it.
    for (int i = 0; i < life; ++i) obj_send(booms[0], OBJ_MSG_UPDATE, 1);
    EXPECT_NE(booms[0]->id, 0u);
    obj_send(booms[0], OBJ_MSG_UPDATE, 1);
    obj_purge_dead();
    EXPECT_TRUE(objects_of(objtype_handle_explosion).empty());
    EXPECT_EQ(use_count_of(MODEL_EXPLOSION), held - 1);
}

// A rail missile launched along the path at section 20 of the flown path.
RailMissile* launch_rail_missile(int32_t model_id, int32_t target_id, Fixed speed, bool homing) {
    Vec3 p;
    Angle yaw, pitch, roll;
    // Moves the player down the path and leaves the point reached in p, which becomes the launch
    // position. The matrix keeps its identity rotation, which suits a straight path along +z.
    for (int i = 0; i < 20; ++i) path_advance(&p, 8192, &yaw, &pitch, &roll);
    Mat43 m;
    mat43_identity(&m);
    m.position = p;
    MissileSpawnBlock block{};
    block.kind = PLAYER_MISSILE_KIND;
    // The use taken here passes to the missile, which gives it back when it is destroyed.
    block.model_record = resident_list_acquire(chunk_tag("Cobj"), model_id);
    block.matrix = m;
    block.speed = speed;
    block.damage = block.hit_points = 50;
    block.homing = homing ? 1 : 0;
    block.target_id = target_id;
    const SpawnRecord spawn{objtype_handle_homing_missile, nullptr, &block, nullptr};
    // A refused creation returns id 0, which finds no object, so the caller gets null.
    return reinterpret_cast<RailMissile*>(obj_find_by_id(obj_create(&spawn, 0)));
}

TEST_F(RailTest, TheRailMissileSparesThePlayerAndEndsAfter384Ticks) {
    enter_rail(gate());
    // Speed 0: it stays where it was launched.
    RailMissile* r = launch_rail_missile(MODEL_SHOT, MISSILE_TARGET_NONE, 0, false);
    ASSERT_NE(r, nullptr);
    // The missile starts at the whole section the player is in, with no fraction.
    EXPECT_EQ(r->path_parameter, path_current_section() << 16);
    obj_send(&r->missile.head, OBJ_MSG_TRANSFORM, 0);
    path_collect_objects();
    ASSERT_EQ(path_object_count(), 1);
    // The player launched it, so its list entry must not count as something that hits the viewer.
    EXPECT_NE(path_object_entry(0)->spares_viewer, 0);
    // All 384 ticks in one update are still within its life. The next tick drops the hit points
    // below 0, and POST_UPDATE then ends it.
    obj_send(&r->missile.head, OBJ_MSG_UPDATE, 384);
    EXPECT_GE(r->missile.hit_points, 0);
    obj_send(&r->missile.head, OBJ_MSG_UPDATE, 1);
    EXPECT_LT(r->missile.hit_points, 0);
    obj_send(&r->missile.head, OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();
    EXPECT_TRUE(objects_of(objtype_handle_homing_missile).empty());
    EXPECT_EQ(objects_of(objtype_handle_explosion).size(), 1u);  // "Cobj" 7 is there
}

TEST_F(RailTest, TheLaunchInRailFlightMakesARailMissileOnTheFlownPath) {
    enter_rail(gate());
    Vec3 p;
    Angle yaw, pitch, roll;
    // The first advance stays in section 0, so twelve of them reach section 11, the one expected
    // below.
    for (int i = 0; i < 12; ++i) path_advance(&p, 8192, &yaw, &pitch, &roll);
    Mat43 m;
    mat43_identity(&m);
    m.position = p;
    // The ordinary launch call. In rail flight it makes a missile with the rail handler and no
    // player missile, taking the path id and section from the path being flown.
    const uint32_t id = missile_spawn(MODEL_SHOT, 35, 0x28000, 0, m, MISSILE_TARGET_NONE);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(objects_of(objtype_handle_player_missile).empty());
    ASSERT_EQ(objects_of(objtype_handle_homing_missile).size(), 1u);
    auto* r = reinterpret_cast<RailMissile*>(obj_find_by_id(id));
    EXPECT_EQ(r->path_id, PATH_ID);
    EXPECT_EQ(r->path_parameter, 11 << 16);
    EXPECT_EQ(r->missile.homing, 0);
    // The launch speed is divided by 64: 0x28000 is 163840, which gives 2560.
    EXPECT_EQ(r->missile.speed, 0x28000 >> 6);
}

TEST_F(RailTest, AMissileWhoseTargetIsGoneFliesOnStraightAndEndsLeavingThePath) {
    enter_rail(gate());
    // Gone two ways: destroyed, and answering that it has no centre.
    for (int way = 0; way < 2; ++way) {
        // Far enough ahead that the missile is still on its way, and homing, after its first
        // update.
        TargetObject* t = spawn_target(path_section_point(60, 0));
        RailMissile* r = launch_rail_missile(MODEL_SHOT, static_cast<int32_t>(t->head.id), 0x40000, true);
        ASSERT_NE(r, nullptr);
        obj_send(&r->missile.head, OBJ_MSG_UPDATE, 1);
        EXPECT_EQ(r->missile.homing, 1);
        if (way == 0) {
            obj_remove(&t->head);
            obj_purge_dead();
        } else {
            // The target stays alive here and only refuses to give its centre. The missile must
            // treat that like a target that is gone.
            t->no_centre = true;
        }
        obj_send(&r->missile.head, OBJ_MSG_UPDATE, 1);
        EXPECT_EQ(r->missile.homing, 0) << way;
        // Losing the target only ends the homing; the missile itself flies on.
        EXPECT_GE(r->missile.hit_points, 0);
        // Straight on along +z until it walks past the path's last section.
        int updates = 0;
        // The cap keeps the test from hanging should the missile not end.
        while (r->missile.hit_points >= 0 && updates < 1000) {
            obj_send(&r->missile.head, OBJ_MSG_UPDATE, 1);
            ++updates;
        }
        EXPECT_LT(r->missile.hit_points, 0) << way;
        EXPECT_LE(r->life, RAIL_MISSILE_LIFE);
        obj_send(&r->missile.head, OBJ_MSG_POST_UPDATE, 0);
        // Clears this round's missile away before the next one launches another.
        obj_purge_dead();
    }
}

TEST_F(RailTest, AMissileReachingItsTargetHurtsIt) {
    enter_rail(gate());
    TargetObject* t = spawn_target(path_section_point(21, 0), 30);
    // At this speed one tick covers the short way to the target.
    RailMissile* r = launch_rail_missile(MODEL_SHOT, static_cast<int32_t>(t->head.id), 0x400000, true);
    ASSERT_NE(r, nullptr);
    obj_send(&r->missile.head, OBJ_MSG_UPDATE, 1);
    // The whole damage of 50 is passed on, not cut to the target's 30 hit points.
    EXPECT_EQ(t->damage_taken, 50);
    obj_purge_dead();
    EXPECT_TRUE(objects_of(objtype_handle_homing_missile).empty());  // destroyed it: gone at once
}

TEST_F(RailTest, TheMissileGivesItsUsesBackAndLeavesNoExplosionWithoutItsModel) {
    enter_rail(gate());
    // Both counts are taken before the launch, so every use taken from here on has to be returned
    // for them to match again.
    const uint32_t shot_uses = use_count_of(MODEL_SHOT);
    const uint32_t boom_uses = use_count_of(MODEL_EXPLOSION);
    RailMissile* r = launch_rail_missile(MODEL_SHOT, MISSILE_TARGET_NONE, 0, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(use_count_of(MODEL_SHOT), shot_uses + 1);  // the launch's
    r->missile.hit_points = -1;
    obj_send(&r->missile.head, OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();
    EXPECT_EQ(use_count_of(MODEL_SHOT), shot_uses);
    std::vector<GameObject*> booms = objects_of(objtype_handle_explosion);
    ASSERT_EQ(booms.size(), 1u);
    EXPECT_EQ(use_count_of(MODEL_EXPLOSION), boom_uses + 1);  // the explosion's own, the acquire given back
    // Runs the explosion until its id becomes 0, with a cap in case it does not end.
    for (int i = 0; i < 1000 && booms[0]->id != 0; ++i) obj_send(booms[0], OBJ_MSG_UPDATE, 1);
    obj_purge_dead();
    EXPECT_EQ(use_count_of(MODEL_EXPLOSION), boom_uses);

    // Without "Cobj" 7 it ends all the same, with no explosion.
    StreamRecord* seven = resident_list_acquire(chunk_tag("Cobj"), MODEL_EXPLOSION);
    // The acquire served only to get the pointer, so its use is given back before the record is
    // freed.
    resident_record_release(seven);
    resident_record_free(seven);
    RailMissile* bare = launch_rail_missile(MODEL_SHOT, MISSILE_TARGET_NONE, 0, false);
    ASSERT_NE(bare, nullptr);
    bare->missile.hit_points = -1;
    obj_send(&bare->missile.head, OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();
    EXPECT_TRUE(objects_of(objtype_handle_homing_missile).empty());
    EXPECT_TRUE(objects_of(objtype_handle_explosion).empty());
}

TEST_F(RailTest, TheGateHoldsItsSetCountTo16AndRunsWithoutMarkerOrSets) {
    // Eighteen sets for 16 texture slots: the surplus must be dropped instead of being written
    // past the last slot.
    RailGate* many = gate(true, 18);
    ASSERT_NE(many, nullptr);
    // Called directly, so no player has to be at the gate.
    EXPECT_TRUE(objtype_path_trigger_start(many));
    for (int n = 1; n <= TUNNEL_TEXTURE_SETS; ++n) EXPECT_EQ(path_set_slot(n), 1) << n;
    // Slots only up to the path: no marker path, a negative set count.
    StreamRecord* r = spawn(RAIL_GATE_KIND, {40, PATH_ID},
                            {{"Cobj", 0}, {"Cobj", MODEL_UNIT}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", 0}, {"Cmap", 4}},
                            {FIX_ONE, 0, 2 * FIX_ONE});
    // Texture sets are counted from slot 7 on, so six slots give 6 - 7 = -1. The gate must take
    // that as none and still start its path.
    auto* few = object<RailGate>(r);
    ASSERT_NE(few, nullptr);
    EXPECT_EQ(few->marker_end.z, few->point.z);
    EXPECT_EQ(few->marker_end.x, few->point.x);
    enter_rail(few);
    EXPECT_EQ(flight_mode, FLIGHT_RAIL);
}

// A moving unit: speed, travel, trigger, sway words after the rail unit's.
MovingRailUnit* moving_unit(int32_t section, std::vector<int32_t> moving) {
    // The first eleven words are laid out as in unit(), with 77 for PATH_ID and the gun's words at
    // 0. The moving words go straight after them.
    std::vector<int32_t> tail = {0, 5, 1024, section, 77, 10, 0, 0, 0, 0, 0};
    tail.insert(tail.end(), moving.begin(), moving.end());
    // Starts well above the numbers spawn() hands out, so the two helpers' records do not clash.
    static int32_t param = 1900;
    ++param;
    DefWords d;
    d.type = MOVING_UNIT_KIND;
    d.tail = tail;
    StreamRecord* r =
        make_record("Cact", param, 0x7FFFFFFF, "", cact_payload(param, {{"Cobj", 0}, {"Cobj", 1}}, actor_def_bytes(d)));
    actor_spawn_from_chunk(r);
    return reinterpret_cast<MovingRailUnit*>(obj_find_by_id(static_cast<uint32_t>(r->user_word)));
}

TEST_F(RailTest, AMovingUnitSetsOffWithinItsTriggerAndStopsAtItsEnd) {
    RailGate* g = gate();
    // Speed 16 (x 512 a tick: 1/8 section), travel 3 sections, trigger 5.
    MovingRailUnit* m = moving_unit(10, {16, 3, 5, 0, 0, 0, 0, 0, 0});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->unit.unplaced, 1);
    enter_rail(g);
    EXPECT_EQ(m->unit.unplaced, 0);
    // Start plus travel: section 10 + 3 = 13.
    EXPECT_EQ(m->end_parameter, 13 << 16);
    const Vec3 start = m->unit.actor.instance.object_to_world.position;
    EXPECT_EQ(start.z, path_section_point(10, 0).z);
    obj_send(&m->unit.actor.head, OBJ_MSG_UPDATE, 8);
    EXPECT_EQ(m->moving, 0);  // the player is 10 sections off
    Vec3 p;
    Angle yaw, pitch, roll;
    for (int i = 0; i < 6; ++i) path_advance(&p, 8192, &yaw, &pitch, &roll);
    // Six advances bring the player to section 5, exactly the trigger distance from the unit at
    // 10.
    ASSERT_EQ(path_current_section(), 5);
    obj_send(&m->unit.actor.head, OBJ_MSG_UPDATE, 8);
    EXPECT_EQ(m->moving, 0);  // 5 apart: not within 5
    path_advance(&p, 8192, &yaw, &pitch, &roll);
    // Section 6 is 4 apart, so the unit sets off. This update only starts it: the parameter stays
    // at section 10 until the next one.
    obj_send(&m->unit.actor.head, OBJ_MSG_UPDATE, 8);
    EXPECT_EQ(m->moving, 1);
    EXPECT_EQ(m->unit.path_parameter, 10 << 16);
    obj_send(&m->unit.actor.head, OBJ_MSG_UPDATE, 8);
    // 8 ticks at 16 x 512 = 8192 each make 65536, one whole section.
    EXPECT_EQ(m->unit.path_parameter, 11 << 16);
    // Ten more updates would carry it to section 21, so it must be stopped at 13.
    for (int i = 0; i < 10; ++i) obj_send(&m->unit.actor.head, OBJ_MSG_UPDATE, 8);
    EXPECT_EQ(m->unit.path_parameter, 13 << 16);  // stopped at its end
    EXPECT_GT(m->unit.actor.instance.object_to_world.position.z, start.z);
}

TEST_F(RailTest, AMovingUnitsWordsAtTheirLimitsStayInRange) {
    RailGate* g = gate();
    MovingRailUnit* m = moving_unit(
        0x7FFF, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, FIX_ONE, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->speed, INT32_MAX);
    // The section 0x7FFF is held to 0x7FFE when the unit is made. Adding the travel goes far
    // beyond 32 bits, so the end has to be kept in 64.
    EXPECT_EQ(m->end_parameter, (int64_t{0x7FFE} << 16) + (int64_t{INT32_MAX} << 16));
    enter_rail(g);
    for (int i = 0; i < 4; ++i) obj_send(&m->unit.actor.head, OBJ_MSG_UPDATE, 1000);
    EXPECT_EQ(m->moving, 1);
    // The end lies out of reach of a 32-bit parameter, so the parameter stops at the largest value
    // instead of wrapping to a negative one.
    EXPECT_EQ(m->unit.path_parameter, INT32_MAX);
}

TEST(RailUnitFrames, AnyTicksTakeBoundedStepsAndLandOnTheSameFrame) {
    // 1e9 + 3 steps of a 4-frame ping-pong: a whole number of 8-step
    // cycles and three steps more.
    RailUnit big{};
    big.mode = RAIL_ANIM_FORWARD;
    big.frame_count = 4;
    big.frame_period = 1;
    big.ping_pong = 1;
    // The first tick only fills the timer, leaving frame 0 and a frame_time of 1. Each tick after
    // that is one step.
    objtype_step_path_unit_frames(&big, 1);
    objtype_step_path_unit_frames(&big, 1000000003);
    // Goes back to the state big had before its long update. 1000000003 is 8 x 125000000 + 3, so
    // three steps must end on the same frame and in the same direction.
    RailUnit few = big;
    few.frame = 0;
    few.mode = RAIL_ANIM_FORWARD;
    few.frame_time = 1;
    objtype_step_path_unit_frames(&few, 3);
    EXPECT_EQ(big.frame, few.frame);
    EXPECT_EQ(big.mode, few.mode);
    EXPECT_LE(big.frame_time, 1);
    RailUnit flat{};  // a model without frames never steps
    flat.mode = RAIL_ANIM_FORWARD;
    flat.frame_period = 1;
    flat.ping_pong = 1;
    // A frame count of 0 leaves no cycle to divide by, so the frame must simply stay 0.
    objtype_step_path_unit_frames(&flat, 50);
    EXPECT_EQ(flat.frame, 0);
}

}  // namespace
