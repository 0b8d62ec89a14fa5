// The craft's four gauges: thrust, laser energy, shields and the supply
// store; their consumption with warning and empty sounds, difficulty
// scaling, refills and the three status bars they feed.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"

enum GaugeIndex : int {
    GAUGE_THRUST = 0,
    GAUGE_LASERS = 1,
    GAUGE_SHIELDS = 2,
    GAUGE_SUPPLY = 3,
};

constexpr int GAUGE_COUNT = 4;
constexpr int GAUGE_BARS = 3;  // thrust, lasers, shields: status bars 0..2

struct Gauge {
    int32_t max;
    int32_t min;
    int32_t current;
    int32_t bar_last;   // the bar's last whole length sent, as a signed byte
    int32_t bar_scale;  // round(88 x 32768 / max)
    int32_t warning_sound;
    int32_t empty_sound;
    int32_t warning_level;
    uint8_t warning_latch;  // the warning has sounded
};

extern Gauge gauges[GAUGE_COUNT];
extern int32_t thrust_burn_rate;  // thrust units x 65536 a tick
extern int32_t thrust_burn_accumulator;
extern uint8_t gauges_unlimited;

// The gauges as a new mission starts them (also for tests).
void gauges_reset();
void gauges_startup_hook();
// A percentage of 0 or less counts as 100.
void gauges_scale_all(int32_t percent);
void gauge_scale(int32_t percent, int index);
bool gauge_consume(int index, int32_t amount);
bool lasers_consume(int32_t amount);
bool shields_consume(int32_t amount);
// Sets the burn for a speed command; false when the thrust has run out.
bool thrust_set_burn(Fixed speed_command);
void gauges_frame(int ticks);
void gauges_refill(int32_t supply, int32_t shields, int32_t lasers, int32_t thrust);
void gauges_set_unlimited(int flag);
// The restart values, each clamped into its gauge's range.
void gauges_restore(int32_t shields, int32_t thrust, int32_t lasers);
void gauges_get_max(int32_t* shields, int32_t* thrust, int32_t* lasers);
