// The tunnel of a rail-flight frame, drawn far to near: 26 to 28 sections
// of the path projected by the phase tables (every near section, then
// every second, fourth and eighth one farther out), wall segments between
// them with coarser texture letters farther away, a fog-coloured cap over
// the far end, the stars through an opening, and the path objects handed
// out between the segments. Inside canvas_open ... canvas_close; nothing is
// allocated per frame.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "render/image/cel.h"

constexpr int TUNNEL_PHASES = 8;
constexpr int TUNNEL_PHASE_ROW = 18;  // near count, phase, sparse offsets, -1
constexpr int TUNNEL_LIST_ROW = 28;   // draw-list words, 0 ended
constexpr int TUNNEL_LETTER_KIND = 10;
// Segments that start this far past the base or nearer to a fully open end show the stars.
constexpr int32_t TUNNEL_OPEN_NEAR_SECTIONS = 12;
constexpr int32_t TUNNEL_FOG_SECTIONS = 40;
constexpr int32_t TUNNEL_FADE_SECTIONS = 32;
constexpr int32_t TUNNEL_STARS_SECTIONS = 72;
// The tunnel ends while the path has no more than this many sections past the base.
constexpr int32_t TUNNEL_END_SECTIONS = 81;
constexpr Angle TUNNEL_SKY_PITCH = -800;

// The fixed tables, written once: per phase, its row (near count, the
// phase itself, the sparse offsets from the aligned base, -1) and its draw
// list (g << 8 | kind << 4 | strip, far to near, 0 ended).
extern const int8_t TUNNEL_PHASE_TABLE[TUNNEL_PHASES][TUNNEL_PHASE_ROW];
extern const uint32_t TUNNEL_DRAW_LISTS[TUNNEL_PHASES][TUNNEL_LIST_ROW];
// Sections per segment by letter, and a sixth entry the "polish" option sets.
int32_t tunnel_step(int letter);
void path_set_polish(int32_t value);
int32_t path_polish();

// The whole tunnel frame. Nothing without a path or buffers.
void path_draw();
// The walls that pass the camera are never drawn, so the tunnel leaves
// the view's corners as they were; rail flight fills the view first with
// this: the colour the frame's cap has (whether or not its ring is in
// view), under the frame's flash. Black without a path.
uint16_t tunnel_fill_colour();
// That fill: a display fill of the 3-D view, made outside the canvas lock.
void path_fill_view();
// Projects the sections of the phase of draw base b into the working
// buffers; answers the phase and how many sections it projected.
int path_transform_sections(int32_t base, int* count);
// The absolute section of transformed slot i of the last transform
// (-1: none, past the path).
int32_t tunnel_transformed_section(int i);
// The eight walls between two projected rings (F far, N near: 9 points
// each, the centre first), letter 0..4, four set numbers, strip.
void path_draw_walls(const Vec3* far_ring, const Vec3* near_ring, const uint8_t* far_codes, const uint8_t* near_codes,
                     int letter, uint32_t sets, int32_t strip);
void path_draw_end_cap(const Vec3* ring, const uint8_t* codes, int32_t far, int32_t base, bool open);
// The colour of the cap with the far section d sections past the base.
uint16_t tunnel_cap_colour(int32_t sections_beyond, int gray);
