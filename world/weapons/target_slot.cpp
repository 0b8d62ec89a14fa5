// Target slots.
#include "world/weapons/target_slot.h"

#include "world/objects/actor.h"
#include "world/objects/obj.h"

namespace {

// Zero marks an empty slot. Only ids are kept between calls, so each read looks its object up
// again.
uint32_t slots[TARGET_SLOTS] = {};

int32_t clamped(int32_t number) { return number < 0 ? 0 : number >= TARGET_SLOTS ? TARGET_SLOTS - 1 : number; }

bool within_reach(const Actor& a, Fixed reach, const Vec3& point) {
    // Height is ignored and the edge is outside: reach 0x1800 with radius 0x10000 accepts distance
    // 0x117FF but not 0x11800. The 64-bit sum keeps a large reach plus radius from wrapping.
    return int64_t{vec3_distance_xz_approx(point, a.instance.world_centre)} < int64_t{reach} + a.instance.radius;
}

}  // namespace

void target_slots_clear() {
    for (uint32_t& s : slots) s = 0;
}

int32_t target_slot_set(int32_t number, const Actor* object) {
    const int32_t n = clamped(number);
    // A null object empties the slot.
    slots[n] = object != nullptr ? object->head.id : 0;
    return n;
}

// Clamps where the readers refuse: clearing 9 empties slot 7, while reading 9 finds nothing.
void target_slot_clear(int32_t number) { slots[clamped(number)] = 0; }

Actor* target_slot_object(int32_t number) {
    if (number < 0 || number >= TARGET_SLOTS || slots[number] == 0) return nullptr;
    // The cast relies on ids being filed only from actors and on head being Actor's first member.
    return reinterpret_cast<Actor*>(obj_find_by_id(slots[number]));
}

bool target_slot_hit(int32_t number, Fixed reach, const Vec3& point, int32_t damage) {
    Actor* a = target_slot_object(number);
    if (a == nullptr || !within_reach(*a, reach, point)) return false;
    obj_send(&a->head, OBJ_MSG_DAMAGE, damage);
    a->head.flags |= OBJ_FLAG_HIT;
    return true;
}

bool target_slot_in_reach(int32_t number, Fixed reach, const Vec3& point) {
    const Actor* a = target_slot_object(number);
    return a != nullptr && within_reach(*a, reach, point);
}

bool target_slot_position(int32_t number, Vec3* out) {
    const Actor* a = target_slot_object(number);
    // On failure out is left untouched, so callers must check the answer before using it.
    if (a == nullptr) return false;
    *out = a->instance.world_centre;
    return true;
}

bool target_slot_state(int32_t number, Vec3* out_position, Vec3* out_forward) {
    const Actor* a = target_slot_object(number);
    if (a == nullptr) return false;
    *out_position = a->instance.world_centre;
    mat_get_row(a->instance.object_to_world, 2, out_forward);
    return true;
}
