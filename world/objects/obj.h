// Game objects: the head every object record starts with, the numbered
// messages their handlers answer, and the one object list with creation,
// broadcast, killing by id and the end-of-frame sweep.
#pragma once

#include <cstdint>

struct GameObject;
struct ResourceRefList;
struct StreamRecord;

// handler(message, object, 0, argument). The argument is an integer or an
// address; for OBJ_MSG_SIZE the object is null and the argument 0.
using ObjectHandler = int32_t (*)(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

// The answer to a query the object cannot give: no hit, no centre, no
// grid entry, no hit points.
constexpr int32_t ANSWER_NONE = -1;

constexpr uint32_t OBJ_MSG_SIZE = 1;
constexpr uint32_t OBJ_MSG_CREATE = 2;  // argument: SpawnRecord*
constexpr uint32_t OBJ_MSG_UPDATE = 3;  // argument: frame ticks
constexpr uint32_t OBJ_MSG_DRAW = 5;
constexpr uint32_t OBJ_MSG_GRID = 6;
constexpr uint32_t OBJ_MSG_GET_CENTRE = 9;  // argument: Vec3* to fill
constexpr uint32_t OBJ_MSG_POST_UPDATE = 13;
constexpr uint32_t OBJ_MSG_TRANSFORM = 16;
constexpr uint32_t OBJ_MSG_HIT_TEST = 17;  // argument: HitProbe*
constexpr uint32_t OBJ_MSG_DESTROY = 19;
constexpr uint32_t OBJ_MSG_RADAR = 20;
constexpr uint32_t OBJ_MSG_PATH_COLLECT = 22;  // argument: rail path id
constexpr uint32_t OBJ_MSG_PATH_DRAW = 23;
constexpr uint32_t OBJ_MSG_RAIL_ENTER = 24;  // argument: rail path id
constexpr uint32_t OBJ_MSG_NEAR = 25;
constexpr uint32_t OBJ_MSG_DAMAGE = 26;  // argument: hit points
constexpr uint32_t OBJ_MSG_GET_HP = 27;
constexpr uint32_t OBJ_MSG_RADAR_RAIL = 28;
constexpr uint32_t OBJ_MSG_DECOY = 29;
constexpr uint32_t OBJ_MSG_TRIGGER = 30;
constexpr uint32_t OBJ_MSG_BLAST = 31;  // argument: const Vec3* blast point

constexpr uint32_t OBJ_FLAG_DEAD = 0x004;
constexpr uint32_t OBJ_FLAG_HIT = 0x008;
constexpr uint32_t OBJ_FLAG_ON_RADAR = 0x010;
constexpr uint32_t OBJ_FLAG_FROZEN = 0x020;
constexpr uint32_t OBJ_FLAG_COLLIDER = 0x040;
constexpr uint32_t OBJ_FLAG_NO_FLASH = 0x080;
constexpr uint32_t OBJ_FLAG_SOLID = 0x100;

constexpr int OBJECT_LIST_NODES = 120;

struct GameObject {
    ObjectHandler handler;
    uint32_t id;           // 0 once killed, until the sweep
    uint32_t owner_id;     // 0 for objects spawned from the stream
    uint32_t flags;        // OBJ_FLAG_*
    void* link;            // unused, null
    StreamRecord* source;  // the "Cact" record it came from, or null
    int32_t kind;          // the first word of the creation block
    // Set when the source record was unloaded while this object was still
    // in memory: the object keeps the record (and its resources) until it
    // is swept, so nothing it may still draw is freed under it.
    bool holds_source;
};

// The argument of OBJ_MSG_CREATE. definition is an ActorDef view for a
// stream spawn or the code spawner's block; both begin with the kind word.
struct SpawnRecord {
    ObjectHandler handler;
    const ResourceRefList* resources;
    const void* definition;
    StreamRecord* source;
};

void obj_system_init(int count);
void obj_system_shutdown();
// The new object's id, or 0 when nothing was created: no handler, a size
// below the head or above an object-pool item, no free node or no pool
// item. New records start zeroed.
uint32_t obj_create(const SpawnRecord* spawn, uint32_t owner_id);
// The sum of the live objects' answers (wrapping).
int32_t obj_broadcast(uint32_t message, intptr_t argument);
// Id 0 and ids of no live object do nothing.
void obj_kill_by_id(uint32_t id);
void obj_purge_dead();
GameObject* obj_find_by_id(uint32_t id);
int32_t obj_id_or_none(const GameObject* object);
void obj_remove(GameObject* object);
void obj_finish_source(GameObject* object);
// Room for a shot: at least 20 object-pool items, 10 objects and 10
// material-state arrays free.
bool obj_can_spawn_shot();
void* obj_alloc(uint32_t size);
void obj_free(GameObject* object);
uint32_t obj_next_id();
bool obj_match_id(const void* object, const void* key);
// A message to one object through its own handler.
inline int32_t obj_send(GameObject* object, uint32_t message, intptr_t argument) {
    return object->handler(message, object, 0, argument);
}

// Objects that can still be created (OBJECT_LIST_NODES minus the objects
// on the list).
int obj_free_count();
// The list itself, for walks that cannot go through a broadcast.
const struct ObjectList* obj_list();
