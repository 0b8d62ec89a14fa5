// The rail gate.
#include "world/rail/rail_gate.h"

#include <algorithm>

#include "engine/maths/vec2.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "platform/trace.h"
#include "render/model/model_instance.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "world/actors/actor.h"
#include "world/effects/effects.h"
#include "world/grid/grid.h"
#include "world/maneuver/maneuver.h"
#include "world/objects/obj.h"
#include "world/objects/place.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"

namespace {

// Watches for the player in terrain flight and, on the first update that finds them close enough,
// starts the rail path and asks for rail flight. Creation copies the definition's words and fixes
// two map points for the marker. Updates then measure the distance, while hit tests decide
// separately whether a contact lets the player through or throws them back. The path must have
// started before the flight mode changes and the entry message goes out, because the rail units
// place themselves on that path when they receive it.
constexpr ChunkTag TAG_CMAP = chunk_tag("Cmap");
constexpr ChunkTag TAG_CTUT = chunk_tag("Ctut");

RailGate* as_gate(GameObject* object) { return reinterpret_cast<RailGate*>(object); }

void create(RailGate* g, intptr_t argument) {
    // The actor part comes first: the lines below write into its instance.
    objtype_handle_actor(OBJ_MSG_CREATE, &g->actor.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    Vec3 p = unit_start_position(d);
    const Vec3 facing = unit_heading(actordef_word(d, RAIL_GATE_FACING));
    obj_place_on_ground(&p, &facing, &g->actor.instance.object_to_world);
    g->hit_value = actordef_word(d, RAIL_GATE_HIT_VALUE);
    g->path_id = actordef_word(d, RAIL_GATE_PATH_ID);
    g->resources = spawn->resources;
    g->point = {p.z, p.x};
    objpath_end_point(resource_slot(g->resources, RAIL_GATE_SLOT_MARKER, TAG_CAPH), g->point, &g->marker_end);
    g->fired = 0;
}

// It acts once: the player may fly back to it after rail flight.
void update(RailGate* g) {
    if (flight_mode != FLIGHT_TERRAIN || g->fired) return;
    const Vec3& p = g->actor.instance.object_to_world.position;
    // Wrapped differences measure the short way round when gate and player lie on either side of
    // the map's seam.
    const Vec2 d = {wrap_sub(player_position.x, p.x), wrap_sub(player_position.z, p.z)};
    if (vec2_length_approx(d) >= RAIL_GATE_TRIGGER_DISTANCE) return;
    // Set before the start is tried, so a gate without a usable path does not try again on every
    // update.
    g->fired = 1;
    if (!objtype_path_trigger_start(g)) {
        plat::trace("rail", "gate %u: slot %u holds no usable path; no rail flight", g->actor.head.id,
                    RAIL_GATE_SLOT_PATH);
        return;
    }
    flight_mode = FLIGHT_RAIL_REQUESTED;
    // Sent once the path is started: a rail unit answers by reading the path's section count and
    // wall.
    obj_broadcast(OBJ_MSG_RAIL_ENTER, g->path_id);
    path_set_collect_filter(g->path_id);
    view_set_flash_colour(RAIL_GATE_FLASH);
    // The marker's points are (z, x).
    path_set_map_span(Vec2{g->point.z, g->point.x}, Vec2{g->marker_end.z, g->marker_end.x});
}

int32_t hit_test(const RailGate* g, const HitProbe* probe) {
    const ModelInstance& inst = g->actor.instance;
    // The radii are added in 64 bits, so two large ones cannot wrap and hide a contact.
    const int64_t gap =
        int64_t{vec3_distance_approx(inst.world_centre, probe->point)} - (int64_t{probe->radius} + inst.radius);
    if (gap > 0) return ANSWER_NONE;
    if (!probe->from_player) return g->hit_value;
    const Vec3& axis = inst.object_to_world.row[2];
    // A dot product without its height part. The sign counts: level flight straight against the
    // axis gives about -1 and is turned away just as a wide approach is.
    const int64_t along = int64_t{fix_mul(view_forward.z, axis.z)} + fix_mul(view_forward.x, axis.x);
    if (along > RAIL_GATE_PASS_COS) return ANSWER_NONE;  // through along its axis
    const Vec3& at = inst.object_to_world.position;
    Vec3 away = {wrap_sub(player_position.x, at.x), 0, wrap_sub(player_position.z, at.z)};
    vec3_normalise(&away);
    vec3_scale(RAIL_GATE_PUSH, &away);
    player_push(away);
    player_start_maneuver(MANEUVER_JOLT);
    // With a hit value of 80 a pushed player takes 10, while a probe that is not the player's gets
    // the full 80.
    return g->hit_value >> RAIL_GATE_PUSH_DAMAGE_SHIFT;
}

}  // namespace

// A count below 0 or above the 16 sets is held to 0..16.
bool objtype_path_trigger_start(const RailGate* gate) {
    StreamRecord* path = resource_slot(gate->resources, RAIL_GATE_SLOT_PATH, TAG_CMAP);
    const int64_t slots = resource_slot_count(gate->resources);
    // Ten slots give 3 sets, from slots 7, 8 and 9; five slots give -2, which is held to 0.
    const int count = static_cast<int>(std::clamp<int64_t>(slots - RAIL_GATE_SLOT_SETS, 0, TUNNEL_TEXTURE_SETS));
    StreamRecord* sets[TUNNEL_TEXTURE_SETS] = {};
    for (int i = 0; i < count; ++i) {
        sets[i] = resource_slot(gate->resources, RAIL_GATE_SLOT_SETS + static_cast<uint32_t>(i), TAG_CTUT);
    }
    return path_start(path, sets, count);
}

int32_t objtype_handle_path_trigger(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    RailGate* g = as_gate(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(RailGate));
        case OBJ_MSG_CREATE: create(g, argument); return 0;
        case OBJ_MSG_UPDATE: update(g); return 0;
        case OBJ_MSG_POST_UPDATE:
        case OBJ_MSG_DAMAGE: return 0;  // it cannot be destroyed
        case OBJ_MSG_HIT_TEST: return hit_test(g, reinterpret_cast<const HitProbe*>(argument));
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(RailGate) <= OBJECT_POOL_ITEM_BYTES, "a rail gate fits one object-pool item");
