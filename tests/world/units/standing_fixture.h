// The unit world of the standing families (items, triggers, scenery,
// forces): a loaded player record, full-scale gauges, the missile stock at
// 0, and helpers to place the player and spawn from "Cact" records with
// an unload script.
#pragma once

#include <string>

#include "engine/script/var.h"
#include "render/model/model_load.h"
#include "render/view/camera.h"
#include "tests/world/units/unit_fixture.h"
#include "world/cockpit/text.h"
#include "world/gauges/gauges.h"
#include "world/grid/grid.h"
#include "world/objects/objective.h"
#include "world/player/player.h"
#include "world/weapons/missile.h"

// Unload scripts that add argument + 1 to variable 0.
inline const std::string UNLOAD_NOTE = "? 1 + 0 @ + 0 !";

class StandingTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        player_record = {};
        the_player = &player_record;
        for (Gauge& g : gauges) {
            g = Gauge{};
            g.max = 1000;
        }
        missile_stock = 0;
        pending_status_word = 0;
        var_set(0, 0);
        var_set(VAR_LAST_ITEM, -1);
        put_player({-12 * ONE, 0, -12 * ONE});
    }
    void TearDown() override {
        the_player = nullptr;
        UnitTest::TearDown();
    }

    // The player (the record the pushes move, and the camera the viewer
    // distances are measured from) at p.
    static void put_player(const Vec3& p) {
        player_position = p;
        player_record.position = p;
        camera_set_position(p);
    }

    // As UnitTest::spawn, with an unload script and the record handed back.
    template <typename T>
    static T* spawn_noted(const DefWords& def, const Slots& slots, StreamRecord** record = nullptr) {
        return spawn_unit<T>(def, slots, 100000, UNLOAD_NOTE, record);
    }

    static Slots model_slots(int32_t model = MODEL_TANK) {
        return {{"Cobj", 0}, {"Cobj", model}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", 0}};
    }

    // How often the unload scripts ran, and with which argument: each adds
    // argument + 1 to variable 0.
    static int32_t unload_notes() { return var_get(0); }

    // The terrain's height under (x, z).
    static Fixed ground(Fixed x, Fixed z) { return terrain_height(Vec3{x, 0, z}); }

    static bool alive(const GameObject* object) { return object && object->id != 0; }
};
