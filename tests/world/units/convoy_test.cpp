// The families together: a slot raider attacks the escort unit in its
// slot, frame after frame as the main loop runs them.
#include "tests/world/units/unit_fixture.h"
#include "world/units/escort.h"
#include "world/units/flyer.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr int32_t ESCORT = 14, RAIDER = 19;
constexpr int32_t ROUTE = 90;

class ConvoyTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        target_slots_clear();
        path(ROUTE, {{ONE, 0, 20 * ONE}});
    }
};

TEST_F(ConvoyTest, TheRaiderAlternatesShotsAtThePlayerAndTheConvoyAndWearsItDown) {
    // hit points, speed, vertical speed, h, sunk, interval, wait, AnimDef, slot.
    auto* convoy = spawn<EscortUnit>(
        def(ESCORT, -12 * ONE, -14 * ONE, {400, 64 * ONE / 500, 64 * ONE / 256, 0, -ONE / 16, 100, 0, 4, 0, 0}),
        {{"Caph", ROUTE}}, MODEL_ANIMATED);
    // gain, speed, shot travel, period, hit points, -, -, aim, slot.
    auto* raider = spawn<SlotRaider>(
        def(RAIDER, -11 * ONE, -12 * ONE, {64 * ONE / 32, 64 * ONE / 80, 5 * ONE / 2, 20, 60, 0, 0, 1, 0}),
        {{"Cobj", MODEL_SHOT}}, MODEL_FIGHTER);
    ASSERT_NE(convoy, nullptr);
    ASSERT_NE(raider, nullptr);
    player_position = Vec3{-12 * ONE, ONE / 8, -13 * ONE};
    view_forward = Vec3{0, 0, ONE};
    int modes_seen[4] = {};
    for (int k = 0; k < 600; ++k) {
        frame(2);
        // The viewer is the player here.
        for (Actor* a : {&convoy->actor, &raider->flyer.actor}) {
            a->instance.distance = vec3_distance_xz_fast(player_position, a->instance.object_to_world.position);
        }
        modes_seen[raider->flyer.mode] += 1;
    }
    EXPECT_GT(modes_seen[FLYER_AT_SLOT], 0);
    EXPECT_GT(modes_seen[FLYER_HUNTING], 0);
    EXPECT_LT(convoy->actor.hit_points, 400);  // its shots reached the convoy
}

}  // namespace
