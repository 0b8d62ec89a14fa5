// The hover craft: the raider's n + 2 runs (and no fire while approaching
// or returning), its opening without animation; the chaser's leash, its
// shortened period and its height above the ground.
#include "world/units/hover.h"

#include "tests/world/units/unit_fixture.h"
#include "world/units/unit.h"

namespace {

// Type numbers put in the def; both craft are placed at the same home, (-12, -12), which the tests
// use as the origin for the raider's flight and the chaser's leash.
constexpr int32_t RAIDER = 36, CHASER = 47;
constexpr Fixed HOME_X = -12 * ONE, HOME_Z = -12 * ONE;

class HoverTest : public UnitTest {
protected:
    // hit points, h, -, -, GunDef, open time, fire duration, repeats, attack distance.
    HoverRaider* raider(int32_t repeats, int32_t model = MODEL_ANIMATED) {
        // The GunDef takes four words here, the last being the period: 10 ticks. After it, 16 is
        // the open time, 30 the fire duration and 2.0 the attack distance.
        std::vector<int32_t> tail = {9, ONE / 4, 0, 0, 30 * ONE, 0x20000, 30 * ONE, 10, 16, 30, repeats, 2 * ONE};
        return spawn<HoverRaider>(def(RAIDER, HOME_X, HOME_Z, tail), {{"Cobj", MODEL_SHOT}}, model);
    }
    // acceleration, speed, hit points, upright, h, leash, GunDef, damage, aim.
    HoverChaser* chaser(Fixed h = 0, Fixed leash = 4 * ONE, int32_t period = 21) {
        // The acceleration and speed words are scaled by 64, so they stand for 1/16 and 1/32. The
        // 1 after the hit points keeps the craft upright whatever the slope.
        std::vector<int32_t> tail = {64 * ONE / 16, 64 * ONE / 32, 6,       1,      h, leash,
                                     5 * ONE,       0x20000,       4 * ONE, period, 7, 1};
        return spawn<HoverChaser>(def(CHASER, HOME_X, HOME_Z, tail), {{"Cobj", MODEL_SHOT}}, MODEL_TANK);
    }

    // Flies the raider with the player standing 5.0 from home (so it
    // comes within its attack distance); counts runs and shots by state.
    struct Runs {
        int runs = 0;
        // Closing counts as allowed too, since a shot on the tick that ends the firing is seen
        // only once the state has moved on.
        int shots_outside_firing = 0;
        bool removed = false;
    };
    // Sends updates of 2 ticks until the raider is gone or the limit is reached. If it never
    // leaves, removed stays false and the caller's check fails instead of the loop hanging.
    Runs fly(HoverRaider* h, int limit = 20000) {
        Runs out;
        // Kept aside because the raider's own id reads 0 after removal, while shots are still
        // counted by this one.
        const uint32_t id = h->actor.head.id;
        player_position = Vec3{HOME_X, ONE / 4, HOME_Z + 5 * ONE};
        view_forward = Vec3{0, 0, ONE};
        int32_t last = h->state;
        for (int k = 0; k < limit; ++k) {
            const int shots = shots_of(id);
            // The distance is written by hand before each update, so the raider acts on how far
            // the player is from where it stands now.
            h->actor.instance.distance = vec3_distance_xz_fast(player_position, h->position);
            obj_send(&h->actor.head, OBJ_MSG_UPDATE, 2);
            // An id of 0 is the sign of removal; the loop ends before any other field of the
            // raider is read.
            if (h->actor.head.id == 0) {
                out.removed = true;
                break;
            }
            if (shots_of(id) > shots && h->state != HOVER_FIRING && h->state != HOVER_CLOSING) {
                ++out.shots_outside_firing;
            }
            // Only the change into opening counts, so an opening that lasts many updates is still
            // one run.
            if (h->state == HOVER_OPENING && last != HOVER_OPENING) ++out.runs;
            last = h->state;
            frame(0);
        }
        return out;
    }
};

TEST_F(HoverTest, ARaiderMakesNPlusTwoRunsThenLeaves) {
    const struct {
        int32_t repeats;
        // Runs are repeats + 2: -1 still gives one run, 0 gives two and 2 gives four.
        int runs;
    } cases[] = {{-1, 1}, {0, 2}, {2, 4}};
    for (const auto& c : cases) {
        HoverRaider* h = raider(c.repeats);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->ticks_per_frame, 4);  // 16 ticks over 4 frames
        const Runs r = fly(h);
        EXPECT_TRUE(r.removed) << c.repeats;
        EXPECT_EQ(r.runs, c.runs) << c.repeats;
        EXPECT_EQ(r.shots_outside_firing, 0) << c.repeats;
    }
}

// Forces the opening state to skip the flight. With the player placed on the raider, the firing
// that follows has a target in reach.
TEST_F(HoverTest, ARaiderOpensToItsLastFrameAndFires) {
    HoverRaider* h = raider(0);
    h->state = HOVER_OPENING;
    int frames_seen = 0;
    // The opening should need about 16 ticks; the cap of 100 ends the loop if the state never
    // changes.
    while (h->state == HOVER_OPENING && frames_seen < 100) {
        obj_send(&h->actor.head, OBJ_MSG_UPDATE, 1);
        ++frames_seen;
        EXPECT_EQ(h->actor.instance.frame, h->frame);
    }
    EXPECT_EQ(h->state, HOVER_FIRING);
    EXPECT_EQ(h->frame, h->frame_count - 1);
    // The timer already holds the whole fire duration on the update that enters firing.
    EXPECT_EQ(h->state_timer, 30);
    player_position = h->position;
    // 40 ticks outlast the 30 of firing but not the closing animation. At a period of 10 at least
    // two shots fit in.
    for (int k = 0; k < 40; ++k) obj_send(&h->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(h->state, HOVER_CLOSING);
    EXPECT_GE(shots_of(h->actor.head.id), 2);
}

TEST_F(HoverTest, WithoutAnimationTheRaiderSkipsOpeningAndClosingAtFrameZero) {
    HoverRaider* h = raider(0, MODEL_TANK);
    EXPECT_EQ(h->frame_count, 0);
    EXPECT_EQ(h->ticks_per_frame, UNIT_NEVER);
    // With no frames to step through, a single tick must be enough to leave opening, and the same
    // for closing below.
    h->state = HOVER_OPENING;
    obj_send(&h->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(h->state, HOVER_FIRING);
    EXPECT_EQ(h->frame, 0);
    h->state = HOVER_CLOSING;
    // The timer is cleared so that closing is due to end on the very next update.
    h->state_timer = 0;
    obj_send(&h->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(h->state, HOVER_RETURNING);
    EXPECT_EQ(h->frame, 0);
}

TEST_F(HoverTest, ItHoversAtItsHeight) {
    HoverRaider* h = raider(0);
    EXPECT_EQ(h->position.y, ONE / 4);
    EXPECT_EQ(h->actor.flags2 & ACTOR_GROUND_STANDING, 0u);  // not even at h 0: the raider never stands
    for (int k = 0; k < 50; ++k) obj_send(&h->actor.head, OBJ_MSG_UPDATE, 2);
    // The height is compared with the ground under its present position, because the raider may
    // have flown away from home.
    EXPECT_EQ(h->position.y, terrain_height(h->position) + ONE / 4);
}

// Both halves start the craft facing away from where it should go, so the sign of heading.x tells
// which target it chose.
TEST_F(HoverTest, AChaserBeyondItsLeashTurnsForHomeWithThePlayerNear) {
    HoverChaser* c = chaser();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->actor.flags2 & ACTOR_GROUND_STANDING, 0u);  // h 0
    EXPECT_EQ(chaser(ONE / 8)->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    // Past the leash along +x, heading on along +x, the player just ahead.
    c->position = Vec3{HOME_X + 5 * ONE, 0, HOME_Z};
    // At 5.0 out the leash of 4.0 is passed. Home lies towards -x and the player towards +x, so a
    // heading below 0 can only mean it gave up the chase.
    c->heading = Vec3{ONE, 0, 0};
    c->velocity = Vec3{0, 0, 0};
    player_position = Vec3{HOME_X + 6 * ONE, 0, HOME_Z};
    for (int k = 0; k < 60; ++k) obj_send(&c->actor.head, OBJ_MSG_UPDATE, 2);
    EXPECT_LT(c->heading.x, 0);
    // Within the leash it chases the player.
    HoverChaser* d = chaser();
    d->heading = Vec3{-ONE, 0, 0};
    // The player is 3.0 from home, inside the leash, and behind the craft's starting heading.
    player_position = Vec3{HOME_X + 3 * ONE, 0, HOME_Z};
    for (int k = 0; k < 60; ++k) obj_send(&d->actor.head, OBJ_MSG_UPDATE, 2);
    EXPECT_GT(d->heading.x, 0);
}

TEST_F(HoverTest, AHitShortensTheChasersPeriodOnlyAboveTwenty) {
    // A hit takes off a quarter, rounded down: 21 - 5 = 16 and 100 - 25 = 75. At 20 the period is
    // left alone.
    const struct { int32_t before, after; } cases[] = {{21, 16}, {20, 20}, {100, 75}};
    for (const auto& c : cases) {
        HoverChaser* h = chaser(0, 4 * ONE, c.before);
        // One point of damage out of 6, so the chaser survives to have its period read.
        obj_send(&h->actor.head, OBJ_MSG_DAMAGE, 1);
        EXPECT_EQ(h->gun.period, c.after) << c.before;
    }
    // Its next firing tick sets the period back to 100..163.
    HoverChaser* h = chaser(0, 4 * ONE, 21);
    player_position = Vec3{HOME_X, 0, HOME_Z + ONE};
    // 30 single ticks are more than the period of 21, so a firing tick falls within them, and the
    // new period of at least 100 leaves no time for another.
    for (int k = 0; k < 30; ++k) {
        h->actor.instance.distance = ONE;
        obj_send(&h->actor.head, OBJ_MSG_UPDATE, 1);
    }
    EXPECT_GE(h->gun.period, 100);
    EXPECT_LE(h->gun.period, 163);
    // The shortened and redrawn period leaves the damage from the def untouched.
    EXPECT_EQ(h->gun.damage, 7);
}

TEST_F(HoverTest, AChaserFollowsTheGroundsSlope) {
    // Here the upright word is 0, so the craft tilts with the ground. The leash of 40.0 keeps the
    // homeward turn out of this test.
    std::vector<int32_t> tail = {64 * ONE / 16, 64 * ONE / 32, 6,       0,  ONE / 8, 40 * ONE,
                                 5 * ONE,       0x20000,       4 * ONE, 30, 7,       1};
    auto* c = spawn<HoverChaser>(def(CHASER, 2 * ONE, 2 * ONE, tail), {{"Cobj", MODEL_SHOT}}, MODEL_TANK);
    for (int k = 0; k < 10; ++k) obj_send(&c->actor.head, OBJ_MSG_UPDATE, 1);
    EXPECT_EQ(c->position.y, terrain_height(c->position) + ONE / 8);
    // An up vector with y below 1.0 is tilted; its length must stay 1.0 to within 4 units of
    // 1/65536, or the model would be scaled.
    EXPECT_LT(c->up.y, ONE);
    EXPECT_NEAR(vec3_length_exact(c->up), ONE, 4);
    // Row 1 of the matrix is the up vector, so what is drawn leans exactly as the craft does.
    EXPECT_EQ(c->actor.instance.object_to_world.row[1].y, c->up.y);
}

}  // namespace
