// The game main: one mission from the option words to the shut-down list.
#include "game/game_main.h"

#include <climits>
#include <cstdio>

#include "engine/build/build_settings.h"
#include "engine/config/config.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/fault/fault.h"
#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/script/var.h"
#include "engine/shell/game_shell.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "engine/stream/resident.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "engine/tick/clock.h"
#include "engine/tick/timer.h"
#include "engine/tick/wait.h"
#include "game/game_hooks.h"
#include "game/unplayed.h"
#include "platform/platform.h"
#include "render/colour/shade.h"
#include "render/frame/render_frame.h"
#include "render/image/widetex.h"
#include "render/model/render_buffers.h"
#include "render/raster/cliprect.h"
#include "render/sky/sky.h"
#include "render/sky/skyobj.h"
#include "render/sky/stars.h"
#include "render/terrain/terrain_draw.h"
#include "render/tunnel/path_objects.h"
#include "render/tunnel/tunnel_draw.h"
#include "render/video/video.h"
#include "render/view/camera.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/radar.h"
#include "world/cockpit/text.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/flight/flight.h"
#include "world/gauges/gauges.h"
#include "world/grid/collide.h"
#include "world/grid/grid.h"
#include "world/maneuver/maneuver.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/weapons/gun_target.h"
#include "world/weapons/laser.h"
#include "world/weapons/missile.h"

// The duration of the frame before the current one, since it is taken from frame_timer_start.
int frame_us = 0;
int flash_level = 0;
int stars_enabled = 0;
int countdown_step = 0;
int countdown_elapsed_us = 0;

namespace {

constexpr int FRAME_US_LIMIT = 1000000;
constexpr int FADE_IN_STEPS = 32;
constexpr int DEATH_END_TICKS = 128;
constexpr int END_FADE_DARK_TICKS = 64;
constexpr int END_FADE_OVER_TICKS = 78;
constexpr int RED_FADE_FIRST = 50;
constexpr uint16_t RED_FULL = 0x7C00;
constexpr int RED_SHIFT = 10;
constexpr int RED_MAX = 31;
constexpr int END_WAIT_TICKS = 60;
constexpr int32_t PERIODIC_STATUS_WORD = -29;  // "TRAINING", silent
constexpr int RESTART_MISSILE_COUNT = 14;
constexpr int MODE_MESSAGE_TICKS = 180;
constexpr int MODE_MESSAGE_PRIORITY = 1;
constexpr uint16_t MODE_MESSAGE_COLOUR = 0x7FFF;

// What the difficulty (script variable 2) does to the gauges and the gun.
struct DifficultyRow {
    int32_t gauge_percent;
    int32_t gun_power;  // 0: the gun keeps its power
};
constexpr DifficultyRow DIFFICULTY_ROWS[] = {
    {.gauge_percent = 160, .gun_power = 6},
    {.gauge_percent = 110, .gun_power = 0},
    {.gauge_percent = 85, .gun_power = 0},
    {.gauge_percent = 200, .gun_power = 0},
};
constexpr int32_t DIFFICULTY_LEVELS = sizeof DIFFICULTY_ROWS / sizeof DIFFICULTY_ROWS[0];
constexpr int32_t DIFFICULTY_OPTION_LAST = 2;  // "level" sets 0..2; 3 comes only from a script
constexpr int32_t OTHER_DIFFICULTY_PERCENT = 100;

// What one run of the main loop carries from frame to frame. previous_clock starts at 0 to match
// game_clock, which game_main zeroes just before the loop.
struct MainLoopLocals {
    bool first_frame = true;
    bool flash_shown = false;
    // INT32_MAX stands for no periodic message.
    int32_t next_periodic = INT32_MAX;
    int32_t previous_clock = 0;
};

void full_screen_clip() { canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1); }

// The words "gray", "polish", "noexplode" and "autopilot" take effect
// at once, before the start-up list.
void apply_option_effects(const OptionValues& o) {
    if (o.polish_given) path_set_polish(o.polish);
    if (o.no_explode) missile_blast_enabled = 0;
    if (o.autopilot) gauges_set_unlimited(1);
    brightness_set(o.gray);
}

// A level outside the table scales the gauges by 100 percent and leaves the gun alone. Level 0
// scales them by 160 percent and sets the gun power to 6; level 1 scales by 110 percent only.
void apply_difficulty(int32_t level) {
    int32_t percent = OTHER_DIFFICULTY_PERCENT;
    if (level >= 0 && level < DIFFICULTY_LEVELS) {
        const DifficultyRow& row = DIFFICULTY_ROWS[level];
        percent = row.gauge_percent;
        if (row.gun_power != 0) gun_set_power(row.gun_power);
    }
    gauges_scale_all(percent);
}

// Difficulty, restart data and weapons from the options and variables.
void apply_options(const OptionValues& o) {
    // A level outside 0..2 leaves the script variable as it is, so the value already there decides
    // the difficulty.
    if (o.level >= 0 && o.level <= DIFFICULTY_OPTION_LAST) var_set(VAR_DIFFICULTY, o.level);
    apply_difficulty(var_get(VAR_DIFFICULTY));
    int32_t missile_type = o.missile_type, missile_count = 0;
    // On a restart the stored gauges are restored after the difficulty scaling and the stored
    // missile type replaces the option's. The three gauge options come last, so they act on the
    // restored values too.
    if (var_get(VAR_RESTART_POSITION) != 0) {
        gauges_restore(player_vars[PLAYER_VAR_RESTART_SHIELDS], player_vars[PLAYER_VAR_RESTART_THRUST],
                       player_vars[PLAYER_VAR_RESTART_LASERS]);
        missile_type = player_vars[PLAYER_VAR_RESTART_MISSILE_TYPE];
        missile_count = player_vars[PLAYER_VAR_RESTART_MISSILE_COUNT];
    }
    if (o.level_f != OPTION_GAUGE_PERCENT_UNCHANGED) gauge_scale(o.level_f, GAUGE_THRUST);
    if (o.level_s != OPTION_GAUGE_PERCENT_UNCHANGED) gauge_scale(o.level_s, GAUGE_SHIELDS);
    if (o.level_l != OPTION_GAUGE_PERCENT_UNCHANGED) gauge_scale(o.level_l, GAUGE_LASERS);
    weapon_set_type(missile_type, missile_count);
    radar_set_jamming(o.radar);
}

// The loading and idle loops end when the stream sets another state; a
// close request or a stream that can no longer move the mission on ends
// them too, as an aborted mission.
bool waiting_loop_must_end() {
    // Callers ask only while their own state still holds, so a state that the stream has just set
    // is not overwritten by the quit.
    if (quit_requested.load() || stream_exhausted()) {
        game_state = GAME_STATE_QUIT;
        return true;
    }
    return false;
}

// A clip announced while loading holds the record ring back until it has
// been read, and it is read only as its sound plays: a pass that found no
// new bytes then lets time pass.
void loading_loop() {
    while (game_state == GAME_STATE_LOADING) {
        timer_drain_ticks();
        // Taken before the dispatch so that the end of the pass can tell whether the ring's level
        // changed.
        const uint32_t held = stream_bytes_held();
        stream_dispatch(player_course_position());
        if (game_state == GAME_STATE_LOADING && waiting_loop_must_end()) return;
        if (clip_is_reading() && stream_bytes_held() == held) wait_40ms();
    }
}

void idle_loop() {
    while (game_state == GAME_STATE_IDLE) {
        idle_frame();
        if (game_state == GAME_STATE_IDLE && waiting_loop_must_end()) return;
    }
}

void fade_in() {
    if (gray_level == 0) return;
    dashboard_request_redraw();
    // The target is held in b so that each step scales the same level, whatever brightness_set
    // does to gray_level. There are 33 frames, from 0 to the full level: with b = 16, k = 2 gives
    // 1, k = 16 gives 8 and k = 32 gives 16.
    const int b = gray_level;
    for (int k = 0; k <= FADE_IN_STEPS; ++k) {
        timer_drain_ticks();
        brightness_set(k * b / FADE_IN_STEPS);
        game_fill_render_frame();
        view_fill_background(1);
        canvas_open();
        hud_draw(missile_stock);
        hud_draw_cockpit_frame();
        canvas_close();
        mission_countdown_step();
        canvas_present();
    }
}

// Turns requests into modes at one point, before the player moves and the world is drawn. Code
// that starts or ends a rail flight therefore only sets a request value and leaves the clean-up to
// this function.
void frame_flight_mode() {
    if (flight_mode == FLIGHT_RAIL_REQUESTED) {
        rail_position_clear();
        flight_mode = FLIGHT_RAIL;
    } else if (flight_mode == FLIGHT_RAIL_FINISHED) {
        player_face_course();
        // Clears the path selection before terrain flight resumes, so that no path stays chosen
        // for collecting.
        path_set_collect_filter(PATH_NO_PATH);
        flight_mode = FLIGHT_TERRAIN;
    }
}

void frame_world(MainLoopLocals* l) {
    if (player_in_rail_flight()) {
        // Not view_fill_background(0), which leaves the view: the walls
        // that pass the camera are never drawn, and the view's corners
        // would keep the picture of two flips ago.
        path_fill_view();
    } else {
        view_fill_background(1);
        if (stars_enabled) {
            int32_t yaw, pitch, roll;
            camera_get_angles(&yaw, &pitch, &roll);
            canvas_open();
            stars_draw(yaw, pitch, roll);
            skyobj_draw(yaw, pitch, roll);
            canvas_close();
        }
    }
    // This and gun_target_resolve bracket the drawing of the world, and both run on the first
    // frame as well, when only the background is drawn.
    gun_target_begin_frame();
    if (!l->first_frame) {
        canvas_open();
        if (player_in_rail_flight()) {
            path_draw();
        } else {
            terrain_draw();
        }
        canvas_close();
    }
    gun_target_resolve();
}

void frame_effects(MainLoopLocals* l) {
    if (hit_flash_ticks != 0 && death_ticks == 0) {
        // Rounds up, so the flash stays visible until the counter is used up: 25 ticks give level
        // 3, 10 give 1 and 1 still gives 1.
        flash_level = (hit_flash_ticks + 9) / 10;
        hit_flash_ticks = hit_flash_ticks - frame_ticks < 0 ? 0 : hit_flash_ticks - frame_ticks;
    } else {
        flash_level = 0;
    }
    if (death_ticks != 0) {
        // Tested before the ticks are added, so the state changes on the frame after the one in
        // which the count passes 128.
        if (death_ticks > DEATH_END_TICKS) game_state = GAME_STATE_KILLED;
        death_ticks += frame_ticks;
    }
    static int fade_from = 0;
    if (end_fade_ticks != 0) {
        // A count of 1 marks the start of the fade. The brightness is saved here, before the steps
        // below lower it, and is static because later frames scale from it.
        if (end_fade_ticks == 1) fade_from = gray_level;
        end_fade_ticks += frame_ticks;
        if (end_fade_ticks > END_FADE_OVER_TICKS) {
            game_state = GAME_STATE_OVER;
            brightness_set(0);
        } else if (end_fade_ticks > END_FADE_DARK_TICKS) {
            brightness_set(0);
        } else {
            // The shift divides by the 64 ticks of the fade: at tick 32 a starting level of 16
            // gives (32 * 16) >> 6 = 8. Ticks 65 to 78 stay dark, and after that the mission is
            // over.
            brightness_set(((END_FADE_DARK_TICKS - end_fade_ticks) * fade_from) >> 6);
        }
    }
    // Two flashes in a row are not both shown: the frame after a flash skips the fill and clears
    // the mark, so a colour requested on every frame appears on every other one.
    if (view_flash_colour != 0 && !l->flash_shown) {
        canvas_fill_view(view_flash_colour & 0x7FFF);
        l->flash_shown = true;
    } else {
        l->flash_shown = false;
    }
}

// Runs one frame in a fixed order: time, flight mode, player, stream, objects, collisions,
// drawing, then the keys and the end conditions. The later steps use the player position and
// frame_ticks set by the earlier ones.
void main_loop_frame(MainLoopLocals* l) {
    timer_drain_ticks();
    frame_ticks = game_clock - l->previous_clock;
    l->previous_clock = game_clock;
    frame_us = frame_timer_start();
    if (frame_us > FRAME_US_LIMIT) frame_us = FRAME_US_LIMIT;
    // previous_clock has already moved on to the full clock, so ticks above the cap are dropped
    // and not made up in later frames.
    if (frame_ticks >= MAX_FRAME_TICKS) frame_ticks = MAX_FRAME_TICKS;
    frame_flight_mode();
    if (l->next_periodic <= game_clock) {
        pending_status_word = PERIODIC_STATUS_WORD;
        // Steps from the due time and not from the clock, so a late frame does not shift the
        // messages that follow.
        l->next_periodic += PERIODIC_MESSAGE_TICKS;
    }
    if (flight_mode == FLIGHT_TERRAIN || flight_mode == FLIGHT_RAIL_REQUESTED) {
        player_fly_frame();
    } else {
        player_rail_frame();
    }
    // The player has already moved, so the expiry and the dispatch both work with this frame's
    // course position.
    resident_list_expire(player_course_position());
    stream_dispatch(player_course_position());
    grid_begin_frame();
    render_update_light();
    view_shake_step();
    missile_launch_pending();
    // Separate passes, so that all objects have had their update message before the first one is
    // told to transform.
    obj_broadcast(OBJ_MSG_UPDATE, frame_ticks);
    obj_broadcast(OBJ_MSG_TRANSFORM, 0);
    obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
    // Objects that died in the passes above are removed before the rest are gathered, by path or
    // by grid, for collide_run.
    obj_purge_dead();
    collide_reset();
    if (player_in_rail_flight()) {
        path_collect_objects();
    } else {
        obj_broadcast(OBJ_MSG_GRID, 0);
    }
    collide_run();
    // The drawers in render/ read this frame's values from render_frame,
    // and the game changes them between the draws: the world is drawn
    // shaken, the gauges and the HUD unshaken, the cockpit frame with the
    // flash level frame_effects has just set. Each draw gets a fresh copy.
    game_fill_render_frame();
    frame_world(l);
    view_shake_offset_x = view_shake_offset_y = 0;
    game_fill_render_frame();
    canvas_open();
    gauges_frame(frame_ticks);
    hud_draw_bolts();
    canvas_close();
    // The HUD is drawn under a clip of the whole screen, whatever clip the world and gauges left
    // behind.
    full_screen_clip();
    canvas_open();
    hud_draw(missile_stock);
    canvas_close();
    mission_countdown_step();
    frame_effects(l);
    game_fill_render_frame();
    canvas_open();
    hud_draw_cockpit_frame();
    canvas_close();
    if (!pause_check()) canvas_present();
    if (const char* message = input_handle_mode_keys()) {
        text_show(message, 0, MODE_MESSAGE_TICKS, MODE_MESSAGE_PRIORITY, MODE_MESSAGE_COLOUR);
    }
    // Comes after frame_effects, so a close request wins over a killed or over state set in the
    // same frame.
    if (quit_requested.load()) game_state = GAME_STATE_QUIT;
    view_flash_colour = 0;
    frame_timer_stop();
    if (end_countdown > 0) {
        end_countdown -= frame_ticks;
        if (end_countdown <= 0) {
            // Marks a countdown that has run out, as distinct from 0, which means none was
            // started: 5 left and a frame of 8 ticks give -3, stored as -1. end_sequence waits for
            // the clips only when it finds 0.
            end_countdown = -1;
            mission_end_trigger();
        }
    }
    l->first_frame = false;
}

void red_fade() {
    for (int i = RED_FADE_FIRST; i >= 0; --i) {
        timer_drain_ticks();
        game_fill_render_frame();
        // Steps 50 to 31 are all full red, which holds the colour for 20 frames; the red then
        // falls by one level a frame to black at step 0.
        canvas_fill_view(i > RED_MAX ? RED_FULL : static_cast<uint16_t>(i << RED_SHIFT));
        canvas_open();
        hud_draw_cockpit_frame();
        canvas_close();
        canvas_present();
    }
}

bool clips_pending() { return video_is_active() || clip_queue_count() > 0; }

// The waits of the end sequence also end on a close request, and the clip
// waits when nothing more can come from the stream.
void idle_while_clips_pending(bool also_wait_clips_state) {
    while ((also_wait_clips_state && game_state == GAME_STATE_WAIT_CLIPS) || clips_pending()) {
        if (quit_requested.load()) return;
        // Without clips only the state keeps the loop alive, and an exhausted stream can no longer
        // change it.
        if (stream_exhausted() && !clips_pending()) return;
        idle_frame();
    }
}

void end_sequence() {
    sound_stop_channels();
    sound_stop_engine();
    // Stands for any state that the switch does not name.
    int32_t result = MISSION_RESULT_FAILURE;
    switch (game_state) {
        case GAME_STATE_QUIT:
            clip_cancel_all();
            result = MISSION_RESULT_ABORTED;
            break;
        case GAME_STATE_KILLED:
            red_fade();
            // Stores what apply_options reads back when the mission is started again with a
            // restart position: the gauge maxima and not the levels at death, the weapon in use
            // and a fixed missile count.
            gauges_get_max(&player_vars[PLAYER_VAR_RESTART_SHIELDS], &player_vars[PLAYER_VAR_RESTART_THRUST],
                           &player_vars[PLAYER_VAR_RESTART_LASERS]);
            player_vars[PLAYER_VAR_RESTART_MISSILE_TYPE] = weapon_type();
            player_vars[PLAYER_VAR_RESTART_MISSILE_COUNT] = RESTART_MISSILE_COUNT;
            result = MISSION_RESULT_KILLED;
            break;
        case GAME_STATE_OVER:
            player_mission_end_hook();
            if (end_countdown == 0) {
                game_state = GAME_STATE_WAIT_CLIPS;
                idle_while_clips_pending(true);
            }
            result = MISSION_RESULT_SUCCESS;
            break;
        case GAME_STATE_COMPLETE: result = MISSION_RESULT_SUCCESS; break;
        default: break;
    }
    // Stored before the waits below, so the idle frames already run with the final result.
    var_set(VAR_MISSION_RESULT, result);
    idle_while_clips_pending(false);
    // 60 ticks of 16 ms come to about one second. A close request cuts the wait short.
    const int32_t start = game_clock;
    while (game_clock - start < END_WAIT_TICKS && !quit_requested.load()) idle_frame();
    var_set(VAR_RADAR_JAM, 0);
}

}  // namespace

// The course's heading in 256ths of a turn, as an Angle.
constexpr int COURSE_YAW_SCALE = 16;

// Takes a snapshot: a later change to the brightness, shake or flash reaches the drawers only
// after another call.
void game_fill_render_frame() {
    render_frame.flash_level = flash_level;
    render_frame.gray_level = gray_level;
    render_frame.shake_x = view_shake_offset_x;
    render_frame.shake_y = view_shake_offset_y;
    render_frame.viewer_position = viewer_position;
    render_frame.ticks = frame_ticks;
    render_frame.stars = stars_enabled;
    Fixed heading_z = 0, heading_x = 0;
    // Without a player both heading parts stay 0, so this can be called before one exists.
    if (the_player) course_heading(the_player->course_position, &heading_z, &heading_x);
    // fix_atan2 counts 256 steps to a turn, so a quarter turn of 64 becomes 1024 as an Angle.
    render_frame.course_yaw = fix_atan2(heading_z, heading_x) * COURSE_YAW_SCALE;
}

void game_main(int count, char** words) {
    frame_us = 0;
    player_clear_positions();
    flight_mode = FLIGHT_TERRAIN;
    game_state = GAME_STATE_NONE;
    play_armed = 0;
    OptionValues options;
    options_parse(count, words, &options);
    apply_option_effects(options);
    // Has to be set before loading_loop, which returns at once in any other state.
    game_state = GAME_STATE_LOADING;
    game_startup_modules(words[options.mission_word], &player_vars[PLAYER_VAR_SCRIPT_FIRST]);
    // The flag is raised when no timer tick arrived during the first wait. Without ticks
    // game_clock would stand still, and the loops that count it could not finish.
    if (no_interrupts.load()) {
        game_shutdown_modules();
        return;
    }
    canvas_open();
    canvas_close();
    canvas_present();
    shade_build_tables(gray_level);
    // A starting value that end_sequence replaces; the early returns below do not pass through
    // end_sequence.
    var_set(VAR_MISSION_RESULT, MISSION_RESULT_ABORTED);
    stars_enabled = options.stars != 0;
    if (stars_enabled) stars_build(options.stars);
    // Follows the module start-up because it reads script variables and changes the gauges and
    // weapon.
    apply_options(options);
    full_screen_clip();
    unplayed_reset();
    loading_loop();
    // Skipped when loading went straight to another state. After a quit the player is still placed
    // and faded in, then the main loop is passed over and end_sequence reports the abort.
    idle_loop();
    if (unplayed_at_start()) {
        unplayed_end();
        game_shutdown_modules();
        return;
    }
    player_place_at_start(weapon_reload_time());
    fade_in();
    player_start_maneuver(MANEUVER_START);
    // Runs the ticks left over from the fade before the clock is zeroed, so that the first frame
    // does not count them as its own.
    timer_drain_ticks();
    frame_timer_start();
    game_clock = 0;
    hud_reset_display_mode();
    MainLoopLocals locals;
    // 0 makes the first message due in the first frame.
    locals.next_periodic = var_get(VAR_PERIODIC_MESSAGE) != 0 ? 0 : INT32_MAX;
    // A paused game stays in this loop, since main_loop_frame is what checks for the pause.
    while (game_state == GAME_STATE_PLAYING || game_state == GAME_STATE_PAUSED) {
        main_loop_frame(&locals);
        if (game_state == GAME_STATE_PLAYING && unplayed_in_play()) {
            unplayed_end();
            game_shutdown_modules();
            return;
        }
    }
    end_sequence();
    game_shutdown_modules();
}

int game_program_main(const char* program_name, int, char**) {
    // Comes first because the steps below read build, and a program name without settings has to
    // end here.
    if (!build_select(program_name)) {
        std::fprintf(stderr, "%s: no build settings for this program\n", program_name);
        return GAME_EXIT_STARTUP;
    }
    game_register_hooks();
    if (build->wide_textures) widetex_reset();
    // The hooks are in place before the platform starts. A failed start returns without
    // plat::shutdown, which is paired only with a successful one.
    if (!plat::init()) return GAME_EXIT_STARTUP;
    const int code = game_win_main();
    plat::shutdown();
    return code;
}
