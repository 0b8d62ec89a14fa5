// Fuzzes the course: the input is a header count and base, the point and
// edge bytes, and a run of player positions flown over the course (with
// the corridor test and the closing behind), so every walk, index and
// distance meets counts, positions and widths of any value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/maths/byte_order.h"
#include "engine/memory/mem.h"
#include "tests/support/render_world.h"
#include "world/cockpit/radar.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/flight/corridor.h"
#include "world/gauges/gauges.h"
#include "world/maneuver/maneuver.h"
#include "world/player/player.h"

namespace {

constexpr size_t HEAD_BYTES = 12;  // count, base, split of the rest
constexpr size_t MOVE_BYTES = 12;  // x, z, hint
constexpr int MOVES_MAX = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        render_world_reset(0);
        return true;
    }();
    (void)ready;
    if (size < HEAD_BYTES) return 0;
    course_reset();
    corridor_reset();
    gauges_reset();
    maneuver_reset();
    const uint32_t count = load_le_u32(data);
    const int32_t base = load_le_i32(data + 4);
    const size_t rest = size - HEAD_BYTES;
    const size_t split = rest ? load_le_u32(data + 8) % (rest + 1) : 0;
    // Held in blocks of exactly their size, so a read past them is seen.
    std::unique_ptr<uint8_t[]> points(new uint8_t[split ? split : 1]);
    std::unique_ptr<uint8_t[]> edges(new uint8_t[rest - split ? rest - split : 1]);
    std::memcpy(points.get(), data + HEAD_BYTES, split);
    std::memcpy(edges.get(), data + HEAD_BYTES + split, rest - split);
    course_set(CourseRecord{count, base, 0, edges.get(), static_cast<uint32_t>(rest - split), points.get(),
                            static_cast<uint32_t>(split)});
    player_record = {};
    the_player = &player_record;
    const uint8_t* move = data + HEAD_BYTES;
    for (int k = 0; k < MOVES_MAX && move + MOVE_BYTES <= data + size; ++k, move += MOVE_BYTES) {
        previous_player_position = player_record.position;
        player_record.position = {load_le_i32(move), 0, load_le_i32(move + 4)};
        course_start = load_le_i32(move + 8);
        CoursePosition placed = 0;
        Angle yaw = 0;
        course_place_player(&player_record.position, &placed, &yaw);
        player_record.position.x ^= load_le_i32(move);
        course_progress(&player_record);
        course_corridor_test(&player_record, 1 + (move[0] & 7));
        Vec2 centre, side;
        course_point_at(load_le_i32(move + 8), &centre, &side);
        course_close_behind(load_le_i32(move + 4));
        radar_plot_course();
        (void)course_locate(player_record.position, load_le_i32(move + 8));
    }
    the_player = nullptr;
    course_shutdown();
    return 0;
}
