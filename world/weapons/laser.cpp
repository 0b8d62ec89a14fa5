// Laser bolts: firing, ageing, the hit test and the bolts' end.
#include "world/weapons/laser.h"

#include <cstdint>

#include "engine/build/build_settings.h"
#include "engine/maths/wrap.h"
#include "engine/sound/sound.h"
#include "render/image/cel.h"
#include "world/cockpit/hud.h"
#include "world/weapons/gun_target.h"

const LaserBoltOffset LASER_BOLT_OFFSETS[LASER_BOLT_AGES] = {
    {128 * FIX_ONE, 256 * FIX_ONE, 96 * FIX_ONE},
    {128 * FIX_ONE, 256 * FIX_ONE, 96 * FIX_ONE},
    {64 * FIX_ONE, 130 * FIX_ONE, 48 * FIX_ONE},
    {32 * FIX_ONE, 66 * FIX_ONE, 24 * FIX_ONE},
    {16 * FIX_ONE, 34 * FIX_ONE, 12 * FIX_ONE},
    {8 * FIX_ONE, 18 * FIX_ONE, 6 * FIX_ONE},
    {4 * FIX_ONE, 10 * FIX_ONE, 2 * FIX_ONE},
    {2 * FIX_ONE, 6 * FIX_ONE, 0},
    {0, 4 * FIX_ONE, 0},
};

int32_t laser_bolt_age[LASER_BOLTS] = {LASER_BOLT_IDLE, LASER_BOLT_IDLE};
uint8_t laser_gun_side = 1;

void lasers_reset() {
    laser_bolt_age[LASER_BOLT_LEFT] = laser_bolt_age[LASER_BOLT_RIGHT] = LASER_BOLT_IDLE;
    laser_gun_side = 1;
}

void hud_fire_laser() {
    laser_bolt_age[laser_gun_side == 1 ? LASER_BOLT_LEFT : LASER_BOLT_RIGHT] = 0;
    sound_play_laser();
    laser_gun_side = laser_gun_side == 1 ? 0 : 1;
}

// Several ticks can pass between two frames, so ages may run past the
// frame count before the frame ends the bolt; they stop at the top of the
// range rather than wrap.
void hud_advance_bolts() {
    for (int32_t& age : laser_bolt_age) {
        if (age >= 0 && age < INT32_MAX) age += 1;
    }
}

bool hud_test_bolt_hit(Fixed d) {
    bool used = false;
    for (int side : {LASER_BOLT_RIGHT, LASER_BOLT_LEFT}) {
        int32_t& age = laser_bolt_age[side];
        if (age > 0 && int64_t{age} * LASER_BOLT_REACH > d) {
            age = LASER_BOLT_IDLE;
            used = true;
        }
    }
    return used;
}

int32_t laser_bolt_end_age(int32_t frame_count) {
    if (frame_count <= 0) return LASER_BOLT_AGES;
    return frame_count < LASER_BOLT_AGES ? frame_count : LASER_BOLT_AGES;
}

void hud_end_bolts(int32_t frame_count) {
    const int32_t end = laser_bolt_end_age(frame_count);
    for (int32_t& age : laser_bolt_age) {
        if (age >= end) age = LASER_BOLT_IDLE;
    }
}

namespace {

constexpr int NARROW_SCREEN_WIDTH = 320;  // the 320-wide programs halve the offsets

// A bolt drawn as the laser image's sprite of its age: sub-image 0 for the
// left bolt, 1 for the right one. No sprite for that age (no laser image,
// or one with fewer frames): nothing is drawn.
void draw_bolt(int side, const CockpitLayout& layout, int shift) {
    const int32_t age = laser_bolt_age[side];
    if (age < 0 || age >= LASER_BOLT_AGES) return;
    const SpriteView* frame = hud_laser_frame(age, side == LASER_BOLT_LEFT ? 0 : 1);
    if (frame == nullptr) return;
    const LaserBoltOffset& at = LASER_BOLT_OFFSETS[age];
    CelControlBlock cel = laser_image.cel;
    cel.sprite = const_cast<SpriteView*>(frame);
    cel.x = side == LASER_BOLT_LEFT ? wrap_sub(layout.aim_x, at.left_x >> shift)
                                    : wrap_add(layout.aim_x, at.right_x >> shift);
    cel.y = wrap_add(layout.aim_y, at.y >> shift);
    canvas_draw_sprite(&cel);
}

}  // namespace

void hud_draw_bolts() {
    hud_end_bolts(laser_image.frame_count);
    const CockpitLayout layout = cockpit_layout();
    const int shift = build->screen_width <= NARROW_SCREEN_WIDTH ? 1 : 0;
    draw_bolt(LASER_BOLT_LEFT, layout, shift);
    draw_bolt(LASER_BOLT_RIGHT, layout, shift);
    if (crosshair_image.record == nullptr) return;
    crosshair_image.sprite.current_frame = gun_target_lock_indicator() ? 1 : 0;
    canvas_draw_sprite(&crosshair_image.cel);
}
