// Sky billboards: up to eight images (planets, moons) placed at a
// direction on the sky sphere, drawn behind everything as squares turned
// with the camera's roll, optionally animated while they are drawn.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct ScreenQuad;
struct StreamRecord;

constexpr int MAX_SKY_BILLBOARDS = 8;
// Billboards at this depth (4.0) or nearer are not drawn.
constexpr Fixed SKY_BILLBOARD_MIN_DEPTH = 4 * FIX_ONE;

struct SkyBillboard {
    StreamRecord* record;  // the "Cbck" record, held (one use) while placed
    Vec3 direction;
    uint16_t accumulator;  // ticks drawn since the last frame change
    uint16_t period;       // ticks a frame, at least 1
    bool animated;
    int32_t frame_count;  // at most the record's "PDAT" items
    int32_t frame;        // 1-based
};

// Start-up: empties the table (the records it held are not given back:
// the resident list starts empty as well).
void skyobj_clear();
// Fills the next slot with a resident "Cbck" record; a ninth billboard,
// and a record that is not resident or holds no image, are ignored.
void skyobj_place(StreamRecord* record, Angle azimuth, Angle elevation);
// Draws every billboard that lies ahead; a billboard whose record has
// been freed since is dropped (its use given back) and not drawn.
void skyobj_draw(Angle yaw, Angle pitch, Angle roll);
// The square of half-side h (16.16) about a centre, turned by the roll:
// corners top-left, top-right, bottom-right, bottom-left.
void skyobj_quad(Fixed centre_x, Fixed centre_y, Fixed h, Angle roll, ScreenQuad* out);
// The half-side of an image 2^w pixels wide: 2^w in the 640-wide builds
// (drawn at twice its size), 2^w / 2 in the others.
Fixed skyobj_half_size(int32_t w);
// The slots and how many were placed.
const SkyBillboard* skyobj_slot(int i);
int skyobj_count();
