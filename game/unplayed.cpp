// The end of a mission its stream could not bring to play.
#include "game/unplayed.h"

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/fault/fault.h"
#include "engine/frame/frame.h"
#include "engine/script/var.h"
#include "engine/shell/game_shell.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "engine/stream/mission.h"
#include "engine/stream/stream.h"
#include "platform/trace.h"
#include "render/draw2d/canvas_draw.h"
#include "render/raster/cliprect.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

namespace {

constexpr uint16_t BLACK = 0;
constexpr int NOT_WAITING = -1;
constexpr const char* HELD = "records held for a course position only a player can reach:";

bool no_player = false;
int32_t waiting_since = NOT_WAITING;  // game clock when play began to wait for a player

// Whatever was drawn before the start failed (the countdown's gauges) is
// not left behind the error box.
void present_black_screen() {
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    canvas_open();
    canvas_fill_rect(0, 0, build->screen_width, build->screen_height, BLACK);
    canvas_close();
    canvas_present();
}

// The death, the end fade or the end countdown ends the mission by itself.
bool end_under_way() { return death_ticks != 0 || end_fade_ticks != 0 || end_countdown > 0; }

}  // namespace

void unplayed_reset() {
    no_player = false;
    waiting_since = NOT_WAITING;
}

bool unplayed_at_start() {
    if (game_state == GAME_STATE_PLAYING || game_state == GAME_STATE_PAUSED) return false;
    if (stream_open_failed() || stream_cut_short()) return true;
    if (game_state != GAME_STATE_QUIT || !stream_exhausted() || the_player) return false;
    plat::trace("stream", "the record stream ends before play and gives play no player: the mission cannot start");
    no_player = true;
    return true;
}

// Without a player the course position stays 0, so records that wait for
// a later one never come due: unless the mission is ending anyway, the
// stream must still bring a player, and one that has ended cannot.
bool unplayed_in_play() {
    const uint32_t waiting = the_player || end_under_way() ? 0 : stream_pending_ahead(player_course_position());
    if (waiting == 0) {
        waiting_since = NOT_WAITING;
        return false;
    }
    if (stream_reader_ended()) {
        plat::trace("stream", "the record stream has ended and gives play no player: %s %u", HELD, waiting);
    } else {
        if (waiting_since == NOT_WAITING) waiting_since = game_clock;
        if (game_clock - waiting_since < NO_PLAYER_GRACE_TICKS) return false;
        plat::trace("stream", "the record stream gives play no player within %d s of play: %s %u",
                    NO_PLAYER_GRACE_SECONDS, HELD, waiting);
    }
    no_player = true;
    return true;
}

void unplayed_end() {
    sound_stop_channels();
    sound_stop_engine();
    clip_cancel_all();
    var_set(VAR_MISSION_RESULT, MISSION_RESULT_ABORTED);
    var_set(VAR_RADAR_JAM, 0);
    present_black_screen();
    if (no_player) {
        mission_report_no_player();
    } else {
        mission_report_unplayed();
    }
    game_set_exit_code(GAME_EXIT_CONFIG);
}
