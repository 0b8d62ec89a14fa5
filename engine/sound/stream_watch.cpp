/*
 * Turns successive cursor readings into a count of blocks due by the clock. Each reading either
 * follows a moved cursor, adds to the standing time, or, once given up, converts elapsed ticks to
 * blocks.
 */
#include "engine/sound/stream_watch.h"

#include <algorithm>

#include "engine/flags/shell_flags.h"
#include "engine/sound/sound.h"
#include "platform/sound.h"

namespace {

constexpr uint64_t MS_PER_SECOND = 1000;
constexpr uint64_t OWED_PER_TICK = uint64_t{TICK_MS} * plat::SOUND_RATE;  // one byte a sample
// Both amounts carry the factor 1000, so milliseconds times rate needs no division and no fraction
// is lost.
constexpr uint64_t OWED_PER_BLOCK = uint64_t{STREAM_BLOCK_BYTES} * MS_PER_SECOND;
constexpr uint64_t MOST_BLOCKS_A_READING = STREAM_BLOCKS - 1;

}  // namespace

void stream_watch_reset(StreamWatch* watch, int32_t clock) { *watch = StreamWatch{0, clock, 0, false, 0}; }

int stream_watch_read(StreamWatch* watch, bool have_cursor, uint32_t cursor, int32_t clock, bool clip_waiting) {
    const int64_t ticks = std::max<int64_t>(0, int64_t{clock} - watch->clock);
    watch->clock = clock;
    if (have_cursor && cursor != watch->cursor) {
        watch->cursor = cursor;
        watch->stood_ticks = 0;
        watch->given_up = false;
        return 0;
    }
    // The count stays at the bound even with no clip waiting, so a clip arriving after a long
    // stand is given up at once.
    watch->stood_ticks = static_cast<int32_t>(std::min<int64_t>(STREAM_STALL_TICKS, watch->stood_ticks + ticks));
    if (!watch->given_up) {
        // The clock's sound is counted from the moment it takes over.
        watch->given_up = clip_waiting && watch->stood_ticks >= STREAM_STALL_TICKS;
        watch->owed = 0;
        return 0;
    }
    watch->owed += static_cast<uint64_t>(ticks) * OWED_PER_TICK;
    const uint64_t blocks = watch->owed / OWED_PER_BLOCK;
    // The part block carries over, but whole blocks above the cap do not: 20 due returns 15 and
    // drops 5.
    watch->owed %= OWED_PER_BLOCK;
    return static_cast<int>(std::min(blocks, MOST_BLOCKS_A_READING));
}
