// What the unit families share: the def's fixed fields, the radar rule,
// the height above the ground and the animation set-up by model.
#include "world/units/unit.h"

#include <climits>

#include "tests/world/units/unit_fixture.h"

namespace {

// Checks the helpers that moving units share, each against an actor or definition built inside the
// test. Definition words go through actor_def_bytes and actordef_load before a helper reads them,
// so the tests depend on the byte layout as well as on the arithmetic. Expected heights come from
// terrain_height on the fixture's map, not from fixed numbers.
class UnitShared : public UnitTest {
protected:
    // A plain actor to try the shared pieces on.
    Actor* actor(int32_t model = MODEL_FIGHTER) { return spawn<Actor>(def(1, 0, 0, {}), {}, model); }
};

TEST_F(UnitShared, TheRadarFlagFollowsTheColour) {
    const struct {
        int32_t colour;
        bool on_radar;
    } cases[] = {{0, false}, {0x7C00, true}, {1, true}, {0x10000, false}};  // only the low 16 bits count
    for (const auto& c : cases) {
        Actor* a = actor();
        // Set beforehand, so a colour of 0 has to clear the flag and not merely leave it unset.
        // 0x10000 clears it too, since its low 16 bits are 0.
        a->head.flags |= OBJ_FLAG_ON_RADAR;
        DefWords d = def(1, 0, 0, {});
        d.radar = c.colour;
        ActorDef view{};
        const Bytes bytes = actor_def_bytes(d);
        ASSERT_TRUE(actordef_load(&view, bytes.data(), static_cast<uint32_t>(bytes.size()), ACTOR_DEF_BYTES));
        unit_set_radar(a, &view);
        EXPECT_EQ(a->radar_colour, static_cast<uint16_t>(c.colour)) << c.colour;
        EXPECT_EQ((a->head.flags & OBJ_FLAG_ON_RADAR) != 0, c.on_radar) << c.colour;
    }
}

TEST_F(UnitShared, HeightIsTheTerrainsPlusHAndStandingOnlyAtZero) {
    Actor* a = actor();
    for (Fixed h : {0, ONE / 8, -ONE / 8, 3 * ONE}) {
        Vec3 p{3 * ONE + ONE / 3, 99 * ONE, -2 * ONE};
        const Fixed ground = terrain_height(p);
        // Above zero, so a result that left out the terrain could not pass.
        ASSERT_GT(ground, 0);
        unit_set_height(&p, h);
        EXPECT_EQ(p.y, ground + h) << h;
        Vec3 normal{};
        // Same x and z as p but another starting y: both must end at ground + h, so the old y has
        // no influence.
        Vec3 q{3 * ONE + ONE / 3, 0, -2 * ONE};
        unit_set_height_normal(&q, h, &normal);
        EXPECT_EQ(q.y, ground + h) << h;
        EXPECT_LT(normal.y, ONE);  // the ground slopes here
        // The same actor goes through every height. The first, 0, sets the flag and the next, ONE
        // / 8, must clear it again.
        unit_set_ground_standing(a, h);
        EXPECT_EQ((a->flags2 & ACTOR_GROUND_STANDING) != 0, h == 0) << h;
    }
}

TEST_F(UnitShared, DefWordsAndSums) {
    // The four extra words lie at 0x3c, 0x40, 0x44 and 0x48, which are the offsets read below.
    DefWords d = def(1, 5 * ONE, -7 * ONE, {0x7FFFFFFF, 0x40, -64, 3 * ONE});
    d.position.y = ONE / 2;
    d.flags = static_cast<int32_t>(ACTOR_DEF_FLAG_ANIM_FROM_START);
    const Bytes bytes = actor_def_bytes(d);
    ActorDef view{};
    ASSERT_TRUE(actordef_load(&view, bytes.data(), static_cast<uint32_t>(bytes.size()), ACTOR_DEF_BYTES));
    const Vec3 start = unit_start_position(&view);
    EXPECT_EQ(start.x, 5 * ONE);
    EXPECT_EQ(start.y, ONE / 2);
    EXPECT_EQ(start.z, -7 * ONE);
    EXPECT_TRUE(unit_anim_from_start(&view));
    EXPECT_EQ(unit_def_range(&view, 0x3c), INT32_MAX);  // saturates instead of wrapping
    // A range is the stored word plus ONE: 3 * ONE gives 4 * ONE, and a missing word gives ONE.
    EXPECT_EQ(unit_def_range(&view, 0x48), 4 * ONE);
    EXPECT_EQ(unit_def_range(&view, 0x200), ONE);  // a word past the copy reads 0
    // Speeds are stored times 64, so 0x40 reads as 1 and -64 as -1.
    EXPECT_EQ(actordef_speed(&view, 0x40), 1);
    EXPECT_EQ(actordef_speed(&view, 0x44), -1);
    // Speed times ticks, held at the 32-bit limit.
    EXPECT_EQ(unit_step(INT32_MAX / 2, 12), INT32_MAX);
    EXPECT_EQ(unit_step(-ONE, 12), -12 * ONE);
    // No spawn or no definition reads all zeros.
    EXPECT_EQ(actordef_word(unit_def(nullptr), 0x3c), 0);
    const SpawnRecord empty{};
    EXPECT_EQ(unit_start_position(unit_def(&empty)).x, 0);
}

TEST_F(UnitShared, HeadingsFollowTheAngle) {
    const Vec3 north = unit_heading(0);
    EXPECT_EQ(north.x, 0);
    EXPECT_EQ(north.z, ONE);
    // A full turn is 4096, so 5120 wraps to 1024, a quarter turn.
    const Vec3 east = unit_heading(1024 + 4096);  // only the low 12 bits count
    EXPECT_EQ(east.x, ONE);
    EXPECT_EQ(east.y, 0);
    EXPECT_EQ(unit_heading(-1024).x, -ONE);
}

TEST_F(UnitShared, OnlyAnAnimatedModelGetsASequence) {
    FrameSequence s{};
    // A stale frame, which the set-up must reset even for a model without animation.
    s.frame = 5;
    Actor* still = actor(MODEL_FIGHTER);
    unit_anim_init(still, AnimDef{4, 0}, &s, false);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(unit_frame_count(still), 0);

    Actor* turning = actor(MODEL_ANIMATED);
    const int32_t frames = unit_frame_count(turning);
    ASSERT_GT(frames, 1);
    unit_anim_init(turning, AnimDef{4, 0}, &s, true);
    EXPECT_EQ(s.count, frames);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.step, 1);
    // Reuses s, so the step of 1 left by the forward set-up must become 0. The period of -4 is
    // stored as 4.
    unit_anim_init_reverse(turning, AnimDef{-4, 0}, &s);
    EXPECT_EQ(s.mode, ANIM_STOP_AT_END);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.step, 0);
    EXPECT_EQ(s.end, frames - 1);
    EXPECT_EQ(s.period, 4);
}

TEST_F(UnitShared, AGunWithoutAProjectileFiresNothing) {
    Actor* a = actor();
    GunTimer gun{};
    unit_gun_init(&gun, unit_def(nullptr), 0x3c, AIM_HOMING, nullptr, 5);
    EXPECT_EQ(gun.projectile, nullptr);
    EXPECT_EQ(unit_fire_at_player(a, &gun), SHOT_NONE);
    EXPECT_EQ(unit_fire_along(a, Vec3{0, 0, ONE}, &gun), SHOT_NONE);
    EXPECT_EQ(unit_fire_at_slot(a, 0, &gun), SHOT_NONE);
}

}  // namespace
