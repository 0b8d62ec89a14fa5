/*
 * Turns the player's distance from a blast into damage and flash time, then broadcasts the point.
 */
#include "world/objects/blast.h"

#include "world/effects/effects.h"
#include "world/objects/obj.h"

namespace {
constexpr int PLAYER_SHARE_SHIFT = 10;  // 64 shield units at the point
constexpr int FLASH_FADE_SHIFT = 12;    // no flash beyond 5.0
}  // namespace

void obj_blast_at(Fixed d, const Vec3* point) {
    if (d < FIX_ONE) {
        player_damage_quiet(fix_saturate((int64_t{FIX_ONE} - d) >> PLAYER_SHARE_SHIFT));
        hit_flash_ticks = BLAST_FLASH_TICKS;
    } else {
        // Meets the near case at 1.0 with the full 64 ticks; at 3.0 it takes off 32 and leaves 32.
        const int32_t ticks = BLAST_FLASH_TICKS - ((d - FIX_ONE) >> FLASH_FADE_SHIFT);
        hit_flash_ticks = ticks > 0 ? ticks : 0;
    }
    obj_broadcast(OBJ_MSG_BLAST, reinterpret_cast<intptr_t>(point));
}
