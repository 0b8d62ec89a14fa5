/*
 * Drives the objects that wait for an event and then leave the world, along with the one that
 * places a sky billboard. Each test spawns an object from two definition words, runs whole frames
 * while it changes the item variable, the player's position or a target slot, and then looks the
 * object up by id to see whether it has gone. Firing also runs an unload script, whose mark the
 * tests read back through unload_notes. The item variable is shared by all waits, so the first to
 * match takes the value away from the others.
 */
#include "world/units/trigger.h"

#include "render/image/backdrop.h"
#include "render/sky/skyobj.h"
#include "tests/world/units/standing_fixture.h"
#include "world/objects/actor_chunk.h"
#include "world/types/actor_spawn.h"
#include "world/units/item.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr Fixed X = -12 * ONE;
constexpr Fixed Z = -12 * ONE;

class TriggerTest : public StandingTest {
protected:
    // A root-based object: no model is needed.
    static GameObject* spawn_root(int32_t type, Vec3 position, int32_t word_a, int32_t word_b,
                                  const Slots& slots = {{"Cobj", 0}}) {
        DefWords d;
        d.type = type;
        d.position = position;
        d.objective = word_a;  // the root-based types read 0x24 and 0x28 as their own
        d.lod = word_b;
        return spawn_noted<GameObject>(d, slots);
    }

    // Gone from the world counts as fired. Tests keep the id across frames because the object's
    // pointer is no longer good once it has gone, and this cannot tell a firing from a removal by
    // hand.
    static bool fired(uint32_t id) { return obj_find_by_id(id) == nullptr; }
};

TEST_F(TriggerTest, AnItemWaitConsumesItsItemAtItsNextCheckThenFiresAfterItsDelay) {
    // The second word holds the delay in 1024ths of a tick, so 20 << 10 is 20 ticks. The wait
    // fires on tick 51: 31 up to the check and 20 after it.
    GameObject* w = spawn_root(15, {}, 7, 20 << 10);
    ASSERT_NE(w, nullptr);
    const uint32_t id = w->id;
    var_set(VAR_LAST_ITEM, 7);
    frame(30);
    EXPECT_EQ(var_get(VAR_LAST_ITEM), 7);  // 30 ticks: the countdown is at 0
    frame(1);
    EXPECT_EQ(var_get(VAR_LAST_ITEM), -1);  // consumed, and the delay starts in that update
    frame(19);
    EXPECT_FALSE(fired(id));
    frame(1);
    EXPECT_TRUE(fired(id));
    EXPECT_EQ(unload_notes(), 2);  // its record ran the unload script with 1
}

// The first wait to look sets the variable to -1, so the second finds no match and stays. The
// script's mark is the same 2 that a single firing leaves.
TEST_F(TriggerTest, TwoItemWaitsForOnePickUpFireOnce) {
    const uint32_t a = spawn_root(15, {}, 7, 0)->id;
    const uint32_t b = spawn_root(15, {}, 7, 0)->id;
    var_set(VAR_LAST_ITEM, 7);
    for (int k = 0; k < 10; ++k) frame(12);
    EXPECT_TRUE(fired(a));
    EXPECT_FALSE(fired(b));
    EXPECT_EQ(unload_notes(), 2);
}

TEST_F(TriggerTest, AnItemWaitLooksOnceAnUpdateAndNotAtAllInFramesWithoutTicks) {
    GameObject* w = spawn_root(15, {}, 3, 0);
    const uint32_t id = w->id;
    var_set(VAR_LAST_ITEM, 5);
    frame(100);  // one look, however many ticks: the variable holds another index
    // The countdown starts again at a full 30. The 70 ticks left over from the frame of 100 are
    // dropped and cause no second look.
    EXPECT_EQ(reinterpret_cast<ItemWait*>(w)->check_countdown, 30);
    var_set(VAR_LAST_ITEM, 3);
    for (int k = 0; k < 1000; ++k) frame(0);  // each returns at once
    EXPECT_EQ(var_get(VAR_LAST_ITEM), 3);
    EXPECT_FALSE(fired(id));
    // One update of 31 ticks runs the 30 out and looks at once, with no separate update needed at
    // 0.
    frame(31);
    EXPECT_EQ(var_get(VAR_LAST_ITEM), -1);
    EXPECT_TRUE(fired(id));  // delay 0: gone in the same update
}

// A value that does not match is left in the variable, so other waits can still see it.
TEST_F(TriggerTest, AnItemWaitForAnIndexNoPickUpWritesWaitsForEver) {
    const uint32_t id = spawn_root(15, {}, 200, 0)->id;
    var_set(VAR_LAST_ITEM, 127);
    for (int k = 0; k < 100; ++k) frame(12);
    EXPECT_FALSE(fired(id));
    EXPECT_EQ(var_get(VAR_LAST_ITEM), 127);
}

// The first word is the radius, here 1.0, and the distance includes height: half a unit above
// fires, two units above does not.
TEST_F(TriggerTest, AProximityTriggerFiresInsideItsRadiusIn3D) {
    struct Case {
        Vec3 player;
        bool fires;
    };
    const Case cases[] = {
        {{X, 0, Z}, true},
        {{X, ONE / 2, Z}, true},
        {{X, 2 * ONE, Z}, false},  // above counts too
        {{X + 2 * ONE, 0, Z}, false},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so that the expected mark of 0 or 2 belongs to this pass alone.
        var_set(0, 0);
        // The player starts 10.0 above, out of reach, to show that the trigger survives a frame
        // before the player is moved.
        put_player({X, 10 * ONE, Z});
        GameObject* t = spawn_root(45, {X, 0, Z}, ONE, 0);
        const uint32_t id = t->id;
        frame(1);
        EXPECT_FALSE(fired(id));
        put_player(c.player);
        frame(1);
        EXPECT_EQ(fired(id), c.fires) << c.player.y;
        EXPECT_EQ(unload_notes(), c.fires ? 2 : 0);
        // A trigger that did not fire would otherwise live on into the next pass.
        if (!c.fires) obj_remove(obj_find_by_id(id));
        obj_purge_dead();
    }
}

// The words are the radius and the slot number. An empty slot means keep waiting, and 12 lies
// outside the slots, so that trigger has no unit to wait for.
TEST_F(TriggerTest, AnArrivalTriggerWaitsOnAnEmptySlotAndFiresWhenItsUnitArrives) {
    const uint32_t waiting = spawn_root(48, {X, 0, Z}, ONE, 3)->id;
    const uint32_t never = spawn_root(48, {X, 0, Z}, ONE, 12)->id;
    frame(1);
    EXPECT_FALSE(fired(waiting));
    Actor* unit = spawn<Actor>(def(1, X + 4 * ONE, Z, {}));
    ASSERT_NE(unit, nullptr);
    target_slot_set(3, unit);
    target_slot_set(7, unit);  // a number outside the slots never becomes 7
    frame(1);
    EXPECT_FALSE(fired(waiting));
    // From 4.0 away to 0.5, inside the radius of 1.0.
    model_set_position({X + ONE / 2, 0, Z}, &unit->instance);
    frame(1);
    EXPECT_TRUE(fired(waiting));
    EXPECT_FALSE(fired(never));
    EXPECT_EQ(unload_notes(), 2);
    // The slots hold a pointer to this test's unit, so they must not keep it for later tests.
    target_slot_clear(3);
    target_slot_clear(7);
}

// The first word is as large as it can be, so even a trigger with the widest radius must answer 0
// to the messages that would place, hit or draw it.
TEST_F(TriggerTest, RootBasedTypesAreNeverInTheGridHitOrDrawn) {
    for (int32_t type : {15, 45, 48}) {
        GameObject* o = spawn_root(type, {}, 0x7FFFFFFF, 0);
        ASSERT_NE(o, nullptr) << type;
        EXPECT_EQ(o->kind, type);
        HitProbe probe{};
        for (uint32_t m : {OBJ_MSG_GRID, OBJ_MSG_HIT_TEST, OBJ_MSG_GET_HP, OBJ_MSG_TRANSFORM, OBJ_MSG_DRAW,
                           OBJ_MSG_RADAR, OBJ_MSG_DAMAGE, OBJ_MSG_NEAR}) {
            EXPECT_EQ(obj_send(o, m, reinterpret_cast<intptr_t>(&probe)), 0) << type << " " << m;
        }
        EXPECT_EQ(obj_send(o, 40, 0), 0);  // outside the messages: the root's answer
    }
}

// A size of 0 leaves nothing to create, so the spawn returns null and the refusal is counted once.
TEST_F(TriggerTest, TheNullTypeAnswersNothingSoNoRecordMakesIt) {
    EXPECT_EQ(objtype_handle_null(OBJ_MSG_SIZE, nullptr, 0, 0), 0);
    EXPECT_EQ(objtype_handle_null(OBJ_MSG_HIT_TEST, nullptr, 0, 0), 0);
    const uint32_t before = actor_spawn_counts.refused_create;
    EXPECT_EQ(spawn_root(38, {}, 0, 0), nullptr);
    EXPECT_EQ(actor_spawn_counts.refused_create, before + 1);
}

class SkyPlacerTest : public TriggerTest {
protected:
    void SetUp() override {
        TriggerTest::SetUp();
        skyobj_clear();
    }
    void TearDown() override {
        // Each billboard keeps a pointer to its image record, so the list is emptied before the
        // base class takes its world down.
        skyobj_clear();
        TriggerTest::TearDown();
    }
    // A resident one-frame "Cbck" image of 8 x 8 16-bit texels.
    StreamRecord* backdrop(int32_t id) {
        Bytes p;
        // A chunk is a four-letter tag, a size and a body, and the size counts its own 8 header
        // bytes. The pixel chunk below says 136 for 128 bytes of body.
        auto item = [&](const char* tag, uint32_t body) {
            p.insert(p.end(), tag, tag + 4);
            append_le32(p, 8 + body);
        };
        // The body is one leading word and the 17 words of cel, 4 + 17 x 4 bytes.
        item("CCB ", 4 + 68);
        append_le32(p, 0);
        uint32_t cel[17] = {};
        cel[13] = 6u | 7u << 6;
        cel[14] = 7;
        cel[15] = cel[16] = 8;
        for (uint32_t w : cel) append_le32(p, w);
        // 8 x 8 texels of 2 bytes each.
        item("PDAT", 128);
        p.insert(p.end(), 128, 0x11);
        StreamRecord* r = make_record("Cbck", id, 100000, "", p);
        backdrop_load(r);
        return r;
    }
};

TEST_F(SkyPlacerTest, ItPlacesTheBackdropOfSlotZeroAndGoesAtItsFirstUpdate) {
    StreamRecord* image = backdrop(60);
    GameObject* placer = spawn_root(18, {}, 0x400, 0x100, {{"Cbck", 60}});
    ASSERT_NE(placer, nullptr);
    // The billboard is placed during the spawn itself, before any update has run.
    ASSERT_EQ(skyobj_count(), 1);
    EXPECT_EQ(skyobj_slot(0)->record, image);
    const uint32_t id = placer->id;
    frame(1);
    EXPECT_TRUE(fired(id));
    EXPECT_EQ(skyobj_count(), 1);  // the billboard stays
}

// The placer is still created in each case. A model in slot 0, an image id of 0 and no slots at
// all each leave the sky list empty.
TEST_F(SkyPlacerTest, AModelOrAnEmptySlotZeroPlacesNothing) {
    for (const Slots& slots : {Slots{{"Cobj", MODEL_TANK}}, Slots{{"Cbck", 0}}, Slots{}}) {
        GameObject* placer = spawn_root(18, {}, 0, 0, slots);
        ASSERT_NE(placer, nullptr);
        EXPECT_EQ(skyobj_count(), 0);
    }
}

}  // namespace
