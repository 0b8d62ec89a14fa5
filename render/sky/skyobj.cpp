/*
 * Keeps a table of sky images, each slot holding one use of its record, and draws them. Placing
 * fills slots in order; drawing gathers the live ones into packed arrays, projects them in one
 * batch, then animates and draws those far enough ahead. A dropped slot keeps its place with a
 * null record, and the count does not shrink until the table is cleared.
 */
#include "render/sky/skyobj.h"

#include <algorithm>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/maths/points.h"
#include "engine/maths/vec2.h"
#include "engine/maths/wrap.h"
#include "engine/stream/resident.h"
#include "render/frame/render_frame.h"
#include "render/image/backdrop.h"
#include "render/image/cel.h"
#include "render/image/image.h"
#include "render/image/payload.h"
#include "render/sky/sky.h"

namespace {

constexpr int32_t PERIOD_MAX = 0xFFFF;
constexpr int32_t FRAME_COUNT_MAX = 0x7FFF;
constexpr int32_t ACCUMULATOR_MASK = 0xFFFF;
constexpr int WIDE_FOCAL_LENGTH = 320;
constexpr int32_t CEL_MAX_LOG_SIDE = 9;

SkyBillboard slots[MAX_SKY_BILLBOARDS];
int count = 0;
Vec3 directions[MAX_SKY_BILLBOARDS];
Vec3 screen[MAX_SKY_BILLBOARDS];

// The record is gone from the resident list (expired or freed while this
// table held it), or its image was dropped.
bool billboard_lost(const SkyBillboard& b) {
    return (b.record->list_flags & RECORD_RESIDENT) == 0 || backdrop_cel(b.record) == nullptr;
}

void drop(SkyBillboard* b) {
    resident_record_release(b->record);
    b->record = nullptr;
}

// Steps the animation by the frame's ticks; the cel shows the new frame's
// pixels when the frame changed.
void animate(SkyBillboard* b, CelControlBlock* cel) {
    int32_t accumulator = (b->accumulator + render_frame.ticks) & ACCUMULATOR_MASK;
    // Subtracting 1 leaves a remainder of 1 to period, so a frame changes only once its period is
    // exceeded. With period 4, 9 ticks make 2 steps and leave 1, while 8 make 1 step and leave 4.
    const int32_t steps = accumulator > b->period ? (accumulator - 1) / b->period : 0;
    if (steps == 0) {
        b->accumulator = static_cast<uint16_t>(accumulator);
        return;
    }
    accumulator -= steps * b->period;
    b->accumulator = static_cast<uint16_t>(accumulator);
    // The 1-based frame is made 0-based for the modulo: frame 3 of 4 plus 2 steps gives 4 % 4 + 1
    // = 1. The 64-bit sum cannot overflow.
    b->frame = static_cast<int32_t>((b->frame - 1 + int64_t{steps}) % b->frame_count) + 1;
    uint32_t bytes = 0;
    const uint8_t* pixels = chunk_find_nth(b->record->payload, b->record->payload_length, TAG_PDAT, b->frame, &bytes);
    // The cel keeps its previous pixels when the item is not found, though the frame number has
    // already moved on.
    if (pixels == nullptr) return;
    cel->pixels = pixels;
    cel->pixel_bytes = bytes;
}

void draw_one(SkyBillboard* b, const Vec3& centre_point, Angle roll) {
    auto* cel = const_cast<CelControlBlock*>(backdrop_cel(b->record));
    if (b->animated) animate(b, cel);
    ScreenQuad quad;
    // Projected y is subtracted from the centre because screen rows grow downwards.
    skyobj_quad(wrap_add(centre_point.x, sky_centre_x()), wrap_sub(sky_centre_y(), centre_point.y),
                skyobj_half_size(cel->width), roll, &quad);
    cel_draw(cel, &quad);
}

}  // namespace

void skyobj_quad(Fixed cx, Fixed cy, Fixed h, Angle roll, ScreenQuad* out) {
    // One rotated vector r serves all four corners, the other half-side being r turned a quarter,
    // (-r.y, r.x). At roll 0, r is (h, 0) and the first corner is (cx - h, cy - h).
    Vec2 r{h, 0};
    vec2_rotate(roll, &r);
    *out = {{{cx - r.x + r.y, cy - r.x - r.y},
             {cx + r.x + r.y, cy - r.x + r.y},
             {cx + r.x - r.y, cy + r.x + r.y},
             {cx - r.x - r.y, cy + r.x - r.y}}};
}

Fixed skyobj_half_size(int32_t w) {
    // The clamp keeps the shift within 32 bits; w = 6 gives a half-side of 64 or 32 pixels.
    w = std::clamp(w, 0, CEL_MAX_LOG_SIDE);
    return build->focal_length >= WIDE_FOCAL_LENGTH ? FIX_ONE << w : (FIX_ONE << w) / 2;
}

void skyobj_clear() {
    for (SkyBillboard& b : slots) b = SkyBillboard{};
    count = 0;
}

void skyobj_place(StreamRecord* record, Angle azimuth, Angle elevation) {
    if (record == nullptr || count >= MAX_SKY_BILLBOARDS) return;
    // One use of our own, so the record stays in memory while placed.
    StreamRecord* held = resident_list_acquire(record->tag, record->parameter);
    // The lookup goes by tag and parameter, so it may yield a different record from the one
    // passed. That use is given back and no slot is taken.
    if (held != record || backdrop_cel(record) == nullptr) {
        resident_record_release(held);
        return;
    }
    SkyBillboard& b = slots[count];
    b = SkyBillboard{};
    b.record = record;
    sky_direction(azimuth, elevation, &b.direction);
    int32_t frames = 0, period = 0;
    image_find_frame(record->payload, record->payload_length, 1, nullptr, &frames, &period);
    // Capping at the images actually counted keeps the frame number within the payload. With zero
    // frames the billboard stays still, so the modulo in animate never divides by zero.
    frames = std::min({frames, image_count_frames(record->payload, record->payload_length), FRAME_COUNT_MAX});
    if (frames > 0) {
        b.animated = true;
        b.frame_count = frames;
        b.frame = 1;
        b.period = static_cast<uint16_t>(std::clamp(period, 1, PERIOD_MAX));
    }
    ++count;
}

void skyobj_draw(Angle yaw, Angle pitch, Angle roll) {
    if (count == 0 || canvas_pixels == nullptr) return;
    int live = 0;
    SkyBillboard* drawn[MAX_SKY_BILLBOARDS];
    for (int i = 0; i < count; ++i) {
        SkyBillboard& b = slots[i];
        if (b.record == nullptr) continue;
        if (billboard_lost(b)) {
            drop(&b);
            continue;
        }
        // Directions and slot pointers are packed with the same index, so screen[i] belongs to
        // drawn[i] after projection even when slots were skipped.
        directions[live] = b.direction;
        drawn[live++] = &b;
    }
    if (live == 0) return;
    Mat33 m;
    sky_view_matrix(yaw, pitch, roll, &m);
    points_project({screen, directions, m, sky_focal_length(), live});
    for (int i = 0; i < live; ++i) {
        // Animation runs inside draw_one, so a billboard too near or behind gathers no ticks.
        if (screen[i].z > SKY_BILLBOARD_MIN_DEPTH) draw_one(drawn[i], screen[i], roll);
    }
}

// A dropped slot is still returned, with a null record.
const SkyBillboard* skyobj_slot(int i) { return i >= 0 && i < count ? &slots[i] : nullptr; }

int skyobj_count() { return count; }
