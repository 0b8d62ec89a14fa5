// The hover raider's attack runs and the hover chaser's leashed chase.
#include "world/units/hover.h"

#include <algorithm>

#include "engine/maths/mat.h"
#include "engine/maths/rng.h"
#include "engine/maths/wrap.h"
#include "engine/sound/sound.h"
#include "world/actors/actor.h"
#include "world/objects/place.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"

namespace {

constexpr Fixed UP_HINT = 0x2000;  // 0.125, before the tilt is added
constexpr int32_t CHANNEL_VOLUME = 128;
constexpr int32_t CHANNEL_PAN = 64;
constexpr int32_t CHASER_PERIOD_BASE = 100;  // after each firing tick: 100..163 ticks
constexpr int32_t CHASER_PERIOD_MASK = 63;

HoverRaider* as_raider(GameObject* o) { return reinterpret_cast<HoverRaider*>(o); }
HoverChaser* as_chaser(GameObject* o) { return reinterpret_cast<HoverChaser*>(o); }

// Worked in 64 bits and clamped back to 32, so a large ticks_per_frame or a long countdown cannot
// wrap a timer round to the other sign.
int32_t less(int32_t a, int32_t b) { return fix_saturate(int64_t{a} - b); }
int32_t more(int32_t a, int32_t b) { return fix_saturate(int64_t{a} + b); }

// --- the raider --------------------------------------------------------------

void create_raider(HoverRaider* h, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &h->actor.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    h->actor.hit_points = actordef_word(d, HOVER_RAIDER_DEF_HIT_POINTS);
    h->height = actordef_word(d, HOVER_RAIDER_DEF_HEIGHT);
    h->position = unit_start_position(d);
    unit_set_height(&h->position, h->height);
    unit_set_radar(&h->actor, d);
    h->home = h->position;
    h->forward = h->tilt = {0, 0, 0};
    h->state = HOVER_APPROACHING;
    h->state_timer = 0;
    h->frame = 0;
    unit_gun_init(&h->gun, d, HOVER_RAIDER_DEF_GUN, AIM_HOMING, spawn->resources, HOVER_SLOT_PROJECTILE);
    h->frame_count = unit_frame_count(&h->actor);
    // Spreads the opening time over the frames in whole ticks: 60 ticks over 8 frames give 7 each.
    // With no frames the other branch avoids a division by zero.
    h->ticks_per_frame =
        h->frame_count > 0 ? actordef_word(d, HOVER_RAIDER_DEF_OPEN_TIME) / h->frame_count : UNIT_NEVER;
    h->fire_duration = actordef_word(d, HOVER_RAIDER_DEF_FIRE_DURATION);
    h->attacks_left = actordef_word(d, HOVER_RAIDER_DEF_ATTACKS);
    h->attack_distance = actordef_word(d, HOVER_RAIDER_DEF_ATTACK_DISTANCE);
    h->sound_channel =
        sound_start_channel(HOVER_RAIDER_CHANNEL, static_cast<int32_t>(h->actor.head.id), CHANNEL_VOLUME, CHANNEL_PAN);
}

// Toward p at a 64th of min(d, 4.0) a tick, leaning into the turn.
void steer(HoverRaider* h, const Vec3& p, Fixed d, int32_t ticks) {
    // A distance of 10.0 is cut to 4.0 and gives 1/16 a tick; 2.0 gives 1/32, so the craft slows
    // as it closes in.
    const Fixed s = std::min(d, HOVER_RAIDER_TOP_STEP) >> HOVER_RAIDER_STEP_SHIFT;
    Vec3 dir = unit_sub(p, h->position);
    vec3_normalise(&dir);
    Vec3 turn = unit_sub(dir, h->forward);
    vec3_ease_quarter(dir, &h->forward);
    // The position moves along dir, straight at p, while forward only eases towards it, so the
    // nose lags behind the real course in a turn.
    Vec3 step = dir;
    vec3_scale(unit_step(s, ticks), &step);
    unit_add(&h->position, step);
    vec3_normalise(&turn);
    vec3_ease_quarter(turn, &h->tilt);
}

void approach(HoverRaider* h, int32_t ticks) {
    const Fixed d = unit_viewer_distance(&h->actor);
    // The state changes here but this update still steers. Opening, firing and closing never call
    // steer, so the craft then hovers where this last step leaves it.
    if (h->attack_distance > d) {
        h->state_timer = 0;
        h->state = HOVER_OPENING;
    }
    // A point ahead of the player, half the distance on.
    Vec3 ahead = view_forward;
    vec3_scale(d / 2, &ahead);
    Vec3 p = player_position;
    unit_add(&p, ahead);
    steer(h, p, d, ticks);
}

// Enters with a zero timer, so the first update already advances a frame, and at most one frame
// passes per update. The shortfall carries over: at 10 ticks a frame, 0 less 2 gives -2, then 8.
// With frame_count 0 firing follows at once and frame stays 0.
void open(HoverRaider* h, int32_t ticks) {
    h->state_timer = less(h->state_timer, ticks);
    if (h->state_timer < 0) {
        h->frame += 1;
        h->state_timer = more(h->state_timer, h->ticks_per_frame);
    }
    if (h->frame >= h->frame_count) {
        h->frame = std::max(h->frame_count - 1, 0);
        h->state_timer = h->fire_duration;
        h->state = HOVER_FIRING;
    }
}

void fire(HoverRaider* h, int32_t ticks) {
    h->state_timer = less(h->state_timer, ticks);
    // The gun is ticked before the end of the state is tested, so a shot due on the last firing
    // update still goes out.
    if (gun_timer_tick(&h->gun, ticks)) unit_fire_at_player(&h->actor, &h->gun);
    if (h->state_timer < 0) {
        h->state_timer = 0;
        h->state = HOVER_CLOSING;
    }
}

// Runs the opening backwards. The timer enters below zero or is taken there by the countdown;
// stepping past frame 0 ends the state, so a model with no frames needs a single frame step.
void close(HoverRaider* h, int32_t ticks) {
    h->state_timer = less(h->state_timer, ticks);
    if (h->state_timer < 0) {
        h->frame -= 1;
        h->state_timer = more(h->state_timer, h->ticks_per_frame);
    }
    if (h->frame < 0) {
        h->frame = 0;
        h->state = HOVER_RETURNING;
    }
}

void go_home(HoverRaider* h, int32_t ticks) {
    const Fixed d = vec3_distance_xz_approx(h->home, h->position);
    if (d < HOVER_RAIDER_HOME_REACH) {
        // Tested before the decrement, so a def value of 0 gives two runs: after the first, 0
        // passes and becomes -1; after the second, -1 fails and the craft leaves.
        h->state = h->attacks_left >= 0 ? HOVER_APPROACHING : HOVER_LEAVING;
        h->attacks_left = less(h->attacks_left, 1);
    }
    steer(h, h->home, d, ticks);
}

void update_raider(HoverRaider* h, int32_t ticks) {
    objtype_step_hover_raider(h, ticks);
    const auto id = static_cast<int32_t>(h->actor.head.id);
    if (h->sound_channel >= 0) {
        sound_update_channel(id, h->actor.instance.distance >> HOVER_RAIDER_SOUND_SHIFT,
                             model_get_pan(&h->actor.instance), h->sound_channel);
    }
    unit_show_frame(&h->actor, h->frame);
    Vec3 up{0, UP_HINT, 0};
    unit_add(&up, h->tilt);
    mat43_from_forward_up(h->forward, up, h->position, &h->actor.instance.object_to_world);
}

// --- the chaser --------------------------------------------------------------

void create_chaser(HoverChaser* c, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &c->actor.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    c->heading = unit_random_heading();
    c->up = {0, FIX_ONE, 0};
    c->height = actordef_word(d, HOVER_CHASER_DEF_HEIGHT);
    c->position = unit_start_position(d);
    unit_set_height(&c->position, c->height);
    unit_set_ground_standing(&c->actor, c->height);
    unit_set_radar(&c->actor, d);
    c->home = c->position;
    c->velocity = {0, 0, 0};
    c->actor.hit_points = actordef_word(d, HOVER_CHASER_DEF_HIT_POINTS);
    c->acceleration = actordef_speed(d, HOVER_CHASER_DEF_ACCELERATION);
    c->speed = actordef_speed(d, HOVER_CHASER_DEF_SPEED);
    c->upright = actordef_word(d, HOVER_CHASER_DEF_UPRIGHT);
    c->leash = actordef_word(d, HOVER_CHASER_DEF_LEASH);
    unit_gun_init(&c->gun, d, HOVER_CHASER_DEF_GUN, actordef_word(d, HOVER_CHASER_DEF_AIM_MODE), spawn->resources,
                  HOVER_SLOT_PROJECTILE);
    c->gun.damage = actordef_word(d, HOVER_CHASER_DEF_DAMAGE);
    mat43_from_up_side(c->up, c->heading, c->position, &c->actor.instance.object_to_world);
}

// Aims k units ahead of the target along the player's heading, or, right
// on the target by the draw, swerves away from it.
Vec3 chase_direction(const HoverChaser* c, const Vec3& t) {
    const int32_t e = vec3_distance_xz_approx(t, c->position) >> FIX_SHIFT;
    const int32_t r = rng_next();
    // For a non-negative r, k is at least 1 and the test below passes only for e = 0 and r % 4 =
    // 2. With e = 0, r = 6 gives k = 1 against (2 + 2) / 2 = 2 and swerves, while r = 7 gives k =
    // 2 against 2 and does not.
    const int32_t k = e + (r % 2) + 1;
    const Vec3& p = c->position;
    if ((r % 4 + 2) / 2 > k) return {wrap_sub(p.x, t.x), 0, wrap_sub(p.z, t.z)};
    return {wrap_sub(wrap_add(t.x, wrap_mul(k, view_forward.x)), p.x), wrap_sub(t.y, p.y),
            wrap_sub(wrap_add(t.z, wrap_mul(k, view_forward.z)), p.z)};
}

void update_chaser(HoverChaser* c, int32_t ticks) {
    objtype_fly_hover_chaser(c, ticks);
    // An upright craft is placed from position and heading alone; up is still eased on each
    // update, but only the other branch uses it.
    if (c->upright) {
        obj_place_at(&c->position, &c->heading, &c->actor.instance.object_to_world);
    } else {
        mat43_from_up_side(c->up, c->heading, c->position, &c->actor.instance.object_to_world);
    }
}

}  // namespace

void objtype_step_hover_raider(HoverRaider* raider, int32_t ticks) {
    HoverRaider* h = raider;
    switch (h->state) {
        case HOVER_APPROACHING: approach(h, ticks); break;
        case HOVER_OPENING: open(h, ticks); break;
        case HOVER_FIRING: fire(h, ticks); break;
        case HOVER_CLOSING: close(h, ticks); break;
        case HOVER_RETURNING: go_home(h, ticks); break;
        case HOVER_LEAVING:
        default: obj_remove(&h->actor.head); break;
    }
    // Runs after the state's own step, so any climb or drop made by steer is replaced by the fixed
    // height over the terrain at the new spot.
    unit_set_height(&h->position, h->height);
}

void objtype_fly_hover_chaser(HoverChaser* chaser, int32_t ticks) {
    HoverChaser* c = chaser;
    const bool away = vec3_distance_xz_approx(c->home, c->position) > c->leash;
    // Beyond the leash, home becomes the target both for steering and for the firing test below.
    const Vec3 t = away ? c->home : player_position;
    Vec3 dir = chase_direction(c, t);
    vec3_normalise_pow2(&dir);
    vec3_scale(unit_step(c->acceleration, ticks), &dir);
    // velocity is never added to the position: it is a smoothed steering vector that bends
    // heading, and the craft then moves along heading at speed.
    vec3_ease_eighth(dir, &c->velocity);
    if (away) {
        // Past the leash a second pull towards home is eased in, this one not scaled by
        // acceleration or ticks.
        Vec3 pull = unit_sub(c->home, c->position);
        vec3_normalise_pow2(&pull);
        vec3_ease_eighth(pull, &c->velocity);
    }
    unit_add(&c->heading, c->velocity);
    vec3_renormalise(&c->heading);
    Vec3 step = c->heading;
    vec3_scale(unit_step(c->speed, ticks), &step);
    unit_add(&c->position, step);
    Vec3 normal;
    unit_set_height_normal(&c->position, c->height, &normal);
    vec3_ease_quarter(normal, &c->up);
    vec3_normalise_exact(&c->up);
    const Fixed d0 = vec3_length_approx(unit_sub(c->position, t));
    if (!gun_timer_tick_in_range(&c->gun, ticks, unit_viewer_distance(&c->actor))) return;
    // Drawn again on every due tick, even if the facing test then holds the shot, which also ends
    // any shortening done by damage.
    c->gun.period = CHASER_PERIOD_BASE + (rng_next() & CHASER_PERIOD_MASK);
    Vec3 ahead = c->position;
    unit_add(&ahead, c->heading);
    // A point one heading length further on must be nearer the target than the craft is; with the
    // target behind, that distance grows and no shot is fired.
    if (vec3_length_approx(unit_sub(ahead, t)) < d0) {
        Vec3 forward;
        // Row 2 serves as the firing direction and comes from the last placement, since
        // update_chaser rebuilds the matrix after this function returns.
        mat_get_row(c->actor.instance.object_to_world, 2, &forward);
        unit_fire_along(&c->actor, forward, &c->gun);
    }
}

int32_t objtype_handle_hover_raider(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    HoverRaider* h = as_raider(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(HoverRaider));
        case OBJ_MSG_CREATE: create_raider(h, argument); return 0;
        case OBJ_MSG_UPDATE: update_raider(h, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DESTROY:
            sound_release_channel(static_cast<int32_t>(h->actor.head.id), h->sound_channel);
            return objtype_handle_actor(message, object, zero, argument);
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

int32_t objtype_handle_hover_chaser(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    HoverChaser* c = as_chaser(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(HoverChaser));
        case OBJ_MSG_CREATE: create_chaser(c, argument); return 0;
        case OBJ_MSG_UPDATE: update_chaser(c, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE:
            objtype_handle_actor(message, object, zero, argument);
            // Each hit cuts the period by a quarter, rounded down: 120 becomes 90, then 68, 51,
            // 39, 30, 23 and 18, where the cuts stop.
            if (c->gun.period > HOVER_CHASER_MIN_PERIOD) c->gun.period -= c->gun.period / 4;
            return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(HoverRaider) <= OBJECT_POOL_ITEM_BYTES, "a hover raider fits one object-pool item");
static_assert(sizeof(HoverChaser) <= OBJECT_POOL_ITEM_BYTES, "a hover chaser fits one object-pool item");
