// The gauges: consumption, burn, scaling, refills and the status bars.
#include "world/gauges/gauges.h"

#include "engine/build/build_settings.h"
#include "engine/sound/sound.h"
#include "world/cockpit/hud.h"

// Each gauge holds a level between min and max that gauge_consume lowers, with a warning sound on
// the way and another when it runs out. Thrust drains in two stages: thrust_set_burn turns the
// speed command into a rate, and gauges_frame adds that up and takes off whole units. The same
// frame call sends the first three gauges to the status bars when their length has changed.
// Scaling changes the limits in place, so refills and restores work against the scaled maximum.
int32_t thrust_burn_rate = 0;
int32_t thrust_burn_accumulator = 0;
uint8_t gauges_unlimited = 0;

namespace {

// No signed byte has this value, so the first frame sends every bar.
constexpr int32_t BAR_UNSENT = 0x100;
constexpr int64_t BURN_UNIT = 0x10000;
constexpr int64_t BURN_NUMERATOR = 300;
constexpr int64_t BURN_DENOMINATOR = 14400;
constexpr int32_t PERCENT_WHOLE = 100;
constexpr int WIDE_SCREEN = 640;

// Each row follows the field order of Gauge. A full gauge times its bar scale is 2883600 in every
// row, a bar of 44, or 88 on a wide screen; the supply starts empty.
constexpr Gauge GAUGE_START[GAUGE_COUNT] = {
    {240, 0, 240, BAR_UNSENT, 12015, 8, 8, 80, 0},
    {400, 0, 400, BAR_UNSENT, 7209, 6, 6, 130, 0},
    {300, 0, 300, BAR_UNSENT, 9612, 7, 7, 100, 0},
    {300, 0, 0, BAR_UNSENT, 9612, 9, 9, 100, 0},
};

int32_t saturate(int64_t v) { return fix_saturate(v); }

int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v)); }

void scale(Gauge* g, int32_t percent) {
    if (percent <= 0) percent = PERCENT_WHOLE;
    g->current = saturate(int64_t{g->current} * percent / PERCENT_WHOLE);
    g->max = saturate(int64_t{g->max} * percent / PERCENT_WHOLE);
    g->warning_level = saturate(int64_t{g->warning_level} * percent / PERCENT_WHOLE);
    // The bar scale goes the other way so that a full gauge keeps its bar length: at 50 percent,
    // 240 x 12015 becomes 120 x 24030.
    g->bar_scale = saturate(int64_t{g->bar_scale} * PERCENT_WHOLE / percent);
}

void send_bar(Gauge* g, int bar) {
    const int64_t v = int64_t{g->current} * g->bar_scale;
    const int32_t whole = static_cast<int8_t>(v >> 16);
    // The comparison uses the narrow length even on a wide screen, so there the bar is sent only
    // when its half length changes.
    if (whole == g->bar_last) return;
    const int shift = build->screen_width >= WIDE_SCREEN ? 15 : 16;
    hud_set_bar(static_cast<int8_t>(v >> shift), bar);
    g->bar_last = whole;
}

}  // namespace

Gauge gauges[GAUGE_COUNT] = {GAUGE_START[0], GAUGE_START[1], GAUGE_START[2], GAUGE_START[3]};

void gauges_reset() {
    // This also undoes any scaling and marks the bars as unsent.
    for (int i = 0; i < GAUGE_COUNT; ++i) gauges[i] = GAUGE_START[i];
    thrust_burn_rate = thrust_burn_accumulator = 0;
    gauges_unlimited = 0;
}

void gauges_startup_hook() {}

void gauges_scale_all(int32_t percent) {
    for (Gauge& g : gauges) scale(&g, percent);
}

void gauge_scale(int32_t percent, int index) {
    if (index >= 0 && index < GAUGE_COUNT) scale(&gauges[index], percent);
}

bool gauge_consume(int index, int32_t amount) {
    if (gauges_unlimited) return true;
    if (index < 0 || index >= GAUGE_COUNT) return false;
    Gauge& g = gauges[index];
    // The level is tested before the amount comes off, so the warning sounds on the first use
    // after the level has dropped below the mark, then not again until a use finds it back at or
    // above it.
    if (g.current < g.warning_level) {
        if (!g.warning_latch) {
            sound_play_effect(g.warning_sound);
            g.warning_latch = 1;
        }
    } else {
        g.warning_latch = 0;
    }
    // An amount that can't be paid in full still takes what is left: 10 with a cost of 15 goes to
    // 0 and fails, while 15 with 15 goes to 0 and succeeds. A gauge already at min fails without a
    // sound.
    if (int64_t{g.min} + amount > g.current) {
        if (g.current != g.min) sound_play_effect(g.empty_sound);
        g.current = g.min;
        return false;
    }
    g.current = saturate(int64_t{g.current} - amount);
    return true;
}

bool lasers_consume(int32_t amount) { return gauge_consume(GAUGE_LASERS, amount); }

bool shields_consume(int32_t amount) { return gauge_consume(GAUGE_SHIELDS, amount); }

bool thrust_set_burn(Fixed speed_command) {
    // This is a 48th of the command: FIX_ONE gives 1365, about one unit of thrust every 48 ticks.
    thrust_burn_rate = saturate(int64_t{speed_command} * BURN_NUMERATOR / BURN_DENOMINATOR);
    return gauges_unlimited || gauges[GAUGE_THRUST].current > gauges[GAUGE_THRUST].min;
}

void gauges_frame(int ticks) {
    thrust_burn_accumulator = saturate(int64_t{thrust_burn_accumulator} + int64_t{ticks} * thrust_burn_rate);
    // At most one unit is taken per call; the rest stays in the accumulator for later frames.
    if (thrust_burn_accumulator > BURN_UNIT) {
        gauge_consume(GAUGE_THRUST, 1);
        thrust_burn_accumulator = saturate(int64_t{thrust_burn_accumulator} - BURN_UNIT);
    }
    for (int i = 0; i < GAUGE_BARS; ++i) send_bar(&gauges[i], i);
}

void gauges_refill(int32_t supply, int32_t shields, int32_t lasers, int32_t thrust) {
    // The amounts are put in GaugeIndex order, which differs from the parameter order.
    const int32_t amounts[GAUGE_COUNT] = {thrust, lasers, shields, supply};
    for (int i = 0; i < GAUGE_COUNT; ++i) {
        Gauge& g = gauges[i];
        const int64_t v = int64_t{g.current} + amounts[i];
        g.current = saturate(v > g.max ? g.max : v);
    }
}

void gauges_set_unlimited(int flag) { gauges_unlimited = flag != 0; }

void gauges_restore(int32_t shields, int32_t thrust, int32_t lasers) {
    Gauge& s = gauges[GAUGE_SHIELDS];
    Gauge& t = gauges[GAUGE_THRUST];
    Gauge& l = gauges[GAUGE_LASERS];
    // Limits are the present ones: a thrust of 200 restored after scaling to 50 percent becomes
    // 120. The supply is left as it is.
    s.current = clamp(shields, s.min, s.max);
    t.current = clamp(thrust, t.min, t.max);
    l.current = clamp(lasers, l.min, l.max);
}

void gauges_get_max(int32_t* shields, int32_t* thrust, int32_t* lasers) {
    *shields = gauges[GAUGE_SHIELDS].max;
    *thrust = gauges[GAUGE_THRUST].max;
    *lasers = gauges[GAUGE_LASERS].max;
}
