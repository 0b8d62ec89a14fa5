#include "world/types/objtype.h"

#include "world/actors/actor.h"
#include "world/objects/actordef.h"
#include "world/objects/base.h"
#include "world/rail/moving_unit.h"
#include "world/rail/rail_gate.h"
#include "world/rail/rail_projectile.h"
#include "world/rail/rail_unit.h"
#include "world/units/escort.h"
#include "world/units/flyer.h"
#include "world/units/hive.h"
#include "world/units/hover.h"
#include "world/units/item.h"
#include "world/units/mover.h"
#include "world/units/path_vehicle.h"
#include "world/units/scenery.h"
#include "world/units/tractor.h"
#include "world/units/trigger.h"
#include "world/units/turret.h"
#include "world/weapons/burst.h"
#include "world/weapons/player_missile.h"
#include "world/weapons/shot.h"

namespace {

// The types other types are built on, besides the root and the actor.
constexpr int32_t TYPE_WAITING_FLYER = 7;
constexpr int32_t TYPE_PATH_VEHICLE = 20;
constexpr int32_t TYPE_PATH_UNIT = 26;
constexpr int32_t TYPE_TRACTOR = 33;
constexpr int32_t TYPE_MORPH_VEHICLE = 40;

// Types a "Cact" record spawns, reading a whole ActorDef unless told.
constexpr ObjectType row(ObjectHandler handler, int32_t base, uint32_t def_bytes = ACTOR_DEF_BYTES) {
    return ObjectType{.handler = handler, .base = base, .def_bytes = def_bytes, .from_stream = true};
}

constexpr ObjectType none(int32_t base) { return row(nullptr, base); }

// Types made only by code (their CREATE reads a code-built block): never
// spawned from a "Cact" record.
constexpr ObjectType code_only(ObjectHandler handler, int32_t base) {
    return ObjectType{.handler = handler, .base = base, .def_bytes = ACTOR_DEF_BYTES, .from_stream = false};
}

constexpr ObjectType actor_type(ObjectHandler handler, uint32_t def_bytes) {
    return row(handler, OBJTYPE_ACTOR, def_bytes);
}

// Types whose handlers are not built yet have no handler: a "Cact" record
// naming them spawns nothing.
const ObjectType TYPES[OBJECT_TYPES] = {
    /* 0 */ row(objtype_handle_base, OBJTYPE_NO_BASE, ACTOR_DEF_KIND_BYTES),
    /* 1 */ row(objtype_handle_actor, OBJTYPE_BASE, ACTOR_DEF_ACTOR_BYTES),
    /* 2 path tractor */ row(objtype_handle_path_tractor, TYPE_TRACTOR),
    /* 3 path tractor */ row(objtype_handle_path_tractor, TYPE_TRACTOR),
    /* 4 morph gunner */ row(objtype_handle_morph_gunner, TYPE_MORPH_VEHICLE),
    /* 5 drone hive */ row(objtype_handle_drone_hive, OBJTYPE_ACTOR),
    /* 6 waiting flyer */ row(objtype_handle_waiting_flyer, TYPE_WAITING_FLYER),
    /* 7 guard flyer */ row(objtype_handle_guard_flyer, OBJTYPE_ACTOR),
    /* 8 player missile */ code_only(objtype_handle_player_missile, OBJTYPE_BASE),
    /* 9 sleeper flyer */ row(objtype_handle_sleeper_flyer, TYPE_WAITING_FLYER),
    /* 10 slot turret */ actor_type(objtype_handle_slot_turret, SLOT_TURRET_DEF_BYTES),
    /* 11 beacon */ row(objtype_handle_beacon, OBJTYPE_ACTOR),
    /* 12 scenery */ row(objtype_handle_scenery, OBJTYPE_ACTOR),
    /* 13 scenery on the ground */ row(objtype_handle_scenery_ground, OBJTYPE_ACTOR),
    /* 14 escort unit */ row(objtype_handle_escort_unit, OBJTYPE_ACTOR),
    /* 15 item wait */ row(objtype_handle_item_wait, OBJTYPE_BASE),
    /* 16 path tumbler */ row(objtype_handle_path_tumbler, OBJTYPE_ACTOR),
    /* 17 straight mover */ actor_type(objtype_handle_straight_mover, STRAIGHT_DEF_BYTES),
    /* 18 sky object placer */ row(objtype_handle_skyobj_placer, OBJTYPE_BASE),
    /* 19 slot raider */ row(objtype_handle_slot_raider, TYPE_WAITING_FLYER),
    /* 20 path vehicle */ row(objtype_handle_path_vehicle, OBJTYPE_ACTOR),
    /* 21 tilted path vehicle */ row(objtype_handle_path_vehicle_tilted, TYPE_PATH_VEHICLE),
    /* 22 burst */ code_only(objtype_handle_burst, OBJTYPE_BASE),
    /* 23 shot */ code_only(objtype_handle_shot, OBJTYPE_BASE),
    /* 24 */ none(OBJTYPE_NO_BASE),
    /* 25 path trigger */ actor_type(objtype_handle_path_trigger, RAIL_GATE_DEF_BYTES),
    /* 26 path unit */ actor_type(objtype_handle_path_unit, RAIL_UNIT_DEF_BYTES),
    /* 27 popup turret */ actor_type(objtype_handle_popup_turret, POPUP_DEF_BYTES),
    /* 28 spin turret */ actor_type(objtype_handle_spin_turret, SPIN_DEF_BYTES),
    /* 29 supply depot */ row(objtype_handle_supply_depot, OBJTYPE_ACTOR),
    /* 30 moving unit */ row(objtype_handle_moving_unit, TYPE_PATH_UNIT, MOVING_UNIT_DEF_BYTES),
    /* 31 dipper */ actor_type(objtype_handle_dipper, DIPPER_DEF_BYTES),
    /* 32 sector gun */ actor_type(objtype_handle_sector_gun, SECTOR_DEF_BYTES),
    /* 33 tractor */ row(objtype_handle_tractor, OBJTYPE_ACTOR),
    /* 34 projectile */ code_only(objtype_handle_projectile, OBJTYPE_BASE),
    /* 35 flak battery */ actor_type(objtype_handle_flak_battery, FLAK_DEF_BYTES),
    /* 36 hover raider */ row(objtype_handle_hover_raider, OBJTYPE_ACTOR),
    /* 37 gravity well */ row(objtype_handle_gravity_well, OBJTYPE_ACTOR),
    /* 38 null */ row(objtype_handle_null, OBJTYPE_NO_BASE),
    /* 39 gunship */ row(objtype_handle_gunship, OBJTYPE_ACTOR),
    /* 40 morph vehicle */ row(objtype_handle_morph_vehicle, OBJTYPE_ACTOR),
    /* 41 pickup */ row(objtype_handle_pickup, OBJTYPE_ACTOR),
    /* 42 inert prop */ actor_type(objtype_handle_inert_prop, PROP_DEF_BYTES),
    /* 43 bouncer */ actor_type(objtype_handle_bouncer, BOUNCER_DEF_BYTES),
    /* 44 tracking turret */ actor_type(objtype_handle_tracking_turret, TRACKING_DEF_BYTES),
    /* 45 proximity trigger */ row(objtype_handle_proximity_trigger, OBJTYPE_BASE),
    /* 46 course pacer */ actor_type(objtype_handle_course_pacer, PACER_DEF_BYTES),
    /* 47 hover chaser */ row(objtype_handle_hover_chaser, OBJTYPE_ACTOR),
    /* 48 arrival trigger */ row(objtype_handle_arrival_trigger, OBJTYPE_BASE),
    /* 49 objective switch */ row(objtype_handle_objective_switch, OBJTYPE_ACTOR),
};

}  // namespace

const ObjectType* objtype_info(uint32_t type) { return type < OBJECT_TYPES ? &TYPES[type] : nullptr; }

ObjectHandler objtype_handler_for(uint32_t type) {
    const ObjectType* t = objtype_info(type);
    return t ? t->handler : nullptr;
}

bool objtype_is_actor(uint32_t type) {
    // Every chain ends at type 0; the bound keeps a mistaken row from looping.
    for (int step = 0; step < OBJECT_TYPES; ++step) {
        if (type == OBJTYPE_ACTOR) return true;
        const ObjectType* t = objtype_info(type);
        if (!t || t->base < 0) return false;
        type = static_cast<uint32_t>(t->base);
    }
    return false;
}
