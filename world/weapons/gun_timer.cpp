// Gun timers: periods, range holds and bursts.
#include "world/weapons/gun_timer.h"

#include "engine/maths/rng.h"
#include "world/objects/actordef.h"

namespace {

// Periods and pauses come from mission data: sums saturate instead of
// wrapping.
int32_t add(int32_t a, int32_t b) { return fix_saturate(int64_t{a} + b); }

// The period is added to the overshoot instead of replacing it, so the average rate holds: at -3
// with period 10 the next countdown is 7.
void next_shot(GunTimer* t) {
    t->countdown = add(t->countdown, t->period);
    t->barrel_phase = 1 - t->barrel_phase;
}

}  // namespace

// The burst words are read only on request, because after a four-word gun the same offsets may
// belong to other fields of the type.
GunDef gun_def_read(const ActorDef* def, uint32_t offset, bool burst) {
    const auto word = [&](uint32_t k) { return actordef_word(def, offset + 4 * k); };
    GunDef g{word(0), word(1), word(2), word(3), 0, 0};
    if (burst) {
        g.shots_per_burst = word(4);
        g.pause = word(5);
    }
    return g;
}

void gun_timer_init(const GunDef& def, GunTimer* timer, int32_t aim_mode, StreamRecord* projectile) {
    timer->aim_mode = aim_mode != AIM_STRAIGHT ? AIM_HOMING : AIM_STRAIGHT;
    // This draw comes before the damage draw; swapping them changes both results for the same
    // random sequence. Damage ends up between 5 and 8.
    timer->barrel_phase = rng_next() & 1;
    timer->damage = GUN_DAMAGE_BASE + (rng_next() & GUN_DAMAGE_MASK);
    timer->projectile = projectile;
    timer->range = def.range;
    timer->shot_speed = def.shot_speed;
    timer->shot_travel = def.shot_travel;
    timer->period = def.period;
    timer->countdown = def.period;
}

// A shot is due below 0, not at 0: with period 10 and one tick a call, the first comes on the 11th
// call and later ones every 10. A call yields at most one shot, so a long step leaves the
// countdown negative and the next call fires again.
bool gun_timer_tick(GunTimer* timer, int32_t ticks) {
    timer->countdown = add(timer->countdown, -ticks);
    if (timer->countdown >= 0) return false;
    next_shot(timer);
    return true;
}

bool gun_timer_tick_in_range(GunTimer* timer, int32_t ticks, Fixed distance) {
    timer->countdown = add(timer->countdown, -ticks);
    if (timer->countdown >= 0) return false;
    if (distance >= timer->range) {
        // Holding at 0 stops a backlog from building up while the target is away; the next
        // positive tick in range fires.
        timer->countdown = 0;
        return false;
    }
    next_shot(timer);
    return true;
}

void gun_burst_init(const GunDef& def, GunBurstTimer* timer, int32_t aim_mode, StreamRecord* projectile) {
    gun_timer_init(def, timer, aim_mode, projectile);
    // With no pause and no shots left, the first positive tick in range opens a burst.
    timer->pause_countdown = 0;
    timer->pause_period = def.pause;
    timer->shots_per_burst = def.shots_per_burst;
    timer->shots_left = 0;
}

// shots_left picks the phase. Range is tested only when a burst opens, so a burst under way
// finishes even if the target leaves. The pause does not run during the burst, so it is counted
// from the last shot.
bool gun_burst_tick(GunBurstTimer* timer, int32_t ticks, Fixed distance) {
    if (timer->shots_left > 0) {
        timer->countdown = add(timer->countdown, -ticks);
        if (timer->countdown >= 0) return false;
        timer->shots_left -= 1;
        next_shot(timer);
        return true;
    }
    timer->pause_countdown = add(timer->pause_countdown, -ticks);
    if (timer->pause_countdown < 0) {
        if (distance < timer->range) {
            // Set afresh, so that nothing left over from the previous burst shifts the first shot.
            timer->countdown = timer->period;
            timer->pause_countdown = add(timer->pause_countdown, timer->pause_period);
            timer->shots_left = timer->shots_per_burst;
        } else {
            timer->pause_countdown = 0;
        }
    }
    return false;
}
