// The rail unit.
#include "world/rail/rail_unit.h"

#include <algorithm>

#include "engine/maths/rng.h"
#include "engine/memory/mem.h"
#include "engine/sound/sound.h"
#include "render/model/model_anim.h"
#include "render/model/model_instance.h"
#include "render/model/model_load.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "world/actors/actor.h"
#include "world/cockpit/radar.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/rail/rail_explosion.h"
#include "world/rail/rail_object.h"
#include "world/rail/rail_projectile.h"
#include "world/units/unit.h"

namespace {

// Runs an enemy fixed to the tunnel wall: it plays its animation, fires at the viewer ahead of
// schedule or not at all depending on range, and explodes on the path when its hit points go below
// zero. A unit is created unplaced and does nothing until its path has started; then it is set on
// the wall, by the entry message or, if it was created late, straight after creation. From there
// updates step the frames and the gun, while the path-object list handles drawing and contacts.
// The actor code underneath answers the messages not handled here.
constexpr int32_t UNIT_EXPLOSION_SOUNDS = 3;
constexpr int GUN_VERTEX = 0;

RailUnit* as_unit(GameObject* object) { return reinterpret_cast<RailUnit*>(object); }

void anim_init(RailUnit* u, const ActorDef* d) {
    const ModelHeader* model = u->actor.instance.near_model;
    // A frame count of 0 marks a model without animation, and the frame stepping leaves such a
    // unit alone.
    u->frame_count = 0;
    u->frame = 0;
    u->frame_time = 0;
    if (!model_is_animated(model)) return;
    // At least 1, because the count divides the random number below and the step count later.
    u->frame_count = std::max(model_frame_count(model), 1);
    const bool from_start = unit_anim_from_start(d);
    // The random number is made unsigned first, so a negative one still gives a frame from 0 to
    // the count less one.
    u->frame = from_start ? 0 : static_cast<int32_t>(static_cast<uint32_t>(rng_next()) % uint32_t(u->frame_count));
}

// On the wall of its section, which path_wall_frame reads with the next:
// held to 0..S - 2.
void place_on_wall(RailUnit* u) {
    const int32_t s = path_section_count();
    // The unit stays unplaced when the path is too short, and so is neither updated nor listed.
    if (s < PATH_MIN_SECTIONS) return;
    const int32_t section = std::clamp(rail_unit_section(u), 0, s - 2);
    path_wall_frame(section, u->facing, u->ring_position, &u->actor.instance);
    // Written back from the held section: on a path of 40 sections a unit defined for 39 stands,
    // and is listed, at 38.
    u->path_parameter = section << PATH_PARAMETER_SHIFT;
    u->span = path_sections_for_length(u->actor.instance.radius);
    u->unplaced = 0;
}

void fire(RailUnit* u, int32_t ticks) {
    // The timer stands still while the viewer is out of range and goes on from the same value
    // later. A gun is present only with a period above 0, so the division below cannot be by zero.
    if (!u->has_gun || !rail_unit_in_range(rail_unit_section(u), path_current_section(), u->gun_range)) return;
    u->gun_timer = fix_saturate(int64_t{u->gun_timer} + ticks);
    if (u->gun_timer <= u->gun_period) return;
    // Down by whole periods until it no longer exceeds one; one shot.
    const int64_t over = int64_t{u->gun_timer} - u->gun_period;
    // Rounded up: with a period of 30 and the timer at 65, 35 over gives 2 periods and leaves 5. A
    // timer of 60 loses one period and stays at 30, which does not fire until it is exceeded.
    const int64_t periods = (over + u->gun_period - 1) / u->gun_period;
    u->gun_timer = static_cast<int32_t>(u->gun_timer - periods * u->gun_period);
    objtype_spawn_projectile(&u->actor.instance, u->actor.head.id, u->projectile, u->path_parameter, RAIL_SHOT_SPEED,
                             viewer_position, u->path_id, GUN_VERTEX, u->shot_damage);
}

void post_update(RailUnit* u) {
    Actor* a = &u->actor;
    // A wreck may remain as an object, so the dead flag keeps its score and explosion from coming
    // again on later updates.
    if ((a->head.flags & OBJ_FLAG_DEAD) || a->hit_points >= 0) return;
    actor_count_death(a->score);
    const ModelInstance& inst = a->instance;
    if (a->explosion) {
        // Made while the unit still has its transform and id, before it is wrecked or removed
        // below.
        rail_explosion_spawn(a->explosion, inst.object_to_world, inst.world_centre, inst.radius, u->path_parameter,
                             u->path_id, a->head.id);
        sound_play_explosion(static_cast<int32_t>(static_cast<uint32_t>(rng_next()) % UNIT_EXPLOSION_SOUNDS),
                             inst.world_centre.x, inst.world_centre.z, player_listener());
    }
    actor_wreck_or_remove(a);
}

// An unplaced unit is not on the path: it is neither listed nor drawn.
void collect(RailUnit* u, intptr_t path_id) {
    GameObject* o = &u->actor.head;
    if (path_id != u->path_id || u->unplaced || o->id == 0) return;
    path_queue_object(o, u->path_parameter, u->span, u->actor.instance.radius, &u->actor.instance.world_centre,
                      u->actor.hit_points, (o->flags & OBJ_FLAG_COLLIDER) != 0);
}

int32_t radar(RailUnit* u) {
    if ((u->actor.head.flags & OBJ_FLAG_ON_RADAR) == 0 || u->path_id != path_collect_filter()) return 0;
    radar_plot_path_blip(u->actor.instance.object_to_world.position, u->radar_colour, rail_unit_section(u));
    return 0;
}

// Every step from one period of frame time to the next; a step count past
// one whole cycle (twice the frames, which also covers a ping-pong's turn
// at both ends) repeats the same frames, so only the remainder is taken.
int64_t steps_due(RailUnit* u) {
    if (u->frame_time <= u->frame_period) return 0;
    const int64_t over = int64_t{u->frame_time} - u->frame_period;
    // With a period of 10 and 35 on the clock, 25 over rounds up to 3 steps and leaves 5 for the
    // next update. The period must be at least 1, which the caller sees to.
    const int64_t steps = (over + u->frame_period - 1) / u->frame_period;
    u->frame_time = static_cast<int32_t>(u->frame_time - steps * u->frame_period);
    return steps % (2 * int64_t{u->frame_count});
}

void step_forward(RailUnit* u) {
    if (++u->frame < u->frame_count) return;
    if (u->ping_pong) {
        u->mode = RAIL_ANIM_BACKWARD;
        // The last frame is held for one more step at the turn. Four frames run 0, 1, 2, 3, 3, 2,
        // 1, 0 and then 0 again, which makes the cycle 8 steps long.
        u->frame = u->frame_count - 1;
    } else {
        u->frame = 0;
    }
}

void step_backward(RailUnit* u) {
    if (--u->frame >= 0) return;
    if (u->ping_pong) {
        u->mode = RAIL_ANIM_FORWARD;
        u->frame = 0;
    } else {
        // Without ping-pong a backward animation goes round from the first frame to the last and
        // keeps its direction.
        u->frame = u->frame_count - 1;
    }
}

}  // namespace

// The shift drops the part within the section: 0x58000 is halfway through section 5 and gives 5.
int32_t rail_unit_section(const RailUnit* u) { return u->path_parameter >> PATH_PARAMETER_SHIFT; }

// True from two sections ahead of the viewer up to, but not including, the range. With the viewer
// in section 10 and a range of 20, units in sections 12 to 29 may fire; one alongside or behind
// may not. The 64-bit sums keep extreme values from wrapping.
bool rail_unit_in_range(int32_t s, int32_t c, int32_t range) { return int64_t{s} - 1 > c && int64_t{s} - c < range; }

bool rail_unit_path_started(const RailUnit* u) {
    // A requested rail flight counts too, unlike in the shared activity test: the path is already
    // loaded by then, so a unit created in that interval can be placed at once.
    const bool rail = flight_mode == FLIGHT_RAIL || flight_mode == FLIGHT_RAIL_REQUESTED;
    return rail && u->path_id == path_collect_filter() && path_current() != nullptr;
}

void rail_unit_create(RailUnit* u, intptr_t argument) {
    // The actor part is created first, so the hit points and flags set below stand over what it
    // left there.
    objtype_handle_actor(OBJ_MSG_CREATE, &u->actor.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    u->radar_colour = static_cast<uint16_t>(actordef_word(d, RAIL_UNIT_RADAR_COLOUR));
    u->facing = actordef_word(d, RAIL_UNIT_FACING);
    u->actor.hit_points = actordef_word(d, RAIL_UNIT_HIT_POINTS);
    u->ring_position = actordef_word(d, RAIL_UNIT_RING_POSITION);
    // A parameter is section << 16: the section word is held to 15 bits.
    const int32_t section = std::clamp(actordef_word(d, RAIL_UNIT_SECTION), 0, PATH_MAX_SECTIONS - 1);
    u->path_parameter = section << PATH_PARAMETER_SHIFT;
    u->path_id = actordef_word(d, RAIL_UNIT_PATH_ID);
    u->frame_period = std::max(actordef_word(d, RAIL_UNIT_FRAME_PERIOD), 1);  // 0 would never end a step
    u->mode = actordef_word(d, RAIL_UNIT_ANIM_MODE);
    u->ping_pong = actordef_word(d, RAIL_UNIT_PING_PONG);
    u->gun_range = actordef_word(d, RAIL_UNIT_GUN_RANGE);
    u->shot_damage = actordef_word(d, RAIL_UNIT_SHOT_DAMAGE);
    u->gun_period = actordef_word(d, RAIL_UNIT_GUN_PERIOD);
    u->gun_timer = 0;
    u->projectile = resource_slot(spawn->resources, RAIL_UNIT_SLOT_PROJECTILE, TAG_COBJ);
    // Worked out once, after the three values it depends on; firing relies on it for a projectile
    // to spawn and a period above 0.
    u->has_gun = u->projectile != nullptr && u->shot_damage > 0 && u->gun_period > 0;
    u->actor.head.flags |= OBJ_FLAG_ON_RADAR;
    // The section above is still just the definition's wish; placement checks it against the real
    // path.
    u->unplaced = 1;
    u->span = path_sections_for_length(u->actor.instance.radius);
    anim_init(u, d);
}

void rail_unit_update(RailUnit* u, int32_t ticks) {
    // Animation and gun both pause together until the unit is on the wall and its path is being
    // flown.
    if (u->unplaced || !rail_object_active(u->path_id)) return;
    objtype_step_path_unit_frames(u, ticks);
    // Set before firing, so a shot leaves from a model already on this update's frame.
    model_set_frame(&u->actor.instance, u->frame);
    fire(u, ticks);
}

void objtype_step_path_unit_frames(RailUnit* u, int32_t ticks) {
    if (u->mode == RAIL_ANIM_STILL || u->frame_count <= 0) return;
    u->frame_period = std::max(u->frame_period, 1);
    u->frame_time = fix_saturate(int64_t{u->frame_time} + ticks);
    for (int64_t n = steps_due(u); n > 0; --n) {
        // A mode that is neither still nor above 0 plays backward. It is read again at each step,
        // since a ping-pong turn can change it halfway through the loop.
        if (u->mode > 0) {
            step_forward(u);
        } else {
            step_backward(u);
        }
    }
}

int32_t objtype_handle_path_unit(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    RailUnit* u = as_unit(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(RailUnit));
        case OBJ_MSG_CREATE:
            rail_unit_create(u, argument);
            if (rail_unit_path_started(u)) place_on_wall(u);  // it would never see the entry message
            return 0;
        case OBJ_MSG_UPDATE: rail_unit_update(u, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DRAW:
        case OBJ_MSG_GRID:
        case OBJ_MSG_HIT_TEST:
        // These belong to objects in terrain flight. Answering them here keeps the actor code from
        // drawing or colliding the unit a second time; on the rail, separate messages do that
        // work.
        case OBJ_MSG_RADAR: return 0;
        case OBJ_MSG_GET_CENTRE: return rail_object_centre(object, u->actor.instance, argument);
        case OBJ_MSG_TRANSFORM: rail_object_transform(&u->actor.instance); return 0;
        case OBJ_MSG_POST_UPDATE: post_update(u); return 0;
        case OBJ_MSG_PATH_COLLECT: collect(u, argument); return 0;
        case OBJ_MSG_PATH_DRAW: rail_object_draw(object, &u->actor.instance, true); return 0;
        case OBJ_MSG_RAIL_ENTER:
            // The test for unplaced means a unit already on the wall is not moved by a repeated
            // entry message.
            if (u->unplaced && argument == u->path_id) place_on_wall(u);
            return 0;
        case OBJ_MSG_RADAR_RAIL: return radar(u);
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(RailUnit) <= OBJECT_POOL_ITEM_BYTES, "a rail unit fits one object-pool item");
