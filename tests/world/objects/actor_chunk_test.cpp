/*
 * Builds "Cact" records in memory, passes them to actor_spawn_from_chunk and follows the record,
 * its object and the resources they use until all are gone. A record finds its object by the id in
 * user_word, and the object points back through source. Leaving takes two steps: removal or expiry
 * runs the unload script and gives back the uses, and obj_purge_dead later frees the memory, so
 * block and view counts are compared around the sweep. Script variable 0 serves as a ledger that
 * shows which scripts ran, with which argument and how often.
 */
#include "world/objects/actor_chunk.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/script/var.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "tests/support/trace_capture.h"
#include "tests/support/world_fixture.h"
#include "world/objects/obj.h"
#include "world/objects/resource.h"
#include "world/types/actor_spawn.h"

namespace {

// Every test gets a fresh world, so variable 0, the spawn counters and the object list can be
// checked against absolute values.
class ActorChunkTest : public ::testing::Test {
protected:
    void SetUp() override { world_fixture_reset(); }
    void TearDown() override { world_fixture_teardown(); }

    // Unload scripts that write argument + 1 into variable 0's digit k.
    static std::string unload_note(int k) {
        // The script adds to the variable, so several records can share it and a second run shows.
        // In digit k, 0 means not run, 1 means run with argument 0 and 2 means run with argument
        // 1. The table has four entries, so k must be 0 to 3.
        const int scale[] = {1, 10, 100, 1000};
        return "? 1 + " + std::to_string(scale[k]) + " * 0 @ + 0 !";
    }

    // The record and the items in its payload get the same parameter, which the spawn requires.
    // This only builds the record, and the caller still has to spawn it.
    static StreamRecord* cact(int32_t param, const std::vector<std::pair<std::string, int32_t>>& pairs,
                              const DefWords& def, int32_t expiry = 1000, const std::string& unload = "") {
        return make_record("Cact", param, expiry, unload, cact_payload(param, pairs, actor_def_bytes(def)));
    }

    // Goes through the id instead of a kept pointer, so an object that has been removed comes back
    // as null.
    static GameObject* object_of(const StreamRecord* r) { return obj_find_by_id(static_cast<uint32_t>(r->user_word)); }

    // Compares addresses and does not read through r, so it may also be asked about a record that
    // has left the list.
    static bool resident(const StreamRecord* r) {
        for (StreamRecord* s = resident_list_head(); s; s = s->next) {
            if (s == r) return true;
        }
        return false;
    }
};

// Type 0 spawns even with an empty resource list, which lets the lifetime tests leave models out
// where they do not matter.
DefWords root_type() {
    DefWords d;
    d.type = 0;
    return d;
}

TEST_F(ActorChunkTest, ARecordAndItsObjectPointAtEachOther) {
    StreamRecord* model = resident_model_record(7);
    StreamRecord* r = cact(5, {{"Cobj", 7}, {"Cobj", 0}, {"Cobj", 99}}, root_type());
    actor_spawn_from_chunk(r);
    GameObject* object = object_of(r);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->source, r);
    EXPECT_EQ(object->owner_id, 0u);
    EXPECT_EQ(object->kind, 0);
    EXPECT_TRUE(resident(r));
    EXPECT_EQ(actor_spawn_counts.spawned, 1u);
    // Slot 0 holds the model and a use of it; the empty pair and the id
    // nothing resident answers stay empty.
    const auto* list = actor_chunk_resources(r);
    ASSERT_EQ(resource_slot_count(list), 3u);
    EXPECT_EQ(resource_slot(list, 0, TAG_COBJ), model);
    EXPECT_EQ(resource_slot(list, 1, TAG_COBJ), nullptr);
    EXPECT_EQ(resource_slot(list, 2, TAG_COBJ), nullptr);
    EXPECT_EQ(resource_slot(list, 3, TAG_COBJ), nullptr);           // past the list
    EXPECT_EQ(resource_slot(list, 0, chunk_tag("Caph")), nullptr);  // another tag
    EXPECT_EQ(model->use_count, 1u);
}

TEST_F(ActorChunkTest, RemovalRunsTheUnloadScriptWithOneAndExpiryWithZero) {
    StreamRecord* model = resident_model_record(7);
    // The two records write different digits, so the way each one ended can be read from a single
    // number.
    StreamRecord* removed = cact(1, {{"Cobj", 7}}, root_type(), 1000, unload_note(0));
    StreamRecord* expired = cact(2, {{"Cobj", 7}}, root_type(), 500, unload_note(1));
    actor_spawn_from_chunk(removed);
    actor_spawn_from_chunk(expired);
    EXPECT_EQ(model->use_count, 2u);
    // The ids are copied while both objects are alive, so that the later lookups do not depend on
    // records that have been unloaded.
    const uint32_t removed_id = object_of(removed)->id;
    const uint32_t expired_id = object_of(expired)->id;

    obj_remove(obj_find_by_id(removed_id));
    EXPECT_EQ(var_get(0), 2);  // argument 1, at once
    EXPECT_FALSE(resident(removed));
    EXPECT_EQ(obj_find_by_id(removed_id), nullptr);
    EXPECT_EQ(model->use_count, 1u);

    // A record is due when the time equals its expiry, here 500. Its script adds (0 + 1) * 10 to
    // the 2 already there.
    resident_list_expire(500);
    EXPECT_EQ(var_get(0), 12);  // argument 0
    EXPECT_EQ(obj_find_by_id(expired_id), nullptr);
    EXPECT_EQ(model->use_count, 0u);
    obj_purge_dead();
    // Only after the sweep are all the nodes back on the free list.
    EXPECT_EQ(obj_free_count(), OBJECT_LIST_NODES);
}

TEST_F(ActorChunkTest, RemovingTwiceFreesTheRecordOnce) {
    StreamRecord* r = cact(1, {}, root_type(), 1000, unload_note(0));
    actor_spawn_from_chunk(r);
    GameObject* object = object_of(r);
    obj_remove(object);
    // The object is dead but not yet swept, so the pointer can still be used. A second run of the
    // script would bring the variable to 4.
    obj_remove(object);
    EXPECT_EQ(var_get(0), 2);
    // Counted after both removals, so the differences below are what the sweep alone frees. A
    // record queued twice would break them.
    const int blocks = allocated_blocks();
    const int views = native_views_held();
    obj_purge_dead();
    // The record's block and its resource list (a native view), at the sweep.
    EXPECT_EQ(allocated_blocks(), blocks - 1);
    EXPECT_EQ(native_views_held(), views - 1);
}

TEST_F(ActorChunkTest, AnUnloadedRecordStaysInMemoryUntilItsObjectIsSwept) {
    // The model expires first and stays only for the actor's use of it.
    StreamRecord* model = resident_model_record(7, 100);
    StreamRecord* r = cact(1, {{"Cobj", 7}}, root_type(), 1000);
    actor_spawn_from_chunk(r);
    resident_list_expire(100);
    EXPECT_FALSE(resident(model));
    // Both records are still allocated here, although the model has already left the resident
    // list. That is why the sweep below gives back two blocks.
    const int blocks = allocated_blocks();
    const int views = native_views_held();
    GameObject* object = object_of(r);
    obj_remove(object);
    // Unloaded on time, but the object (killed, not swept) may still be
    // drawn this frame: its record, resource list and model stay.
    EXPECT_EQ(model->use_count, 0u);
    EXPECT_TRUE(object->holds_source);
    EXPECT_EQ(allocated_blocks(), blocks);
    EXPECT_EQ(native_views_held(), views);
    EXPECT_EQ(resource_slot(actor_chunk_resources(r), 0, TAG_COBJ), model);
    obj_purge_dead();
    EXPECT_EQ(allocated_blocks(), blocks - 2);  // the two records
    EXPECT_EQ(native_views_held(), views - 1);  // the resource list
}

TEST_F(ActorChunkTest, AFinishedSourceRunsItsScriptOnce) {
    StreamRecord* r = cact(1, {}, root_type(), 1000, unload_note(0));
    actor_spawn_from_chunk(r);
    obj_finish_source(object_of(r));
    EXPECT_EQ(var_get(0), 2);
    // A second finish and the expiry find the script empty.
    obj_finish_source(object_of(r));
    resident_list_expire(1000);
    // One finish gives 1 + 1 = 2. Another would make it 4, and an expiry that still found the
    // script would add 1.
    EXPECT_EQ(var_get(0), 2);
}

TEST_F(ActorChunkTest, FinishingDoesNotWriteIntoTheSharedEmptyScript) {
    // The reader points records without an unload script at one read-only
    // empty text; finishing must not write there or past it.
    static const char empty[] = "";
    StreamRecord* r = cact(1, {}, root_type(), 1000);
    // A write through this pointer would hit constant storage and normally fault, so the test can
    // also fail by crashing.
    r->unload_script = empty;
    actor_spawn_from_chunk(r);
    obj_finish_source(object_of(r));
    resident_list_expire(1000);
    EXPECT_EQ(var_get(0), 0);
}

TEST_F(ActorChunkTest, ShutDownRunsTheScriptsWithZeroAndEmptiesEverything) {
    resident_model_record(7, 5000, unload_note(2));
    actor_spawn_from_chunk(cact(1, {{"Cobj", 7}}, root_type(), 5000, unload_note(0)));
    actor_spawn_from_chunk(cact(2, {{"Cobj", 7}}, root_type(), 5000, unload_note(1)));
    // An object that belongs to none of these records, so the shutdown has to clear it as well.
    spawn_probe();
    world_fixture_shutdown();
    // Each of the three scripts ran once with argument 0 and added 1 in its own digit: 100 + 1 +
    // 10.
    EXPECT_EQ(var_get(0), 111);
    EXPECT_EQ(allocated_blocks(), world_baseline_blocks);
    EXPECT_EQ(native_views_held(), world_baseline_views);
    // TearDown still follows, so the world that was shut down is set up again for it.
    world_fixture_reset();
}

// The member pointer names the counter a refusal must raise, so one loop can check refusals from
// different stages of the spawn.
struct Refusal {
    const char* what;
    Bytes payload;
    int32_t param;
    uint32_t ActorSpawnCounts::*counter;
};

Bytes def_of_type(int32_t type) {
    DefWords d;
    d.type = type;
    return actor_def_bytes(d);
}

std::vector<Refusal> refusals() {
    const Bytes good_def = def_of_type(0);
    const Bytes pairs = resource_pairs({{"Cobj", 7}});
    Bytes short_list = item_bytes("aRSL", 3, pairs);
    // Byte 4 is the low byte of the item's size word. The item is short enough for that byte to
    // hold the whole size, so changing it is enough to break the item.
    short_list[4] = 11;  // size below the item head
    Bytes long_list = item_bytes("aRSL", 3, pairs);
    long_list[4] = 200;  // runs past the payload
    // The counter shows how far the spawn gets: to the items, to the type, or to making the
    // object. Type 38 passes the type check and fails only at the last stage. Parameter 0 is
    // refused although its items match it.
    std::vector<Refusal> out = {
        {"no items", {}, 3, &ActorSpawnCounts::refused_items},
        {"no tACT", item_bytes("aRSL", 3, pairs), 3, &ActorSpawnCounts::refused_items},
        {"no aRSL", item_bytes("tACT", 3, good_def), 3, &ActorSpawnCounts::refused_items},
        {"items of another id", cact_payload(4, {{"Cobj", 7}}, good_def), 3, &ActorSpawnCounts::refused_items},
        {"parameter 0", cact_payload(0, {{"Cobj", 7}}, good_def), 0, &ActorSpawnCounts::refused_items},
        {"tACT without a type word", cact_payload(3, {}, Bytes{0, 0, 0}), 3, &ActorSpawnCounts::refused_items},
        {"type 24", cact_payload(3, {}, def_of_type(24)), 3, &ActorSpawnCounts::refused_type},
        {"type 38 (size 0)", cact_payload(3, {}, def_of_type(38)), 3, &ActorSpawnCounts::refused_create},
        {"type 50", cact_payload(3, {}, def_of_type(50)), 3, &ActorSpawnCounts::refused_type},
        {"type -1", cact_payload(3, {}, def_of_type(-1)), 3, &ActorSpawnCounts::refused_type},
    };
    // These have a complete payload and a resident model, so nothing but the type can be the
    // reason for the refusal.
    for (int32_t code_type : {8, 22, 23, 34}) {
        out.push_back({"made by code only", cact_payload(3, {{"Cobj", 7}}, def_of_type(code_type)), 3,
                       &ActorSpawnCounts::refused_type});
    }
    // An aRSL whose size word is broken hides the tACT behind it too.
    Bytes broken_first = short_list;
    const Bytes d = item_bytes("tACT", 3, good_def);
    broken_first.insert(broken_first.end(), d.begin(), d.end());
    out.push_back({"aRSL below its head, first", broken_first, 3, &ActorSpawnCounts::refused_items});
    // Here the definition comes first and can be read, so the refusal is due to the broken list
    // alone.
    Bytes def_first = item_bytes("tACT", 3, good_def);
    def_first.insert(def_first.end(), long_list.begin(), long_list.end());
    out.push_back({"aRSL past the payload", def_first, 3, &ActorSpawnCounts::refused_items});
    return out;
}

TEST_F(ActorChunkTest, RefusedRecordsStayResidentWithoutAnObject) {
    StreamRecord* model = resident_model_record(7);
    for (const Refusal& c : refusals()) {
        // The counters run on from row to row, so each row is measured against a copy taken just
        // before it.
        const ActorSpawnCounts before = actor_spawn_counts;
        StreamRecord* r = make_record("Cact", c.param, 1000, unload_note(0), c.payload);
        TraceCapture trace;
        actor_spawn_from_chunk(r);
        const std::vector<std::string> lines = trace.lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(lines[0].rfind("bl-trace: actor: \"Cact\" " + std::to_string(c.param) + " ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(" refused: "), std::string::npos) << lines[0];
        EXPECT_EQ(r->user_word, 0) << c.what;
        EXPECT_TRUE(resident(r)) << c.what;
        EXPECT_EQ(actor_spawn_counts.*c.counter, before.*c.counter + 1) << c.what;
        EXPECT_EQ(actor_spawn_counts.spawned, 0u) << c.what;
        EXPECT_EQ(model->use_count, 0u) << c.what;  // what was taken is given back
    }
    EXPECT_EQ(obj_free_count(), OBJECT_LIST_NODES);
    // They expire as usual, each running its unload script with 0.
    var_set(0, 0);
    resident_list_expire(1000);
    // Each script adds 0 + 1 to the cleared variable, so the sum equals the number of refused
    // records. It falls short if one was lost and overshoots if one ran twice.
    EXPECT_EQ(var_get(0), static_cast<int32_t>(refusals().size()));
}

// The trace names the record, the type once it is read, and the reason.
TEST_F(ActorChunkTest, TheTraceSaysWhyARecordMadeNoObject) {
    resident_model_record(7);
    DefWords tree = root_type();
    tree.type = 1;  // an actor type: it needs its model
    const struct {
        const char* what;
        Bytes payload;
        const char* line;
    } cases[] = {
        {"no tACT", item_bytes("aRSL", 3, resource_pairs({{"Cobj", 7}})),
         "bl-trace: actor: \"Cact\" 3 refused: no \"tACT\" item"},
        {"type 50", cact_payload(3, {}, def_of_type(50)), "bl-trace: actor: \"Cact\" 3 of type 50 refused: no handler"},
        {"made by code", cact_payload(3, {{"Cobj", 7}}, def_of_type(8)),
         "bl-trace: actor: \"Cact\" 3 of type 8 refused: made only by the game"},
        {"no model", cact_payload(3, {{"Cobj", 9}}, actor_def_bytes(tree)),
         "bl-trace: actor: \"Cact\" 3 of type 1 refused: no resident model in slot 1"},
    };
    for (const auto& c : cases) {
        StreamRecord* r = make_record("Cact", 3, 1000, "", c.payload);
        TraceCapture trace;
        actor_spawn_from_chunk(r);
        EXPECT_EQ(trace.lines(), std::vector<std::string>{c.line}) << c.what;
    }
    // A record that spawns its object writes nothing.
    TraceCapture trace;
    actor_spawn_from_chunk(cact(5, {{"Cobj", 7}}, root_type()));
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(ActorChunkTest, AFailedCreateGivesBackWhatTheSpawnTook) {
    StreamRecord* model = resident_model_record(7);
    // Takes every node, so the spawn gets as far as making the object and has to undo what it took
    // before that.
    for (int i = 0; i < OBJECT_LIST_NODES; ++i) spawn_probe();
    StreamRecord* r = cact(1, {{"Cobj", 7}}, root_type());
    // Counted once the record exists, so a difference afterwards can come only from the spawn.
    const int blocks = allocated_blocks();
    TraceCapture trace;
    actor_spawn_from_chunk(r);
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"bl-trace: actor: \"Cact\" 1 of type 0 refused: the object could not be made"});
    EXPECT_EQ(r->user_word, 0);
    EXPECT_EQ(actor_spawn_counts.refused_create, 1u);
    EXPECT_EQ(model->use_count, 0u);
    EXPECT_EQ(actor_chunk_resources(r), nullptr);
    EXPECT_EQ(allocated_blocks(), blocks);  // no resource list left behind
}

}  // namespace
