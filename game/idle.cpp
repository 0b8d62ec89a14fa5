// One frame outside play: a black view, the cockpit, and the stream.
#include "engine/display/canvas.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "engine/stream/stream.h"
#include "engine/tick/clock.h"
#include "engine/tick/timer.h"
#include "game/game_main.h"
#include "render/raster/cliprect.h"
#include "render/video/video.h"
#include "world/cockpit/hud.h"
#include "world/player/player.h"
#include "world/weapons/missile.h"

void idle_frame() {
    timer_drain_ticks();
    game_fill_render_frame();
    // Must come before mission_countdown_step, which adds frame_us to its elapsed time.
    frame_us = frame_timer_start();
    // The clip's last column and row are inclusive, so a 640-wide screen ends at 639.
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    mission_countdown_step();
    canvas_fill_view(0);
    canvas_open();
    hud_draw(missile_stock);
    hud_draw_cockpit_frame();
    canvas_close();
    canvas_present();
    stream_dispatch(player_course_position());
    // Esc skips the clip that is playing.
    if ((key_state_read(KEY_SCAN_ESC) & KEY_NEW_PRESS) && video_chunks_left() > 0) {
        // Uses the press up, so a later look does not count it again. With no clip chunks left
        // this branch is skipped and the press stays in the table.
        key_state_take_press(KEY_SCAN_ESC);
        video_stop();
        clip_skip_sound();
        sound_clear_stream();
    }
    frame_timer_stop();
}
