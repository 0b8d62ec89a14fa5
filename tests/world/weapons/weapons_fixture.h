// Shared set-up of the weapons tests: the flight fixture with the missile,
// laser and auto-target state back at their start, and a recorder of the
// sounds the weapons play (the headless sound service's log, with one
// sample in every slot).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/config/options.h"
#include "engine/sound/sound.h"
#include "platform/headless_sound.h"
#include "tests/world/flight_fixture.h"
#include "world/types/actor_spawn.h"
#include "world/weapons/gun_target.h"
#include "world/weapons/laser.h"
#include "world/weapons/missile.h"

// The missiles, the lasers and the auto-target back at their start.
inline void weapon_state_reset() {
    missiles_reset();
    missile_blast_enabled = 1;
    lasers_reset();
    gun_target_reset();
}

inline void weapons_reset() {
    flight_fixture_reset();
    weapon_state_reset();
}

// Its tear-down: the weapons' state needs none of its own.
inline void weapons_teardown() { flight_fixture_teardown(); }

// While it lives the sound is up with a short sample in each of the 28
// slots and every call that reaches a buffer is logged.
class SoundRecorder {
public:
    SoundRecorder() {
        sound_init();
        std::vector<uint8_t> payload;
        for (int k = 0; k < SOUND_SLOTS; ++k) {
            const uint32_t n = 64;
            for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(n >> (8 * i)));
            payload.insert(payload.end(), n, static_cast<uint8_t>(0x90 + k));
        }
        sound_load_sample_payload(payload.data(), static_cast<uint32_t>(payload.size()));
        plat::headless::sound_log(true);
        take();
    }
    ~SoundRecorder() {
        plat::headless::sound_log(false);
        sound_shutdown();
    }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::vector<std::string> take() { return plat::headless::sound_log_take(); }
    // What one effect (or the laser) leaves in the log, to compare with.
    std::vector<std::string> of_effect(SoundEffectId id) {
        take();
        sound_play_effect(id);
        return take();
    }
    std::vector<std::string> of_laser() {
        take();
        sound_play_laser();
        return take();
    }
};

// --- objects ------------------------------------------------------------------

#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/image/widetex.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "tests/support/model_fixture.h"
#include "tests/support/world_fixture.h"
#include "world/grid/collide.h"
#include "world/grid/grid.h"
#include "world/objects/base.h"

// The object world (the model code, the object pool, the list and the
// grid started, the camera at the origin looking along +z, the player at
// the origin) with the flight and the weapons at their start.
inline void weapons_world_reset() {
    world_fixture_reset();
    flight_state_reset();
    weapon_state_reset();
}

// Its tear-down: the world fixture's, then the model buffers freed.
inline void weapons_world_teardown() {
    world_fixture_teardown();
    render_free_buffers();
}

// A target with a centre: answers GET_CENTRE (or -1 when told to), takes
// damage, tells its hit points.
struct TargetObject {
    GameObject head;
    Vec3 centre;
    int32_t hit_points;
    int32_t damage_taken;
    bool no_centre;
};

inline int32_t target_handler(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    if (message == OBJ_MSG_SIZE) return static_cast<int32_t>(sizeof(TargetObject));
    auto* t = reinterpret_cast<TargetObject*>(object);
    switch (message) {
        case OBJ_MSG_GET_CENTRE:
            if (t->no_centre) return -1;
            *reinterpret_cast<Vec3*>(argument) = t->centre;
            return 0;
        case OBJ_MSG_DAMAGE:
            t->hit_points -= static_cast<int32_t>(argument);
            t->damage_taken += static_cast<int32_t>(argument);
            return 0;
        case OBJ_MSG_GET_HP: return t->hit_points;
        default: return objtype_handle_base(message, object, zero, argument);
    }
}

inline TargetObject* spawn_target(const Vec3& centre, int32_t hit_points = 100) {
    const int32_t kind = 98;
    const SpawnRecord spawn{target_handler, nullptr, &kind, nullptr};
    auto* t = reinterpret_cast<TargetObject*>(obj_find_by_id(obj_create(&spawn, 0)));
    t->centre = centre;
    t->hit_points = hit_points;
    return t;
}

// Every live object of a handler, in list order.
inline std::vector<GameObject*> objects_of(ObjectHandler handler) {
    std::vector<GameObject*> out;
    for (uint32_t id = 1; id < 1000; ++id) {
        GameObject* o = obj_find_by_id(id);
        if (o && o->handler == handler) out.push_back(o);
    }
    return out;
}

inline uint32_t use_count_of(int32_t model_id) {
    StreamRecord* r = resident_list_acquire(chunk_tag("Cobj"), model_id);
    if (!r) return 0;
    resident_record_release(r);
    return r->use_count;
}

#include "world/objects/actor.h"

// A plain actor (type 1) of the resident model `model_id` at position,
// transformed for the camera; hit points as given.
inline Actor* spawn_actor(int32_t model_id, const Vec3& position, int32_t hit_points = 3) {
    static int32_t param = 500;
    ++param;
    DefWords d;
    d.position = position;
    StreamRecord* r = make_record("Cact", param, 0x7FFFFFFF, "",
                                  cact_payload(param, {{"Cobj", 0}, {"Cobj", model_id}}, actor_def_bytes(d)));
    actor_spawn_from_chunk(r);
    auto* a = reinterpret_cast<Actor*>(obj_find_by_id(static_cast<uint32_t>(r->user_word)));
    if (a) {
        obj_send(&a->head, OBJ_MSG_TRANSFORM, 0);
        a->hit_points = hit_points;
    }
    return a;
}
