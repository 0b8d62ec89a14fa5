// The unit world of the ground families: a terrain map flat at a height, or
// with a hill, and a spawner of any type from a "Cact" record with the
// ball as its projectile.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/var.h"
#include "engine/stream/resident.h"
#include "render/terrain/terrain.h"
#include "tests/support/terrain_payloads.h"
#include "tests/world/units/unit_world.h"
#include "world/course/course.h"
#include "world/objects/actor.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"
#include "world/weapons/shot.h"
#include "world/weapons/target_slot.h"

constexpr uint8_t FLAT_SAMPLE = 8;  // the flat map's height sample: 8 x 256 = 0x800

class GroundUnits : protected UnitWorld {
public:
    // hill: the map rises by 40 samples a line along x from line 8 on.
    explicit GroundUnits(bool hill = false) {
        open(TestMap::from(
            16, 16,
            [hill](int x, int) { return static_cast<uint8_t>(FLAT_SAMPLE + (hill && x >= 8 ? 40 * (x - 7) : 0)); },
            [](int, int) { return 1; }));
        target_slots_clear();
        player_position = viewer_position = {0, 0, 0};
        var_set(VAR_LAST_ITEM, -1);
    }
    ~GroundUnits() { close(); }
    GroundUnits(const GroundUnits&) = delete;
    GroundUnits& operator=(const GroundUnits&) = delete;

    // An object of the type from a "Cact" record: the model in slot 1, the
    // ball in slot 5; transformed once for the camera.
    template <typename T>
    T* spawn(int32_t type, const Vec3& position, std::vector<int32_t> tail, int32_t model = MODEL_STILL,
             int32_t radar = 0, int32_t flags = 0, int32_t objective = 0) {
        DefWords d;
        d.type = type;
        d.position = position;
        d.radar = radar;
        d.flags = flags;
        d.objective = objective;
        d.tail = std::move(tail);
        return spawn_unit<T>(
            d, {{"Cobj", 0}, {"Cobj", model}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", MODEL_SHOT}}, 0x7FFFFFFF);
    }

    static void update(void* object, int32_t ticks = 1) {
        obj_send(static_cast<GameObject*>(object), OBJ_MSG_UPDATE, ticks);
    }
    static void damage(void* object, int32_t amount = 1) {
        obj_send(static_cast<GameObject*>(object), OBJ_MSG_DAMAGE, amount);
    }
    // Live shots, and the removal of them all.
    static int shots() {
        int n = 0;
        for (uint32_t id = 1; id < 2000; ++id) {
            GameObject* o = obj_find_by_id(id);
            if (o && o->handler == objtype_handle_shot) ++n;
        }
        return n;
    }
    static void clear_shots() {
        for (uint32_t id = 1; id < 2000; ++id) {
            GameObject* o = obj_find_by_id(id);
            if (o && o->handler == objtype_handle_shot) obj_remove(o);
        }
        obj_purge_dead();
    }
    static Fixed ground_at(Fixed x, Fixed z) { return terrain_height({x, 0, z}); }
};
