/*
 * Runs three units that push the player toward or away from themselves: a standing tractor, one
 * that follows a path, and a gravity well. All take their strength from tractor_pull_strength,
 * which grows as the player comes nearer, and hand the result to player_push. The tractors also
 * fire, animate and hold a hum channel that has to be released at destruction. The path tractor
 * wraps a Tractor: it moves and places it first, then runs the ordinary tractor update. Its pull
 * may begin only once an item has been collected.
 */
#include "world/units/tractor.h"

#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "engine/script/var.h"
#include "engine/sound/sound.h"
#include "world/actors/actor.h"
#include "world/objects/place.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"

namespace {

constexpr int32_t CHANNEL_VOLUME = 0;  // not used by the channels
constexpr int32_t CHANNEL_PAN = 0;

Tractor* as_tractor(GameObject* object) { return reinterpret_cast<Tractor*>(object); }
PathTractor* as_path_tractor(GameObject* object) { return reinterpret_cast<PathTractor*>(object); }
GravityWell* as_well(GameObject* object) { return reinterpret_cast<GravityWell*>(object); }

int32_t id_of(const Actor& a) { return static_cast<int32_t>(a.head.id); }

// --- the tractor -----------------------------------------------------------------

void start_hum(Tractor* t) {
    // The channel is taken under the actor's id, and the same id must be given when it is updated
    // or released. The answer may be negative, which is why users of sound_channel test for >= 0.
    t->sound_channel = sound_start_channel(TRACTOR_HUM_CHANNEL, id_of(t->actor), CHANNEL_VOLUME, CHANNEL_PAN);
}

void create_tractor(Tractor* t, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &t->actor.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* def = unit_def(spawn);
    unit_set_radar(&t->actor, def);
    t->height = actordef_word(def, TRACTOR_DEF_HEIGHT);
    t->position = unit_start_position(def);
    unit_set_height(&t->position, t->height);
    unit_set_ground_standing(&t->actor, t->height);
    // The offset is taken off with wrapping arithmetic, so a small yaw word cannot overflow.
    const Vec3 facing = unit_heading(wrap_sub(actordef_word(def, TRACTOR_DEF_YAW), TRACTOR_FACING_OFFSET));
    obj_place_at(&t->position, &facing, &t->actor.instance.object_to_world);
    t->actor.hit_points = actordef_word(def, TRACTOR_DEF_HIT_POINTS);
    unit_gun_init(&t->gun, def, TRACTOR_DEF_GUN, AIM_STRAIGHT, spawn->resources, TRACTOR_SLOT_PROJECTILE);
    unit_anim_init(&t->actor, anim_def_read(def, TRACTOR_DEF_ANIM), &t->animation, unit_anim_from_start(def));
    t->pull_word = actordef_word(def, TRACTOR_DEF_PULL_WORD);
    t->pull_range = actordef_word(def, TRACTOR_DEF_PULL_RANGE);
    t->pull_factor = actordef_word(def, TRACTOR_DEF_PULL_FACTOR);
    t->pull = {};
    // Must come before the hum is started, or it would wipe out the channel just obtained. A
    // tractor whose pull word is 0 keeps this value, though a path tractor may start its hum
    // later.
    t->sound_channel = TRACTOR_CHANNEL_NONE;
    if (t->pull_word != 0) start_hum(t);
}

void pull_player(Tractor* t, int32_t ticks) {
    const Fixed d = unit_viewer_distance(&t->actor);
    if (d >= t->pull_range) {
        // Forgetting the smoothed pull on leaving the range makes it build up again from zero when
        // the player returns.
        t->pull = {};
        return;
    }
    const int32_t f = tractor_pull_strength(t->pull_factor, t->pull_range, d, TRACTOR_PULL_LIMIT);
    const Fixed v = unit_step(f, ticks);
    // A nonzero pull word is enough for the hum and for reaching this function, but the push
    // itself needs this bit.
    if ((t->pull_word & TRACTOR_PULL_ON) == 0) return;
    Vec3 dir = unit_sub(t->position, player_position);
    // Flattened before it is normalised, so the full strength goes into the horizontal push even
    // when the player is far above or below.
    dir.y = 0;
    vec3_normalise(&dir);
    vec3_scale(v, &dir);
    // The push follows the eased vector kept in the tractor, so its direction and strength change
    // gradually between updates.
    vec3_ease_quarter(dir, &t->pull);
    player_push(t->pull);
}

void update_tractor(Tractor* t, int32_t ticks) {
    objtype_step_tractor(t, ticks);
    if (t->pull_word != 0 && t->sound_channel >= 0) {
        sound_update_channel(id_of(t->actor), unit_viewer_distance(&t->actor) >> TRACTOR_HUM_DISTANCE_SHIFT,
                             model_get_pan(&t->actor.instance), t->sound_channel);
    }
    unit_show_frame(&t->actor, t->animation.frame);
}

void destroy_tractor(Tractor* t) {
    // The same test as in update_tractor, so only a channel really held is given back. This comes
    // before the base destroy, while the actor's id is still there to name the owner.
    if (t->pull_word != 0 && t->sound_channel >= 0) sound_release_channel(id_of(t->actor), t->sound_channel);
    objtype_handle_actor(OBJ_MSG_DESTROY, &t->actor.head, 0, 0);
}

// --- the path tractor ------------------------------------------------------------------

void create_path_tractor(PathTractor* p, intptr_t argument) {
    // Fills the whole inner tractor first, hum included if its def already has a pull word; the
    // path fields are then added around it.
    create_tractor(&p->tractor, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    objpath_init(&p->path, resource_slot(spawn->resources, PATH_TRACTOR_SLOT_PATH, TAG_CAPH));
    p->heading = {0, 0, FIX_ONE};
    p->check_countdown = PATH_TRACTOR_CHECK_PERIOD;
    p->speed = actordef_speed(unit_def(spawn), PATH_TRACTOR_DEF_SPEED);
}

// Once the item is collected the pull stays on and the check is never made
// again.
void check_item(PathTractor* p, int32_t ticks) {
    // Tested before the subtraction, or the mark for a finished check would be counted down like
    // an ordinary value.
    if (p->check_countdown == PATH_TRACTOR_CHECK_DONE) return;
    p->check_countdown = fix_saturate(int64_t{p->check_countdown} - ticks);
    if (p->check_countdown >= 0) return;
    // Assigned, not added as in the morphing vehicle, so any overshoot is dropped and a long step
    // brings only one look.
    p->check_countdown = PATH_TRACTOR_CHECK_PERIOD;
    Tractor* t = &p->tractor;
    if (var_get(VAR_LAST_ITEM) != t->actor.objective) return;
    // A tractor that already has a pull word got its hum at creation; starting another would
    // overwrite the channel number that destroy_tractor needs for the release.
    if (t->pull_word == 0) {
        t->pull_word = TRACTOR_PULL_ON;
        start_hum(t);
    }
    p->check_countdown = PATH_TRACTOR_CHECK_DONE;
}

void update_path_tractor(PathTractor* p, int32_t ticks) {
    // Checked first so that a pull switched on now already acts in this update.
    check_item(p, ticks);
    Tractor* t = &p->tractor;
    objpath_advance(&p->path, &t->position, unit_step(p->speed, ticks), nullptr);
    vec3_ease_quarter(p->path.direction, &p->heading);
    unit_set_height(&t->position, t->height);
    obj_place_at(&t->position, &p->heading, &t->actor.instance.object_to_world);
    // Comes last because firing, pull and hum should work from the place just reached, not from
    // the one before the move.
    update_tractor(t, ticks);
}

// --- the gravity well ----------------------------------------------------------------------

void create_well(GravityWell* w, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &w->actor.head, 0, argument);
    const ActorDef* def = unit_def(unit_spawn(argument));
    w->position = unit_start_position(def);
    const Vec3 facing = unit_heading(actordef_word(def, WELL_DEF_YAW));
    obj_place_on_ground(&w->position, &facing, &w->actor.instance.object_to_world);
    w->actor.flags2 |= ACTOR_GROUND_STANDING;
    w->actor.hit_points = actordef_word(def, WELL_DEF_HIT_POINTS);
    w->flags = actordef_word(def, WELL_DEF_FLAGS);
    w->range = actordef_word(def, WELL_DEF_RANGE);
    w->strength = actordef_word(def, WELL_DEF_STRENGTH);
}

// Not smoothed, and 3-D: the player's re-seating on the terrain undoes the
// vertical part.
void update_well(GravityWell* w, int32_t ticks) {
    const Fixed d = unit_viewer_distance(&w->actor);
    // Nothing is remembered between updates, so the push ends at once when the player leaves the
    // range.
    if (w->range <= d) return;
    const int32_t f = tractor_pull_strength(w->strength, w->range, d, WELL_PULL_LIMIT);
    const Fixed v = unit_step(f, ticks);
    if ((w->flags & WELL_ACTIVE) == 0) return;
    Vec3 dir = unit_sub(w->position, player_position);
    vec3_normalise(&dir);
    // The length of dir becomes this update's push; a negative strength turns it round and drives
    // the player away.
    vec3_scale(v, &dir);
    player_push(dir);
}

}  // namespace

int32_t tractor_pull_strength(int32_t factor, Fixed range, Fixed distance, int32_t limit) {
    const int64_t inside = int64_t{range} - distance;
    if (inside <= 0) return 0;
    const int64_t f = (int64_t{factor} * inside) >> FIX_SHIFT;
    return static_cast<int32_t>(f < -limit ? -limit : f > limit ? limit : f);
}

void objtype_step_tractor(Tractor* t, int32_t ticks) {
    // Ticks with no test of range, unlike the path tumbler's gun, so the player's distance does
    // not hold back the shots here.
    if (gun_timer_tick(&t->gun, ticks)) unit_fire_at_player(&t->actor, &t->gun);
    anim_step_sequence(&t->animation, ticks);
    if (t->pull_word != 0) pull_player(t, ticks);
}

int32_t objtype_handle_tractor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Tractor* t = as_tractor(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Tractor));
        case OBJ_MSG_CREATE: create_tractor(t, argument); return 0;
        case OBJ_MSG_UPDATE: update_tractor(t, static_cast<int32_t>(argument)); return 0;
        // Answered here and not left to the actor, because the hum channel must be released first.
        case OBJ_MSG_DESTROY: destroy_tractor(t); return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

int32_t objtype_handle_path_tractor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    PathTractor* p = as_path_tractor(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(PathTractor));
        case OBJ_MSG_CREATE: create_path_tractor(p, argument); return 0;
        case OBJ_MSG_UPDATE: update_path_tractor(p, static_cast<int32_t>(argument)); return 0;
        // Destruction reaches destroy_tractor through this fall-through, so the path tractor's hum
        // is released as well; sending it straight to the actor would leave the channel held.
        default: return objtype_handle_tractor(message, object, zero, argument);
    }
}

int32_t objtype_handle_gravity_well(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    GravityWell* w = as_well(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(GravityWell));
        case OBJ_MSG_CREATE: create_well(w, argument); return 0;
        case OBJ_MSG_UPDATE: update_well(w, static_cast<int32_t>(argument)); return 0;
        // The well holds no sound channel or other resource of its own, so destruction can go
        // straight to the actor.
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(Tractor) <= OBJECT_POOL_ITEM_BYTES, "a tractor fits one object-pool item");
static_assert(sizeof(PathTractor) <= OBJECT_POOL_ITEM_BYTES, "a path tractor fits one object-pool item");
static_assert(sizeof(GravityWell) <= OBJECT_POOL_ITEM_BYTES, "a gravity well fits one object-pool item");
