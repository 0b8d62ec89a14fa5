// The dipper, the straight mover, the bouncer and the course pacer.
#include "world/units/mover.h"

#include <algorithm>

#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "render/model/model_instance.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "world/actors/actor.h"
#include "world/course/course.h"
#include "world/objects/actordef.h"
#include "world/objects/place.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/ground.h"
#include "world/weapons/shot.h"

namespace {

// Takes a by value, so the caller's first vector stays as it was and the total is only returned.
Vec3 sum(Vec3 a, const Vec3& b) {
    unit_add(&a, b);
    return a;
}

// direction x (speed x ticks)
Vec3 travel(const Vec3& direction, Fixed speed, int32_t ticks) {
    // The scaling works in place, so it is done on a copy; the callers pass a stored heading that
    // must keep its length for the next update.
    Vec3 d = direction;
    vec3_scale(unit_step(speed, ticks), &d);
    return d;
}

// Widened before negating because -2^31 has no 32-bit opposite: it comes out as 2^31 - 1 instead
// of overflowing.
Fixed negated(int32_t v) { return fix_saturate(-int64_t{v}); }

Fixed magnitude(int32_t v) { return fix_saturate(v < 0 ? -int64_t{v} : int64_t{v}); }

// --- dipper ------------------------------------------------------------------

void dipper_create(Dipper* d, const SpawnRecord* spawn) {
    // The authored start becomes the dip point, lifted to the flying height above the ground, and
    // the dipper itself begins the run-up distance behind it. The heading has to be read from the
    // matrix before the position can be worked out from it.
    ground_create(&d->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    d->actor.hit_points = actordef_word(def, DIPPER_DEF_HIT_POINTS);
    d->height = actordef_word(def, DIPPER_DEF_HEIGHT);
    d->dip_point = ground_at_height(unit_start_position(def), d->height);
    Mat43& m = d->actor.instance.object_to_world;
    mat33_from_angles(actordef_word(def, DIPPER_DEF_YAW), 0, 0, &m);
    mat_get_row(m, 2, &d->heading);
    vec3_add_scaled(d->dip_point, d->heading, negated(actordef_word(def, DIPPER_DEF_RUN_UP)), &d->position);
    d->speed = actordef_speed(def, DIPPER_DEF_SPEED);
    d->dip_speed = actordef_speed(def, DIPPER_DEF_DIP_SPEED);
    d->frame_count = unit_frame_count(&d->actor);
    d->ticks_per_frame = 1;
    // Half the cycle time is shared among the frames: a cycle of 128 ticks with 8 frames gives 128
    // / 16 = 8 ticks a frame, while a cycle of 10 gives 0 and is raised to 1. A model without
    // frames skips the division, which would otherwise be by zero.
    if (d->frame_count > 0) {
        // A cycle shorter than the frames would give no ticks a frame, and
        // the frame timer would grow for ever.
        const int32_t t = actordef_word(def, DIPPER_DEF_CYCLE_TIME) / (2 * d->frame_count);
        d->ticks_per_frame = t > 1 ? t : 1;
    }
    d->frame = d->frame_timer = 0;
    d->state = DIPPER_APPROACHING;
    d->actor.flags2 &= ~ACTOR_GROUND_STANDING;
    model_set_position(d->position, &d->actor.instance);
}

// The frame changes when the timer goes past ticks_per_frame, not when it reaches it. With 4 ticks
// a frame, a timer of 3 and an update of 10 ticks, the timer becomes 13, one frame is taken and 9
// remain, which is cut to 4; the next update of 1 tick then makes 5 and takes the next frame,
// leaving 1.
void dipper_animate(Dipper* d, int32_t ticks) {
    if (d->frame_count <= 0) return;
    d->frame_timer = fix_saturate(int64_t{d->frame_timer} + ticks);
    if (d->ticks_per_frame < d->frame_timer) {
        d->frame_timer -= d->ticks_per_frame;
        if (++d->frame >= d->frame_count) d->frame = 0;
    }
    // One frame an update at most: a longer frame leaves no debt behind.
    if (d->frame_timer > d->ticks_per_frame) d->frame_timer = d->ticks_per_frame;
    model_set_frame(&d->actor.instance, d->frame);
}

// Only x and z of the travelled point count: the height is taken afresh from the terrain below it,
// so the dipper follows the ground and any overshoot left by the rise is gone after one step.
void dipper_run(Dipper* d, int32_t ticks) {
    d->position = ground_at_height(sum(d->position, travel(d->heading, d->speed, ticks)), d->height);
}

Fixed dipper_dip_step(const Dipper* d, int32_t ticks) { return unit_step(d->dip_speed, ticks); }

void dipper_update(Dipper* d, int32_t ticks) {
    objtype_step_dipper(d, ticks);
    model_set_position(d->position, &d->actor.instance);
}

// What argument holds depends on the message: a spawn record pointer on create, the tick count on
// update. The size answer does not touch the object. Everything not listed, damage included, falls
// through to the common actor handler.
int32_t dipper_handle(Dipper* d, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Dipper));
        case OBJ_MSG_CREATE: dipper_create(d, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: dipper_update(d, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, &d->actor.head, zero, argument);
    }
}

// --- straight mover ------------------------------------------------------------

void straight_create(StraightMover* s, const SpawnRecord* spawn) {
    ground_create(&s->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    s->direction = unit_heading(actordef_word(def, STRAIGHT_DEF_YAW));
    s->position = unit_start_position(def);
    // The altitude replaces the start's own y and is never compared with the terrain, so hills
    // below do not lift the mover.
    s->position.y = actordef_word(def, STRAIGHT_DEF_ALTITUDE);
    s->speed = actordef_speed(def, STRAIGHT_DEF_SPEED);
    s->actor.hit_points = actordef_word(def, STRAIGHT_DEF_HIT_POINTS);
    // The orientation is set once here; updates afterwards change only the position in the matrix.
    obj_place_at(&s->position, &s->direction, &s->actor.instance.object_to_world);
}

void straight_update(StraightMover* s, int32_t ticks) {
    objtype_move_straight_mover(s, ticks);
    model_set_position(s->position, &s->actor.instance);
}

int32_t straight_handle(StraightMover* s, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(StraightMover));
        case OBJ_MSG_CREATE: straight_create(s, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: straight_update(s, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, &s->actor.head, zero, argument);
    }
}

// --- bouncer -------------------------------------------------------------------

void bouncer_gun(Bouncer* b, const ActorDef* def, StreamRecord* projectile) {
    // The damage is rolled once per bouncer, so all its shots do the same damage. The range word
    // is used twice: as converted by unit_def_range for the firing range, and raw for how far a
    // shot travels. A period below 20, zero and negative ones included, is raised to 20.
    GunTimer& g = b->gun;
    const Fixed range = actordef_word(def, BOUNCER_DEF_GUN_RANGE);
    const int32_t period = actordef_word(def, BOUNCER_DEF_SHOT_PERIOD);
    g.aim_mode = AIM_STRAIGHT;
    g.barrel_phase = 1;
    g.damage = GUN_DAMAGE_BASE + (rng_next() & GUN_DAMAGE_MASK);
    g.projectile = projectile;
    g.range = unit_def_range(def, BOUNCER_DEF_GUN_RANGE);
    g.shot_speed = UNIT_SHOT_SPEED;
    g.shot_travel = range;
    g.period = period > BOUNCER_PERIOD_MIN ? period : BOUNCER_PERIOD_MIN;
    g.countdown = 0;
}

void bouncer_create(Bouncer* b, const SpawnRecord* spawn) {
    ground_create(&b->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    // One word gives both heading and height. For 0x18400 the low 12 bits are 0x400, a quarter
    // turn, and the whole word is a height of about 1.52 above the ground, so changing the height
    // in the low bits also turns the bouncer.
    const int32_t start = actordef_word(def, BOUNCER_DEF_START);
    const Vec3 facing = unit_heading(start & ANGLE_MASK);
    b->position = ground_at_height(unit_start_position(def), start);
    // An absolute height, fixed at the spawn point. Later bounces aim for this same y whatever the
    // terrain below has become.
    b->top_height = b->position.y;
    // The start velocity lies along the facing and the fall acceleration does the rest, so the
    // bouncer begins at its top height and drops from there.
    b->velocity = facing;
    vec3_scale(actordef_speed(def, BOUNCER_DEF_SPEED), &b->velocity);
    const int32_t fall = actordef_word(def, BOUNCER_DEF_FALL);
    // The fall word is 64 times the acceleration a tick: 0x2000 gives -128. The shift rounds
    // downwards, so a word of 100 gives -2 rather than -1. The bounce strength keeps the unshifted
    // size, which bouncer_rise_speed relies on.
    b->acceleration = {0, negated(fall) >> 6, 0};
    b->bounce_strength = magnitude(fall);
    b->tumble_speed = actordef_word(def, BOUNCER_DEF_TUMBLE);
    // Random starting angles keep bouncers spawned together from tumbling alike. They first show
    // after the first move, which rebuilds the rotation; until then the matrix made below from the
    // facing is used.
    b->yaw = rng_next() & ANGLE_MASK;
    b->pitch = rng_next() & ANGLE_MASK;
    b->roll = rng_next() & ANGLE_MASK;
    b->actor.hit_points = actordef_word(def, BOUNCER_DEF_HIT_POINTS);
    bouncer_gun(b, def, ground_projectile(spawn));
    mat43_from_up_side(GROUND_UP, facing, b->position, &b->actor.instance.object_to_world);
}

// The upward speed that carries it from y back to its top height under
// its fall acceleration. The strength (at most 2^31) x 2 x the drop (below
// 2^32) is exact in unsigned 64 bits; the root's argument saturates at 32.
Fixed bouncer_rise_speed(const Bouncer* b) {
    // This is v = sqrt(2 x acceleration x drop). The strength is 64 times the acceleration, so the
    // root comes out 8 times too large and the shift by 3 takes that off. With a fall of 0x2000
    // and a drop of 1.0 the product is 2^30, the argument 0.25, the root 0.5 (32768) and the speed
    // 4096; slowed by 128 a tick, that lasts 32 ticks and climbs exactly 65536, which is 1.0.
    const int64_t drop = int64_t{b->top_height} - b->position.y;
    const int64_t strength = b->bounce_strength;
    const auto distance = static_cast<uint64_t>(drop < 0 ? -drop : drop);
    const auto product = static_cast<uint64_t>(strength < 0 ? -strength : strength) * 2 * distance;
    const uint64_t argument = std::min<uint64_t>(product >> FIX_SHIFT, INT32_MAX);
    const auto root = static_cast<uint32_t>(fix_sqrt(static_cast<Fixed>(argument)));
    return static_cast<Fixed>(root >> BOUNCER_RISE_SHIFT);
}

// Touching means the centre is lower than the ground plus the model's radius; the sum is made in
// 64 bits so that it cannot wrap. The velocity is mirrored about the terrain normal, v - 2(n.v)n:
// on flat ground (3, -4, 0) has n.v = -4 and becomes (3, 4, 0). The vertical part is then replaced
// by the rise speed, so a slope alters only the horizontal course while the height of the bounce
// stays tied to top_height.
void bouncer_bounce(Bouncer* b) {
    Vec3 n;
    const Fixed ground = terrain_height_normal(b->position, &n);
    if (int64_t{ground} + b->actor.instance.radius <= b->position.y) return;
    Vec3 push = n;
    vec3_scale(fix_saturate(-2 * int64_t{vec3_dot(n, b->velocity)}), &push);
    b->velocity = sum(b->velocity, push);
    b->velocity.y = bouncer_rise_speed(b);
}

// The common handler takes the damage first; then the hit makes the bouncer angrier. A period of
// 100 falls to 75 and then 57, while a tumble of 8 grows to 12 and then 18. Once the period is 20
// or less, further hits change neither, so a bouncer created with the shortest period never speeds
// up.
void bouncer_damage(Bouncer* b, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_DAMAGE, &b->actor.head, 0, argument);
    if (b->gun.period <= BOUNCER_PERIOD_MIN) return;
    b->gun.period -= b->gun.period >> 2;
    b->tumble_speed = fix_saturate(int64_t{b->tumble_speed} + b->tumble_speed / 2);
}

int32_t bouncer_handle(Bouncer* b, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Bouncer));
        case OBJ_MSG_CREATE: bouncer_create(b, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        // No separate model update is needed here, because the move function writes the matrix
        // itself.
        case OBJ_MSG_UPDATE: objtype_move_bouncer(b, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE: bouncer_damage(b, argument); return 0;
        default: return objtype_handle_actor(message, &b->actor.head, zero, argument);
    }
}

// --- course pacer ----------------------------------------------------------------

Vec3 pacer_place(const CoursePacer* p, const Vec2& zx) { return ground_at_height({zx.y, 0, zx.x}, p->height); }

void pacer_create(CoursePacer* p, const SpawnRecord* spawn) {
    ground_create(&p->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    const Vec3 start = unit_start_position(def);
    p->height = actordef_word(def, PACER_DEF_HEIGHT);
    if (course_current) {
        // An object without a source record has no dispatch time, so the course search starts from
        // 0.
        const CoursePosition hint = spawn->source ? spawn->source->dispatch_time : 0;
        // The pacer is based on the course's centre line level with its start point; how far to
        // the side it was placed is dropped.
        course_point_at(course_locate(start, hint), &p->base_centre, &p->side);
    } else {
        // Without a course it stands where it was put, spinning and firing.
        p->base_centre = {start.z, start.x};
        // With a zero side vector, base_centre + side x lateral stays at base_centre whatever
        // lateral becomes.
        p->side = {0, 0};
    }
    p->position = ground_stand(&p->actor, pacer_place(p, p->base_centre), p->height);
    p->yaw = actordef_word(def, PACER_DEF_YAW) & ANGLE_MASK;
    p->roll = p->pitch = 0;
    p->yaw_rate = actordef_word(def, PACER_DEF_YAW_RATE);
    p->roll_rate = actordef_word(def, PACER_DEF_ROLL_RATE);
    p->pitch_rate = actordef_word(def, PACER_DEF_PITCH_RATE);
    p->actor.hit_points = actordef_word(def, PACER_DEF_HIT_POINTS);
    p->lateral = 0;
    p->item_check_countdown = PACER_ITEM_CHECK_PERIOD;
    p->active = 1;
    mat43_from_up_side(GROUND_UP, {FIX_ONE, 0, 0}, p->position, &p->actor.instance.object_to_world);
    unit_gun_init(&p->gun, def, PACER_DEF_GUN, actordef_word(def, PACER_DEF_AIM_MODE), spawn->resources,
                  GROUND_SLOT_PROJECTILE);
    // Set after unit_gun_init, so the definition's own damage word has the last say.
    p->gun.damage = actordef_word(def, PACER_DEF_SHOT_DAMAGE);
    unit_anim_init(&p->actor, anim_def_read(def, PACER_DEF_ANIM), &p->animation, unit_anim_from_start(def));
}

// The look happens once the countdown is below 0, so with 1-tick updates it comes on the 31st
// tick, and ticks beyond that are not carried over. When the item matches, only the sideways slide
// ends: the pacer keeps its last place and goes on spinning, animating and firing. The huge
// countdown then puts off further looks for about 2^30 ticks.
void pacer_check_item(CoursePacer* p, int32_t ticks) {
    p->item_check_countdown = fix_saturate(int64_t{p->item_check_countdown} - ticks);
    if (p->item_check_countdown >= 0) return;
    p->item_check_countdown = PACER_ITEM_CHECK_PERIOD;
    if (var_get(VAR_LAST_ITEM) == p->actor.objective) {
        p->active = 0;
        p->item_check_countdown = PACER_ITEM_CHECK_NEVER;
    }
}

// The player's offset is measured from the centre line at the player's own course position and
// projected on the side vector there, which gives a signed distance off the centre. The pacer
// applies that distance at its own base point, so it keeps to the player's lane even where the
// course bends between them.
void pacer_slide(CoursePacer* p) {
    Vec2 centre, side;
    course_point_at(player_course_fine_position, &centre, &side);
    // These pairs are stored as (z, x), so centre.x is a z and centre.y an x; both vectors must
    // keep this order for the dot product to mean anything.
    const Vec2 offset{wrap_sub(player_position.z, centre.x), wrap_sub(player_position.x, centre.y)};
    const Fixed lateral = vec2_dot(side, offset);
    // With the player at 800 and lateral at 0, successive updates give 100, 187 and 263. The
    // smoothing counts updates, not ticks, so its pace follows the update rate. The shift rounds
    // down, so an approach from below settles at 793, up to 7 of the smallest units short.
    p->lateral = static_cast<Fixed>((7 * int64_t{p->lateral} + lateral) >> PACER_LAG_SHIFT);
    Vec2 zx;
    vec2_add_scaled(p->base_centre, p->side, p->lateral, &zx);
    p->position = pacer_place(p, zx);
}

// The item is checked first, so a match stops the slide within the same update. Frame and position
// go to the model last, once the step has settled them.
void pacer_update(CoursePacer* p, int32_t ticks) {
    pacer_check_item(p, ticks);
    objtype_step_course_pacer(p, ticks);
    model_set_frame(&p->actor.instance, p->animation.frame);
    model_set_position(p->position, &p->actor.instance);
}

int32_t pacer_handle(CoursePacer* p, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(CoursePacer));
        case OBJ_MSG_CREATE: pacer_create(p, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: pacer_update(p, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, &p->actor.head, zero, argument);
    }
}

}  // namespace

// Each dipper dips once: the states only move forward. It turns down within 3/256 of the dip
// point, after one more run step, and then x and z stand still until it is up again. With ground
// at 2.0 and a height of 0.5, dip_point.y is 2.5: it sinks to 2.0 or just below, then climbs to
// 2.5 or just above before running on.
void objtype_step_dipper(Dipper* d, int32_t ticks) {
    dipper_animate(d, ticks);
    switch (d->state) {
        case DIPPER_APPROACHING:
            if (vec3_distance_xz_approx(d->position, d->dip_point) < DIPPER_DIP_REACH) d->state = DIPPER_DIPPING;
            dipper_run(d, ticks);
            break;
        case DIPPER_DIPPING:
            d->position.y = wrap_sub(d->position.y, dipper_dip_step(d, ticks));
            if (int64_t{d->position.y} <= int64_t{d->dip_point.y} - d->height) d->state = DIPPER_RISING;
            break;
        case DIPPER_RISING:
            d->position.y = wrap_add(d->position.y, dipper_dip_step(d, ticks));
            if (d->position.y >= d->dip_point.y) d->state = DIPPER_RUNNING_ON;
            break;
        default: dipper_run(d, ticks); break;
    }
}

// Moves only the stored position; straight_update copies it to the model afterwards.
void objtype_move_straight_mover(StraightMover* mover, int32_t ticks) {
    mover->position = sum(mover->position, travel(mover->direction, mover->speed, ticks));
}

// The velocity is updated before the position, so a move already uses the new speed: with a
// velocity of 4096, an acceleration of -128 and 2 ticks, y gains 3840 x 2 = 7680.
void objtype_move_bouncer(Bouncer* b, int32_t ticks) {
    b->velocity = sum(b->velocity, {wrap_mul(b->acceleration.x, ticks), wrap_mul(b->acceleration.y, ticks),
                                    wrap_mul(b->acceleration.z, ticks)});
    b->position = sum(b->position,
                      {wrap_mul(b->velocity.x, ticks), wrap_mul(b->velocity.y, ticks), wrap_mul(b->velocity.z, ticks)});
    // Checked only while falling. A bouncer still touching the ground on its way up would
    // otherwise be mirrored again and driven back down.
    if (b->velocity.y < 0) bouncer_bounce(b);
    b->yaw = ground_turn(b->yaw, b->tumble_speed, ticks);
    b->pitch = ground_turn(b->pitch, b->tumble_speed, ticks);
    b->roll = ground_turn(b->roll, b->tumble_speed, ticks);
    Mat43& m = b->actor.instance.object_to_world;
    mat33_from_angles(b->yaw, b->pitch, b->roll, &m);
    model_set_position(b->position, &b->actor.instance);
    // Comes last, so the actor handed to the shot already has this update's position and rotation.
    if (gun_timer_tick(&b->gun, ticks)) unit_fire_at_player(&b->actor, &b->gun);
}

// The gun is served before the slide and the turn, so a shot leaves from the pose of the previous
// update. The rotation is written here, the position only by pacer_update.
void objtype_step_course_pacer(CoursePacer* p, int32_t ticks) {
    if (gun_timer_tick_in_range(&p->gun, ticks, p->actor.instance.distance)) {
        unit_fire_at_player(&p->actor, &p->gun);
    }
    if (p->active) pacer_slide(p);
    anim_step_sequence(&p->animation, ticks);
    p->yaw = ground_turn(p->yaw, p->yaw_rate, ticks, PACER_RATE_SHIFT);
    p->roll = ground_turn(p->roll, p->roll_rate, ticks, PACER_RATE_SHIFT);
    p->pitch = ground_turn(p->pitch, p->pitch_rate, ticks, PACER_RATE_SHIFT);
    mat33_from_angles(p->yaw, p->pitch, p->roll, &p->actor.instance.object_to_world);
}

// The cast here and in the three handlers below relies on the actor staying the first member of
// each struct, so that the object pointer and the unit pointer are the same address.
int32_t objtype_handle_dipper(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return dipper_handle(reinterpret_cast<Dipper*>(object), message, zero, argument);
}

int32_t objtype_handle_straight_mover(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return straight_handle(reinterpret_cast<StraightMover*>(object), message, zero, argument);
}

int32_t objtype_handle_bouncer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return bouncer_handle(reinterpret_cast<Bouncer*>(object), message, zero, argument);
}

int32_t objtype_handle_course_pacer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return pacer_handle(reinterpret_cast<CoursePacer*>(object), message, zero, argument);
}

// A struct that outgrows a pool item stops the build instead of overrunning the item at run time.
static_assert(sizeof(Dipper) <= OBJECT_POOL_ITEM_BYTES, "a dipper fits one object-pool item");
static_assert(sizeof(StraightMover) <= OBJECT_POOL_ITEM_BYTES, "a straight mover fits one object-pool item");
static_assert(sizeof(Bouncer) <= OBJECT_POOL_ITEM_BYTES, "a bouncer fits one object-pool item");
static_assert(sizeof(CoursePacer) <= OBJECT_POOL_ITEM_BYTES, "a course pacer fits one object-pool item");
