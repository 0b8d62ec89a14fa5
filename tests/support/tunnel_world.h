// The tunnel drawing's test world: the engine fixture, the view over it,
// the tunnel's hooks at their start but for the end of rail flight, which
// is counted, and the path module started.
#pragma once

// Ends of rail flight since tunnel_world_reset.
extern int tunnel_rail_ends;

// engine_fixture_reset; for a palettised build (build_index not 0) its row
// and the kit's palette, which the shade tables and the sets are made
// from; render_view_reset; the tunnel's hooks; path_init. False when the
// path module did not start (the tear-down is still due).
bool tunnel_world_reset(int build_index = 0);
// Its tear-down: the path module shut, the tunnel's hooks and path-object
// list at their start, then render_view_teardown and
// engine_fixture_teardown.
void tunnel_world_teardown();
