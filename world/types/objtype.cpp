#include "world/types/objtype.h"

#include "world/objects/actor.h"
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

constexpr ObjectType none(int32_t base) { return ObjectType{nullptr, base, ACTOR_DEF_BYTES, true}; }

// Types a "Cact" record spawns, reading a whole ActorDef.
constexpr ObjectType row(ObjectHandler handler, int32_t base) {
    return ObjectType{handler, base, ACTOR_DEF_BYTES, true};
}

// Types made only by code (their CREATE reads a code-built block): never
// spawned from a "Cact" record.
constexpr ObjectType code_only(ObjectHandler handler, int32_t base) {
    return ObjectType{handler, base, ACTOR_DEF_BYTES, false};
}

constexpr ObjectType actor_type(ObjectHandler handler, uint32_t def_bytes) {
    return ObjectType{handler, OBJTYPE_ACTOR, def_bytes, true};
}

// Types whose handlers are not built yet have no handler: a "Cact" record
// naming them spawns nothing.
const ObjectType TYPES[OBJECT_TYPES] = {
    /* 0 */ {objtype_handle_base, OBJTYPE_NO_BASE, ACTOR_DEF_KIND_BYTES, true},
    /* 1 */ {objtype_handle_actor, OBJTYPE_BASE, ACTOR_DEF_ACTOR_BYTES, true},
    /* 2 path tractor */ {objtype_handle_path_tractor, 33, ACTOR_DEF_BYTES, true},
    /* 3 path tractor */ {objtype_handle_path_tractor, 33, ACTOR_DEF_BYTES, true},
    /* 4 morph gunner */ row(objtype_handle_morph_gunner, 40),
    /* 5 drone hive */ row(objtype_handle_drone_hive, 1),
    /* 6 waiting flyer */ row(objtype_handle_waiting_flyer, 7),
    /* 7 guard flyer */ row(objtype_handle_guard_flyer, 1),
    /* 8 player missile */ code_only(objtype_handle_player_missile, 0),
    /* 9 sleeper flyer */ row(objtype_handle_sleeper_flyer, 7),
    /* 10 slot turret */ actor_type(objtype_handle_slot_turret, SLOT_TURRET_DEF_BYTES),
    /* 11 beacon */ {objtype_handle_beacon, 1, ACTOR_DEF_BYTES, true},
    /* 12 scenery */ {objtype_handle_scenery, 1, ACTOR_DEF_BYTES, true},
    /* 13 scenery on the ground */ {objtype_handle_scenery_ground, 1, ACTOR_DEF_BYTES, true},
    /* 14 escort unit */ row(objtype_handle_escort_unit, 1),
    /* 15 item wait */ {objtype_handle_item_wait, 0, ACTOR_DEF_BYTES, true},
    /* 16 path tumbler */ row(objtype_handle_path_tumbler, 1),
    /* 17 straight mover */ actor_type(objtype_handle_straight_mover, STRAIGHT_DEF_BYTES),
    /* 18 sky object placer */ {objtype_handle_skyobj_placer, 0, ACTOR_DEF_BYTES, true},
    /* 19 slot raider */ row(objtype_handle_slot_raider, 7),
    /* 20 path vehicle */ row(objtype_handle_path_vehicle, 1),
    /* 21 tilted path vehicle */ row(objtype_handle_path_vehicle_tilted, 20),
    /* 22 burst */ code_only(objtype_handle_burst, 0),
    /* 23 shot */ code_only(objtype_handle_shot, 0),
    /* 24 */ none(OBJTYPE_NO_BASE),
    /* 25 path trigger */ actor_type(objtype_handle_path_trigger, RAIL_GATE_DEF_BYTES),
    /* 26 path unit */ actor_type(objtype_handle_path_unit, RAIL_UNIT_DEF_BYTES),
    /* 27 popup turret */ actor_type(objtype_handle_popup_turret, POPUP_DEF_BYTES),
    /* 28 spin turret */ actor_type(objtype_handle_spin_turret, SPIN_DEF_BYTES),
    /* 29 supply depot */ {objtype_handle_supply_depot, 1, ACTOR_DEF_BYTES, true},
    /* 30 moving unit */ {objtype_handle_moving_unit, 26, MOVING_UNIT_DEF_BYTES, true},
    /* 31 dipper */ actor_type(objtype_handle_dipper, DIPPER_DEF_BYTES),
    /* 32 sector gun */ actor_type(objtype_handle_sector_gun, SECTOR_DEF_BYTES),
    /* 33 tractor */ {objtype_handle_tractor, 1, ACTOR_DEF_BYTES, true},
    /* 34 projectile */ code_only(objtype_handle_projectile, 0),
    /* 35 flak battery */ actor_type(objtype_handle_flak_battery, FLAK_DEF_BYTES),
    /* 36 hover raider */ row(objtype_handle_hover_raider, 1),
    /* 37 gravity well */ {objtype_handle_gravity_well, 1, ACTOR_DEF_BYTES, true},
    /* 38 null */ {objtype_handle_null, OBJTYPE_NO_BASE, ACTOR_DEF_BYTES, true},
    /* 39 gunship */ row(objtype_handle_gunship, 1),
    /* 40 morph vehicle */ row(objtype_handle_morph_vehicle, 1),
    /* 41 pickup */ {objtype_handle_pickup, 1, ACTOR_DEF_BYTES, true},
    /* 42 inert prop */ actor_type(objtype_handle_inert_prop, PROP_DEF_BYTES),
    /* 43 bouncer */ actor_type(objtype_handle_bouncer, BOUNCER_DEF_BYTES),
    /* 44 tracking turret */ actor_type(objtype_handle_tracking_turret, TRACKING_DEF_BYTES),
    /* 45 proximity trigger */ {objtype_handle_proximity_trigger, 0, ACTOR_DEF_BYTES, true},
    /* 46 course pacer */ actor_type(objtype_handle_course_pacer, PACER_DEF_BYTES),
    /* 47 hover chaser */ row(objtype_handle_hover_chaser, 1),
    /* 48 arrival trigger */ {objtype_handle_arrival_trigger, 0, ACTOR_DEF_BYTES, true},
    /* 49 objective switch */ {objtype_handle_objective_switch, 1, ACTOR_DEF_BYTES, true},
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
