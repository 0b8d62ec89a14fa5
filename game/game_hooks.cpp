/*
 * Connects the layers below the game to its functions by filling tables of function pointers.
 * game_register_hooks has to run before anything calls through those tables; after that, timer
 * ticks reach game_tick_work through engine_hooks, and the tunnel's calls arrive at small adapters
 * that turn them into object messages, player damage or a flight mode. The script reaches game
 * values through the addresses that script_vars_bind stores.
 */
#include "game/game_hooks.h"

#include "engine/build/build_settings.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/script/script.h"
#include "engine/script/var.h"
#include "engine/stream/record.h"
#include "game/game_main.h"
#include "game/tag_table.h"
#include "render/image/widetex.h"
#include "render/terrain/terrain_draw.h"
#include "render/tunnel/path_objects.h"
#include "render/video/video.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/text.h"
#include "world/effects/effects.h"
#include "world/flight/control.h"
#include "world/flight/corridor.h"
#include "world/gauges/gauges.h"
#include "world/grid/grid.h"
#include "world/objects/obj.h"
#include "world/objects/objective.h"
#include "world/player/player.h"
#include "world/weapons/laser.h"
#include "world/weapons/missile.h"

static_assert(OBJECTIVE_COUNT == SCRIPT_OBJECTIVE_FLAGS, "the script reads every objective flag");

namespace {

void release_wide_textures(StreamRecord* record) {
    // The record's address is the key by which its textures are found, so this has to be called
    // with the same record that owns them.
    if (build->wide_textures) widetex_free_owner(record);
}

// The tunnel's path objects are game objects; the viewer is the player.
void tunnel_collect(int32_t filter) { obj_broadcast(OBJ_MSG_PATH_COLLECT, filter); }
void tunnel_draw_object(GameObject* object) { obj_send(object, OBJ_MSG_PATH_DRAW, 0); }
bool tunnel_object_dead(const GameObject* object) { return (object->flags & OBJ_FLAG_DEAD) != 0; }
void tunnel_damage_object(GameObject* object, int32_t amount) { obj_send(object, OBJ_MSG_DAMAGE, amount); }
void tunnel_damage_viewer(int32_t amount) { player_damage(amount, true); }
// Only marks the flight as finished. The main loop's frame_flight_mode sees the mark at the start
// of a later frame, turns the player to the course and goes back to terrain flight.
void tunnel_end_rail_flight() { flight_mode = FLIGHT_RAIL_FINISHED; }

}  // namespace

void game_tick_work() {
    // game_tick already stops while paused; this also holds the controls and bolts still in the
    // loading, idle and end states, where ticks go on running.
    if (game_state != GAME_STATE_PLAYING) return;
    control_collect_flags();
    control_steer_tick();
    control_apply_flags();
    hud_advance_bolts();
}

void script_vars_bind() {
    // The slots hold addresses, not copies, so the script sees the current value of a bound
    // variable and the variables have to outlive the binding.
    int32_t** slot = script_vars.slots;
    slot[VAR_GAME_CLOCK] = &game_clock;
    slot[VAR_PLAYER_X] = &player_position.x;
    slot[VAR_PLAYER_Y] = &player_position.y;
    slot[VAR_PLAYER_Z] = &player_position.z;
    slot[VAR_FLIGHT_MODE] = &flight_mode;
    slot[VAR_SHIELDS] = &gauges[GAUGE_SHIELDS].current;
    slot[VAR_THRUST] = &gauges[GAUGE_THRUST].current;
    slot[VAR_LASERS] = &gauges[GAUGE_LASERS].current;
    slot[VAR_SUPPLY] = &gauges[GAUGE_SUPPLY].current;
    slot[VAR_UNBOUND] = nullptr;
    slot[VAR_MISSILES] = &missile_stock;
    slot[VAR_OFFCOURSE_TICKS] = &offcourse_ticks;
    slot[VAR_STATUS_WORD] = &pending_status_word;
    slot[VAR_END_COUNTDOWN] = &end_countdown;
    script_vars.objective_flags = objective_flags;
}

void game_register_hooks() {
    // The whole table is replaced, so a hook set earlier does not survive this call.
    engine_hooks = EngineHooks{
        .game_main = game_main,
        .tick_work = game_tick_work,
        .script_vars_bind = script_vars_bind,
        .record_act = tag_table_act,
        .record_release = release_wide_textures,
        .video_start = video_start,
        .video_step = video_step,
        .video_stop = video_stop,
        .video_chunks_left = video_chunks_left,
        .video_picture = video_picture,
    };
    // The reset comes first because it would otherwise undo the four entries set below.
    terrain_ops_reset();
    terrain_ops.collect_cell = grid_collect_cell;
    terrain_ops.draw_list = grid_draw_list;
    terrain_ops.cell_head = grid_cell_head;
    terrain_ops.split_chain = grid_split_chain;
    tunnel_ops = TunnelOps{
        .collect = tunnel_collect,
        .draw_object = tunnel_draw_object,
        .object_dead = tunnel_object_dead,
        .damage_object = tunnel_damage_object,
        .damage_viewer = tunnel_damage_viewer,
        .end_rail_flight = tunnel_end_rail_flight,
    };
}
