/*
 * Starts the engine, view and tunnel state a tunnel test needs, each layer over the one before,
 * and takes the path module down first while the others still stand.
 */
#include "tests/support/tunnel_world.h"

#include "engine/build/build_settings.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "tests/support/golden.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/render_world.h"

int tunnel_rail_ends = 0;

namespace {

void count_rail_end() { ++tunnel_rail_ends; }

}  // namespace

bool tunnel_world_reset(int build_index) {
    engine_fixture_reset();
    if (build_index != 0) {
        build_select_index(build_index);
        golden_install_kit_palette();
    }
    render_view_reset();
    tunnel_ops_reset();
    // Must follow tunnel_ops_reset, which would put the hook back to its start.
    tunnel_ops.end_rail_flight = count_rail_end;
    tunnel_rail_ends = 0;
    return path_init();
}

void tunnel_world_teardown() {
    path_shutdown();
    tunnel_ops_reset();
    path_objects_reset();
    render_view_teardown();
    engine_fixture_teardown();
}
