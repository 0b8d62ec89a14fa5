// Calls into modules that are not built yet.
//
// Each function here has the name and arguments its own module will have
// and does nothing (or answers the neutral value noted beside it). When a
// module lands, its functions are deleted from here and its callers include
// the module's own header instead. Nothing in this file counts as built.
#pragma once

#include <cstdint>

struct StreamRecord;
struct CelControlBlock;

// --- player control and flight -------------------------------------------
extern int flight_mode;                 // 0 terrain flight
void player_clear_positions();          // zeroes player, viewer and view vectors
void player_face_course();
void player_fly_frame();
void player_rail_frame();
void player_place_at_start();
void player_reset();
void player_shutdown();
int32_t player_course_position();       // pending_course_position
extern int32_t pending_course_position; // 0: no player yet (tests set it)
void player_load(StreamRecord* record);
void rail_position_clear();
void control_collect_flags();
void control_steer_tick();
void control_apply_flags();

// --- monitor video ---------------------------------------------------------
void video_start();                     // a clip with no decoder ends at once
void video_stop();
int video_step(uint8_t* block);         // 0: no sound
bool video_is_active();                 // false
int video_chunks_left();                // 0
const CelControlBlock* video_picture(); // null: no picture decoded

// --- models, terrain, tunnel, sky -------------------------------------------
void render_init_buffers(int a, int b, int c);
void render_free_buffers();
void render_update_light();
void model_tables_setup(int a, int b);
void model_chunk_load(StreamRecord* record);
void terrain_init();
void terrain_shutdown();
void terrain_draw();
void terrain_load_map(StreamRecord* record);
void terrain_load_tiles(StreamRecord* record);
void path_init();
void path_shutdown();
void path_draw();
void path_collect_objects();
void path_set_collect_filter(int32_t filter);
void path_load_textures(StreamRecord* record);
void path_set_polish(int32_t value);    // the last entry of the tunnel step table
void view_fill_background(int fill);
void stars_build(int count);
void stars_draw(int32_t yaw, int32_t pitch, int32_t roll);
void skyobj_clear();
void skyobj_draw(int32_t yaw, int32_t pitch, int32_t roll);

// --- objects, grid and collisions --------------------------------------------
constexpr uint32_t OBJ_MSG_UPDATE = 3;
constexpr uint32_t OBJ_MSG_GRID = 6;
constexpr uint32_t OBJ_MSG_POST_UPDATE = 13;
constexpr uint32_t OBJ_MSG_TRANSFORM = 16;
constexpr uint32_t OBJ_MSG_TRIGGER = 30;
void obj_system_init(int count);
void obj_system_shutdown();
void obj_broadcast(uint32_t message, int32_t argument);
void obj_purge_dead();
void actor_spawn_from_chunk(StreamRecord* record);
void objpath_chunk_load(StreamRecord* record);
void grid_init(int count);
void grid_free();
void grid_begin_frame();
void collide_reset();
void collide_run();
void target_slots_clear();

// --- course ---------------------------------------------------------------
void course_reset();
void course_control_load(StreamRecord* record);
extern int32_t checkpoint_table[8];

// --- gauges, effects, manoeuvres ---------------------------------------------
extern int gray_level;                  // brightness 0..31
extern int view_shake_offset_x;
extern int view_shake_offset_y;
void brightness_set(int level);
void view_shake_step();
void gauges_frame(int frame_ticks);
void gauges_scale_all(int percent);
void gauges_restore(int32_t shields, int32_t thrust, int32_t lasers);
void gauge_scale(int percent, int gauge);
void gauges_get_max(int32_t* shields, int32_t* thrust, int32_t* lasers);
void gauges_set_unlimited(int on);
void maneuver_start(int maneuver);

// --- words the script variables bind to (slots 27-29, 31-34, 36, 37) ---------
extern int32_t player_position_x;       // player_position.x, .y, .z
extern int32_t player_position_y;
extern int32_t player_position_z;
extern int32_t gauge_shields_current;   // the gauges' current values
extern int32_t gauge_thrust_current;
extern int32_t gauge_lasers_current;
extern int32_t gauge_supply_current;
extern int32_t missile_stock;
extern int32_t offcourse_ticks;
extern uint8_t objective_flags[128];    // set when the player nears objective i

// --- player weapons -----------------------------------------------------------
extern int missile_blast_enabled;
void missile_launch_pending();
void gun_target_begin_frame();
void gun_target_resolve();
void gun_set_power(int power);
void weapon_set_type(int type, int count);
int32_t weapon_type();
void weapon_show_name();
void missiles_set_count(int count);
void hud_advance_bolts();
void hud_draw_bolts();

// --- cockpit, message line, radar ----------------------------------------------
extern int32_t pending_status_word;
void hud_init();
void hud_shutdown();
void hud_draw();
void hud_draw_cockpit_frame();
void hud_draw_pause_menu();
void hud_draw_dashboard();
void hud_reset_display_mode();
void hud_set_bar(int length, int bar);
void hud_load_cockpit(StreamRecord* record);
void hud_load_crosshair(StreamRecord* record);
void hud_load_goal_picture(StreamRecord* record);
void hud_load_laser_frames(StreamRecord* record);
void hud_load_monitor_picture(StreamRecord* record);
void text_set_font(StreamRecord* record);
void text_show_chunk(StreamRecord* record);
void text_show(const char* text, int keep_timer, int duration, int priority, uint16_t colour);
void radar_set_jamming(int value);
