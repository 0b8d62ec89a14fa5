// The cockpit display: the cockpit frame over the bottom of the 3-D view,
// the dashboard below it, the three status bars and fourteen missile
// lamps, the monitor window (a clip's picture, else a "Cwgr" picture, else
// black), the radar panel under its five display modes, and the pause
// menu in the monitor. It also loads the crosshair and the laser bolt
// images that the weapons draw.
//
// The pictures arrive as stream records that the cockpit holds while it
// uses them; every picture is checked when it is loaded (a record that
// fails is freed and the picture before it stays).
#pragma once

#include <cstdint>

#include "engine/sound/sound.h"
#include "render/draw2d/sprite.h"
#include "render/image/ccb.h"
#include "render/video/video.h"
#include "world/cockpit/cockpit_layout.h"

struct StreamRecord;

enum HudDisplayMode : int {
    HUD_MODE_RADAR = 0,
    HUD_MODE_NEVER = 1,  // never usable
    HUD_MODE_PICTURE = 2,
    HUD_MODE_VIDEO = 3,
    HUD_MODE_BLANK = 4,
};
constexpr int HUD_DISPLAY_MODES = 5;

constexpr int MISSILE_LAMPS = 14;
constexpr int LAMP_IMAGE_PIXELS_MAX = 36;
constexpr int BAR_THRUST = 0, BAR_LASERS = 1, BAR_SHIELDS = 2;
constexpr int32_t COCKPIT_FRAME = 0;      // sprite frame over the view
constexpr int32_t COCKPIT_DASHBOARD = 1;  // sprite frame below it
constexpr uint32_t COCKPIT_FRAMES = 2;
constexpr uint32_t CROSSHAIR_FRAMES = 2;  // 0 normal, 1 target locked
constexpr uint32_t LASER_BOLT_SIDES = 2;  // 0 left bolt, 1 right bolt
constexpr int32_t LASER_FRAMES_MAX = 9;   // bolt ages
constexpr uint32_t GOAL_FRAMES = 1;
constexpr uint32_t MONITOR_PICTURE_BYTES = VIDEO_FRAME_PIXELS * 2;
constexpr int32_t MONITOR_PICTURE_TICKS_PLAYING = 600;
constexpr int32_t MONITOR_PICTURE_TICKS_OTHERWISE = 1800;
constexpr SoundEffectId HUD_MODE_SOUND = 12;
constexpr uint16_t PAUSE_TEXT_COLOUR = 0x25B9;

struct StatusBar {
    int32_t y;
    int32_t length;  // 0 .. the layout's bar_max
    uint16_t c1;     // edge
    uint16_t c2;     // middle
    uint16_t c3;     // centre
};

// A picture held with the record that carried it: its cel (sizes in
// pixels, position 16.16) and the validated run-coded frames the cel's
// sprite points at.
struct HudImage {
    StreamRecord* record;  // null: no picture
    CelControlBlock cel;
    SpriteView sprite;
};

// One sprite per bolt age, each with a left and a right sub-image.
struct LaserImage {
    StreamRecord* record;
    CelControlBlock cel;  // at AIM_POINT; its sprite is age 0's
    int32_t frame_count;  // 0 .. 9
    SpriteView frames[LASER_FRAMES_MAX];
};

struct MonitorPicture {
    StreamRecord* record;                 // null: none held
    uint32_t serial;                      // counts the pictures loaded, so a new one is told from the last
    int32_t expiry;                       // game_clock tick
    uint16_t pixels[VIDEO_FRAME_PIXELS];  // in the frame's pixel format
};

extern HudImage cockpit_image;
extern HudImage crosshair_image;
extern HudImage goal_image;
extern LaserImage laser_image;
extern MonitorPicture monitor_picture;
extern StatusBar status_bars[STATUS_BARS];
extern int hud_display_mode;

// Record handlers.
void hud_load_cockpit(StreamRecord* record);
void hud_load_crosshair(StreamRecord* record);
void hud_load_laser_frames(StreamRecord* record);
void hud_load_goal_picture(StreamRecord* record);
void hud_load_monitor_picture(StreamRecord* record);
// Start-up: no pictures, no texts, the lamp in display pixels.
void hud_init();
// Shut-down: every held record back to the arena.
void hud_shutdown();
void hud_shutdown_hook();
// The monitor picture and its record go (expiry, replacement, shut-down).
void hud_release_monitor_picture();

// Drawing, between canvas_open and canvas_close.
void hud_draw_cockpit_frame();
void hud_draw_dashboard();
// Draws the dashboard if a redraw is pending (dashboard_request_redraw)
// and counts the request down.
void dashboard_redraw_if_requested();
// missiles: the player's missile stock, one lamp lit a missile.
void hud_draw(int32_t missiles);
void hud_draw_bars(int32_t missiles);
void hud_draw_lamps(int32_t missiles);
void hud_draw_pause_menu();
// Bars 0..2, lengths >= 0 (cut to the longest bar); others are ignored.
void hud_set_bar(int length, int bar);

void hud_update_display_mode(int force);
bool hud_display_mode_unusable(int mode);
void hud_reset_display_mode();

// Within the cockpit: the pictures' records freed (shut-down), or the
// pictures forgotten without freeing anything (start-up).
void hud_release_images();
void hud_forget_images();

// The laser image's sprite of one bolt age, its frame set to the side;
// null outside 0 .. frame_count - 1.
const SpriteView* hud_laser_frame(int32_t age, uint32_t side);
