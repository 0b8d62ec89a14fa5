// The flyers: the shared flight model (targets, the altitude band, the
// turn away near the target, the height limits), the guns' periods, the
// waiting and sleeping flyers' wake-ups, the slot raider's alternation and
// the gunship's fire.
#include "world/units/flyer.h"

#include "tests/world/units/unit_fixture.h"
#include "world/units/unit.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr int32_t GUARD = 7, WAITING = 6, SLEEPER = 9, RAIDER = 19, GUNSHIP = 39;
// Over the flat ground (height 0) of the fixture's map.
constexpr Fixed FLAT_X = -12 * ONE, FLAT_Z = -12 * ONE;

// steer gain, speed, shot travel, shot period, hit points.
std::vector<int32_t> guard_tail(int32_t period = 50, int32_t gain = 64 * ONE / 16, int32_t speed = 64 * ONE / 64) {
    return {gain, speed, 4 * ONE, period, 10};
}

const Slots SHOT_SLOT{{"Cobj", MODEL_SHOT}};

class FlyerTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        target_slots_clear();
        var_set(VAR_LAST_ITEM, -1);
    }

    GuardFlyer* guard(int32_t type = GUARD, std::vector<int32_t> tail = guard_tail(), int32_t objective = 0) {
        DefWords d = def(type, FLAT_X, FLAT_Z, std::move(tail));
        d.objective = objective;
        d.radar = 0x7C00;
        return spawn<GuardFlyer>(d, SHOT_SLOT);
    }

    static int32_t last_shot_state(uint32_t owner) {
        int32_t state = -1;
        for (const ListNode* node = obj_list()->head; node; node = node->next) {
            const auto* o = static_cast<const GameObject*>(node->item);
            if (o->handler == objtype_handle_shot && o->owner_id == owner) {
                state = reinterpret_cast<const Shot*>(o)->state;
            }
        }
        return state;
    }
};

TEST_F(FlyerTest, CreationStartsAboveTheGroundAtHomeOnTheRadar) {
    GuardFlyer* g = guard();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->actor.head.handler, objtype_handle_guard_flyer);
    EXPECT_EQ(g->flight.position.y, FLYER_START_HEIGHT);
    EXPECT_EQ(g->flight.home.x, FLAT_X);
    EXPECT_EQ(g->actor.hit_points, 10);
    EXPECT_EQ(g->flight.steer_gain, ONE / 16);
    EXPECT_EQ(g->flight.speed, ONE / 64);
    EXPECT_NE(g->actor.head.flags & OBJ_FLAG_ON_RADAR, 0u);
    EXPECT_EQ(g->actor.radar_colour, 0x7C00);
    EXPECT_EQ(g->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(g->gun.range, 5 * ONE);
    EXPECT_EQ(g->gun.period, 50);
    EXPECT_EQ(g->gun.countdown, 0);
    EXPECT_EQ(g->gun.aim_mode, AIM_HOMING);
    EXPECT_NE(g->gun.projectile, nullptr);
    EXPECT_EQ(guard(GUARD, guard_tail(3))->gun.period, FLYER_MIN_PERIOD);  // a short period counts as 20
}

TEST_F(FlyerTest, AHunterChasesThePlayerOnlyWithinFiveOfHome) {
    const struct {
        Fixed away;  // from home, along x
        bool chases;
    } cases[] = {{0, true}, {4 * ONE, true}, {5 * ONE, true}, {5 * ONE + 1, false}, {9 * ONE, false}};
    player_position = Vec3{FLAT_X + ONE, ONE / 4, FLAT_Z};  // beside the flyer, wherever it is
    for (const auto& c : cases) {
        Flight f{};
        f.home = Vec3{FLAT_X, 0, FLAT_Z};
        f.position = Vec3{FLAT_X + c.away, ONE / 4, FLAT_Z};
        const Vec3 t = flight_hunt_target(&f);
        EXPECT_EQ(t.x, c.chases ? player_position.x : f.home.x) << c.away;
    }
}

TEST_F(FlyerTest, WithinOneOfItsTargetAFlyerTurnsAway) {
    const struct {
        Fixed target_x;
        bool away;  // turns toward -x (away from a target at +x) or toward it
    } cases[] = {{ONE / 2, true}, {ONE - 1, true}, {2 * ONE, false}, {4 * ONE, false}};
    for (const auto& c : cases) {
        Flight f{};
        f.position = Vec3{FLAT_X, ONE / 4, FLAT_Z};
        f.heading = Vec3{0, 0, ONE};
        f.steer_gain = ONE;
        const Vec3 target{FLAT_X + c.target_x, ONE / 4, FLAT_Z};
        flight_steer(&f, 1, target, Vec3{0, 0, ONE});
        EXPECT_EQ(f.heading.x < 0, c.away) << c.target_x;
        EXPECT_EQ(f.bank.x < 0, c.away) << c.target_x;
    }
}

TEST_F(FlyerTest, TheAltitudeBandClimbsAndDivesByTheTargetsHeight) {
    // No steering but the band: the bank shows the climb (bank := D / 4,
    // then less a quarter).
    const struct {
        Fixed y, target_y, climb;
    } cases[] = {
        {0x9001, 0x6000, -0x1000},  // above the outer band (and above 0x7FFF)
        {0x7001, 0x6000, -0x400},   // above the inner band
        {0x6000, 0x6000, 0},        // within 0x1000 of it
        {0x4FFF, 0x6000, 0x400},    // below the inner band
        {0x3000, 0x6000, 0x1000},   // below 0x3333 whatever the target
        {0x9000, 0x20000, 0},       // above 0x7FFF yet far below the target: both corrections
        {0x27FF, 0x2000, 0x4000},   // too near the ground: the strongest climb
    };
    for (const auto& c : cases) {
        Flight f{};
        f.position = Vec3{FLAT_X, c.y, FLAT_Z};
        f.heading = Vec3{0, 0, ONE};
        const Vec3 target{FLAT_X + 3 * ONE, c.target_y, FLAT_Z};
        flight_steer(&f, 1, target, Vec3{0, 0, ONE});
        const Fixed quarter = c.climb >> 2;
        EXPECT_EQ(f.bank.y, quarter - quarter / 4) << std::hex << c.y;
    }
}

TEST_F(FlyerTest, AfterTheMoveAFlyerKeepsClearOfTheGroundAndBelowTheCeiling) {
    const struct {
        Fixed y;
        Vec3 heading;
        Fixed expect;
    } cases[] = {{0x800, {0, -ONE, 0}, 0x1400}, {0x14000, {0, ONE, 0}, 0x14000}, {0x30000, {0, 0, ONE}, 0x14000}};
    for (const auto& c : cases) {
        Flight f{};
        f.position = Vec3{FLAT_X, c.y, FLAT_Z};
        f.heading = c.heading;
        f.speed = ONE / 8;
        flight_steer(&f, 4, Vec3{FLAT_X, c.y, FLAT_Z + 5 * ONE}, Vec3{0, 0, ONE});
        EXPECT_EQ(f.position.y, c.expect) << std::hex << c.y;
    }
}

TEST_F(FlyerTest, AHugeSteerGainStillLeavesAUnitHeading) {
    Flight f{};
    f.position = Vec3{FLAT_X, ONE / 4, FLAT_Z};
    f.heading = Vec3{0, 0, ONE};
    f.steer_gain = INT32_MAX >> 6;
    f.speed = ONE / 32;
    for (int k = 0; k < 50; ++k) {
        flight_steer(&f, 12, Vec3{FLAT_X - 3 * ONE, ONE / 2, FLAT_Z - ONE}, view_forward);
        const Fixed length = vec3_length_exact(f.heading);
        EXPECT_NEAR(length, ONE, ONE / 64) << k;
    }
}

TEST_F(FlyerTest, TheFirstShotComesAtOnceThenEveryHundredOddTicksAndHitsShortenIt) {
    GuardFlyer* g = guard();
    // The player straight ahead, within range: the flyer is closing in.
    const Vec3 ahead = g->flight.heading;
    player_position =
        Vec3{g->flight.position.x + 2 * ahead.x, g->flight.position.y, g->flight.position.z + 2 * ahead.z};
    g->actor.instance.distance = 2 * ONE;
    update(&g->actor.head, 1);
    EXPECT_EQ(shots_of(g->actor.head.id), 1);
    EXPECT_GE(g->gun.period, 100);
    EXPECT_LE(g->gun.period, 163);
    EXPECT_EQ(g->gun.countdown, 49);  // refilled with the old period
    const struct { int32_t before, after; } hits[] = {{100, 75}, {24, 18}, {21, 16}, {20, 20}, {12, 12}};
    for (const auto& h : hits) {
        g->gun.period = h.before;
        obj_send(&g->actor.head, OBJ_MSG_DAMAGE, 1);
        EXPECT_EQ(g->gun.period, h.after) << h.before;
    }
    // Out of range it holds its fire, ready.
    g->gun.countdown = 0;
    g->actor.instance.distance = 6 * ONE;
    update(&g->actor.head, 1);
    obj_send(&g->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(shots_of(g->actor.head.id), 1);
}

TEST_F(FlyerTest, AFlyerMovingAwayDoesNotFire) {
    GuardFlyer* g = guard();
    const Vec3 ahead = g->flight.heading;
    player_position =
        Vec3{g->flight.position.x - 2 * ahead.x, g->flight.position.y, g->flight.position.z - 2 * ahead.z};
    g->flight.steer_gain = 0;
    g->actor.instance.distance = 2 * ONE;
    update(&g->actor.head, 1);
    EXPECT_EQ(shots_of(g->actor.head.id), 0);
    EXPECT_GE(g->gun.period, 100);  // the tick was taken all the same
}

TEST_F(FlyerTest, AWaitingFlyerWakesWithinThirtyTicksOfItsItemAndStaysAwake) {
    GuardFlyer* g = guard(WAITING, guard_tail(), 5);
    ASSERT_EQ(g->mode, FLYER_WAITING);
    player_position = Vec3{g->flight.position.x, g->flight.position.y, g->flight.position.z + 2 * ONE};
    g->actor.instance.distance = 2 * ONE;
    for (int k = 0; k < 100; ++k) update(&g->actor.head, 3);
    EXPECT_EQ(g->mode, FLYER_WAITING);
    EXPECT_EQ(shots_of(g->actor.head.id), 0);  // never fires while waiting
    var_set(VAR_LAST_ITEM, 5);
    int ticks = 0;
    while (g->mode == FLYER_WAITING && ticks < 100) {
        update(&g->actor.head, 1);
        ++ticks;
    }
    EXPECT_LE(ticks, FLYER_CHECK_PERIOD + 1);
    EXPECT_EQ(g->mode, FLYER_HUNTING);
    var_set(VAR_LAST_ITEM, 6);
    for (int k = 0; k < 40; ++k) update(&g->actor.head, 2);
    EXPECT_EQ(g->mode, FLYER_HUNTING);
}

TEST_F(FlyerTest, ASleeperHangsStillUntilHitThenSpeedsUpToItsTop) {
    // top speed 1/16: sixteenths of 4096.
    std::vector<int32_t> tail = guard_tail(50, 64 * ONE / 16, 64 * ONE / 16);
    tail.push_back(ONE / 2);  // height above the ground
    tail.push_back(0);
    tail.push_back(1024);  // heading +x
    DefWords d = def(SLEEPER, FLAT_X, FLAT_Z, tail);
    GuardFlyer* g = spawn<GuardFlyer>(d, SHOT_SLOT);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mode, FLYER_ASLEEP);
    EXPECT_EQ(g->flight.position.y, ONE / 2);
    EXPECT_EQ(g->flight.heading.x, ONE);
    EXPECT_EQ(g->flight.speed, 0);
    const Vec3 start = g->flight.position;
    for (int k = 0; k < 20; ++k) update(&g->actor.head, 2);
    EXPECT_EQ(g->flight.position.x, start.x);
    EXPECT_EQ(g->flight.position.z, start.z);
    const int32_t period = g->gun.period;
    obj_send(&g->actor.head, OBJ_MSG_DAMAGE, 2);
    EXPECT_EQ(g->mode, FLYER_HUNTING);
    EXPECT_EQ(g->actor.hit_points, 8);
    EXPECT_NE(g->actor.head.flags & OBJ_FLAG_HIT, 0u);
    EXPECT_EQ(g->gun.period, period);  // a hit does not speed its gun up
    for (int k = 1; k <= 20; ++k) {
        update(&g->actor.head, 1);
        EXPECT_EQ(g->flight.speed, std::min(k, 16) * (ONE / 256)) << k;
    }
}

TEST_F(FlyerTest, ASleeperWakesOnItsItemToo) {
    std::vector<int32_t> tail = guard_tail();
    tail.insert(tail.end(), {ONE / 2, 0, 0});
    DefWords d = def(SLEEPER, FLAT_X, FLAT_Z, tail);
    d.objective = 3;
    GuardFlyer* g = spawn<GuardFlyer>(d, SHOT_SLOT);
    var_set(VAR_LAST_ITEM, 3);
    for (int k = 0; k < 31 && g->mode != FLYER_HUNTING; ++k) update(&g->actor.head, 1);
    EXPECT_EQ(g->mode, FLYER_HUNTING);
}

class SlotRaiderTest : public FlyerTest {
protected:
    SlotRaider* raider(int32_t aim_mode, int32_t slot) {
        std::vector<int32_t> tail = guard_tail(20);
        tail.insert(tail.end(), {0, 0, aim_mode, slot});
        return spawn<SlotRaider>(def(RAIDER, FLAT_X, FLAT_Z, tail), SHOT_SLOT);
    }
    // Fires one due shot with everything straight ahead of the raider.
    void fire_once(SlotRaider* r) {
        GuardFlyer& g = r->flyer;
        const Vec3 ahead = g.flight.heading;
        player_position =
            Vec3{g.flight.position.x + 2 * ahead.x, g.flight.position.y, g.flight.position.z + 2 * ahead.z};
        g.gun.countdown = 0;
        g.actor.instance.distance = 2 * ONE;
        update(&g.actor.head, 1);
    }
};

TEST_F(SlotRaiderTest, ItAlternatesThePlayerAndTheSlotUnit) {
    Actor* escort = spawn<Actor>(def(1, FLAT_X + 2 * ONE, FLAT_Z + 2 * ONE, {}));
    target_slot_set(4, escort);
    SlotRaider* r = raider(1, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->slot, 4);
    EXPECT_EQ(r->flyer.mode, FLYER_HUNTING);
    fire_once(r);
    EXPECT_EQ(shots_of(r->flyer.actor.head.id), 1);
    EXPECT_EQ(r->flyer.mode, FLYER_AT_SLOT);
    // In mode 3 it steers at the unit: put the unit straight ahead.
    const Vec3 ahead = r->flyer.flight.heading;
    const Vec3 p = r->flyer.flight.position;
    escort->instance.world_centre = Vec3{p.x + ahead.x, p.y, p.z + ahead.z};
    r->flyer.gun.countdown = 0;
    update(&r->flyer.actor.head, 1);
    EXPECT_EQ(shots_of(r->flyer.actor.head.id), 2);
    EXPECT_EQ(r->flyer.mode, FLYER_HUNTING);
}

TEST_F(SlotRaiderTest, WithAnEmptySlotItChasesThePlayerAndStillTurnsBack) {
    SlotRaider* r = raider(1, 6);
    fire_once(r);
    ASSERT_EQ(r->flyer.mode, FLYER_AT_SLOT);
    fire_once(r);  // at the empty slot: no shot, mode 0 all the same
    EXPECT_EQ(shots_of(r->flyer.actor.head.id), 1);
    EXPECT_EQ(r->flyer.mode, FLYER_HUNTING);
}

TEST_F(SlotRaiderTest, AnyAimModeButZeroFiresHomingShots) {
    const struct {
        int32_t aim;
        int32_t state;
    } cases[] = {{0, SHOT_STRAIGHT}, {1, SHOT_HOMING}, {2, SHOT_HOMING}, {-1, SHOT_HOMING}};
    for (const auto& c : cases) {
        SlotRaider* r = raider(c.aim, 0);
        fire_once(r);
        EXPECT_EQ(last_shot_state(r->flyer.actor.head.id), c.state) << c.aim;
    }
}

TEST_F(FlyerTest, AGunshipFiresWheneverItsGunAllowsWhateverItsHeading) {
    // gain, speed, hit points, AnimDef (period, mode), GunDef (range, speed, travel, period).
    DefWords d = def(GUNSHIP, FLAT_X, FLAT_Z, {64 * ONE / 16, 64 * ONE / 64, 12, 3, 0, 5 * ONE, 0x20000, 4 * ONE, 30});
    d.radar = 0x1F;
    d.flags = static_cast<int32_t>(ACTOR_DEF_FLAG_ANIM_FROM_START);
    Gunship* s = spawn<Gunship>(d, SHOT_SLOT, MODEL_ANIMATED);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->actor.hit_points, 12);
    EXPECT_EQ(s->flight.position.y, FLYER_START_HEIGHT);
    EXPECT_GT(s->sequence.count, 1);
    EXPECT_EQ(s->sequence.frame, 0);
    EXPECT_EQ(s->gun.period, 30);
    // The player behind it, within range.
    const Vec3 back = s->flight.heading;
    player_position = Vec3{s->flight.position.x - back.x, s->flight.position.y, s->flight.position.z - back.z};
    int fired_at = -1;
    for (int k = 0; k < 40 && fired_at < 0; ++k) {
        s->actor.instance.distance = ONE;
        update(&s->actor.head, 1);
        if (shots_of(s->actor.head.id) > 0) fired_at = k;
    }
    EXPECT_EQ(fired_at, 30);  // the countdown starts at the period
    EXPECT_GE(s->gun.period, 100);
    EXPECT_LE(s->gun.period, 163);
    EXPECT_GT(s->sequence.frame, 0);  // its model animates
    s->gun.period = 40;
    obj_send(&s->actor.head, OBJ_MSG_DAMAGE, 1);
    EXPECT_EQ(s->gun.period, 30);
}

}  // namespace
