// Missile stock and types: the table, the type and count taken before
// play (clamped when they come from a restart), pick-ups, the request on
// the tick and the launch that gives back a missile it could not create.
#include "world/weapons/missile.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/world/weapons/weapons_fixture.h"
#include "world/cockpit/text.h"

namespace {

// Each test sets the weapon up through calls such as weapon_set_type or missiles_set_count, then
// reads back the globals those calls share: stock, type, damage, speed, reload and the pending
// status word. A shot takes two steps, and their order matters: missile_request takes a missile
// from the stock and raises the request flag, then missile_launch_pending acts on that flag. SetUp
// resets this state before each test and TearDown clears up after it, so tests do not depend on
// one another. Within a test the globals carry over from case to case, so loops must set again
// whatever they rely on.
class Missiles : public ::testing::Test {
protected:
    void SetUp() override { weapons_reset(); }
    void TearDown() override { weapons_teardown(); }
};

TEST_F(Missiles, EachTypeLoadsItsValuesAndShowsItsWord) {
    struct Case {
        int type;
        int32_t damage;
        Fixed speed;
        int32_t reload;
        int32_t model;
        int32_t word;
    };
    const Case cases[] = {
        {MISSILE_TYPE_MISSILES, 35, 0x28000, 90, 4, -23},
        {MISSILE_TYPE_NUKES, 120, 0x20000, 140, 5, -22},
        {MISSILE_TYPE_HELLFIRES, 60, 0x38000, 50, 6, -21},
    };
    for (const Case& c : cases) {
        weapon_set_type(c.type, 3);
        EXPECT_EQ(weapon_type(), c.type);
        EXPECT_EQ(missile_damage, c.damage) << c.type;
        EXPECT_EQ(missile_speed, c.speed) << c.type;
        EXPECT_EQ(weapon_reload_time(), c.reload) << c.type;
        EXPECT_EQ(MISSILE_TYPE_TABLE[c.type].model_id, c.model);
        EXPECT_EQ(missile_stock, 3);
        // Cleared so that a word left by the previous type cannot pass for this one.
        pending_status_word = 0;
        weapon_show_name();
        EXPECT_EQ(pending_status_word, c.word) << c.type;
    }
}

TEST_F(Missiles, TypeAndCountFromARestartAreClampedAndInRangeValuesStayExact) {
    struct Case {
        int type, count;
        int32_t want_type, want_stock;
    };
    // Type and count are clamped separately, to 0..2 and 0..14: {3, 5} becomes type 2 but keeps
    // its 5 missiles, and {1, 15} keeps its type but drops to 14.
    const Case cases[] = {
        {0, 0, 0, 0},       {1, 7, 1, 7},   {2, 14, 2, 14},      {-1, 5, 0, 5}, {3, 5, 2, 5},       {INT_MAX, 1, 2, 1},
        {INT_MIN, 1, 0, 1}, {1, 15, 1, 14}, {1, INT_MAX, 1, 14}, {1, -1, 1, 0}, {0, INT_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        weapon_set_type(c.type, c.count);
        EXPECT_EQ(missile_type, c.want_type) << c.type << " " << c.count;
        EXPECT_EQ(missile_stock, c.want_stock) << c.type << " " << c.count;
        // Damage and reload must come from the clamped type's row; indexing with the raw type
        // would read outside the table.
        EXPECT_EQ(missile_damage, MISSILE_TYPE_TABLE[c.want_type].damage);
        EXPECT_EQ(missile_reload_ticks, MISSILE_TYPE_TABLE[c.want_type].reload_ticks);
    }
}

TEST_F(Missiles, SetCountStopsAtTheLamps) {
    // 14 and 15 sit on either side of the limit, and INT_MAX shows that a huge count is cut as
    // well.
    for (auto [n, want] : {std::pair{0, 0}, {9, 9}, {14, 14}, {15, 14}, {INT_MAX, 14}}) {
        missiles_set_count(n);
        EXPECT_EQ(missile_stock, want) << n;
    }
}

TEST_F(Missiles, PickUpAddsUpToTheLampsWithItsOwnValues) {
    weapon_set_type(MISSILE_TYPE_MISSILES, 8);
    // 8 + 10 would be 18, so the stock stops at 14. The return value is the reload time after its
    // minimum is applied, not the 5 passed in.
    EXPECT_EQ(weapon_pickup(10, MISSILE_TYPE_HELLFIRES, 77, 0x30000, 123, 456, 5), MISSILE_RELOAD_MIN);
    EXPECT_EQ(missile_stock, 14);
    EXPECT_EQ(missile_type, MISSILE_TYPE_HELLFIRES);
    EXPECT_EQ(missile_damage, 77);
    EXPECT_EQ(missile_speed, 0x30000);
    EXPECT_EQ(missile_reload_ticks, MISSILE_RELOAD_MIN);  // 5 is raised to 20
    EXPECT_EQ(pending_status_word, -21);

    // A type beyond the table: the last one.
    EXPECT_EQ(weapon_pickup(2, 9, 40, 0x10000, 0, 0, 75), 75);
    EXPECT_EQ(missile_type, MISSILE_TYPE_HELLFIRES);
    // The stock is already 14, so a plain 32-bit sum with INT32_MAX would overflow; the result
    // must still be 14. The negative type falls to the first one.
    weapon_pickup(INT32_MAX, -4, 40, 0x10000, 0, 0, 75);
    EXPECT_EQ(missile_type, MISSILE_TYPE_MISSILES);
    EXPECT_EQ(missile_stock, 14);
}

TEST_F(Missiles, PickUpOfNoMissilesChangesNothing) {
    PlayerRecord& p = flight_fixture_player();
    weapon_set_type(MISSILE_TYPE_NUKES, 3);
    pending_status_word = 0;
    // The arguments differ from the nuke's values, so any of them stored by mistake would show.
    // The result is 0, not a reload time.
    EXPECT_EQ(weapon_pickup(0, MISSILE_TYPE_HELLFIRES, 1, 1, 0, 0, 500), 0);
    EXPECT_EQ(missile_stock, 3);
    EXPECT_EQ(missile_type, MISSILE_TYPE_NUKES);
    EXPECT_EQ(missile_damage, 120);
    EXPECT_EQ(p.missile_reload, PLAYER_MISSILE_RELOAD);
    EXPECT_EQ(pending_status_word, 0);
}

TEST_F(Missiles, RequestsSoundAtLowAndEmptyStock) {
    SoundRecorder sound;
    const std::vector<std::string> low = sound.of_effect(MISSILE_LOW_SOUND);
    const std::vector<std::string> empty = sound.of_effect(MISSILE_EMPTY_SOUND);
    struct Case {
        int32_t stock;
        uint8_t unlimited;
        int32_t after;
        uint8_t requested;
        std::vector<std::string> heard;
    };
    // The low sound goes by the stock before the request: 5 sounds it, while 6 and 1 are silent.
    // Unlimited missiles keep the stock at 5 but still sound it, and do not help an empty stock,
    // which refuses the request. A negative stock counts as empty and is left as it is.
    const Case cases[] = {
        {5, 0, 4, 1, low},     {6, 0, 5, 1, {}},  {1, 0, 0, 1, {}},    {0, 0, 0, 0, empty},
        {-2, 0, -2, 0, empty}, {5, 1, 5, 1, low}, {0, 1, 0, 0, empty},
    };
    for (const Case& c : cases) {
        missile_stock = c.stock;
        gauges_unlimited = c.unlimited;
        // Cleared for each case, since a flag left by an earlier request would hide a refusal.
        missile_launch_requested = 0;
        missile_request();
        EXPECT_EQ(missile_stock, c.after) << c.stock << " unlimited " << int{c.unlimited};
        EXPECT_EQ(missile_launch_requested, c.requested) << c.stock;
        EXPECT_EQ(sound.take(), c.heard) << c.stock;
    }
}

// No "Cobj" of the missile is resident here, so nothing can be launched:
// the request's missile comes back and the request is done.
TEST_F(Missiles, ALaunchThatCreatesNothingGivesTheMissileBack) {
    flight_fixture_player();
    weapon_set_type(MISSILE_TYPE_MISSILES, 5);
    missile_request();
    // The stock must really have dropped first, or finding 5 after the launch would prove nothing.
    ASSERT_EQ(missile_stock, 4);
    missile_launch_pending();
    EXPECT_EQ(missile_stock, 5);
    EXPECT_EQ(missile_launch_requested, 0);
    // Giving the missile back twice would make the stock 6.
    missile_launch_pending();  // nothing requested: nothing happens
    EXPECT_EQ(missile_stock, 5);

    gauges_unlimited = 1;  // the request took none, so none comes back
    missile_request();
    missile_launch_pending();
    EXPECT_EQ(missile_stock, 5);
}

}  // namespace
