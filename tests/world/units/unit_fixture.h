// A started world for the unit families: the object system, a sloping
// terrain map, kit models resident by id (1 fighter, 2 tank, 3 windmill
// (animated), 4 ball as the projectile), "Caph" paths, and units spawned
// from "Cact" records as the stream spawns them.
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
#include "tests/support/world_fixture.h"
#include "tests/world/units/path_fixture.h"
#include "world/course/course.h"
#include "world/objects/actor.h"
#include "world/objects/list.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"
#include "world/weapons/shot.h"

constexpr Fixed ONE = FIX_ONE;
constexpr int32_t MODEL_FIGHTER = 1;
constexpr int32_t MODEL_TANK = 2;
constexpr int32_t MODEL_ANIMATED = 3;
constexpr int32_t MODEL_SHOT = 4;

using Slots = std::vector<std::pair<std::string, int32_t>>;

class UnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_fixture_reset();
        course_reset();
        terrain_init();
        // Flat at height 0 where x < -8.0, then rising along x and z.
        TestMap map = TestMap::from(
            32, 32, [](int x, int z) { return static_cast<uint8_t>(x < 8 ? 0 : 4 * (x - 8) + 2 * z); },
            [](int, int) { return 1; });
        map.origin[0] = -16 * ONE;
        map.origin[2] = -16 * ONE;
        terrain_load_map(records_.make("Cptc", 0, map.payload()));
        resident_kit_model("fighter", MODEL_FIGHTER);
        resident_kit_model("tank", MODEL_TANK);
        resident_kit_model("windmill", MODEL_ANIMATED);
        resident_kit_model("ball", MODEL_SHOT);
        flight_mode = FLIGHT_TERRAIN;
        view_forward = Vec3{0, 0, ONE};
        rng_seed(1);
    }
    void TearDown() override {
        world_fixture_shutdown();
        course_shutdown();
        terrain_shutdown();
        records_.clear();
    }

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
        static int32_t param = 5000;
        ++param;
        Slots slots{{"Cobj", 0}, {"Cobj", model}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", 0}};
        slots.insert(slots.end(), extra.begin(), extra.end());
        StreamRecord* r = make_record("Cact", param, 100000, "", cact_payload(param, slots, actor_def_bytes(def)));
        actor_spawn_from_chunk(r);
        GameObject* object = obj_find_by_id(static_cast<uint32_t>(r->user_word));
        if (object) obj_send(object, OBJ_MSG_TRANSFORM, 0);
        return reinterpret_cast<T*>(object);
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

    TestRecords records_;
};
