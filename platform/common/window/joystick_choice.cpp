/*
 * Finds the replacement in one pass over an unsorted list, keeping the smallest number above gone
 * and the smallest overall as fallback.
 */
#include "platform/common/window/joystick_choice.h"

namespace plat {

int joystick_choose_next(std::span<const int64_t> plugged, int64_t gone) {
    int after = -1, first = -1;
    for (size_t i = 0; i < plugged.size(); ++i) {
        const int64_t n = plugged[i];
        if (n == gone) continue;
        const int k = static_cast<int>(i);
        if (n > gone && (after < 0 || n < plugged[static_cast<size_t>(after)])) after = k;
        if (first < 0 || n < plugged[static_cast<size_t>(first)]) first = k;
    }
    // For {7, 3, 5}, gone 5 gives index 0; gone 7 wraps to index 1.
    return after >= 0 ? after : first;
}

}  // namespace plat
