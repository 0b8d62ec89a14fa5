/*
 * Keeps the game's objects on one list and drives them through the messages their handlers answer.
 * Creation asks the handler for its record size, takes a list node and a zeroed record, sends
 * CREATE and only then links the object. Killing or removing an object just sets its id to 0:
 * broadcasts skip it from then on, but its record and node stay in place until obj_purge_dead
 * sends DESTROY and gives both back. The list, the last id and the free count are shared state, so
 * obj_system_init has to run before anything can be created.
 */
#include "world/objects/obj.h"

#include <cstring>

#include "engine/memory/mem.h"
#include "engine/memory/pool.h"
#include "engine/script/script.h"
#include "engine/stream/record.h"
#include "engine/stream/resident.h"
#include "render/model/model_draw.h"
#include "render/model/render_buffers.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/list.h"

// The model drawer reads an object's look from its flag word.
static_assert(OBJ_FLAG_HIT == MODEL_LOOK_HIT && OBJ_FLAG_FROZEN == MODEL_LOOK_FROZEN &&
              OBJ_FLAG_NO_FLASH == MODEL_LOOK_NO_FLASH);

namespace {

constexpr int SHOT_POOL_RESERVE = 20;
constexpr int SHOT_OBJECT_RESERVE = 10;
constexpr int SHOT_STATE_RESERVE = 10;

ObjectList* objects = nullptr;
uint32_t last_id = 0;
// Goes down when an object is linked and up when one is swept, so an object still inside CREATE is
// not subtracted yet.
int free_objects = 0;

// Handlers answer sizes as signed words; anything outside the head and
// one object-pool item cannot be a record.
bool size_fits(int32_t size) {
    if (size < static_cast<int32_t>(sizeof(GameObject))) return false;
    return object_pool && size <= object_pool->item_size;
}

// Adds as unsigned because signed overflow is undefined: 0x7FFFFFFF + 1 gives INT32_MIN here.
int32_t wrapping_sum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The id is already 0 when the handler gets DESTROY. The source is read out of the record, so it
// must be let go before obj_free.
void sweep(ListNode* node) {
    auto* object = static_cast<GameObject*>(node->item);
    obj_send(object, OBJ_MSG_DESTROY, 0);
    if (object->holds_source) actor_chunk_let_go(object->source);
    obj_free(object);
    list_unlink(objects, node);
    ++free_objects;
}

}  // namespace

void obj_system_init(int count) {
    objects = list_create(count);
    last_id = 0;
    free_objects = objects ? count : 0;
    actor_spawn_counts = ActorSpawnCounts{};
}

// Live objects are removed first, so that the one purge sends DESTROY to them and to those already
// dead. The purge has to come before list_destroy, which does not free the object records.
void obj_system_shutdown() {
    if (!objects) return;
    for (ListNode* node = objects->head; node;) {
        ListNode* next = node->next;
        auto* object = static_cast<GameObject*>(node->item);
        if (object->id != 0) {
            if (object->source) object->source->unload_argument = 0;
            obj_remove(object);
        }
        node = next;
    }
    obj_purge_dead();
    list_destroy(objects);
    objects = nullptr;
    last_id = 0;
    free_objects = 0;
}

uint32_t obj_create(const SpawnRecord* spawn, uint32_t owner_id) {
    if (!objects || !spawn || !spawn->handler) return 0;
    const int32_t size = spawn->handler(OBJ_MSG_SIZE, nullptr, 0, 0);
    if (!size_fits(size)) return 0;
    ListNode* node = list_node_alloc(objects);
    if (!node) return 0;
    auto* object = static_cast<GameObject*>(obj_alloc(static_cast<uint32_t>(size)));
    if (!object) {
        list_node_free(objects, node);
        return 0;
    }
    std::memset(object, 0, static_cast<size_t>(size));
    object->handler = spawn->handler;
    object->id = obj_next_id();
    object->owner_id = owner_id;
    // Saved before CREATE: a handler that removes its own object there zeroes the field, and the
    // caller still gets the number given out. Until CREATE returns, obj_find_by_id cannot find the
    // object.
    const uint32_t id = object->id;
    obj_send(object, OBJ_MSG_CREATE, reinterpret_cast<intptr_t>(spawn));
    // The node was taken before CREATE, so objects the handler creates
    // there cannot use it up.
    list_link_tail(objects, node, object);
    --free_objects;
    return id;
}

// Objects removed during the walk stay linked, so the saved next node holds as long as no handler
// purges. With A and B on the list, an object created by A is reached after B; one created by B is
// not, because the null after B was already read.
int32_t obj_broadcast(uint32_t message, intptr_t argument) {
    if (!objects) return 0;
    int32_t sum = 0;
    for (ListNode* node = objects->head; node;) {
        ListNode* next = node->next;
        auto* object = static_cast<GameObject*>(node->item);
        if (object->id != 0) sum = wrapping_sum(sum, obj_send(object, message, argument));
        node = next;
    }
    return sum;
}

// Unlike obj_remove, this leaves the source record alone.
void obj_kill_by_id(uint32_t id) {
    if (GameObject* object = obj_find_by_id(id)) object->id = 0;
}

void obj_purge_dead() {
    if (!objects) return;
    for (ListNode* node = objects->head; node;) {
        ListNode* next = node->next;
        if (static_cast<GameObject*>(node->item)->id == 0) sweep(node);
        node = next;
    }
}

GameObject* obj_find_by_id(uint32_t id) {
    // Dead objects waiting for the sweep all have id 0, so a search for 0 would find one of them.
    if (!objects || id == 0) return nullptr;
    return static_cast<GameObject*>(list_find_item(objects, obj_match_id, &id));
}

int32_t obj_id_or_none(const GameObject* object) { return object ? static_cast<int32_t>(object->id) : -1; }

void obj_remove(GameObject* object) {
    // Once dead, an object is out of the game: a second removal must not
    // free its record again.
    if (!object || object->id == 0) return;
    if (object->source) resident_record_free(object->source);
    object->id = 0;
}

void obj_finish_source(GameObject* object) {
    StreamRecord* record = object ? object->source : nullptr;
    if (!record || (record->list_flags & RECORD_FREEING)) return;
    script_run(record->unload_script, record->unload_argument);
    // Disarmed by pointing at an empty script: the text in the record may
    // be the shared empty script, and the bytes after it are the next count.
    record->unload_script = "";
}

// Only a test: nothing is set aside, so obj_create can still return 0 afterwards.
bool obj_can_spawn_shot() {
    const FixedPool* states = render_buffers.state_pool;
    return object_pool && object_pool->free_count >= SHOT_POOL_RESERVE && free_objects >= SHOT_OBJECT_RESERVE &&
           states && states->free_count >= SHOT_STATE_RESERVE;
}

void* obj_alloc(uint32_t size) { return mem_alloc(size, MEM_MODE_OBJECT); }

void obj_free(GameObject* object) { mem_free(object); }

// Counting up before the return makes the first id 1, which keeps 0 for dead objects.
uint32_t obj_next_id() { return ++last_id; }

bool obj_match_id(const void* object, const void* key) {
    return static_cast<const GameObject*>(object)->id == *static_cast<const uint32_t*>(key);
}

int obj_free_count() { return free_objects; }

const ObjectList* obj_list() { return objects; }
