// Lead aim.
#include "world/weapons/aim.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Wide {
    int64_t x, y, z;
};

// The approximate distance (largest difference + the other two / 4) of
// vec3_distance_approx, without its 32-bit wrap.
int64_t distance_approx(const Wide& p, const Vec3& m) {
    const int64_t a = std::llabs(p.x - m.x), b = std::llabs(p.y - m.y), c = std::llabs(p.z - m.z);
    const int64_t largest = std::max({a, b, c});
    return largest + ((a + b + c - largest) >> 2);
}

// A difference that fits a Fixed is used as it is. One that does not (a
// target tens of thousands of units away) is halved until it is short
// enough for the normalisation's reciprocal to keep the direction.
Vec3 narrowed(Wide d) {
    constexpr int64_t FITS = int64_t{1} << 31;
    constexpr int64_t SHORT = int64_t{1} << 20;
    const auto beyond = [&](int64_t limit) {
        return std::llabs(d.x) >= limit || std::llabs(d.y) >= limit || std::llabs(d.z) >= limit;
    };
    if (beyond(FITS)) {
        while (beyond(SHORT)) {
            d.x >>= 1;
            d.y >>= 1;
            d.z >>= 1;
        }
    }
    return {static_cast<Fixed>(d.x), static_cast<Fixed>(d.y), static_cast<Fixed>(d.z)};
}

}  // namespace

void aim_lead_target(const Vec3& m, Vec3* out, Fixed s, const Vec3& p0, const Vec3& f, Fixed v, Fixed travel) {
    Vec3 step = {f.x, 0, f.z};
    vec3_scale(v >> 1, &step);
    Wide p = {p0.x, p0.y, p0.z};
    int64_t flown = 0;
    for (int round = 0; round < AIM_LEAD_ROUNDS; ++round) {
        flown += s >> 1;
        p.x += step.x;
        p.y += step.y;
        p.z += step.z;
        if (flown >= distance_approx(p, m) || flown >= travel) break;
    }
    *out = narrowed({p.x - m.x - (step.x >> 1), p.y - m.y - (step.y >> 1), p.z - m.z - (step.z >> 1)});
    vec3_normalise(out);
}
