// The unit world of the moving families: a sloping terrain map, "Caph"
// paths, and units spawned from "Cact" records with the model in slot 1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "engine/stream/resident.h"
#include "render/terrain/terrain.h"
#include "tests/support/terrain_payloads.h"
#include "tests/world/units/path_fixture.h"
#include "tests/world/units/unit_world.h"
#include "world/course/course.h"
#include "world/objects/actor.h"
#include "world/objects/list.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"
#include "world/weapons/shot.h"

class UnitTest : public ::testing::Test, protected UnitWorld {
protected:
    void SetUp() override {
        // Flat at height 0 where x < -8.0, then rising along x and z.
        TestMap map = TestMap::from(
            32, 32, [](int x, int z) { return static_cast<uint8_t>(x < 8 ? 0 : 4 * (x - 8) + 2 * z); },
            [](int, int) { return 1; });
        map.origin[0] = -16 * ONE;
        map.origin[2] = -16 * ONE;
        open(map);
        view_forward = Vec3{0, 0, ONE};
        rng_seed(1);
    }
    void TearDown() override { close(); }

    // A resident path record with that id.
    static StreamRecord* path(int32_t id, const std::vector<TestSegment>& segments) {
        StreamRecord* r = path_record(id, caph_payload(segments));
        resident_list_append(r);
        return r;
    }

    // A unit from a "Cact" record; slots after the five the actor reads
    // (model in slot 1). Null when nothing was created.
    template <typename T>
    static T* spawn(const DefWords& def, const Slots& extra = {}, int32_t model = MODEL_FIGHTER) {
        Slots slots{{"Cobj", 0}, {"Cobj", model}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", 0}};
        slots.insert(slots.end(), extra.begin(), extra.end());
        return spawn_unit<T>(def, slots, 100000);
    }

    static DefWords def(int32_t type, Fixed x, Fixed z, std::vector<int32_t> tail) {
        DefWords d;
        d.type = type;
        d.position = Vec3{x, 0, z};
        d.tail = std::move(tail);
        return d;
    }

    static void update(GameObject* o, int32_t ticks) {
        obj_send(o, OBJ_MSG_UPDATE, ticks);
        obj_send(o, OBJ_MSG_TRANSFORM, 0);
    }

    // One frame of every object, as the main loop runs it.
    static void frame(int32_t ticks) {
        obj_broadcast(OBJ_MSG_UPDATE, ticks);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
    }

    // The live shots owned by id.
    static int shots_of(uint32_t owner) {
        int n = 0;
        for (const ListNode* node = obj_list()->head; node; node = node->next) {
            const auto* o = static_cast<const GameObject*>(node->item);
            if (o->handler == objtype_handle_shot && o->owner_id == owner && o->id != 0) ++n;
        }
        return n;
    }
};
