// Shared set-up of the flight tests: the engine fixture and the render
// view, a loaded player (the static record, no stream record held), the
// gauges, manoeuvres, effects and course back at their start, and a
// straight test course.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "game/game_main.h"
#include "render/view/camera.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/render_world.h"
#include "world/cockpit/text.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/flight/corridor.h"
#include "world/gauges/gauges.h"
#include "world/maneuver/maneuver.h"
#include "world/player/player.h"

// The flight's own state at its start, over whatever engine and world the
// caller set up: no course, full gauges, no manoeuvre or effect, no player,
// terrain flight, nobody dead, no flash, the clock at 0 with a tick a
// frame, the keyboard with no counters or axes, no status word.
inline void flight_state_reset() {
    course_reset();
    corridor_reset();
    gauges_reset();
    maneuver_reset();
    effects_reset();
    player_reset();
    player_clear_positions();
    flight_mode = FLIGHT_TERRAIN;
    death_ticks = end_fade_ticks = 0;
    view_flash_colour = 0;
    game_clock = 0;
    frame_ticks = 1;
    control_device = CONTROL_KEYBOARD;
    for (int32_t& c : control_counters) c = -1;
    control_axes = {};
    pending_status_word = 0;
}

inline void flight_fixture_reset() {
    engine_fixture_reset();
    render_view_reset();
    flight_state_reset();
}

// Its tear-down: the course's copy freed, then the render view's and the
// engine fixture's tear-downs.
inline void flight_fixture_teardown() {
    course_shutdown();
    render_view_teardown();
    engine_fixture_teardown();
}

// A loaded player (as "Cplr" leaves it) with these angles and speed.
inline PlayerRecord& flight_fixture_player(Fixed speed = SPEED_NORMAL) {
    player_record = {};
    the_player = &player_record;
    player_record.pitch = PLAYER_LOAD_PITCH;
    player_record.laser_interval = PLAYER_LASER_INTERVAL;
    player_record.laser_cost = PLAYER_LASER_COST;
    player_record.missile_reload = PLAYER_MISSILE_RELOAD;
    player_record.speed = speed;
    player_record.speed_command = player_record.speed_demand = speed;
    return player_record;
}

inline void put_le32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// The items of a course running straight along +z: point i at z = i, x = 0,
// the corridor half_width either side (edges at x = -w and +w).
struct TestCourse {
    std::vector<uint8_t> points, edges;
    CourseRecord record;

    explicit TestCourse(int count, Fixed half_width = FIX_ONE, CoursePosition base = 0,
                        uint32_t header_count = UINT32_MAX) {
        for (int i = 0; i < count; ++i) {
            for (int32_t w : {i * FIX_ONE, 0, FIX_ONE, 0, half_width}) put_le32(points, w);
            for (int32_t w : {-half_width, 0, i * FIX_ONE, half_width, 0, i * FIX_ONE}) put_le32(edges, w);
        }
        // One byte on, so that nothing may read the words in place.
        points.insert(points.begin(), 0);
        edges.insert(edges.begin(), 0);
        record = {header_count == UINT32_MAX ? static_cast<uint32_t>(count) : header_count,
                  base,
                  0,
                  edges.data() + 1,
                  static_cast<uint32_t>(edges.size() - 1),
                  points.data() + 1,
                  static_cast<uint32_t>(points.size() - 1)};
    }
};
