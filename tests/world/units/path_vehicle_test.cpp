// The path vehicles: ground standing, the pauses that hits shorten, the
// wheels that turn with the distance, the tilted form's wreck, the morph
// that happens once, the armed morph's gun and the tumbler's spin.
#include "world/units/path_vehicle.h"

#include <climits>
#include <cstring>

#include "render/model/model.h"
#include "tests/world/units/unit_fixture.h"
#include "world/units/unit.h"

namespace {

constexpr int32_t VEHICLE = 20, TILTED = 21, MORPH = 40, GUNNER = 4, TUMBLER = 16;
constexpr int32_t PATH_ID = 70, SECOND_PATH_ID = 71;

class PathVehicleTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        // -1 is not the morph's objective, so no morph changes until its test sets the variable.
        var_set(VAR_LAST_ITEM, -1);
        // A square loop of 2.0 a side, and a straight run along x.
        path(PATH_ID, {{ONE, 0, 2 * ONE}, {0, ONE, 2 * ONE}, {-ONE, 0, 2 * ONE}, {0, -ONE, 2 * ONE}});
        path(SECOND_PATH_ID, {{0, ONE, 100 * ONE}});
    }

    // speed, range, pause, hit points, h, -, -, distance per frame.
    static std::vector<int32_t> vehicle_tail(Fixed h = 0, int32_t pause = 100, Fixed per_frame = ONE / 8,
                                             int32_t speed = 64 * ONE / 32) {
        // Speeds in the def are per 64 ticks: 64 * ONE / 32 is read back as ONE / 32 a tick. The
        // 3.0 is the shot's travel, from which the gun's range comes out as 4.0.
        return {0, speed, 3 * ONE, pause, 7, h, 0, 0, per_frame};
    }

    PathVehicle* vehicle(std::vector<int32_t> tail = vehicle_tail(), int32_t model = MODEL_ANIMATED,
                         int32_t type = VEHICLE, int32_t flags = 0) {
        DefWords d = def(type, -4 * ONE, -4 * ONE, std::move(tail));
        d.flags = flags;
        return spawn<PathVehicle>(d, {{"Cobj", MODEL_SHOT}, {"Caph", PATH_ID}}, model);
    }
};

TEST_F(PathVehicleTest, CreationReadsItsWordsAndStandsOnTheGroundOnlyAtHeightZero) {
    for (Fixed h : {0, ONE / 4}) {
        PathVehicle* v = vehicle(vehicle_tail(h));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->actor.head.handler, objtype_handle_path_vehicle);
        EXPECT_EQ((v->actor.flags2 & ACTOR_GROUND_STANDING) != 0, h == 0) << h;
        EXPECT_EQ(v->position.y, terrain_height(v->position) + h);
        EXPECT_EQ(v->actor.hit_points, 7);
        EXPECT_EQ(v->speed, ONE / 32);
        EXPECT_EQ(v->gun.range, 4 * ONE);
        EXPECT_EQ(v->gun.shot_travel, 3 * ONE);
        EXPECT_EQ(v->gun.pause_period, 100);
        EXPECT_LE(v->gun.period, 31);
        EXPECT_EQ(v->gun.shots_per_burst, 1);
        EXPECT_EQ(v->gun.aim_mode, AIM_STRAIGHT);
        EXPECT_NE(v->path.path, nullptr);
        EXPECT_GT(v->frame_count, 1);
        // Without ACTOR_DEF_FLAG_ANIM_FROM_START the starting frame is only known to lie below the
        // count, so the tests that expect exact frames pass that flag.
        EXPECT_LT(v->frame, v->frame_count);
    }
    EXPECT_EQ(vehicle(vehicle_tail(), MODEL_TANK)->frame_count, 0);
    EXPECT_EQ(
        vehicle(vehicle_tail(), MODEL_ANIMATED, VEHICLE, static_cast<int32_t>(ACTOR_DEF_FLAG_ANIM_FROM_START))->frame,
        0);
}

TEST_F(PathVehicleTest, HitsShortenThePauseByAQuarterDownToTwenty) {
    const struct {
        int32_t pause;
        std::vector<int32_t> after;
    } cases[] = {{100, {75, 57, 43}}, {24, {20, 20}}, {20, {20}}};
    // The quarter is cut to a whole number and then taken off: 75 - 18 = 57, then 57 - 14 = 43.
    // From 24, 24 - 6 = 18 is raised to 20. At most three hits of 1 land on 7 hit points, so the
    // vehicle is still alive at each check.
    for (const auto& c : cases) {
        PathVehicle* v = vehicle(vehicle_tail(0, c.pause));
        for (int32_t expect : c.after) {
            obj_send(&v->actor.head, OBJ_MSG_DAMAGE, 1);
            EXPECT_EQ(v->gun.pause_period, expect) << c.pause;
        }
    }
}

TEST_F(PathVehicleTest, ItDrivesItsPathAndFiresAfterEachPauseInRange) {
    PathVehicle* v = vehicle(vehicle_tail(0, 30));
    const Vec3 start = v->position;
    player_position = start;
    int shots = 0;
    for (int k = 0; k < 32; ++k) {
        // The distance is put back to 1.0 before each update, inside the gun's range of 4.0, so
        // that firing does not hang on where the drive has taken the vehicle.
        v->actor.instance.distance = ONE;
        update(&v->actor.head, 4);
        shots = shots_of(v->actor.head.id);
    }
    EXPECT_EQ(v->position.z, start.z + 2 * ONE);  // 4.0 along the square: two sides
    EXPECT_EQ(v->position.x, start.x + 2 * ONE);
    EXPECT_EQ(v->position.y, terrain_height(v->position));
    // The 128 ticks hold about four pauses of 30. Bounds are used, not an exact number, to leave
    // room for the first wait and for updates that come 4 ticks apart.
    EXPECT_GE(shots, 2);
    EXPECT_LE(shots, 5);
    // Out of range it holds its fire.
    const int before = shots_of(v->actor.head.id);
    for (int k = 0; k < 40; ++k) {
        v->actor.instance.distance = 5 * ONE;
        update(&v->actor.head, 4);
    }
    EXPECT_LE(shots_of(v->actor.head.id), before + 1);  // at most the one already due
}

TEST_F(PathVehicleTest, TheWheelsTurnWithTheDistanceAndNeverWithoutIt) {
    PathVehicle* v = vehicle(vehicle_tail(0, 100, ONE / 8), MODEL_ANIMATED, VEHICLE,
                             static_cast<int32_t>(ACTOR_DEF_FLAG_ANIM_FROM_START));
    const int32_t count = v->frame_count;
    ASSERT_GT(count, 1);
    // ONE/32 a tick: a frame every 4 ticks, the first after more than 4.
    update(&v->actor.head, 4);
    EXPECT_EQ(v->frame, 0);
    // After 4 ticks the total is exactly ONE / 8, which is not yet more than a frame's distance.
    // The fifth tick brings it to 5/32, so the frame moves on and 1/32 is carried over.
    update(&v->actor.head, 1);
    EXPECT_EQ(v->frame, 1);
    EXPECT_EQ(v->actor.instance.frame, 1);
    // Many frames' worth in one update wrap round the count.
    update(&v->actor.head, 4 * count + 8);
    EXPECT_EQ(v->frame, (1 + count + 2) % count);
    // A distance per frame of 0 never changes frame and accumulates nothing.
    PathVehicle* still =
        vehicle(vehicle_tail(0, 100, 0), MODEL_ANIMATED, VEHICLE, static_cast<int32_t>(ACTOR_DEF_FLAG_ANIM_FROM_START));
    for (int k = 0; k < 50; ++k) update(&still->actor.head, 12);
    EXPECT_EQ(still->frame, 0);
    EXPECT_EQ(still->distance_since_frame, 0);
    // Nor does a model without frames, however far it drives.
    PathVehicle* tank = vehicle(vehicle_tail(0, 100, ONE / 8, INT32_MAX), MODEL_TANK);
    for (int k = 0; k < 50; ++k) update(&tank->actor.head, 12);
    EXPECT_EQ(tank->frame, 0);
    EXPECT_EQ(tank->distance_since_frame, 0);
}

TEST_F(PathVehicleTest, AWreckIsReplacedEveryFrameButTheTiltedWreckKeepsItsMatrix) {
    PathVehicle* v = vehicle();
    // The cast relies on TiltedPathVehicle starting with its PathVehicle, so that one address
    // serves for both; the handler check confirms which form was created.
    TiltedPathVehicle* t = reinterpret_cast<TiltedPathVehicle*>(vehicle(vehicle_tail(), MODEL_TANK, TILTED));
    ASSERT_EQ(t->vehicle.actor.head.handler, objtype_handle_path_vehicle_tilted);
    for (int k = 0; k < 10; ++k) update(&t->vehicle.actor.head, 4);
    EXPECT_LT(t->up.y, ONE);  // leaning with the slope... or upright where flat
    for (PathVehicle* o : {v, &t->vehicle}) o->actor.head.flags |= OBJ_FLAG_DEAD;
    const Vec3 vp = v->position;
    v->actor.instance.object_to_world.position.x += ONE;  // moved away: re-placed at its position
    const Mat43 kept = t->vehicle.actor.instance.object_to_world;
    update(&v->actor.head, 4);
    update(&t->vehicle.actor.head, 4);
    EXPECT_EQ(v->position.x, vp.x);  // a wreck does not drive
    EXPECT_EQ(v->actor.instance.object_to_world.position.x, vp.x);
    EXPECT_EQ(std::memcmp(&kept, &t->vehicle.actor.instance.object_to_world, sizeof kept), 0);
}

TEST_F(PathVehicleTest, TheTiltedVehicleLeansWithTheGround) {
    // On the rising ground (x > -8) the normal leans back along -x.
    DefWords d = def(TILTED, 2 * ONE, 2 * ONE, vehicle_tail());
    auto* t = spawn<TiltedPathVehicle>(d, {{"Cobj", MODEL_SHOT}, {"Caph", PATH_ID}}, MODEL_TANK);
    ASSERT_NE(t, nullptr);
    EXPECT_LT(t->up.x, 0);
    EXPECT_LT(t->up.y, ONE);
    EXPECT_EQ(t->vehicle.actor.instance.object_to_world.row[1].x, t->up.x);
    update(&t->vehicle.actor.head, 2);
    EXPECT_NEAR(vec3_length_exact(t->up), ONE, 4);
}

class MorphTest : public PathVehicleTest {
protected:
    // speed, hit points, after, h, check period, LOD after, speed after;
    // then the gunner's GunDef and damage.
    MorphVehicle* morph(int32_t type = MORPH, int32_t period = 40, bool second_path = true, bool model_after = true) {
        // Speeds are per 64 ticks here too: ONE / 64 a tick before the change and ONE / 16 after
        // it. The hit points go from 5 to 20.
        std::vector<int32_t> tail = {64 * ONE / 64, 5,       20,      0,       period, 3 * ONE,
                                     64 * ONE / 16, 4 * ONE, 0x20000, 3 * ONE, 10,     9};
        DefWords d = def(type, -4 * ONE, -4 * ONE, tail);
        d.objective = 6;
        // An id of 0 leaves a slot empty, which is how a test does without the second path or the
        // new model.
        Slots slots{{"Caph", PATH_ID},
                    {"Caph", second_path ? SECOND_PATH_ID : 0},
                    {"Cobj", 0},
                    {"Cobj", model_after ? MODEL_TANK : 0},
                    {"Cobj", MODEL_SHOT}};
        return spawn<MorphVehicle>(d, slots, MODEL_FIGHTER);
    }
};

TEST_F(MorphTest, ItChangesAtTheFirstCheckAfterItsItemAndOnlyOnce) {
    MorphVehicle* m = morph();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->actor.hit_points, 5);
    EXPECT_LE(m->check_countdown, 255);
    // The first countdown is at most 255 ticks, so these 400 ticks run past it, and from then on
    // checks come once per period of 40. That is why the change below must come within 41 ticks.
    for (int k = 0; k < 100; ++k) update(&m->actor.head, 4);
    EXPECT_EQ(m->changed, 0);
    const ModelHeader* before = m->actor.instance.near_model;
    var_set(VAR_LAST_ITEM, 6);
    int ticks = 0;
    while (!m->changed && ticks < 1000) {
        update(&m->actor.head, 1);
        ++ticks;
    }
    EXPECT_LE(ticks, 41);
    EXPECT_EQ(m->actor.hit_points, 20);
    EXPECT_EQ(m->speed, ONE / 16);
    EXPECT_NE(m->actor.instance.near_model, before);
    // Now on the second path: straight along +x.
    const Vec3 p = m->position;
    // 16 ticks at the new ONE / 16 a tick make exactly 1.0.
    for (int k = 0; k < 8; ++k) update(&m->actor.head, 2);
    EXPECT_EQ(m->position.x, p.x + ONE);
    EXPECT_EQ(m->position.z, p.z);
    // A later change of variable 19 does not turn it back; hit points stay.
    m->actor.hit_points = 3;
    // The hit points were set to 3 beforehand because a second change would put them back to 20
    // once the variable returns to 6.
    var_set(VAR_LAST_ITEM, 2);
    for (int k = 0; k < 100; ++k) update(&m->actor.head, 2);
    var_set(VAR_LAST_ITEM, 6);
    for (int k = 0; k < 100; ++k) update(&m->actor.head, 2);
    EXPECT_EQ(m->changed, 1);
    EXPECT_EQ(m->actor.hit_points, 3);
}

TEST_F(MorphTest, WithoutASecondPathOrANewModelItChangesInPlace) {
    MorphVehicle* m = morph(MORPH, 10, false, false);
    const ModelHeader* model = m->actor.instance.near_model;
    var_set(VAR_LAST_ITEM, 6);
    // 300 ticks outlast the longest first countdown, 255.
    for (int k = 0; k < 300 && !m->changed; ++k) update(&m->actor.head, 1);
    ASSERT_EQ(m->changed, 1);
    EXPECT_EQ(m->actor.instance.near_model, model);
    update(&m->actor.head, 1);
    EXPECT_NE(m->first_path.covered, 0);  // still on the first path
}

TEST_F(MorphTest, ACheckPeriodAtTheTopOfTheRangeSaturates) {
    MorphVehicle* m = morph(MORPH, INT32_MAX);
    // A countdown at 0 makes the check fall due in this update. The new countdown has to stay near
    // the top of the range; a sum that wrapped would be negative.
    m->check_countdown = 0;
    update(&m->actor.head, 1);
    EXPECT_EQ(m->check_countdown, INT32_MAX - 1);
}

TEST_F(MorphTest, TheArmedFormFiresOnlyAfterTheChange) {
    auto* g = reinterpret_cast<MorphGunner*>(morph(GUNNER));
    ASSERT_EQ(g->vehicle.actor.head.handler, objtype_handle_morph_gunner);
    EXPECT_EQ(g->gun.damage, 9);
    EXPECT_EQ(g->gun.period, 10);
    EXPECT_EQ(g->gun.range, 4 * ONE);
    for (int k = 0; k < 50; ++k) {
        g->vehicle.actor.instance.distance = ONE;
        update(&g->vehicle.actor.head, 2);
    }
    EXPECT_EQ(shots_of(g->vehicle.actor.head.id), 0);
    var_set(VAR_LAST_ITEM, 6);
    // The 100 ticks above and these 200 make 300. The change comes at about tick 255 at the
    // latest, which leaves some 45 ticks for a gun of period 10 to fire.
    for (int k = 0; k < 100; ++k) {
        g->vehicle.actor.instance.distance = ONE;
        update(&g->vehicle.actor.head, 2);
    }
    EXPECT_EQ(g->vehicle.changed, 1);
    EXPECT_GT(shots_of(g->vehicle.actor.head.id), 0);
}

class TumblerTest : public PathVehicleTest {
protected:
    PathTumbler* tumbler(int32_t yaw_rate, int32_t roll_rate, int32_t pitch_rate) {
        // speed, -, h, rates, AnimDef, GunDef, damage.
        std::vector<int32_t> tail = {64 * ONE / 32, 0,       ONE / 4, yaw_rate, roll_rate, pitch_rate, 2, 0,
                                     4 * ONE,       0x20000, 3 * ONE, 25,       6};
        return spawn<PathTumbler>(def(TUMBLER, -4 * ONE, -4 * ONE, tail), {{"Cobj", MODEL_SHOT}, {"Caph", PATH_ID}},
                                  MODEL_ANIMATED);
    }
};

TEST_F(TumblerTest, ItSpinsByItsRatesModulo4096AndWalksItsPath) {
    PathTumbler* t = tumbler(64 * 10, -64 * 3, INT32_MAX);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->actor.hit_points, ACTOR_START_HIT_POINTS);
    EXPECT_EQ(t->gun.damage, 6);
    EXPECT_EQ(t->position.y, terrain_height(t->position) + ONE / 4);
    EXPECT_EQ(t->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_GT(t->sequence.count, 1);
    update(&t->actor.head, 12);
    // Rates are per 64 ticks: 640 * 12 >> 6 = 120. The roll, -192 * 12 >> 6 = -36, is brought into
    // 0 to 4095 as 4060, and the pitch comes to 4095.
    EXPECT_EQ(t->yaw, 120);
    EXPECT_EQ(t->roll, 4096 - 36);
    // INT32_MAX x 12 >> 6 in 64 bits, modulo 4096.
    EXPECT_EQ(t->pitch, static_cast<int32_t>(((int64_t{INT32_MAX} * 12) >> 6) & 4095));
    const Vec3 p = t->position;
    update(&t->actor.head, 12);
    // Both updates fall on the first side of the square: 24 ticks at ONE / 32 are 0.75 of its 2.0,
    // so the move is along z alone.
    EXPECT_EQ(t->position.z, p.z + 12 * (ONE / 32));
    EXPECT_EQ(t->actor.instance.object_to_world.position.z, t->position.z);
    // A wreck still tumbles along.
    t->actor.head.flags |= OBJ_FLAG_DEAD;
    update(&t->actor.head, 12);
    // Three updates of 12 ticks, the last one as a wreck, give 3 * 120 = 360.
    EXPECT_EQ(t->yaw, 360);
}

TEST_F(PathVehicleTest, AVehicleWithoutAPathStandsStill) {
    DefWords d = def(VEHICLE, -4 * ONE, -4 * ONE, vehicle_tail());
    // No "Caph" slot is given, so the follower has no path to walk. With the square loop, the 120
    // ticks at ONE / 32 would have covered 3.75.
    auto* v = spawn<PathVehicle>(d, {{"Cobj", MODEL_SHOT}}, MODEL_TANK);
    ASSERT_NE(v, nullptr);
    const Vec3 p = v->position;
    for (int k = 0; k < 10; ++k) update(&v->actor.head, 12);
    EXPECT_EQ(v->position.x, p.x);
    EXPECT_EQ(v->position.z, p.z);
}

}  // namespace
