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
    void TearDown() override { weapons_world_teardown(); }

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

// The showcase cube has one material of each kind, in kind order: flat,
// animated colour (3 colours), ramp, texture, textured levels (one texel
// block per tint), animated texture (4 frames). Swapped to the front, one
// of them decides the explosion's life.
Bytes first_material_from(const Bytes& payload, int k) {
    std::vector<PayloadItem3d> items = payload_items(payload);
    Bytes& b = find_item(items, "3DTL")->body;
    const size_t at = 4 + 16 * static_cast<size_t>(k);
    for (size_t i = 0; i < 16; ++i) std::swap(b[4 + i], b[at + i]);
    return payload_bytes(items);
}

Bytes first_material_from_last(const Bytes& payload) {
    std::vector<PayloadItem3d> items = payload_items(payload);
    return first_material_from(payload, static_cast<int>(get_u32(find_item(items, "3DTL")->body, 0)) - 1);
}

TEST_F(Explosions, LifeIsTheCountOfTheFirstMaterialsListElseTheDefault) {
    const Bytes showcase = read_kit_model("showcase");
    struct Case {
        const ModelHeader* model;
        int32_t life;
    };
    const Case cases[] = {
        {load_model(first_material_from_last(showcase), 1), 4},                     // animated texture: its frames
        {load_model(showcase, 2), EXPLOSION_LIFE_DEFAULT},                          // flat: a colour, no list
        {load_model(first_material_from(showcase, 1), 3), 3},                       // animated colour: its colours
        {load_model(first_material_from(showcase, 2), 4), EXPLOSION_LIFE_DEFAULT},  // ramp
        {load_model(first_material_from(showcase, 3), 5), EXPLOSION_LIFE_DEFAULT},  // texture: texels, no list
        {load_model(first_material_from(showcase, 4), 6), 9},                       // textured levels: their blocks
        {load_model(read_kit_model("beacon"), 8), 4},                               // four pulsing colours
        {&MODEL_EMPTY, EXPLOSION_LIFE_DEFAULT},                                     // no materials at all
        {nullptr, EXPLOSION_LIFE_DEFAULT},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(explosion_life(cases[i].model), cases[i].life) << i;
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
