// Which joystick the game reads once the one it reads is pulled out: the
// next one present in the order they were plugged in, after the one that
// went, else the first. Both backends know their sticks by numbers that
// grow with each stick plugged in (SDL's instance ids, the headless
// connection numbers).
#pragma once

#include <cstdint>
#include <span>

namespace plat {

// The index in plugged (the numbers of the sticks present) of the stick to
// read now the one numbered gone went; -1 when none is left. A number
// equal to gone is passed over.
int joystick_choose_next(std::span<const int64_t> plugged, int64_t gone);

}  // namespace plat
