// The drawing state every test world, fuzz target and benchmark starts
// from, in one place, so that a new start-up step of the renderer goes in
// here once. Plain functions, no test framework: the benchmarks and fuzz
// targets link this file on its own.
#pragma once

#include <cstdint>
#include <vector>

// The view's part, over whatever arena the caller set up: no wide texture
// copies, the frame's values at their start (the default gray, no flash,
// fog level 0), the shade tables for the current build and display format,
// and one current camera at the origin looking along +z.
void render_view_reset();

// The view's tear-down: the resident records freed (the retired ones
// dropped), then no wide texture copies and the frame's values and the fog
// level back at their start. The records go first so that each gives its
// copies back through its own release.
void render_view_teardown();

// From a fresh start: build row `build_index`, an empty arena and an empty
// resident list, then render_view_reset.
void render_world_reset(int build_index = 0);
// Its tear-down: render_view_teardown, then build row 0.
void render_world_teardown();

// render_world_reset but for the frame's values and the shade tables, which
// stay as they are: for a harness that starts again on every input and
// builds the tables (the costly part) once.
void render_world_restart(int build_index = 0);

// The model drawing's part on top: the loader tables, the work buffers,
// the reciprocal table and the light as the current camera sees it.
void render_models_setup();

// `screen` sized to the build's screen (16-bit pixels, new ones zero) as
// the open canvas, clipped to the whole screen.
void render_screen_open(std::vector<uint16_t>* screen);
