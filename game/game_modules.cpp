// The ordered start-up and shut-down lists of the game's modules.
#include "engine/frame/frame.h"
#include "engine/maths/rng.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"
#include "engine/sound/sound.h"
#include "engine/stream/mission.h"
#include "engine/stream/resident.h"
#include "engine/tick/clock.h"
#include "game/game_main.h"
#include "render/image/horizon.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/sky/skyobj.h"
#include "render/terrain/terrain.h"
#include "render/tunnel/path.h"
#include "render/view/camera.h"
#include "render/view/view.h"
#include "world/cockpit/hud.h"
#include "world/course/course.h"
#include "world/gauges/gauges.h"
#include "world/grid/grid.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/weapons/target_slot.h"

namespace {
constexpr int OBJECT_LIST_ITEMS = 120;
constexpr int GRID_OBJECTS = 120;
// Both the render buffers and the model tables are set up with these two counts, so the two calls
// stay in step.
constexpr int RENDER_VERTICES = 256, RENDER_NORMALS = 256;
}  // namespace

void game_startup_modules(const char* mission_name, int32_t* script_var_block) {
    resident_list_init();
    // The value clock_reset returns is the seed, so the clock reset has to run as part of this
    // call.
    rng_seed(clock_reset());
    script_vars_init(script_var_block);
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, OBJECT_POOL_ITEMS);
    skyobj_clear();
    target_slots_clear();
    sound_init();
    camera_reset_list();
    // The list is reset first, then the one camera created here becomes the selected one.
    camera_select(camera_create());
    view_build_reciprocal_table();
    obj_system_init(OBJECT_LIST_ITEMS);
    render_init_buffers(RENDER_VERTICES, RENDER_NORMALS, MATERIAL_STATE_ARRAYS);
    model_tables_setup(RENDER_VERTICES, RENDER_NORMALS);
    terrain_init();
    grid_init(GRID_OBJECTS);
    horizon_reset();
    hud_init();
    course_reset();
    mission_open(mission_name);
    player_reset();
    gauges_startup_hook();
    path_init();
    // Zero means no end is running: the check for a mission without a player takes a value above
    // zero as an ending under way.
    end_countdown = 0;  // script variable 39, the end countdown
}

// Not a strict mirror of the start-up: the path, started last, goes first, and the object pool,
// created early, is freed last, after the object system is down.
void game_shutdown_modules() {
    path_shutdown();
    render_free_buffers();
    terrain_shutdown();
    grid_free();
    hud_shutdown();
    player_shutdown();
    course_shutdown();
    mission_close();
    resident_list_free_all();
    obj_system_shutdown();
    // Second step of the resident list's shut-down, run only once the object system is gone.
    resident_list_drop_retired();
    sound_shutdown();
    mem_free_object_pool();
}
