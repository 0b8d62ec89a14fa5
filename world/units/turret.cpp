// The pop-up, spinning, sector, tracking and slot turrets, the flak
// battery and the inert prop.
#include "world/units/turret.h"

#include "engine/maths/rng.h"
#include "render/model/model_instance.h"
#include "world/actors/actor.h"
#include "world/objects/actordef.h"
#include "world/objects/place.h"
#include "world/player/player.h"
#include "world/units/ground.h"
#include "world/weapons/shot.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr int ATAN_TO_ANGLE = 16;  // 256ths of a turn to 4096ths

// A hit quickens a gun whose period is above 20 ticks by a quarter.
void quicken(int32_t* period) {
    // This is the threshold for shortening, not a floor on the result: 40 goes to 30, 23, then 18
    // and stays there, while 21 drops to 16.
    constexpr int32_t PERIOD_MIN = 20;
    if (*period > PERIOD_MIN) *period -= *period >> 2;
}

// The handler's DAMAGE first, then what the type adds.
template <typename T, void (*After)(T*)>
void damage_then(T* t, intptr_t argument) {
    // The second step runs whatever the hit did to the hit points, and it works on the object
    // after the actor handler has returned.
    objtype_handle_actor(OBJ_MSG_DAMAGE, &t->actor.head, 0, argument);
    After(t);
}

// --- pop-up turret -------------------------------------------------------------

void popup_create(PopupTurret* p, const SpawnRecord* spawn) {
    // The actor has to be set up first, since the standing position, the frame count and the model
    // placement below all work on it.
    ground_create(&p->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    p->position = ground_stand(&p->actor, unit_start_position(def), actordef_word(def, POPUP_DEF_HEIGHT));
    p->actor.hit_points = actordef_word(def, POPUP_DEF_HIT_POINTS);
    p->state = POPUP_HIDDEN;
    // Negative means unarmed: the turret stays hidden until a hit or a TRIGGER message puts a
    // countdown of 0 or more here.
    p->arming_countdown = -1;
    p->heading = actordef_word(def, POPUP_DEF_HEADING);
    p->time_up = actordef_word(def, POPUP_DEF_TIME_UP);
    // Rising and sinking step a frame at a time: no ticks a frame would
    // never end them.
    const int32_t ticks_per_frame = actordef_word(def, POPUP_DEF_TICKS_PER_FRAME);
    p->ticks_per_frame = ticks_per_frame > 1 ? ticks_per_frame : 1;
    unit_gun_init(&p->gun, def, POPUP_DEF_GUN, AIM_STRAIGHT, spawn->resources, GROUND_SLOT_PROJECTILE);
    p->frame = 0;
    p->frame_count = unit_frame_count(&p->actor);
    p->state_time = 0;
    model_set_position(p->position, &p->actor.instance);
}

// The heading is eased toward the player instead of being set, so the turret swings round over
// several updates. The facing offset is taken off here, and popup_update takes it off once more
// when it builds the model's forward vector.
void popup_face_player(PopupTurret* p) {
    const Angle target = wrap_sub(obj_angle_to_player(p->position), POPUP_FACING_OFFSET);
    fix_smooth(target, &p->heading);
}

void popup_add_time(PopupTurret* p, int32_t ticks) { p->state_time = fix_saturate(int64_t{p->state_time} + ticks); }

// The time is zeroed on every hidden update, so what the sinking left over does not shorten the
// next rise. The state changes when the countdown passes below 0, so an armed countdown of 0 still
// needs an update with at least 1 tick.
void popup_hide(PopupTurret* p, int32_t ticks) {
    p->state_time = 0;
    if (p->arming_countdown < 0) return;
    p->arming_countdown = fix_saturate(int64_t{p->arming_countdown} - ticks);
    if (p->arming_countdown < 0) p->state = POPUP_RISING;
}

void popup_rise(PopupTurret* p, int32_t ticks) {
    popup_add_time(p, ticks);
    // Several frames can pass in one update, and a time equal to the period still waits. With 3
    // ticks a frame and a time of 7, the loop leaves 4, then 1, and advances two frames; the 1 is
    // carried on.
    while (p->state_time > p->ticks_per_frame) {
        p->state_time -= p->ticks_per_frame;
        if (++p->frame >= p->frame_count) {
            // Holds the last frame even if the loop goes round again after the top is reached. A
            // model with one frame or none stays at frame 0 and goes straight to firing.
            p->frame = p->frame_count > 1 ? p->frame_count - 1 : 0;
            p->state = POPUP_FIRING;
        }
    }
    popup_face_player(p);
}

// The switch to sinking does not end this update: the gun is still ticked and may get off a last
// shot. Clearing the time makes the sinking count its first frame from zero.
void popup_fire(PopupTurret* p, int32_t ticks) {
    popup_add_time(p, ticks);
    if (p->time_up < p->state_time) {
        p->state_time = 0;
        p->state = POPUP_SINKING;
    }
    if (gun_timer_tick(&p->gun, ticks)) unit_fire_at_player(&p->actor, &p->gun);
    popup_face_player(p);
}

// Every period it spends at the bottom in this update mends 8 hit points.
void popup_sink(PopupTurret* p, int32_t ticks) {
    popup_add_time(p, ticks);
    while (p->state_time > p->ticks_per_frame) {
        p->state_time -= p->ticks_per_frame;
        // The loop goes on after frame 0 is reached. At frame 1 with 2 ticks a frame and a time of
        // 7, it runs three times (5, 3, 1), and since each pass ends at the bottom, the hit points
        // are raised three times.
        if (--p->frame <= 0) {
            p->frame = 0;
            p->actor.hit_points = fix_saturate(int64_t{p->actor.hit_points} + POPUP_HIT_POINTS_PER_SINK);
            p->state = POPUP_HIDDEN;
        }
    }
}

void popup_update(PopupTurret* p, int32_t ticks) {
    // The step settles heading and frame first; the matrix and the model's frame are then made
    // from the new values. In the other order the model would show the previous update's state.
    objtype_step_popup_turret(p, ticks);
    const Vec3 forward = unit_heading(wrap_sub(p->heading, POPUP_FACING_OFFSET));
    obj_place_at(&p->position, &forward, &p->actor.instance.object_to_world);
    model_set_frame(&p->actor.instance, p->frame);
}

// A hit arms the turret in whatever state it is in, but only popup_hide counts the value down. Hit
// while it is up, the turret therefore finishes firing and sinks, then rises again after the
// countdown. A further hit draws a new countdown in place of the old one.
void popup_arm_on_hit(PopupTurret* p) { p->arming_countdown = rng_next() & POPUP_HIT_ARMING_MASK; }

int32_t popup_handle(PopupTurret* p, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(PopupTurret));
        case OBJ_MSG_CREATE: popup_create(p, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: popup_update(p, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE: damage_then<PopupTurret, popup_arm_on_hit>(p, argument); return 0;
        // Arms the turret as a hit does, with a mask of its own and without passing the message on
        // to the actor handler.
        case OBJ_MSG_TRIGGER: p->arming_countdown = rng_next() & POPUP_TRIGGER_ARMING_MASK; return 0;
        default: return objtype_handle_actor(message, &p->actor.head, zero, argument);
    }
}

// --- spinning turret -----------------------------------------------------------

void spin_create(SpinTurret* s, const SpawnRecord* spawn) {
    ground_create(&s->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    s->position = ground_at_height(unit_start_position(def), actordef_word(def, SPIN_DEF_HEIGHT));
    s->yaw = 0;
    s->actor.hit_points = actordef_word(def, SPIN_DEF_HIT_POINTS);
    // A turn in 64 ticks for a speed of 1.0: ((w << 12) / 64) >> 16, taken
    // wide, is w >> 10 for every word.
    s->spin_rate = actordef_word(def, SPIN_DEF_SPEED) >> SPIN_SPEED_SHIFT;
    gun_burst_init(gun_def_read(def, SPIN_DEF_GUN, true), &s->gun, AIM_HOMING, ground_projectile(spawn));
    // Written after the burst init, so the definition's own damage word is the value that stays in
    // the gun.
    s->gun.damage = actordef_word(def, SPIN_DEF_SHOT_DAMAGE);
    model_set_position(s->position, &s->actor.instance);
}

void spin_update(SpinTurret* s, int32_t ticks) {
    // The step comes before the matrix is rebuilt, and it fires along the matrix it finds, so
    // shots use the facing from the update before.
    objtype_step_spin_turret(s, ticks);
    mat33_from_angles(s->yaw, 0, 0, &s->actor.instance.object_to_world);
    model_set_position(s->position, &s->actor.instance);
}

void spin_on_hit(SpinTurret* s) {
    // The gain compounds with each hit: where the rate is above the steady one, 64 becomes 80,
    // then 100, then 125. Saturating keeps a long run of hits from wrapping the rate round to a
    // negative spin.
    if (s->spin_rate > SPIN_RATE_STEADY) s->spin_rate = fix_saturate(int64_t{s->spin_rate} + (s->spin_rate >> 2));
    // Only the pause period is shortened here, and it stops shrinking once it is 20 ticks or less.
    quicken(&s->gun.pause_period);
}

int32_t spin_handle(SpinTurret* s, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(SpinTurret));
        case OBJ_MSG_CREATE: spin_create(s, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: spin_update(s, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE: damage_then<SpinTurret, spin_on_hit>(s, argument); return 0;
        default: return objtype_handle_actor(message, &s->actor.head, zero, argument);
    }
}

// --- sector gun ------------------------------------------------------------------

void sector_create(SectorGun* s, const SpawnRecord* spawn) {
    ground_create(&s->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    s->position = ground_stand(&s->actor, unit_start_position(def), actordef_word(def, SECTOR_DEF_HEIGHT));
    Mat43& m = s->actor.instance.object_to_world;
    mat33_from_angles(actordef_word(def, SECTOR_DEF_YAW), 0, 0, &m);
    model_set_position(s->position, &s->actor.instance);
    // Read back from the matrix just built, so it must follow mat33_from_angles. No later step
    // turns this gun, so the vector serves as its fixed front for objtype_step_sector_gun.
    mat_get_row(m, 2, &s->forward);
    s->actor.hit_points = actordef_word(def, SECTOR_DEF_HIT_POINTS);
    gun_burst_init(gun_def_read(def, SECTOR_DEF_GUN, true), &s->gun, AIM_HOMING, ground_projectile(spawn));
    s->gun.damage = actordef_word(def, SECTOR_DEF_SHOT_DAMAGE);
}

int32_t sector_handle(SectorGun* s, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(SectorGun));
        case OBJ_MSG_CREATE: sector_create(s, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: objtype_step_sector_gun(s, static_cast<int32_t>(argument)); return 0;
        // There is no DAMAGE case: a hit goes to the actor handler alone and does not quicken this
        // gun.
        default: return objtype_handle_actor(message, &s->actor.head, zero, argument);
    }
}

// --- tracking turret -------------------------------------------------------------

void tracking_create(TrackingTurret* t, const SpawnRecord* spawn) {
    ground_create(&t->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    // A random starting yaw, masked to one turn, so turrets made together do not all sweep in the
    // same direction.
    t->sweep_yaw = rng_next() & ANGLE_MASK;
    t->forward = unit_heading(t->sweep_yaw);
    t->position = ground_stand(&t->actor, unit_start_position(def), actordef_word(def, TRACKING_DEF_HEIGHT));
    mat43_from_up_side(GROUND_UP, t->forward, t->position, &t->actor.instance.object_to_world);
    t->actor.hit_points = actordef_word(def, TRACKING_DEF_HIT_POINTS);
    t->sweep_rate = actordef_word(def, TRACKING_DEF_SWEEP_RATE);
    t->fire_floor = actordef_word(def, TRACKING_DEF_FIRE_FLOOR);
    // Starts closed, so the first update that finds the viewer in range makes the step switch the
    // sequence to its opening run.
    t->open = 0;
    unit_gun_init(&t->gun, def, TRACKING_DEF_GUN, AIM_HOMING, spawn->resources, GROUND_SLOT_PROJECTILE);
    unit_anim_init_reverse(&t->actor, anim_def_read(def, TRACKING_DEF_ANIM), &t->animation);
}

void tracking_update(TrackingTurret* t, int32_t ticks) {
    // Frame and forward vector are both changed by the step, so the model is updated from them
    // afterwards.
    objtype_step_tracking_turret(t, ticks);
    model_set_frame(&t->actor.instance, t->animation.frame);
    mat43_from_forward_up(t->forward, GROUND_UP, t->position, &t->actor.instance.object_to_world);
}

void tracking_on_hit(TrackingTurret* t) { quicken(&t->gun.period); }

int32_t tracking_handle(TrackingTurret* t, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(TrackingTurret));
        case OBJ_MSG_CREATE: tracking_create(t, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: tracking_update(t, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE: damage_then<TrackingTurret, tracking_on_hit>(t, argument); return 0;
        default: return objtype_handle_actor(message, &t->actor.head, zero, argument);
    }
}

// --- slot turret -------------------------------------------------------------------

void slot_create(SlotTurret* s, const SpawnRecord* spawn) {
    ground_create(&s->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    s->forward = unit_heading(actordef_word(def, SLOT_TURRET_DEF_HEADING));
    s->position = ground_stand(&s->actor, unit_start_position(def), actordef_word(def, SLOT_TURRET_DEF_HEIGHT));
    // For a turret that does not turn this matrix is final, because slot_update rebuilds it only
    // when turning is set.
    mat43_from_up_side(GROUND_UP, s->forward, s->position, &s->actor.instance.object_to_world);
    s->actor.hit_points = actordef_word(def, SLOT_TURRET_DEF_HIT_POINTS);
    // Only the low byte of the word is kept: 1 makes the turret turn, 256 becomes 0 and leaves it
    // fixed.
    s->turning = static_cast<uint8_t>(actordef_word(def, SLOT_TURRET_DEF_TURNING));
    s->slot = actordef_word(def, SLOT_TURRET_DEF_SLOT);
    unit_gun_init(&s->gun, def, SLOT_TURRET_DEF_GUN, actordef_word(def, SLOT_TURRET_DEF_AIM_MODE), spawn->resources,
                  GROUND_SLOT_PROJECTILE);
}

void slot_update(SlotTurret* s, int32_t ticks) {
    objtype_step_slot_turret(s, ticks);
    if (s->turning) mat43_from_forward_up(s->forward, GROUND_UP, s->position, &s->actor.instance.object_to_world);
}

void slot_on_hit(SlotTurret* s) { quicken(&s->gun.period); }

int32_t slot_handle(SlotTurret* s, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(SlotTurret));
        case OBJ_MSG_CREATE: slot_create(s, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: slot_update(s, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE: damage_then<SlotTurret, slot_on_hit>(s, argument); return 0;
        default: return objtype_handle_actor(message, &s->actor.head, zero, argument);
    }
}

// --- flak battery --------------------------------------------------------------------

void flak_create(FlakBattery* f, const SpawnRecord* spawn) {
    ground_create(&f->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    f->actor.hit_points = actordef_word(def, FLAK_DEF_HIT_POINTS);
    f->position = ground_stand(&f->actor, unit_start_position(def), actordef_word(def, FLAK_DEF_HEIGHT));
    const Vec3 facing = unit_heading(actordef_word(def, FLAK_DEF_FACING));
    obj_place_at(&f->position, &facing, &f->actor.instance.object_to_world);
    // Separate from the facing above, which only places the model; the battery can look one way
    // and fire another.
    f->fire_direction = unit_heading(actordef_word(def, FLAK_DEF_FIRE_YAW));
    unit_gun_init(&f->gun, def, FLAK_DEF_GUN, AIM_STRAIGHT, spawn->resources, GROUND_SLOT_PROJECTILE);
    f->gun.damage = actordef_word(def, FLAK_DEF_SHOT_DAMAGE);
    const int32_t units = actordef_word(def, FLAK_DEF_FIRING_TIME);
    // Zero or a negative count selects the unlimited value instead of a battery that has no time
    // to fire. A positive count is multiplied in 64 bits, so a huge one saturates where a 32-bit
    // product would overflow.
    f->firing_time_left = units > 0 ? fix_saturate(int64_t{units} * FLAK_FIRING_UNIT) : FLAK_FIRING_UNLIMITED;
}

int32_t flak_handle(FlakBattery* f, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(FlakBattery));
        case OBJ_MSG_CREATE: flak_create(f, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: objtype_fire_flak_battery(f, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, &f->actor.head, zero, argument);
    }
}

// --- inert prop --------------------------------------------------------------------------

void prop_create(InertProp* p, const SpawnRecord* spawn) {
    ground_create(&p->actor, spawn);
    const ActorDef* def = unit_def(spawn);
    p->position = ground_at_height(unit_start_position(def), actordef_word(def, PROP_DEF_HEIGHT));
    p->actor.hit_points = actordef_word(def, PROP_DEF_HIT_POINTS);
    mat43_from_up_side(GROUND_UP, {FIX_ONE, 0, 0}, p->position, &p->actor.instance.object_to_world);
    const int32_t count = unit_frame_count(&p->actor);
    // A model without frames gets a cleared sequence, so the init is never handed a count of 0,
    // and prop_update still has a frame number to read.
    if (count > 0) {
        anim_init_short_sequence(anim_def_read(def, PROP_DEF_ANIM), &p->animation, count, unit_anim_from_start(def));
    } else {
        anim_clear_short_sequence(&p->animation);
    }
}

void prop_update(InertProp* p, int32_t ticks) {
    // The step is empty, so nothing in this update advances the animation; the model is just given
    // the stored frame and position again.
    objtype_step_nothing(p, ticks);
    model_set_frame(&p->actor.instance, p->animation.frame);
    model_set_position(p->position, &p->actor.instance);
}

int32_t prop_handle(InertProp* p, uint32_t message, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(InertProp));
        case OBJ_MSG_CREATE: prop_create(p, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: prop_update(p, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, &p->actor.head, zero, argument);
    }
}

}  // namespace

Angle obj_angle_to_player(const Vec3& point) {
    // The differences are point minus player, so the vector measured runs from the player to the
    // point, and a caller has to allow for that. An arctangent of 64, a quarter turn, becomes
    // 1024; angles come out in steps of 16.
    return ATAN_TO_ANGLE * fix_atan2(wrap_sub(point.z, player_position.z), wrap_sub(point.x, player_position.x));
}

// One state runs per update: a state set during the step takes effect on the next one. Sinking is
// the default, so any value other than the first three also sinks and ends up hidden.
void objtype_step_popup_turret(PopupTurret* turret, int32_t ticks) {
    switch (turret->state) {
        case POPUP_HIDDEN: popup_hide(turret, ticks); break;
        case POPUP_RISING: popup_rise(turret, ticks); break;
        case POPUP_FIRING: popup_fire(turret, ticks); break;
        default: popup_sink(turret, ticks); break;
    }
}

void objtype_step_spin_turret(SpinTurret* s, int32_t ticks) {
    // The turret keeps spinning whether or not the gun is due, since the yaw is advanced before
    // the early return.
    s->yaw = ground_turn(s->yaw, s->spin_rate, ticks);
    if (!gun_burst_tick(&s->gun, ticks, unit_viewer_distance(&s->actor))) return;
    Vec3 direction;
    mat_get_row(s->actor.instance.object_to_world, 2, &direction);
    // The masked random value less the half spreads shots both above and below the level
    // direction; only the height varies.
    direction.y = wrap_add(direction.y, (rng_next() & SPIN_SPRAY_MASK) - SPIN_SPRAY_HALF);
    unit_fire_along(&s->actor, direction, &s->gun);
}

void objtype_step_sector_gun(SectorGun* s, int32_t ticks) {
    // Behind it the gun does not even count down.
    if (vec3_dot(s->forward, unit_sub(player_position, s->position)) <= 0) return;
    if (gun_burst_tick(&s->gun, ticks, unit_viewer_distance(&s->actor))) {
        unit_fire_at_player(&s->actor, &s->gun);
    }
}

void objtype_step_tracking_turret(TrackingTurret* t, int32_t ticks) {
    const Fixed distance = unit_viewer_distance(&t->actor);
    Vec3 target;
    // The range decides between two behaviours: inside it the turret opens, fires and aims at the
    // player; outside it closes and sweeps. Both only choose a target direction, and the shared
    // code at the end turns toward it. A distance equal to the range counts as outside.
    if (t->gun.range > distance) {
        // The flag lets the sequence mode be set only when the range is entered or left, not on
        // every update.
        if (!t->open) {
            anim_set_sequence_mode(&t->animation, ANIM_RUN_TO_LAST);
            t->open = 1;
        }
        // The height test comes first, so while the player is at or below the floor the gun timer
        // is not ticked at all.
        if (t->fire_floor < player_position.y && gun_timer_tick_in_range(&t->gun, ticks, distance)) {
            // Fires along the current forward vector, before this update's easing, so a shot goes
            // where the turret points and can miss a player it has not yet caught up with.
            unit_fire_along(&t->actor, t->forward, &t->gun);
        }
        target = unit_sub(player_position, t->position);
        vec3_normalise(&target);
    } else {
        if (t->open) {
            anim_set_sequence_mode(&t->animation, ANIM_RUN_TO_FIRST);
            t->open = 0;
        }
        // The sweep yaw stands still while the player is in range. Afterwards the sweep resumes
        // from the old yaw, and the easing brings the turret back to it without a jump.
        t->sweep_yaw = ground_turn(t->sweep_yaw, t->sweep_rate, ticks, TRACKING_SWEEP_SHIFT);
        target = unit_heading(t->sweep_yaw);
    }
    // The easing gets no tick count, so the turn is the same for each update however long it was.
    // Blending two unit vectors gives a shorter one, hence the normalise that follows.
    vec3_ease_eighth(target, &t->forward);
    vec3_normalise(&t->forward);
    anim_step_sequence(&t->animation, ticks);
}

void objtype_step_slot_turret(SlotTurret* s, int32_t ticks) {
    Vec3 target;
    const bool held = target_slot_position(s->slot, &target);
    // With the slot empty the player stands in as the target, both for turning and for firing.
    if (!held) target = player_position;
    Fixed distance = 0;
    if (s->turning) {
        Vec3 toward = unit_sub(target, s->position);
        // One call does two jobs: it makes the vector a unit direction for the easing and returns
        // the length it had, which is the range distance for a held slot.
        distance = vec3_normalise(&toward);
        vec3_ease_eighth(toward, &s->forward);
        vec3_normalise(&s->forward);
    } else if (held) {
        // A fixed turret needs no direction, so an approximate length is enough. With no target
        // held the distance stays 0 and is not used, as that branch measures to the viewer
        // instead.
        distance = vec3_length_approx(unit_sub(target, s->position));
    }
    if (held) {
        // Ticked in exactly one of the two branches, so the gun's timer runs once an update
        // whether the target is the slot or the player.
        if (gun_timer_tick_in_range(&s->gun, ticks, distance)) {
            unit_fire_at_slot(&s->actor, s->slot, &s->gun);
        }
    } else if (gun_timer_tick_in_range(&s->gun, ticks, unit_viewer_distance(&s->actor))) {
        unit_fire_at_player(&s->actor, &s->gun);
    }
}

void objtype_fire_flak_battery(FlakBattery* f, int32_t ticks) {
    // Once the time has gone below 0 the battery is finished for good. The test precedes the
    // subtraction, so the update that uses up the time can still fire: 2 left with 3 ticks gives
    // -1, and the gun is ticked one last time.
    if (f->firing_time_left < 0) return;
    f->firing_time_left = fix_saturate(int64_t{f->firing_time_left} - ticks);
    if (!gun_timer_tick(&f->gun, ticks)) return;
    // A copy, so the scatter of one shot does not build up in the stored direction.
    Vec3 direction = f->fire_direction;
    const int32_t rise = rng_next() & FLAK_RISE_MASK;
    // The random rise is added for barrel phase 0 and subtracted for any other, so the phase
    // decides whether a shot goes above or below the fixed line.
    direction.y = f->gun.barrel_phase == 0 ? wrap_add(direction.y, rise) : wrap_sub(direction.y, rise);
    // x and z take separate random draws, so the sideways scatter is not tied to one diagonal.
    direction.x = wrap_add(direction.x, (rng_next() & FLAK_SPREAD_MASK) - FLAK_SPREAD_HALF);
    direction.z = wrap_add(direction.z, (rng_next() & FLAK_SPREAD_MASK) - FLAK_SPREAD_HALF);
    unit_fire_along(&f->actor, direction, &f->gun);
}

void objtype_step_nothing(InertProp*, int32_t) {}

int32_t objtype_handle_popup_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    // The cast relies on the object head lying at the very start of the turret struct; the
    // handlers below depend on the same layout.
    return popup_handle(reinterpret_cast<PopupTurret*>(object), message, zero, argument);
}

int32_t objtype_handle_spin_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return spin_handle(reinterpret_cast<SpinTurret*>(object), message, zero, argument);
}

int32_t objtype_handle_sector_gun(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return sector_handle(reinterpret_cast<SectorGun*>(object), message, zero, argument);
}

int32_t objtype_handle_tracking_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return tracking_handle(reinterpret_cast<TrackingTurret*>(object), message, zero, argument);
}

int32_t objtype_handle_slot_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return slot_handle(reinterpret_cast<SlotTurret*>(object), message, zero, argument);
}

int32_t objtype_handle_flak_battery(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return flak_handle(reinterpret_cast<FlakBattery*>(object), message, zero, argument);
}

int32_t objtype_handle_inert_prop(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return prop_handle(reinterpret_cast<InertProp*>(object), message, zero, argument);
}

// Each SIZE answer is one of these sizes, so a turret that grows past a pool item fails to build.
static_assert(sizeof(PopupTurret) <= OBJECT_POOL_ITEM_BYTES, "a pop-up turret fits one object-pool item");
static_assert(sizeof(SpinTurret) <= OBJECT_POOL_ITEM_BYTES, "a spinning turret fits one object-pool item");
static_assert(sizeof(SectorGun) <= OBJECT_POOL_ITEM_BYTES, "a sector gun fits one object-pool item");
static_assert(sizeof(TrackingTurret) <= OBJECT_POOL_ITEM_BYTES, "a tracking turret fits one object-pool item");
static_assert(sizeof(SlotTurret) <= OBJECT_POOL_ITEM_BYTES, "a slot turret fits one object-pool item");
static_assert(sizeof(FlakBattery) <= OBJECT_POOL_ITEM_BYTES, "a flak battery fits one object-pool item");
static_assert(sizeof(InertProp) <= OBJECT_POOL_ITEM_BYTES, "an inert prop fits one object-pool item");
