// Explosions: their life from the model's first material, one update a
// frame, the record use they hold, and no object (and no crash) when the
// list is full or there is no model.
#include "world/weapons/burst.h"

#include <gtest/gtest.h>

#include "tests/world/weapons/weapons_fixture.h"

namespace {

constexpr int32_t MODEL_EXPLOSION = 7;

class Explosions : public ::testing::Test {
protected:
    void SetUp() override { weapons_world_reset(); }
    void TearDown() override { weapons_world_shutdown(); }

    static StreamRecord* record(int32_t id) {
        StreamRecord* r = resident_list_acquire(chunk_tag("Cobj"), id);
        resident_record_release(r);
        return r;
    }
    static uint32_t spawn(int32_t id, Fixed radius = FIX_ONE) {
        Mat43 at;
        mat43_identity(&at);
        at.position = {FIX_ONE, 0, 2 * FIX_ONE};
        return explosion_spawn(record(id), at, radius, 77);
    }
};

// The showcase cube has an animated texture (4 frames) as its last
// material; moved to the front it gives the explosion its life.
Bytes first_material_from_last(const Bytes& payload) {
    std::vector<PayloadItem3d> items = payload_items(payload);
    Bytes& b = find_item(items, "3DTL")->body;
    const size_t last = 4 + 16 * (get_u32(b, 0) - 1);
    for (size_t k = 0; k < 16; ++k) std::swap(b[4 + k], b[last + k]);
    return payload_bytes(items);
}

TEST_F(Explosions, LifeIsTheFramesOfAnAnimatedTextureElseTheDefault) {
    const Bytes showcase = read_kit_model("showcase");
    struct Case {
        const ModelHeader* model;
        int32_t life;
    };
    const Case cases[] = {
        {load_model(first_material_from_last(showcase), 1), 4},
        {load_model(showcase, 2), EXPLOSION_LIFE_DEFAULT},                // first material flat
        {load_model(read_kit_model("beacon"), 3), EXPLOSION_LIFE_DEFAULT}, // an animated colour counts not
        {&MODEL_EMPTY, EXPLOSION_LIFE_DEFAULT},                           // no materials at all
        {nullptr, EXPLOSION_LIFE_DEFAULT},
    };
    for (const Case& c : cases) EXPECT_EQ(explosion_life(c.model), c.life);
}

TEST_F(Explosions, LivesItsFramesPlusOneAndGivesItsRecordBack) {
    load_model(first_material_from_last(read_kit_model("showcase")), MODEL_EXPLOSION);
    const uint32_t id = spawn(MODEL_EXPLOSION, 3 * FIX_ONE);
    ASSERT_NE(id, 0u);
    auto* e = reinterpret_cast<Explosion*>(obj_find_by_id(id));
    EXPECT_EQ(e->head.kind, EXPLOSION_KIND);
    EXPECT_EQ(e->head.owner_id, 77u);
    EXPECT_NE(e->head.flags & OBJ_FLAG_DEAD, 0u);  // never hit, never a target
    EXPECT_EQ(e->instance.radius, 3 * FIX_ONE);
    EXPECT_EQ(e->instance.object_to_world.position.z, 2 * FIX_ONE);
    EXPECT_EQ(e->instance.distance, vec3_distance_xz_fast(player_position, {FIX_ONE, 0, 2 * FIX_ONE}));
    EXPECT_EQ(use_count_of(MODEL_EXPLOSION), 1u);
    HitProbe probe{{FIX_ONE, 0, 2 * FIX_ONE}, FIX_ONE, 10, 1};
    EXPECT_EQ(obj_send(&e->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    EXPECT_EQ(obj_send(&e->head, OBJ_MSG_GET_HP, 0), 0);
    int updates = 0;
    while (obj_find_by_id(id) && updates < 20) {
        obj_broadcast(OBJ_MSG_UPDATE, 12);  // one life a frame, whatever the ticks
        obj_purge_dead();
        ++updates;
    }
    EXPECT_EQ(updates, 5);  // alive after updates 1..4: with its creation frame, 5 frames shown
    EXPECT_EQ(use_count_of(MODEL_EXPLOSION), 0u);
}

TEST_F(Explosions, NoRoomOrNoModelMakesNoExplosion) {
    load_model(read_kit_model("showcase"), MODEL_EXPLOSION);
    EXPECT_EQ(explosion_spawn(nullptr, Mat43{}, FIX_ONE, 1), 0u);
    while (spawn_probe() != 0) {}
    EXPECT_EQ(spawn(MODEL_EXPLOSION), 0u);
    EXPECT_EQ(use_count_of(MODEL_EXPLOSION), 0u);
}

// A block without a model record (an actor's explosion slot that named
// nothing) still makes a safe, empty explosion that goes after its default
// life.
TEST_F(Explosions, ABlockWithoutARecordShowsNothingAndEnds) {
    ExplosionSpawnBlock block{EXPLOSION_KIND, nullptr, {}, FIX_ONE};
    const SpawnRecord spawn{objtype_handle_burst, nullptr, &block, nullptr};
    const uint32_t id = obj_create(&spawn, 5);
    ASSERT_NE(id, 0u);
    for (int f = 0; f <= EXPLOSION_LIFE_DEFAULT; ++f) {
        obj_broadcast(OBJ_MSG_UPDATE, 1);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_purge_dead();
    }
    EXPECT_EQ(obj_find_by_id(id), nullptr);
}

}  // namespace
