/*
 * Exercises the object list through its public calls: creating, finding, killing, sweeping and
 * broadcasting. Killing takes an object out of lookup at once, but its node and pool block come
 * back at the sweep, so the tests pair obj_kill_by_id with obj_purge_dead when they need the room.
 * Probe objects log the messages they get under their id, and the tests read those counts to see
 * who was reached. Creation needs both a list node and a pool block, and the limits of each are
 * tried separately. The type table, the root handler and the reserve kept for shots are checked on
 * the same fixture.
 */
#include "world/objects/obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/memory/pool.h"
#include "render/model/render_buffers.h"
#include "tests/support/world_fixture.h"
#include "world/objects/base.h"
#include "world/types/objtype.h"
#include "world/weapons/burst.h"
#include "world/weapons/player_missile.h"
#include "world/weapons/shot.h"

namespace {

class ObjectListTest : public ::testing::Test {
protected:
    // A reset restarts the id counter, which is why tests can name objects by literal ids such as
    // 1 or 7.
    void SetUp() override { world_fixture_reset(); }
    void TearDown() override { world_fixture_teardown(); }
};

// Answers 1 to UPDATE so that a broadcast's sum equals the number of objects reached. The rest
// goes to the root handler, whose size answer creation depends on.
int32_t answer_one(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    if (message == OBJ_MSG_UPDATE) return 1;
    return objtype_handle_base(message, object, zero, argument);
}

TEST_F(ObjectListTest, IdsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(spawn_probe(), 1u);
    EXPECT_EQ(spawn_probe(), 2u);
    obj_kill_by_id(1);
    obj_kill_by_id(2);
    obj_purge_dead();
    EXPECT_EQ(spawn_probe(), 3u);
    // Only the third object still holds a node, so both swept nodes are free again although their
    // ids are not.
    EXPECT_EQ(obj_free_count(), OBJECT_LIST_NODES - 1);
}

TEST_F(ObjectListTest, BroadcastSkipsTheDeadAndSumsTheAnswers) {
    const SpawnRecord spawn{answer_one, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i) obj_create(&spawn, 0);
    obj_kill_by_id(2);
    // Four objects less the killed one give 1 + 1 + 1 = 3.
    EXPECT_EQ(obj_broadcast(OBJ_MSG_UPDATE, 0), 3);
    EXPECT_EQ(obj_find_by_id(2), nullptr);
    EXPECT_NE(obj_find_by_id(3), nullptr);
    // A dead object keeps its node until the sweep; the sweep sends it
    // DESTROY once and nothing else reaches it.
    const uint32_t a = spawn_probe();
    const uint32_t b = spawn_probe();
    obj_kill_by_id(a);
    obj_broadcast(OBJ_MSG_UPDATE, 0);
    obj_purge_dead();
    // The second sweep must find nothing left to destroy. Object 2 goes in the first one too, but
    // answer_one keeps no log, so the single DESTROY counted below is a's.
    obj_purge_dead();
    EXPECT_EQ(probe_count(OBJ_MSG_UPDATE, a), 0);
    EXPECT_EQ(probe_count(OBJ_MSG_DESTROY, 0), 1);  // logged after the kill: id 0
    EXPECT_EQ(probe_count(OBJ_MSG_UPDATE, b), 1);
}

TEST_F(ObjectListTest, AnObjectCreatedByTheLastNodeMissesTheBroadcast) {
    const uint32_t first = spawn_probe();
    const uint32_t last = spawn_probe();
    probe(last)->creates_on = OBJ_MSG_TRIGGER;
    obj_broadcast(OBJ_MSG_TRIGGER, 0);
    // Ids are handed out consecutively, so the object made during the broadcast must have the next
    // one.
    const uint32_t made_by_last = last + 1;
    ASSERT_NE(obj_find_by_id(made_by_last), nullptr);
    EXPECT_EQ(probe_count(OBJ_MSG_TRIGGER, made_by_last), 0);

    // Made by an earlier node, the new object is reached in the same walk.
    probe(last)->creates_on = 0;
    // A different message gives this walk its own counts, separate from the TRIGGER ones above.
    probe(first)->creates_on = OBJ_MSG_DECOY;
    obj_broadcast(OBJ_MSG_DECOY, 0);
    const uint32_t made_by_first = made_by_last + 1;
    EXPECT_EQ(probe_count(OBJ_MSG_DECOY, made_by_first), 1);
    EXPECT_EQ(obj_find_by_id(made_by_first)->owner_id, first);
}

TEST_F(ObjectListTest, TheHundredAndTwentyFirstObjectIsRefused) {
    for (int i = 0; i < OBJECT_LIST_NODES; ++i) ASSERT_NE(spawn_probe(), 0u);
    EXPECT_EQ(obj_free_count(), 0);
    // Taken with the list full, to show that the refused creation leaves the pool untouched as
    // well.
    const int pool_free = object_pool->free_count;
    EXPECT_EQ(spawn_probe(), 0u);
    EXPECT_EQ(object_pool->free_count, pool_free);  // nothing taken
    // Room again after a sweep; ids go on.
    obj_kill_by_id(7);
    obj_purge_dead();
    // The list holds 120, so ids 1 to 120 are used. The refused creation took none and the freed 7
    // does not come back, which makes this one 121.
    EXPECT_EQ(spawn_probe(), 121u);
}

TEST_F(ObjectListTest, AnEmptyObjectPoolGivesTheNodeBack) {
    // The world is rebuilt with a pool of two items under a full-sized node list, so the pool runs
    // out first.
    world_fixture_shutdown();
    engine_fixture_reset();
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 2);
    obj_system_init(OBJECT_LIST_NODES);
    EXPECT_NE(spawn_probe(), 0u);
    EXPECT_NE(spawn_probe(), 0u);
    EXPECT_EQ(spawn_probe(), 0u);
    // Down by two, not three: the failed third creation keeps no node.
    EXPECT_EQ(obj_free_count(), OBJECT_LIST_NODES - 2);
    // The list goes before the pool, because its objects live in the pool's blocks.
    obj_system_shutdown();
    mem_free_object_pool();
    EXPECT_EQ(allocated_blocks(), 0);
    // TearDown expects a world to take down, so one is put back.
    world_fixture_reset();
}

TEST_F(ObjectListTest, SizesThatCannotBeARecordAreRefused) {
    // Zero, negatives and the sizes one byte outside either limit: smaller than the common head,
    // or larger than a pool item.
    const int32_t sizes[] = {0, -1, static_cast<int32_t>(sizeof(GameObject)) - 1,
                             static_cast<int32_t>(OBJECT_POOL_ITEM_BYTES) + 1, INT32_MIN};
    for (int32_t size : sizes) {
        probe_size = size;
        EXPECT_EQ(spawn_probe(), 0u) << size;
    }
    const SpawnRecord no_handler{nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(obj_create(&no_handler, 0), 0u);
    EXPECT_EQ(obj_free_count(), OBJECT_LIST_NODES);
    probe_size = sizeof(GameObject);
    EXPECT_EQ(spawn_probe(), 1u);  // no id was used up by the refusals
}

TEST_F(ObjectListTest, NewObjectsStartZeroed) {
    const uint32_t id = spawn_probe();
    ProbeObject* old = probe(id);
    old->removes_on = OBJ_MSG_TRIGGER;
    // Fills what follows the head, so any byte left over would show in the next object. The head
    // stays intact because the kill and the sweep still need it.
    std::memset(reinterpret_cast<uint8_t*>(old) + sizeof(GameObject), 0xAB, sizeof(ProbeObject) - sizeof(GameObject));
    obj_kill_by_id(id);
    obj_purge_dead();
    // The pool hands the same block out again.
    const uint32_t next = spawn_probe();
    // Without the same block the zero checks below would prove nothing, so this has to hold first.
    ASSERT_EQ(reinterpret_cast<void*>(probe(next)), reinterpret_cast<void*>(old));
    EXPECT_EQ(probe(next)->removes_on, 0);
    EXPECT_EQ(probe(next)->creates_on, 0);
    EXPECT_FALSE(probe(next)->head.holds_source);
}

TEST_F(ObjectListTest, KillingAnIdOfNoLiveObjectDoesNothing) {
    const uint32_t dead = spawn_probe();
    const uint32_t live = spawn_probe();
    obj_kill_by_id(dead);
    obj_kill_by_id(0);  // matches the dead object's id word, but must not act
    obj_kill_by_id(999);
    EXPECT_NE(obj_find_by_id(live), nullptr);
    EXPECT_EQ(obj_find_by_id(0), nullptr);
    // No object is -1 rather than 0, since 0 is the id word a dead object carries.
    EXPECT_EQ(obj_id_or_none(nullptr), -1);
    EXPECT_EQ(obj_id_or_none(obj_find_by_id(live)), static_cast<int32_t>(live));
}

TEST_F(ObjectListTest, TheTypeTableIsBoundsChecked) {
    EXPECT_EQ(objtype_handler_for(0), objtype_handle_base);
    EXPECT_EQ(objtype_handler_for(8), objtype_handle_player_missile);
    EXPECT_EQ(objtype_handler_for(22), objtype_handle_burst);
    EXPECT_EQ(objtype_handler_for(23), objtype_handle_shot);
    for (uint32_t type : {24u, 50u, 0xFFFFFFFFu}) EXPECT_EQ(objtype_handler_for(type), nullptr) << type;
    // Type 38 has a handler, which answers 0 even to the size: nothing of it is made.
    ASSERT_NE(objtype_handler_for(38), nullptr);
    EXPECT_EQ(objtype_handler_for(38)(OBJ_MSG_SIZE, nullptr, 0, 0), 0);
    EXPECT_EQ(objtype_handler_for(2), objtype_handler_for(3));
    EXPECT_TRUE(objtype_is_actor(1));
    EXPECT_TRUE(objtype_is_actor(21));  // through 20 and 1
    EXPECT_TRUE(objtype_is_actor(2));   // through 33
    // Types 24 and 50, which have no handler, must also answer false here.
    for (uint32_t type : {0u, 15u, 18u, 22u, 45u, 48u, 24u, 38u, 50u}) EXPECT_FALSE(objtype_is_actor(type)) << type;
    for (uint32_t type : {8u, 22u, 23u, 34u}) EXPECT_FALSE(objtype_info(type)->from_stream) << type;
}

// One message and the answer expected for it; the message number is printed when a check fails.
struct RootAnswer {
    uint32_t message;
    int32_t answer;
};

TEST_F(ObjectListTest, TheRootHandlerAnswersNeutrally) {
    // The spawn record points at the kind, and creation copies it into the object.
    const int32_t kind = 22;
    const SpawnRecord spawn{objtype_handle_base, nullptr, &kind, nullptr};
    const uint32_t id = obj_create(&spawn, 5);
    GameObject* object = obj_find_by_id(id);
    EXPECT_EQ(object->kind, 22);
    EXPECT_EQ(object->owner_id, 5u);
    EXPECT_EQ(object->flags, 0u);
    EXPECT_EQ(object->source, nullptr);
    const RootAnswer answers[] = {
        {OBJ_MSG_GRID, -1},
        {OBJ_MSG_GET_CENTRE, -1},
        {OBJ_MSG_TRANSFORM, -1},
        {OBJ_MSG_HIT_TEST, -1},
        {OBJ_MSG_GET_HP, -1},
        {OBJ_MSG_UPDATE, 0},
        {OBJ_MSG_DAMAGE, 0},
        {OBJ_MSG_NEAR, 0},
        {OBJ_MSG_BLAST, 0},
        {OBJ_MSG_DRAW, 0},
        {0, 0},
        {40, 0},
    };
    for (const RootAnswer& a : answers) EXPECT_EQ(obj_send(object, a.message, 0), a.answer) << a.message;
    // The size is asked with a null object, as it must be known before there is a block to hold
    // one.
    EXPECT_EQ(objtype_handle_base(OBJ_MSG_SIZE, nullptr, 0, 0), static_cast<int32_t>(sizeof(GameObject)));
}

TEST_F(ObjectListTest, ShotsKeepTenObjectsInReserve) {
    EXPECT_TRUE(obj_can_spawn_shot());
    for (int i = 0; i < OBJECT_LIST_NODES - 10; ++i) spawn_probe();
    EXPECT_TRUE(obj_can_spawn_shot());
    spawn_probe();
    EXPECT_EQ(obj_free_count(), 9);
    // The pool still has enough items, so the refusal below comes from the nodes: 10 free is
    // enough, 9 is not.
    EXPECT_GE(object_pool->free_count, 20);
    EXPECT_FALSE(obj_can_spawn_shot());
}

TEST_F(ObjectListTest, ShotsNeedPoolItemsAndMaterialStatesToo) {
    std::vector<void*> taken;
    while (object_pool->free_count > 19) taken.push_back(pool_alloc(object_pool));
    EXPECT_FALSE(obj_can_spawn_shot());
    // Giving one block back raises the pool from 19 free items to 20, the lowest count that allows
    // a shot.
    pool_free(object_pool, taken.back());
    taken.pop_back();
    EXPECT_TRUE(obj_can_spawn_shot());
    FixedPool* states = render_buffers.state_pool;
    std::vector<void*> arrays;
    while (states->free_count > 9) arrays.push_back(pool_alloc(states));
    EXPECT_FALSE(obj_can_spawn_shot());
    for (void* a : arrays) pool_free(states, a);
    for (void* t : taken) pool_free(object_pool, t);
}

TEST_F(ObjectListTest, ShutDownEmptiesTheListAndGivesEverythingBack) {
    for (int i = 0; i < 10; ++i) spawn_probe();
    obj_kill_by_id(4);
    world_fixture_shutdown();
    // All ten count, including object 4, which was killed but not yet swept.
    EXPECT_EQ(probe_count(OBJ_MSG_DESTROY, 0), 10);
    EXPECT_EQ(allocated_blocks(), world_baseline_blocks);
    EXPECT_EQ(native_views_held(), world_baseline_views);
    world_fixture_reset();
    EXPECT_EQ(spawn_probe(), 1u);  // the id counter starts again
}

}  // namespace
