// The flyers: one flight model, five types.
#include "world/units/flyer.h"

#include <algorithm>

#include "engine/maths/mat.h"
#include "engine/maths/rng.h"
#include "engine/maths/wrap.h"
#include "engine/script/var.h"
#include "render/terrain/terrain.h"
#include "world/actors/actor.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"
#include "world/weapons/target_slot.h"

namespace {

// Steers several kinds of flying craft with one shared model and decides when they shoot. Each
// handler passes its update to a function that picks a target, lets flight_steer turn and move the
// craft and, where the mode allows, ticks the gun; orient then turns the new heading and bank into
// the matrix. The mode field chooses between player, home and slot as the target. Creation runs
// the base actor's create first, then start_flight, then place, since place reads the heading and
// position that start_flight stored.
constexpr Fixed FLYER_MAX_HEIGHT = 0x14000;  // 1.25
constexpr Fixed FLYER_MIN_CLEARANCE = 0x1400;
constexpr Fixed FLYER_CLIMB_CLEARANCE = 0x2800;  // below it over the ground: the strongest climb
constexpr Fixed BAND_OUTER = 0x3000;             // 0.1875 off the target's height
constexpr Fixed BAND_INNER = 0x1000;
constexpr Fixed BAND_CEILING = 0x7FFF;  // above it (or below the floor) the strong correction applies anyway
constexpr Fixed BAND_FLOOR = 0x3333;
constexpr Fixed CORRECT_STRONG = 0x1000;
constexpr Fixed CORRECT_WEAK = 0x400;
constexpr Fixed CLIMB_MAX = 0x4000;
constexpr int32_t NEAR_UNITS = 3;  // within 1.0 of the target (n < 3) the flyer turns away
constexpr int32_t UNITS_EXTRA = 2;
constexpr int32_t BARREL_FIRST = 1;

constexpr Vec3 UP{0, FIX_ONE, 0};

GuardFlyer* as_flyer(GameObject* o) { return reinterpret_cast<GuardFlyer*>(o); }
SlotRaider* as_raider(GameObject* o) { return reinterpret_cast<SlotRaider*>(o); }
Gunship* as_gunship(GameObject* o) { return reinterpret_cast<Gunship*>(o); }

// --- the flight model --------------------------------------------------------

Vec3 desire(const Flight* f, const Vec3& target, const Vec3& lead) {
    // Whole units of distance plus 2: at 4.5 n is 6, while below 1.0 it is 2 and takes the
    // turn-away branch. That branch points from the target to the flyer and leaves y at 0, so the
    // height is then left to altitude_band.
    const int32_t n = (vec3_distance_xz_approx(target, f->position) >> FIX_SHIFT) + UNITS_EXTRA;
    if (n < NEAR_UNITS) return {wrap_sub(f->position.x, target.x), 0, wrap_sub(f->position.z, target.z)};
    // n scales the lead axis as a raw 16.16 factor: a tiny lead.
    Vec3 offset{lead.x, 0, lead.z};
    vec3_scale(n, &offset);
    Vec3 aim = target;
    unit_add(&aim, offset);
    return unit_sub(aim, f->position);
}

// The climb or dive that keeps the flyer near the target's height and
// off the ground.
Fixed altitude_band(Fixed dy, Fixed y, Fixed t, Fixed ground) {
    // The two halves are tested separately and can both apply. With t at 0x2000 and y at 0x3200
    // the first takes off 0x400, while the second adds 0x1000 because y is under BAND_FLOOR, a net
    // push of 0xC00 upward.
    int64_t v = dy;
    if (y > std::min<int64_t>(int64_t{t} + BAND_OUTER, BAND_CEILING)) {
        v -= CORRECT_STRONG;
    } else if (y > int64_t{t} + BAND_INNER) {
        v -= CORRECT_WEAK;
    }
    if (y < std::max<int64_t>(int64_t{t} - BAND_OUTER, BAND_FLOOR)) {
        v += CORRECT_STRONG;
    } else if (y < int64_t{t} - BAND_INNER) {
        v += CORRECT_WEAK;
    }
    // Nearness to the ground replaces everything worked out above, a wish to dive included.
    if (y < int64_t{ground} + FLYER_CLIMB_CLEARANCE) v = CLIMB_MAX;
    return static_cast<Fixed>(std::clamp<int64_t>(v, -CLIMB_MAX, CLIMB_MAX));
}

// Division toward zero, as the flattening of the bank and heading does.
Fixed less_a_quarter(Fixed v) { return v - v / 4; }

// Asks whether a point one whole heading ahead, about 1.0, lies nearer the target than d0. It must
// run after flight_steer, since d0 belongs to the position already moved. A target 0.4 straight
// ahead would be overshot by 0.6, so the answer is no.
bool closing_in(const Flight* f, const Vec3& target, Fixed d0) {
    Vec3 ahead = f->position;
    unit_add(&ahead, f->heading);
    return vec3_length_approx(unit_sub(ahead, target)) < d0;
}

// Reads the matrix left by the last orient or place. The fly functions call this before orient
// runs, so a shot leaves along the facing of the previous update, not along the heading just
// steered.
Vec3 world_forward(const Actor* a) {
    Vec3 forward;
    mat_get_row(a->instance.object_to_world, 2, &forward);
    return forward;
}

// Runs each time a gun comes due, whether or not a shot follows, and so also ends a shortening
// made by damage.
void redraw_period(GunTimer* gun) { gun->period = FLYER_PERIOD_BASE + (rng_next() & FLYER_PERIOD_MASK); }

void orient(Actor* a, const Flight* f) {
    // The hint is small so that the bank shows strongly: a sideways bank of 0x2000 equals it and
    // rolls the craft by about 45 degrees.
    Vec3 up{0, FLYER_UP_HINT, 0};
    unit_add(&up, f->bank);
    mat43_from_forward_up(f->heading, up, f->position, &a->instance.object_to_world);
}

// Takes a quarter off: 100 becomes 75, then 57. The limit is tested before the cut, so 21 still
// goes down to 16.
void shorten_period(GunTimer* gun) {
    if (gun->period > FLYER_MIN_PERIOD) gun->period -= gun->period >> 2;
}

// --- creation ----------------------------------------------------------------

void fill_gun(GunTimer* gun, const ActorDef* d, const ResourceRefList* r) {
    gun->aim_mode = AIM_HOMING;
    gun->barrel_phase = BARREL_FIRST;
    gun->damage = GUN_DAMAGE_BASE + (rng_next() & GUN_DAMAGE_MASK);
    gun->projectile = unit_projectile(r, RESOURCE_SLOT_TYPE_FIRST);
    gun->range = unit_def_range(d, FLYER_DEF_SHOT_TRAVEL);
    gun->shot_speed = UNIT_SHOT_SPEED;
    gun->shot_travel = actordef_word(d, FLYER_DEF_SHOT_TRAVEL);
    gun->period = std::max(actordef_word(d, FLYER_DEF_SHOT_PERIOD), FLYER_MIN_PERIOD);
    gun->countdown = 0;
}

void start_flight(Flight* f, const Vec3& position, const Vec3& heading, const ActorDef* d, uint32_t gain,
                  uint32_t speed) {
    f->heading = heading;
    f->position = position;
    f->home = position;
    f->bank = {0, 0, 0};
    f->steer_gain = actordef_speed(d, gain);
    // A speed offset of 0 stands for no speed word, and the craft starts at rest.
    f->speed = speed ? actordef_speed(d, speed) : 0;
}

void place(Actor* a, const Flight* f, const ActorDef* d) {
    // This matrix stays until the first orient, which for a sleeper comes only once it hunts.
    mat43_from_up_side(UP, f->heading, f->position, &a->instance.object_to_world);
    unit_set_radar(a, d);
}

Vec3 start_position(const ActorDef* d, Fixed height) {
    Vec3 p = unit_start_position(d);
    unit_set_height(&p, height);
    return p;
}

// Also serves the waiting flyer and the raider, whose handlers overwrite the mode or the aim
// afterwards. It does not fill check_countdown or top_speed, so a type that reads them must set
// them itself.
void create_guard(GuardFlyer* g, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &g->actor.head, 0, reinterpret_cast<intptr_t>(spawn));
    const ActorDef* d = unit_def(spawn);
    const Vec3 heading = unit_random_heading();
    start_flight(&g->flight, start_position(d, FLYER_START_HEIGHT), heading, d, FLYER_DEF_STEER_GAIN, FLYER_DEF_SPEED);
    g->actor.hit_points = actordef_word(d, FLYER_DEF_HIT_POINTS);
    g->mode = FLYER_HUNTING;
    fill_gun(&g->gun, d, spawn->resources);
    place(&g->actor, &g->flight, d);
}

void create_sleeper(GuardFlyer* g, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &g->actor.head, 0, reinterpret_cast<intptr_t>(spawn));
    const ActorDef* d = unit_def(spawn);
    const Vec3 heading = unit_heading(actordef_word(d, SLEEPER_DEF_HEADING));
    start_flight(&g->flight, start_position(d, actordef_word(d, SLEEPER_DEF_HEIGHT)), heading, d, FLYER_DEF_STEER_GAIN,
                 0);
    g->actor.hit_points = actordef_word(d, FLYER_DEF_HIT_POINTS);
    g->top_speed = actordef_speed(d, FLYER_DEF_SPEED);
    g->mode = FLYER_ASLEEP;
    fill_gun(&g->gun, d, spawn->resources);
    g->check_countdown = FLYER_CHECK_PERIOD;
    place(&g->actor, &g->flight, d);
}

void create_gunship(Gunship* s, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &s->actor.head, 0, reinterpret_cast<intptr_t>(spawn));
    const ActorDef* d = unit_def(spawn);
    const Vec3 heading = unit_random_heading();
    start_flight(&s->flight, start_position(d, FLYER_START_HEIGHT), heading, d, GUNSHIP_DEF_STEER_GAIN,
                 GUNSHIP_DEF_SPEED);
    s->actor.hit_points = actordef_word(d, GUNSHIP_DEF_HIT_POINTS);
    place(&s->actor, &s->flight, d);
    unit_gun_init(&s->gun, d, GUNSHIP_DEF_GUN, AIM_HOMING, spawn->resources, RESOURCE_SLOT_TYPE_FIRST);
    unit_anim_init(&s->actor, anim_def_read(d, GUNSHIP_DEF_ANIM), &s->sequence, unit_anim_from_start(d));
}

// --- updates -----------------------------------------------------------------

// Every 30 ticks the waiting flyers look whether their item was taken;
// once it was they hunt for good.
void look_for_item(GuardFlyer* g, int32_t ticks) {
    g->check_countdown = fix_saturate(int64_t{g->check_countdown} - ticks);
    // A look happens only below zero: at 1 tick an update, a period of 30 runs out on the 31st
    // update.
    if (g->check_countdown >= 0) return;
    g->check_countdown = FLYER_CHECK_PERIOD;
    if (var_get(VAR_LAST_ITEM) == g->actor.objective) {
        g->mode = FLYER_HUNTING;
        g->check_countdown = UNIT_NEVER;
    }
}

void update_guard(GuardFlyer* g, int32_t ticks) {
    objtype_fly_guard_flyer(g, ticks);
    orient(&g->actor, &g->flight);
}

void update_sleeper(GuardFlyer* g, int32_t ticks) {
    look_for_item(g, ticks);
    if (g->mode != FLYER_HUNTING) return;
    // The gain is per update, not per tick. A top speed of 0x1000 is reached in 16 updates; one of
    // 261 gains 16 at a time and ends at 272 on the 17th, as the sum is not clipped to the top.
    if (g->top_speed > g->flight.speed) {
        g->flight.speed = fix_saturate(int64_t{g->flight.speed} + (g->top_speed >> FLYER_TOP_SPEED_SHIFT));
    }
    update_guard(g, ticks);
}

void damage_sleeper(GuardFlyer* g, int32_t amount) {
    // Damage does not go through the actor's handler here, so the loss and the hit flag are dealt
    // with in place. While the solid flag is set, a hit neither hurts the sleeper nor wakes it.
    if (g->actor.head.flags & OBJ_FLAG_SOLID) return;
    g->actor.hit_points = actor_hit_points_less(g->actor.hit_points, amount);
    g->actor.head.flags |= OBJ_FLAG_HIT;
    g->mode = FLYER_HUNTING;
    g->check_countdown = UNIT_NEVER;
}

// The raider's target in mode 3: the unit in its slot, led by the unit's
// forward axis; the player when the slot is empty.
void slot_target(const SlotRaider* r, Vec3* target, Vec3* lead) {
    if (!target_slot_state(r->slot, target, lead)) {
        *target = player_position;
        *lead = view_forward;
    }
}

}  // namespace

Vec3 flight_hunt_target(const Flight* flight) {
    // Measured from the flyer, not the player, and decided anew on each call; at exactly 5.0 it
    // still goes for the player. A flyer drawn to the edge turns to and fro there, as coming back
    // inside makes the player its target again.
    return vec3_distance_xz_approx(flight->position, flight->home) > FLYER_HOME_REACH ? flight->home : player_position;
}

Fixed flight_steer(Flight* flight, int32_t ticks, const Vec3& target, const Vec3& lead) {
    Flight* f = flight;
    Vec3 d = desire(f, target, lead);
    vec3_normalise_pow2(&d);
    vec3_scale(unit_step(f->steer_gain, ticks), &d);
    const Fixed ground = terrain_height(f->position);
    d.y = altitude_band(d.y, f->position.y, target.y, ground);
    vec3_ease_quarter(d, &f->bank);
    f->bank.y = less_a_quarter(f->bank.y);
    unit_add(&f->heading, d);
    // A quarter of the rise is dropped before the length is restored, which flattens the flight.
    // Without the renormalising, the added steering would change the speed too, as the step is the
    // heading times the speed.
    f->heading.y = less_a_quarter(f->heading.y);
    vec3_renormalise(&f->heading);
    Vec3 step = f->heading;
    vec3_scale(unit_step(f->speed, ticks), &step);
    unit_add(&f->position, step);
    const Fixed floor = fix_saturate(int64_t{ground} + FLYER_MIN_CLEARANCE);
    // The floor follows the ground, 0x3000 giving 0x4400, while the ceiling is an absolute height.
    // The ceiling is applied last and so wins where the two conflict.
    f->position.y = std::min(std::max(f->position.y, floor), FLYER_MAX_HEIGHT);
    return vec3_length_approx(unit_sub(f->position, target));
}

void objtype_fly_guard_flyer(GuardFlyer* flyer, int32_t ticks) {
    GuardFlyer* g = flyer;
    const Vec3 target = g->mode == FLYER_HUNTING ? flight_hunt_target(&g->flight) : g->flight.home;
    const Fixed d0 = flight_steer(&g->flight, ticks, target, view_forward);
    // Outside hunting the gun is not ticked at all, so its countdown stands still until the mode
    // changes.
    if (g->mode != FLYER_HUNTING) return;
    if (!gun_timer_tick_in_range(&g->gun, ticks, unit_viewer_distance(&g->actor))) return;
    redraw_period(&g->gun);
    if (closing_in(&g->flight, target, d0)) unit_fire_along(&g->actor, world_forward(&g->actor), &g->gun);
}

void objtype_fly_slot_raider(SlotRaider* raider, int32_t ticks) {
    GuardFlyer* g = &raider->flyer;
    Vec3 target = player_position, lead = view_forward;
    if (g->mode == FLYER_AT_SLOT) {
        slot_target(raider, &target, &lead);
    } else {
        target = flight_hunt_target(&g->flight);
    }
    const Fixed d0 = flight_steer(&g->flight, ticks, target, lead);
    // In slot mode the range is the distance to the target after the move, otherwise the viewer
    // distance.
    const Fixed range_distance = g->mode == FLYER_AT_SLOT ? d0 : unit_viewer_distance(&g->actor);
    if (!gun_timer_tick_in_range(&g->gun, ticks, range_distance)) return;
    redraw_period(&g->gun);
    // Without a shot the mode stays, so the raider tries the same kind of target again when the
    // new period is over.
    if (!closing_in(&g->flight, target, d0)) return;
    if (g->mode == FLYER_AT_SLOT) {
        unit_fire_at_slot(&g->actor, raider->slot, &g->gun);
        g->mode = FLYER_HUNTING;
    } else {
        unit_fire_along(&g->actor, world_forward(&g->actor), &g->gun);
        g->mode = FLYER_AT_SLOT;
    }
}

void objtype_fly_gunship(Gunship* gunship, int32_t ticks) {
    Gunship* s = gunship;
    // The gunship fires before it steers, hence along the heading of the last update, and needs no
    // closing_in test.
    if (gun_timer_tick_in_range(&s->gun, ticks, unit_viewer_distance(&s->actor))) {
        redraw_period(&s->gun);
        unit_fire_along(&s->actor, s->flight.heading, &s->gun);
    }
    anim_step_sequence(&s->sequence, ticks);
    flight_steer(&s->flight, ticks, flight_hunt_target(&s->flight), view_forward);
}

int32_t objtype_handle_guard_flyer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    GuardFlyer* g = as_flyer(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(GuardFlyer));
        case OBJ_MSG_CREATE: create_guard(g, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE: update_guard(g, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE:
            objtype_handle_actor(message, object, zero, argument);
            shorten_period(&g->gun);
            return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

int32_t objtype_handle_waiting_flyer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    GuardFlyer* g = as_flyer(object);
    switch (message) {
        case OBJ_MSG_CREATE:
            create_guard(g, unit_spawn(argument));
            // Set after create_guard, which would otherwise leave the flyer hunting from the
            // start.
            g->mode = FLYER_WAITING;
            g->check_countdown = FLYER_CHECK_PERIOD;
            return 0;
        case OBJ_MSG_UPDATE:
            // Done first, so that a match makes the flyer hunt within this same update.
            look_for_item(g, static_cast<int32_t>(argument));
            update_guard(g, static_cast<int32_t>(argument));
            return 0;
        default: return objtype_handle_guard_flyer(message, object, zero, argument);
    }
}

int32_t objtype_handle_sleeper_flyer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    GuardFlyer* g = as_flyer(object);
    switch (message) {
        case OBJ_MSG_CREATE: create_sleeper(g, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE: update_sleeper(g, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE: damage_sleeper(g, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_guard_flyer(message, object, zero, argument);
    }
}

int32_t objtype_handle_slot_raider(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    SlotRaider* r = as_raider(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(SlotRaider));
        case OBJ_MSG_CREATE: {
            create_guard(&r->flyer, unit_spawn(argument));
            const ActorDef* d = unit_def(unit_spawn(argument));
            // Any aim mode but 0 homes: the shots know only the two.
            r->flyer.gun.aim_mode = actordef_word(d, RAIDER_DEF_AIM_MODE) != AIM_STRAIGHT ? AIM_HOMING : AIM_STRAIGHT;
            r->slot = actordef_word(d, RAIDER_DEF_SLOT);
            return 0;
        }
        case OBJ_MSG_UPDATE:
            objtype_fly_slot_raider(r, static_cast<int32_t>(argument));
            orient(&r->flyer.actor, &r->flyer.flight);
            return 0;
        // The guard handler treats the record as a GuardFlyer, which works because flyer is the
        // first member of SlotRaider.
        default: return objtype_handle_guard_flyer(message, object, zero, argument);
    }
}

int32_t objtype_handle_gunship(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Gunship* s = as_gunship(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Gunship));
        case OBJ_MSG_CREATE: create_gunship(s, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE:
            objtype_fly_gunship(s, static_cast<int32_t>(argument));
            unit_show_frame(&s->actor, s->sequence.frame);
            orient(&s->actor, &s->flight);
            return 0;
        case OBJ_MSG_DAMAGE:
            objtype_handle_actor(message, object, zero, argument);
            shorten_period(&s->gun);
            return 0;
        // Goes straight to the actor's handler, not the guard flyer's: a Gunship has no mode field
        // and keeps its gun elsewhere in the record.
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(GuardFlyer) <= OBJECT_POOL_ITEM_BYTES, "a flyer fits one object-pool item");
static_assert(sizeof(SlotRaider) <= OBJECT_POOL_ITEM_BYTES, "a slot raider fits one object-pool item");
static_assert(sizeof(Gunship) <= OBJECT_POOL_ITEM_BYTES, "a gunship fits one object-pool item");
