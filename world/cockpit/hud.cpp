/*
 * Draws the cockpit's instruments each frame and decides what the radar panel shows. hud_draw is
 * the frame's path: dashboard, texts, bars and lamps, monitor, display mode, radar panel. The
 * monitor step records the clip picture of the frame, and the mode step compares it and the held
 * monitor picture with what it saw last time, so these steps depend on their order. hud_init must
 * run first, as it sets the bars' rows and the lamp pixels; other places are asked of
 * cockpit_layout at each use.
 */
#include "world/cockpit/hud.h"

#include <algorithm>
#include <cstdio>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/memory/mem.h"
#include "engine/script/var.h"
#include "engine/stream/clip.h"
#include "render/colour/colour.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/cel.h"
#include "world/cockpit/radar.h"
#include "world/cockpit/text.h"
#include "world/objects/obj.h"
#include "world/player/player.h"

// Row and length start at 0: hud_init fills in the row from the layout and hud_set_bar the length.
StatusBar status_bars[STATUS_BARS] = {
    {0, 0, 0x0012, 0x00B3, 0x0175},  // thrust
    {0, 0, 0x0180, 0x0240, 0x0300},  // lasers
    {0, 0, 0x3000, 0x4800, 0x6000},  // shields
};
int hud_display_mode = HUD_MODE_RADAR;

namespace {

// The tables keep these source colours; hud_init converts a copy in lamp_image, so running it
// again does not convert twice.
constexpr uint16_t LAMP_RIM = 0x308D, LAMP_BODY = 0x50F6, LAMP_CORE = 0x72DC;
constexpr uint16_t LAMP_WIDE[6 * 6] = {
    LAMP_RIM,  LAMP_BODY, LAMP_BODY, LAMP_BODY, LAMP_BODY, LAMP_RIM,  LAMP_BODY, LAMP_CORE, LAMP_CORE,
    LAMP_CORE, LAMP_CORE, LAMP_BODY, LAMP_BODY, LAMP_CORE, LAMP_CORE, LAMP_CORE, LAMP_CORE, LAMP_BODY,
    LAMP_BODY, LAMP_CORE, LAMP_CORE, LAMP_CORE, LAMP_CORE, LAMP_BODY, LAMP_BODY, LAMP_CORE, LAMP_CORE,
    LAMP_CORE, LAMP_CORE, LAMP_BODY, LAMP_RIM,  LAMP_BODY, LAMP_BODY, LAMP_BODY, LAMP_BODY, LAMP_RIM,
};
constexpr uint16_t LAMP_NARROW[3 * 3] = {
    LAMP_RIM, LAMP_BODY, LAMP_RIM, LAMP_BODY, LAMP_CORE, LAMP_BODY, LAMP_RIM, LAMP_BODY, LAMP_RIM,
};
// The wide lamp is the larger, 36 pixels against 9, so this check covers both copies into
// lamp_image.
static_assert(sizeof LAMP_WIDE / sizeof LAMP_WIDE[0] <= LAMP_IMAGE_PIXELS_MAX);

// The lit lamp in display pixels (LAMP_IMAGE).
uint16_t lamp_image[LAMP_IMAGE_PIXELS_MAX];

// This frame's clip picture, and the pictures the display mode saw last.
const CelControlBlock* frame_clip_picture = nullptr;
// Compared by address and never read through, so it does no harm if that picture has since gone.
const CelControlBlock* remembered_clip_picture = nullptr;
// Means something only while monitor_picture_remembered is true; hud_init restarts the serial at 0
// and clears that flag instead of this number.
uint32_t remembered_monitor_serial = 0;
bool monitor_picture_remembered = false;

constexpr int GOALS_TEXT_BYTES = 32;
constexpr int PAUSE_TEXT_X = 2;
constexpr int PAUSE_GOALS_Y = 5, PAUSE_RESUME_Y = 21, PAUSE_QUIT_Y = 37;

bool playing() { return game_state == GAME_STATE_PLAYING; }

void fill_box(const ScreenBox& box) { canvas_fill_rect(box.x, box.y, box.width, box.rows, 0); }

// Sprite frame at (0, y) of the screen, y in pixels (far values clamped).
void draw_cockpit_sprite(uint32_t frame, int64_t y) {
    if (cockpit_image.record == nullptr) return;
    constexpr int64_t OFF_SCREEN = 1 << 14;
    // The cel points at this same sprite, so setting the frame here selects what the draw call
    // shows.
    cockpit_image.sprite.current_frame = frame;
    // The clamp keeps the product within 16384 * 65536 = 2^30, which fits the 32-bit Fixed.
    cockpit_image.cel.y = static_cast<Fixed>(std::clamp(y, -OFF_SCREEN, OFF_SCREEN) * FIX_ONE);
    canvas_draw_sprite(&cockpit_image.cel);
}

void draw_bar(const StatusBar& bar, const CockpitLayout& layout) {
    // Shaded from edge to centre and back. Three rows have no room for the middle colour, so the
    // narrow bar goes without c2.
    const uint16_t wide_rows[6] = {bar.c1, bar.c2, bar.c3, bar.c3, bar.c2, bar.c1};
    const uint16_t narrow_rows[3] = {bar.c1, bar.c3, bar.c1};
    const uint16_t* rows = layout.bar_rows == 6 ? wide_rows : narrow_rows;
    if (bar.length > 0) {
        for (int32_t r = 0; r < layout.bar_rows; ++r) canvas_fill_rect(layout.bar_x, bar.y + r, bar.length, 1, rows[r]);
    }
    // Blacks out what a longer bar left behind. At length 30 of 88 it clears 59 columns, offsets
    // 30 to 88, one past the end of the longest bar.
    if (bar.length < layout.bar_max) {
        canvas_fill_rect(layout.bar_x + bar.length, bar.y, layout.bar_max + 1 - bar.length, layout.bar_rows, 0);
    }
}

void draw_monitor() {
    // Kept beyond this function: hud_update_display_mode and the VIDEO mode test read it later in
    // the frame.
    frame_clip_picture = clip_current_picture();
    if (frame_clip_picture != nullptr) {
        video_draw_monitor(static_cast<const uint16_t*>(frame_clip_picture->pixels));
    } else if (monitor_picture.record != nullptr) {
        video_draw_monitor(monitor_picture.pixels);
    } else {
        fill_box(cockpit_layout().monitor);
    }
}

void draw_radar_panel() {
    const CockpitLayout layout = cockpit_layout();
    // Background and zoom come before the broadcast, as the objects answer it by plotting their
    // blips on top. The picture and video modes draw nothing here and leave the panel's pixels
    // alone.
    if (hud_display_mode == HUD_MODE_RADAR) {
        fill_box(layout.radar);
        radar_set_zoom(layout.radar_zoom);
        radar_draw(layout.radar.x * FIX_ONE, layout.radar.y * FIX_ONE);
        obj_broadcast(player_in_rail_flight() ? OBJ_MSG_RADAR_RAIL : OBJ_MSG_RADAR, 0);
    } else if (hud_display_mode == HUD_MODE_BLANK) {
        fill_box(layout.radar);
    }
}

}  // namespace

void hud_init() {
    hud_forget_images();
    monitor_picture.serial = 0;
    frame_clip_picture = remembered_clip_picture = nullptr;
    monitor_picture_remembered = false;
    hud_display_mode = HUD_MODE_RADAR;
    text_clear();
    text_forget_font();
    const CockpitLayout layout = cockpit_layout();
    for (int bar = 0; bar < STATUS_BARS; ++bar) status_bars[bar].y = layout.bar_y[bar];
    const bool wide = layout.lamp_size == 6;
    const int32_t n = layout.lamp_size * layout.lamp_size;
    std::copy_n(wide ? LAMP_WIDE : LAMP_NARROW, n, lamp_image);
    colour_convert_buffer(lamp_image, n);
}

void hud_shutdown() {
    hud_release_images();
    hud_release_monitor_picture();
    text_shutdown_hook();
    hud_shutdown_hook();
}

void hud_shutdown_hook() {}

void hud_release_monitor_picture() {
    // Only the record is freed. The pixels are a separate copy, and a null record is what marks
    // them as no longer held.
    if (monitor_picture.record != nullptr) mem_free(monitor_picture.record);
    monitor_picture.record = nullptr;
    monitor_picture_remembered = false;
}

void hud_draw_cockpit_frame() {
    // Its bottom edge on the dashboard's top row; a frame taller than the
    // view is cut at the screen's top.
    draw_cockpit_sprite(COCKPIT_FRAME, int64_t{cockpit_layout().dashboard_top} - cockpit_image.cel.height);
}

void hud_draw_dashboard() { draw_cockpit_sprite(COCKPIT_DASHBOARD, cockpit_layout().dashboard_top); }

void dashboard_redraw_if_requested() {
    // One redraw a call, so a count of 2 repaints the dashboard on two calls. Subtracting one, not
    // storing 0, keeps a request that arrives during the drawing.
    if (dashboard_redraw_count.load() > 0) {
        hud_draw_dashboard();
        dashboard_redraw_count.fetch_sub(1);
    }
}

void hud_draw(int32_t missiles) {
    // The dashboard goes first because it would paint over everything that follows.
    dashboard_redraw_if_requested();
    text_post_pending();
    text_draw_lines();
    if (playing()) hud_heading_update();
    hud_draw_bars(missiles);
    draw_monitor();
    // Needs the clip picture draw_monitor has just fetched, and must settle the mode before the
    // panel is drawn. With 0 it changes the mode only if the present one has become unusable.
    hud_update_display_mode(0);
    draw_radar_panel();
}

void hud_set_bar(int length, int bar) {
    if (bar < 0 || bar >= STATUS_BARS || length < 0) return;
    status_bars[bar].length = std::min(length, cockpit_layout().bar_max);
}

void hud_draw_bars(int32_t missiles) {
    hud_draw_lamps(missiles);
    const CockpitLayout layout = cockpit_layout();
    for (const StatusBar& bar : status_bars) draw_bar(bar, layout);
}

void hud_draw_lamps(int32_t missiles) {
    const CockpitLayout layout = cockpit_layout();
    for (int k = 0; k < MISSILE_LAMPS; ++k) {
        // Lamps fill two columns row by row: lamp 5 is in column 1, row 2, so in the wide layout
        // at x 216 + 16 = 232 and 20 rows below lamp 0. A stock above 14 lights them all; a
        // negative one lights none.
        const int32_t x = layout.lamp_x + (k % 2) * layout.lamp_step_x;
        const int32_t y = layout.lamp_y + (k / 2) * layout.lamp_step_y;
        if (k < missiles) {
            canvas_blit_rect(lamp_image, x, y, layout.lamp_size, layout.lamp_size);
        } else {
            canvas_fill_rect(x, y, layout.lamp_size, layout.lamp_size, 0);
        }
    }
}

void hud_draw_pause_menu() {
    fill_box(cockpit_layout().monitor);
    // Two 32-bit values of 11 characters each need 7 + 11 + 1 + 11 and the end mark, 31 bytes.
    char goals[GOALS_TEXT_BYTES];
    std::snprintf(goals, sizeof goals, "GOALS  %1ld/%1ld", static_cast<long>(var_get(VAR_OBJECTIVES_REACHED)),
                  static_cast<long>(var_get(VAR_OBJECTIVES_REQUIRED)));
    text_draw_in_monitor(goals, PAUSE_TEXT_COLOUR, PAUSE_TEXT_X, PAUSE_GOALS_Y);
    text_draw_in_monitor("RESUME   P", PAUSE_TEXT_COLOUR, PAUSE_TEXT_X, PAUSE_RESUME_Y);
    text_draw_in_monitor("QUIT   ESC", PAUSE_TEXT_COLOUR, PAUSE_TEXT_X, PAUSE_QUIT_Y);
}

// Steps to the next usable mode when forced or when the present mode is unusable. A force is
// dropped while quitting, and also on the call that first sees a new clip or monitor picture, so
// that a fresh picture does not itself turn the panel over.
void hud_update_display_mode(int force) {
    if (game_state == GAME_STATE_QUIT) force = 0;
    if (frame_clip_picture != nullptr && frame_clip_picture != remembered_clip_picture) force = 0;
    remembered_clip_picture = frame_clip_picture;
    const bool held = monitor_picture.record != nullptr;
    if (held && (!monitor_picture_remembered || monitor_picture.serial != remembered_monitor_serial)) force = 0;
    monitor_picture_remembered = held;
    remembered_monitor_serial = monitor_picture.serial;
    // Comes before the usability test, so a panel in PICTURE mode moves on in the same call in
    // which its picture expires.
    if (monitor_picture_remembered && monitor_picture.expiry < game_clock) hud_release_monitor_picture();
    if (!hud_display_mode_unusable(hud_display_mode) && force == 0) return;
    sound_play_effect(HUD_MODE_SOUND);
    // One of the radar and the blank panel is always usable.
    for (int step = 0; step < HUD_DISPLAY_MODES; ++step) {
        // From RADAR in play with a picture held, the search passes 1 and stops at 2. With no
        // picture and no clip it passes 1 to 4 and ends on RADAR again, having played the sound.
        hud_display_mode = (hud_display_mode + 1) % HUD_DISPLAY_MODES;
        if (!hud_display_mode_unusable(hud_display_mode)) break;
    }
}

// RADAR and BLANK ask opposite questions of playing(), which is why the search above cannot end
// without a usable mode. HUD_MODE_NEVER falls to the default.
bool hud_display_mode_unusable(int mode) {
    switch (mode) {
        case HUD_MODE_RADAR: return !playing();
        case HUD_MODE_PICTURE: return monitor_picture.record == nullptr;
        case HUD_MODE_VIDEO: return frame_clip_picture == nullptr;
        case HUD_MODE_BLANK: return playing();
        default: return true;
    }
}

// Silent and unchecked: outside play, the next hud_update_display_mode finds the radar unusable
// and moves on.
void hud_reset_display_mode() { hud_display_mode = HUD_MODE_RADAR; }
