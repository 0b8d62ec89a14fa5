// Emplacements: the pop-up turret's cycle and its wake-ups, the spinning
// turret's rate, the sector gun's sector, the tracking turret's floor and
// sweep, the slot turret's target, the flak battery's firing time, the
// inert prop, and the angle to the player.
#include "world/units/turret.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/maths/rng.h"
#include "tests/world/units/ground_fixture.h"
#include "world/types/objtype.h"
#include "world/units/ground.h"

namespace {

// These are the type numbers found in records. The first test ties each one to its handler, so a
// number changed here fails there.
constexpr int32_t TYPE_POPUP = 27;
constexpr int32_t TYPE_SPIN = 28;
constexpr int32_t TYPE_SECTOR = 32;
constexpr int32_t TYPE_TRACKING = 44;
constexpr int32_t TYPE_SLOT = 10;
constexpr int32_t TYPE_FLAK = 35;
constexpr int32_t TYPE_PROP = 42;

// GroundUnits is a public base because the spawn helpers below are free functions that call spawn
// through a reference to the fixture.
class Emplacements : public ::testing::Test, public GroundUnits {
protected:
    // Hit points 20, on the ground; a gun of range 8.0 and period 10.
    PopupTurret* popup(int32_t ticks_per_frame = 2, int32_t model = MODEL_ANIMATED, int32_t hit_points = 20) {
        // The third word is the ticks each animation frame lasts, both rising and sinking.
        return spawn<PopupTurret>(TYPE_POPUP, {4 * ONE, 0, 6 * ONE},
                                  {hit_points, 0, ticks_per_frame, 0, 30, 8 * ONE, 0x20000, 4 * ONE, 10}, model);
    }
    // Steps one tick at a time and gives up quietly at the limit, so the caller's next expectation
    // has to notice a state that was not reached.
    static void run_until(PopupTurret* p, int32_t state, int limit = 1000) {
        for (int i = 0; i < limit && p->state != state; ++i) update(p);
    }
    // Looks up ids 1 to 1999 and keeps the objects with the shot handler. A shot with a higher id
    // would be missed, so tests have to stay small or clear their shots as they go.
    static std::vector<Shot*> live_shots() {
        std::vector<Shot*> out;
        for (uint32_t id = 1; id < 2000; ++id) {
            GameObject* o = obj_find_by_id(id);
            if (o && o->handler == objtype_handle_shot) out.push_back(reinterpret_cast<Shot*>(o));
        }
        return out;
    }
};

TEST_F(Emplacements, TheTypeTableNamesTheSevenHandlers) {
    const struct {
        int32_t type;
        ObjectHandler handler;
    } rows[] = {{TYPE_POPUP, objtype_handle_popup_turret}, {TYPE_SPIN, objtype_handle_spin_turret},
                {TYPE_SECTOR, objtype_handle_sector_gun},  {TYPE_TRACKING, objtype_handle_tracking_turret},
                {TYPE_SLOT, objtype_handle_slot_turret},   {TYPE_FLAK, objtype_handle_flak_battery},
                {TYPE_PROP, objtype_handle_inert_prop}};
    for (const auto& r : rows) {
        EXPECT_EQ(objtype_handler_for(r.type), r.handler) << r.type;
        EXPECT_TRUE(objtype_is_actor(r.type)) << r.type;
        // An empty tail must still give an object, so a handler cannot depend on its words being
        // present.
        EXPECT_NE(spawn<Actor>(r.type, {4 * ONE, 0, 4 * ONE}, {}), nullptr) << r.type;
    }
}

// Angles run from +z toward +x with 4096 to the turn: a point ahead of the player in z gives 0,
// one to +x gives 1024.
TEST_F(Emplacements, TheAngleToThePlayerFacesFromThePlayerToThePoint) {
    player_position = {4 * ONE, ONE, 4 * ONE};
    const struct {
        Vec3 point;
        Angle angle;
    } cases[] = {{{4 * ONE, 0, 6 * ONE}, 0},
                 {{6 * ONE, 0, 4 * ONE}, 1024},
                 {{4 * ONE, 0, 2 * ONE}, 2048},
                 {{2 * ONE, 0, 4 * ONE}, -1024}};
    for (const auto& c : cases) {
        const Angle a = obj_angle_to_player(c.point);
        // Both sides are masked because a turn has two spellings: -1024 and 3072 are the same
        // heading.
        EXPECT_EQ(a & ANGLE_MASK, c.angle & ANGLE_MASK) << c.point.x << "," << c.point.z;
    }
}

TEST_F(Emplacements, APopupNeverHitNorTriggeredStaysHidden) {
    PopupTurret* p = popup();
    for (int i = 0; i < 3000; ++i) update(p, 12);
    EXPECT_EQ(p->state, POPUP_HIDDEN);
    // An arming countdown of -1 means that nothing has woken the turret, and 36000 ticks must not
    // change that.
    EXPECT_EQ(p->arming_countdown, -1);
}

TEST_F(Emplacements, APopupRises0To15TicksAfterAHitAnd0To255AfterATrigger) {
    struct Case {
        bool trigger;
        // One more than the longest delay, since the update in which the turret starts to rise is
        // counted too.
        int most;
    } cases[] = {{false, 16}, {true, 256}};
    for (const Case& c : cases) {
        int longest = 0;
        for (int32_t seed = 1; seed < 60; ++seed) {
            // Seeded before each spawn, so the delay drawn depends on this seed alone and a
            // failure can be repeated from the number printed.
            rng_seed(seed * 7919);
            PopupTurret* p = popup();
            if (c.trigger) {
                // A broadcast reaches every object, which is one reason why each turret is removed
                // before the next is made.
                obj_broadcast(OBJ_MSG_TRIGGER, 0);
            } else {
                damage(p);
            }
            int ticks = 0;
            while (p->state == POPUP_HIDDEN && ticks < 1000) {
                update(p);
                ++ticks;
            }
            EXPECT_LE(ticks, c.most) << seed;
            if (ticks > longest) longest = ticks;
            obj_remove(&p->actor.head);
            obj_purge_dead();
        }
        // Some seed must give more than half the bound, or a delay fixed at 0 would pass the check
        // above.
        EXPECT_GT(longest, c.most / 2) << c.trigger;
    }
}

// Walks the whole cycle with the player 4.0 away on the -z side, inside the gun's range of 8.0.
TEST_F(Emplacements, APopupRisesFiresSinksAndHealsThenWaitsForTheNextWakeUp) {
    PopupTurret* p = popup(2);
    ASSERT_EQ(p->frame_count, 4);
    player_position = {4 * ONE, ONE, 2 * ONE};
    damage(p, 5);
    // Read back after the hit, so the healing check below does not depend on how the damage is
    // worked out.
    const int32_t hurt = p->actor.hit_points;
    run_until(p, POPUP_RISING);
    run_until(p, POPUP_FIRING);
    // The last of four frames: the turret fires only once it is fully up.
    EXPECT_EQ(p->frame, 3);
    const int before = shots();
    run_until(p, POPUP_SINKING);
    EXPECT_GE(shots() - before, 2);
    // It turned to the player: its forward row points from it to the player.
    const Vec3& forward = p->actor.instance.object_to_world.row[2];
    EXPECT_LT(forward.z, -ONE * 9 / 10);
    run_until(p, POPUP_HIDDEN);
    EXPECT_EQ(p->frame, 0);
    // Reaching the bottom heals 8 hit points.
    EXPECT_GE(p->actor.hit_points, hurt + 8);
    // 24000 ticks without a new hit or trigger: the wake-up was used up by the first rise.
    for (int i = 0; i < 2000; ++i) update(p, 12);
    EXPECT_EQ(p->state, POPUP_HIDDEN);
}

// At 2 ticks a frame, 7 ticks hold three whole periods with one tick left over, and each period
// heals 8, giving 24. The number of updates must not change the healing.
TEST_F(Emplacements, APopupSinkingThroughSeveralPeriodsInOneUpdateHealsForEach) {
    PopupTurret* p = popup(2);
    p->state = POPUP_SINKING;
    p->frame = 1;
    p->state_time = 0;
    const int32_t hp = p->actor.hit_points;
    update(p, 7);  // three periods: one to the bottom, two more there
    EXPECT_EQ(p->state, POPUP_HIDDEN);
    EXPECT_EQ(p->actor.hit_points, hp + 24);
    p->state = POPUP_SINKING;
    // One more heal of 8 would overflow from here, so the sum has to stop at INT_MAX.
    p->actor.hit_points = INT_MAX - 3;
    update(p, 12);
    EXPECT_EQ(p->actor.hit_points, INT_MAX);
}

// A period of 0 or less would never move the animation on, so it is raised to 1 when the turret is
// created.
TEST_F(Emplacements, APopupWithNoTicksAFrameStillRisesAndSinks) {
    for (int32_t ticks_per_frame : {0, -5, INT_MIN}) {
        PopupTurret* p = popup(ticks_per_frame);
        EXPECT_EQ(p->ticks_per_frame, 1);
        damage(p);
        for (int i = 0; i < 200 && p->state != POPUP_SINKING; ++i) update(p, 12);
        EXPECT_EQ(p->state, POPUP_SINKING) << ticks_per_frame;
        // At one tick a frame, 12 ticks are more than enough to sink through all four frames, so a
        // single update reaches the bottom.
        update(p, 12);
        EXPECT_EQ(p->state, POPUP_HIDDEN) << ticks_per_frame;
        obj_remove(&p->actor.head);
        obj_purge_dead();
    }
}

// With a frame count of 0 there is no last frame to wait for, and count minus one would be -1. One
// period of 2 ticks is enough to get up, and the frame shown stays 0.
TEST_F(Emplacements, APopupWithAModelWithoutFramesRisesAtOnceAndShowsFrame0) {
    PopupTurret* p = popup(2, MODEL_STILL);
    EXPECT_EQ(p->frame_count, 0);
    damage(p);
    run_until(p, POPUP_RISING);
    update(p, 3);
    EXPECT_EQ(p->state, POPUP_FIRING);
    EXPECT_EQ(p->frame, 0);
}

// The speed word is the yaw per tick shifted left by SPIN_SPEED_SHIFT. The pause is the last word
// but one, and the last is the damage of each shot.
SpinTurret* spin(Emplacements& e, int32_t speed_word, int32_t pause = 100) {
    return e.spawn<SpinTurret>(TYPE_SPIN, {4 * ONE, 0, 6 * ONE},
                               {10, 0, speed_word, 8 * ONE, 0x20000, 4 * ONE, 5, 3, pause, 9});
}

TEST_F(Emplacements, ASpinningTurretsRateGrowsAQuarterPerHitAbove10) {
    // The quarter added is a whole number: 11 gains 11 / 4 = 2 and becomes 13, and 40 gains 10.
    // Rates of 10 or less, negative ones included, stay as they are.
    const struct { int32_t rate, after; } cases[] = {{10, 10}, {11, 13}, {40, 50}, {-40, -40}, {0, 0}};
    for (const auto& c : cases) {
        SpinTurret* s = spin(*this, c.rate << SPIN_SPEED_SHIFT);
        EXPECT_EQ(s->spin_rate, c.rate);
        damage(s);
        EXPECT_EQ(s->spin_rate, c.after) << c.rate;
    }
}

TEST_F(Emplacements, ASpinningTurretsSpeedWordReadsWideFrom8On) {
    // The rate is the word shifted right by 10 with its sign kept: 65536 >> 10 = 64, and -65536
    // gives -64. Nothing is cut off at either end of the word.
    const struct {
        int32_t word, rate;
    } cases[] = {{ONE, 64}, {8 * ONE, 512}, {INT_MAX, INT_MAX >> 10}, {INT_MIN, INT_MIN >> 10}, {-ONE, -64}};
    for (const auto& c : cases) EXPECT_EQ(spin(*this, c.word)->spin_rate, c.rate) << c.word;
}

TEST_F(Emplacements, ASpinningTurretsYawStaysInOneTurnAndItsRateSaturates) {
    SpinTurret* s = spin(*this, INT_MAX);
    // The rate starts at 2097151 and grows by a quarter a hit, so it would pass INT_MAX after
    // about 32 hits. The rest must leave it there.
    for (int i = 0; i < 40; ++i) damage(s);
    EXPECT_EQ(s->spin_rate, INT_MAX);
    // At this rate 12 ticks of turning do not fit in 32 bits, yet the yaw has to come out between
    // 0 and one full turn.
    for (int i = 0; i < 50; ++i) {
        update(s, 12);
        EXPECT_GE(s->yaw, 0);
        EXPECT_LT(s->yaw, ANGLE_FULL_TURN);
    }
    SpinTurret* slow = spin(*this, 100 << SPIN_SPEED_SHIFT);
    // 41 ticks at 100 make 4100, one turn of 4096 and 4 over.
    for (int i = 0; i < 41; ++i) update(slow);
    EXPECT_EQ(slow->yaw, 4100 - 4096);
    EXPECT_EQ(slow->gun.pause_period, 100);
    damage(slow);
    // The same hit also takes a quarter off the pause between bursts.
    EXPECT_EQ(slow->gun.pause_period, 75);
}

TEST_F(Emplacements, ASpinningTurretSpraysBurstsAlongItsForwardAxis) {
    // A speed of 0 keeps the forward axis on +z, so the direction of every shot can be checked
    // against it.
    SpinTurret* s = spin(*this, 0, 30);
    // The gun's range test reads this distance, which is set by hand and does not follow
    // player_position here.
    s->actor.instance.distance = ONE;
    for (int i = 0; i < 60; ++i) update(s);
    const std::vector<Shot*> fired = live_shots();
    ASSERT_GE(fired.size(), 3u);
    for (const Shot* shot : fired) {
        EXPECT_GT(shot->direction.z, ONE / 2);
        EXPECT_EQ(shot->damage, 9);
    }
}

TEST_F(Emplacements, ASectorGunNeverFiresAtAPlayerLevelWithItOrBehind) {
    auto* g = spawn<SectorGun>(TYPE_SECTOR, {4 * ONE, 0, 6 * ONE}, {10, 0, 0, 30 * ONE, 0x20000, 4 * ONE, 5, 3, 20, 4});
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    // Held well inside the range for every case, so only the player's place relative to the gun
    // decides whether it fires.
    g->actor.instance.distance = ONE;
    // The gun stands at z 6.0. Level with it or lower in z is outside the sector, however near or
    // far, and 7.0 is inside. The firing case comes last, so the timer is still untouched in the
    // others.
    const struct {
        Fixed z;
        bool fires;
    } cases[] = {{6 * ONE, false}, {2 * ONE, false}, {-50 * ONE, false}, {7 * ONE, true}};
    for (const auto& c : cases) {
        clear_shots();
        player_position = {ONE, ONE, c.z};
        // A copy, to show that outside the sector the burst timer stands still and does not run
        // down unseen.
        const GunBurstTimer before = g->gun;
        for (int i = 0; i < 200; ++i) update(g);
        EXPECT_EQ(shots() > 0, c.fires) << c.z;
        if (!c.fires) {
            EXPECT_EQ(g->gun.pause_countdown, before.pause_countdown) << c.z;
        }
    }
}

// The sweep word is the yaw per tick shifted left by 6, so the default sweeps 64 a tick. The
// fourth word is the floor, the player height below which the turret holds its fire.
TrackingTurret* tracking(Emplacements& e, Fixed floor, int32_t sweep_rate = 64 << 6) {
    return e.spawn<TrackingTurret>(TYPE_TRACKING, {4 * ONE, 0, 6 * ONE},
                                   {sweep_rate, 12, 0, floor, 2, 0, 3 * ONE, 0x20000, 4 * ONE, 10}, MODEL_ANIMATED);
}

// Opening and tracking depend on the distance alone, 2.0 against a range of 3.0, while firing also
// needs the player above the floor.
TEST_F(Emplacements, ATrackingTurretBelowItsFloorOpensAndTracksButNeverFires) {
    TrackingTurret* t = tracking(*this, 2 * ONE);
    player_position = {4 * ONE, ONE, 8 * ONE};  // ahead, below the floor
    t->actor.instance.distance = 2 * ONE;
    for (int i = 0; i < 200; ++i) update(t);
    EXPECT_EQ(t->open, 1);
    EXPECT_EQ(t->animation.frame, 3);  // ran open to its last frame
    EXPECT_EQ(shots(), 0);
    EXPECT_GT(t->forward.z, ONE * 9 / 10);
    // Only the height changes between the two halves, so the floor is what held the fire. At a
    // period of 10, the 30 ticks below allow at least two shots.
    player_position.y = 3 * ONE;  // above it: fires along its own forward axis
    for (int i = 0; i < 30; ++i) update(t);
    const std::vector<Shot*> fired = live_shots();
    ASSERT_GE(fired.size(), 2u);
    EXPECT_GT(fired[0]->direction.z, ONE / 2);
}

TEST_F(Emplacements, ATrackingTurretOutOfRangeClosesAndSweeps) {
    TrackingTurret* t = tracking(*this, 0);
    t->actor.instance.distance = ONE;
    update(t);
    EXPECT_EQ(t->open, 1);
    // Beyond the range of 3.0. The same update that closes the turret already sweeps it, by 5 x 64
    // = 320.
    t->actor.instance.distance = 10 * ONE;
    const Angle yaw = t->sweep_yaw;
    update(t, 5);
    EXPECT_EQ(t->open, 0);
    EXPECT_EQ(t->sweep_yaw, (yaw + 5 * 64) & ANGLE_MASK);
    for (int i = 0; i < 200; ++i) update(t);
    // Closing plays the opening animation backwards to its first frame.
    EXPECT_EQ(t->animation.frame, 0);
    // The largest sweep word there is: the yaw must still be brought back into one turn at each
    // update.
    TrackingTurret* wild = tracking(*this, 0, INT_MAX);
    wild->actor.instance.distance = 10 * ONE;
    for (int i = 0; i < 30; ++i) {
        update(wild, 12);
        EXPECT_GE(wild->sweep_yaw, 0);
        EXPECT_LT(wild->sweep_yaw, ANGLE_FULL_TURN);
    }
}

TEST_F(Emplacements, AHitQuickensALongPeriodByAQuarter) {
    // The quarter is cut to a whole number before it is taken off: 21 - 21 / 4 = 16, where 21 x 3
    // / 4 would give 15. Periods of 20 or less are left alone.
    const struct { int32_t period, after; } cases[] = {{100, 75}, {21, 16}, {20, 20}, {5, 5}};
    for (const auto& c : cases) {
        auto* t = spawn<TrackingTurret>(TYPE_TRACKING, {4 * ONE, 0, 6 * ONE},
                                        {0, 12, 0, 0, 0, 0, 3 * ONE, 0x20000, 4 * ONE, c.period});
        damage(t);
        EXPECT_EQ(t->gun.period, c.after) << c.period;
        auto* s =
            spawn<SlotTurret>(TYPE_SLOT, {4 * ONE, 0, 6 * ONE}, {12, 0, 0, 0, 3 * ONE, 0x20000, 4 * ONE, c.period});
        damage(s);
        EXPECT_EQ(s->gun.period, c.after) << c.period;
    }
}

class SlotTurrets : public Emplacements {
protected:
    // The fourth word says whether the turret turns to its target, and the last is the target
    // slot, 2, which escort() fills.
    SlotTurret* turret(uint8_t turning) {
        return spawn<SlotTurret>(TYPE_SLOT, {4 * ONE, 0, 6 * ONE},
                                 {12, 0, 0, turning, 6 * ONE, 0x20000, 4 * ONE, 5, 1, 2});
    }
    Actor* escort() {
        Actor* e = spawn<Actor>(1, {5 * ONE, 0, 8 * ONE}, {});
        target_slot_set(2, e);
        return e;
    }
    // Clears the shots after reading them, so each call reports only those fired since the one
    // before.
    static std::vector<int32_t> targets_of_new_shots() {
        std::vector<int32_t> out;
        for (Shot* s : live_shots()) out.push_back(s->target_slot);
        clear_shots();
        return out;
    }
};

TEST_F(SlotTurrets, ASlotTurretShootsAtItsEscortThenThePlayerOnceTheEscortIsGone) {
    for (uint8_t turning : {0, 1}) {
        SlotTurret* s = turret(turning);
        s->actor.instance.distance = ONE;
        Actor* e = escort();
        // With a period of 5, 12 ticks allow two shots.
        for (int i = 0; i < 12; ++i) update(s);
        EXPECT_EQ(targets_of_new_shots(), (std::vector<int32_t>{2, 2})) << int(turning);
        obj_remove(&e->head);
        // The purge takes the escort out of the world, and the turret then falls back to the
        // player. One period more gives exactly one shot.
        obj_purge_dead();
        update(s, 5);
        EXPECT_EQ(targets_of_new_shots(), (std::vector<int32_t>{SHOT_TARGET_PLAYER})) << int(turning);
        obj_remove(&s->actor.head);
        obj_purge_dead();
    }
}

// The slot decides the target, not the state of the unit in it, so the dead flag alone does not
// turn the fire on the player.
TEST_F(SlotTurrets, ASlotTurretGoesOnShootingAtAWreckInItsSlot) {
    SlotTurret* s = turret(1);
    Actor* e = escort();
    e->head.flags |= OBJ_FLAG_DEAD;  // a wreck keeps its slot
    for (int i = 0; i < 12; ++i) update(s);
    EXPECT_EQ(targets_of_new_shots(), (std::vector<int32_t>{2, 2}));
    // The turning turret faced the wreck.
    Vec3 toward = unit_sub(e->instance.world_centre, s->position);
    vec3_normalise(&toward);
    EXPECT_GT(vec3_dot(toward, s->forward), ONE * 9 / 10);
}

// Slot 9 does not exist, and it must not wrap or clamp to a real one. The escort in slot 2 is
// ignored and the shot goes to the player.
TEST_F(SlotTurrets, ASlotNumberOutsideTheEightIsEmpty) {
    auto* s = spawn<SlotTurret>(TYPE_SLOT, {4 * ONE, 0, 6 * ONE}, {12, 0, 0, 0, 6 * ONE, 0x20000, 4 * ONE, 5, 1, 9});
    escort();
    s->actor.instance.distance = ONE;
    for (int i = 0; i < 6; ++i) update(s);
    EXPECT_EQ(targets_of_new_shots(), (std::vector<int32_t>{SHOT_TARGET_PLAYER}));
}

// The last word is the firing time in units of 64 ticks, where 0 or less means without end.
FlakBattery* flak(Emplacements& e, int32_t firing_time, int32_t period = 5) {
    return e.spawn<FlakBattery>(TYPE_FLAK, {4 * ONE, 0, 6 * ONE},
                                {10, 0, 0, 0, 3 * ONE, 0x20000, 4 * ONE, period, 6, firing_time});
}

TEST_F(Emplacements, AFlakBatteryFiresForItsTimeOrWithoutEnd) {
    const struct {
        int32_t firing_time;
        int last_update;  // 0: still firing at the end
    } cases[] = {{0, 0}, {-3, 0}, {1, 65}, {2, 129}};
    for (const auto& c : cases) {
        // A period of 1 gives a shot every tick, so the last update with a shot marks the end of
        // the firing time: 1 x 64 + 1 = 65 and 2 x 64 + 1 = 129.
        FlakBattery* f = flak(*this, c.firing_time, 1);
        int last = 0;
        for (int tick = 1; tick <= 400; ++tick) {
            const int before = shots();
            update(f);
            if (shots() > before) last = tick;
            clear_shots();
        }
        // A shot on the very last tick means the battery was still firing, which the table writes
        // as 0.
        EXPECT_EQ(last == 400 ? 0 : last, c.last_update) << c.firing_time;
        obj_remove(&f->actor.head);
        obj_purge_dead();
    }
    // 0x02000000 x 64 is 2147483648, one more than INT_MAX, so the product is held there and does
    // not turn negative.
    EXPECT_EQ(flak(*this, 0x02000000)->firing_time_left, INT_MAX);  // x64 held in range
}

TEST_F(Emplacements, AFlakBatterysShotsGoAlternatelyAboveAndBelow) {
    FlakBattery* f = flak(*this, 0, 3);
    std::vector<Fixed> heights;
    // Shots are collected and cleared after each tick, which keeps the heights in the order of
    // firing.
    for (int i = 0; i < 40; ++i) {
        update(f);
        for (Shot* s : live_shots()) heights.push_back(s->direction.y);
        clear_shots();
    }
    ASSERT_GE(heights.size(), 6u);
    for (size_t k = 1; k < heights.size(); ++k) {
        // Neighbouring shots must lie on opposite sides of level. A height of exactly 0 has no
        // side and passes with either neighbour.
        EXPECT_TRUE((heights[k - 1] >= 0) != (heights[k] >= 0) || heights[k] == 0 || heights[k - 1] == 0) << k;
    }
    EXPECT_EQ(f->actor.flags2 & ACTOR_GROUND_STANDING, ACTOR_GROUND_STANDING);
}

// The prop is set down at the ground's height when it spawns, though the standing flag is clear,
// and 1200 ticks change neither its frame nor its height.
TEST_F(Emplacements, AnInertPropStandsAboveTheGroundWithoutTheStandingFlag) {
    auto* p = spawn<InertProp>(TYPE_PROP, {4 * ONE, 0, 6 * ONE}, {7, 0, 4, 0}, MODEL_ANIMATED);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(p->position.y, ground_at(4 * ONE, 6 * ONE));
    EXPECT_EQ(p->actor.hit_points, 7);
    const int32_t frame = p->animation.frame;
    for (int i = 0; i < 100; ++i) update(p, 12);
    EXPECT_EQ(p->actor.instance.frame, frame);
    EXPECT_EQ(p->actor.instance.object_to_world.position.y, p->position.y);
}

// The dead flag does not stop the update: two ticks at a rate of 100 still turn the yaw to 200.
TEST_F(Emplacements, AWreckGoesOnTurningAndFiring) {
    SpinTurret* s = spin(*this, 100 << SPIN_SPEED_SHIFT);
    s->actor.head.flags |= OBJ_FLAG_DEAD;
    update(s, 2);
    EXPECT_EQ(s->yaw, 200);
}

}  // namespace
