// The world every unit family's tests start from: the object system, a
// terrain map the family gives, the kit models resident under one
// numbering, and units spawned from "Cact" records as the stream spawns
// them. UnitTest (the moving families, a sloping map) and GroundUnits (the
// ground families, a flat map or a hill) are this with their own map and
// helpers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/stream/resident.h"
#include "render/terrain/terrain.h"
#include "tests/support/terrain_payloads.h"
#include "tests/support/world_fixture.h"
#include "world/course/course.h"
#include "world/objects/actor.h"
#include "world/objects/actor_chunk.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"

constexpr Fixed ONE = FIX_ONE;
// The resident kit models, by id.
constexpr int32_t MODEL_FIGHTER = 1;
constexpr int32_t MODEL_TANK = 2;
constexpr int32_t MODEL_ANIMATED = 3;  // the windmill: four animated frames
constexpr int32_t MODEL_SHOT = 4;      // the ball: the guns' projectile
constexpr int32_t MODEL_STILL = 5;     // the building: one frame

using Slots = std::vector<std::pair<std::string, int32_t>>;

class UnitWorld {
protected:
    // The object world over `map`, the kit models resident, terrain flight.
    void open(const TestMap& map) {
        world_fixture_reset();
        course_reset();
        terrain_init();
        terrain_load_map(unit_records_.make("Cptc", 0, map.payload()));
        resident_kit_model("fighter", MODEL_FIGHTER);
        resident_kit_model("tank", MODEL_TANK);
        resident_kit_model("windmill", MODEL_ANIMATED);
        resident_kit_model("ball", MODEL_SHOT);
        resident_kit_model("building", MODEL_STILL);
        flight_mode = FLIGHT_TERRAIN;
    }
    void close() {
        world_fixture_teardown();
        course_shutdown();
        terrain_shutdown();
        unit_records_.clear();
    }

    // An object from a "Cact" record of `def` with these resource slots (and
    // that unload script), transformed once for the camera; null when
    // nothing was created. The record is handed back when asked for.
    template <typename T>
    static T* spawn_unit(const DefWords& def, const Slots& slots, int32_t expiry, const std::string& unload = "",
                         StreamRecord** record = nullptr) {
        static int32_t param = 5000;
        ++param;
        StreamRecord* r = make_record("Cact", param, expiry, unload, cact_payload(param, slots, actor_def_bytes(def)));
        actor_spawn_from_chunk(r);
        if (record) *record = r;
        GameObject* object = obj_find_by_id(static_cast<uint32_t>(r->user_word));
        if (object) obj_send(object, OBJ_MSG_TRANSFORM, 0);
        return reinterpret_cast<T*>(object);
    }

private:
    TestRecords unit_records_;
};
