// The escort unit: its stops, its slot and its wear.
#include "world/units/escort.h"

#include "engine/maths/mat.h"
#include "render/model/model_draw.h"
#include "render/terrain/terrain.h"
#include "world/actors/actor.h"
#include "world/objects/resource.h"
#include "world/units/unit.h"
#include "world/weapons/gun_target.h"
#include "world/weapons/target_slot.h"

namespace {

// Drives a unit that follows a path, halts after a set number of segments, sinks, waits and comes
// up again. The handler takes the messages: create fills the record from the definition words, and
// an update first steps the state machine, then builds the shown frame and the matrix from the
// result. The states follow each other in a fixed ring through the state field, and only
// travelling advances along the path, so the facing holds during a stop.
constexpr Vec3 UP{0, FIX_ONE, 0};

// Valid only while the GameObject head lies at the very start of EscortUnit, so actor must stay
// its first member.
EscortUnit* as_escort(GameObject* o) { return reinterpret_cast<EscortUnit*>(o); }

// Added in 64 bits and then saturated, so that high ground plus a large height cannot wrap round
// to a negative level.
Fixed ground_plus(const Vec3& p, Fixed h) { return fix_saturate(int64_t{terrain_height(p)} + h); }

void create(EscortUnit* e, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &e->actor.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    // The path is set up before the matrix below, which takes its side axis from the path's
    // direction.
    objpath_init(&e->path, resource_slot(spawn->resources, ESCORT_SLOT_PATH, TAG_CAPH));
    e->heading = {0, 0, FIX_ONE};
    e->height = actordef_word(d, ESCORT_DEF_HEIGHT);
    e->position = unit_start_position(d);
    unit_set_height(&e->position, e->height);
    unit_set_ground_standing(&e->actor, e->height);
    unit_set_radar(&e->actor, d);
    mat43_from_up_side(UP, e->path.direction, e->position, &e->actor.instance.object_to_world);
    e->actor.hit_points = e->full_hit_points = actordef_word(d, ESCORT_DEF_HIT_POINTS);
    e->sunk_height = actordef_word(d, ESCORT_DEF_SUNK_HEIGHT);
    e->stop_interval = actordef_word(d, ESCORT_DEF_STOP_INTERVAL);
    // A word of 76800 shifted right by 10 gives a wait of 75 ticks.
    e->wait = actordef_word(d, ESCORT_DEF_WAIT) >> ESCORT_WAIT_SHIFT;
    e->slot = target_slot_set(actordef_word(d, ESCORT_DEF_SLOT), &e->actor);
    e->speed = actordef_speed(d, ESCORT_DEF_SPEED);
    e->vertical_speed = actordef_speed(d, ESCORT_DEF_VERTICAL_SPEED);
    e->state = ESCORT_TRAVELLING;
    e->state_timer = 0;
    e->segments_taken = 0;
    // A path of no more segments than the interval never stops.
    e->next_stop = objpath_segment_count(e->path.path) > e->stop_interval ? e->stop_interval : UNIT_NEVER;
    unit_anim_init_reverse(&e->actor, anim_def_read(d, ESCORT_DEF_ANIM), &e->sequence);
}

void travel(EscortUnit* e, int32_t ticks) {
    objpath_advance(&e->path, &e->position, unit_step(e->speed, ticks), &e->segments_taken);
    vec3_ease_quarter(e->path.direction, &e->heading);
    unit_set_height(&e->position, e->height);
    // segments_taken is a running total that no stop resets, so next_stop moves up by one interval
    // each time: with an interval of 3 the first stops fall at 3, 6 and 9.
    if (e->segments_taken >= e->next_stop) {
        e->next_stop = fix_saturate(int64_t{e->next_stop} + e->stop_interval);
        e->state = ESCORT_STOPPING;
    }
}

void sink(EscortUnit* e, int32_t ticks) {
    e->position.y = fix_saturate(int64_t{e->position.y} - unit_step(e->vertical_speed, ticks));
    // The level is worked out anew from the terrain on each step, and on arrival the position is
    // set exactly to it, so the overshoot of a long step is not kept.
    const Fixed bottom = ground_plus(e->position, e->sunk_height);
    if (e->position.y <= bottom) {
        e->position.y = bottom;
        e->state_timer = e->wait;
        e->state = ESCORT_WAITING;
    }
}

void rise(EscortUnit* e, int32_t ticks) {
    e->position.y = fix_saturate(int64_t{e->position.y} + unit_step(e->vertical_speed, ticks));
    const Fixed top = ground_plus(e->position, e->height);
    if (e->position.y >= top) {
        e->position.y = top;
        e->state = ESCORT_TRAVELLING;
    }
}

void update(EscortUnit* e, int32_t ticks) {
    objtype_step_escort_unit(e, ticks);
    unit_show_frame(&e->actor, e->sequence.frame);
    mat43_from_forward_up(e->heading, UP, e->position, &e->actor.instance.object_to_world);
    // The wear is taken per update, whatever the ticks; at exactly 10.0 nothing is lost.
    if (unit_viewer_distance(&e->actor) > ESCORT_WEAR_DISTANCE) {
        e->actor.hit_points = actor_hit_points_less(e->actor.hit_points, ESCORT_WEAR);
    }
}

void draw(EscortUnit* e) {
    uint8_t under_aim = 0;
    const uint8_t drawn = model_draw_with_damage_flash(&e->actor.instance, &under_aim, &e->actor.head.flags,
                                                       e->actor.hit_points, e->full_hit_points);
    // Read after the draw call, which is given a pointer to these flags and may change them.
    const uint32_t flags = e->actor.head.flags;
    if (drawn && under_aim && !(flags & OBJ_FLAG_DEAD) && e->actor.head.id != 0) {
        gun_target_offer(&e->actor.head, e->actor.instance.distance, (flags & OBJ_FLAG_ON_RADAR) != 0);
    }
}

// The slot holds ids: a later unit may have taken it since, and keeps it.
void leave_slot(const EscortUnit* e) {
    if (target_slot_object(e->slot) == nullptr) target_slot_clear(e->slot);
}

}  // namespace

void objtype_step_escort_unit(EscortUnit* unit, int32_t ticks) {
    EscortUnit* e = unit;
    switch (e->state) {
        case ESCORT_TRAVELLING: travel(e, ticks); break;
        // Lasts one update: it only sets the animation running to its last frame, and the sequence
        // step after the switch already uses that mode in the same call. Sinking starts with the
        // next update.
        case ESCORT_STOPPING:
            anim_set_sequence_mode(&e->sequence, ANIM_RUN_TO_LAST);
            e->state = ESCORT_SINKING;
            break;
        case ESCORT_SINKING: sink(e, ticks); break;
        case ESCORT_WAITING:
            // With a wait of 75 and 2 ticks an update, the timer reaches -1 on the 38th update and
            // the unit goes on to leave.
            e->state_timer = fix_saturate(int64_t{e->state_timer} - ticks);
            if (e->state_timer <= 0) e->state = ESCORT_LEAVING;
            break;
        case ESCORT_LEAVING:
            anim_set_sequence_mode(&e->sequence, ANIM_RUN_TO_FIRST);
            e->state = ESCORT_RISING;
            break;
        case ESCORT_RISING: rise(e, ticks); break;
        default: break;
    }
    anim_step_sequence(&e->sequence, ticks);
}

int32_t objtype_handle_escort_unit(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    EscortUnit* e = as_escort(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(EscortUnit));
        case OBJ_MSG_CREATE: create(e, argument); return 0;
        case OBJ_MSG_UPDATE: update(e, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DRAW: draw(e); return 0;
        case OBJ_MSG_DESTROY: leave_slot(e); return objtype_handle_actor(message, object, zero, argument);
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(EscortUnit) <= OBJECT_POOL_ITEM_BYTES, "an escort unit fits one object-pool item");
