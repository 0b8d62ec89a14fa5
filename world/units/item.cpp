/*
 * Runs three kinds of object that react to the player: a pick-up that is collected, a depot that
 * refills gauges and missiles, and a switch that changes or vanishes. The pick-up and the depot
 * share creation, spin and hit testing, and differ in what NEAR does once the player is within the
 * radius. Collecting a pick-up stores its objective number in a script variable. The switch polls
 * that variable and, on a match with its own number, moves through its states one update at a
 * time.
 */
#include "world/units/item.h"

#include "engine/script/var.h"
#include "engine/sound/sound.h"
#include "world/actors/actor.h"
#include "world/cockpit/text.h"
#include "world/gauges/gauges.h"
#include "world/grid/grid.h"
#include "world/objects/place.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"
#include "world/weapons/missile.h"

namespace {

Pickup* as_pickup(GameObject* object) { return reinterpret_cast<Pickup*>(object); }
SupplyDepot* as_depot(GameObject* object) { return reinterpret_cast<SupplyDepot*>(object); }
ObjectiveSwitch* as_switch(GameObject* object) { return reinterpret_cast<ObjectiveSwitch*>(object); }

// --- the pick-up and what the depot shares with it ---------------------------

void place(Pickup* p) {
    Mat43& m = p->actor.instance.object_to_world;
    mat33_from_angles(p->yaw, 0, 0, &m);
    m.position = p->position;
}

void create_item(Pickup* p, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &p->actor.head, 0, reinterpret_cast<intptr_t>(spawn));
    const ActorDef* def = unit_def(spawn);
    p->position = unit_start_position(def);
    unit_set_height(&p->position, actordef_word(def, ITEM_DEF_HEIGHT));
    p->yaw = actordef_word(def, ITEM_DEF_YAW) & ANGLE_MASK;
    p->spin_rate = item_spin_rate(actordef_word(def, ITEM_DEF_SPIN));
    p->actor.hit_points = actordef_word(def, ITEM_DEF_HIT_POINTS);
    p->radius = actordef_word(def, ITEM_DEF_RADIUS);
    unit_set_radar(&p->actor, def);
    place(p);
}

void update_item(Pickup* p, int32_t ticks) {
    p->yaw = item_turn(p->yaw, p->spin_rate, ticks);
    place(p);
}

// Height is ignored and the edge counts as outside: a player exactly radius away is not within
// reach.
bool player_within(const Pickup* p) { return vec3_distance_xz_approx(player_position, p->position) < p->radius; }

void near_pickup(Pickup* p) {
    objtype_handle_actor(OBJ_MSG_NEAR, &p->actor.head, 0, 0);
    if (!player_within(p)) return;
    // Reads the objective number before obj_remove gives the object up; this variable is how a
    // waiting switch learns of the collection.
    var_set(VAR_LAST_ITEM, p->actor.objective);
    sound_play_effect(PICKUP_SOUND);
    pending_status_word = PICKUP_STATUS_WORD;
    obj_remove(&p->actor.head);
}

// No dead or ground check and no shove: a probe inside the sphere, and not
// wholly below the centre, meets the item's hit points.
int32_t hit_test_item(const Pickup* p, const HitProbe* probe) {
    const ModelInstance& inst = p->actor.instance;
    // A touch counts: 5.0 between the centres against radii of 1.0 and 4.0 gives a gap of 0 and
    // goes on to the next test. The 64-bit sum keeps large radii from overflowing.
    const int64_t gap =
        int64_t{vec3_distance_approx(inst.world_centre, probe->point)} - (int64_t{probe->radius} + inst.radius);
    if (gap > 0) return ANSWER_NONE;
    // Rejects a probe whose top is below the centre: centre at 10, probe at 7 with radius 2 leaves
    // 1, so no hit.
    if (int64_t{inst.world_centre.y} - probe->point.y - probe->radius > 0) return ANSWER_NONE;
    return p->actor.hit_points;
}

// --- the depot -----------------------------------------------------------------

void create_depot(SupplyDepot* d, const SpawnRecord* spawn) {
    create_item(&d->item, spawn);
    const ActorDef* def = unit_def(spawn);
    for (int k = 0; k < STOCKS; ++k) d->stock[k] = actordef_word(def, DEPOT_DEF_SUPPLY + 4 * k);
    d->refills = actordef_word(def, DEPOT_DEF_REFILLS);
    d->missile_type = actordef_word(def, DEPOT_DEF_MISSILE_TYPE);
    d->missile_speed = actordef_word(def, DEPOT_DEF_MISSILE_SPEED);
    d->missile_damage = actordef_word(def, DEPOT_DEF_MISSILE_DAMAGE);
    d->missile_extra[0] = actordef_word(def, DEPOT_DEF_MISSILE_EXTRA);
    d->missile_extra[1] = actordef_word(def, DEPOT_DEF_MISSILE_EXTRA + 4);
    d->missile_reload = actordef_word(def, DEPOT_DEF_MISSILE_RELOAD);
    // create_item has already set the spin from the def; a depot with no refills is stopped here,
    // just as refill stops one that runs out.
    if (d->refills <= 0) d->item.spin_rate = 0;
}

void refill(SupplyDepot* d) {
    int32_t share[STOCK_MISSILES];
    // Covers the indices below STOCK_MISSILES, so the four gauge stocks must all come before the
    // missiles or share is read out of range.
    for (int k = 0; k < STOCK_MISSILES; ++k) share[k] = obj_take_up_to(&d->stock[k], DEPOT_GAUGE_SHARE);
    gauges_refill(share[STOCK_SUPPLY], share[STOCK_SHIELDS], share[STOCK_LASERS], share[STOCK_THRUST]);
    const int32_t missiles = obj_take_up_to(&d->stock[STOCK_MISSILES], DEPOT_MISSILE_SHARE);
    const int32_t reload = weapon_pickup(missiles, d->missile_type, d->missile_damage, d->missile_speed,
                                         d->missile_extra[0], d->missile_extra[1], d->missile_reload);
    // Zero leaves the player's reload as it was.
    if (reload != 0) player_set_reload(reload);
    d->refills -= 1;
    Angle& rate = d->item.spin_rate;
    // Each refill takes an eighth off the spin: 64 goes to 56, 49, then 43. Positive rates under 8
    // no longer change, and the last refill stops the spin outright.
    rate = d->refills == 0 ? 0 : rate - (rate >> 3);
    sound_play_effect(DEPOT_SOUND);
}

void near_depot(SupplyDepot* d) {
    objtype_handle_actor(OBJ_MSG_NEAR, &d->item.actor.head, 0, 0);
    // Each NEAR message with the player inside the radius spends one refill, so staying there can
    // use up several.
    if (d->refills > 0 && player_within(&d->item)) refill(d);
}

// --- the objective switch --------------------------------------------------------

void create_switch(ObjectiveSwitch* s, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &s->actor.head, 0, reinterpret_cast<intptr_t>(spawn));
    const ActorDef* def = unit_def(spawn);
    s->actor.hit_points = actordef_word(def, SWITCH_DEF_HIT_POINTS);
    s->height = actordef_word(def, SWITCH_DEF_HEIGHT);
    s->hit_points_after = actordef_word(def, SWITCH_DEF_HIT_POINTS_AFTER);
    s->lod_after = actordef_word(def, SWITCH_DEF_LOD_AFTER);
    s->state = SWITCH_WAITING;
    s->check_countdown = ITEM_CHECK_PERIOD;
    Vec3 position = unit_start_position(def);
    const Vec3 facing = unit_heading(actordef_word(def, SWITCH_DEF_YAW));
    // position is a local: the transform is where the switch keeps its place, and its step never
    // moves it.
    obj_place_above_ground(&position, &facing, &s->actor.instance.object_to_world, s->height);
    unit_set_ground_standing(&s->actor, s->height);
    // A null model here decides the later outcome: the switch vanishes instead of changing.
    s->model_after = resource_model(spawn->resources, SWITCH_SLOT_MODEL_AFTER);
    s->far_model_after = resource_model(spawn->resources, SWITCH_SLOT_FAR_MODEL_AFTER);
}

}  // namespace

// Takes n or what is left, whichever is less, so the counter is never driven below zero: 30 with n
// = 50 gives 30 and leaves 0; with n = 20 it gives 20 and leaves 10. A counter or n of 0 or less
// gives 0 and changes nothing.
int32_t obj_take_up_to(int32_t* counter, int32_t n) {
    if (*counter <= 0 || n <= 0) return 0;
    const int32_t taken = n < *counter ? n : *counter;
    *counter -= taken;
    return taken;
}

// ((word << 12) / 64) >> 16 in a 64-bit word is word >> 10.
Angle item_spin_rate(int32_t word) { return word >> ITEM_SPIN_SHIFT; }

Angle item_turn(Angle yaw, Angle rate, int32_t ticks) {
    // The mask brings a negative sum back into one turn: yaw 5 with rate -10 for 1 tick is -5,
    // kept as 4091.
    return static_cast<Angle>((int64_t{yaw} + int64_t{rate} * ticks) & ANGLE_MASK);
}

int32_t objtype_handle_pickup(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Pickup* p = as_pickup(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Pickup));
        case OBJ_MSG_CREATE: create_item(p, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE: update_item(p, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_HIT_TEST: return hit_test_item(p, reinterpret_cast<const HitProbe*>(argument));
        case OBJ_MSG_NEAR: near_pickup(p); return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

int32_t objtype_handle_supply_depot(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    SupplyDepot* d = as_depot(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(SupplyDepot));
        case OBJ_MSG_CREATE: create_depot(d, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE: update_item(&d->item, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_HIT_TEST: return hit_test_item(&d->item, reinterpret_cast<const HitProbe*>(argument));
        case OBJ_MSG_NEAR: near_depot(d); return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

void objtype_step_objective_switch(ObjectiveSwitch* s, int32_t ticks) {
    switch (s->state) {
        case SWITCH_WAITING:
            s->check_countdown -= ticks;
            // The countdown must go below zero, not just reach it, and the restart drops any
            // overshoot.
            if (s->check_countdown >= 0) return;
            s->check_countdown = ITEM_CHECK_PERIOD;
            if (var_get(VAR_LAST_ITEM) == s->actor.objective) s->state = SWITCH_COLLECTED;
            return;
        case SWITCH_COLLECTED:
            // Set on both ways out, so a switch about to vanish also carries the new hit points
            // until the next update removes it.
            s->actor.hit_points = s->hit_points_after;
            if (s->model_after) {
                model_switch_model(&s->actor.instance, s->model_after, s->far_model_after, s->lod_after);
                s->state = SWITCH_CHANGED;
            } else {
                s->state = SWITCH_VANISHING;
            }
            return;
        case SWITCH_VANISHING: obj_remove(&s->actor.head); return;
        // SWITCH_CHANGED ends here: the object stays with its new model and the step does nothing
        // more.
        default: return;
    }
}

int32_t objtype_handle_objective_switch(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    ObjectiveSwitch* s = as_switch(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(ObjectiveSwitch));
        case OBJ_MSG_CREATE: create_switch(s, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE: objtype_step_objective_switch(s, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(Pickup) <= OBJECT_POOL_ITEM_BYTES, "a pick-up fits one object-pool item");
static_assert(sizeof(SupplyDepot) <= OBJECT_POOL_ITEM_BYTES, "a depot fits one object-pool item");
static_assert(sizeof(ObjectiveSwitch) <= OBJECT_POOL_ITEM_BYTES, "an objective switch fits one object-pool item");
