// Empty stand-ins for modules that are not built yet (see pending.h).
//
// The stand-ins of handlers that keep the record they are given (resident
// records, the terrain map, the player, fonts, texts, cockpit pictures)
// free it instead, so that a mission run does not fill the arena; sound
// samples and course control do not keep theirs (the dispatcher frees them).
#include "pending/pending.h"

#include "engine/clip.h"
#include "engine/mem.h"

// Lets the rest of the program link and run with flight, drawing, objects, gauges and display
// calls that do almost nothing. Most functions have empty bodies or return a fixed zero, false or
// null, so callers take their idle path. Functions handed a stream record mostly release it with
// mem_free, which ends the record's life inside the call. The video calls end the clip's reading
// instead of decoding. The globals keep their starting values unless other code writes them;
// within these functions only brightness_set changes one.
int flight_mode = 0;
void player_clear_positions() {}
void player_face_course() {}
void player_fly_frame() {}
void player_rail_frame() {}
void player_place_at_start() {}
void player_reset() {}
void player_shutdown() {}
int32_t pending_course_position = 0;
// Reads the variable on each call, so code that sets pending_course_position moves the reported
// position at once; nothing here advances it.
int32_t player_course_position() { return pending_course_position; }
// The record is gone on return, so the caller must neither read nor free it again. The same holds
// for the other loaders that call mem_free.
void player_load(StreamRecord* record) { mem_free(record); }
void rail_position_clear() {}
void control_collect_flags() {}
void control_steer_tick() {}
void control_apply_flags() {}

// Without a decoder a clip ends as soon as it starts, so a queued clip
// never holds the record stream back.
void video_start() { clip_stop_reading(); }
void video_stop() { clip_stop_reading(); }
// The buffer passed in is left untouched, so a caller cannot count on finding pixels in it.
int video_step(uint8_t*) { return 0; }
bool video_is_active() { return false; }
int video_chunks_left() { return 0; }
// A caller must test for null before it reads the picture.
const CelControlBlock* video_picture() { return nullptr; }


void render_init_buffers(int, int, int) {}
void render_free_buffers() {}
void render_update_light() {}
void model_tables_setup(int, int) {}
void model_chunk_load(StreamRecord* record) { mem_free(record); }
void terrain_init() {}
void terrain_shutdown() {}
void terrain_draw() {}
void terrain_load_map(StreamRecord* record) { mem_free(record); }
void terrain_load_tiles(StreamRecord* record) { mem_free(record); }
void path_init() {}
void path_shutdown() {}
void path_draw() {}
void path_collect_objects() {}
void path_set_collect_filter(int32_t) {}
void path_load_textures(StreamRecord* record) { mem_free(record); }
void path_set_polish(int32_t) {}
void view_fill_background(int) {}
void stars_build(int) {}
void stars_draw(int32_t, int32_t, int32_t) {}
void skyobj_clear() {}
void skyobj_draw(int32_t, int32_t, int32_t) {}

void obj_system_init(int) {}
void obj_system_shutdown() {}
void obj_broadcast(uint32_t, int32_t) {}
void obj_purge_dead() {}
void actor_spawn_from_chunk(StreamRecord* record) { mem_free(record); }
void objpath_chunk_load(StreamRecord* record) { mem_free(record); }
void grid_init(int) {}
void grid_free() {}
void grid_begin_frame() {}
void collide_reset() {}
void collide_run() {}
void target_slots_clear() {}

void course_reset() {}
// Adding a mem_free here would release the record twice, since its owner frees it after the call.
void course_control_load(StreamRecord*) {}
int32_t checkpoint_table[8] = {};

int gray_level = 16;
int view_shake_offset_x = 0;
int view_shake_offset_y = 0;
// Stores the level as given, without a range check, so readers of gray_level see exactly the last
// value passed.
void brightness_set(int level) { gray_level = level; }
void view_shake_step() {}
void gauges_frame(int) {}
void gauges_scale_all(int) {}
void gauges_restore(int32_t, int32_t, int32_t) {}
void gauge_scale(int, int) {}
// Writes through all three pointers without a test, so none may be null.
void gauges_get_max(int32_t* shields, int32_t* thrust, int32_t* lasers) { *shields = *thrust = *lasers = 0; }
void gauges_set_unlimited(int) {}
void maneuver_start(int) {}

int32_t player_position_x = 0;
int32_t player_position_y = 0;
int32_t player_position_z = 0;
int32_t gauge_shields_current = 0;
int32_t gauge_thrust_current = 0;
int32_t gauge_lasers_current = 0;
int32_t gauge_supply_current = 0;
int32_t missile_stock = 0;
int32_t offcourse_ticks = 0;
uint8_t objective_flags[128] = {};

int missile_blast_enabled = 1;
void missile_launch_pending() {}
void gun_target_begin_frame() {}
void gun_target_resolve() {}
void gun_set_power(int) {}
void weapon_set_type(int, int) {}
// Answers 0 whatever weapon_set_type was given, as that call stores nothing.
int32_t weapon_type() { return 0; }
void weapon_show_name() {}
void missiles_set_count(int) {}
void hud_advance_bolts() {}
void hud_draw_bolts() {}

int32_t pending_status_word = 0;
void hud_init() {}
void hud_shutdown() {}
void hud_draw() {}
void hud_draw_cockpit_frame() {}
void hud_draw_pause_menu() {}
void hud_draw_dashboard() {}
void hud_reset_display_mode() {}
void hud_set_bar(int, int) {}
void hud_load_cockpit(StreamRecord* record) { mem_free(record); }
void hud_load_crosshair(StreamRecord* record) { mem_free(record); }
void hud_load_goal_picture(StreamRecord* record) { mem_free(record); }
void hud_load_laser_frames(StreamRecord* record) { mem_free(record); }
void hud_load_monitor_picture(StreamRecord* record) { mem_free(record); }
void text_set_font(StreamRecord* record) { mem_free(record); }
void text_show_chunk(StreamRecord* record) { mem_free(record); }
void text_show(const char*, int, int, int, uint16_t) {}
void radar_set_jamming(int) {}
