// The per-tick steering and action flags of the player.
#include "world/flight/control.h"

#include <gtest/gtest.h>

#include "platform/sound.h"
#include "tests/support/effects_heard.h"
#include "tests/world/flight_fixture.h"
#include "world/effects/effects.h"
#include "world/flight/flight.h"
#include "world/weapons/missile.h"

namespace {

// Checks how stick, key counters, gauges and clock turn into steering, speed, shots, missiles and
// manoeuvres. The tests write the control globals, run the steering alone or a whole tick, then
// read back the player record, gauges, action flags and sounds. All of this is shared global
// state, so the fixture is reset before every test. A player exists only once
// flight_fixture_player has been called, and the table tests call it again for each case so that
// nothing carries over from the case before.
class Control : public ::testing::Test {
protected:
    void SetUp() override { flight_fixture_reset(); }
    void TearDown() override { flight_fixture_teardown(); }

    // The clock moves first, so a test that sets game_clock to 10 sees its first action at tick
    // 11. Flags are collected before the steering and applied after it, all with the same clock
    // value.
    static void tick() {
        ++game_clock;
        control_collect_flags();
        control_steer_tick();
        control_apply_flags();
    }
};

TEST_F(Control, RollFollowsTheStickAtTheSpeedsRate) {
    PlayerRecord& p = flight_fixture_player(SPEED_BOOST);  // rate 8
    // Full stick asks for a roll of -2 * 255 = -510. From 0 the roll moves one rate, to -8; from
    // -505 only 5 are left, less than the rate, so it lands on -510 without overshooting.
    control_axes.x = 255;
    control_steer_tick();
    EXPECT_EQ(p.roll, -8);
    p.roll = -505;
    control_steer_tick();
    EXPECT_EQ(p.roll, -510);              // within the rate: the target itself
    flight_fixture_player(SPEED_NORMAL);  // rate 10
    control_axes.x = 0;
    player_record.roll = 25;
    control_steer_tick();
    EXPECT_EQ(player_record.roll, 15);
    // 15 goes to 5, and the second step is cut to 5 so that the roll stops at 0 instead of
    // swinging to -5.
    control_steer_tick();
    control_steer_tick();
    EXPECT_EQ(player_record.roll, 0);
    const Angle yaw = player_record.yaw;
    control_steer_tick();
    EXPECT_EQ(player_record.yaw, yaw);  // level: the yaw stays
}

TEST_F(Control, YawStepsWithTheRollAndWraps) {
    struct Case {
        Angle yaw;
        int32_t stick_x;  // holds the roll at -2x
        Angle expected;
    };
    // A full roll turns the yaw by 510/32, just under 16. Rounding down makes that 16 one way and
    // 15 the other, hence the uneven results. A full turn is 4096 units, so 2056 becomes -2040 and
    // -2055 becomes 2041.
    const Case cases[] = {
        {0, 255, 16},         // roll -510 at speed 1.0
        {0, -255, -15},       // roll +510: the shift rounds down
        {2040, 255, -2040},   // 2056 wraps
        {-2040, -255, 2041},  // -2055 wraps
    };
    for (const Case& c : cases) {
        PlayerRecord& p = flight_fixture_player(SPEED_BOOST);
        p.yaw = c.yaw;
        // The roll starts on the stick's own target, so the steering leaves it alone and the yaw
        // step depends on a known roll.
        p.roll = -2 * c.stick_x;
        p.pitch = 0;
        control_axes.x = c.stick_x;
        control_steer_tick();
        EXPECT_EQ(p.yaw, c.expected) << c.yaw << " " << c.stick_x;
    }
}

TEST_F(Control, PitchMovesByOneAndAHalfRates) {
    PlayerRecord& p = flight_fixture_player(SPEED_NORMAL);  // rate 10
    p.pitch = 0;
    // The target is the stick negated, -100, and a step is 10 * 3 / 2 = 15. From -95 the last step
    // is cut to the 5 that remain.
    control_axes.y = 100;
    control_steer_tick();
    EXPECT_EQ(p.pitch, -15);
    p.pitch = -95;
    control_steer_tick();
    EXPECT_EQ(p.pitch, -100);
}

// The command climbs from 24/64 to 64/64 in equal steps of 1/64, one a tick, so it is still short
// at tick 39 and exact at tick 40. The speed trails behind it and must rise on every tick.
TEST_F(Control, BoostTakesTheCommandToFullSpeedIn40Ticks) {
    PlayerRecord& p = flight_fixture_player(SPEED_NORMAL);
    p.speed_demand = SPEED_BOOST;
    Fixed previous = p.speed;
    for (int n = 1; n <= 40; ++n) {
        tick();
        EXPECT_GT(p.speed, previous) << n;
        previous = p.speed;
        if (n == 39) {
            EXPECT_LT(p.speed_command, SPEED_BOOST);
        }
    }
    EXPECT_EQ(p.speed_command, SPEED_BOOST);
    // The speed closes a quarter of its gap to the command each tick, so it is still below full
    // speed when the command has arrived.
    const Fixed before = p.speed;
    tick();
    EXPECT_EQ(p.speed, (3 * before + SPEED_BOOST) >> 2);
}

TEST_F(Control, ADemandBetweenStepsLeavesTheCommandJustBelow) {
    PlayerRecord& p = flight_fixture_player(SPEED_NORMAL);
    // Half a step above the present command: a whole step would pass the demand, so none is taken
    // and the command does not creep up over the five ticks.
    p.speed_demand = SPEED_NORMAL + SPEED_COMMAND_STEP / 2;
    for (int n = 0; n < 5; ++n) {
        tick();
        EXPECT_EQ(p.speed_command, SPEED_NORMAL);
    }
}

TEST_F(Control, HeldFireShootsEverySeventhTick) {
    flight_fixture_player();
    control_counters[CONTROL_FIRE] = 1;
    const int32_t full = gauges[GAUGE_LASERS].current;
    // The clock runs from 1 to 21, with shots at 7, 14 and 21, each costing one unit of the gauge.
    for (int n = 0; n < 21; ++n) tick();
    EXPECT_EQ(full - gauges[GAUGE_LASERS].current, 3);
    EXPECT_EQ(player_record.last_laser_tick, 21);
}

TEST_F(Control, EmptyLasersKeepTheShotPending) {
    flight_fixture_player();
    gauges[GAUGE_LASERS].current = 0;
    control_counters[CONTROL_FIRE] = 1;
    // Eight ticks are more than the seven between shots, so the empty gauge is what holds the shot
    // back. The request stays set and is served on the first tick with energy, taking 5 to 4.
    for (int n = 0; n < 8; ++n) tick();
    EXPECT_TRUE(action_flags & ACTION_FIRE);
    gauges[GAUGE_LASERS].current = 5;
    tick();
    EXPECT_FALSE(action_flags & ACTION_FIRE);
    EXPECT_EQ(gauges[GAUGE_LASERS].current, 4);
}

TEST_F(Control, AMissileKeyRequestsOnceAndWaitsForTheReload) {
    PlayerRecord& p = flight_fixture_player();
    game_clock = 10;
    // Only the count of 1 is a new press. The launch at tick 11 sets the reload, and the higher
    // counts at ticks 12 to 14 must not move it.
    for (int32_t counter : {1, 2, 3, 4}) {  // held down
        control_counters[CONTROL_MISSILE] = counter;
        tick();
    }
    EXPECT_EQ(p.next_missile_tick, 11 + PLAYER_MISSILE_RELOAD);
    control_counters[CONTROL_MISSILE] = 1;  // pressed again before the reload
    tick();
    EXPECT_FALSE(action_flags & ACTION_MISSILE);
    EXPECT_EQ(p.next_missile_tick, 11 + PLAYER_MISSILE_RELOAD);
}

TEST_F(Control, AMissileKeyDuringTheReloadSoundsTheRefusalOnItsTick) {
    // A missile is requested at tick 11 (the reload is 120): a press up to
    // tick 131 is refused with sound 11 on the tick of the press, from 132
    // on it requests one. Holding the key sounds nothing more.
    struct Case {
        int32_t tick;  // of the press
        bool refused;
    };
    const Case cases[] = {{12, true}, {131, true}, {132, false}};
    EffectsHeard heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        PlayerRecord& p = flight_fixture_player();
        missile_stock = 10;  // a stock that sounds nothing of its own
        game_clock = 10;
        control_counters[CONTROL_MISSILE] = 1;
        tick();
        ASSERT_EQ(p.next_missile_tick, 11 + PLAYER_MISSILE_RELOAD);
        ASSERT_EQ(missile_stock, 9);
        // The key is let go before the clock jumps, so the next count of 1 stands for a second
        // press.
        control_counters[CONTROL_MISSILE] = -1;
        // One less than the wanted tick, because tick() advances the clock before it reads the
        // keys.
        game_clock = c.tick - 1;
        // Empties the list of sounds from the first launch, so that what is heard next belongs to
        // the second press.
        heard.take();
        control_counters[CONTROL_MISSILE] = 1;
        tick();
        EXPECT_EQ(heard.take(), c.refused ? std::vector<int>{11} : std::vector<int>{});
        EXPECT_EQ(missile_stock, c.refused ? 9 : 8);
        control_counters[CONTROL_MISSILE] = 2;  // held on
        tick();
        EXPECT_EQ(heard.take(), std::vector<int>{});
    }
    missile_stock = 0;
}

TEST_F(Control, TheEnginePitchFollowsTheSpeedInSteps) {
    // Frequency 18000 Hz + 300 for each 1/64 of speed above 23/64, at most
    // 40 steps; the speed is the one after this tick's step toward the
    // command.
    struct Case {
        Fixed speed, command;
        uint32_t hz;
    };
    // With a speed of 34/64 the pitch is 18000 + (34 - 23) * 300 = 21300. At 64/64 there would be
    // 41 steps, and the cap of 40 gives 30000.
    const Case cases[] = {
        {0, 0, 18000},
        {23 * 1024 + 1023, 23 * 1024 + 1023, 18000},  // 23.99/64: whole steps
        {SPEED_NORMAL, SPEED_NORMAL, 18300},          // 24/64
        {FIX_ONE / 2, FIX_ONE / 2, 20700},            // 32/64
        {SPEED_NORMAL, SPEED_BOOST, 21300},           // the speed moves to 34816 (34/64)
        {SPEED_BOOST, SPEED_BOOST, 30000},            // 64/64: at most 40 steps
    };
    EffectsHeard heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        PlayerRecord& p = flight_fixture_player(c.speed);
        // Demand and command are equal, so the command stands still and the speed alone can move
        // during the tick.
        p.speed_command = p.speed_demand = c.command;
        tick();
        uint32_t hz = 0;
        plat::sound_buffer_get_frequency(sound_slot_buffer(SOUND_SLOT_ENGINE), &hz);
        EXPECT_EQ(hz, c.hz);
    }
}

TEST_F(Control, TheReloadSaturatesInsteadOfWrapping) {
    PlayerRecord& p = flight_fixture_player();
    // 100 + INT32_MAX would wrap to a large negative tick, which a clock of 200 has long passed,
    // and the missile would be ready at once. Held at INT32_MAX, the reload still refuses it.
    p.missile_reload = INT32_MAX;
    game_clock = 100;
    control_counters[CONTROL_MISSILE] = 1;
    control_collect_flags();
    control_apply_flags();
    EXPECT_EQ(p.next_missile_tick, INT32_MAX);
    game_clock = 200;
    control_collect_flags();
    EXPECT_FALSE(action_flags & ACTION_MISSILE);
}

TEST_F(Control, RollKeysStartRollsInTerrainFlightOnly) {
    PlayerRecord& p = flight_fixture_player();
    p.pitch = 0;
    control_counters[CONTROL_ROLL_LEFT] = 1;
    tick();
    EXPECT_EQ(maneuver_kind, MANEUVER_ROLL_LEFT);
    // Clears the first roll, so that a manoeuvre seen after the next tick could only have come
    // from the rail flight.
    maneuver_reset();
    flight_mode = FLIGHT_RAIL;
    control_counters[CONTROL_ROLL_LEFT] = 1;
    control_counters[CONTROL_ROLL_RIGHT] = 1;
    tick();
    EXPECT_EQ(maneuver_kind, MANEUVER_NONE);
    EXPECT_EQ(action_flags & (ACTION_ROLL_LEFT | ACTION_ROLL_RIGHT), 0u);
}

TEST_F(Control, RunningOutOfThrustKillsThePlayer) {
    flight_fixture_player();
    gauges[GAUGE_THRUST].current = 0;
    tick();
    EXPECT_EQ(death_ticks, 1);
    EXPECT_EQ(maneuver_kind, MANEUVER_DEATH_TUMBLE);
}

TEST_F(Control, NothingHappensWithoutAPlayer) {
    // No player has been created here. Keys and stick are all active, yet no flag may be set and
    // the lasers stay at 400; the direct calls below must also cope with the absent player.
    control_counters[CONTROL_FIRE] = 1;
    control_counters[CONTROL_MISSILE] = 1;
    control_counters[CONTROL_ROLL_LEFT] = 1;
    control_axes.x = 255;
    tick();
    EXPECT_EQ(action_flags, 0u);
    EXPECT_EQ(maneuver_kind, MANEUVER_NONE);
    EXPECT_EQ(gauges[GAUGE_LASERS].current, 400);
    player_fly_frame();
    player_rail_frame();
    player_speed_and_progress();
    player_push({FIX_ONE, 0, 0});
    EXPECT_EQ(player_course_position(), 0);
}

}  // namespace
