/*
 * Checks three things the player meets on a mission: pick-ups collected by touch, depots that
 * refill gauges and missiles, and switches that react to a collected item. Each test builds a def,
 * spawns the object and sends it NEAR, HIT_TEST or update messages directly, then reads the shared
 * game state: gauges, missile values, sounds heard and script variables. VAR_LAST_ITEM links the
 * types: a pick-up writes its objective index there and a switch waits for its own index to
 * appear. Since that state outlives an object, tests that run several cases set it back before
 * each one.
 */
#include "world/units/item.h"

#include <climits>

#include "tests/support/effects_heard.h"
#include "tests/world/units/standing_fixture.h"
#include "world/types/objtype.h"

namespace {

constexpr Fixed X = -12 * ONE;
constexpr Fixed Z = -12 * ONE;

class ItemTest : public StandingTest {
protected:
    // A pick-up at (X, Z) with objective index 7: yaw, spin word, hit
    // points, height, radius.
    static DefWords pickup_def(int32_t spin = ONE, Fixed radius = ONE / 2, Fixed height = ONE / 4) {
        // The 9 is the hit points, which is also what a successful hit test answers.
        DefWords d = def(41, X, Z, {0x100, spin, 9, height, radius});
        d.objective = 7;
        // A radar word other than 0 is what puts the pick-up on the radar.
        d.radar = 0x1F;
        return d;
    }

    // A depot at (X, Z): the stocks, refills and the missile words.
    static DefWords depot_def(int32_t supply, int32_t missiles, int32_t refills, int32_t spin = 8 * ONE) {
        // The same supply goes to all four gauge stocks. Of the later words, 1 is the missile
        // type, 0x30000 its speed, 40 its damage and 50 the reload handed to the player; the
        // service radius is 1.0.
        return def(29, X, Z,
                   {0, spin, 5, 0, ONE, supply, supply, supply, supply, missiles, refills, 1, 0x30000, 40, 11, 12, 50});
    }
};

TEST_F(ItemTest, APickUpStandsAtItsHeightAndSpinsWithinOneTurn) {
    Pickup* p = spawn<Pickup>(pickup_def());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position.y, ground(X, Z) + ONE / 4);
    EXPECT_EQ(p->actor.hit_points, 9);
    EXPECT_EQ(p->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_NE(p->actor.head.flags & OBJ_FLAG_ON_RADAR, 0u);
    EXPECT_EQ(p->spin_rate, 64);  // 1.0: a turn in 64 ticks
    // 10 ticks at 64 add 640. The 64 ticks after that add 4096, one whole turn, so the yaw reads
    // the same again.
    update(&p->actor.head, 10);
    EXPECT_EQ(p->yaw, 0x100 + 640);
    update(&p->actor.head, 64);
    EXPECT_EQ(p->yaw, 0x100 + 640);
    EXPECT_EQ(p->actor.instance.object_to_world.position.y, ground(X, Z) + ONE / 4);
}

// A spin word from a def and the turn per tick it must give.
struct SpinRead {
    int32_t word;
    Angle rate;
};

// The shift rounds down, so 1023 gives 0 but -1 gives -1: the smallest negative word still turns
// the item.
TEST_F(ItemTest, SpinWordsReadWithoutOverflow) {
    // 8.0 and beyond overflowed the 32-bit read; word >> 10 is what it meant.
    const SpinRead cases[] = {{ONE, 64},
                              {8 * ONE, 512},
                              {-ONE, -64},
                              {1023, 0},
                              {-1, -1},
                              {INT32_MAX, INT32_MAX >> 10},
                              {INT32_MIN, INT32_MIN >> 10}};
    for (const SpinRead& c : cases) EXPECT_EQ(item_spin_rate(c.word), c.rate) << c.word;
    // Yaw stays a single turn whatever the rate and ticks.
    EXPECT_EQ(item_turn(4000, INT32_MAX, 12), (4000 + int64_t{INT32_MAX} * 12) & 4095);
    // 10 - 64 is -54, which wraps to 4042; a negative rate must not leave a negative yaw.
    EXPECT_EQ(item_turn(10, -64, 1), 10 - 64 + 4096);
    EXPECT_EQ(item_turn(4095, 1, 1), 0);
}

TEST_F(ItemTest, APickUpIsCollectedOnlyInsideItsHorizontalRadius) {
    EffectsHeard heard;
    struct Case {
        Vec3 player;
        bool collected;
    };
    // The radius is 0.5 and the two close cases lie 0x800, or 1/32, to either side of it.
    const Case cases[] = {
        {{X, 0, Z}, true},
        {{X + ONE / 2 - 0x800, 0, Z}, true},
        {{X, 3 * ONE, Z}, true},  // height does not count
        {{X + ONE / 2 + 0x800, 0, Z}, false},
        {{X, 0, Z - ONE}, false},
    };
    for (const Case& c : cases) {
        var_set(0, 0);
        // -1 stands for no item, so an uncollected pick-up can be told from one that wrote its
        // index.
        var_set(VAR_LAST_ITEM, -1);
        pending_status_word = 0;
        Pickup* p = spawn_noted<Pickup>(pickup_def(), model_slots());
        ASSERT_NE(p, nullptr);
        // The id is kept because the pick-up may be gone after the frame below; from there on it
        // is looked up by id.
        const uint32_t id = p->actor.head.id;
        put_player(c.player);
        // Drops whatever was heard up to now, so the next take holds only the sounds of this NEAR.
        heard.take();
        obj_send(&p->actor.head, OBJ_MSG_NEAR, 0);
        EXPECT_EQ(objective_flags[7], 1);  // the actor's NEAR runs first, always
        EXPECT_EQ(var_get(VAR_LAST_ITEM), c.collected ? 7 : -1) << c.player.x;
        EXPECT_EQ(pending_status_word, c.collected ? 28 : 0);
        EXPECT_EQ(heard.take(), c.collected ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_EQ(unload_notes(), c.collected ? 2 : 0);  // removed: argument 1
        frame(1);
        EXPECT_EQ(obj_find_by_id(id) != nullptr, !c.collected);
        // An uncollected pick-up would otherwise still stand on the same spot in the next case.
        if (!c.collected) obj_remove(obj_find_by_id(id));
        obj_purge_dead();
    }
}

// The answer is the hit points left for a hit and -1 for a miss.
TEST_F(ItemTest, APickUpIsHitOnlyByProbesInsideItsSphereAndNotBelowIt) {
    Pickup* p = spawn<Pickup>(pickup_def(0, ONE / 2, 2 * ONE));
    const ModelInstance& inst = p->actor.instance;
    const Vec3 c = inst.world_centre;
    p->actor.head.flags |= OBJ_FLAG_DEAD;  // no dead check
    struct Case {
        Vec3 point;
        Fixed radius;
        int32_t answer;
    };
    // The probe's own radius decides how far below the centre it may be: 1/16 below with a radius
    // of 1/32 misses, while the same distance above hits.
    const Case cases[] = {
        {c, ONE / 8, 9},
        {{c.x, c.y - inst.radius, c.z}, 0, -1},      // in the sphere, but at its bottom
        {{c.x, c.y - ONE / 16, c.z}, ONE / 32, -1},  // more than its radius below the centre
        {{c.x, c.y + ONE / 16, c.z}, ONE / 32, 9},
        {{c.x + inst.radius + ONE, c.y, c.z}, ONE / 8, -1},
    };
    for (const Case& k : cases) {
        HitProbe probe{k.point, k.radius, 0, 1};
        // The probe travels as an integer holding its address, so it has to stay alive until the
        // call returns.
        const int32_t got = obj_send(&p->actor.head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe));
        EXPECT_EQ(got, k.answer) << k.point.x << " " << k.point.y;
    }
}

TEST_F(ItemTest, TakeUpToTakesWhatIsThereAndNothingFromAnEmptyOrOwedStock) {
    struct Case {
        int32_t counter, n, taken, left;
    };
    // A stock of 50 asked for 100 gives 50 and ends at 0. A negative stock gives nothing and is
    // not changed; with INT32_MIN, subtracting before the sign check would overflow.
    const Case cases[] = {{250, 100, 100, 150},         {50, 100, 50, 0}, {0, 100, 0, 0}, {-50, 100, 0, -50},
                          {INT32_MIN, 2, 0, INT32_MIN}, {3, 0, 0, 3}};
    for (const Case& c : cases) {
        int32_t counter = c.counter;
        EXPECT_EQ(obj_take_up_to(&counter, c.n), c.taken) << c.counter;
        EXPECT_EQ(counter, c.left) << c.counter;
    }
}

TEST_F(ItemTest, ADepotRefillsAHundredOfEachGaugeAndTwoMissilesARefill) {
    EffectsHeard heard;
    SupplyDepot* d = spawn<SupplyDepot>(depot_def(250, 3, 4));
    ASSERT_NE(d, nullptr);
    put_player({X, 0, Z});
    // Totals, not steps: a stock of 250 pays out 100, 100, 50 and then 0. The 3 missiles go as 2,
    // 1 and 0.
    const int32_t gained[] = {100, 200, 250, 250};
    const int32_t missiles[] = {2, 3, 3, 3};
    Angle rate = d->item.spin_rate;
    EXPECT_EQ(rate, 512);
    for (int k = 0; k < 4; ++k) {
        obj_send(&d->item.actor.head, OBJ_MSG_NEAR, 0);
        for (const Gauge& g : gauges) EXPECT_EQ(g.current, gained[k]) << k;
        EXPECT_EQ(missile_stock, missiles[k]) << k;
        // Each refill slows the spin by an eighth: 512, 448, 392, 343. The fourth uses up the
        // refill count and stops it at once.
        rate = k == 3 ? 0 : rate - (rate >> 3);
        EXPECT_EQ(d->item.spin_rate, rate) << k;
        // The sound comes with each of the four refills, even the last, when the stocks are
        // already empty.
        EXPECT_EQ(heard.take(), std::vector<int>{16}) << k;
    }
    EXPECT_EQ(missile_type, 1);
    EXPECT_EQ(missile_damage, 40);
    EXPECT_EQ(missile_speed, 0x30000);
    EXPECT_EQ(the_player->missile_reload, 50);  // the player keeps the depot's reload
    // Refills spent: it stands and gives nothing more.
    obj_send(&d->item.actor.head, OBJ_MSG_NEAR, 0);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 250);
    EXPECT_TRUE(heard.take().empty());
    EXPECT_TRUE(alive(&d->item.actor.head));
}

TEST_F(ItemTest, ADepotServesOnlyInsideItsRadiusAndAnOwedStockGivesNothing) {
    SupplyDepot* owed = spawn<SupplyDepot>(depot_def(-50, -3, 2));
    put_player({X, 0, Z});
    // Set to a known value first, so a reload taken from the depot's 50 would show.
    the_player->missile_reload = PLAYER_MISSILE_RELOAD;
    obj_send(&owed->item.actor.head, OBJ_MSG_NEAR, 0);
    for (const Gauge& g : gauges) EXPECT_EQ(g.current, 0);
    EXPECT_EQ(missile_stock, 0);
    EXPECT_EQ(the_player->missile_reload, PLAYER_MISSILE_RELOAD);  // no missiles, no new reload
    EXPECT_EQ(owed->refills, 1);                                   // the refill is still counted

    // All three depots stand on the same spot, but each NEAR goes to one of them only, and the
    // gauges are still 0 for the next check.
    SupplyDepot* none = spawn<SupplyDepot>(depot_def(250, 3, 0));
    EXPECT_EQ(none->item.spin_rate, 0);  // never spins
    obj_send(&none->item.actor.head, OBJ_MSG_NEAR, 0);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 0);

    SupplyDepot* far = spawn<SupplyDepot>(depot_def(250, 3, 2));
    // The player is 2.0 away and the radius 1.0; the refill count must stay at 2 as well.
    put_player({X + 2 * ONE, 0, Z});
    obj_send(&far->item.actor.head, OBJ_MSG_NEAR, 0);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 0);
    EXPECT_EQ(far->refills, 2);
}

class ObjectiveSwitchTest : public ItemTest {
protected:
    // 4 hit points at first and 20 after the model change; the objective index 5 is the item it
    // waits for.
    static DefWords switch_def(Fixed height) {
        DefWords d = def(49, X, Z, {4, height, 0x30000, 20});
        d.objective = 5;
        d.radar = 0x400;  // the facing yaw: this type shows no radar colour
        return d;
    }
};

TEST_F(ObjectiveSwitchTest, ItChangesModelWhenItsItemIsCollectedAndLeavesTheItemForOthers) {
    Slots slots = model_slots();
    // These two extra slots give the switch the model it changes to; the next test leaves them
    // out.
    slots.push_back({"Cobj", 0});
    slots.push_back({"Cobj", MODEL_FIGHTER});
    ObjectiveSwitch* s = spawn_noted<ObjectiveSwitch>(switch_def(0), slots);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->actor.hit_points, 4);
    EXPECT_NE(s->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(s->actor.head.flags & OBJ_FLAG_ON_RADAR, 0u);
    EXPECT_NEAR(s->actor.instance.object_to_world.row[2].x, ONE, ONE / 64);  // faces (sin 0x400, 0, cos 0x400)
    var_set(VAR_LAST_ITEM, 5);
    // The variable is looked at when a 30-tick timer drops below 0: 30 ticks bring it to 0, one
    // more makes it due.
    update(&s->actor.head, 30);
    EXPECT_EQ(s->state, SWITCH_WAITING);  // 30 ticks: not below 0 yet
    update(&s->actor.head, 1);
    EXPECT_EQ(s->state, SWITCH_COLLECTED);
    EXPECT_EQ(var_get(VAR_LAST_ITEM), 5);  // not consumed
    update(&s->actor.head, 1);
    EXPECT_EQ(s->state, SWITCH_CHANGED);
    EXPECT_EQ(s->actor.hit_points, 20);
    EXPECT_EQ(s->actor.instance.near_model, model_of_record(resident_list_acquire(chunk_tag("Cobj"), MODEL_FIGHTER)));
    resident_record_release(resident_list_acquire(chunk_tag("Cobj"), MODEL_FIGHTER));
    frame(5);
    // A switch that changed its model stays in the world, so its record hears of no removal.
    EXPECT_EQ(unload_notes(), 0);
}

TEST_F(ObjectiveSwitchTest, WithoutAModelAfterItVanishesAndItsRecordHearsIt) {
    ObjectiveSwitch* s = spawn_noted<ObjectiveSwitch>(switch_def(ONE), model_slots());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(s->actor.instance.object_to_world.position.y, ground(X, Z) + ONE);
    const uint32_t id = s->actor.head.id;
    var_set(VAR_LAST_ITEM, 4);
    // Item 4 is not its own, and each frame of 31 ticks is long enough for a check, so it has
    // looked and still waits.
    for (int k = 0; k < 3; ++k) frame(31);
    EXPECT_NE(obj_find_by_id(id), nullptr);
    var_set(VAR_LAST_ITEM, 5);
    for (int k = 0; k < 2; ++k) frame(31);  // waiting -> collected -> vanishing
    EXPECT_NE(obj_find_by_id(id), nullptr);
    frame(31);
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    // The same note of 2 that a collected pick-up leaves.
    EXPECT_EQ(unload_notes(), 2);
}

}  // namespace
