// The ordered start-up and shut-down lists of the game's modules.
#include "engine/clock.h"
#include "engine/game_main.h"
#include "engine/rng.h"
#include "engine/mem.h"
#include "engine/mission.h"
#include "engine/resident.h"
#include "engine/rng.h"
#include "engine/script.h"
#include "engine/sound.h"
#include "pending/pending.h"
#include "render/camera.h"
#include "render/horizon.h"
#include "render/view.h"

namespace {
constexpr int OBJECT_LIST_ITEMS = 120;
constexpr int GRID_OBJECTS = 120;
constexpr int RENDER_FACES = 256, RENDER_VERTICES = 256, RENDER_INSTANCES = 70;
constexpr int MODEL_TABLE_A = 256, MODEL_TABLE_B = 256;
}  // namespace

void game_startup_modules(const char* mission_name, int32_t* script_var_block) {
    resident_list_init();
    // The seed is what clock_reset returns, so this line also resets the clock.
    rng_seed(clock_reset());
    // Its last step calls the script_vars_bind hook, so the hook table must be filled before this
    // or slots 26-39 stay unbound.
    script_vars_init(script_var_block);
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, OBJECT_POOL_ITEMS);
    skyobj_clear();
    target_slots_clear();
    sound_init();
    camera_reset_list();
    camera_select(camera_create());
    view_build_reciprocal_table();
    obj_system_init(OBJECT_LIST_ITEMS);
    render_init_buffers(RENDER_FACES, RENDER_VERTICES, RENDER_INSTANCES);
    model_tables_setup(MODEL_TABLE_A, MODEL_TABLE_B);
    terrain_init();
    grid_init(GRID_OBJECTS);
    horizon_reset();
    hud_init();
    course_reset();
    mission_open(mission_name);
    player_reset();
    path_init();
    // Zero means not running, so a countdown left over from before cannot end this mission.
    end_countdown = 0;  // script variable 39, the end countdown
}

// Not the reverse of start-up: the resident list, set up first, goes before the object system and
// the pool.
void game_shutdown_modules() {
    path_shutdown();
    render_free_buffers();
    terrain_shutdown();
    grid_free();
    hud_shutdown();
    player_shutdown();
    mission_close();
    resident_list_free_all();
    obj_system_shutdown();
    sound_shutdown();
    // The pool goes last, so anything taken from it stays valid while the steps above run.
    mem_free_object_pool();
}
